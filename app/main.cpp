// Start-up: the command line, the application with the desktop's theme and its look, the
// main window (the About dialog is made when first opened), the event loop.
#include <QApplication>
#include <QTimer>
#include <thread>

#include "app/uCommandLine.h"
#include "app/uStartUp.h"
#include "audio/uSoundDevice.h"
#include "audio/uWavUtils.h"
#include "ui/uFrmMain.h"
#include "ui/uStdDialogs.h"
#include "ui/uVCLFrmAbout.h"

int main(int argc, char* argv[]) {
  // --help and --version answer before the application object, which needs a display.
  SetApplicationIdentity();
  if (const auto exitCode = HandleCommandLine(argc, argv)) return *exitCode;

  TApplication app(argc, argv);

  TFrmMain frmMain;
  // A child of the main window, which deletes it.
  frmMain.AttachAbout([&frmMain] { return new TVCLFrmAbout(&frmMain); });
  // Connecting to the sound server, with its library loaded first, takes a few milliseconds
  // that the first Start would otherwise wait for; the window is drawn before them.
  AfterFirstFrame(frmMain, [] { PrepareSoundOutput(); });
  frmMain.show();
  if (const auto program = ProgramToPlay(QApplication::arguments()))
    QTimer::singleShot(0, &frmMain, [&frmMain, path = *program] { Guarded([&] { frmMain.PlayProgram(path); }); });
  // The sines of the tone table, made beside the window's start rather than at the first
  // Start, so that every build renders within a couple of milliseconds.
  std::jthread prepare(PrepareRendering);
  return QApplication::exec();
}
