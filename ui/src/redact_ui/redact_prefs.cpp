// Redaction marks from the preferences.
#include "folvex/ui/redact_ui/redact_prefs.h"

#include <algorithm>
#include <utility>

namespace folvex_ui::redact_ui {

namespace {

constexpr std::string_view foia_codes[] = {"(b)(1)(A)", "(b)(1)(B)", "(b)(2)",    "(b)(3)(A)",
                                           "(b)(3)(B)", "(b)(4)",    "(b)(5)",    "(b)(6)",
                                           "(b)(7)(A)", "(b)(7)(B)", "(b)(7)(C)", "(b)(7)(D)",
                                           "(b)(7)(E)", "(b)(7)(F)", "(b)(8)",    "(b)(9)"};
constexpr std::string_view privacy_codes[] = {"(d)(5)", "(j)(1)", "(j)(2)", "(k)(1)", "(k)(2)",
                                              "(k)(3)", "(k)(4)", "(k)(5)", "(k)(6)", "(k)(7)"};
const CodeSet sets[] = {{"foia", "U.S. FOIA", foia_codes},
                        {"privacy-act", "U.S. Privacy Act", privacy_codes}};

} // namespace

std::span<const CodeSet> code_sets() { return sets; }

bool CodeSet::operator==(const CodeSet &other) const {
  return id == other.id && name == other.name && std::ranges::equal(codes, other.codes);
}

std::optional<std::string> CodeSet::overlay(std::span<const std::string> ticked) const {
  for (const auto &t : ticked)
    if (std::ranges::find(codes, std::string_view(t)) == codes.end())
      return std::nullopt;
  std::string out;
  for (const auto code : codes) {
    if (std::ranges::find(ticked, code) == ticked.end())
      continue;
    if (!out.empty())
      out += ", ";
    out += code;
  }
  return out;
}

std::string RedactPrefs::overlay_text() const {
  if (!use_overlay)
    return {};
  if (use_code)
    return code_set.overlay(codes).value_or(std::string());
  return custom_text;
}

folvex_engine::Edit RedactPrefs::mark(std::uint64_t page, std::vector<Quad> quads,
                                      std::string author) const {
  folvex_annot::NewAnnotation request;
  request.page = page;
  request.fill = fill;
  request.color = mark_outline;
  request.opacity = 1.0;
  request.width = 1.0;
  request.author = std::move(author);
  folvex_annot::shapes::Redaction shape;
  shape.quads.assign(quads.begin(), quads.end());
  shape.overlay = overlay_text();
  shape.font_size = overlay.font_size;
  shape.text_color = overlay.text_colour;
  shape.align = overlay.alignment;
  shape.font = overlay.font;
  shape.repeat = overlay.repeat;
  request.shape = {std::move(shape)};
  return folvex_engine::Edit{folvex_engine::edits::AddComment{std::move(request)}};
}

Quad rect_quad(double xa, double ya, double xb, double yb) {
  const double x0 = std::min(xa, xb), x1 = std::max(xa, xb);
  const double y0 = std::min(ya, yb), y1 = std::max(ya, yb);
  return {x0, y1, x1, y1, x0, y0, x1, y0};
}

} // namespace folvex_ui::redact_ui
