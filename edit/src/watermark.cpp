// Watermarks and backgrounds, drawn in shown space (after crop box, rotation and user unit), and
// stamps of content a caller composed.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/edit/marks.h"
#include "folvex/fonts/text.h"
#include "mark_common.h"

namespace folvex_edit {

namespace {

// Looks up a single page for stamp and turns a failed lookup into the error that names the index.
std::expected<folvex_model::pages::Page, EditError> watermark_page(
    const folvex_cos::document::Document& document, std::uint64_t index) {
  auto page = folvex_model::pages::page_at(document, index);
  if (!page) return std::unexpected(EditError::no_page(index));
  return std::move(*page);
}

// Draws the lines centred on the middle of the shown page, moved by the offsets and turned about
// that point. w and h are the displayed size, and view is passed on to begin.
std::string watermark_text_content(const Watermark& settings,
                                   const std::vector<std::string>& lines, double w, double h,
                                   const std::array<double, 6>& view, long long state) {
  // Widths are measured at size 1, so they scale with the font size. The start value of 0.01 keeps
  // the division below away from zero.
  double widest = 0.01;
  for (const auto& line : lines) widest = std::max(widest, folvex_fonts::helvetica_width(line, 1));
  double size = settings.size;
  if (!(size > 0)) size = std::clamp(0.5 * std::sqrt(w * w + h * h) / widest, 6.0, 300.0);
  // Degrees to radians; a positive rotation turns the text counterclockwise.
  const double theta = settings.rotation * 0.017453292519943295;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  std::string out = begin(MarkKind::Watermark, "Watermark", view);
  out += fmt::format("/QvGS{} gs\n", state);
  out += fmt::format("{} {} {} {} {} {} cm\n", n(c), n(s), n(-s), n(c), n(w / 2 + settings.offset_x),
                     n(h / 2 + settings.offset_y));
  out += "BT\n";
  out += fmt::format("/QvHelv {} Tf\n", n(size));
  out += rgb(settings.color[0], settings.color[1], settings.color[2]) + "\n";
  const double leading = 1.15 * size;
  const double count = static_cast<double>(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double width = folvex_fonts::helvetica_width(lines[i], size);
    // Spreads the baselines evenly around the centre, then lowers them by 0.35 of the size because
    // letters stand above their baseline. Three lines at size 100 have a leading of 115 and
    // baselines at 80, -35 and -150.
    const double y = (count - 1) * leading / 2 - static_cast<double>(i) * leading - 0.35 * size;
    out += text_op(lines[i], -width / 2, y);
  }
  // EMC and Q end the marked content and the graphics state that the opening text from begin must
  // have started, so the two have to stay paired.
  out += "ET\nEMC\nQ\n";
  return out;
}

}  // namespace

// Marks each listed page with either a picture or text. Text and settings are checked before
// anything is removed, so refused input doesn't cost the pages their old watermark.
std::expected<void, EditError> add_watermark(folvex_cos::document::Document& document,
                                             std::span<const std::uint64_t> pages,
                                             const Watermark& settings, bool replace) {
  const auto records = folvex_model::pages::pages(document);
  // records[index] in the loop has no bounds check of its own and relies on this one.
  if (auto checked = marks_detail::check_pages(records.size(), pages); !checked) return checked;
  const std::string trimmed(folvex_cos::utf8::trim_white_space(settings.text));
  std::vector<std::string> lines;
  // With a picture the text is ignored, even when it is empty or can't be drawn.
  if (!settings.picture) {
    if (trimmed.empty())
      return std::unexpected(EditError::message_of("type the watermark text first"));
    lines = marks_detail::mark_lines(trimmed);
    for (const auto& line : lines)
      if (auto refusal = marks_detail::undrawable(line)) return std::unexpected(*refusal);
  }
  // NaN and infinity are refused here because they would otherwise reach the matrix and the size
  // calculation. A size of 0 passes, as it asks for the automatic size.
  if (!std::isfinite(settings.opacity) || !std::isfinite(settings.rotation) ||
      !std::isfinite(settings.offset_x) || !std::isfinite(settings.offset_y) ||
      !std::isfinite(settings.size) || settings.size < 0)
    return std::unexpected(EditError::message_of("invalid watermark settings"));
  if (replace)
    if (auto removed = remove_marks(document, pages, MarkKind::Watermark); !removed)
      return std::unexpected(removed.error());
  const double opacity = std::clamp(settings.opacity, 0.0, 1.0);
  // This number goes into the /QvGS name in the content, and the same clamped opacity goes to
  // add_resources. Both must come from one value for the name to find its graphics state.
  const long long state = marks_detail::state_number(opacity);
  for (const std::uint64_t index : pages) {
    // The records were listed before old marks were removed, so each page is taken through
    // fresh_page instead of straight from that list.
    const auto record = marks_detail::fresh_page(document, records[index]);
    const auto* page = &record;
    const auto [w, h] = page->display_size(document);
    const auto view = view_numbers(*page, document);
    std::string content;
    if (settings.picture) {
      content = begin(MarkKind::Watermark, "Watermark", view);
      content += fmt::format("/QvGS{} gs\n", state);
      content += picture(*settings.picture, w, h, settings.scale, settings.rotation,
                         settings.offset_x, settings.offset_y);
      content += "EMC\nQ\n";
    } else {
      // Built anew for each page, since size and view can differ between pages.
      content = watermark_text_content(settings, lines, w, h, view, state);
    }
    if (auto done = add_resources(document, *page, opacity, std::nullopt); !done) return done;
    if (settings.picture)
      if (auto done = add_picture_resource(document, page->id, *settings.picture); !done)
        return done;
    if (auto done =
            place_tagged(document, page->id, "Watermark", std::move(content), settings.behind);
        !done)
      return done;
  }
  return {};
}

// Covers the whole shown page with a colour or a picture and is placed behind the page's content
// in every case. The picture gets a scale but no rotation or offset.
std::expected<void, EditError> add_background(folvex_cos::document::Document& document,
                                              std::span<const std::uint64_t> pages,
                                              const Background& settings, bool replace) {
  const auto records = folvex_model::pages::pages(document);
  if (auto checked = marks_detail::check_pages(records.size(), pages); !checked) return checked;
  if (replace)
    if (auto removed = remove_marks(document, pages, MarkKind::Background); !removed)
      return std::unexpected(removed.error());
  // Unlike a watermark, a background with a non-finite opacity isn't refused but drawn opaque. A
  // finite value is clamped, so 1.7 becomes 1.
  const double opacity =
      std::isfinite(settings.opacity) ? std::clamp(settings.opacity, 0.0, 1.0) : 1.0;
  const long long state = marks_detail::state_number(opacity);
  for (const std::uint64_t index : pages) {
    const auto record = marks_detail::fresh_page(document, records[index]);
    const auto* page = &record;
    const auto [w, h] = page->display_size(document);
    std::string content = begin(MarkKind::Background, "Background", view_numbers(*page, document));
    content += fmt::format("/QvGS{} gs\n", state);
    if (settings.picture) {
      content += picture(*settings.picture, w, h, settings.scale, 0, 0, 0);
    } else {
      content += rgb(settings.color[0], settings.color[1], settings.color[2]) + "\n";
      content += fmt::format("0 0 {} {} re f\n", n(w), n(h));
    }
    content += "EMC\nQ\n";
    if (auto done = add_resources(document, *page, opacity, std::nullopt); !done) return done;
    if (settings.picture)
      if (auto done = add_picture_resource(document, page->id, *settings.picture); !done)
        return done;
    if (auto done = place_tagged(document, page->id, "Background", std::move(content), true);
        !done)
      return done;
  }
  return {};
}

// Places content the caller has composed, under the caller's own tag and in front of the page. No
// opacity is passed, so no graphics state is asked for.
std::expected<void, EditError> stamp(folvex_cos::document::Document& document,
                                     std::uint64_t page, std::string_view tag,
                                     std::string content) {
  auto record = watermark_page(document, page);
  if (!record) return std::unexpected(record.error());
  // Must come before place_tagged, which takes the content over by move; add_resources still has
  // to read it.
  if (auto done = add_resources(document, *record, std::nullopt, content); !done) return done;
  return place_tagged(document, record->id, tag, std::move(content), false);
}

}  // namespace folvex_edit
