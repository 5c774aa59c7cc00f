// Redrawing authored fields: every widget of a field gets a fresh normal appearance by the
// field's kind; push buttons (frame, icon, caption) and signature fields (frame) are drawn here,
// and an image already in the document becomes a push button's icon.
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <string>

#include "author_support.h"
#include "folvex/fonts/text.h"
#include "folvex/forms/appearance.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"
#include "folvex/forms/write.h"

namespace folvex_forms::author {

namespace {

namespace redraw_detail {

using support::Array;
using support::Dict;
using support::Document;
using support::Object;
using support::ObjRef;

// Lower bound for the caption size that push_button_form works out from the box height, so a very
// low button still gets text of size 4.
constexpr double min_caption = 4;  // smaller captions cannot be read
constexpr double max_caption = 14; // larger ones crowd the frame

// The numeric readings below dereference as_f64() only after this test or an equal check of the
// kind, so a name or a reference in an array is never read as a number.
bool is_number(const Object &o) {
  return o.kind() == Object::Kind::Integer || o.kind() == Object::Kind::Real;
}

// The text of a colour stored directly as three numbers; none for any other form.
std::optional<std::string> rgb_text(const Dict &mk, std::string_view key) {
  const Object *entry = mk.get(key);
  const Array *items = entry ? entry->as_array() : nullptr;
  if (!items)
    return std::nullopt;
  // The three-number test comes after the entries are gathered, so one number (grey) or four
  // (CMYK) gives no colour, and frame_only then leaves out that part of the frame.
  std::vector<double> v;
  for (const auto &item : *items)
    if (is_number(item))
      v.push_back(*item.as_f64());
  if (v.size() != 3)
    return std::nullopt;
  return fmt::format("{} {} {}", appearance::n(v[0]), appearance::n(v[1]), appearance::n(v[2]));
}

// A /TP of exactly 1: the icon alone.
bool icon_only(const Document &doc, const Dict &mk) {
  const Object *tp = mk.get("TP");
  if (!tp)
    return false;
  // The value is resolved first, so a /TP stored as a reference counts too. Integer 1 and real 1.0
  // both match; any other kind means the caption is drawn.
  const auto v = doc.resolve(*tp);
  if (v->kind() == Object::Kind::Integer)
    return *v->as_int() == 1;
  if (v->kind() == Object::Kind::Real)
    return *v->as_f64() == 1.0;
  return false;
}

// The push button's normal appearance: frame, then icon, then caption.
Object push_button_form(const Document &doc, const Widget &widget) {
  // Later operators paint over earlier ones, so the frame has to be the first content; icon and
  // caption are appended to the same string.
  auto [content, box] = frame_only(doc, widget);
  const double w = box.width, h = box.height;
  const Dict wd = support::dict_at(doc, widget.id);
  const Dict mk = support::resolved_dict(doc, wd.get("MK"));
  std::optional<std::string> caption;
  // Only a string becomes a caption. A missing /CA or one of another kind leaves the optional
  // empty, and the button is drawn without text.
  if (const Object *ca = mk.get("CA")) {
    const auto v = doc.resolve(*ca);
    if (const auto *s = v->as_string())
      caption = s->to_text();
  }
  Dict resources;
  Dict fonts;
  // The name Helv must match the /Helv in the Tf operator below, or the caption would have no font
  // to refer to.
  fonts.set("Helv", Object(support::type1_font("Helvetica")));
  resources.set("Font", Object(std::move(fonts)));
  if (const Object *icon = mk.get("I"); icon && icon->as_ref()) {
    const ObjRef ref = *icon->as_ref();
    // The pointers stream, bbox and b all lead into target, so target has to stay in scope until
    // the four numbers are read.
    const auto target = doc.get(ref.num);
    const auto *stream = target->as_stream();
    const Object *bbox = stream ? stream->dict.get("BBox") : nullptr;
    const Array *b = bbox ? bbox->as_array() : nullptr;
    if (b && b->size() == 4 && std::all_of(b->begin(), b->end(), is_number)) {
      const double x1 = *(*b)[0].as_f64(), y1 = *(*b)[1].as_f64();
      const double x2 = *(*b)[2].as_f64(), y2 = *(*b)[3].as_f64();
      // A box without positive width and height is skipped, which also keeps the divisions below
      // away from zero.
      if (x2 > x1 && y2 > y1) {
        // The smaller ratio keeps the icon's proportions and leaves at least one unit free on each
        // side. A 100 by 20 button with a 50 by 50 icon gives min(98/50, 18/50) = 0.36, so the
        // icon is drawn 18 by 18.
        double s = std::min((w - 2) / (x2 - x1), (h - 2) / (y2 - y1));
        // A button narrower or lower than two units gives a negative scale, which would mirror the
        // icon; it is set to 0 instead. The negated test catches a NaN as well.
        if (!(s > 0))
          s = 0;
        // Centres the scaled icon, then takes off the scaled origin of its /BBox, so a box that
        // does not start at 0 is still centred. In the 100 by 20 example with origin 0, tx is (100
        // - 18) / 2 = 41 and ty is 1.
        const double tx = (w - (x2 - x1) * s) / 2 - x1 * s;
        const double ty = (h - (y2 - y1) * s) / 2 - y1 * s;
        // The q and Q pair confines the matrix to the icon; without it the caption would be scaled
        // and shifted too.
        content += fmt::format("q {:.6f} 0 0 {:.6f} {:.3f} {:.3f} cm /Icon Do Q\n", s, s, tx, ty);
        Dict xobjects;
        xobjects.set("Icon", Object(ref));
        resources.set("XObject", Object(std::move(xobjects)));
      }
    }
  }
  if (caption && !caption->empty() && !icon_only(doc, mk)) {
    // The size follows the height within the two bounds: height 20 gives 9.6, height 40 would give
    // 21.6 and is held at 14, height 8 would give 2.4 and is raised to 4.
    const double size = std::clamp((h - 4) * 0.6, min_caption, max_caption);
    const double width = folvex_fonts::helvetica_width(*caption, size);
    // Centres the text by its measured width, and counts its height as 0.7 of the size: at height
    // 20 and size 9.6 the baseline is at (20 - 6.72) / 2 = 6.64. A caption wider than the button
    // gets a negative x and runs over both sides equally.
    const double x = (w - width) / 2, y = (h - 0.7 * size) / 2;
    content += fmt::format("BT /Helv {:.2f} Tf 0 g 1 0 0 1 {:.3f} {:.3f} Tm ", size, x, y);
    // The bytes have to be in WinAnsi because type1_font declares that encoding for Helv.
    content += folvex_fonts::literal(folvex_fonts::win_ansi(*caption));
    content += " Tj ET\n";
  }
  return Object(form_stream(box, std::move(content), std::move(resources)));
}

} // namespace redraw_detail

} // namespace

std::pair<std::string, appearance::FormBox> frame_only(const folvex_cos::document::Document &doc,
                                                       const Widget &widget) {
  const redraw_detail::Dict wd = support::dict_at(doc, widget.id);
  const appearance::FormBox box = appearance::widget_box(doc, wd, widget.rect);
  std::string content;
  const redraw_detail::Object *mk_entry = wd.get("MK");
  const redraw_detail::Dict *mk = mk_entry ? mk_entry->dict_or_stream_dict() : nullptr;
  // Without a dictionary here the content stays empty, but the box is still returned, so callers
  // can build a form from it in either case.
  if (mk) {
    if (auto bg = redraw_detail::rgb_text(*mk, "BG"))
      content += fmt::format("{} rg 0 0 {:.3f} {:.3f} re f\n", *bg, box.width, box.height);
    // The border follows the background so that the fill cannot cover it. A line one unit wide is
    // centred on its path, so the path is inset by 0.5: a 100 by 20 box gives 0.5 0.5 99 19, and
    // the stroke ends exactly at the box edge.
    if (auto bc = redraw_detail::rgb_text(*mk, "BC"))
      content +=
          fmt::format("{} RG 1 w 0.5 0.5 {:.3f} {:.3f} re S\n", *bc, box.width - 1, box.height - 1);
  }
  return {std::move(content), box};
}

std::expected<void, FormError> redraw_field(folvex_cos::document::Document &doc,
                                            std::string_view name) {
  const auto field = support::find_field(fields_with_adopted(doc), name);
  if (!field)
    return std::unexpected(FormError::no_field(std::string(name)));
  return support::redraw_listed(doc, *field);
}

std::expected<void, FormError> redraw_listed(folvex_cos::document::Document &doc,
                                             const Field &field) {
  return support::redraw_listed(doc, field);
}

std::expected<void, FormError> support::redraw_listed(folvex_cos::document::Document &doc,
                                                      const Field &listed) {
  const appearance::FaceBatch faces(doc);
  const Field *field = &listed;
  for (const Widget &widget : field->widgets) {
    redraw_detail::Dict entries;
    switch (field->kind) {
    case FieldKind::Text:
    case FieldKind::Combo:
    case FieldKind::List: {
      // The field's values go to each of its widgets, so widgets of one field show the same
      // content in their own boxes.
      auto stream = appearance::field_appearance_as(doc, *field, widget, field->values, true);
      entries.set("N", redraw_detail::Object(doc.add(redraw_detail::Object(std::move(stream)))));
      break;
    }
    case FieldKind::CheckBox:
    case FieldKind::Radio:
      // These kinds get their complete set of entries from check_box_states rather than a single
      // /N form; a widget without an on state of its own uses Yes.
      entries =
          appearance::check_box_states(doc, widget, field->kind, widget.on_state.value_or("Yes"));
      break;
    case FieldKind::PushButton:
      entries.set("N",
                  redraw_detail::Object(doc.add(redraw_detail::push_button_form(doc, widget))));
      break;
    case FieldKind::Signature: {
      // A signature field gets just the frame, with no fonts or images, so its resources are
      // empty.
      auto [content, box] = frame_only(doc, widget);
      auto form = form_stream(box, std::move(content), {});
      entries.set("N", redraw_detail::Object(doc.add(redraw_detail::Object(std::move(form)))));
      break;
    }
    }
    redraw_detail::Dict ap = merged_appearance(doc, widget.id, entries);
    // Stops at the first widget that cannot be rewritten. Widgets handled before it keep their new
    // appearance, as nothing is rolled back here.
    if (auto done = support::rewrite(
            doc, widget.id,
            [&](redraw_detail::Dict &d) { d.set("AP", redraw_detail::Object(ap)); });
        !done)
      return done;
  }
  return {};
}

std::expected<void, FormError> set_button_icon(folvex_cos::document::Document &doc,
                                               std::string_view name,
                                               folvex_cos::object::ObjRef image,
                                               std::uint32_t width, std::uint32_t height) {
  const auto field = support::find_field(fields_with_adopted(doc), name);
  if (!field)
    return std::unexpected(FormError::no_field(std::string(name)));
  if (field->kind != FieldKind::PushButton)
    return invalid(fmt::format("{} is not a button or image field", name));
  // A size of 0 becomes 1, since push_button_form draws an icon only if its box has positive width
  // and height.
  const double w = std::max(1.0, static_cast<double>(width));
  const double h = std::max(1.0, static_cast<double>(height));
  redraw_detail::Dict xobjects;
  xobjects.set("Im0", redraw_detail::Object(image));
  redraw_detail::Dict resources;
  resources.set("XObject", redraw_detail::Object(std::move(xobjects)));
  // An image is painted into the unit square, so the matrix stretches it to the form's size: 640
  // by 480 gives 640 0 0 480 0 0 cm.
  const auto content = fmt::format("q {:.0f} 0 0 {:.0f} 0 0 cm /Im0 Do Q", w, h);
  auto form = form_stream(appearance::FormBox{std::nullopt, w, h}, content, std::move(resources));
  // The form is added once, and the widgets of the field all refer to this same object.
  const auto icon = doc.add(redraw_detail::Object(std::move(form)));
  for (const Widget &widget : field->widgets) {
    const redraw_detail::Dict wd = support::dict_at(doc, widget.id);
    redraw_detail::Dict mk = support::resolved_dict(doc, wd.get("MK"));
    // The change is made on a copy and stored directly in the widget, so an /MK object that other
    // widgets refer to is left as it was.
    mk.set("I", redraw_detail::Object(icon));
    // Icon alone is only the default; a button that already has a /TP keeps it, and with it the
    // choice whether its caption shows.
    if (!mk.contains("TP"))
      mk.set("TP", redraw_detail::Object(1));
    if (auto done = support::rewrite(
            doc, widget.id,
            [&](redraw_detail::Dict &d) { d.set("MK", redraw_detail::Object(mk)); });
        !done)
      return done;
  }
  // The redraw comes last because push_button_form reads the icon from the widget's stored /MK,
  // which the loop has just written.
  return redraw_field(doc, name);
}

} // namespace folvex_forms::author
