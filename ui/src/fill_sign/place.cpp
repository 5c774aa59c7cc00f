// Placing the saved signature or initials: drawn strokes, a typed name or a picture.
#include <algorithm>
#include <cmath>
#include <limits>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/fill_sign/items.h"

namespace folvex_ui::fill_sign {

namespace s = folvex_annot::shapes;

// Turns a saved signature or initials into the edit that puts it on a page. place chooses by the
// kind held: strokes go to signature_at, which scales them and turns them against the page's
// rotation; a typed name is measured by outline_box and sized by typed_height before the engine
// makes its shape; a picture builds its own edit. Strokes keep their x offset from the given point
// and are centred on it in height. Points that are not finite, or strokes without points, give no
// edit.
std::optional<folvex_engine::Edit> signature_at(std::uint64_t page, UserPoint at,
                                                const std::vector<PadStroke>& strokes,
                                                std::uint32_t rotation, std::string_view author) {
  double ymin = std::numeric_limits<double>::infinity();
  double ymax = -ymin;
  for (const auto& stroke : strokes) {
    for (const auto& p : stroke) {
      if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return std::nullopt;
      ymin = std::min<double>(ymin, p[1]);
      ymax = std::max<double>(ymax, p[1]);
    }
  }
  // ymin is still infinite when no stroke had a point, so this also catches an empty drawing.
  if (!std::isfinite(ymin) || !std::isfinite(at[0]) || !std::isfinite(at[1])) return std::nullopt;
  const double height = std::max(ymax - ymin, min_drawn_height) * drawn_scale;
  std::vector<s::Stroke> placed;
  for (const auto& stroke : strokes) {
    if (stroke.empty()) continue;
    s::Stroke out;
    out.reserve(stroke.size());
    for (const auto& p : stroke) {
      const double dx = drawn_scale * p[0];
      // Runs from -height / 2 at the lowest point to +height / 2 at the highest: a drawing 40 high
      // after scaling spans -20 to 20.
      const double dy = drawn_scale * (p[1] - ymin) - height / 2;
      // Writes along the direction that reads left to right once the page is shown turned. At
      // rotation 90, dx = 10 and dy = 0 move the point 10 up in page space.
      switch (rotation % 360) {
        case 90: out.push_back({at[0] - dy, at[1] + dx}); break;
        case 180: out.push_back({at[0] - dx, at[1] - dy}); break;
        case 270: out.push_back({at[0] + dy, at[1] - dx}); break;
        default: out.push_back({at[0] + dx, at[1] + dy}); break;
      }
    }
    placed.push_back(std::move(out));
  }
  if (placed.empty()) return std::nullopt;
  return new_item(page, folvex_annot::Shape{s::SignatureDrawing{std::move(placed)}}, {}, author);
}

double typed_height(double w, double h, bool initials) {
  const double width = std::max(w, 0.01);
  const double height = std::max(h, 0.1);
  // At a height of drawn_scale * height / width the name is exactly drawn_scale wide, so long
  // names are limited by width and short ones by the fixed height.
  return std::min(initials ? initials_height : signature_height, drawn_scale * height / width);
}

// Starts from the font's metrics and only grows, so strokes that reach past the advance or the
// ascent are still inside. script_preview frames its picture with the same box, so a change here
// affects both.
OutlineBox outline_box(const folvex_fonts::script::ScriptOutline& outline) {
  OutlineBox b{0, outline.descent, outline.advance, outline.ascent};
  for (const auto& contour : outline.contours) {
    for (const auto& p : contour) {
      b.x0 = std::min(b.x0, p.x);
      b.y0 = std::min(b.y0, p.y);
      b.x1 = std::max(b.x1, p.x);
      b.y1 = std::max(b.y1, p.y);
    }
  }
  return b;
}

namespace {

// Drawn or typed initials are a signature shape: their undo text names them, as a picture's does.
std::optional<folvex_engine::Edit> named(std::optional<folvex_engine::Edit> edit, bool initials) {
  // add is null for an absent edit or one of another kind, and the edit then passes through
  // unchanged.
  if (auto* add = edit ? std::get_if<folvex_engine::edits::AddComment>(&edit->value) : nullptr;
      add && initials)
    add->label = "Add initials";
  return edit;
}

}  // namespace

std::optional<folvex_engine::Edit> place(std::uint64_t page,
                                         const folvex_render::inspect::PageInfo& info,
                                         UserPoint at, const SavedSig& saved, bool initials,
                                         std::string_view author) {
  if (const auto* d = std::get_if<SavedSig::Drawn>(&saved.value))
    return named(signature_at(page, at, d->strokes, info.rotation, author), initials);
  if (const auto* t = std::get_if<SavedSig::Typed>(&saved.value)) {
    const auto outline = folvex_fonts::script::script_outline(t->text);
    const OutlineBox b = outline_box(outline);
    const double height = typed_height(b.x1 - b.x0, b.y1 - b.y0, initials);
    if (!std::isfinite(height)) return std::nullopt;
    auto shape = folvex_engine::typed_signature_shape(at[0], at[1], t->text, info.rotation, height);
    if (!shape) return std::nullopt;
    return named(new_item(page, std::move(*shape), {}, author), initials);
  }
  const auto& image = std::get<SavedSig::Image>(saved.value).image;
  return image.edit(page, info, at[0], at[1], initials, std::string(author));
}

}  // namespace folvex_ui::fill_sign
