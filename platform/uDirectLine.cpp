#include "platform/uDirectLine.h"

#include <QPainter>
#include <QWindow>
#include <algorithm>

#if TAKTOLA_HAVE_XCB
#include <xcb/sync.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

#include "platform/uXcb.h"

namespace {

// Rows painted and sent at a time: 60 KB for the measure view's width.
constexpr int BandRows = 32;

// How often the X server's clock is read again to set moves by the steady clock, and how
// quick an answer must be for its reading to be trusted that long.
constexpr std::chrono::seconds ServerClockRead{10};
constexpr std::chrono::milliseconds QuickAnswer{2};

// The window's pixels are 32 bits, least significant byte first, red, green and blue in the
// low three bytes: QImage::Format_RGB32 as it lies in memory, and a colour's QRgb.
bool TakesRgb32(xcb_connection_t* c, xcb_window_t window, std::uint8_t& depth) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  const auto geometry = XcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  const auto attributes = XcbReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  if (!geometry || !attributes) return false;
  depth = geometry->depth;
  bool format = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == depth) format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  if (!format) return false;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == attributes->visual)
          return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                 v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
  return false;
}

xcb_sync_int64_t SyncInt(std::int64_t v) {
  return {static_cast<std::int32_t>(v >> 32), static_cast<std::uint32_t>(v & 0xFFFFFFFF)};
}

std::int64_t FromSyncInt(xcb_sync_int64_t v) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.hi)) << 32) | v.lo);
}

// A round trip: everything sent on `c` before it has been done when it returns.
void Sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// Whether connection `b` reaches the window that `a` shows: a token written to a property of
// the window on `a` is read back, and removed, on `b`. (Comparing the window's size from both
// raced a window manager's resize of a window just shown, and left it without a queue.)
bool SameWindow(xcb_connection_t* a, xcb_connection_t* b, xcb_window_t window) {
  const xcb_atom_t atom = XcbAtom(a, "_TAKTOLA_SAME_WINDOW");
  if (atom == XCB_ATOM_NONE) return false;
  const std::uint32_t token = std::random_device{}();
  xcb_change_property(a, XCB_PROP_MODE_REPLACE, window, atom, XCB_ATOM_CARDINAL, 32, 1, &token);
  Sync(a);  // written before `b` asks
  const auto read =
      XcbReply(xcb_get_property_reply(b, xcb_get_property(b, 0, window, atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
  xcb_delete_property(a, window, atom);
  return read && read->format == 32 && xcb_get_property_value_length(read.get()) == 4 &&
         *static_cast<const std::uint32_t*>(xcb_get_property_value(read.get())) == token;
}

// The X server's millisecond clock, its SYNC counter named SERVERTIME; 0 without SYNC.
xcb_sync_counter_t ServerClock(xcb_connection_t* c) {
  const xcb_query_extension_reply_t* sync = xcb_get_extension_data(c, &xcb_sync_id);
  if (sync == nullptr || sync->present == 0) return 0;
  const auto version = XcbReply(xcb_sync_initialize_reply(
      c, xcb_sync_initialize(c, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION), nullptr));
  const auto list = XcbReply(xcb_sync_list_system_counters_reply(c, xcb_sync_list_system_counters(c), nullptr));
  if (!version || !list) return 0;
  // Read by hand: xcb's iterator over the list steps by a wrong size after the first name.
  // Each entry is the counter (4 bytes), its resolution (8), the name's length (2) and the
  // name, padded to 4 bytes.
  const auto* at = reinterpret_cast<const unsigned char*>(list.get() + 1);
  const auto* const end = reinterpret_cast<const unsigned char*>(list.get()) + 32 + std::size_t{list->length} * 4;
  static constexpr char Name[] = "SERVERTIME";
  for (std::uint32_t i = 0; i < list->counters_len && end - at >= 14; ++i) {
    std::uint32_t counter = 0;
    std::uint16_t length = 0;
    std::memcpy(&counter, at, 4);
    std::memcpy(&length, at + 12, 2);
    if (end - at < 14 + length) break;
    if (length == sizeof Name - 1 && std::memcmp(at + 14, Name, length) == 0) return counter;
    at += (14 + length + 3) & ~std::size_t{3};
  }
  return 0;
}

}  // namespace

struct TDirectLine::TState {
  xcb_connection_t* app = nullptr;  // Qt's: what is drawn at once, in order with Qt's frames
  xcb_window_t window = 0;
  std::uint8_t depth = 0;
  xcb_gcontext_t gc = 0;
  QRgb foreground = 0;
  xcb_pixmap_t picture = 0;
  QSize pictureSize;
  qint64 pictureKey = 0;
  // Queued moves, on a connection of the line's own, with a context of their own; none
  // without SYNC.
  xcb_connection_t* c = nullptr;
  xcb_gcontext_t queuedGc = 0;
  QRgb queuedForeground = 0;
  xcb_sync_counter_t clock = 0;  // the server's
  xcb_sync_counter_t ends = 0;  // set to `endsAt` to end the Awaits sent until then
  std::int64_t endsAt = 1;
  bool open = false;  // moves queued since the last EndQueue
  bool drawnAtOnce = false;  // on Qt's connection since the last move queued
  // The server's clock less the steady clock, in milliseconds, and when it was read.
  std::optional<std::int64_t> offset;
  std::chrono::steady_clock::time_point offsetRead;
};

namespace {

// Fills `r`, moved by `origin`, with `gc` in `color`, setting the context's colour first
// when it differs from the last one set (`foreground`).
void FillRect(xcb_connection_t* c, xcb_drawable_t window, xcb_gcontext_t gc, QRgb& foreground, QRect r,
              QPoint origin, QRgb color) {
  // The alpha byte set, as a 32-bit deep window takes it; a 24-bit one ignores it.
  const QRgb pixel = color | 0xFF000000u;
  if (pixel != foreground) {
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &pixel);
    foreground = pixel;
  }
  const xcb_rectangle_t rect{static_cast<std::int16_t>(origin.x() + r.x()), static_cast<std::int16_t>(origin.y() + r.y()),
                             static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())};
  xcb_poly_fill_rectangle(c, window, gc, 1, &rect);
}

void CopyRect(xcb_connection_t* c, xcb_pixmap_t picture, xcb_drawable_t window, xcb_gcontext_t gc, QRect r,
              QPoint origin) {
  xcb_copy_area(c, picture, window, gc, static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                static_cast<std::int16_t>(origin.x() + r.x()), static_cast<std::int16_t>(origin.y() + r.y()),
                static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height()));
}

}  // namespace

std::unique_ptr<TDirectLine> TDirectLine::For(const QWindow& window) {
  xcb_connection_t* const app = XcbConnection();
  if (app == nullptr || window.handle() == nullptr) return nullptr;
  auto s = std::make_unique<TState>();
  s->app = app;
  s->window = static_cast<xcb_window_t>(window.winId());
  if (!TakesRgb32(app, s->window, s->depth)) return nullptr;
  // No GraphicsExpose or NoExpose event for each copy: they would wake Qt's event thread,
  // and then the window's, once more for every move.
  const std::uint32_t values[] = {0, 0};
  s->gc = xcb_generate_id(app);
  xcb_create_gc(app, s->gc, s->window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
  // The queue's connection, to the display Qt shows the window on. Nothing reads its events.
  s->clock = ServerClock(app);
  if (s->clock != 0) {
    s->c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(s->c) == 0 && SameWindow(app, s->c, s->window) && ServerClock(s->c) == s->clock) {
      s->queuedGc = xcb_generate_id(s->c);
      xcb_create_gc(s->c, s->queuedGc, s->window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
      s->ends = xcb_generate_id(s->c);
      xcb_sync_create_counter(s->c, s->ends, SyncInt(0));
      xcb_flush(s->c);
    } else {
      xcb_disconnect(s->c);
      s->c = nullptr;
      s->clock = 0;
    }
  }
  return std::unique_ptr<TDirectLine>(new TDirectLine(std::move(s)));
}

TDirectLine::TDirectLine(std::unique_ptr<TState> state) : S(std::move(state)) {}

TDirectLine::~TDirectLine() {
  // The queue's connection takes what it made, and the moves still queued, with it.
  if (S->c != nullptr) xcb_disconnect(S->c);
  // Qt's connection ends with the application, and all it made with it.
  if (XcbConnection() != S->app) return;
  if (S->picture != 0) xcb_free_pixmap(S->app, S->picture);
  xcb_free_gc(S->app, S->gc);
  xcb_flush(S->app);
}

bool TDirectLine::DrawsOn(const QWindow& window) const {
  return window.handle() != nullptr && static_cast<xcb_window_t>(window.winId()) == S->window;
}

void TDirectLine::SetPicture(QSize size, qint64 key, const std::function<void(QPainter&)>& paint) {
  if (key == S->pictureKey && size == S->pictureSize) return;
  if (size.isEmpty()) return;
  xcb_connection_t* const c = S->app;
  if (S->picture == 0 || S->pictureSize != size) {
    if (S->picture != 0) xcb_free_pixmap(c, S->picture);
    S->picture = xcb_generate_id(c);
    xcb_create_pixmap(c, S->depth, S->picture, S->window, static_cast<std::uint16_t>(size.width()),
                      static_cast<std::uint16_t>(size.height()));
  }
  // In bands of rows that each fit in a request, painted into one small image in turn.
  const std::size_t line = static_cast<std::size_t>(size.width()) * 4;
  const std::size_t room = static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4 - 64;
  const int band = std::clamp(static_cast<int>(room / line), 1, BandRows);
  QImage rows(size.width(), std::min(band, size.height()), QImage::Format_RGB32);
  for (int y = 0; y < size.height(); y += band) {
    const int count = std::min(band, size.height() - y);
    {
      QPainter p(&rows);
      p.translate(0, -y);
      paint(p);
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, S->picture, S->gc, static_cast<std::uint16_t>(size.width()),
                  static_cast<std::uint16_t>(count), 0, static_cast<std::int16_t>(y), 0, S->depth,
                  static_cast<std::uint32_t>(line * count), rows.constBits());
  }
  S->pictureSize = size;
  S->pictureKey = key;
  S->drawnAtOnce = true;
}

void TDirectLine::Restore(QRect area, QPoint origin) {
  area &= QRect(QPoint(0, 0), S->pictureSize);
  if (S->picture == 0 || area.isEmpty()) return;
  CopyRect(S->app, S->picture, S->window, S->gc, area, origin);
  S->drawnAtOnce = true;
}

void TDirectLine::Fill(QRect area, QPoint origin, QRgb color) {
  area &= QRect(QPoint(0, 0), S->pictureSize);
  if (area.isEmpty()) return;
  FillRect(S->app, S->window, S->gc, S->foreground, area, origin, color);
  S->drawnAtOnce = true;
}

void TDirectLine::Flush() {
  xcb_flush(S->app);
  if (S->c != nullptr) xcb_flush(S->c);
}

std::optional<std::int64_t> TDirectLine::ServerMs() {
  if (S->clock == 0 || xcb_connection_has_error(S->c) != 0) return std::nullopt;
  using namespace std::chrono;
  const auto ms = [](steady_clock::time_point t) { return duration_cast<milliseconds>(t.time_since_epoch()).count(); };
  const auto now = steady_clock::now();
  // The server's clock read again only now and then: a question wakes Qt's event thread and
  // this one, and the two clocks keep pace (on this machine they are one).
  if (!S->offset || now - S->offsetRead > ServerClockRead) {
    // Errors the server sent on the queue's connection (a window gone) would pile up unread.
    while (xcb_generic_event_t* e = xcb_poll_for_event(S->c)) std::free(e);
    // Asked on Qt's connection: on the queue's, the answer would wait for the queued moves.
    const auto sent = steady_clock::now();
    const auto time = XcbReply(xcb_sync_query_counter_reply(S->app, xcb_sync_query_counter(S->app, S->clock), nullptr));
    const auto got = steady_clock::now();
    if (!time) return std::nullopt;
    // Read somewhere between the question and the answer. A server on this machine keeps the
    // same clock (or its coarse variant, up to a millisecond behind), and its reading then lies
    // between the two however slow the answer: the offset is 0 exactly. Otherwise the midpoint;
    // a slow answer (a busy server) says little of when, and serves only until a quick one
    // comes, else every move would be late by it until the next reading.
    const std::int64_t server = FromSyncInt(time->counter_value);
    const bool sameClock = server >= ms(sent) - 1 && server <= ms(got);
    const bool quick = sameClock || got - sent <= QuickAnswer;
    if (quick || !S->offset) {
      S->offset = sameClock ? 0 : server - ms(sent + (got - sent) / 2);
      S->offsetRead = quick ? got : steady_clock::time_point{};
    }
  }
  return ms(now) + *S->offset;
}

void TDirectLine::QueueMove(std::int64_t serverMs, QRect from, QRect to, QPoint origin, QRgb color) {
  if (S->clock == 0 || S->picture == 0) return;
  // What was drawn at once, and the picture it puts back, reach the server first: the two
  // connections are read in no fixed order.
  if (std::exchange(S->drawnAtOnce, false)) Sync(S->app);
  // No CounterNotify event when a wait ends: nothing reads them.
  const auto never = SyncInt(std::numeric_limits<std::int64_t>::max());
  const xcb_sync_waitcondition_t until[] = {
      {{S->clock, XCB_SYNC_VALUETYPE_ABSOLUTE, SyncInt(serverMs), XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON}, never},
      {{S->ends, XCB_SYNC_VALUETYPE_ABSOLUTE, SyncInt(S->endsAt), XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON}, never}};
  xcb_sync_await(S->c, 2, until);
  const QRect picture(QPoint(0, 0), S->pictureSize);
  from &= picture;
  to &= picture;
  if (!from.isEmpty()) CopyRect(S->c, S->picture, S->window, S->queuedGc, from, origin);
  if (!to.isEmpty()) FillRect(S->c, S->window, S->queuedGc, S->queuedForeground, to, origin, color);
  S->open = true;
}

void TDirectLine::EndQueue() {
  if (!S->open) return;
  S->open = false;
  xcb_flush(S->c);
  // On Qt's connection, which no Await holds up; Awaits sent from now on wait for the next
  // value. Then waits until the server has made the moves, so that whatever is drawn or
  // read afterwards, on any connection, comes after them: Stop wipes the playhead at once.
  xcb_sync_set_counter(S->app, S->ends, SyncInt(S->endsAt++));
  xcb_flush(S->app);
  Sync(S->c);
}

#else

struct TDirectLine::TState {};

std::unique_ptr<TDirectLine> TDirectLine::For(const QWindow&) { return nullptr; }
TDirectLine::TDirectLine(std::unique_ptr<TState> state) : S(std::move(state)) {}
TDirectLine::~TDirectLine() = default;
bool TDirectLine::DrawsOn(const QWindow&) const { return false; }
void TDirectLine::SetPicture(QSize, qint64, const std::function<void(QPainter&)>&) {}
void TDirectLine::Restore(QRect, QPoint) {}
void TDirectLine::Fill(QRect, QPoint, QRgb) {}
void TDirectLine::Flush() {}
std::optional<std::int64_t> TDirectLine::ServerMs() { return std::nullopt; }
void TDirectLine::QueueMove(std::int64_t, QRect, QRect, QPoint, QRgb) {}
void TDirectLine::EndQueue() {}

#endif
