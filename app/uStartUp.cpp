#include "app/uStartUp.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/uTheme.h"
#include "platform/uVCLUtils.h"
#include "ui/uHints.h"
#include "ui/uStyles.h"

void SetApplicationIdentity() {
  QCoreApplication::setApplicationName(QStringLiteral("taktola"));
  QCoreApplication::setApplicationVersion(QString::fromStdString(GetAppVersion()));
  // Docks and task switchers match the window to the installed entry by this name.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopFileName));
}

namespace {

// Waits for the first expose of `watched`, a window, or with the application of any of its
// windows: the toolkit answers it by drawing the window. The work is posted from there, so
// it runs after that drawing.
class TFirstFrame final : public QObject {
 public:
  TFirstFrame(QObject* watched, std::function<void()> work) : QObject(watched), FWork(std::move(work)) {
    watched->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed()) {
      parent()->removeEventFilter(this);
      QTimer::singleShot(0, parent(), std::move(FWork));
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> FWork;
};

// The program's icon, as its windows carry it.
QIcon AppIcon() {
  // Drawn ahead at the sizes Qt would render the SVG at for a window's icon property.
  QIcon icon;
  for (const int size : {16, 32, 64, 128})
    icon.addFile(QStringLiteral(":/app/taktola-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace

void AfterFirstFrame(QWidget& window, std::function<void()> work) {
  window.winId();  // the native window, which receives the expose
  new TFirstFrame(window.windowHandle(), std::move(work));
}

void StartUp() {
  SetApplicationIdentity();
  // Given to the windows once the first is drawn: reading it and handing it to the display
  // took 4 ms that the window would otherwise have appeared later by.
  new TFirstFrame(qApp, [] { QApplication::setWindowIcon(AppIcon()); });
  InstallAccessibleRoles();
  ConnectAccessibilityBridge();
  // On Linux the theme comes from the session bus, which the application object connects
  // to, so the application must exist first.
  ThemeStartup();
  ApplyApplicationLook(SysAccentColor & 0xFFFFFF, IsLightTheme());
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  Wait();  // StartUp sets an environment variable for a moment
  StartUp();
}

void ApplyApplicationLook(TColor accent, bool light) {
  UseBaseStyle();
  QApplication::setFont(UIFont());
  // The theme's own style at once, so the window's widgets are polished once, in it.
  TrySetStyle(light ? LightStyleName : DarkStyleName, accent);
}
