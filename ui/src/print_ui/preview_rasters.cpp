// Which page images the sheet preview wants, and how sharp: the shown sheet and its two
// neighbours, bounded in pages, in bytes and in pixels per point.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "folvex/ui/print_ui/print_ui.h"

namespace folvex_ui::print_ui {

namespace {

// The same 296 by 356 stands as plain numbers in draw_sheet; changing only one of the two makes
// the images sharper or softer than the size they are drawn at.
constexpr float paper_box_width = 296;   // the preview's paper area
constexpr float paper_box_height = 356;
constexpr float max_scale = 64;          // pixels per point
constexpr float longest_side = 4096;     // pixels
constexpr double min_side = 0.9999995;   // points
constexpr float min_scale = 0.05f;

// Four bytes a pixel, with each side rounded up: 612 by 792 points at scale 0.45 is 276 by 357
// pixels, 394128 bytes.
std::uint64_t estimated_bytes(double width, double height, float scale) {
  return static_cast<std::uint64_t>(std::ceil(width * scale)) *
         static_cast<std::uint64_t>(std::ceil(height * scale)) * 4;
}

}  // namespace

std::vector<PreviewRequest> preview_rasters(const PrintDraft& draft,
                                            std::span<const std::pair<double, double>> sizes,
                                            std::uint64_t page_count,
                                            std::span<const std::string> labels,
                                            float pixels_per_point, float max_texture_side) {
  return preview_rasters(draft, lay_out(draft, sizes, page_count, labels), sizes, page_count,
                         pixels_per_point, max_texture_side);
}

// A page is listed once, however many placements show it. Missing settings or no sheets give an
// empty list.
std::vector<PreviewRequest> preview_rasters(const PrintDraft& draft, const Laid& laid,
                                            std::span<const std::pair<double, double>> sizes,
                                            std::uint64_t page_count, float pixels_per_point,
                                            float max_texture_side) {
  std::vector<PreviewRequest> out;
  const std::vector<folvex_print::Sheet>* sheets = &laid.sheets;
  if (!laid.settings || sheets->empty()) return out;
  const float factor =
      std::isfinite(pixels_per_point) ? std::max(pixels_per_point, 1.0f) : 1.0f;
  const float side = (!std::isfinite(max_texture_side) || max_texture_side < 1)
                         ? longest_side
                         : std::min(max_texture_side, longest_side);
  // The draft's sheet may lie past the end after a change of layout. The return above for no
  // sheets keeps size() - 1 from wrapping.
  const std::size_t current = std::min(draft.sheet, sheets->size() - 1);
  // The shown sheet goes first, then the next, then the previous, so the page and byte limits fall
  // on the neighbours first.
  std::vector<std::size_t> candidates{current};
  if (current + 1 < sheets->size()) candidates.push_back(current + 1);
  if (current > 0) candidates.push_back(current - 1);
  std::vector<std::uint64_t> bytes;  // by entry of `out`
  std::uint64_t total = 0;
  for (const std::size_t s : candidates) {
    const folvex_print::Sheet& sheet = (*sheets)[s];
    // The negated comparisons also skip a side that is NaN.
    if (!(sheet.width >= min_side) || !(sheet.height >= min_side)) continue;
    const float sheet_scale = std::min(paper_box_width / static_cast<float>(sheet.width),
                                       paper_box_height / static_cast<float>(sheet.height));
    for (const folvex_print::Placement& p : sheet.placements) {
      if (p.page >= page_count || p.page >= sizes.size()) continue;
      const auto [pw, ph] = sizes[p.page];
      const double longer = std::max(pw, ph);
      // The length of the matrix's first column is the placement's scale even for a turned page:
      // (0, 0.5) gives 0.5. With a factor of 2 and a sheet scale of 0.45 the page wants 0.45
      // pixels per point.
      const float wanted = factor * sheet_scale *
                           static_cast<float>(std::hypot(p.matrix[0], p.matrix[1]));
      if (!(longer >= min_side) || !std::isfinite(longer) || !std::isfinite(wanted) ||
          wanted < min_scale)
        continue;
      const float scale = std::min({wanted, max_scale, side / static_cast<float>(longer)});
      const std::uint64_t size = estimated_bytes(pw, ph, scale);
      const auto page = static_cast<std::size_t>(p.page);
      const auto it = std::ranges::find(out, page, &PreviewRequest::first);
      if (it != out.end()) {
        const auto i = static_cast<std::size_t>(it - out.begin());
        // A page met again only gets sharper, and only if the total stays within the budget once
        // its old bytes are taken out; otherwise the earlier request stands.
        if (scale > it->second && total - bytes[i] + size <= preview_budget) {
          total = total - bytes[i] + size;
          it->second = scale;
          bytes[i] = size;
        }
        continue;
      }
      // Goes on instead of stopping, as a later placement may still sharpen a page already listed.
      if (out.size() >= max_preview_pages) continue;
      // The first image is taken even when it alone exceeds the budget, so the list does not stay
      // empty for one large page.
      if (!out.empty() && total + size > preview_budget) continue;
      out.emplace_back(page, scale);
      bytes.push_back(size);
      total += size;
    }
  }
  return out;
}

Laid lay_out(const PrintDraft& draft, std::span<const std::pair<double, double>> sizes,
             std::uint64_t page_count, std::span<const std::string> labels) {
  Laid laid;
  laid.settings = draft.settings(page_count, labels);
  if (laid.settings) {
    // A failed layout leaves the sheets empty beside valid settings; body then shows "No sheets"
    // and withholds printing.
    if (auto sheets = folvex_print::layout(sizes, *laid.settings)) laid.sheets = std::move(*sheets);
  }
  return laid;
}

namespace {

// Every choice of the record that PrintDraft::settings reads; the printer, copies and the shown
// sheet are left out, as the sheets do not depend on them.
auto layout_choices(const PrintDraft& d) {
  // A choice that settings() starts to read must be added here, or the keyed get returns sheets
  // laid out for its old value.
  return std::tie(d.two_sided, d.paper, d.range, d.range_text, d.current_page, d.selected_pages,
                  d.subset, d.reverse, d.layout_kind, d.size_mode, d.custom_scale, d.tile_scale,
                  d.overlap, d.cut_marks, d.pages_per_sheet, d.page_order, d.page_border,
                  d.auto_rotate, d.booklet_subset, d.binding, d.orientation, d.content);
}

bool same_settings(const folvex_print::Settings& a, const folvex_print::Settings& b) {
  return a.pages == b.pages && a.arrangement == b.arrangement && a.paper_width == b.paper_width &&
         a.paper_height == b.paper_height && a.orientation == b.orientation &&
         a.content == b.content;
}

}  // namespace

const Laid& LayoutMemo::get(const PrintDraft& draft, std::span<const std::pair<double, double>> sizes,
                            std::uint64_t page_count, std::span<const std::string> labels) {
  auto settings = draft.settings(page_count, labels);
  const bool same_sizes = std::ranges::equal(sizes, sizes_);
  // Compares the settings made from the draft, not the draft itself. The generation stays as it
  // was, so a region kept for these sheets still matches.
  if (made_ && same_sizes && settings && laid_.settings && same_settings(*settings, *laid_.settings))
    return laid_;
  // The same failure again; the sizes need no comparing, as there are no sheets that depend on
  // them.
  if (made_ && !settings && !laid_.settings && settings.error() == laid_.settings.error())
    return laid_;
  laid_.settings = std::move(settings);
  laid_.sheets.clear();
  if (laid_.settings) {
    if (auto sheets = folvex_print::layout(sizes, *laid_.settings)) laid_.sheets = std::move(*sheets);
  }
  if (!same_sizes) sizes_.assign(sizes.begin(), sizes.end());
  made_ = true;
  // The keyed shortcut must not answer with sheets made from other arguments, so the key goes
  // whenever the sheets are replaced.
  laid_key_.reset();
  laid_.generation = ++generations_;
  return laid_;
}

const Laid& LayoutMemo::get(const PrintDraft& draft, const PagesKey& key, const Pages& pages) {
  if (laid_key_ == key && laid_for_ && layout_choices(*laid_for_) == layout_choices(draft))
    return laid_;
  get(draft, pages.sizes, pages.sizes.size(), pages.labels);
  // Set after the call above, which clears the key when it lays out again.
  laid_key_ = key;
  laid_for_ = draft;
  // New pages with the same sizes and settings keep the sheets, but not what the dialog shows
  // of them (their labels).
  laid_.generation = ++generations_;
  return laid_;
}

}  // namespace folvex_ui::print_ui
