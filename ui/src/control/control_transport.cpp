// The automation channel's network side: the listener on 127.0.0.1, the accept thread
// "folvex-control" and one "folvex-control-conn" thread a connection. Lines are JSON-RPC
// requests; the first must be "auth" with the run's token, and each later one goes to the UI
// thread and waits at most 30 s for its reply.
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "folvex/platform/net.h"
#include "folvex/platform/thread_name.h"
#include "folvex/ui/control/control_channel.h"
#include "base/utf8.h"

namespace folvex_ui::control {

namespace net = folvex_platform::net;

namespace {

using Clock = std::chrono::steady_clock;

// Atomic because connection threads read it for each request while a test may be changing it.
std::atomic<std::int64_t> reply_limit_ms{30000};
// Slots in use: `accept_loop` takes one before starting a connection's thread, and
// `connection_thread` gives it back when it ends.
std::atomic<std::size_t> open_connections{0};

std::string response(json::Value id, Reply reply) {
  json::Object out;
  out["id"] = std::move(id);
  out["jsonrpc"] = json::Value("2.0");
  if (reply) {
    out["result"] = std::move(*reply);
    return json::write(json::Value(std::move(out))) + "\n";
  }
  // `id` has already been moved into `out`, so the error reply takes it from there.
  return json::write(rpc_error(out["id"], -32000, reply.error())) + "\n";
}

std::string error_line(json::Value id, std::int64_t code, std::string_view message) {
  return json::write(rpc_error(std::move(id), code, message)) + "\n";
}

bool blank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// Every byte pair is compared, so the time taken does not tell how much of a guess was right.
bool same_token(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  return difference == 0;
}

// Reads one line at a time through an 8192-byte buffer, keeping at most max_line_bytes.
class LineReader {
 public:
  // Keeps only a reference, so the socket must outlive the reader.
  explicit LineReader(net::Socket& socket) : socket_(socket) {}
  enum class Status { Line, End, Error, TooLong, TimedOut };
  // Returns the next line without its newline. One read may bring several lines; the surplus stays
  // in `pending_` and is handed out by later calls before the socket is read again. Without a
  // deadline the wait is unbounded.
  Status next(std::string& line, std::optional<Clock::time_point> deadline) {
    line.clear();
    for (;;) {
      if (const auto lf = pending_.find('\n'); lf != std::string::npos) {
        line.assign(pending_, 0, lf);
        pending_.erase(0, lf + 1);
        return Status::Line;
      }
      // Reached only when no newline is buffered, so `pending_` can grow to at most the limit plus
      // one 8192-byte read. A long line whose newline arrives in that last read is still returned
      // as a Line, which is why `serve_connection` checks the length again.
      if (pending_.size() > max_line_bytes) return Status::TooLong;
      if (deadline) {
        // Worked out anew before every read, so a peer sending a byte at a time cannot stretch the
        // deadline. The cast drops fractions of a millisecond, so under 1 ms left counts as timed
        // out and the zero used below for no deadline is never set here.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
        if (left.count() <= 0) return Status::TimedOut;
        socket_.set_read_timeout(left);
      } else {
        socket_.set_read_timeout(std::chrono::milliseconds{0});
      }
      const auto n = socket_.read(buffer_);
      if (!n) return n.error().code == EAGAIN || n.error().code == EWOULDBLOCK ? Status::TimedOut : Status::Error;
      // The peer has finished sending. A last line without a newline is still delivered, and the
      // call after it reports End.
      if (*n == 0) {
        if (pending_.empty()) return Status::End;
        line = std::move(pending_);
        pending_.clear();
        return Status::Line;
      }
      pending_.append(reinterpret_cast<const char*>(buffer_.data()), *n);
    }
  }

 private:
  net::Socket& socket_;
  std::array<std::uint8_t, 8192> buffer_{};
  std::string pending_;
};

// Handles one connection until it ends, a request at a time, so replies leave in the order the
// requests came. Returning is how it hangs up: after a failed write, an overlong line, invalid
// UTF-8 or a failed authentication.
void serve_connection(net::Socket& socket, ControlClient client, std::string token) {
  auto writer = socket.duplicate();
  if (!writer) return;
  LineReader reader(socket);
  bool authenticated = false;
  // Fixed once for the whole time before authentication, so blank lines and parse errors, which
  // let the loop go on, do not extend it.
  const auto unauthenticated_until = Clock::now() + std::chrono::seconds(unauthenticated_seconds);
  std::string line;
  for (;;) {
    const auto status =
        reader.next(line, authenticated ? std::nullopt : std::optional(unauthenticated_until));
    if (status == LineReader::Status::TooLong) {
      (void)writer->write_all(error_line(
          nullptr, -32700,
          fmt::format("parse error: request line longer than {} bytes", max_line_bytes)));
      return;
    }
    if (status != LineReader::Status::Line) return;
    if (line.size() > max_line_bytes) {
      (void)writer->write_all(error_line(
          nullptr, -32700,
          fmt::format("parse error: request line longer than {} bytes", max_line_bytes)));
      return;
    }
    // Accepts lines that end in CR LF. The length was checked before this, so the CR counts
    // towards the limit.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!utf8::valid(line)) return;
    if (blank(line)) continue;
    auto parsed = json::parse(line, max_request_depth);
    if (!parsed) {
      // No id could be read, so the reply carries null. The newline still marks where the next
      // request starts, so the connection can go on.
      if (!writer->write_all(error_line(nullptr, -32700, "parse error: " + parsed.error().message())))
        return;
      continue;
    }
    json::Value id;
    std::string method;
    json::Value params;
    // JSON that is not an object leaves `id`, `method` and `params` at their defaults. Before
    // authentication that fails the check below; afterwards it is sent on with an empty method
    // name.
    if (json::Object* object = parsed->object()) {
      if (auto it = object->find("id"); it != object->end()) id = std::move(it->second);
      if (auto it = object->find("method"); it != object->end() && it->second.string())
        method = *it->second.string();
      if (auto it = object->find("params"); it != object->end()) params = std::move(it->second);
    }
    if (!authenticated) {
      const json::Value* given = params.object() ? params.find("token") : nullptr;
      if (method == "auth" && given && given->string() && same_token(*given->string(), token)) {
        authenticated = true;
        if (!writer->write_all(response(std::move(id), json::Value("ok")))) return;
        continue;
      }
      (void)writer->write_all(error_line(std::move(id), -32001, "authenticate first: auth {token}"));
      return;
    }
    auto answer = client.send(std::move(method), std::move(params));
    std::string out;
    const auto limit = std::chrono::milliseconds(reply_limit_ms.load());
    // A timeout only ends the wait. The request is not withdrawn from the queue, so it may still
    // be carried out later, and the connection goes on to its next line.
    if (answer.wait_until(Clock::now() + limit) != std::future_status::ready) {
      out = error_line(std::move(id), -32002, "the app did not answer within 30 s");
    } else {
      try {
        out = response(std::move(id), answer.get());
      } catch (...) {  // the UI side dropped the request unanswered
        out = error_line(std::move(id), -32002, "the app did not answer within 30 s");
      }
    }
    if (!writer->write_all(out)) return;
  }
}

void connection_thread(net::Socket socket, ControlClient client, std::string token) {
  folvex_platform::thread_name::set("folvex-control-conn");
  // An exception leaving a thread's function would terminate the program. Catching it here also
  // means the slot is given back on both paths.
  try {
    serve_connection(socket, std::move(client), std::move(token));
  } catch (...) {
    // The connection ends; the program goes on.
  }
  // The count goes down before the socket closes, so a peer that has seen the end can open
  // another connection at once.
  open_connections.fetch_sub(1);
}

void accept_loop(net::Listener listener, ControlClient client, std::string token) {
  folvex_platform::thread_name::set("folvex-control");
  for (;;) {
    try {
      auto socket = listener.accept();
      if (!socket) {
        // Errors such as running out of descriptors would otherwise spin.
        std::this_thread::sleep_for(std::chrono::milliseconds{100});
        continue;
      }
      // The socket is dropped without a reply and without taking a slot.
      if (!socket->peer_is_loopback()) continue;
      // `fetch_add` returns the count from before, so the slot is taken first and tested after:
      // with a limit of 4, a returned 3 is admitted, while 4 is refused and its slot given back.
      if (open_connections.fetch_add(1) >= max_connections) {
        open_connections.fetch_sub(1);
        (void)socket->write_all(error_line(nullptr, -32000, "too many connections"));
        continue;
      }
      try {
        std::thread(connection_thread, std::move(*socket), client, token).detach();
      } catch (...) {
        // The thread never started, so `connection_thread` cannot give the slot back.
        open_connections.fetch_sub(1);
      }
    } catch (...) {
      std::this_thread::sleep_for(std::chrono::milliseconds{100});
    }
  }
}

}  // namespace

void set_reply_limit_for_tests(std::chrono::milliseconds limit) { reply_limit_ms = limit.count(); }

json::Value rpc_error(json::Value id, std::int64_t code, std::string_view message) {
  json::Object error;
  error["code"] = json::Value(code);
  error["message"] = json::Value(message);
  json::Object out;
  out["error"] = json::Value(std::move(error));
  out["id"] = std::move(id);
  out["jsonrpc"] = json::Value("2.0");
  return json::Value(std::move(out));
}

// Queues the request for the UI thread and returns at once; the caller waits on the future. The
// promise is shared with the queued item, so it outlives this call, and if the queue has no
// receiver the future is ready at once with an error.
std::future<Reply> ControlClient::send(std::string method, json::Value params) const {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  bool gone = false;
  {
    std::lock_guard lock(queue_->mutex);
    // Tested under the same lock as the push, so the decision and the queueing see one state of
    // the queue.
    gone = queue_->receiver_gone;
    if (!gone) queue_->items.push_back(ControlRequest{std::move(method), std::move(params), promise});
  }
  if (gone) promise->set_value(std::unexpected(std::string("the app has closed")));
  waker_.request_redraw();
  return future;
}

// Returns as soon as the accept thread has started. That thread is detached and its loop has no
// exit, so it runs until the process ends.
std::expected<Served, std::string> serve(ControlClient client) {
  auto listener = net::Listener::bind_loopback();
  if (!listener) return std::unexpected(listener.error().text);
  std::array<std::uint8_t, 16> bytes{};
  if (auto random = net::random_bytes(bytes); !random) return std::unexpected(random.error().text);
  Served served;
  // Must be read before the listener is moved into the thread below.
  served.port = listener->port();
  // Two digits a byte, so the token is 32 characters long; the padding keeps a byte of 7 as "07".
  for (const std::uint8_t b : bytes) served.token += fmt::format("{:02x}", b);
  try {
    std::thread(accept_loop, std::move(*listener), std::move(client), served.token).detach();
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  return served;
}

}  // namespace folvex_ui::control
