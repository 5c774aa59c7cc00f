// The system clipboard on X11: a thread with its own connection owns the CLIPBOARD selection and
// answers TARGETS and either image/png or the text targets (UTF8_STRING, text/plain;charset=utf-8
// and STRING), large contents in increments, until another program takes the selection. One owner
// holds one content: a text replaces the image and an image the text, so neither is offered stale
// once the other was copied. The caller's thread only hands over the content and waits for the
// take-over's answer.
#include "folvex/platform/clipboard_image.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "folvex/platform/imagecodec.h"
#include "folvex/platform/thread_name.h"

namespace folvex_platform::clipboard_image {

namespace {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// What the clipboard holds: PNG bytes, or UTF-8 text with its Latin-1 form for STRING readers.
struct Content {
  bool text = false;
  Bytes bytes;
  Bytes latin1;
};

// ICCCM's STRING is Latin-1: characters beyond it become '?'; invalid UTF-8 bytes too.
std::vector<std::uint8_t> latin1_of(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + len > utf8.size()) len = 1;
    if (len == 1) {
      out.push_back(b < 0x80 ? b : '?');
    } else if (len == 2) {
      const unsigned cp = ((b & 0x1fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3fu);
      out.push_back(cp < 0x100 ? static_cast<std::uint8_t>(cp) : '?');
    } else {
      out.push_back('?');
    }
    i += len;
  }
  return out;
}

// Bytes sent per property change; large images go in increments of this size.
constexpr std::size_t chunk_bytes = 256 * 1024;
// A transfer whose reader stopped reading is dropped after this long.
constexpr auto stale_transfer = std::chrono::seconds(30);
// How long a paste waits for another program to hand its text over.
constexpr auto paste_wait = std::chrono::seconds(1);
// A pasted text larger than this (or sent in increments) is not taken: no paste needs more.
constexpr std::uint32_t max_paste_bytes = 16u << 20;
// A pasted picture larger than this is not taken: it would not fit any page worth making.
constexpr std::uint32_t max_image_bytes = 256u << 20;
// A picture whose pieces still come after this long is given up: its sender is stalling.
constexpr auto max_image_wait = std::chrono::seconds(30);
// A TARGETS list longer than this is not read: no program offers that many formats.
constexpr std::uint32_t max_targets_bytes = 64u << 10;

template <typename T>
struct FreeDeleter {
  void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

struct ConnDeleter {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : XCB_ATOM_NONE;
}

// One image being read in increments by one reader.
struct Transfer {
  xcb_window_t requestor = 0;
  xcb_atom_t property = 0;
  xcb_atom_t type = 0;
  Bytes data;
  std::size_t offset = 0;
  std::chrono::steady_clock::time_point last;
};

class Server {
 public:
  // Never destroyed: the detached thread may still be inside it while the process exits.
  static Server& get() {
    static Server& server = *std::make_unique<Server>().release();
    return server;
  }

  std::expected<void, ClipboardError> offer(Content content) {
    std::unique_lock guard(lock_);
    if (auto started = start(guard); !started) return started;
    const std::uint64_t ticket = ++asked_;
    pending_ = std::move(content);
    wake();
    const bool done = changed_.wait_for(guard, std::chrono::milliseconds(take_over_timeout_ms),
                                        [&] { return answered_ >= ticket || !running_; });
    if (!done || answered_ < ticket) {
      return std::unexpected(ClipboardError{ClipboardFailure::Unknown, "the clipboard did not answer"});
    }
    if (answer_) return std::unexpected(*answer_);
    return {};
  }

  std::expected<std::optional<std::string>, ClipboardError> read(bool image) {
    std::unique_lock guard(lock_);
    if (auto started = start(guard); !started) return std::unexpected(started.error());
    const std::uint64_t ticket = ++read_asked_;
    read_image_ = image;
    wake();
    // A picture comes in pieces, each within paste_wait, for at most max_image_wait.
    const auto answered = [&] { return read_answered_ >= ticket || !running_; };
    const bool done =
        changed_.wait_for(guard, image ? max_image_wait + paste_wait * 4 : paste_wait * 2, answered);
    if (!done || read_answered_ < ticket)
      return std::unexpected(ClipboardError{ClipboardFailure::Unknown, "the clipboard did not answer"});
    return read_answer_;
  }

 private:
  // Starts the clipboard thread when it is not running (the caller holds `guard`).
  std::expected<void, ClipboardError> start(std::unique_lock<std::mutex>& guard) {
    if (running_) return {};
    running_ = true;
    ready_ = false;
    start_error_.reset();
    if (::pipe(wake_) != 0) {
      running_ = false;
      return std::unexpected(ClipboardError{ClipboardFailure::Unknown, "no pipe for the clipboard thread"});
    }
    std::thread([this] { body(); }).detach();
    changed_.wait(guard, [&] { return ready_; });
    if (start_error_) {
      running_ = false;
      return std::unexpected(*start_error_);
    }
    return {};
  }

  void wake() {
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(wake_[1], &b, 1);
  }

  void finish_start(std::optional<ClipboardError> error) {
    std::lock_guard guard(lock_);
    start_error_ = std::move(error);
    ready_ = true;
    if (start_error_) {
      ::close(wake_[0]);
      ::close(wake_[1]);
    }
    changed_.notify_all();
  }

  void body() {
    try {
      thread_name::set("folvex-clipboard");
      serve();
    } catch (...) {
      // The clipboard is lost; the next offer starts again.
    }
    std::lock_guard guard(lock_);
    if (ready_ && !start_error_) {
      ::close(wake_[0]);
      ::close(wake_[1]);
    }
    if (!ready_) {
      start_error_ = ClipboardError{ClipboardFailure::Unknown, "the clipboard thread stopped"};
      ready_ = true;
    }
    running_ = false;
    answered_ = asked_;
    answer_ = ClipboardError{ClipboardFailure::Unknown, "the clipboard thread stopped"};
    read_answered_ = read_asked_;
    read_answer_.reset();
    changed_.notify_all();
  }

  void serve() {
    int screen_number = 0;
    std::unique_ptr<xcb_connection_t, ConnDeleter> conn(xcb_connect(nullptr, &screen_number));
    if (!conn || xcb_connection_has_error(conn.get())) {
      finish_start(ClipboardError{ClipboardFailure::NotSupported, {}});
      return;
    }
    xcb_connection_t* c = conn.get();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
      finish_start(ClipboardError{ClipboardFailure::NotSupported, {}});
      return;
    }
    window_ = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, it.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, it.data->root_visual, XCB_CW_EVENT_MASK, &mask);
    clipboard_ = intern(c, "CLIPBOARD");
    targets_ = intern(c, "TARGETS");
    png_type_ = intern(c, "image/png");
    utf8_type_ = intern(c, "UTF8_STRING");
    plain_type_ = intern(c, "text/plain;charset=utf-8");
    incr_ = intern(c, "INCR");
    stamp_ = intern(c, "FOLVEX_CLIPBOARD_TIME");
    paste_ = intern(c, "FOLVEX_CLIPBOARD_PASTE");
    xcb_flush(c);
    if (!clipboard_ || !targets_ || !png_type_ || !utf8_type_ || !plain_type_ || !incr_ || !stamp_ || !paste_) {
      finish_start(ClipboardError{ClipboardFailure::NotSupported, {}});
      return;
    }
    finish_start(std::nullopt);

    for (;;) {
      pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      ::poll(fds, 2, 1000);
      if (fds[1].revents & POLLIN) {
        char buf[64];
        [[maybe_unused]] const auto n = ::read(wake_[0], buf, sizeof buf);
      }
      if (xcb_connection_has_error(c)) return;
      while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
        Reply<xcb_generic_event_t> e(raw);
        handle(c, *e);
      }
      take_pending(c);
      answer_read(c);
      const auto now = std::chrono::steady_clock::now();
      std::erase_if(transfers_, [&](const Transfer& t) { return now - t.last > stale_transfer; });
      xcb_flush(c);
    }
  }

  // A server time for the take-over: a property change on our own window reports one.
  xcb_timestamp_t server_time(xcb_connection_t* c) {
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window_, stamp_, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
      xcb_generic_event_t* raw = xcb_poll_for_event(c);
      if (!raw) {
        if (xcb_connection_has_error(c)) break;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, 50);
        continue;
      }
      Reply<xcb_generic_event_t> e(raw);
      if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        const auto& p = *reinterpret_cast<const xcb_property_notify_event_t*>(e.get());
        if (p.window == window_ && p.atom == stamp_) return p.time;
      }
      handle(c, *e);
    }
    return XCB_CURRENT_TIME;
  }

  void take_pending(xcb_connection_t* c) {
    Content content;
    std::uint64_t ticket = 0;
    {
      std::lock_guard guard(lock_);
      if (!pending_) return;
      content = std::move(*pending_);
      pending_.reset();
      ticket = asked_;
    }
    std::optional<ClipboardError> error;
    const xcb_timestamp_t time = server_time(c);
    xcb_set_selection_owner(c, window_, clipboard_, time);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
    if (!owner) {
      error = ClipboardError{ClipboardFailure::Unknown, "the display did not say who owns the clipboard"};
    } else if (owner->owner != window_) {
      error = ClipboardError{ClipboardFailure::Occupied, {}};
    } else {
      held_ = std::move(content);  // a transfer under way keeps its own bytes and finishes
    }
    std::lock_guard guard(lock_);
    answer_ = std::move(error);
    answered_ = ticket;
    changed_.notify_all();
  }

  // Waits up to paste_wait for the next event that `take` accepts (true), answering our own
  // requests meanwhile; false when none came or the display went away.
  template <typename Take>
  bool next_event(xcb_connection_t* c, Take take) {
    const auto until = std::chrono::steady_clock::now() + paste_wait;
    while (std::chrono::steady_clock::now() < until) {
      xcb_generic_event_t* raw = xcb_poll_for_event(c);
      if (!raw) {
        if (xcb_connection_has_error(c)) return false;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, 50);
        continue;
      }
      Reply<xcb_generic_event_t> e(raw);
      if (take(*e)) return true;
      handle(c, *e);
    }
    return false;
  }

  // The paste property read and deleted: its type, format and bytes.
  struct PropertyValue {
    xcb_atom_t type = 0;
    std::uint8_t format = 0;
    std::string bytes;
  };
  std::optional<PropertyValue> take_property(xcb_connection_t* c, std::uint32_t limit) {
    Reply<xcb_get_property_reply_t> value(xcb_get_property_reply(
        c, xcb_get_property(c, 1, window_, paste_, XCB_GET_PROPERTY_TYPE_ANY, 0, limit / 4 + 1),
        nullptr));
    if (!value || value->bytes_after != 0) return std::nullopt;
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(value.get()));
    // The length is in bytes whatever the format.
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(value.get()));
    return PropertyValue{value->type, value->format, std::string(bytes, length)};
  }

  // The clipboard owner's content in the target: at most `limit` bytes, in increments when the
  // owner sends them so (each answered within paste_wait); nothing otherwise.
  std::optional<PropertyValue> receive(xcb_connection_t* c, xcb_atom_t target, std::uint32_t limit,
                                       bool increments) {
    xcb_convert_selection(c, window_, clipboard_, target, paste_, XCB_CURRENT_TIME);
    xcb_flush(c);
    xcb_atom_t property = XCB_ATOM_NONE;
    const bool notified = next_event(c, [&](const xcb_generic_event_t& e) {
      if ((e.response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
      const auto& n = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
      if (n.requestor != window_ || n.selection != clipboard_) return false;
      property = n.property;
      return true;
    });
    if (!notified || property == XCB_ATOM_NONE) return std::nullopt;
    auto value = take_property(c, limit);
    xcb_flush(c);
    if (!value || value->type != incr_) return value;
    if (!increments) return std::nullopt;
    // Deleting the INCR marker (done by the read) asks for the first piece; an empty piece ends.
    PropertyValue whole;
    const auto give_up = std::chrono::steady_clock::now() + max_image_wait;
    for (;;) {
      if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
      const bool arrived = next_event(c, [&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return p.window == window_ && p.atom == paste_ && p.state == XCB_PROPERTY_NEW_VALUE;
      });
      if (!arrived) return std::nullopt;
      auto piece = take_property(c, limit);
      xcb_flush(c);
      if (!piece || whole.bytes.size() + piece->bytes.size() > limit) return std::nullopt;
      if (piece->bytes.empty()) return whole;
      whole.type = piece->type;
      whole.format = piece->format;
      whole.bytes += piece->bytes;
    }
  }

  // Who holds the clipboard: none, us (our held content) or another program.
  enum class Holder : std::uint8_t { None, Us, Other };
  Holder holder(xcb_connection_t* c) {
    // Asked first: our held content may be gone to another program whose take-over we have not
    // been told of yet.
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE) return Holder::None;
    if (owner->owner == window_) return Holder::Us;
    held_.reset();
    return Holder::Other;
  }

  // A paste: our own text while we hold one; otherwise the owner's UTF-8 text, asked for and
  // waited for here while our own requests go on being answered.
  std::optional<std::string> pasted_text(xcb_connection_t* c) {
    switch (holder(c)) {
      case Holder::None: return std::nullopt;
      case Holder::Us:
        if (!held_ || !held_->text) return std::nullopt;
        return std::string(held_->bytes->begin(), held_->bytes->end());
      case Holder::Other: break;
    }
    auto value = receive(c, utf8_type_, max_paste_bytes, false);
    if (!value || value->format != 8) return std::nullopt;
    return std::move(value->bytes);
  }

  // The clipboard's PNG picture: ours while we hold one, else the owner's when its TARGETS offer
  // image/png.
  std::optional<std::string> pasted_image(xcb_connection_t* c) {
    switch (holder(c)) {
      case Holder::None: return std::nullopt;
      case Holder::Us:
        if (!held_ || held_->text) return std::nullopt;
        return std::string(held_->bytes->begin(), held_->bytes->end());
      case Holder::Other: break;
    }
    auto targets = receive(c, targets_, max_targets_bytes, false);
    if (!targets || targets->format != 32) return std::nullopt;
    bool png = false;
    for (std::size_t i = 0; i + 4 <= targets->bytes.size(); i += 4) {
      xcb_atom_t atom = 0;
      std::memcpy(&atom, targets->bytes.data() + i, 4);
      png = png || atom == png_type_;
    }
    if (!png) return std::nullopt;
    auto value = receive(c, png_type_, max_image_bytes, true);
    if (!value || value->format != 8) return std::nullopt;
    return std::move(value->bytes);
  }

  void answer_read(xcb_connection_t* c) {
    std::uint64_t ticket = 0;
    bool image = false;
    {
      std::lock_guard guard(lock_);
      if (read_answered_ >= read_asked_) return;
      ticket = read_asked_;
      image = read_image_;
    }
    auto text = image ? pasted_image(c) : pasted_text(c);
    std::lock_guard guard(lock_);
    read_answer_ = std::move(text);
    read_answered_ = ticket;
    changed_.notify_all();
  }

  void notify(xcb_connection_t* c, const xcb_selection_request_event_t& r, xcb_atom_t property) {
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r.time;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.property = property;
    xcb_send_event(c, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
  }

  void handle(xcb_connection_t* c, const xcb_generic_event_t& e) {
    switch (e.response_type & 0x7f) {
      case XCB_SELECTION_CLEAR: {
        const auto& s = reinterpret_cast<const xcb_selection_clear_event_t&>(e);
        if (s.selection == clipboard_) held_.reset();
        return;
      }
      case XCB_SELECTION_REQUEST: {
        const auto& r = reinterpret_cast<const xcb_selection_request_event_t&>(e);
        const xcb_atom_t property = r.property == XCB_ATOM_NONE ? r.target : r.property;
        if (r.selection != clipboard_ || !held_) return notify(c, r, XCB_ATOM_NONE);
        if (r.target == targets_) {
          std::vector<xcb_atom_t> list{targets_};
          if (held_->text) {
            list.insert(list.end(), {utf8_type_, plain_type_, XCB_ATOM_STRING});
          } else {
            list.push_back(png_type_);
          }
          xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32,
                              static_cast<std::uint32_t>(list.size()), list.data());
          return notify(c, r, property);
        }
        Bytes data;
        if (held_->text && (r.target == utf8_type_ || r.target == plain_type_)) {
          data = held_->bytes;
        } else if (held_->text && r.target == XCB_ATOM_STRING) {
          data = held_->latin1;
        } else if (!held_->text && r.target == png_type_) {
          data = held_->bytes;
        } else {
          return notify(c, r, XCB_ATOM_NONE);
        }
        if (data->size() <= chunk_bytes) {
          xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8,
                              static_cast<std::uint32_t>(data->size()), data->data());
          return notify(c, r, property);
        }
        // Too large for one request: the reader deletes the property for each next piece.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, r.requestor, XCB_CW_EVENT_MASK, &mask);
        const std::uint32_t size = static_cast<std::uint32_t>(std::min<std::size_t>(data->size(), UINT32_MAX));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, property, incr_, 32, 1, &size);
        transfers_.push_back({r.requestor, property, r.target, data, 0, std::chrono::steady_clock::now()});
        return notify(c, r, property);
      }
      case XCB_PROPERTY_NOTIFY: {
        const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        if (p.state != XCB_PROPERTY_DELETE) return;
        for (auto t = transfers_.begin(); t != transfers_.end(); ++t) {
          if (t->requestor != p.window || t->property != p.atom) continue;
          const std::size_t n = std::min(chunk_bytes, t->data->size() - t->offset);
          xcb_change_property(c, XCB_PROP_MODE_REPLACE, t->requestor, t->property, t->type, 8,
                              static_cast<std::uint32_t>(n), t->data->data() + t->offset);
          t->offset += n;
          t->last = std::chrono::steady_clock::now();
          // The empty piece after the last one ends the transfer.
          if (n == 0) transfers_.erase(t);
          return;
        }
        return;
      }
      default: return;
    }
  }

  // Shared with the callers' threads.
  std::mutex lock_;
  std::condition_variable changed_;
  bool running_ = false, ready_ = false;
  std::optional<ClipboardError> start_error_;
  std::optional<Content> pending_;
  std::uint64_t asked_ = 0, answered_ = 0;
  std::optional<ClipboardError> answer_;
  std::uint64_t read_asked_ = 0, read_answered_ = 0;
  std::optional<std::string> read_answer_;
  bool read_image_ = false;  // the read asked for is of the picture
  int wake_[2] = {-1, -1};

  // The clipboard thread's own.
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = 0, targets_ = 0, png_type_ = 0, utf8_type_ = 0, plain_type_ = 0, incr_ = 0,
             stamp_ = 0, paste_ = 0;
  std::optional<Content> held_;
  std::vector<Transfer> transfers_;
};

}  // namespace

std::expected<void, ClipboardError> set_image(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> rgba) {
  if (width == 0 || height == 0 || std::uint64_t{width} * height * 4 != rgba.size())
    return std::unexpected(ClipboardError{ClipboardFailure::ConversionFailure, {}});
  auto png = imagecodec::encode_png(width, height, rgba);
  if (!png) return std::unexpected(ClipboardError{ClipboardFailure::ConversionFailure, png.error()});
  return Server::get().offer(
      Content{false, std::make_shared<const std::vector<std::uint8_t>>(std::move(*png)), nullptr});
}

std::expected<std::optional<std::string>, ClipboardError> text() {
  return Server::get().read(false);
}

std::expected<std::optional<std::vector<std::uint8_t>>, ClipboardError> image() {
  auto png = Server::get().read(true);
  if (!png) return std::unexpected(png.error());
  if (!*png) return std::optional<std::vector<std::uint8_t>>();
  return std::optional<std::vector<std::uint8_t>>(std::in_place, (*png)->begin(), (*png)->end());
}

std::expected<void, ClipboardError> set_text(std::string_view utf8) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(utf8.begin(), utf8.end());
  auto latin1 = std::make_shared<const std::vector<std::uint8_t>>(latin1_of(utf8));
  return Server::get().offer(Content{true, std::move(bytes), std::move(latin1)});
}

}  // namespace folvex_platform::clipboard_image
