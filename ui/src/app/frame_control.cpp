// The automation channel's step of the frame: replies that waited for the window (screenshots,
// injected input) are answered once the GUI has done its part, or time out after 5 s and ten
// frames; new requests are taken without waiting, all of them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_png.h"
#include "folvex/ui/app.h"
#include "app/frame_steps.h"

namespace folvex_ui {

namespace w = folvex_platform::window;
namespace json = folvex_platform::json;

namespace control {

// Seconds since the first call, so only differences between two readings mean anything. The steady
// clock keeps a change of the system time from ending or stretching a wait.
double monotonic_seconds() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Turns a region in points into whole pixels limited to the image. At scale 1.5 and width 60, x
// from 10 to 50 becomes 15 to 75, cut to 15 to 60.
std::optional<PixelBox> cut_region(w::Rect region, float pixels_per_point, int width, int height) {
  const auto px = [&](float v, int limit) {
    const double scaled = std::round(static_cast<double>(v) * pixels_per_point);
    if (!(scaled > 0)) return 0;  // negative and not-a-number
    // The limit is applied while the value is still a double, because converting one too large for
    // int is undefined.
    return scaled >= limit ? limit : static_cast<int>(scaled);
  };
  PixelBox box{px(region.min.x, width), px(region.min.y, height), px(region.max.x, width),
               px(region.max.y, height)};
  // A region wholly outside collapses: 70 to 90 pixels in a width of 60 gives 60 to 60. Reversed
  // corners end here too, so callers get a box at least one pixel wide and high.
  if (box.x1 <= box.x0 || box.y1 <= box.y0) return std::nullopt;
  return box;
}

// Divides each colour by its alpha, in place and rounded to nearest. Colour 64 at alpha 128 gives
// (64 * 255 + 64) / 128 = 128. Bytes after the last whole pixel are left alone.
void to_straight_alpha(std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    // Alpha 0 would divide by zero, and 255 would give back the same colours.
    if (a == 0 || a == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      const unsigned v = (rgba[i + c] * 255u + a / 2) / a;
      // A colour larger than its alpha overshoots: 200 at alpha 100 gives 510, which would wrap in
      // a byte if it weren't held at 255.
      rgba[i + c] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
    }
  }
}

// The string starts out full of "=", so padding is whatever the digits don't overwrite. Four bytes
// need (4 + 2) / 3 * 4 = 8 characters: four for the first three bytes, two for the last byte, and
// two "=" left standing.
std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Sized once and written in place: a screenshot's text is hundreds of kilobytes.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* at = out.data();
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3, at += 4) {
    // Three bytes make 24 bits, read off as four 6-bit digits from the top: 0x4D 0x61 0x6E becomes
    // "TWFu".
    const std::uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    at[0] = digits[v >> 18 & 63];
    at[1] = digits[v >> 12 & 63];
    at[2] = digits[v >> 6 & 63];
    at[3] = digits[v & 63];
  }
  if (i < bytes.size()) {
    // One or two bytes can remain. Two fill three digits and one fills two, with the missing low
    // bits taken as zero.
    const bool two = i + 2 == bytes.size();
    const std::uint32_t v = bytes[i] << 16 | (two ? bytes[i + 1] << 8 : 0);
    at[0] = digits[v >> 18 & 63];
    at[1] = digits[v >> 12 & 63];
    if (two) at[2] = digits[v >> 6 & 63];
  }
  return out;
}

std::string timeout_text(std::string_view what) {
  return fmt::format(
      "{} did not happen within {}s: the window is not being drawn (it may be hidden, minimized "
      "or covered); bring it to the front and retry",
      what, static_cast<int>(reply_timeout_seconds));
}

}  // namespace control

namespace frame_steps {

namespace {

// A request may come without anywhere to reply; its answer is then dropped.
void send(const control::ReplyTo& to, control::Reply reply) {
  if (to) to(std::move(reply));
}

control::Reply screenshot_reply(const w::Image& image, const std::optional<w::Rect>& region,
                                float pixels_per_point) {
  control::PixelBox box{0, 0, image.width, image.height};
  if (region) {
    const auto cut_box = control::cut_region(*region, pixels_per_point, image.width, image.height);
    if (!cut_box) return std::unexpected(std::string("the region is outside the window"));
    box = *cut_box;
  }
  // The row copies below index the buffer without checks, trusting four bytes per pixel and no
  // gaps between rows. This test must therefore come before the encoder runs.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    return std::unexpected(std::string("the screenshot could not be read"));
  // Each row is copied and turned to straight alpha as the encoder asks for it, while the
  // encoder's filter pass has it in the cache.
  const int width = box.x1 - box.x0;
  const int height = box.y1 - box.y0;
  const auto png = w::encode_png_rows(width, height, [&](int y, std::span<std::uint8_t> out) {
    // Start of the row within the full image: with width 60, x0 15 and y0 2, the first row begins
    // at byte (2 * 60 + 15) * 4 = 540.
    const std::uint8_t* from =
        image.rgba.data() + (static_cast<std::size_t>(box.y0 + y) * image.width + box.x0) * 4;
    std::copy_n(from, out.size(), out.begin());
    control::to_straight_alpha(out);
  });
  if (png.empty()) return std::unexpected(std::string("the screenshot could not be encoded as PNG"));
  json::Object answer;
  answer["png_base64"] = json::Value(control::base64(png));
  answer["width"] = json::Value(static_cast<std::int64_t>(width));
  answer["height"] = json::Value(static_cast<std::int64_t>(height));
  // JSON has no way to write infinity or not-a-number, so null stands in.
  answer["pixels_per_point"] = std::isfinite(pixels_per_point)
                                   ? json::Value(static_cast<double>(pixels_per_point))
                                   : json::Value(nullptr);
  return json::Value(std::move(answer));
}

}  // namespace

// Older waits are settled before new requests are taken, so a request is first tested against its
// timeout in a later frame than the one that served it.
void automation(FolvexApp& app, Frame& frame) {
  if (!app.control) return;
  // The UI side is out of the state while its handlers use the rest of it.
  control::Control side = std::move(*app.control);
  // Until the last line puts it back, app.control is empty, and screenshot_drawn called meanwhile
  // returns false. A return added in between would lose the channel and its pending replies.
  app.control.reset();
  std::map<std::uint64_t, std::shared_ptr<const w::Image>> images;
  for (const w::InputEvent& event : frame.input().events) {
    if (event.kind != w::InputEvent::Kind::Image || !event.image) continue;
    // The bits above the number must equal the marker; images that something else asked for are
    // passed over.
    if ((event.user_data & ~control::screenshot_number_mask) != control::screenshot_marker) continue;
    images[event.user_data & control::screenshot_number_mask] = event.image;
  }
  const float ppp = frame.input().pixels_per_point;
  const double now = side.clock ? side.clock() : control::monotonic_seconds();
  const std::uint64_t passes = side.channel ? side.channel->passes() : 0;
  std::vector<control::Pending> kept;
  // Screenshots asked for in this frame are answered by the window once it is drawn; everything
  // older needs further frames to be answered or to time out.
  bool waiting = false;
  for (control::Pending& pending : side.pending) {
    if (auto* shot = std::get_if<control::PendingScreenshot>(&pending)) {
      const auto image = images.find(shot->number & control::screenshot_number_mask);
      if (image != images.end()) {
        // The scale is the one stored with the request, so the region is cut as it was asked for
        // even if the window's scale has changed since. The frame count stands first in the next
        // condition so that it rises on each pass. Both limits must be reached: a few slow frames
        // or many quick ones alone don't end the wait.
        send(shot->reply, screenshot_reply(*image->second, shot->region, shot->pixels_per_point));
      } else if (++shot->frames >= control::reply_timeout_frames &&
                 now - shot->requested > control::reply_timeout_seconds) {
        send(shot->reply, std::unexpected(control::timeout_text("the screenshot")));
      } else {
        kept.push_back(std::move(pending));
        waiting = true;
      }
      continue;
    }
    auto& wait = std::get<control::PendingWait>(pending);
    if (passes >= wait.target) {
      send(wait.reply, std::move(wait.answer));
    } else if (++wait.frames >= control::reply_timeout_frames &&
               now - wait.started > control::reply_timeout_seconds) {
      // The injected input is given up before the failure is reported, so that the caller isn't
      // told of a failure while its input still waits.
      if (side.channel) side.channel->drop_injected();
      send(wait.reply, std::unexpected(control::timeout_text("handling the input")));
    } else {
      kept.push_back(std::move(pending));
      waiting = true;
    }
  }
  bool fresh_screenshots = false;
  while (side.channel) {
    auto request = side.channel->try_recv();
    if (!request) break;
    control::Outcome outcome = side.channel->handle(app, frame, *request);
    // Waits count from the moment the request was served, not from the frame's start.
    const double served = side.clock ? side.clock() : control::monotonic_seconds();
    switch (outcome.kind) {
      case control::Outcome::Kind::Reply: send(request->reply, std::move(outcome.reply)); break;
      case control::Outcome::Kind::Screenshot: {
        // Masked so that a growing counter can't spill into the marker bits; the number starts
        // again from zero after the mask's largest value.
        const std::uint64_t number = side.screenshots++ & control::screenshot_number_mask;
        frame.send(w::ViewportCommand::screenshot(control::screenshot_marker | number));
        kept.emplace_back(
            control::PendingScreenshot{number, served, outcome.region, request->reply, ppp});
        fresh_screenshots = true;
        break;
      }
      case control::Outcome::Kind::WaitInput:
        // The pass count is read again here because the value from the start of the frame may be
        // behind after the handler ran. With 40 passes done and 2 asked for, the reply goes out in
        // the first frame that sees 42 or more.
        kept.emplace_back(control::PendingWait{side.channel->passes() + outcome.passes, served,
                                               std::move(outcome.reply), request->reply});
        waiting = true;
        break;
    }
  }
  side.pending = std::move(kept);
  // An older wait asks for the next frame at once, which serves new screenshots as well. New ones
  // alone need only the later wake-up.
  if (waiting) {
    frame.request_redraw();
  } else if (fresh_screenshots) {
    // Should the window not read this frame back, a later frame still reports the timeout.
    frame.request_redraw_after(std::chrono::milliseconds(
        static_cast<std::int64_t>(control::reply_timeout_seconds * 1000)));
  }
  app.control = std::move(side);
}

// The direct way to answer a screenshot, from the drawn image instead of a later frame's input
// events. True means the image belonged to a pending request, which is now answered.
bool screenshot_drawn(FolvexApp& app, std::uint64_t user_data, const w::Image& image) {
  if (!app.control) return false;
  if ((user_data & ~control::screenshot_number_mask) != control::screenshot_marker) return false;
  const std::uint64_t number = user_data & control::screenshot_number_mask;
  auto& pending = app.control->pending;
  const auto waiting = std::ranges::find_if(pending, [&](const control::Pending& p) {
    const auto* shot = std::get_if<control::PendingScreenshot>(&p);
    return shot && shot->number == number;
  });
  if (waiting == pending.end()) return false;
  // The entry is moved out and erased before replying, so automation can't answer it a second time
  // and the reply doesn't depend on a list element that is gone.
  control::PendingScreenshot shot = std::get<control::PendingScreenshot>(std::move(*waiting));
  pending.erase(waiting);
  send(shot.reply, screenshot_reply(image, shot.region, shot.pixels_per_point));
  return true;
}

}  // namespace frame_steps

// A null image returns false and leaves the request pending, to be answered or to time out later.
bool FolvexApp::take_screenshot(std::uint64_t user_data,
                                const std::shared_ptr<const w::Image>& image) {
  return image && frame_steps::screenshot_drawn(*this, user_data, *image);
}

}  // namespace folvex_ui
