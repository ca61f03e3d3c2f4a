// A line drawn straight onto an X11 window, over a picture that the X server keeps: moving
// it costs two requests, a copy of the picture over the old line and a fill of the new one.
// The same move through Qt's backing store (paint, copy into the store, put-image, copy to
// the window) costs the program about twice the CPU, and the X server more too; the measure
// view's playhead moves 64 times a second at 240 BPM.
//
// Qt knows nothing of the line: whenever Qt shows its own pixels over the area (a repaint,
// an expose), the line is gone there, and the owner draws it again.
//
// Moves can also be queued in the X server, each made when the server's clock reaches its
// time (the SYNC extension's Await on its SERVERTIME counter): the program then wakes a few
// times a second to queue the next ones instead of 64 times to make each. An Await holds up
// every later request on its connection, and Qt's must never wait: queued moves go on a
// connection of the line's own, what is drawn at once on Qt's, in order with its frames.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QWindow;

class TDirectLine {
 public:
  // None where it cannot draw: not on X11, a window not made yet, a screen whose pixels are
  // not 32-bit xRGB in the byte order of Qt's images. It draws in the window's device pixels,
  // which are Qt's logical ones only on an unscaled window: the caller scales.
  static std::unique_ptr<TDirectLine> For(const QWindow& window);
  ~TDirectLine();
  TDirectLine(const TDirectLine&) = delete;
  TDirectLine& operator=(const TDirectLine&) = delete;

  // Whether it draws on this window as the window is made now (Qt makes a window anew, for
  // example, when its flags change).
  bool DrawsOn(const QWindow& window) const;

  // The picture under the line, in the X server from now on: `paint` paints it, `size` device
  // pixels, onto an unscaled 32-bit image, a band of rows at a time, so that no copy of the
  // whole is made here. Put there again only when `key` differs from the one given last.
  void SetPicture(QSize size, qint64 key, const std::function<void(QPainter&)>& paint);
  // Shows the picture again over `area` (picture pixels), the picture being shown at `origin`
  // of the window.
  void Restore(QRect area, QPoint origin);
  // Fills `area` (picture pixels) in a colour.
  void Fill(QRect area, QPoint origin, QRgb color);
  // Sends what was drawn to the X server.
  void Flush();

  // The X server's clock, in milliseconds, for the times of QueueMove; none where moves
  // cannot be queued (no SYNC extension).
  std::optional<std::int64_t> ServerMs();
  // Queues a move, made when the server's clock reaches `serverMs`, after all that was drawn
  // or queued before: `from` is put back from the picture and `to` filled in `color` (both in
  // picture pixels, the picture shown at `origin`). Sent at the next Flush.
  void QueueMove(std::int64_t serverMs, QRect from, QRect to, QPoint origin, QRgb color);
  // Makes the moves still queued at once, and returns once the server has made them: what
  // is drawn or read afterwards comes after them.
  void EndQueue();

 private:
  struct TState;
  explicit TDirectLine(std::unique_ptr<TState> state);
  std::unique_ptr<TState> S;
};
