#pragma once
// The automation channel: JSON-RPC 2.0 over TCP on 127.0.0.1, one request a line, a per-run
// token first. Connection threads hand each request to the UI thread and wait for its reply;
// the UI thread serves them in the frame (control.h) through the method handler, which drives
// the real interface by injected input and reads the widget tree each frame records.
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/platform/json.h"
#include "folvex/platform/window.h"
#include "folvex/ui/control/control.h"

namespace folvex_ui::control {

namespace json = folvex_platform::json;
namespace window = folvex_platform::window;

// Bounds of the transport: one request line, open connections, the time a connection may stay
// unauthenticated, and JSON nesting (replies echo the id, and writing recurses).
inline constexpr std::size_t max_line_bytes = 1048576;
inline constexpr std::size_t max_connections = 16;
inline constexpr std::size_t max_request_depth = 128;
inline constexpr int unauthenticated_seconds = 10;

// The widget tree of the last frame that had one.
struct Snapshot {
  std::map<window::WidgetId, window::WidgetNode> nodes;
  std::vector<window::WidgetId> order; // as recorded
  bool has_root = false;
  std::optional<window::WidgetId> focus;
};

// What the plug-in and the method handler share, behind one lock. C++ mutexes do not poison,
// so a failure inside a locked section sets `poisoned` for good.
struct Shared {
  std::mutex mutex;
  bool poisoned = false;
  // One batch a frame; `continues` marks the batches after the first of one injection.
  struct Batch {
    std::vector<window::InputEvent> events;
    bool continues = false;
  };
  std::deque<Batch> input_batches;
  std::uint64_t pass_count = 0;
  Snapshot snapshot;
  // Test seam: while set, frames are neither counted nor fed, as when the window is not drawn.
  bool frames_stalled_for_tests = false;
};

// The GUI plug-in: feeds one queued batch a frame and keeps the frame's widget tree.
class ControlPlugin final : public window::Plugin {
public:
  static constexpr std::string_view name = "folvex-control";
  ControlPlugin(std::shared_ptr<Shared> shared, window::Waker waker);
  void input_hook(std::vector<window::InputEvent> &events) override;
  bool continues_gesture() const override { return continues_; }
  void output_hook(const window::FrameOutput &output) override;

private:
  std::shared_ptr<Shared> shared_;
  window::Waker waker_;
  bool continues_ = false;
};

// One request on its way to the UI thread; dropping it unanswered breaks its promise, and the
// waiting connection answers at once.
struct ControlRequest {
  std::string method;
  json::Value params;
  std::shared_ptr<std::promise<Reply>> reply;
};

// The request channel: many senders, one receiver, unbounded.
struct RequestQueue {
  std::mutex mutex;
  std::deque<ControlRequest> items;
  bool receiver_gone = false;
};

class ControlClient {
public:
  ControlClient(std::shared_ptr<RequestQueue> queue, window::Waker waker)
      : queue_(std::move(queue)), waker_(std::move(waker)) {}
  std::future<Reply> send(std::string method, json::Value params) const;

private:
  std::shared_ptr<RequestQueue> queue_;
  window::Waker waker_;
};

// {"error":{"code":…,"message":…},"id":…,"jsonrpc":"2.0"}
json::Value rpc_error(json::Value id, std::int64_t code, std::string_view message);

// Installs the plug-in and makes the channel: the UI side for the frame and the client the
// transport serves.
struct Attached {
  Control control;
  ControlClient client;
  std::shared_ptr<Shared> shared;
};
Attached attach(window::CreationContext &context);

// Binds 127.0.0.1 on a port the system chooses, draws the token and starts the accept thread
// "folvex-control".
struct Served {
  std::string token;
  std::uint16_t port = 0;
};
std::expected<Served, std::string> serve(ControlClient client);

// Test seam: how long a connection waits for the UI thread's reply (30 s).
void set_reply_limit_for_tests(std::chrono::milliseconds limit);

// Operations of the plug-in's state used by the methods.
std::uint32_t inject(Shared &shared, std::vector<std::vector<window::InputEvent>> batches);
std::uint64_t passes(Shared &shared);
// Nodes a label selects: click compares full lower case, focus folds ASCII letters only.
std::vector<window::WidgetId> click_lookup(const Snapshot &snapshot, std::string_view label);
std::vector<window::WidgetId> focus_lookup(const Snapshot &snapshot, std::string_view label);

// How the methods reach the application.
class Host {
public:
  virtual ~Host() = default;
  virtual Reply set(std::string_view key, std::string_view value) = 0;
  virtual Reply open(std::string_view path) = 0;
  virtual bool quit(window::Frame &frame) = 0;
  virtual json::Value state() = 0;
  virtual Reply command(std::string_view id) = 0;
  virtual json::Value commands() = 0;
};
std::unique_ptr<Host> app_host(FolvexApp &app);

// The method handler.
Outcome handle_method(Shared &shared, Host &host, FolvexApp &app, window::Frame &frame,
                      const std::string &method, const json::Value &params);

// Text in double quotes with backslash escapes, as error texts name values.
std::string in_quotes(std::string_view text);

} // namespace folvex_ui::control
