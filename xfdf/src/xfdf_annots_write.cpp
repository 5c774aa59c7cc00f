// Writing comments as XFDF elements: one line per comment, its entries as attributes and child
// elements in a fixed order.
#include <fmt/format.h>

#include <cmath>
#include <map>

#include "folvex/cos/utf8.h"
#include "folvex/model/pages.h"
#include "internal.h"
#include "xfdf_vocabulary.h"

namespace folvex_xfdf {

namespace {

// Only an integer or a real counts. An entry of another kind reads as missing, so its attribute is
// left out.
std::optional<double> number_value(const folvex_cos::document::Document &doc, const Dict &dict,
                                   std::string_view key) {
  const Object *value = dict.get(key);
  if (!value)
    return std::nullopt;
  const auto resolved = doc.resolve(*value);
  if (resolved->kind() != Object::Kind::Integer && resolved->kind() != Object::Kind::Real)
    return std::nullopt;
  return resolved->as_f64();
}

// A name in PDF is a run of bytes that need not be UTF-8; the lossy conversion makes it text fit
// for the XML output.
std::optional<std::string> name_value(const folvex_cos::document::Document &doc,
                                      const Object &value) {
  const auto resolved = doc.resolve(value);
  if (const auto name = resolved->as_name())
    return folvex_cos::utf8::lossy(*name);
  return std::nullopt;
}

std::string joined(const std::vector<double> &numbers, std::size_t from, std::size_t count) {
  std::string out;
  for (std::size_t i = from; i < from + count && i < numbers.size(); ++i) {
    if (i > from)
      out += ",";
    out += n(numbers[i]);
  }
  return out;
}

std::string hex_component(double v) {
  // NaN is caught here with the negatives, because converting it to an unsigned integer is
  // undefined. After clamping, 0.5 scales to 127.5, rounds to 128 and prints as 80.
  if (std::isnan(v) || v < 0)
    v = 0;
  if (v > 1)
    v = 1;
  const double scaled = std::min(255.0, std::round(v * 255));
  return fmt::format("{:02X}", static_cast<unsigned>(scaled));
}

// The count of numbers picks the colour space: 1 is grey, 3 is RGB and 4 is CMYK. CMYK 0 1 1 0
// gives red 1, green 0 and blue 0, so "#FF0000". Another count, including an empty array, gives no
// colour and the attribute is left out.
std::optional<std::string> colour(const std::vector<double> &c) {
  double r = 0, g = 0, b = 0;
  if (c.size() == 1) {
    r = g = b = c[0];
  } else if (c.size() == 3) {
    r = c[0], g = c[1], b = c[2];
  } else if (c.size() == 4) {
    r = (1 - c[0]) * (1 - c[3]);
    g = (1 - c[1]) * (1 - c[3]);
    b = (1 - c[2]) * (1 - c[3]);
  } else {
    return std::nullopt;
  }
  return "#" + hex_component(r) + hex_component(g) + hex_component(b);
}

// Points are joined as "1,2;3,4". An odd last number has no partner and is dropped.
std::string pairs_text(const std::vector<double> &numbers) {
  std::string out;
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
    if (i > 0)
      out += ";";
    out += n(numbers[i]) + "," + n(numbers[i + 1]);
  }
  return out;
}

// The value goes in as it is, so a caller with text from the document must pass it through esc
// first.
void attribute(std::string &out, std::string_view name, std::string_view value) {
  out += " ";
  out += name;
  out += "=\"";
  out += value;
  out += "\"";
}

// Attributes are appended while the start tag is still open, so everything that adds one must run
// before the ">" goes out. Values that are missing or of the wrong shape are left out and the
// element is still written. names holds the comment names of all pages, for inreplyto.
void write_element(const folvex_cos::document::Document &doc, const Dict &dict,
                   std::string_view element, std::size_t page,
                   const std::map<ObjRef, std::string> &names, std::string &out) {
  out += "<";
  out += element;
  attribute(out, "page", std::to_string(page));
  const auto rect = nums_of(doc, dict.get("Rect"));
  if (rect.size() == 4)
    attribute(out, "rect",
              fmt::format("{},{},{},{}", n(std::min(rect[0], rect[2])),
                          n(std::min(rect[1], rect[3])), n(std::max(rect[0], rect[2])),
                          n(std::max(rect[1], rect[3]))));
  // The reply type comes between the dates and the review state.
  const auto write_text = [&](std::string_view name, std::string_view key) {
    if (const auto text = detail::text_entry(doc, dict, key))
      attribute(out, name, esc(*text, true));
  };
  for (std::size_t i = 0; i < 5; ++i)
    write_text(detail::text_attributes[i].first, detail::text_attributes[i].second);
  write_text("replyType", "RT");
  for (std::size_t i = 5; i < detail::text_attributes.size(); ++i)
    write_text(detail::text_attributes[i].first, detail::text_attributes[i].second);
  write_text("icon", "Name");
  if (const auto flags = number_value(doc, dict, "F")) {
    const auto bits = static_cast<std::int64_t>(*flags);
    std::string words;
    // The words follow the order of the table, whatever the bits are. Bits without a word in the
    // table are not written.
    for (const auto &[word, bit] : detail::flag_words)
      if ((bits & bit) != 0)
        words += (words.empty() ? "" : ",") + std::string(word);
    if (!words.empty())
      attribute(out, "flags", words);
  }
  if (const auto c = colour(nums_of(doc, dict.get("C"))))
    attribute(out, "color", *c);
  if (const auto c = colour(nums_of(doc, dict.get("IC"))))
    attribute(out, "interior-color", *c);
  if (const auto opacity = number_value(doc, dict, "CA"))
    attribute(out, "opacity", n(*opacity));
  if (const Object *bs = dict.get("BS")) {
    const auto border = doc.resolve(*bs);
    if (const Dict *bd = border->as_dict())
      if (const Object *w = bd->get("W"); w && w->as_f64())
        attribute(out, "width", n(*w->as_f64()));
  }
  if (const auto quads = nums_of(doc, dict.get("QuadPoints")); !quads.empty())
    attribute(out, "coords", joined(quads, 0, quads.size()));
  if (const auto line = nums_of(doc, dict.get("L")); line.size() == 4) {
    attribute(out, "start", joined(line, 0, 2));
    attribute(out, "end", joined(line, 2, 2));
  }
  const Object *le = dict.get("LE");
  // Kept for two uses: an array of two names gives head and tail here, and a single name gives the
  // head of a callout further down.
  const auto le_value = le ? doc.resolve(*le) : nullptr;
  if (le_value && le_value->as_array() && le_value->as_array()->size() == 2) {
    const auto &ends = *le_value->as_array();
    attribute(out, "head", esc(name_value(doc, ends[0]).value_or("None"), true));
    attribute(out, "tail", esc(name_value(doc, ends[1]).value_or("None"), true));
  }
  // Fringe and intent are written only with a callout of two or three points, which is also the
  // only case in which read_callout reads them.
  if (const auto callout = nums_of(doc, dict.get("CL"));
      callout.size() == 4 || callout.size() == 6) {
    attribute(out, "callout", joined(callout, 0, callout.size()));
    if (const auto fringe = nums_of(doc, dict.get("RD")); fringe.size() == 4)
      attribute(out, "fringe", joined(fringe, 0, 4));
    if (const Object *it = dict.get("IT"))
      if (const auto intent = name_value(doc, *it))
        attribute(out, "intent", esc(*intent, true));
    // LE can't be both an array and a name, so head is written at most once; a second one would
    // make the XML malformed. The name was just checked, so name_value has a result to take.
    if (le_value && le_value->as_name())
      attribute(out, "head", esc(*name_value(doc, *le_value), true));
  }
  // Needs the raw reference, not the resolved object, since names is keyed by reference. A parent
  // with no recorded name gives no inreplyto, and the reply is written as an ordinary comment.
  if (const Object *irt = dict.get("IRT"))
    if (const auto ref = irt->as_ref())
      if (const auto found = names.find(*ref); found != names.end())
        attribute(out, "inreplyto", esc(found->second, true));
  // One call gives both parts: the file attribute goes straight into the open start tag, and the
  // data element waits in file_data until the other children are written.
  std::string file_data;
  detail::write_attached_file(doc, dict, out, file_data);
  out += ">";

  if (const auto contents = detail::text_entry(doc, dict, "Contents"))
    out += "<contents>" + esc(*contents) + "</contents>";
  if (const auto da = detail::text_entry(doc, dict, "DA"))
    out += "<defaultappearance>" + esc(*da) + "</defaultappearance>";
  if (const Object *ink = dict.get("InkList")) {
    const auto strokes = doc.resolve(*ink);
    // An empty InkList writes no element at all. A stroke without a full point still writes an
    // empty gesture.
    if (const auto *array = strokes->as_array(); array && !array->empty()) {
      out += "<inklist>";
      for (const Object &stroke : *array)
        out += "<gesture>" + pairs_text(nums_of(doc, &stroke)) + "</gesture>";
      out += "</inklist>";
    }
  }
  if (const auto vertices = nums_of(doc, dict.get("Vertices")); vertices.size() >= 2)
    out += "<vertices>" + pairs_text(vertices) + "</vertices>";
  out += file_data;
  if (const Object *popup = dict.get("Popup")) {
    const auto object = doc.resolve(*popup);
    if (const Dict *pd = object->as_dict())
      if (const auto prect = nums_of(doc, pd->get("Rect")); prect.size() == 4) {
        const Object *open = pd->get("Open");
        // Only a direct boolean true counts as open; a missing or other value is written as "no".
        // The page is that of the comment, not looked up for the pop-up.
        const bool is_open = open && open->as_bool() == std::optional<bool>(true);
        out += fmt::format("<popup page=\"{}\" rect=\"{}\" open=\"{}\"/>", page,
                           joined(prect, 0, 4), is_open ? "yes" : "no");
      }
  }
  out += "</";
  out += element;
  out += ">\n";
}

} // namespace

// At most four decimals, without an exponent, and "0" for NaN and infinity, which have no form in
// XFDF numbers.
std::string n(double value) {
  if (!std::isfinite(value))
    return "0";
  std::string out = fmt::format("{:.4f}", value);
  // The decimal point stops this loop, so zeros of the whole part are kept: 100 goes from
  // "100.0000" to "100." and then "100", and 12.5 becomes "12.5".
  while (out.ends_with('0'))
    out.pop_back();
  if (out.ends_with('.'))
    out.pop_back();
  // A tiny negative such as -0.00001 prints as "-0.0000" and is stripped to "-0".
  if (out == "-0")
    out = "0";
  return out;
}

// Goes over the pages twice. Names are gathered from all pages first, because a reply can point to
// a comment that comes later, and its inreplyto needs that comment's name when the reply is
// written.
void xfdf_annots(const folvex_cos::document::Document &doc, std::string &out) {
  const auto pages = folvex_model::pages::pages(doc);
  std::vector<const Array *> lists;
  // One holder for each page keeps the resolved arrays alive, as lists has only pointers into
  // them. Both stay in step with pages by index, with null for a page without comments.
  std::vector<folvex_cos::document::SharedObject> held(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i)
    lists.push_back(detail::page_annots(doc, pages[i].dict, held[i]));
  std::map<ObjRef, std::string> names;
  for (const auto *list : lists) {
    if (!list)
      continue;
    for (const Object &element : *list)
      if (const auto ref = element.as_ref()) {
        const auto object = doc.get(ref->num);
        if (const Dict *dict = detail::dict_of(*object))
          if (auto name = text_of(doc, *dict))
            names.emplace(*ref, std::move(*name));
      }
  }
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (!lists[i])
      continue;
    for (const Object &element : *lists[i]) {
      const auto object = doc.resolve(element);
      const Dict *dict = detail::dict_of(*object);
      if (!dict)
        continue;
      const auto subtype = dict->name("Subtype");
      if (!subtype)
        continue;
      for (const auto &s : detail::subtypes)
        if (s.pdf == *subtype) {
          // i is the zero-based page index, the same numbering page_number reads back.
          write_element(doc, *dict, s.element, i, names, out);
          break;
        }
    }
  }
}

} // namespace folvex_xfdf
