// The two styles, the main window in either theme (its measure view while playing too), and the About dialog.
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "fake_sound.h"
#include "frmmain_fixture.h"
#include "modal_driver.h"
#include "ui/uPanel.h"
#include "ui/uStyles.h"
#include "ui/uVCLFrmAbout.h"

// Hands the dialog's widget members to the checks below; it holds a reference, so it must not
// outlive the dialog.
struct TVCLFrmAboutAccess {
  explicit TVCLFrmAboutAccess(TVCLFrmAbout& d) : d(d) {}
  TVCLFrmAbout& d;
  QWidget* Panel1() { return d.Panel1; }
  QLabel* Image1() { return d.Image1; }
  QLabel* lbAppName() { return d.lbAppName; }
  QLabel* lbURL() { return d.lbURL; }
  QLabel* lbMIRELO() { return d.lbMIRELO; }
  QPushButton* btOK() { return d.btOK; }
  QPlainTextEdit* Memo() { return d.Memo; }
};

namespace {

// Loads each style with one accent and checks the palette's fixed colours, that no @accent
// placeholder is left in the sheet, that the accent appears there as #c8285a (200, 40, 90 in hex),
// and that an unknown name loads nothing.
TEST(Styles, BothLoadWithTheAccentColour) {
  const TColor accent = RGBColor(200, 40, 90);
  const struct {
    const QString& name;
    QColor window, text, disabledText, placeholder;
  } cases[] = {{LightStyleName, QColor("#f3f3f3"), QColor("#1b1b1b"), QColor("#a0a0a0"), QColor("#8a8a8a")},
               {DarkStyleName, QColor("#202020"), QColor("#ffffff"), QColor("#787878"), QColor("#9a9a9a")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const auto style = LoadStyle(c.name, accent);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->palette.color(QPalette::Window), c.window);
    EXPECT_EQ(style->palette.color(QPalette::WindowText), c.text);
    EXPECT_EQ(style->palette.color(QPalette::Highlight), QColor(200, 40, 90));
    EXPECT_EQ(style->palette.color(QPalette::Link), QColor(200, 40, 90));
    EXPECT_EQ(style->palette.color(QPalette::PlaceholderText), c.placeholder);
    // Each of the three text roles is grey when disabled and the plain text colour when active.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      EXPECT_EQ(style->palette.color(QPalette::Disabled, role), c.disabledText) << role;
      EXPECT_EQ(style->palette.color(QPalette::Active, role), c.text) << role;
    }
    EXPECT_FALSE(style->sheet.contains(u'@' + QStringLiteral("accent")));
    EXPECT_TRUE(style->sheet.contains(QStringLiteral("#c8285a")));
    EXPECT_TRUE(style->sheet.contains(QStringLiteral("border-radius")));
  }
  EXPECT_FALSE(LoadStyle(QStringLiteral("Windows11 Modern Blue"), accent));
}

// A failed switch keeps the style name and sheet in force, and shows an error box only when the
// third argument is left at its default.
TEST(Styles, AMissingStyleKeepsTheOneInForce) {
  ASSERT_TRUE(TrySetStyle(LightStyleName, DefaultAccentColor));
  const QString sheet = qApp->styleSheet();
  {
    // Scoped so that its expectation of a box ends before the silent call below; the callback must
    // accept the box for TrySetStyle to return.
    TModalDriver driver;
    driver.Then([](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "エラー");
      EXPECT_EQ(box->text(), "Style 'Windows11 Modern Blue' not found.");
      box->accept();
    });
    EXPECT_FALSE(TrySetStyle(QStringLiteral("Windows11 Modern Blue"), DefaultAccentColor));
  }
  EXPECT_EQ(ActiveStyleName(), LightStyleName);
  EXPECT_EQ(qApp->styleSheet(), sheet);
  EXPECT_FALSE(TrySetStyle(QStringLiteral("Windows11 Modern Blue"), DefaultAccentColor, false));  // no box
  EXPECT_EQ(ActiveStyleName(), LightStyleName);
}

// ---- The main window in either theme ---------------------------------------------------------

class FrmMainTheme : public FrmMain {
 protected:
  // Does nothing, leaving the window unopened until a test calls OpenIn with its theme.
  void SetUp() override {}
  // Closes the window before the member sound is destroyed, since the window was given its address
  // and base-class members outlive derived ones.
  void TearDown() override { frm.reset(); }
  void OpenIn(bool light, std::uint32_t accent) {
    TFrmMainEnv env{[] { return false; }};
    env.Sound = &sound;
    env.LightTheme = light;
    env.AccentColor = accent;
    Open(std::move(env));
  }
  // The middle pixel of the icon rendered at 20 by 20.
  QColor IconPixel(QPushButton* button) {
    return button->icon().pixmap(QSize(20, 20)).toImage().pixelColor(10, 10);
  }
  TFakeSound sound;
};

TEST_F(FrmMainTheme, Light) {
  // The accent's top byte is dropped: 0xFF3366CC gives AcColor 0x3366CC, which fills the note at
  // NoteX(0), while black draws the icon and the mark at NoteX(64).
  OpenIn(true, 0xFF3366CCu);
  EXPECT_EQ(ActiveStyleName(), LightStyleName);
  EXPECT_EQ(a->FGColor(), clBlack);
  EXPECT_EQ(a->BGColor(), clWhite);
  EXPECT_EQ(a->AcColor(), 0x3366CCu);  // the alpha byte dropped
  EXPECT_EQ(IconPixel(a->btStop()), QColor(Qt::black));
  EXPECT_EQ(Pixel(2, 2), Rgb(clWhite));
  EXPECT_EQ(Pixel(NoteX(0), Middle()), Rgb(0x3366CC));
  EXPECT_EQ(Pixel(NoteX(64), Middle() - 15), Rgb(clBlack));
}

TEST_F(FrmMainTheme, Dark) {
  // With a top byte of 0x7F, AcColor is still exactly 0x1E90FF: the byte is dropped, not blended
  // in.
  OpenIn(false, 0x7F1E90FFu);
  EXPECT_EQ(ActiveStyleName(), DarkStyleName);
  EXPECT_EQ(a->FGColor(), clWhite);
  EXPECT_EQ(a->BGColor(), clBlack);
  EXPECT_EQ(a->AcColor(), 0x1E90FFu);
  EXPECT_EQ(IconPixel(a->btStop()), QColor(Qt::white));
  EXPECT_EQ(IconPixel(a->btItemAdd()).alpha(), 0);  // the bookmark's notch: the ground shows through
  EXPECT_EQ(Pixel(2, 2), Rgb(clBlack));
  EXPECT_EQ(Pixel(NoteX(16), Middle()), Rgb(0x1E90FF));
  EXPECT_EQ(Pixel(NoteX(64), Middle() - 15), Rgb(clWhite));
  EXPECT_EQ(frm->palette().color(QPalette::Window), QColor("#202020"));
  // The playhead in the foreground colour.
  QTest::mouseClick(a->btStart(), Qt::LeftButton);
  // 500 ms at 120 BPM in 4/4 is sixteenth 16 (500 * 64 / 2000), so the playhead stands at
  // NoteX(16).
  sound.now += 500;
  a->Timer1Timer();
  // One pixel right of NoteX(16) lies inside the playhead's strip, which begins at NoteX(s) - 1;
  // the alpha byte is masked off before comparing.
  EXPECT_EQ(ShownMeasure().pixel(NoteX(16) + 1, 5) & 0xFFFFFF, Rgb(clWhite));
}

// ---- The measure view while playing -----------------------------------------------------------

// The areas of the paint events a widget got.
struct TPaintLog : QObject {
  QRegion painted;
  int events = 0;
  // Returns false, so the widget still gets and paints each event; the log only counts events and
  // unites their regions.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++events;
      painted |= static_cast<QPaintEvent*>(e)->region();
    }
    return false;
  }
};

class FrmMainPlayhead : public FrmMainTheme {
 protected:
  // What the window showed before the playhead left the picture: the measure, and the
  // playhead painted into the same bitmap.
  QImage Before(std::optional<std::int64_t> s) {
    // Painted at the view's size and device pixel ratio from the window's current notes and
    // colours, so that it can match the shown measure pixel for pixel.
    QImage img = PaintMeasure(a->Image1()->width(), a->Image1()->height(), a->Image1()->devicePixelRatioF(),
                              a->TSCount(), a->Notes(), a->NotesIndex(), {a->FGColor(), a->BGColor(), a->AcColor()});
    if (s) PaintPlayhead(img, a->TSCount(), *s, a->FGColor());
    // Converted to 32-bit RGB, whose pixels QImage keeps opaque.
    return img.convertToFormat(QImage::Format_RGB32);
  }
  QRegion Strip(std::int64_t s) {
    // The playhead's column over the view's whole height: PlayheadWidth pixels starting one left
    // of the sixteenth's x.
    return QRegion(NoteX(static_cast<int>(s)) - 1, 0, PlayheadWidth, a->Image1()->height());
  }
  // 4/4 at 120 BPM: 64 sixteenths in 2000 ms.
  static std::int64_t Heard(std::uint32_t ms) { return ms * 64 / 2000 % 64; }
};

// In each theme, a tick must repaint only the bounding box of the old and new playhead strips, or
// nothing when the sixteenth is unchanged, and leave the view looking as if measure and playhead
// were painted together.
TEST_F(FrmMainPlayhead, TicksRepaintOnlyThePlayheadAndShowWhatTheyShowedBeforeInEitherTheme) {
  for (const bool light : {true, false}) {
    SCOPED_TRACE(light ? "light" : "dark");
    frm.reset();
    // A fresh fake, so that the clock and counters left by the previous theme's pass do not carry
    // over.
    sound = TFakeSound{};
    OpenIn(light, 0xFF3366CCu);
    QTest::mouseClick(a->btStart(), Qt::LeftButton);
    ASSERT_FALSE(a->Image1()->hasFocus());  // else the focus mark shows over both
    const std::uint32_t start = sound.now;
    a->Timer1Timer();
    ASSERT_TRUE(SamePixels(ShownMeasure(), Before(0)));
    TPaintLog log;
    a->Image1()->installEventFilter(&log);
    // Taken before the ticks, to show at the end that none of them repainted the measure itself.
    const qint64 measure = a->Image1()->PictureKey();
    std::int64_t last = 0;
    // 10 ms is sixteenth 0 (10 * 64 / 2000 = 0.32), so nothing repaints; 40 gives 1, 100 and 101
    // both 3, 700 gives 22, 1999 gives 63, 2000 wraps to 0 through the modulo, and 2500 gives 16.
    for (const std::uint32_t ms : {10u, 40u, 100u, 101u, 700u, 1999u, 2000u, 2500u}) {
      SCOPED_TRACE(ms);
      sound.now = start + ms;
      // Cleared for each tick so that every check sees only that tick's paint events.
      log.painted = QRegion();
      log.events = 0;
      a->Timer1Timer();
      const std::int64_t s = Heard(ms);
      const QImage shown = ShownMeasure();
      // Only the rectangle around where the playhead was and is, and nothing when it stays.
      if (s == last) {
        EXPECT_EQ(log.events, 0);
      } else {
        EXPECT_EQ(log.events, 1);
        // A single event over the bounding rectangle: going from 63 back to 0 repaints the whole
        // span between NoteX(0) - 1 and the strip at 63.
        EXPECT_EQ(log.painted, QRegion((Strip(last) | Strip(s)).boundingRect()));
      }
      EXPECT_TRUE(SamePixels(shown, Before(s)));
      last = s;
    }
    EXPECT_EQ(a->Image1()->PictureKey(), measure);  // the measure was painted once

    // Stop wipes the playhead.
    QTest::mouseClick(a->btStop(), Qt::LeftButton);
    // After stop, the view must equal the measure painted with no playhead.
    EXPECT_TRUE(SamePixels(ShownMeasure(), Before(std::nullopt)));
  }
}

// While hidden, ticks must post no paint event and make no new picture, yet the position still
// advances, so showing the window again draws the playhead where the last tick put it.
TEST_F(FrmMainPlayhead, AHiddenWindowPaintsNothingWhilePlaying) {
  OpenIn(true, FallbackAccentColor);
  QTest::mouseClick(a->btStart(), Qt::LeftButton);
  a->Timer1Timer();
  TPaintLog log;
  a->Image1()->installEventFilter(&log);
  const qint64 measure = a->Image1()->PictureKey();
  frm->hide();
  const std::uint32_t start = sound.now;
  // Ticks 31 ms apart, up to 496 ms; processEvents delivers any paint a tick queued, so a count of
  // zero means none was posted.
  for (std::uint32_t ms = 0; ms < 500; ms += 31) {
    sound.now = start + ms;
    a->Timer1Timer();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(log.events, 0);
  EXPECT_EQ(a->Image1()->PictureKey(), measure);
  // Shown again, it shows the playhead where the last tick put it.
  frm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  // sound.now - start is 496 here, sixteenth 15 (496 * 64 / 2000 = 15.872).
  EXPECT_TRUE(SamePixels(ShownMeasure(), Before(Heard(sound.now - start))));
}

// A press changes the selection without repainting; the next tick while playing must still bring
// the whole view up to date, not only the playhead strip.
TEST_F(FrmMainPlayhead, ATickShowsAChangeThatRepaintedNothingOfItsOwn) {
  OpenIn(true, FallbackAccentColor);
  QTest::mouseClick(a->btStart(), Qt::LeftButton);
  // 250 ms is sixteenth 8 (250 * 64 / 2000), away from the note pressed at sixteenth 16.
  sound.now += 250;
  a->Timer1Timer();
  // A press selects the note under it; the view is repainted at the move or the release.
  Press(NoteX(16), Middle());
  ASSERT_EQ(a->NotesIndex(), 1);
  EXPECT_EQ(ShownMeasure().pixel(NoteX(16), Middle() - 10) & 0xFFFFFF, Rgb(FallbackAccentColor));  // thin outline
  // While playing, the next tick shows it, as it did when every tick drew the whole view.
  a->Timer1Timer();
  ASSERT_TRUE(a->Image1()->hasFocus());  // taken by the press: its mark is drawn over the edge
  // A margin of the focus mark's width is left out of the comparison, as Before paints no focus
  // mark.
  const int m = TImage::FocusMarkWidth;
  const QRect inside = a->Image1()->rect().adjusted(m, m, -m, -m);
  EXPECT_TRUE(SamePixels(ShownMeasure().copy(inside), Before(Heard(250)).copy(inside)));
  EXPECT_EQ(ShownMeasure().pixel(NoteX(16), Middle() - 10) & 0xFFFFFF, Rgb(clBlack));  // thick outline
  Release(NoteX(16), Middle());
}

// The About button must open the dialog it is given, centred on the main window the first time,
// and OK must close it.
TEST_F(FrmMainTheme, AboutButtonOpensTheDialog) {
  OpenIn(true, FallbackAccentColor);
  TVCLFrmAbout about(frm.get(), TVCLFrmAboutEnv{});
  // The window opens whatever this factory returns; here a dialog on the stack that lives past the
  // click.
  frm->AttachAbout([&] { return &about; });
  {
    TModalDriver driver;
    driver.Then([&](QWidget* w) {
      EXPECT_EQ(w, &about);
      EXPECT_EQ(w->windowTitle(), "About");
      // The first time, in the middle of the main window.
      EXPECT_LE((w->frameGeometry().center() - frm->frameGeometry().center()).manhattanLength(), 1);
      TVCLFrmAboutAccess(about).btOK()->click();
    });
    // Returns only after the callback has clicked OK, as the dialog runs modally inside the click.
    QTest::mouseClick(a->btAbout(), Qt::LeftButton);
  }
  EXPECT_FALSE(about.isVisible());
}

// ---- The About dialog -------------------------------------------------------------------------

class VCLFrmAbout : public testing::Test {
 protected:
  // Opens the dialog, checks it while it shows, closes it.
  void Open(const std::function<void(TVCLFrmAboutAccess&)>& check) {
    // Set up before Execute, which stays in the dialog's modal loop until the callback clicks OK.
    TModalDriver driver;
    driver.Then([&](QWidget*) {
      TVCLFrmAboutAccess access(*about);
      check(access);
      access.btOK()->click();
    });
    about->Execute();
  }
  // Made without a parent, as a window of its own.
  void Make(TVCLFrmAboutEnv env) { about = std::make_unique<TVCLFrmAbout>(nullptr, std::move(env)); }

  std::unique_ptr<TVCLFrmAbout> about;
};

// A memo with no text still gives one empty line, as QString::split keeps empty parts.
QStringList Lines(QPlainTextEdit* memo) { return memo->toPlainText().split(u'\n'); }

// In the order these tests use them, the callbacks give whether to write in Japanese, whether the
// theme is light, the accent and the version.
TEST_F(VCLFrmAbout, LayoutAndContent) {
  Make(TVCLFrmAboutEnv{[] { return false; }, [] { return true; }, [] { return FallbackAccentColor; },
                       [] { return std::string("1.9.8312.36963"); }});
  Open([](TVCLFrmAboutAccess& a) {
    EXPECT_EQ(a.d.size(), QSize(451, 201));
    EXPECT_EQ(a.d.minimumSize(), a.d.maximumSize());  // a fixed border
    EXPECT_EQ(a.Panel1()->geometry(), QRect(0, 0, 451, 60));
    EXPECT_EQ(a.Image1()->geometry(), QRect(0, 0, 60, 60));
    EXPECT_FALSE(a.Image1()->pixmap().isNull());
    EXPECT_EQ(a.Image1()->pixmap().size(), QSize(60, 60));
    EXPECT_EQ(a.lbAppName()->pos(), QPoint(80, 0));
    EXPECT_TRUE(a.lbAppName()->font().bold());
    EXPECT_EQ(a.lbAppName()->text(), "TAKTOLA Ver.1.9.8312.36963");
    EXPECT_EQ(a.lbURL()->pos(), QPoint(80, 22));
    EXPECT_EQ(a.lbURL()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(a.lbMIRELO()->text(), "MIRELO PROJECT");
    // The label's centre must lie within a pixel of 226, the centre of a box at x 182 and 88 wide,
    // and the label must be wide enough for its whole text.
    EXPECT_NEAR(a.lbMIRELO()->x() + a.lbMIRELO()->width() / 2.0, 182 + 88 / 2, 1);  // centred as designed
    EXPECT_GE(a.lbMIRELO()->width(), a.lbMIRELO()->fontMetrics().horizontalAdvance("MIRELO PROJECT"));
    EXPECT_EQ(a.btOK()->geometry(), QRect(0, 171, 451, 30));
    EXPECT_EQ(a.btOK()->text(), "OK");
    EXPECT_EQ(a.Memo()->geometry(), QRect(0, 102, 443, 63));
    EXPECT_TRUE(a.Memo()->isReadOnly());
    EXPECT_EQ(StyleName(&a.d), LightStyleName);
  });
}

// Text and link follow the language at each Execute: openings 0 and 2 are English and 1 is
// Japanese, so a dialog that kept its first text fails at 1, and one that kept the last fails at
// 2.
TEST_F(VCLFrmAbout, EveryOpeningFillsItAfresh) {
  bool japanese = false;
  Make(TVCLFrmAboutEnv{[&] { return japanese; }, [] { return true; }, [] { return FallbackAccentColor; },
                       [] { return std::string("1.0.0.0"); }});
  QStringList first;
  for (int opening = 0; opening < 3; ++opening) {
    japanese = opening == 1;
    Open([&](TVCLFrmAboutAccess& a) {
      const QStringList lines = Lines(a.Memo());
      ASSERT_EQ(lines.size(), 2) << opening;
      EXPECT_EQ(a.lbURL()->text(), japanese ? ProductPageJapanese : ProductPageEnglish);
      EXPECT_EQ(lines[0].contains(QStringLiteral("音声")), japanese);
      if (opening == 0) first = lines;
      EXPECT_EQ(lines[1], first[1]);  // the second line is English in both
    });
  }
  EXPECT_TRUE(first[0].contains(QStringLiteral("eSpeak NG")));
  EXPECT_TRUE(first[1].contains(QStringLiteral("GNU General Public License")));
}

// The link's colour comes from the theme at each opening: blue (0, 0, 255) when light, and (170,
// 170, 255) once the callback turns dark.
TEST_F(VCLFrmAbout, LinkColourFollowsTheTheme) {
  bool light = true;
  Make(TVCLFrmAboutEnv{[] { return false; }, [&] { return light; }, [] { return FallbackAccentColor; },
                       [] { return std::string("1.0.0.0"); }});
  const auto linkColor = [](TVCLFrmAboutAccess& a) {
    // Polished first, so that the style sheet's colour is in the palette before it is read.
    a.lbURL()->ensurePolished();
    return a.lbURL()->palette().color(QPalette::WindowText);
  };
  Open([&](TVCLFrmAboutAccess& a) {
    EXPECT_EQ(linkColor(a), QColor(0, 0, 255));
    EXPECT_EQ(StyleName(&a.d), LightStyleName);
  });
  light = false;
  Open([&](TVCLFrmAboutAccess& a) {
    EXPECT_EQ(linkColor(a), QColor(170, 170, 255));
    EXPECT_EQ(StyleName(&a.d), DarkStyleName);
  });
}

// An empty version leaves the prefix with nothing after it.
TEST_F(VCLFrmAbout, NameWithoutAVersion) {
  Make(TVCLFrmAboutEnv{[] { return false; }, [] { return true; }, [] { return FallbackAccentColor; },
                       [] { return std::string(); }});
  Open([](TVCLFrmAboutAccess& a) { EXPECT_EQ(a.lbAppName()->text(), "TAKTOLA Ver."); });
}

// Collects the URLs that QDesktopServices would open; setUrlHandler calls the slot by its name,
// Open.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls << url; }
};

TEST_F(VCLFrmAbout, ClickingTheLinkOpensItsPage) {
  TUrlCatcher catcher;
  // Every https URL opened from now on goes to the catcher; the handler is unset before the
  // assertions, so a failing check leaves no handler behind.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
  Make(TVCLFrmAboutEnv{[] { return true; }, [] { return true; }, [] { return FallbackAccentColor; },
                       [] { return std::string("1.0.0.0"); }});
  // A click at (5, 5), inside the label; the first callback returns true, so the Japanese page is
  // expected.
  Open([](TVCLFrmAboutAccess& a) { QTest::mouseClick(a.lbURL(), Qt::LeftButton, {}, QPoint(5, 5)); });
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0], QUrl(QString::fromLatin1(ProductPageJapanese)));
}

// A missing name or a resource that is not a PNG fails and leaves the target as it was, 3 by 3 and
// red.
TEST(LoadPngResource, OnlyPngPicturesAreLoaded) {
  QImage target(3, 3, QImage::Format_RGB32);
  target.fill(Qt::red);
  EXPECT_FALSE(LoadPngResource("NO_SUCH_RESOURCE", target));
  EXPECT_FALSE(LoadPngResource("EN_NUM0_01", target));  // a recording, not a picture
  EXPECT_EQ(target.size(), QSize(3, 3));
  EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::red));
  // A PNG replaces the target whole, taking on its size and a format with no alpha.
  ASSERT_TRUE(LoadPngResource("ABOUT_ICN60", target));
  EXPECT_EQ(target.size(), QSize(60, 60));
  EXPECT_FALSE(target.hasAlphaChannel());
}

// The version is the build's TAKTOLA_VERSION, four numbers separated by dots.
TEST(GetAppVersion, FourNumbersOfTheBuild) {
  EXPECT_EQ(GetAppVersion(), TAKTOLA_VERSION);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                  .match(QString::fromStdString(GetAppVersion()))
                  .hasMatch());
}

}  // namespace

#include "test_appearance.moc"
