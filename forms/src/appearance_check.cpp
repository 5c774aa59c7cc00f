// Frames of widgets, and the on and off states of check boxes and radio buttons with their marks.
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "folvex/forms/appearance.h"

namespace folvex_forms::appearance {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

const Dict *resolved_dict(const Document &doc, const Dict &d, std::string_view key,
                          folvex_cos::document::SharedObject &hold) {
  const Object *entry = d.get(key);
  if (!entry)
    return nullptr;
  hold = doc.resolve(*entry);
  return hold->dict_or_stream_dict();
}

struct Point {
  double x, y;
};

std::string polygon(std::initializer_list<Point> points) {
  std::string out = "0 g\n";
  bool first = true;
  for (const Point &p : points) {
    out += fmt::format("{} {} {} ", n(p.x), n(p.y), first ? "m" : "l");
    first = false;
  }
  return out + "h f\n";
}

// A circle path of four Bézier quarters, ending where it began; the caller paints it.
std::string circle(double cx, double cy, double r) {
  const double k = 0.5523 * r;
  return fmt::format("{} {} m {} {} {} {} {} {} c {} {} {} {} {} {} c {} {} {} {} {} {} c "
                     "{} {} {} {} {} {} c ",
                     n(cx + r), n(cy), n(cx + r), n(cy + k), n(cx + k), n(cy + r), n(cx), n(cy + r),
                     n(cx - k), n(cy + r), n(cx - r), n(cy + k), n(cx - r), n(cy), n(cx - r),
                     n(cy - k), n(cx - k), n(cy - r), n(cx), n(cy - r), n(cx + k), n(cy - r),
                     n(cx + r), n(cy - k), n(cx + r), n(cy));
}

std::string mark(author::CheckStyle style, double cx, double cy, double m) {
  const double lw = std::max(0.1 * m, 1.0);
  switch (style.value) {
  case author::CheckStyle::Check:
    return fmt::format("0 G\n{} w 1 J 1 j\n{} {} m {} {} l {} {} l S\n", n(lw), n(cx - 0.28 * m),
                       n(cy), n(cx - 0.08 * m), n(cy - 0.22 * m), n(cx + 0.3 * m),
                       n(cy + 0.25 * m));
  case author::CheckStyle::Circle:
    return "0 g\n" + circle(cx, cy, 0.25 * m) + "f\n";
  case author::CheckStyle::Cross: {
    const double d = 0.25 * m;
    return fmt::format("0 G\n{} w 1 J\n{} {} m {} {} l S\n{} {} m {} {} l S\n", n(lw), n(cx - d),
                       n(cy - d), n(cx + d), n(cy + d), n(cx - d), n(cy + d), n(cx + d), n(cy - d));
  }
  case author::CheckStyle::Diamond: {
    const double s = 0.3 * m;
    return polygon({{cx, cy + s}, {cx + s, cy}, {cx, cy - s}, {cx - s, cy}});
  }
  case author::CheckStyle::Square: {
    const double s = 0.22 * m;
    return fmt::format("0 g\n{} {} {} {} re f\n", n(cx - s), n(cy - s), n(2 * s), n(2 * s));
  }
  case author::CheckStyle::Star: {
    const double big = 0.32 * m, small = 0.382 * big;
    std::string out = "0 g\n";
    for (int i = 0; i < 10; ++i) {
      const double angle = (90.0 + 36.0 * i) * std::numbers::pi / 180.0;
      const double radius = i % 2 == 0 ? big : small;
      out += fmt::format("{} {} {} ", n(cx + radius * std::cos(angle)),
                         n(cy + radius * std::sin(angle)), i == 0 ? "m" : "l");
    }
    return out + "h f\n";
  }
  }
  return {};
}

} // namespace

Frame frame(const Document &doc, const Dict &widget, double w, double h) {
  Frame out;
  folvex_cos::document::SharedObject mk_hold, bs_hold;
  const Dict *mk = resolved_dict(doc, widget, "MK", mk_hold);
  if (const auto bg = color_array(doc, mk, "BG"))
    out.content += fmt::format("{}\n0 0 {} {} re f\n", *bg, n(w), n(h));
  const Dict *bs = resolved_dict(doc, widget, "BS", bs_hold);
  double bw = 1;
  if (bs) {
    if (const Object *width = bs->get("W")) {
      const auto v = doc.resolve(*width);
      if (const auto f = v->as_f64(); f && !std::isnan(*f))
        bw = std::max(*f, 0.0);
    }
  }
  const auto bc = color_array(doc, mk, "BC");
  if (!bc || bw <= 0 || !std::isfinite(bw))
    return out;
  const std::string_view style = bs ? bs->name("S").value_or("S") : "S";
  const char letter = style.size() == 1 ? style[0] : 'S';
  const std::string stroke = stroke_op(*bc);
  if (letter == 'U') {
    out.content +=
        fmt::format("{}\n{} w\n0 {} m {} {} l S\n", stroke, n(bw), n(bw / 2), n(w), n(bw / 2));
    out.border = bw;
    return out;
  }
  out.content +=
      fmt::format("{}\n{} w\n{}{} {} {} {} re S\n[] 0 d\n", stroke, n(bw),
                  letter == 'D' ? "[3] 0 d\n" : "", n(bw / 2), n(bw / 2), n(w - bw), n(h - bw));
  out.border = bw;
  if (letter == 'B' || letter == 'I') {
    const char *first = letter == 'B' ? "1 g" : "0.5 g";
    const char *second = letter == 'B' ? "0.5 g" : "0.75 g";
    out.content +=
        fmt::format("{}\n{} {} m {} {} l {} {} l {} {} l {} {} l {} {} l f\n"
                    "{}\n{} {} m {} {} l {} {} l {} {} l {} {} l {} {} l f\n",
                    first, n(bw), n(bw), n(bw), n(h - bw), n(w - bw), n(h - bw), n(w - 2 * bw),
                    n(h - 2 * bw), n(2 * bw), n(h - 2 * bw), n(2 * bw), n(2 * bw), second,
                    n(w - bw), n(h - bw), n(w - bw), n(bw), n(bw), n(bw), n(2 * bw), n(2 * bw),
                    n(w - 2 * bw), n(2 * bw), n(w - 2 * bw), n(h - 2 * bw));
    out.border = 2 * bw;
  }
  return out;
}

namespace {

// A radio button's frame: its background and border as a circle inside the box, so that every
// reader draws it round (the dash of a dashed border is kept; other styles draw a plain ring).
Frame round_frame(const Document &doc, const Dict &widget, double w, double h) {
  Frame out;
  folvex_cos::document::SharedObject mk_hold, bs_hold;
  const Dict *mk = resolved_dict(doc, widget, "MK", mk_hold);
  const Dict *bs = resolved_dict(doc, widget, "BS", bs_hold);
  double bw = 1;
  if (bs)
    if (const Object *width = bs->get("W"))
      if (const auto f = doc.resolve(*width)->as_f64(); f && std::isfinite(*f))
        bw = std::max(*f, 0.0);
  const double cx = w / 2, cy = h / 2, r = std::max(std::min(w, h) / 2, 0.0);
  if (const auto bg = color_array(doc, mk, "BG"))
    out.content += fmt::format("{}\n{}f\n", *bg, circle(cx, cy, std::max(r - bw / 2, 0.0)));
  const auto bc = color_array(doc, mk, "BC");
  if (!bc || bw <= 0 || r <= bw / 2)
    return out;
  const bool dashed = bs && bs->name("S").value_or("S") == "D";
  out.content += fmt::format("{}\n{} w\n{}{}h S\n[] 0 d\n", stroke_op(*bc), n(bw),
                             dashed ? "[3] 0 d\n" : "", circle(cx, cy, r - bw / 2));
  out.border = bw;
  return out;
}

} // namespace

Dict check_box_states(Document &doc, const Widget &widget, FieldKind kind,
                      std::string_view on_state) {
  const auto object = doc.get(widget.id.num);
  static const Dict empty;
  const Dict *d = object->dict_or_stream_dict();
  const Dict &wd = d ? *d : empty;
  const FormBox box = widget_box(doc, wd, widget.rect);
  const Frame fr = kind == FieldKind::Radio ? round_frame(doc, wd, box.width, box.height)
                                            : frame(doc, wd, box.width, box.height);
  const double big_w = std::isfinite(widget.rect[2] - widget.rect[0])
                           ? std::max(widget.rect[2] - widget.rect[0], 1.0)
                           : 1.0;
  const double big_h = std::isfinite(widget.rect[3] - widget.rect[1])
                           ? std::max(widget.rect[3] - widget.rect[1], 1.0)
                           : 1.0;
  const double m = std::min(big_w, big_h);
  const auto style = author::CheckStyle::of_widget(doc, wd, kind);
  const auto state_stream = [&](std::string content) {
    Dict dict;
    dict.set("Type", Object::name("XObject"));
    dict.set("Subtype", Object::name("Form"));
    set_form_box(dict, box);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(content.data());
    return doc.add(
        Object(folvex_cos::object::Stream::flate(std::move(dict), {bytes, content.size()})));
  };
  const auto on = state_stream(fr.content + mark(style, box.width / 2, box.height / 2, m));
  const auto off = state_stream(fr.content);
  Dict states;
  states.set(name_bytes(on_state), Object(on));
  states.set("Off", Object(off));
  Dict ap;
  ap.set("N", Object(std::move(states)));
  return ap;
}

} // namespace folvex_forms::appearance

namespace folvex_forms::author {

CheckStyle CheckStyle::of_widget(const folvex_cos::document::Document &doc,
                                 const folvex_cos::object::Dict &widget, FieldKind kind) {
  const CheckStyle fallback{kind == FieldKind::Radio ? Circle : Check};
  const auto *mk_entry = widget.get("MK");
  if (!mk_entry)
    return fallback;
  const auto mk = doc.resolve(*mk_entry);
  const auto *d = mk->dict_or_stream_dict();
  if (!d || !d->get("CA"))
    return fallback;
  const auto ca = doc.resolve(*d->get("CA"));
  const auto *s = ca->as_string();
  if (!s)
    return fallback;
  const std::string text = s->to_text();
  if (text.size() != 1)
    return fallback;
  for (Value v : {Check, Circle, Cross, Diamond, Square, Star})
    if (code(CheckStyle{v})[0] == text[0])
      return CheckStyle{v};
  return fallback;
}

std::string_view CheckStyle::code(CheckStyle style) {
  switch (style.value) {
  case Check:
    return "4";
  case Circle:
    return "l";
  case Cross:
    return "8";
  case Diamond:
    return "u";
  case Square:
    return "n";
  case Star:
    return "H";
  }
  return "4";
}

} // namespace folvex_forms::author
