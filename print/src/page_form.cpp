// Page forms: the page's content between q and Q, then each printing annotation's normal
// appearance scaled into its rectangle.
#include "page_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/print/impose.h"

namespace folvex_print::detail {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The numbers of an array (integers and reals; other items skipped), none unless exactly `count`.
template <std::size_t count>
std::optional<std::array<double, count>> numbers_of(const Document& doc, const Object* value) {
  if (!value) return std::nullopt;
  const auto resolved = doc.resolve(*value);
  const Array* items = resolved->as_array();
  if (!items) return std::nullopt;
  std::array<double, count> out{};
  std::size_t found = 0;
  for (const Object& item : *items) {
    const auto number = item.as_f64();
    if (!number) continue;
    // A number beyond the last slot ends the read before out is written past its end, so five
    // numbers are refused for a count of 4 rather than cut short.
    if (found == count) return std::nullopt;
    out[found++] = *number;
  }
  if (found != count) return std::nullopt;
  return out;
}

// Entries of the value when it resolves to a dictionary, else none.
Dict dict_entries(const Document& doc, const Object* value) {
  if (!value) return {};
  const auto resolved = doc.resolve(*value);
  if (const Dict* dict = resolved->as_dict()) return *dict;
  return {};
}

// The decoded content streams of the page, in order; unreadable ones are left out.
std::optional<std::string> page_content(const Document& doc, const Dict& page) {
  const Object* contents = page.get("Contents");
  if (!contents) return std::nullopt;
  const auto resolved = doc.resolve(*contents);
  // A single stream becomes a list of one, kept as the unresolved value so that a reference takes
  // the same loading path as the items of an array.
  std::vector<Object> elements;
  if (const Array* items = resolved->as_array())
    elements = *items;
  else
    elements.push_back(*contents);
  std::string out;
  bool any = false;
  for (const Object& element : elements) {
    folvex_cos::document::SharedObject loaded;
    if (const auto ref = element.as_ref()) {
      auto got = doc.try_get(ref->num);
      if (!got) continue;
      loaded = *got;
    } else {
      loaded = doc.resolve(element);
    }
    const auto* stream = loaded->as_stream();
    if (!stream) continue;
    auto data = stream->decoded_within(max_stream_decode);
    if (!data) continue;
    out.append(data->begin(), data->end());
    // The line end keeps the last token of one stream apart from the first of the next: "1 0"
    // followed by "0 rg" would otherwise read as "1 00 rg".
    out += '\n';
    any = true;
  }
  if (!any) return std::nullopt;
  return out;
}

// An appearance with the scale and shift that place it. add_page_form writes them as "sx 0 0 sy tx
// ty cm", so any rotation comes from the appearance's own Matrix.
struct Drawn {
  ObjRef appearance;
  std::array<double, 4> cm;  // sx sy tx ty
};

// The normal appearance of the annotation fitted to its rectangle, or none.
std::optional<Drawn> appearance_of(const Document& doc, const Dict& annotation) {
  const auto rect = numbers_of<4>(doc, annotation.get("Rect"));
  if (!rect) return std::nullopt;
  // Rect may name its corners in either order. Sorting them keeps both scales from going negative,
  // which would mirror the appearance.
  const double x0 = std::min((*rect)[0], (*rect)[2]);
  const double x1 = std::max((*rect)[0], (*rect)[2]);
  const double y0 = std::min((*rect)[1], (*rect)[3]);
  const double y1 = std::max((*rect)[1], (*rect)[3]);

  const Dict ap = dict_entries(doc, annotation.get("AP"));
  const Object* normal = ap.get("N");
  if (!normal) return std::nullopt;
  std::optional<ObjRef> chosen;
  const auto resolved = doc.resolve(*normal);
  if (resolved->as_stream()) {
    chosen = normal->as_ref();  // a direct stream has no reference to draw
  } else if (const Dict* states = resolved->as_dict()) {
    // N may hold one stream per state, and AS names the one to draw. A state without an entry,
    // often the unchecked state of a box, leaves chosen empty and nothing is drawn.
    const auto state = annotation.name("AS");
    if (!state) return std::nullopt;
    const Object* entry = states->get(*state);
    if (entry) chosen = entry->as_ref();
  }
  if (!chosen) return std::nullopt;
  const auto stream_object = doc.get(chosen->num);
  const auto* stream = stream_object->as_stream();
  if (!stream) return std::nullopt;

  const auto bbox = numbers_of<4>(doc, stream->dict.get("BBox"));
  if (!bbox) return std::nullopt;
  // The identity, which stays in force when Matrix is missing or does not hold exactly six
  // numbers.
  std::array<double, 6> m{1, 0, 0, 1, 0, 0};
  if (const auto matrix = numbers_of<6>(doc, stream->dict.get("Matrix"))) m = *matrix;
  // All four corners go through the matrix, because a rotation changes which of them are the
  // extremes. BBox 0 0 10 20 under Matrix 0 1 -1 0 0 0 spans x from -20 to 0 and y from 0 to 10.
  double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
  for (const auto& [x, y] : {std::pair{(*bbox)[0], (*bbox)[1]}, std::pair{(*bbox)[2], (*bbox)[1]},
                             std::pair{(*bbox)[0], (*bbox)[3]}, std::pair{(*bbox)[2], (*bbox)[3]}}) {
    const double tx = m[0] * x + m[2] * y + m[4];
    const double ty = m[1] * x + m[3] * y + m[5];
    bx0 = std::min(bx0, tx);
    by0 = std::min(by0, ty);
    bx1 = std::max(bx1, tx);
    by1 = std::max(by1, ty);
  }
  const double bw = bx1 - bx0;
  const double bh = by1 - by0;
  // The negated form also turns away a NaN, which "<= 0" would let through, and keeps the
  // divisions below from dividing by zero.
  if (!(bw > 0) || !(bh > 0)) return std::nullopt;
  const double sx = (x1 - x0) / bw;
  const double sy = (y1 - y0) / bh;
  // Do applies the form's Matrix itself, so cm has to map just the transformed box. With bx0 -20,
  // bw 20 and a Rect from x 100 to 140, sx is 2 and tx is 140: -20 lands on 100 and 0 on 140.
  return Drawn{*chosen, {sx, sy, x0 - sx * bx0, y0 - sy * by0}};
}

}  // namespace

bool annotation_prints(const Dict& annotation, Content content) {
  const Object* flags_value = annotation.get("F");
  const std::int64_t flags = flags_value ? flags_value->as_int().value_or(0) : 0;
  // In a PDF, 4 is the Print flag and 2 the Hidden flag: F 4 passes, while 6 and a missing F, read
  // as 0, do not.
  if ((flags & 4) == 0 || (flags & 2) != 0) return false;
  const auto subtype = annotation.name("Subtype");
  // Form fields print with any content choice, and under FormFieldsOnly nothing else gets past the
  // tests below.
  if (subtype == "Widget") return true;
  if (subtype == "Link" || subtype == "Popup") return false;
  if (subtype == "Stamp")
    return content == Content::DocumentAndMarkups || content == Content::DocumentAndStamps;
  return content == Content::DocumentAndMarkups;
}

ObjRef add_page_form(Document& doc, const folvex_model::pages::Page& page, Content content) {
  Dict resources = dict_entries(doc, page.dict.get("Resources"));
  std::string body;
  if (content != Content::FormFieldsOnly) {
    // Without the Q, a clip or matrix left by the page's content would also act on the appearances
    // appended after it.
    if (auto streams = page_content(doc, page.dict)) body = "q\n" + *streams + "\nQ\n";
  }

  Dict xobjects = dict_entries(doc, resources.get("XObject"));
  // The dictionaries are copied out because the loaded object behind each pointer is held for one
  // turn of the loop.
  std::vector<Dict> annotations;
  if (const Object* annots = page.dict.get("Annots")) {
    const auto list = doc.resolve(*annots);
    if (const Array* items = list->as_array()) {
      for (const Object& item : *items) {
        const auto fetched = doc.resolve(item);
        if (const Dict* annotation = fetched->as_dict()) annotations.push_back(*annotation);
      }
    }
  }
  std::size_t drawn_count = 0;
  for (const Dict& annotation : annotations) {
    if (!annotation_prints(annotation, content)) continue;
    const auto drawn = appearance_of(doc, annotation);
    if (!drawn) continue;
    // The counter moves on drawn annotations alone, so two drawn ones with a skipped one between
    // them are named with 0 and 1.
    const std::string name = fmt::format("{}{}", appearance_prefix, drawn_count++);
    body += fmt::format("q {} 0 0 {} {} {} cm /{} Do Q\n", n(drawn->cm[0]), n(drawn->cm[1]),
                        n(drawn->cm[2]), n(drawn->cm[3]), name);
    xobjects.set(name, Object(drawn->appearance));
  }
  // The set starts from the page's own XObject entries, so the names its content uses still
  // resolve after this replaces the dictionary.
  if (!xobjects.empty()) resources.set("XObject", Object(std::move(xobjects)));

  // The form gets no Matrix, so its space is the page's own: Rect values apply unshifted, and the
  // crop box as BBox clips what lies outside it.
  const auto crop = page.crop(doc);
  Dict form;
  form.set("Type", Object::name("XObject"));
  form.set("Subtype", Object::name("Form"));
  form.set("BBox", Object(Array{Object(crop.x0), Object(crop.y0), Object(crop.x1), Object(crop.y1)}));
  form.set("Resources", Object(std::move(resources)));
  if (const Object* group = page.dict.get("Group")) form.set("Group", *group);
  const auto* data = reinterpret_cast<const std::uint8_t*>(body.data());
  return doc.add(Object(folvex_cos::object::Stream::flate(std::move(form), {data, body.size()})));
}

}  // namespace folvex_print::detail
