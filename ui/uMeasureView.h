// The measure view: its painting into a bitmap, and the image control that shows the bitmap
// and reports the mouse in the bitmap's pixels.
#pragma once

#include <QImage>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "audio/uBeatClock.h"
#include "pattern/uPattern.h"
#include "platform/uColor.h"

class QPainter;
class TDirectLine;

QColor ToQColor(TColor color);

struct TMeasureColors {
  TColor fg = clBlack;  // line, ticks, outlines, playhead
  TColor bg = clWhite;  // background, inside of a silent note
  TColor ac = DefaultAccentColor;  // inside of a sounding note
  bool operator==(const TMeasureColors&) const = default;
};

// Paints the whole measure into the bitmap, first sized to width x height logical pixels
// (width * dpr x height * dpr device pixels, so lines stay sharp on scaled screens). A
// bitmap that has that size already is painted over in place.
void PaintMeasure(QImage& bitmap, int width, int height, qreal dpr, int tsCount, const TNotes& notes,
                  int notesIndex, const TMeasureColors& colors);
QImage PaintMeasure(int width, int height, qreal dpr, int tsCount, const TNotes& notes, int notesIndex,
                    const TMeasureColors& colors);
// The same on a painter over the background already filled, in logical pixels.
void PaintMeasureOn(QPainter& p, int width, int height, int tsCount, const TNotes& notes, int notesIndex,
                    const TMeasureColors& colors);

inline constexpr int PlayheadWidth = 3;

// Draws the playhead, PlayheadWidth pixels wide, over the column of sixteenth s: the same
// pixels as TImage shows over its picture.
void PaintPlayhead(QImage& bitmap, int tsCount, std::int64_t s, TColor color);

// The image control: shows its Picture, with the playhead over it while one is shown, and
// reports presses, moves and releases in image pixels. Qt grabs the mouse for the widget
// that got the press, so moves and the release arrive here also when the pointer has left
// the image. It takes the keyboard focus (by Tab or a click), shows that with a mark around
// its edge, and reports the keys that act on notes: Left, Right, Delete and Insert.
class TImage : public QWidget {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr);
  ~TImage() override;

  // The measure alone: the playhead is drawn over it on the screen, never into it. None while
  // the X server keeps the measure for the playhead drawn onto the window.
  const QImage& Picture() const { return FPicture; }
  // Changes whenever a picture is drawn anew.
  qint64 PictureKey() const { return FPictureKey; }
  // Draws on the picture in place, then shows it, without the playhead: a picture drawn
  // anew covers the playhead until the next ShowPlayhead, as one painted over it would.
  void Draw(const std::function<void(QImage&)>& paint);
  // Draws the measure as PaintMeasure does, at the control's size and its screen's scale,
  // when any of these differs from the last measure drawn; else it keeps the picture shown
  // and costs a comparison. True when it drew.
  bool ShowMeasure(int tsCount, const TNotes& notes, int notesIndex, const TMeasureColors& colors);
  // Shows the playhead over the column of sixteenth s, as PaintPlayhead draws it. Only the
  // strips it leaves and enters are repainted, and nothing when it stays where it is.
  // Where the playhead is drawn onto the window and the X server can make moves at their
  // times, the changes `ahead` are queued there too, and the result is the milliseconds
  // until the last of them: nothing need show the playhead until then. Shown again before
  // that, or wiped by a new picture or by Qt's pixels, the playhead ends the queue.
  std::optional<std::uint32_t> ShowPlayhead(int tsCount, std::int64_t s, TColor color,
                                            const std::vector<TSixteenthChange>& ahead = {});
  void HidePlayhead();
  // The colour of the focus mark: the accent, as the styles mark a focused control.
  void SetFocusColor(TColor color);

  // Width of the focus mark, drawn over the picture's edge and not into the picture.
  static constexpr int FocusMarkWidth = 2;

  // On an X11 screen the playhead is drawn straight onto the window, and a move repaints
  // nothing through Qt: true while it is.
  bool DrawsPlayheadDirectly();

 signals:
  void MouseDown(Qt::MouseButton button, int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(Qt::MouseButton button, int x, int y);
  void KeyDown(int key, Qt::KeyboardModifiers modifiers);
  // The picture must be drawn anew: the control's size changed, or its screen's scale.
  void Resized();
  // Moves queued in the X server were ended before their time for a new picture: the
  // playhead is gone until it is shown again.
  void PlayheadLost();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TPlayhead {
    int x = 0;  // the middle column, in logical pixels
    TColor color = clBlack;
    bool operator==(const TPlayhead&) const = default;
  };
  void SetPlayhead(std::optional<TPlayhead> playhead);
  // The line on the window, where it can be drawn directly now; made only when `make`.
  TDirectLine* DirectLine(bool make);
  // Where the view lies in its window's device pixels: those it covers (the picture the line
  // puts back), its scale, and its place in logical pixels.
  struct TDeviceFrame {
    QRect picture;
    qreal dpr = 1;
    QPointF at;
  };
  TDeviceFrame DeviceFrame() const;
  // The playhead's pixels that the direct line covers, in the picture's device pixels: all
  // the strip but the focus mark.
  QRect LineArea(int x, const TDeviceFrame& f) const;
  // Fills the playhead's line, if one is shown, and sends what was drawn.
  void DrawLine(TDirectLine& line, const TDeviceFrame& f);
  // Draws the playhead directly again, after Qt showed its own pixels over the view.
  void RedrawLine();
  void QueueRedrawLine();
  // A new picture is shown, without the playhead.
  void NewPicture();
  // Queues the moves to `changes` in the X server, after FPlayhead, when it can.
  std::optional<std::uint32_t> QueuePlayhead(int tsCount, const std::vector<TSixteenthChange>& changes, TColor color);
  // A move queued in the X server: when it is made, by the steady clock, and where to.
  struct TQueuedMove {
    std::chrono::steady_clock::time_point at;
    TPlayhead to;
  };
  // Queues `move` after FPlayhead, which it becomes.
  void Enqueue(TDirectLine& line, std::int64_t serverNow, std::chrono::steady_clock::time_point now,
               const TQueuedMove& move, const TDeviceFrame& f);
  // Whether moves queued in the X server may still be to be made: until a little after the
  // last one's time, since the server's clock and the steady clock agree to a ms or two and
  // the server may be late.
  bool Queued() const;
  static constexpr std::chrono::milliseconds QueueSlack{20};
  // Has the server make the queued moves at once: what is drawn then comes after them.
  void EndQueue(TDirectLine& line);
  // Draws the line where the queued moves have put it by now, and queues the rest anew.
  void Requeue();
  // Ends the queued moves and takes the line away, for a new picture; the owner is asked to
  // show the playhead anew.
  void DropQueue();
  // No bitmap is kept: the measure is painted anew where it is shown.
  bool PaintsMeasure() const;
  // The picture's size in logical pixels and its scale, whether kept or to be painted.
  QSize PictureSize() const;
  qreal PictureDpr() const;
  // The picture at the painter's origin: the bitmap, or the measure painted anew.
  void PaintPicture(QPainter& p) const;

  // What the picture shows, when ShowMeasure drew it.
  struct TMeasure {
    QSize size;
    qreal dpr = 1;
    int tsCount = 0;
    TNotes notes;
    int notesIndex = -1;
    TMeasureColors colors;
  };

  QImage FPicture;  // none while the X server keeps the measure
  qint64 FPictureKey = 0;
  std::optional<TMeasure> FMeasure;
  // Where the playhead is, or will be once the moves queued in the X server are made.
  std::optional<TPlayhead> FPlayhead;
  // The moves queued in the X server, after the line at FQueueFrom.
  std::vector<TQueuedMove> FQueue;
  TPlayhead FQueueFrom;
  TColor FFocusColor = DefaultAccentColor;
  qreal FRedrawAskedFor = 0;  // the scale a new picture was last asked for
  std::unique_ptr<TDirectLine> FLine;
  WId FNoLineOn = 0;  // the window made last on which no line can be drawn
  bool FRedrawQueued = false;
};
