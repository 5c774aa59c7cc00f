#pragma once
// The automation channel's side on the UI thread: requests that arrived from the connection
// threads, and the replies that wait for the window to draw (screenshots, injected input).
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "folvex/platform/json.h"
#include "folvex/platform/window_input.h"

namespace folvex_ui {
class FolvexApp;
}
namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::control {

using Reply = std::expected<folvex_platform::json::Value, std::string>;
// Sends one reply to the waiting client; a client that went away drops it.
using ReplyTo = std::function<void(Reply)>;

struct Request {
  std::string method;
  folvex_platform::json::Value params;
  ReplyTo reply;
};

// What handling a request asks of the frame.
struct Outcome {
  enum class Kind : std::uint8_t { Reply, Screenshot, WaitInput };
  Kind kind = Kind::Reply;
  Reply reply;                                                 // Reply, WaitInput
  std::optional<folvex_platform::window::Rect> region;         // Screenshot, in points
  std::uint64_t passes = 0;                                    // WaitInput
};

// The receiving end of the channel as the frame uses it. The channel's own issue provides the
// socket-backed one; tests drive the frame with a source of the same shape.
class Channel {
 public:
  virtual ~Channel() = default;
  // The next request, without waiting.
  virtual std::optional<Request> try_recv() = 0;
  // Passes the GUI made since the channel was attached.
  virtual std::uint64_t passes() const = 0;
  // Empties the queue of injected input events.
  virtual void drop_injected() = 0;
  virtual Outcome handle(FolvexApp& app, folvex_platform::window::Frame& frame,
                         Request& request) = 0;
};

struct PendingScreenshot {
  std::uint64_t number = 0;
  double requested = 0;
  std::optional<folvex_platform::window::Rect> region;
  ReplyTo reply;
  float pixels_per_point = 1;  // of the frame that asked, which is the frame read back
  std::uint64_t frames = 0;    // frames since the request was served
};
struct PendingWait {
  std::uint64_t target = 0;
  double started = 0;
  Reply answer;
  ReplyTo reply;
  std::uint64_t frames = 0;  // frames since the request was served
};
using Pending = std::variant<PendingScreenshot, PendingWait>;

inline constexpr double reply_timeout_seconds = 5;
// A reply times out only after this many frames as well. A window that draws but takes no input
// spins through them within the 5 s; frames slower than half a second each (fonts built for new
// scripts, a busy machine) show a slow window that is still drawn, whose input is still coming.
inline constexpr std::uint64_t reply_timeout_frames = 10;

// The user data of our screenshot commands: this marker in the high 24 bits, the screenshot's
// number in the low 40.
inline constexpr std::uint64_t screenshot_marker = 0x464C56ull << 40;
inline constexpr std::uint64_t screenshot_number_mask = (1ull << 40) - 1;

struct Control {
  std::unique_ptr<Channel> channel;
  std::uint64_t screenshots = 1;  // the next screenshot's number
  std::vector<Pending> pending;
  // Seconds since the process first read the monotonic clock; tests replace it.
  std::function<double()> clock;
};

// Seconds since this process first asked.
double monotonic_seconds();

// The pixel box of a region in points: corners times pixels per point, rounded half away from
// zero, clamped to the image. None when nothing is left.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const PixelBox&) const = default;
};
std::optional<PixelBox> cut_region(folvex_platform::window::Rect region, float pixels_per_point,
                                   int width, int height);

// Premultiplied to straight alpha in place: for 0 < a < 255 each colour becomes c × 255 ÷ a,
// rounded, at most 255; fully transparent and opaque pixels stay as they are.
void to_straight_alpha(std::span<std::uint8_t> rgba);

// Standard Base64 with padding.
std::string base64(std::span<const std::uint8_t> bytes);

// The timeout error: "{what} did not happen within 5s: …".
std::string timeout_text(std::string_view what);

}  // namespace folvex_ui::control
