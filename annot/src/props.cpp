// Reading a comment's editable properties, and changing its text, author, subject, icon and fill.
#include <algorithm>
#include <cmath>

#include "address.h"
#include "content.h"
#include "editing.h"
#include "folvex/annot/appearance.h"
#include "folvex/annot/edits.h"
#include "folvex/annot/lists.h"
#include "folvex/annot/summary.h"
#include "folvex/cos/utf8.h"
#include "folvex/fonts/text.h"
#include "ink.h"
#include "usable.h"

namespace folvex_annot {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;

namespace {

// Bytes that are not valid UTF-8 are converted lossily instead of failing, and a missing Subtype
// becomes an empty string, which matches none of the subtype tests.
std::string props_subtype_text(const Dict &dict) {
  const auto name = dict.name("Subtype");
  return name ? folvex_cos::utf8::lossy(*name) : std::string();
}

// The direct array's numeric entries, others skipped.
std::vector<double> numbers_in(const Dict &dict, std::string_view key) {
  std::vector<double> out;
  // Skipping closes the gap: an array of three numbers and one name comes back with three values,
  // and callers that choose by length treat it as a three-number array.
  if (const Object *entry = dict.get(key))
    if (const Array *items = entry->as_array())
      for (const Object &item : *items)
        if (const auto value = detail::number_of(item))
          out.push_back(*value);
  return out;
}

// The number of values selects the colour space: one is grey, three RGB, four CMYK, and any other
// count, zero included, means no fill. For CMYK 0, 1, 1, 0.5 the result is 0.5, 0, 0.
std::optional<Colour> fill_of(const Dict &dict) {
  const auto v = numbers_in(dict, "IC");
  Colour c{};
  if (v.size() == 1)
    c = {v[0], v[0], v[0]};
  else if (v.size() == 3)
    c = {v[0], v[1], v[2]};
  else if (v.size() == 4)
    c = {(1 - v[0]) * (1 - v[3]), (1 - v[1]) * (1 - v[3]), (1 - v[2]) * (1 - v[3])};
  else
    return std::nullopt;
  // The check comes before the clamp, which would pull an out-of-range value into 0 to 1 and hide
  // it. One unusable component drops the whole colour.
  for (double &x : c) {
    if (!detail::usable(x))
      return std::nullopt;
    x = std::clamp(x, 0.0, 1.0);
  }
  return c;
}

// Shared by props and set_fill, so the fillable property reported to a caller agrees with the
// subtypes set_fill accepts.
bool fillable(std::string_view subtype) {
  return subtype == "Square" || subtype == "Circle" || subtype == "Polygon";
}

// The text box refitted to its text: same left and top edges, the width kept (or a natural
// width for a degenerate box) and the height of the wrapped lines.
std::expected<void, AnnotError> refit(Document &doc, ObjRef ref, std::string_view text,
                                      const Meta &meta) {
  // Read afresh from the document, so the caller must have stored its edit before calling this.
  const Dict d = annot_dict(doc, ref);
  const double size = appearance::parse_da(d).size;
  // The total taken by border and padding on both sides. 6 is what the formula gives for a border
  // of 1, (1 + 2) * 2; a border of 3 gives 10, and a negative width counts as 0 and gives 4.
  double inset = 6;
  if (const Object *bs = d.get("BS"); bs && bs->as_dict())
    if (const Object *w = bs->as_dict()->get("W"))
      if (const auto width = detail::number_of(*w))
        inset = (std::max(*width, 0.0) + 2) * 2;
  // Without four finite numbers there is nothing to refit, so the appearance is redrawn and the
  // rectangle left alone.
  const auto rect = number_array_of(d, "Rect");
  if (!rect || rect->size() != 4 ||
      !std::all_of(rect->begin(), rect->end(), [](double v) { return std::isfinite(v); }))
    return set_appearance(doc, ref);
  double x0 = (*rect)[0], y0 = (*rect)[1], x1 = (*rect)[2], y1 = (*rect)[3];
  // A callout's Rect also encloses its leader line, and RD holds the insets from it to the text
  // box. Rect 0 0 200 100 with RD 50 40 10 10 leaves the box 50 40 190 90. The test for v >= 0
  // also refuses NaN.
  if (d.contains("CL")) {
    const auto rd = number_array_of(d, "RD");
    if (!rd || rd->size() != 4 || !std::all_of(rd->begin(), rd->end(), [](double v) { return v >= 0; }))
      return set_appearance(doc, ref);
    x0 += (*rd)[0], y0 += (*rd)[1], x1 -= (*rd)[2], y1 -= (*rd)[3];
  }
  double width = x1 - x0;
  // The negated form sends NaN and infinite widths here too. Since the width is x1 - x0 without
  // reordering, a Rect with its left and right swapped is also treated as degenerate.
  if (!(std::isfinite(width) && width >= 1)) {
    double widest = 0;
    std::string_view rest = text;
    while (true) {
      const std::size_t cut = rest.find('\n');
      std::string_view line = rest.substr(0, cut);
      // A carriage return is dropped only where a newline follows it; on the last line it stays
      // part of the text.
      if (!line.empty() && line.back() == '\r' && cut != std::string_view::npos)
        line.remove_suffix(1);
      widest = std::max(widest, folvex_fonts::helvetica_width(line, size));
      if (cut == std::string_view::npos)
        break;
      rest.remove_prefix(cut + 1);
    }
    // Natural width is the widest line plus the inset and 4 spare units, held between 40 and 300;
    // longer lines are wrapped below.
    width = std::clamp(inset + widest + 4, 40.0, 300.0);
  }
  // An inset larger than the box would make the wrapping width negative, so at least 1 is passed.
  // The line count is likewise at least 1, which keeps one line of height for empty text.
  const auto lines = folvex_fonts::wrap(text, size, std::max(width - inset, 1.0));
  const double count = static_cast<double>(std::max<std::size_t>(lines.size(), 1));
  // The top edge stays and the bottom moves. At size 12 with two lines and an inset of 6, the
  // bottom lies 28.8 + 6 + 2 = 36.8 below the top.
  const double left = std::min(x0, x1), top = std::max(y0, y1);
  return apply_text_box(doc, ref, {left, top - 1.2 * size * count - inset - 2, left + width, top},
                        meta);
}

} // namespace

// Only a bad address or an entry without a Subtype name gives no result. Any other missing or
// malformed entry leaves its property at a default, so damaged annotations can still be listed.
std::optional<Props> props(const Document &doc, std::size_t page, std::size_t index) {
  const auto found = detail::page_entries(doc, page, index);
  if (!found)
    return std::nullopt;
  const auto object = doc.resolve(found->entries[index]);
  const Dict *dict = object->dict_or_stream_dict();
  if (!dict || !dict->name("Subtype"))
    return std::nullopt;
  const Dict &d = *dict;
  Props p;
  p.subtype = props_subtype_text(d);
  // A text box takes its colour from the DA string. Other subtypes need exactly three numbers in
  // C; a grey or CMYK array leaves the colour unset here.
  if (p.subtype == "FreeText")
    p.colour = appearance::parse_da(d).colour;
  else if (const auto v = numbers_in(d, "C"); v.size() == 3)
    p.colour = Colour{v[0], v[1], v[2]};
  for (const std::string_view lined : {"Ink", "Line", "Square", "Circle", "Polygon", "PolyLine"})
    if (p.subtype == lined) {
      // 1 is the PDF default border width, kept when BS has no numeric W. Subtypes outside the
      // list get no width at all.
      p.width = 1;
      if (const Object *bs = d.get("BS"))
        if (const Dict *bs_dict = bs->dict_or_stream_dict())
          if (const Object *w = bs_dict->get("W"))
            if (const auto width = detail::number_of(*w))
              p.width = *width;
    }
  p.fill = fill_of(d);
  p.author = text_value(doc, d, "T").value_or("");
  p.subject = text_value(doc, d, "Subj").value_or("");
  p.modified = text_value(doc, d, "M");
  p.line_endings = line_endings_of(d).value_or(std::vector<LineEnding>{});
  if (const Object *ca = d.get("CA"))
    if (const auto value = detail::number_of(*ca))
      p.opacity = *value;
  // The appearance is built only to learn whether it can be; the result is thrown away. set_fill
  // makes the same test before it edits.
  p.restylable = appearance::build(d).has_value();
  if (const Object *f = d.get("F"))
    p.locked = (f->as_int().value_or(0) & flag_locked) != 0;
  p.fillable = fillable(p.subtype);
  if (p.subtype == "Text") {
    const auto name = d.name("Name");
    // A missing name and one that from_name does not know both fall back to Note.
    p.icon = (name ? NoteIcon::from_name(*name) : std::nullopt).value_or(NoteIcon::Note);
  }
  return p;
}

// The text is written to the dictionary first and the drawing follows. Only a text box shows its
// contents on the page, so only there are the rectangle and appearance redone.
std::expected<void, AnnotError> set_contents(Document &doc, std::size_t page, std::size_t index,
                                             std::string_view text, const Meta &meta) {
  auto edit = detail::edit_at(doc, page, index, false);
  if (!edit)
    return std::unexpected(edit.error());
  const ObjRef ref = edit->annot;
  Dict &d = edit->dict();
  const bool text_box = d.name("Subtype") == std::optional<std::string_view>("FreeText");
  d.set("Contents", Object(PdfString::text(text)));
  // RC holds a rich-text version of Contents. Left in place on other subtypes, it would still
  // carry the old text.
  if (text_box)
    rich_text(d);
  else
    d.remove("RC");
  touch(d, meta);
  // Must come before refit, which reads the annotation back from the document by reference.
  edit->store(doc);
  if (!text_box)
    return {};
  return refit(doc, ref, text, meta);
}

// An empty optional leaves that entry as it was; an empty string is a value and is written.
std::expected<void, AnnotError> set_info(Document &doc, std::size_t page, std::size_t index,
                                         const std::optional<std::string> &author,
                                         const std::optional<std::string> &subject,
                                         std::optional<NoteIcon> icon, const Meta &meta) {
  auto edit = detail::edit_at(doc, page, index);
  if (!edit)
    return std::unexpected(edit.error());
  const ObjRef ref = edit->annot;
  Dict &d = edit->dict();
  // Tested before the first set, so a refused icon does not leave a half-applied author or
  // subject.
  if (icon && d.name("Subtype") != std::optional<std::string_view>("Text"))
    return std::unexpected(AnnotError::invalid("only sticky notes have an icon"));
  if (author)
    d.set("T", Object(PdfString::text(*author)));
  if (subject)
    d.set("Subj", Object(PdfString::text(*subject)));
  if (icon)
    d.set("Name", Object::name(icon->name()));
  touch(d, meta);
  edit->store(doc);
  // Author and subject are not part of the drawing, so the appearance is rebuilt only for a new
  // icon.
  if (!icon)
    return {};
  return set_appearance(doc, ref);
}

// An empty fill removes the interior colour. All checks run before the dictionary is changed, and
// the edit is stored before set_appearance, which is given only the reference.
std::expected<void, AnnotError> set_fill(Document &doc, std::size_t page, std::size_t index,
                                         const std::optional<Colour> &fill, const Meta &meta) {
  auto edit = detail::edit_at(doc, page, index);
  if (!edit)
    return std::unexpected(edit.error());
  const ObjRef ref = edit->annot;
  Dict &d = edit->dict();
  const std::string subtype = props_subtype_text(d);
  if (!fillable(subtype))
    return std::unexpected(AnnotError::invalid("only rectangles, ovals and polygons can be filled"));
  // An annotation whose appearance cannot be built here is refused up front, because the fill
  // would be recorded in the dictionary and then could not be drawn.
  if (!appearance::build(d))
    return std::unexpected(AnnotError::cannot_restyle(subtype));
  if (fill && !std::all_of(fill->begin(), fill->end(), detail::usable))
    return std::unexpected(AnnotError::invalid("invalid fill colour"));
  if (fill)
    d.set("IC", rgb(*fill));
  else
    d.remove("IC");
  touch(d, meta);
  edit->store(doc);
  return set_appearance(doc, ref);
}

} // namespace folvex_annot
