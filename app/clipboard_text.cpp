#include "clipboard_text.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

#include "platform/platform.h"

namespace {

// A running owner answers within this, and is waited for without a pause.
constexpr int QuickAnswerMs = 20;
// More than a field could take, by far; a longer text comes in pieces.
constexpr std::uint32_t LongestText = 16u << 20;

struct Free {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, Free>;

struct Disconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

enum class Outcome {
  Text,
  NoOwner,
  Silent,  // the owner did not answer in time
  AskQt,   // the owner answered, but not with UTF-8 text in one piece
};

struct Read {
  Outcome outcome;
  QString text;
};

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The property the owner put the text in, once it has answered; none while
// it has not. XCB_ATOM_NONE: it refused.
std::optional<xcb_atom_t> Answered(xcb_connection_t* connection, xcb_window_t requestor) {
  std::optional<xcb_atom_t> property;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
    if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
      const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
      if (notify->requestor == requestor) property = notify->property;
    }
    std::free(event);
  }
  return property;
}

// Asks the selection's owner on a connection of its own, since Qt's reads
// every event of its own. Each request has a window of its own, kept for a
// while after: an owner that wakes late answers into it, and would end
// with an X error (xclip does) had it gone.
class SelectionReader {
 public:
  static SelectionReader& Get() {
    static SelectionReader reader;
    return reader;
  }

  Read ReadSelection(const char* selectionName) {
    if (!Connected()) return {Outcome::AskQt, {}};
    xcb_connection_t* connection = connection_.get();
    const xcb_atom_t selection = Atom(connection, selectionName);
    const Owned<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    if (!owner) return {Outcome::AskQt, {}};
    if (owner->owner == XCB_NONE) return {Outcome::NoOwner, {}};

    const xcb_window_t requestor = NewRequestor();
    xcb_convert_selection(connection, requestor, selection, utf8_, property_, XCB_CURRENT_TIME);
    xcb_flush(connection);
    QElapsedTimer waited;
    waited.start();
    std::optional<xcb_atom_t> answer;
    while (!(answer = Answered(connection, requestor))) {
      if (xcb_connection_has_error(connection) != 0) return {Outcome::AskQt, {}};
      const qint64 elapsed = waited.elapsed();
      if (elapsed >= OwnerAnswersWithinMs) return {Outcome::Silent, {}};
      if (elapsed < QuickAnswerMs) {
        pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&ready, 1, static_cast<int>(QuickAnswerMs - elapsed));
      } else {
        // The windows are drawn and the desktop answered; input waits.
        platform::PeekMessage(platform::PM_NOREMOVE);
      }
    }
    if (*answer == XCB_ATOM_NONE) return {Outcome::AskQt, {}};
    const Owned<xcb_get_property_reply_t> value(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 1, requestor, property_,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, LongestText / 4),
                               nullptr));
    if (!value || value->type == incremental_ || value->bytes_after != 0 || value->format != 8)
      return {Outcome::AskQt, {}};
    return {Outcome::Text,
            QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(value.get())),
                              xcb_get_property_value_length(value.get()))};
  }

 private:
  // Requests whose windows are kept.
  static constexpr std::size_t KeptRequestors = 16;

  bool Connected() {
    if (connection_ && xcb_connection_has_error(connection_.get()) == 0) return true;
    requestors_.clear();
    int screenNumber = 0;
    connection_.reset(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t* connection = connection_.get();
    if (xcb_connection_has_error(connection) != 0) return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
      xcb_screen_next(&screens);
    if (screens.rem == 0) return false;
    root_ = screens.data->root;
    utf8_ = Atom(connection, "UTF8_STRING");
    property_ = Atom(connection, "VELLUMCRAFT_PASTE");
    incremental_ = Atom(connection, "INCR");
    return true;
  }

  xcb_window_t NewRequestor() {
    xcb_connection_t* connection = connection_.get();
    if (requestors_.size() >= KeptRequestors) {
      xcb_destroy_window(connection, requestors_.front());
      requestors_.pop_front();
    }
    const xcb_window_t requestor = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, requestor, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    requestors_.push_back(requestor);
    return requestor;
  }

  std::unique_ptr<xcb_connection_t, Disconnect> connection_;
  xcb_window_t root_ = XCB_NONE;
  xcb_atom_t utf8_ = XCB_ATOM_NONE;
  xcb_atom_t property_ = XCB_ATOM_NONE;
  xcb_atom_t incremental_ = XCB_ATOM_NONE;
  std::deque<xcb_window_t> requestors_;
};

}  // namespace

QString ClipboardText(QWidget* field, QClipboard::Mode mode) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const bool ours =
      mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
  // What this program copied, and every other window system, Qt answers
  // from what it holds.
  if (ours || QGuiApplication::platformName() != QLatin1StringView("xcb"))
    return clipboard->text(mode);
  const Read read =
      SelectionReader::Get().ReadSelection(mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD");
  switch (read.outcome) {
    case Outcome::Text:
      return read.text;
    case Outcome::NoOwner:
      return QString();
    case Outcome::Silent:
      platform::MessageBox(field != nullptr ? field->window() : nullptr,
                           "The program that holds the clipboard does not answer: nothing was "
                           "pasted.",
                           "Information", platform::MB_OK | platform::MB_ICONEXCLAMATION);
      return QString();
    case Outcome::AskQt:
      break;
  }
  // The owner has just answered: Qt's own requests find it awake.
  return clipboard->text(mode);
}
