/*
 * Checks the program's icons through Qt. A shown window must get a window icon drawn ahead at four
 * sizes, each close to a fresh render of the program's SVG. The icon collection must list six
 * names in a fixed order, each naming a valid SVG. Tinted renders must hold only the tint colour
 * on a transparent ground. An image list must recolour the buttons it was assigned whenever its
 * colour changes.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTest>
#include <QWidget>

#include "ui/uSvgIcons.h"

namespace {

// The window icon that start-up gives the windows once the first is drawn is the program's
// SVG drawn ahead at the sizes a window carries; drawn again from a changed SVG
// (tools/make-icon.sh), or it differs here.
TEST(SvgIcons, TheWindowIconIsTheProgramsSvgDrawnAhead) {
  QWidget window;
  // The icon is empty until a window is first drawn, so the wait below polls for it for up to 2000
  // ms.
  EXPECT_TRUE(window.windowIcon().availableSizes().isEmpty());
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.windowIcon().availableSizes().isEmpty(); }, 2000));
  const QIcon icon = window.windowIcon();
  ASSERT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
  QSvgRenderer svg(QStringLiteral(TAKTOLA_ICON_SVG));
  ASSERT_TRUE(svg.isValid());
  for (const QSize size : icon.availableSizes()) {
    SCOPED_TRACE(size.width());
    const QImage shown = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), size);
    // A transparent ground matches the icon's own, so alpha can be compared too.
    QImage drawn(size, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    svg.render(&painter);
    painter.end();
    // Two renderers smooth edges a little differently: the mean difference of a channel.
    double difference = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const QRgb a = shown.pixel(x, y), b = drawn.pixel(x, y);
        difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) +
                      std::abs(qAlpha(a) - qAlpha(b));
      }
    // Four channels are summed per pixel, so this is the mean per channel: at 16×16 the summed
    // difference must stay under 4 × 4 × 256 = 4096.
    EXPECT_LT(difference / (4.0 * size.width() * size.height()), 4.0);
  }
}

TEST(SvgIcons, SixNamedIconsInTheirOrder) {
  TSVGIconImageCollection icons;
  const QStringList names{"BookmarksAdd-WF", "Add-New", "Info", "Media Play", "Stop", "Trash can - 02"};
  ASSERT_EQ(icons.Count(), names.size());
  for (int i = 0; i < icons.Count(); ++i) {
    EXPECT_EQ(icons.Name(i), names[i]);
    EXPECT_EQ(icons.IndexOf(names[i]), i);
    EXPECT_TRUE(QSvgRenderer(icons.ResourcePath(i)).isValid()) << icons.ResourcePath(i).toStdString();
  }
  // Only a whole name is found: "Play" is not taken as "Media Play".
  EXPECT_EQ(icons.IndexOf("Play"), -1);
}

// Every icon is a shape in the tint colour on a transparent ground.
TEST(SvgIcons, RenderTintedAtTwentyPixels) {
  TSVGIconImageCollection icons;
  for (TColor tint : {clBlack, clWhite, RGBColor(0, 120, 212)}) {
    for (int i = 0; i < icons.Count(); ++i) {
      SCOPED_TRACE(icons.Name(i).toStdString());
      const QImage img = RenderTintedSvg(icons.ResourcePath(i), QSize(20, 20), tint);
      ASSERT_EQ(img.size(), QSize(20, 20));
      int opaque = 0, clear = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
          const QColor px = img.pixelColor(x, y);
          // Edge pixels blended by smoothing are partly transparent, so only fully opaque ones
          // must carry the exact tint.
          if (px.alpha() == 255) {
            ++opaque;
            EXPECT_EQ(px.rgb() & 0xFFFFFF, qRgb(RedOf(tint), GreenOf(tint), BlueOf(tint)) & 0xFFFFFF);
          }
          clear += px.alpha() == 0;
        }
      // At least 21 of the 400 pixels must be opaque and at least 101 clear.
      EXPECT_GT(opaque, 20);
      EXPECT_GT(clear, 100);
    }
  }
}

TEST(SvgIcons, ListRetintsItsButtons) {
  TSVGIconImageCollection icons;
  TSVGIconVirtualImageList list(&icons);
  QPushButton button;
  list.Assign(&button, "Stop");
  EXPECT_EQ(button.iconSize(), QSize(20, 20));
  const auto centre = [&] { return button.icon().pixmap(QSize(20, 20)).toImage().pixelColor(10, 10); };
  // The centre pixel falls on the Stop shape: black at first, then white once the list's colour
  // changes, with no new Assign.
  EXPECT_EQ(centre(), QColor(Qt::black));
  list.SetFixedColor(clWhite);
  EXPECT_EQ(centre(), QColor(Qt::white));
}

}  // namespace
