// Restyling an annotation: colour, opacity, line width and line endings, then its appearance.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "content.h"
#include "editing.h"
#include "folvex/annot/appearance.h"
#include "folvex/annot/edits.h"
#include "folvex/annot/lists.h"
#include "folvex/annot/summary.h"
#include "folvex/cos/utf8.h"
#include "ink.h"
#include "usable.h"

namespace folvex_annot {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;

// Widens Rect so that the line endings fit inside it. Rect only ever grows, and other subtypes, or
// lines whose endings are all None, are left alone.
void ensure_ending_room(Dict &dict) {
  const auto subtype = dict.name("Subtype");
  if (!subtype || (*subtype != "Line" && *subtype != "PolyLine"))
    return;
  const auto endings = line_endings_of(dict);
  if (!endings || std::all_of(endings->begin(), endings->end(),
                              [](LineEnding e) { return e == LineEnding::None; }))
    return;
  std::optional<Box> b;
  if (*subtype == "Line") {
    // A Line uses just the first two points of L, while a PolyLine is bounded by all its vertices.
    if (const auto l = pair_points(dict, "L"); l && l->size() >= 2)
      b = bounds(std::span(l->data(), 2));
  } else if (const auto v = pair_points(dict, "Vertices")) {
    b = bounds(*v);
  }
  if (!b)
    return;
  const double w = border_width_of(dict);
  // Half the line width, plus the ending's size as line_end computes it (3w + 6), plus 1 to spare.
  // A width of 2 gives 1 + 12 + 1 = 14. Keep this in step with line_end, or endings may reach past
  // the Rect.
  const double m = 0.5 * w + (3 * std::max(w, 0.0) + 6) + 1;
  std::vector<double> r;
  if (const Object *rect = dict.get("Rect"))
    if (const Array *items = rect->as_array())
      for (const Object &item : *items)
        if (const auto value = detail::number_of(item))
          r.push_back(*value);
  // With fewer than four numbers there is no box to grow, so Rect is left as it is.
  if (r.size() < 4)
    return;
  const Box grown{std::min(r[0], (*b)[0] - m), std::min(r[1], (*b)[1] - m),
                  std::max(r[2], (*b)[2] + m), std::max(r[3], (*b)[3] + m)};
  if (grown[0] != r[0] || grown[1] != r[1] || grown[2] != r[2] || grown[3] != r[3])
    dict.set("Rect", detail::box_object(grown));
}

std::expected<void, AnnotError> set_style(Document &doc, std::size_t page, std::size_t index,
                                          const std::optional<Colour> &colour,
                                          std::optional<double> opacity,
                                          std::optional<double> width,
                                          const std::optional<std::vector<LineEnding>> &endings,
                                          const Meta &meta) {
  auto edit = detail::edit_at(doc, page, index);
  if (!edit)
    return std::unexpected(edit.error());
  const ObjRef ref = edit->annot;
  // A copy, so the checks below see the annotation before any change. Each check returns before
  // the first edit through d.
  const Dict dict = edit->dict(); // as it was, for the checks
  const auto name = dict.name("Subtype");
  const std::string subtype = name ? folvex_cos::utf8::lossy(*name) : std::string();
  if (!appearance::build(dict))
    return std::unexpected(AnnotError::cannot_restyle(subtype));
  // Finiteness is tested before clamping because std::clamp lets a NaN through. Finite values
  // outside 0..1 are accepted and clamped later, so an opacity of 1.5 becomes 1.
  if ((colour && !std::all_of(colour->begin(), colour->end(), detail::usable)) ||
      (opacity && !std::isfinite(*opacity)) || (width && !std::isfinite(*width)))
    return std::unexpected(AnnotError::invalid("invalid style"));
  if (endings) {
    const bool callout = subtype == "FreeText" && dict.contains("CL");
    const bool line = subtype == "Line" || subtype == "PolyLine";
    // A callout takes exactly one ending and a line or polyline exactly two. The write below
    // relies on this when it picks a name or a pair by size alone.
    if (!(callout && endings->size() == 1) && !(line && endings->size() == 2))
      return std::unexpected(AnnotError::invalid("this comment has no line endings to change"));
  }
  Dict &d = edit->dict();
  if (colour) {
    Colour c = *colour;
    for (double &x : c)
      x = std::clamp(x, 0.0, 1.0);
    if (subtype == "FreeText") {
      // The font size must be read before DA is replaced, since the new string is written whole.
      // rich_text comes after it because it takes the colour from the new DA.
      const double size = appearance::parse_da(d).size;
      d.set("DA", Object(PdfString::text(
                      fmt::format("{} {} {} rg /Helv {} Tf", n(c[0]), n(c[1]), n(c[2]), n(size)))));
      rich_text(d);
    } else {
      d.set("C", rgb(c));
    }
  }
  if (opacity) {
    // Full opacity is what a missing CA means, so the key is removed instead of being written as
    // 1.
    const double o = std::clamp(*opacity, 0.0, 1.0);
    if (o < 1)
      d.set("CA", Object(o));
    else
      d.remove("CA");
  }
  if (width) {
    // The old BS is copied first so that its other entries, such as a dash pattern, survive the
    // new width. Border goes, leaving BS to give the width.
    Dict bs;
    if (const Object *old = d.get("BS"))
      if (const Dict *old_dict = old->dict_or_stream_dict())
        bs = *old_dict;
    bs.set("W", Object(std::max(*width, 0.0)));
    d.set("BS", Object(std::move(bs)));
    d.remove("Border");
  }
  if (endings) {
    if (endings->size() == 1)
      d.set("LE", Object::name((*endings)[0].name()));
    else
      d.set("LE", ending_pair((*endings)[0], (*endings)[1]));
  }
  // Runs after the width and endings are set, because the margin depends on both.
  ensure_ending_room(d);
  touch(d, meta);
  // set_appearance is given only the reference, so the edited dictionary has to be stored first.
  edit->store(doc);
  return set_appearance(doc, ref);
}

} // namespace folvex_annot
