// The main window under a real window manager (tests/with_window_manager.sh), which frames
// it only after it is shown: its sizes are outer sizes all the same.
#include <gtest/gtest.h>

#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <set>

#include "audio/uBeatClock.h"
#include "fake_sound.h"
#include "frmmain_fixture.h"
#include "platform/uWindowFrame.h"
#include "qt_printers.h"

namespace {

// What a user's dragging of the border asks for: the window manager gets the request and
// applies the window's size hints.
void UserResize(QWidget& window, int width, int height) {
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(window.winId()),
                                                 QString::number(width), QString::number(height)});
}

TEST(WindowFrame, OuterSizesCountTheFrameOnceTheWindowManagerReportsIt) {
  TFakeSound sound;
  TFrmMainEnv env{[] { return false; }};
  env.Sound = &sound;
  TFrmMain frm(std::move(env));
  TFrmMainAccess a(frm);
  frm.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
  // The outer rectangle, with the frame as the window manager reports it (_NET_FRAME_EXTENTS).
  const auto outer = [&] { return frm.geometry().marginsAdded(ReportedFrame(*frm.windowHandle()).value_or(QMargins())); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return outer().size() != frm.size(); }, 10000))
      << "no window manager framed the window";

  // Opened 60 pixels lower than designed, which the minimum lifts to 318; as wide as the
  // minimum; frame included; in the middle of the screen. The window manager carries out
  // the resize and the move one after the other.
  const auto centred = [&] {
    return (outer().center() - frm.screen()->availableGeometry().center()).manhattanLength() <= 1;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return outer().size() == QSize(636, 318) && centred(); }, 5000))
      << outer() << " with a frame of " << outer().size() - frm.size();
  const QSize frame = outer().size() - frm.size();
  EXPECT_EQ(a.bHeight(), 322 + frame.height());
  EXPECT_EQ(frm.minimumSize() + frame, QSize(636, 318));

  // No smaller than the minimum, however the user drags; larger as asked.
  UserResize(frm, 300, 200);
  QTest::qWait(300);
  EXPECT_EQ(outer().size(), QSize(636, 318));
  UserResize(frm, 800, 400);
  EXPECT_TRUE(QTest::qWaitFor([&] { return frm.size() == QSize(800, 400); }, 5000)) << frm.size();
  EXPECT_EQ(outer().size(), QSize(800, 400) + frame);
}

// The window on an X server with the SYNC extension, its sound's clock running in real time:
// the X server moves the playhead at the times the clock gives, and the window wakes a few
// times a second to queue the next moves instead of at every sixteenth.
class FrmMainOnScreen : public FrmMain {
 protected:
  void SetUp() override {
    sound.realTime = true;
    Open(FakeEnv(false, sound, std::filesystem::temp_directory_path()));
  }
  std::int64_t Heard(std::uint32_t now) {
    return PlayheadSixteenth(now, a->TimeStart(), a->WavOffset(), a->TPCount(), a->TSCount());
  }
  TFakeSound sound;
};

TEST_F(FrmMainOnScreen, ThePlayheadFollowsTheSoundWhileTheWindowWakesAFewTimesASecond) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  ASSERT_EQ(a->TPCount(), 120);  // a sixteenth every 31.25 ms
  QTest::mouseClick(a->btStart(), Qt::LeftButton);
  // From the first tick, at the first change of the sixteenth heard.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ShownPlayhead() != -1; }, 1000));
  // Watches the screen for `ms`: every look shows the sixteenth heard then; the positions seen.
  constexpr std::uint32_t LateMs = 8;
  const auto watch = [&](int ms) {
    const auto start = std::chrono::steady_clock::now();
    std::set<std::int64_t> seen;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms)) {
      const std::uint32_t before = sound.TimeGetTime();
      const std::int64_t shown = ShownPlayhead();
      const std::uint32_t after = sound.TimeGetTime();
      // The clock is read in whole milliseconds, and the X server's too; and the X server
      // makes a move when it is next scheduled, on a busy machine some milliseconds late.
      // A playhead a sixteenth behind still fails three looks in four at 120 BPM, one in two at 240.
      std::set<std::int64_t> heard;
      for (std::uint32_t t = before - LateMs; t != after + 3; ++t) heard.insert(Heard(t));
      EXPECT_TRUE(heard.contains(shown)) << "shown " << shown << ", heard " << Heard(before) << " to " << Heard(after);
      seen.insert(shown);
      QTest::qWait(20);
    }
    return seen.size();
  };
  const int ticksBefore = sound.checks;
  // 48 sixteenths in the time; the window woke for about 6 of them.
  EXPECT_GE(watch(1500), 20u);
  EXPECT_LE(sound.checks - ticksBefore, 10);

  // A new tempo: the moves queued at the old one give way at the next tick, a sixteenth later
  // at most, and the playhead follows the new one.
  a->seTempo()->setValue(240);
  ASSERT_EQ(a->TPCount(), 240);
  QTest::qWait(40);
  EXPECT_GE(watch(700), 15u);

  // Stop wipes the playhead, and no move queued before is made after it.
  QTest::mouseClick(a->btStop(), Qt::LeftButton);
  EXPECT_EQ(ShownPlayhead(), -1);
  QTest::qWait(400);
  EXPECT_EQ(ShownPlayhead(), -1);
}

}  // namespace
