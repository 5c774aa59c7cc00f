// Read-only questions about one open document: its redaction marks, the offset of a dragged
// selection, and its words.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "folvex/engine/document.h"
#include "folvex/engine/page_words.h"
#include "folvex/render/raster/raster.h"
#include "cancel_watch.h"
#include "page_texts.h"

namespace folvex_engine {

namespace {

namespace raster = folvex_render::raster;

// Nanoseconds that replace words_page_limit while above zero; zero or less leaves the built-in
// limit in force. Atomic, so it can be set on one thread while another reads it.
std::atomic<std::int64_t> words_limit_ns{0};

std::chrono::nanoseconds words_limit() {
  const std::int64_t set = words_limit_ns.load();
  return set > 0 ? std::chrono::nanoseconds(set) : std::chrono::nanoseconds(words_page_limit);
}

} // namespace

// A limit of zero or less brings the built-in one back. A reading that has already started keeps
// the limit it began with.
void set_words_limit_for_testing(std::chrono::nanoseconds limit) {
  words_limit_ns.store(limit.count());
}

std::size_t Document::redaction_marks() const {
  return static_cast<std::size_t>(
      std::count_if(info.annotations.begin(), info.annotations.end(),
                    [](const folvex_render::inspect::Annotation &a) { return a.subtype == "Redact"; }));
}

// Turns a drag across the page as shown into an offset in the page's own unrotated space. The drag
// becomes a fraction of the view, is turned back by the page's rotation, then scaled by the page's
// bounds. With bounds 600 by 800, rotation 90 and a view of 800 by 600, a drag of dx 80, dy 0
// gives u 0.1, v 0, then pu 0, pv -0.1, and so the offset (0, 80).
std::expected<std::array<float, 2>, std::string>
Document::object_move_offset(std::size_t page, float dx, float dy) const {
  if (page >= info.pages.size())
    return std::unexpected(std::string("the page no longer exists"));
  const auto &summary = info.pages[page];
  const auto &box = summary.bounds;
  // The floor keeps a view size of zero from dividing by zero.
  const float u = dx / std::max(summary.view_width, 0.001f);
  const float v = dy / std::max(summary.view_height, 0.001f);
  float pu = u, pv = v;
  switch (summary.rotation) {
  case 90:
    pu = v;
    pv = -u;
    break;
  case 180:
    pu = -u;
    pv = -v;
    break;
  case 270:
    pu = -v;
    pv = u;
    break;
  default:
    break;
  }
  // The minus sign is there because dy grows downwards in the view while page coordinates grow
  // upwards.
  const std::array<float, 2> offset{(box[2] - box[0]) * pu, -(box[3] - box[1]) * pv};
  // An infinite or NaN drag carries through the arithmetic above, so testing the result covers the
  // inputs and any overflow.
  if (!std::isfinite(offset[0]) || !std::isfinite(offset[1]))
    return std::unexpected(std::string("the move must be finite and non-zero"));
  return offset;
}

// Words come in page order. A page whose text could not be read adds none and raises no error, so
// the list may be partial.
std::vector<folvex_compare::Word> Document::words() const {
  std::vector<folvex_compare::Word> out;
  detail::for_each_page_text(*this, "folvex-words",
                             [&](std::size_t page, const folvex_render::text::PageText &text) {
                               for (auto &word : js::page_words(text, info.pages[page]))
                                 out.push_back(folvex_compare::Word{std::move(word.text), page,
                                                                    word.rect});
                             });
  return out;
}

namespace detail {

std::chrono::nanoseconds page_text_limit() { return words_limit(); }

void for_each_page_text(
    const Document &record, const char *watch_name,
    const std::function<void(std::size_t, const folvex_render::text::PageText &)> &each) {
  std::vector<std::size_t> all(record.info.pages.size());
  for (std::size_t page = 0; page < all.size(); ++page)
    all[page] = page;
  for_each_page_text(record, watch_name, all, each);
}

void for_each_page_text(
    const Document &record, const char *watch_name, std::span<const std::size_t> pages,
    const std::function<void(std::size_t, const folvex_render::text::PageText &)> &each) {
  if (!record.display_bytes || record.info.pages.empty() || pages.empty())
    return;
  raster::Settings settings = raster::RenderConfig::settings(nullptr, false);
  settings.parse.password = record.password.value_or("");
  settings.parse.page_updates = record.render.page_updates;
  std::shared_ptr<raster::Document> parsed = raster::parse(record.display_bytes, settings);
  // Read once, so the watch and the elapsed time check below use the same limit.
  const std::chrono::nanoseconds limit = page_text_limit();
  CancelWatch watch(limit, watch_name);
  for (const std::size_t page : pages) {
    // Reached when the first parse, or the one after a crash, gave nothing: the remaining pages
    // are left out.
    if (!parsed)
      break;
    if (page >= record.info.pages.size())
      continue;
    // A new flag for each page, so cancelling one does not cancel the next.
    std::atomic<bool> cancel{false};
    raster::Settings run = settings;
    run.cancel = &cancel;
    raster::RenderCache cache;
    raster::RenderRequest request;
    request.page = page;
    request.scale = 1.0f;
    request.kind = raster::RenderKind::Text;
    watch.arm(&cancel);
    const auto started = std::chrono::steady_clock::now();
    raster::RenderOutcome outcome;
    bool crashed = false;
    try {
      outcome = raster::render_page(*parsed, cache, run, false, request);
    } catch (...) {
      crashed = true;
    }
    // The watch holds a pointer to this iteration's flag, so it must let go before the flag goes
    // out of scope; catching everything above makes sure this line is reached.
    watch.disarm();
    // A page that took longer than the limit is over it, whether or not the watch's thread
    // came round to cancelling it before it ended.
    const bool over = std::chrono::steady_clock::now() - started >= limit;
    if (crashed) {
      // The parse may be left half-changed by the crash: start from the bytes again.
      parsed = raster::parse(record.display_bytes, settings);
      continue;
    }
    // A page cut short by the limit has only part of its text: it counts as failed.
    if (cancel.load() || over || !outcome || !outcome->text)
      continue;
    each(page, *outcome->text);
  }
}

} // namespace detail

} // namespace folvex_engine
