#pragma once
// The update check: an optional source that names the newest release, asked on a worker, and
// the comparison of its version with the program's own. Nothing is downloaded or installed.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace folvex_ui {
class FolvexApp;
namespace theme {
struct Tokens;
}
}  // namespace folvex_ui

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::updates {

inline constexpr std::string_view own_version = "0.6.0";
inline constexpr std::string_view releases_page = "https://folvex.org/releases";
// The source's answer comes from the network: longer texts are refused, not shown.
inline constexpr std::size_t max_version_bytes = 64;
inline constexpr std::size_t max_page_bytes = 2048;

struct Release {
  std::string version;  // as published, "v0.7.0" and the like
  std::string page;     // the release's web page
  bool operator==(const Release&) const = default;
};
using Result = std::expected<Release, std::string>;  // the error is shown to the user
// Called on a worker thread; must be safe to call from any thread.
using Source = std::shared_ptr<const std::function<Result()>>;

using Triple = std::array<std::uint64_t, 3>;
// (major, minor, patch) of a version text: blanks trimmed, leading "v"/"V" skipped, anything
// from the first "-" or "+" dropped, one to three dot-separated decimal parts.
std::optional<Triple> parse(std::string_view text);
// Whether `release` is newer than `own`; false when either does not parse.
bool is_newer(std::string_view release, std::string_view own);
// The version without its leading "v" and "V" characters.
std::string_view shown_version(std::string_view version);
// The page "Download" may open: the release's when it is a plain http(s) address, else none.
std::optional<std::string> safe_page(std::string_view page);
// A release as received: refused with a message when its version is overlong or holds
// control characters.
Result checked(Result received);

// The one-result channel from the worker; the worker's end reports whether it ever sent.
struct Mailbox {
  std::mutex mutex;
  std::optional<Result> result;
  bool sender_gone = false;
};

struct Updates {
  enum class Phase : std::uint8_t { NotRun, Running, Finished };
  Phase phase = Phase::NotRun;
  std::shared_ptr<Mailbox> running;  // while Running
  std::optional<Result> finished;    // while Finished
};

// The update dialog's body for one frame, inside the modal the dialog hub began: sets `chosen`
// when a button was pressed, with the release page to open in `address` for Download.
void dialog(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
            const Updates& state, std::string_view own, bool& chosen,
            std::optional<std::string>& address);

}  // namespace folvex_ui::updates
