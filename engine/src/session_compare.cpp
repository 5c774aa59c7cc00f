// Comparing two open documents: their words, the differences marked as comments on the newer
// one, and how their pages look.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "folvex/compare/visual.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/render/raster/raster.h"

namespace folvex_engine {
namespace {

constexpr float min_compare_dpi = 18.0f;
constexpr float max_compare_dpi = 150.0f;
constexpr std::uint8_t visual_threshold = 24;

// The threads that draw page pairs side by side: one a core, at most as many as a document
// keeps parses for threads drawing at once.
std::size_t compare_workers() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

folvex_render::raster::PageRenderer renderer_of(const Document &record) {
  folvex_render::raster::RenderConfig config;
  if (record.password)
    config.password = std::make_shared<const std::string>(*record.password);
  return folvex_render::raster::PageRenderer(record.bytes, std::move(config));
}

// The pixel box of a rendering of the page as a rectangle of the page box, the page turned by
// its rotation.
std::array<double, 4> page_rect(const folvex_render::inspect::PageInfo &page, std::uint32_t width,
                                const folvex_compare::PixelRect &box) {
  const float view_w = std::max(page.view_width, 0.001f);
  const float view_h = std::max(page.view_height, 0.001f);
  const float pixels_per_point = static_cast<float>(width) / view_w;
  const auto [left, bottom, right, top] = page.bounds;
  const auto map = [&](std::uint32_t x, std::uint32_t y) {
    const float fx = static_cast<float>(x) / pixels_per_point / view_w;
    const float fy = static_cast<float>(y) / pixels_per_point / view_h;
    float u = fx, v = fy;
    switch (page.rotation) {
    case 90: u = fy, v = 1 - fx; break;
    case 180: u = 1 - fx, v = 1 - fy; break;
    case 270: u = 1 - fy, v = fx; break;
    default: break;
    }
    return std::array<float, 2>{left + u * (right - left), top - v * (top - bottom)};
  };
  const auto a = map(box[0], box[1]);
  const auto b = map(box[2], box[3]);
  return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]),
          std::max(a[1], b[1])};
}

folvex_compare::Raster raster_of(const folvex_render::raster::RenderedPage &page) {
  // The renderer's words hold the RGBA bytes in memory order.
  return {{reinterpret_cast<const std::uint8_t *>(page.pixels.data()), page.pixels.size() * 4},
          page.width,
          page.height};
}

// The comment that marks one difference on the newer document: a highlight over its words, or
// a note at its place when it has no words there (a deletion); none when it has neither.
std::optional<folvex_annot::NewAnnotation> difference_mark(const folvex_compare::Change &change) {
  using Kind = folvex_compare::Change::Kind;
  const folvex_compare::Side &side = change.new_side;
  folvex_annot::NewAnnotation request;
  if (!side.rects.empty()) {
    folvex_annot::shapes::Markup highlight;
    for (const auto &[left, bottom, right, top] : side.rects)
      highlight.quads.push_back({left, top, right, top, left, bottom, right, bottom});
    request.shape = {std::move(highlight)};
  } else if (side.at) {
    request.shape = {folvex_annot::shapes::Note{{(*side.at)[0], (*side.at)[3]}}};
  } else {
    return std::nullopt;
  }
  switch (change.kind) {
  case Kind::Inserted:
    request.contents = fmt::format("Inserted: \"{}\"", side.text);
    request.color = {0.2, 0.75, 0.3};
    break;
  case Kind::Deleted:
    request.contents = fmt::format("Deleted: \"{}\"", change.old_side.text);
    request.color = {0.9, 0.25, 0.25};
    break;
  case Kind::Replaced:
    request.contents =
        fmt::format("Replaced: \"{}\" with \"{}\"", change.old_side.text, side.text);
    request.color = {0.2, 0.45, 0.95};
    break;
  }
  request.opacity = 1.0;
  request.width = 1.0;
  request.author = "Compare";
  request.page = side.page;
  return request;
}

bool usable(const folvex_render::raster::RenderedPage &page) {
  return !page.error && page.width != 0 &&
         page.pixels.size() == static_cast<std::size_t>(page.width) * page.height;
}

} // namespace

std::expected<folvex_compare::Comparison, EditError> Session::compare(DocId old_id,
                                                                      DocId new_id) const {
  const Document *old_record = find(old_id);
  const Document *new_record = find(new_id);
  if (!old_record || !new_record)
    return std::unexpected(EditError::no_such_document());
  // The older document's words are read beside the newer one's; each reads its own parse.
  std::optional<std::vector<folvex_compare::Word>> old_words;
  std::vector<folvex_compare::Word> new_words;
  {
    std::jthread reader; // joined before the words are compared
    try {
      reader = std::jthread([&] {
        pthread_setname_np(pthread_self(), "folvex-cmp-text");
        try {
          old_words = old_record->words();
        } catch (...) {
          old_words.reset(); // read again on the calling thread, which meets the fault itself
        }
      });
    } catch (const std::system_error &) {
      // No thread to be had: the older words are read after the newer ones.
    }
    new_words = new_record->words();
  }
  if (!old_words)
    old_words = old_record->words();
  return folvex_compare::compare(*old_words, new_words);
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError>
Session::compare_report(DocId old_id, DocId new_id) const {
  const auto comparison = compare(old_id, new_id);
  if (!comparison)
    return std::unexpected(comparison.error());
  const Document *old_record = find(old_id);
  const Document *new_record = find(new_id);
  const std::string text = folvex_compare::report(*comparison, old_record->name, new_record->name);
  return text_pdf("Compare Report", text);
}

std::expected<std::size_t, EditError> Session::mark_differences(DocId old_id, DocId new_id) {
  const auto comparison = compare(old_id, new_id);
  if (!comparison)
    return std::unexpected(comparison.error());
  std::vector<Edit> marks;
  for (const folvex_compare::Change &change : comparison->changes)
    if (auto request = difference_mark(change))
      marks.push_back(edits::AddComment{std::move(*request)});
  // Nothing to mark leaves the document as it was: no undo step.
  if (marks.empty())
    return 0;
  const std::size_t count = marks.size();
  if (auto applied = apply(new_id, edits::Batch{"Mark differences", std::move(marks)}); !applied)
    return std::unexpected(applied.error());
  return count;
}

std::expected<std::vector<VisualDifference>, EditError>
Session::compare_visual(DocId old_id, DocId new_id, float dpi) const {
  const Document *old_record = find(old_id);
  const Document *new_record = find(new_id);
  if (!old_record || !new_record)
    return std::unexpected(EditError::no_such_document());
  // A NaN dpi takes the smallest resolution.
  const float clamped = dpi >= min_compare_dpi ? std::min(dpi, max_compare_dpi) : min_compare_dpi;
  const float scale = clamped / 72.0f;
  const auto &new_pages = new_record->info.pages;
  const std::size_t shared = std::min(old_record->info.pages.size(), new_pages.size());
  // Each page pair is drawn and compared by whichever worker takes it next; every worker draws
  // with renderers of its own (a renderer serves one thread). The places are gathered per page
  // and joined in page order, so the result does not depend on which worker took what.
  std::vector<std::vector<VisualDifference>> per_page(shared);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    try {
      auto old_renderer = renderer_of(*old_record);
      auto new_renderer = renderer_of(*new_record);
      for (std::size_t page = next++; page < shared; page = next++) {
        try {
          folvex_render::raster::RenderRequest request;
          request.page = page;
          request.scale = scale;
          const auto old_page = old_renderer.render(request);
          const auto new_page = new_renderer.render(request);
          if (!usable(old_page) || !usable(new_page))
            continue;
          for (const auto &box : folvex_compare::visual_regions(
                   raster_of(new_page), raster_of(old_page), visual_threshold))
            per_page[page].push_back({page, page_rect(new_pages[page], new_page.width, box)});
        } catch (...) {
          per_page[page].clear(); // a page that cannot be drawn only loses its places
        }
      }
    } catch (...) {
      // Renderers that could not be made: the pages left are taken by the other workers, or
      // by the calling thread below.
    }
  };
  {
    std::vector<std::jthread> workers;
    const std::size_t wanted = std::min(compare_workers(), shared);
    for (std::size_t i = 1; i < wanted; ++i) {
      try {
        workers.emplace_back([&] {
          pthread_setname_np(pthread_self(), "folvex-compare");
          work();
        });
      } catch (const std::system_error &) {
        break; // no more threads to be had: fewer workers share the pages
      }
    }
    work(); // the calling thread draws too, and takes what no worker could
  }
  std::vector<VisualDifference> found;
  for (auto &page : per_page)
    found.insert(found.end(), page.begin(), page.end());
  return found;
}

} // namespace folvex_engine
