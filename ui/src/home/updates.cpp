// The update check's logic: version texts, the worker and its one-result channel.
#include "folvex/ui/home/updates.h"

#include <charconv>
#include <thread>

#include "folvex/ui/app.h"
#include "base/text_util.h"
#include "base/utf8.h"

namespace folvex_ui::updates {

namespace {

// Accepts plain decimal digits only, so an empty piece such as the middle of "1..2" gives nothing,
// and so does a sign or a space.
std::optional<std::uint64_t> part(std::string_view s) {
  if (s.empty()) return std::nullopt;
  for (const char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // A run of digits too large for 64 bits passes the loop above but is refused here:
  // 18446744073709551616 is one past the limit.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

bool has_control(std::string_view s) {
  // The cast matters where char is signed: bytes of 0x80 and up would be negative there and count
  // as control characters, which would refuse all non-ASCII text.
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::optional<Triple> parse(std::string_view text) {
  text = folvex_ui::text::trim_white_space(text);
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  // The suffix has to go before the split, or the dot in "-rc.2" would count as another part.
  text = text.substr(0, text.find_first_of("-+"));
  Triple out{0, 0, 0};
  for (std::size_t i = 0;; ++i) {
    if (i == 3) return std::nullopt;  // a fourth part
    const auto dot = text.find('.');
    const auto value = part(text.substr(0, dot));
    if (!value) return std::nullopt;
    out[i] = *value;
    if (dot == std::string_view::npos) return out;
    text.remove_prefix(dot + 1);
  }
}

// False when either text can't be parsed. Parts compare as numbers, so 1.10.0 is newer than 1.9.0,
// while 2.0.0-beta and 2.0.0 count as equal because the suffix is dropped.
bool is_newer(std::string_view release, std::string_view own) {
  const auto r = parse(release);
  const auto o = parse(own);
  return r && o && *r > *o;
}

std::string_view shown_version(std::string_view version) {
  while (!version.empty() && (version.front() == 'v' || version.front() == 'V'))
    version.remove_prefix(1);
  return version;
}

std::optional<std::string> safe_page(std::string_view page) {
  if (page.size() > max_page_bytes || has_control(page) || page.find(' ') != page.npos)
    return std::nullopt;
  const auto colon = page.find("://");
  if (colon == std::string_view::npos || colon + 3 >= page.size()) return std::nullopt;
  if (!text::equals_ascii_nocase(page.substr(0, colon), "https") &&
      !text::equals_ascii_nocase(page.substr(0, colon), "http"))
    return std::nullopt;
  return std::string(page);
}

// Vets both outcomes before they are stored for the dialog, as either text may be shown there. The
// page isn't looked at here; the dialog puts it through safe_page.
Result checked(Result received) {
  if (!received) {
    if (received.error().size() > max_page_bytes || has_control(received.error()))
      return std::unexpected(std::string("the release service sent an unreadable error"));
    return received;
  }
  if (received->version.size() > max_version_bytes || has_control(received->version) ||
      !utf8::valid(received->version))
    return std::unexpected(std::string("the release service sent a version that isn't one"));
  return received;
}

}  // namespace folvex_ui::updates

namespace folvex_ui {

void FolvexApp::check_for_updates() {
  if (!update_source) {
    (void)open_url(updates::releases_page);
    return;
  }
  update_window_open = true;
  // Asking again during a check only reopens the window; the running worker and its mailbox stay
  // in use.
  if (update_state.phase == updates::Updates::Phase::Running) return;
  auto box = std::make_shared<updates::Mailbox>();
  // The worker's end: marks the box when it goes away, sent or not.
  struct Sender {
    std::shared_ptr<updates::Mailbox> box;
    ~Sender() {
      std::lock_guard lock(box->mutex);
      box->sender_gone = true;
    }
  };
  auto sender = std::make_shared<Sender>();
  sender->box = box;
  // The worker holds its own copies and no pointer to the app, so it can outlive it after being
  // detached.
  auto body = [sender, source = update_source, wake = wake]() {
    try {
      auto result = (*source)();
      {
        std::lock_guard lock(sender->box->mutex);
        sender->box->result = std::move(result);
      }
      // Called after the lock is released, so a UI thread that wakes at once doesn't have to wait
      // for the mailbox.
      if (wake) wake();
    } catch (...) {
      // Nothing sent: the UI thread reads a gone sender as a check that stopped.
    }
  };
  try {
    std::thread(std::move(body)).detach();
  } catch (...) {
    update_state = {updates::Updates::Phase::Finished, nullptr,
                    updates::Result(std::unexpected(std::string("the update check couldn't start")))};
    return;
  }
  update_state = {updates::Updates::Phase::Running, std::move(box), std::nullopt};
}

void FolvexApp::poll_updates() {
  if (update_state.phase != updates::Updates::Phase::Running || !update_state.running) return;
  std::optional<updates::Result> got;
  bool gone = false;
  {
    // Both fields are read under one lock, and the result is tested first below: a worker that
    // succeeded has also set sender_gone by the time it ends, and that mustn't hide its result.
    std::lock_guard lock(update_state.running->mutex);
    got = std::exchange(update_state.running->result, std::nullopt);
    gone = update_state.running->sender_gone;
  }
  if (got) {
    update_state = {updates::Updates::Phase::Finished, nullptr, updates::checked(std::move(*got))};
  } else if (gone) {
    update_state = {updates::Updates::Phase::Finished, nullptr,
                    updates::Result(std::unexpected(std::string("the update check stopped unexpectedly")))};
  }
}

}  // namespace folvex_ui
