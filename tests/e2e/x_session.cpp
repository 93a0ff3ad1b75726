/*
 * Talks to an X server over one xcb connection to list windows, ping them, move the focus, hold
 * the clipboard and fingerprint the screen. When the connection fails, connection_ stays null and
 * the calls that tests make return an empty or false result; Atom, Property and Drain rely on
 * their callers having checked it. Questions wait for the server's reply, while requests without
 * one are flushed so that they leave at once. Events pile up in the connection's queue until Ping
 * empties it.
 */
#include "tests/e2e/x_session.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace e2e {
namespace {

// xcb answers are malloc'ed; each is freed with free().
template <typename T>
struct Reply {
  // Takes ownership of the reply, which is null when the request failed, so it must be tested
  // before use. Copying is deleted because two owners would free the same memory twice.
  explicit Reply(T* reply) : value(reply) {}
  ~Reply() { std::free(value); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  T* operator->() const { return value; }
  explicit operator bool() const { return value != nullptr; }
  T* value;
};

}  // namespace

XSession::XSession(const std::string& display) {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
  // xcb_connect returns an object even on failure, and that object too must be released with
  // xcb_disconnect.
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return;
  }
  connection_ = connection;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // A display name may carry a screen: ":5.1" sets screenNumber to 1, so the iterator moves on
  // once from the first screen.
  for (int i = 0; i < screenNumber; ++i)
    xcb_screen_next(&screens);
  root_ = screens.data->root;
  screenWidth_ = screens.data->width_in_pixels;
  screenHeight_ = screens.data->height_in_pixels;
  // The answers to pings are sent to the root, to whoever listens there for
  // the root's own changes (Qt) or its children's (the protocol's text).
  const std::uint32_t rootEvents =
      XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootEvents);
  // Each session's pings apart from another's on the same display.
  static std::atomic<std::uint32_t> sessions{0};
  // The session number fills the top 8 bits and leaves 24 for the pings: the first session starts
  // at 16777216 and its first ping carries 16777217, the second starts at 33554432.
  pingStamp_ = ++sessions << 24;
  own_ = xcb_generate_id(connection_);
  // This window is never mapped; it exists because a selection needs a window as its owner.
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, own_, root_, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_flush(connection_);
}

XSession::~XSession() {
  // Disconnecting also destroys own_ on the server, which ends any clipboard ownership it had.
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

std::uint32_t XSession::Atom(const char* name) {
  // The 0 asks the server to create a name it does not know yet, so XCB_ATOM_NONE comes back only
  // when the request fails.
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

std::optional<std::string> XSession::Property(std::uint32_t window, std::uint32_t property,
                                              std::uint32_t type) {
  // The length counts units of 4 bytes, so at most 4096 bytes are read and a longer value is cut.
  // A property of another type than asked gives an empty string, not none.
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1024), nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.value));
  const int length = xcb_get_property_value_length(reply.value);
  return std::string(bytes, static_cast<std::size_t>(length));
}

std::vector<XWindow> XSession::VisibleWindows() {
  std::vector<XWindow> shown;
  if (connection_ == nullptr) return shown;
  // Only direct children of the root are listed, in stacking order from bottom to top, and the
  // result keeps that order.
  Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
  if (!tree) return shown;
  const xcb_window_t* children = xcb_query_tree_children(tree.value);
  const int count = xcb_query_tree_children_length(tree.value);
  const std::uint32_t netName = Atom("_NET_WM_NAME");
  const std::uint32_t utf8 = Atom("UTF8_STRING");
  const std::uint32_t netPid = Atom("_NET_WM_PID");
  for (int i = 0; i < count; ++i) {
    const xcb_window_t window = children[i];
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // A window can vanish between the tree query and this one; its reply is then null and it is
    // skipped, as it is below for the geometry.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry) continue;
    XWindow entry;
    entry.id = window;
    entry.overrideRedirect = attributes->override_redirect != 0;
    entry.x = geometry->x;
    entry.y = geometry->y;
    entry.width = geometry->width;
    entry.height = geometry->height;
    // The UTF-8 title is preferred, and the older WM_NAME is read only when the first gives none.
    if (auto title = Property(window, netName, utf8)) {
      entry.title = *title;
    } else if (auto plain = Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING)) {
      entry.title = *plain;
    }
    // A 32-bit CARDINAL arrives as 4 bytes in this machine's byte order. Any other size leaves the
    // entry's pid as it was.
    if (auto pid = Property(window, netPid, XCB_ATOM_CARDINAL); pid && pid->size() == 4) {
      std::uint32_t value = 0;
      std::memcpy(&value, pid->data(), 4);
      entry.pid = static_cast<int>(value);
    }
    shown.push_back(std::move(entry));
  }
  return shown;
}

void XSession::Drain() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
    std::free(event);
}

// Shows whether the program behind a window still handles its events: it has to send the message
// back to the root with the same stamp. Older events are drained first, and the stamp keeps a late
// answer to an earlier ping from counting for this one.
bool XSession::Ping(std::uint32_t window, std::chrono::milliseconds timeout) {
  if (connection_ == nullptr) return false;
  Drain();
  const std::uint32_t protocols = Atom("WM_PROTOCOLS");
  const std::uint32_t ping = Atom("_NET_WM_PING");
  const std::uint32_t stamp = ++pingStamp_;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = protocols;
  message.data.data32[0] = ping;
  message.data.data32[1] = stamp;
  message.data.data32[2] = window;
  // With an empty event mask the server delivers the message to the client that created the
  // window.
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // xcb may already have read events into its own queue, where poll() on the socket cannot see
    // them, so the queue is emptied before each sleep.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      bool answered = false;
      // The server sets the top bit on events sent by clients: 161 & 0x7F is 33,
      // XCB_CLIENT_MESSAGE.
      if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
        const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
        answered = reply->window == root_ && reply->data.data32[0] == ping &&
                   reply->data.data32[1] == stamp;
      }
      std::free(event);
      if (answered) return true;
    }
    // Without this check a broken connection could make poll() return at once again and again
    // until the deadline.
    if (xcb_connection_has_error(connection_) != 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than a whole millisecond rounds to 0 and ends the wait. A negative value must not reach
    // poll(), which would take it as no limit.
    if (left.count() <= 0) return false;
    pollfd ready{xcb_get_file_descriptor(connection_), POLLIN, 0};
    poll(&ready, 1, static_cast<int>(left.count()));
  }
}

void XSession::Focus(std::uint32_t window) {
  if (connection_ == nullptr) return;
  // Should the window stop being viewable, the focus reverts to the pointer's root. No reply is
  // read here; FocusedWindow() tells whether the request took effect.
  xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  xcb_flush(connection_);
}

std::uint32_t XSession::FocusedWindow() {
  if (connection_ == nullptr) return 0;
  Reply<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  // 0 stands both for a failed request and for no window having the focus.
  return reply ? reply->focus : 0;
}

void XSession::OwnClipboard() {
  if (connection_ == nullptr) return;
  // Only the ownership is taken: requests for the contents get no answer, so a program that pastes
  // meanwhile receives no data from this owner.
  xcb_set_selection_owner(connection_, own_, Atom("CLIPBOARD"), XCB_CURRENT_TIME);
  xcb_flush(connection_);
}

void XSession::DropClipboard() {
  if (connection_ == nullptr) return;
  // Clears the owner whoever it is, not only when it is own_.
  xcb_set_selection_owner(connection_, XCB_NONE, Atom("CLIPBOARD"), XCB_CURRENT_TIME);
  xcb_flush(connection_);
}

bool XSession::OwnsClipboard() {
  if (connection_ == nullptr) return false;
  Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
      connection_, xcb_get_selection_owner(connection_, Atom("CLIPBOARD")), nullptr));
  return reply && reply->owner == own_;
}

std::optional<std::uint64_t> XSession::ScreenDigest() {
  if (connection_ == nullptr) return std::nullopt;
  // Reads the whole root with the windows shown on it, at the size noted when connecting; ~0u
  // selects all planes.
  Reply<xcb_get_image_reply_t> image(
      xcb_get_image_reply(connection_,
                          xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0,
                                        screenWidth_, screenHeight_, ~0u),
                          nullptr));
  if (!image) return std::nullopt;
  const std::uint8_t* pixels = xcb_get_image_data(image.value);
  const int length = xcb_get_image_data_length(image.value);
  // FNV-1a over the bytes.
  std::uint64_t digest = 14695981039346656037ull;
  // Equal pixels give equal digests, so two calls tell whether the screen changed. The order of
  // xor and multiply is part of the algorithm, and the product wraps modulo 2^64 as unsigned
  // arithmetic does.
  for (int i = 0; i < length; ++i) {
    digest ^= pixels[i];
    digest *= 1099511628211ull;
  }
  return digest;
}

}  // namespace e2e
