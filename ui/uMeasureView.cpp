#include "ui/uMeasureView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <utility>

#include "pattern/uMeasureGeometry.h"
#include "platform/uDirectLine.h"
#include "platform/uWindowFrame.h"

QColor ToQColor(TColor color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }

namespace {

// Lines are filled rectangles on whole pixels: crisp, and exactly on the columns and rows
// the geometry names, whatever the painter's antialiasing.
void VerticalLine(QPainter& p, int x, int top, int bottom, int width, const QColor& color) {
  p.fillRect(QRect(x - (width - 1) / 2, top, width, bottom - top + 1), color);
}

// The playhead's pixels in a view `height` high: the bitmap's and the screen's alike.
QRect PlayheadStrip(int x, int height) { return QRect(x - (PlayheadWidth - 1) / 2, 0, PlayheadWidth, height); }

int PlayheadX(QSize size, int tsCount, std::int64_t s) {
  return SixteenthX(MeasureGeometry(size.width(), size.height(), tsCount).c, s);
}

}  // namespace

QImage PaintMeasure(int width, int height, qreal dpr, int tsCount, const TNotes& notes, int notesIndex,
                    const TMeasureColors& colors) {
  QImage bitmap;
  PaintMeasure(bitmap, width, height, dpr, tsCount, notes, notesIndex, colors);
  return bitmap;
}

void PaintMeasure(QImage& bitmap, int width, int height, qreal dpr, int tsCount, const TNotes& notes,
                  int notesIndex, const TMeasureColors& colors) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const QSize pixels(std::lround(width * dpr), std::lround(height * dpr));
  // Resizes and drags repaint the view many times a second: keep the bitmap's memory.
  if (bitmap.size() != pixels || bitmap.format() != QImage::Format_RGB32)
    bitmap = QImage(pixels, QImage::Format_RGB32);
  bitmap.setDevicePixelRatio(dpr);
  bitmap.fill(ToQColor(colors.bg));
  QPainter p(&bitmap);
  PaintMeasureOn(p, width, height, tsCount, notes, notesIndex, colors);
}

void PaintMeasureOn(QPainter& p, int width, int height, int tsCount, const TNotes& notes, int notesIndex,
                    const TMeasureColors& colors) {
  const TMeasureGeometry g = MeasureGeometry(width, height, tsCount);
  const QColor fg = ToQColor(colors.fg);
  p.fillRect(QRect(g.c, g.m, g.c * tsCount + 1, 1), fg);
  for (int k = 1; k <= tsCount + 1; ++k) VerticalLine(p, k * g.c, g.m - TickReach, g.m + TickReach, 1, fg);

  // Circles are smoothed; their centre sits on the middle of the tick's pixel column. The
  // outline is a disc in the line colour under a smaller one in the fill: the same picture
  // as a stroked circle, for a fraction of the work on every repaint while dragging.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < static_cast<int>(notes.size()); ++i) {
    const TNote& note = notes[i];
    const double halfPen = (i == notesIndex ? 5 : 2) / 2.0;
    const QPointF centre(SixteenthX(g.c, note.offset) + 0.5, g.m + 0.5);
    p.setBrush(fg);
    p.drawEllipse(centre, NoteRadius + halfPen, NoteRadius + halfPen);
    p.setBrush(ToQColor(note.loudness != 0.0f ? colors.ac : colors.bg));
    p.drawEllipse(centre, NoteRadius - halfPen, NoteRadius - halfPen);
  }
}

void PaintPlayhead(QImage& bitmap, int tsCount, std::int64_t s, TColor color) {
  const QSize size = bitmap.deviceIndependentSize().toSize();
  QPainter p(&bitmap);
  p.fillRect(PlayheadStrip(PlayheadX(size, tsCount, s), size.height()), ToQColor(color));
}

TImage::TImage(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

TImage::~TImage() = default;

void TImage::SetFocusColor(TColor color) {
  FFocusColor = color;
  if (hasFocus()) QWidget::update();
}

void TImage::Draw(const std::function<void(QImage&)>& paint) {
  paint(FPicture);
  FMeasure.reset();
  NewPicture();
}

void TImage::NewPicture() {
  ++FPictureKey;
  DropQueue();
  FPlayhead.reset();
  QWidget::update();
}

bool TImage::ShowMeasure(int tsCount, const TNotes& notes, int notesIndex, const TMeasureColors& colors) {
  const QSize now = size();
  const qreal dpr = devicePixelRatioF();
  if (FMeasure && FMeasure->size == now && FMeasure->dpr == dpr && FMeasure->tsCount == tsCount &&
      FMeasure->notesIndex == notesIndex && FMeasure->colors == colors && FMeasure->notes == notes)
    return false;
  FMeasure = TMeasure{now, dpr, tsCount, notes, notesIndex, colors};
  // Where the X server keeps the picture for the playhead, Qt's repaints, which are rare
  // there, paint the measure itself: no copy of it is kept here (0.4 MB).
  if (DirectLine(false) != nullptr)
    FPicture = QImage();
  else
    PaintMeasure(FPicture, now.width(), now.height(), dpr, tsCount, notes, notesIndex, colors);
  NewPicture();
  return true;
}

bool TImage::PaintsMeasure() const { return FPicture.isNull() && FMeasure; }

QSize TImage::PictureSize() const {
  return PaintsMeasure() ? FMeasure->size : FPicture.deviceIndependentSize().toSize();
}

qreal TImage::PictureDpr() const { return PaintsMeasure() ? FMeasure->dpr : FPicture.devicePixelRatio(); }

void TImage::PaintPicture(QPainter& p) const {
  if (!PaintsMeasure()) {
    p.drawImage(QPoint(0, 0), FPicture);
  } else {
    const TMeasure& m = *FMeasure;
    p.save();
    p.fillRect(QRect(QPoint(0, 0), m.size), ToQColor(m.colors.bg));
    PaintMeasureOn(p, m.size.width(), m.size.height(), m.tsCount, m.notes, m.notesIndex, m.colors);
    p.restore();
  }
}

std::optional<std::uint32_t> TImage::ShowPlayhead(int tsCount, std::int64_t s, TColor color,
                                                  const std::vector<TSixteenthChange>& ahead) {
  SetPlayhead(TPlayhead{PlayheadX(size(), tsCount, s), color});
  if (ahead.empty()) return std::nullopt;
  return QueuePlayhead(tsCount, ahead, color);
}

std::optional<std::uint32_t> TImage::QueuePlayhead(int tsCount, const std::vector<TSixteenthChange>& changes,
                                                   TColor color) {
  TDirectLine* const line = DirectLine(false);
  if (line == nullptr || !FPlayhead || !IsOnScreen(window()->windowHandle())) return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  const std::optional<std::int64_t> serverNow = line->ServerMs();
  if (!serverNow) return std::nullopt;
  // Moves still to come were set by the clock as it was (before a restart, say): they give
  // way to these. Those made are forgotten; the last may still be under way in the server,
  // so the new ones follow it on the queue.
  if (!FQueue.empty() && FQueue.back().at > now) EndQueue(*line);
  FQueue.clear();
  FQueueFrom = *FPlayhead;
  const TDeviceFrame f = DeviceFrame();
  for (const TSixteenthChange& change : changes) {
    const TQueuedMove move{now + std::chrono::milliseconds(change.inMs), {PlayheadX(size(), tsCount, change.sixteenth), color}};
    if (move.to != *FPlayhead) Enqueue(*line, *serverNow, now, move, f);
  }
  line->Flush();
  return changes.back().inMs;
}

void TImage::Enqueue(TDirectLine& line, std::int64_t serverNow, std::chrono::steady_clock::time_point now,
                     const TQueuedMove& move, const TDeviceFrame& f) {
  line.QueueMove(serverNow + std::chrono::ceil<std::chrono::milliseconds>(move.at - now).count(),
                 LineArea(FPlayhead->x, f), LineArea(move.to.x, f), f.picture.topLeft(), ToQColor(move.to.color).rgb());
  FQueue.push_back(move);
  FPlayhead = move.to;
}

bool TImage::Queued() const {
  return FLine && !FQueue.empty() && std::chrono::steady_clock::now() < FQueue.back().at + QueueSlack;
}

void TImage::EndQueue(TDirectLine& line) {
  line.EndQueue();
  FQueue.clear();
}

void TImage::Requeue() {
  if (!Queued()) return;
  const auto now = std::chrono::steady_clock::now();
  const std::optional<std::int64_t> serverNow = FLine->ServerMs();
  // Where the moves made by now leave the line, and those still to come.
  auto first = FQueue.begin();
  TPlayhead current = FQueueFrom;
  for (; first != FQueue.end() && first->at <= now; ++first) current = first->to;
  std::vector<TQueuedMove> rest(first, FQueue.end());
  EndQueue(*FLine);
  const TDeviceFrame f = DeviceFrame();
  // The moves ended leave the line where the last of them puts it.
  FLine->Restore(LineArea(FPlayhead->x, f), f.picture.topLeft());
  FLine->Fill(LineArea(current.x, f), f.picture.topLeft(), ToQColor(current.color).rgb());
  FPlayhead = current;
  FQueueFrom = current;
  if (serverNow)
    for (const TQueuedMove& move : rest) Enqueue(*FLine, *serverNow, now, move, f);
  FLine->Flush();
}

void TImage::DropQueue() {
  if (!Queued()) return;
  EndQueue(*FLine);
  // The line goes with the old picture; the owner shows the playhead anew as soon as it can.
  if (FPlayhead) {
    const TDeviceFrame f = DeviceFrame();
    FLine->Restore(LineArea(FPlayhead->x, f), f.picture.topLeft());
  }
  FLine->Flush();
  emit PlayheadLost();
}

void TImage::HidePlayhead() { SetPlayhead(std::nullopt); }

void TImage::SetPlayhead(std::optional<TPlayhead> playhead) {
  if (playhead == FPlayhead) return;
  const std::optional<TPlayhead> old = std::exchange(FPlayhead, playhead);
  const bool onScreen = IsOnScreen(window()->windowHandle());
  if (TDirectLine* line = DirectLine(true)) {
    // Qt's pixels never hold the playhead then: a window shown again gets it drawn anew.
    if (!onScreen) return;
    // What is drawn now comes after the queued moves, which are made at once then.
    if (Queued()) EndQueue(*line);
    const TDeviceFrame f = DeviceFrame();
    // Painted as Qt paints the view into the window's store, so the two agree to the pixel.
    line->SetPicture(f.picture.size(), FPictureKey, [&](QPainter& p) {
      p.translate(-f.picture.topLeft());
      p.scale(f.dpr, f.dpr);
      p.translate(f.at);
      PaintPicture(p);
    });
    // From now on the X server holds it, and Qt's repaints paint the measure itself. Only the
    // first move after the line is made has a bitmap to let go of.
    if (FMeasure && !FPicture.isNull()) FPicture = QImage();
    if (old) line->Restore(LineArea(old->x, f), f.picture.topLeft());
    DrawLine(*line, f);
    return;
  }
  // A hidden or minimised window ignores these, or keeps them until it is shown again; the
  // picture underneath is drawn already, so a tick only copies the strips from it.
  // One rectangle around both strips, not two: Qt paints a clip of two rectangles span by
  // span and hands the spans to its thread pool, which costs a tick several times more than
  // copying the few columns between them.
  QRect dirty;
  if (old) dirty = PlayheadStrip(old->x, height());
  if (playhead) dirty = dirty.united(PlayheadStrip(playhead->x, height()));
  if (dirty.isEmpty()) return;
  // Painted now, within the tick, when the window is on screen: a posted update would wake
  // the event loop once more for every frame.
  if (onScreen)
    QWidget::repaint(dirty);
  else
    QWidget::update(dirty);
}

TDirectLine* TImage::DirectLine(bool make) {
  const QWindow* const shown = window()->windowHandle();
  // A picture for another scale waits for its successor: the line is kept for it.
  if (shown == nullptr || PictureSize().isEmpty() || PictureDpr() != shown->devicePixelRatio()) return nullptr;
  if (FLine && FLine->DrawsOn(*shown)) return FLine.get();
  // Made at the first move, not with the first frame, and asked once for each window as
  // made: the answer costs round trips to the X server.
  if (!make || (!FLine && FNoLineOn == shown->winId())) return nullptr;
  FLine = TDirectLine::For(*shown);  // moves queued by the one before go with it
  FQueue.clear();
  FNoLineOn = FLine ? 0 : shown->winId();
  // Its exposes show Qt's pixels, which have no playhead.
  if (FLine) window()->windowHandle()->installEventFilter(this);
  return FLine.get();
}

bool TImage::DrawsPlayheadDirectly() { return DirectLine(true) != nullptr; }

namespace {

QRectF Scaled(const QRectF& r, qreal dpr) { return QRectF(r.topLeft() * dpr, r.size() * dpr); }

// The device pixels that a rectangle of device coordinates covers wholly. At a fractional
// scale, a pixel it covers only in part is Qt's to paint, from whichever widget it likes.
QRect WholePixels(const QRectF& r) {
  // A coordinate that should be whole but for rounding stays whole.
  constexpr qreal Slack = 1e-6;
  const auto low = [](qreal v) { return static_cast<int>(std::ceil(v - Slack)); };
  const auto high = [](qreal v) { return static_cast<int>(std::floor(v + Slack)); };
  return QRect(QPoint(low(r.left()), low(r.top())), QPoint(high(r.right()) - 1, high(r.bottom()) - 1));
}

}  // namespace

TImage::TDeviceFrame TImage::DeviceFrame() const {
  const qreal dpr = devicePixelRatioF();
  const QPointF at = mapTo(window(), QPoint(0, 0));
  return {Scaled(QRectF(at, size()), dpr).toAlignedRect(), dpr, at};
}

QRect TImage::LineArea(int x, const TDeviceFrame& f) const {
  QRect strip = PlayheadStrip(x, height());
  const int m = FocusMarkWidth;
  if (hasFocus()) strip &= rect().adjusted(m, m, -m, -m);
  return WholePixels(Scaled(QRectF(strip).translated(f.at), f.dpr)).translated(-f.picture.topLeft());
}

void TImage::QueueRedrawLine() {
  if (FRedrawQueued) return;
  FRedrawQueued = true;
  // After the event at hand: Qt shows its pixels when the paint or expose is done.
  QMetaObject::invokeMethod(this, &TImage::RedrawLine, Qt::QueuedConnection);
}

void TImage::RedrawLine() {
  FRedrawQueued = false;
  TDirectLine* const line = DirectLine(false);
  if (line == nullptr || !IsOnScreen(window()->windowHandle())) return;
  // Queued moves go on over Qt's pixels, which have no line: drawn again, and the moves
  // still to come after it.
  if (Queued())
    Requeue();
  else
    DrawLine(*line, DeviceFrame());
}

void TImage::DrawLine(TDirectLine& line, const TDeviceFrame& f) {
  if (FPlayhead) line.Fill(LineArea(FPlayhead->x, f), f.picture.topLeft(), ToQColor(FPlayhead->color).rgb());
  line.Flush();
}

bool TImage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && FPlayhead) QueueRedrawLine();
  return QWidget::eventFilter(watched, event);
}

void TImage::paintEvent(QPaintEvent* event) {
  // Qt clips the painter to the area asked for, so a tick copies only the playhead's strips.
  QPainter p(this);
  if (PictureSize() != size()) p.fillRect(event->rect(), palette().window());
  PaintPicture(p);
  if (FPlayhead) {
    const QRect strip = PlayheadStrip(FPlayhead->x, height());
    // Drawn onto the window once Qt has shown what is painted here.
    if (DirectLine(false) != nullptr)
      QueueRedrawLine();
    else if (event->rect().intersects(strip))
      p.fillRect(strip, ToQColor(FPlayhead->color));
  }
  // A picture drawn for another scale is sharp no more: the window moved to another screen,
  // or the screen's scale changed. Ask for it anew after this paint, once for each scale.
  const qreal dpr = devicePixelRatioF();
  if (!PictureSize().isEmpty() && PictureDpr() != dpr && FRedrawAskedFor != dpr) {
    FRedrawAskedFor = dpr;
    QTimer::singleShot(0, this, &TImage::Resized);
  }
  if (hasFocus()) {
    const int half = FocusMarkWidth / 2;
    p.setPen(QPen(ToQColor(FFocusColor), FocusMarkWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(half, half, -half, -half));
  }
}

void TImage::keyPressEvent(QKeyEvent* e) {
  const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
  const int key = e->key();
  const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right;
  const bool edit = key == Qt::Key_Delete || key == Qt::Key_Insert;
  // Arrows alone or with Shift, Delete and Insert alone; anything else goes on to the window.
  if ((arrow && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) ||
      (edit && modifiers == Qt::NoModifier)) {
    emit KeyDown(key, modifiers);
    return;
  }
  QWidget::keyPressEvent(e);
}

void TImage::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // Queued moves put back strips as they were without the focus mark: over the mark, which
  // Qt is about to paint. Made now, and those to come queued anew around it.
  Requeue();
  QWidget::update();
}

void TImage::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  Requeue();
  QWidget::update();
}

namespace {
QPoint Pixel(const QMouseEvent* e) {
  return QPoint(static_cast<int>(std::floor(e->position().x())), static_cast<int>(std::floor(e->position().y())));
}
}  // namespace

void TImage::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = Pixel(e);
  emit MouseDown(e->button(), pt.x(), pt.y());
}

void TImage::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = Pixel(e);
  emit MouseMove(pt.x(), pt.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pt = Pixel(e);
  emit MouseUp(e->button(), pt.x(), pt.y());
}

void TImage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  emit Resized();
}
