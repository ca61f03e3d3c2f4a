/*
 * Reads the window manager's frame sizes for a window from its _NET_FRAME_EXTENTS property over
 * Qt's X connection, turning device pixels into logical ones, and tells whether a window is
 * exposed.
 */
#include "platform/uWindowFrame.h"

#include <QGuiApplication>
#include <QWindow>
#include <cmath>
#include <memory>

#if TAKTOLA_HAVE_XCB
#include "platform/uXcb.h"
#endif

std::optional<QMargins> ReportedFrame(const QWindow& window) {
#if TAKTOLA_HAVE_XCB
  xcb_connection_t* const connection = XcbConnection();
  if (connection == nullptr) return std::nullopt;
  // Looked up once per process, on the first call; if the server gave no answer then, every later
  // call returns none.
  static const xcb_atom_t extents = XcbAtom(connection, "_NET_FRAME_EXTENTS");
  if (extents == XCB_ATOM_NONE) return std::nullopt;
  // Asks for four 32-bit units from offset 0, leaving the property in place.
  const auto reply = XcbReply(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()), extents, XCB_ATOM_CARDINAL, 0, 4),
      nullptr));
  // Anything but four 32-bit cardinals (16 bytes) gives none, as when the property was never set.
  if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
    return std::nullopt;
  // left, right, top, bottom, in device pixels
  const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  const double ratio = window.devicePixelRatio();
  // At ratio 2, a 5-pixel side becomes lround(2.5) = 3.
  const auto scaled = [&](std::uint32_t side) { return static_cast<int>(std::lround(side / ratio)); };
  // QMargins takes left, top, right, bottom, so the property's second and third values swap
  // places.
  return QMargins(scaled(sides[0]), scaled(sides[2]), scaled(sides[1]), scaled(sides[3]));
#else
  (void)window;
  return std::nullopt;
#endif
}

bool IsOnScreen(const QWindow* window) {
  return window != nullptr && window->isExposed();
}
