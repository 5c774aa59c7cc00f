// Widget looks: reading a field's colours, border and font from its first widget, and writing a
// change of colours and border into a widget's /MK and /BS.
#include <string>
#include <vector>

#include "author_support.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"
#include "number_read.h"

namespace folvex_forms::author {

namespace {

namespace look_detail {

using support::Array;
using support::Dict;
using support::Document;
using support::Object;
using support::ObjRef;

// The colour of a list of numbers: gray, RGB or CMYK.
std::optional<Rgb> color_of_numbers(const std::vector<double> &v) {
  // The count of numbers alone decides the colour space. For CMYK each ink and black both darken:
  // 0 1 1 0 gives red (1, 0, 0), and with black at 0.5 it gives (0.5, 0, 0). Any other count, zero
  // included, is no colour.
  switch (v.size()) {
  case 1:
    return Rgb{v[0], v[0], v[0]};
  case 3:
    return Rgb{v[0], v[1], v[2]};
  case 4:
    return Rgb{(1 - v[0]) * (1 - v[3]), (1 - v[1]) * (1 - v[3]), (1 - v[2]) * (1 - v[3])};
  default:
    return std::nullopt;
  }
}

// The first widget's dictionary, or an empty one.
Dict first_widget(const Document &doc, const Field &field) {
  // A field without widgets reads as an empty dictionary, so every look-up on it falls back to a
  // default.
  if (field.widgets.empty())
    return {};
  return support::dict_at(doc, field.widgets.front().id);
}

// Stores a changed /MK or /BS: into the object an indirect entry names, else directly into the
// widget, which is read again so that an earlier store is kept.
std::expected<void, FormError> store_entry(Document &doc, ObjRef widget, std::string_view key,
                                           const Object *entry, Dict value) {
  // Writing into the referenced object keeps the widget's reference as it is. When several widgets
  // name the same object, the change shows on all of them.
  if (entry && entry->as_ref()) {
    const ObjRef r = *entry->as_ref();
    doc.set(r.num, r.gen, Object(std::move(value)));
    return {};
  }
  return support::rewrite(doc, widget, [&](Dict &d) { d.set(key, Object(std::move(value))); });
}

} // namespace look_detail

} // namespace

// These are the resource names that default appearance strings use; `look` recognises the same
// "TiRo" and "Cour" when it reads a string back.
std::string_view font_resource(FieldFont font) {
  switch (font) {
  case FieldFont::Times:
    return "TiRo";
  case FieldFont::Courier:
    return "Cour";
  default:
    return "Helv";
  }
}

// The one-letter names of the /S entry in /BS. `look` maps the letters back, so a style added here
// needs its case there too.
std::string_view style_name(BorderStyle style) {
  switch (style) {
  case BorderStyle::Dashed:
    return "D";
  case BorderStyle::Beveled:
    return "B";
  case BorderStyle::Inset:
    return "I";
  case BorderStyle::Underline:
    return "U";
  default:
    return "S";
  }
}

folvex_cos::object::Object rgb(const Rgb &color) {
  look_detail::Array a;
  for (double c : color)
    a.emplace_back(c);
  return look_detail::Object(std::move(a));
}

// Gives none for a missing entry, for one that is not an array and for an empty array, which in
// /MK means no colour. Items that are not numbers are skipped before the count picks the colour
// space.
std::optional<Rgb> rgb_of(const folvex_cos::document::Document &doc,
                          const folvex_cos::object::Object *object) {
  if (!object)
    return std::nullopt;
  const auto resolved = doc.resolve(*object);
  const auto *items = resolved->as_array();
  if (!items)
    return std::nullopt;
  std::vector<double> numbers;
  for (const auto &item : *items)
    if (item.kind() == look_detail::Object::Kind::Integer ||
        item.kind() == look_detail::Object::Kind::Real)
      numbers.push_back(*item.as_f64());
  return look_detail::color_of_numbers(numbers);
}

// Reads only the first widget, which stands for the whole field. Entries that are missing or of
// the wrong type leave the defaults of Look in place, so a damaged widget still yields a usable
// look.
Look look(const folvex_cos::document::Document &doc, const Field &field) {
  const look_detail::Dict w = look_detail::first_widget(doc, field);
  const look_detail::Dict mk = support::resolved_dict(doc, w.get("MK"));
  const look_detail::Dict bs = support::resolved_dict(doc, w.get("BS"));
  std::string da = field.da;
  // The widget's own /DA goes before the field's, by the same rule the drawing of appearances
  // follows.
  if (const auto *own = w.get("DA")) {
    const auto resolved = doc.resolve(*own);
    if (const auto *s = resolved->as_string())
      da = s->to_text();
  }
  const auto parsed = appearance::parse_da(da);
  Look out;
  std::vector<double> numbers;
  std::size_t i = 0;
  // Splits the colour operators at spaces and keeps the tokens that read as numbers. "0 0 1 rg"
  // leaves 0, 0 and 1, since "rg" is no number, and three numbers make blue.
  while (i < parsed.color.size()) {
    const std::size_t space = parsed.color.find(' ', i);
    const std::string_view token =
        std::string_view(parsed.color).substr(i, space == std::string::npos ? space : space - i);
    if (auto v = af::detail::read_decimal(token))
      numbers.push_back(*v);
    if (space == std::string::npos)
      break;
    i = space + 1;
  }
  // A string without a usable colour counts as black.
  out.text_color = look_detail::color_of_numbers(numbers).value_or(Rgb{0, 0, 0});
  out.border = rgb_of(doc, mk.get("BC"));
  out.background = rgb_of(doc, mk.get("BG"));
  if (const auto *width = bs.get("W")) {
    const auto resolved = doc.resolve(*width);
    if (resolved->kind() == look_detail::Object::Kind::Integer ||
        resolved->kind() == look_detail::Object::Kind::Real)
      out.border_width = *resolved->as_f64();
  }
  // Only a one-letter name is considered; "S" and unknown letters keep the default style.
  if (const auto style = bs.name("S"); style && style->size() == 1) {
    switch ((*style)[0]) {
    case 'B':
      out.border_style = BorderStyle::Beveled;
      break;
    case 'D':
      out.border_style = BorderStyle::Dashed;
      break;
    case 'I':
      out.border_style = BorderStyle::Inset;
      break;
    case 'U':
      out.border_style = BorderStyle::Underline;
      break;
    default:
      break;
    }
  }
  // Accepts the full font name as well as the resource name, since forms made elsewhere may use
  // either. Any other font leaves the default.
  if (parsed.font == "Times-Roman" || parsed.font == "TiRo")
    out.font = FieldFont::Times;
  else if (parsed.font == "Courier" || parsed.font == "Cour")
    out.font = FieldFont::Courier;
  return out;
}

CheckStyle check_style(const folvex_cos::document::Document &doc, const Field &field) {
  return CheckStyle::of_widget(doc, look_detail::first_widget(doc, field), field.kind);
}

// Stores the colours first and the border second, each only when the patch touches it. An error on
// the border therefore returns with the colours already in the document.
std::expected<void, FormError> patch_widget_look(folvex_cos::document::Document &doc,
                                                 folvex_cos::object::ObjRef widget,
                                                 const LookPatch &patch) {
  const bool colours = !patch.border.unchanged() || !patch.background.unchanged();
  const bool border = patch.border_width || patch.border_style;
  if (!colours && !border)
    return {};
  const auto object = doc.get(widget.num);
  const look_detail::Dict *wd = object->dict_or_stream_dict();
  if (!wd)
    return invalid("the widget is not a dictionary");
  // A copy, because storing /MK changes the document while the entries of `w` are still needed for
  // /BS.
  const look_detail::Dict w = *wd;
  if (colours) {
    // Starts from the present entries, so the keys the patch does not name, such as a button's
    // caption, are kept.
    look_detail::Dict mk = support::resolved_dict(doc, w.get("MK"));
    // A change has three outcomes: remove the key, set it to a colour, or leave it as it is when
    // neither is asked for.
    const auto apply = [&](const ColorChange &change, std::string_view key) {
      if (std::holds_alternative<ColorChange::Remove>(change.value))
        mk.remove(key);
      else if (const Rgb *c = change.set())
        mk.set(key, rgb(*c));
    };
    apply(patch.border, "BC");
    apply(patch.background, "BG");
    if (auto done = look_detail::store_entry(doc, widget, "MK", w.get("MK"), std::move(mk)); !done)
      return done;
  }
  if (border) {
    look_detail::Dict bs = support::resolved_dict(doc, w.get("BS"));
    if (patch.border_width)
      bs.set("W", look_detail::Object(*patch.border_width));
    if (patch.border_style) {
      bs.set("S", look_detail::Object::name(style_name(*patch.border_style)));
      // A dashed border gets a pattern of 3 on and 3 off only when the widget has none, so an
      // existing pattern survives.
      if (*patch.border_style == BorderStyle::Dashed && !bs.contains("D"))
        bs.set("D", look_detail::Object(look_detail::Array{look_detail::Object(3)}));
    }
    if (auto done = look_detail::store_entry(doc, widget, "BS", w.get("BS"), std::move(bs)); !done)
      return done;
  }
  return {};
}

} // namespace folvex_forms::author
