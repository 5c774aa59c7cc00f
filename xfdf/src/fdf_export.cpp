// Writing form values and comments as an FDF file: one body object, one object per comment, a
// cross-reference table and a trailer.
#include <fmt/format.h>

#include <map>

#include "folvex/cos/serialize.h"
#include "folvex/forms/read.h"
#include "folvex/model/pages.h"
#include "internal.h"

namespace folvex_xfdf {

namespace {

// Turns a document's form values and comments into the text of an FDF file. export_fdf gathers the
// fields into the body object and takes the comments from collect, which copies their dictionaries
// page by page. Each comment is given an object number before prepared rewrites any of them, so
// that a reply can name a target that comes later in the list. The byte offset of each object is
// noted while the text is joined, and the cross-reference table is written from those offsets at
// the end.
std::string serialized(const Object &object) {
  folvex_cos::bytes::Buffer out;
  folvex_cos::writer::serialize(object, out);
  return {out.begin(), out.end()};
}

// The form of /V follows the kind of field. Check boxes and radio groups give a name, "Off" when
// there is no value. A list with two or more values gives an array of strings. The rest give one
// string, so a list holding just "a" is written as a string, and a field without values as an
// empty one.
std::string field_value(const folvex_forms::Field &field, const std::vector<std::string> &values) {
  using K = folvex_forms::FieldKind;
  if (field.kind == K::CheckBox || field.kind == K::Radio)
    return serialized(Object::name(folvex_forms::name_bytes(values.empty() ? "Off" : values[0])));
  if (field.kind == K::List && values.size() > 1) {
    Array strings;
    for (const auto &v : values)
      strings.emplace_back(PdfString::text(v));
    return serialized(Object(std::move(strings)));
  }
  return pdf_string(values.empty() ? std::string_view() : std::string_view(values[0]));
}

// One comment as found on its page. The dictionary is a copy, so that prepared can change it while
// the document stays as it is; ref is empty for a comment written directly in the /Annots array;
// page counts from zero.
struct Collected {
  std::optional<ObjRef> ref;
  Dict dict;
  std::size_t page = 0;
};

std::vector<Collected> collect(const folvex_cos::document::Document &doc) {
  std::vector<Collected> out;
  const auto pages = folvex_model::pages::pages(doc);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    folvex_cos::document::SharedObject holder;
    const Array *array = detail::page_annots(doc, pages[i].dict, holder);
    if (!array)
      continue;
    for (const Object &element : *array) {
      const auto ref = element.as_ref();
      const auto object = ref ? doc.get(ref->num) : doc.resolve(element);
      const Dict *dict = detail::dict_of(*object);
      if (!dict)
        continue;
      const auto subtype = dict->name("Subtype");
      if (!subtype || !detail::is_exchanged_subtype(*subtype))
        continue;
      out.push_back({ref, *dict, i});
    }
  }
  return out;
}

// The dictionary as the file carries it: links to other objects of the document cut, direct
// values copied one level, the reply kept when its target travels too.
Dict prepared(const folvex_cos::document::Document &doc, Dict dict, std::size_t page,
              const std::map<ObjRef, std::uint32_t> &numbers) {
  // The reply target is looked up before IRT is removed below. A target that is not among the
  // exported comments leaves reply_to empty, and the comment then goes out without an IRT.
  std::optional<std::uint32_t> reply_to;
  if (const Object *irt = dict.get("IRT"))
    if (const auto ref = irt->as_ref())
      if (const auto found = numbers.find(*ref); found != numbers.end())
        reply_to = found->second;
  for (const std::string_view key : {"P", "AP", "Popup", "IRT", "Parent", "FS", "Sound"})
    dict.remove(key);
  // Streams are noted here and removed after the loop, since removing an entry while the loop runs
  // over the same entries would upset it.
  std::vector<std::string> dropped;
  for (auto &entry : dict.entries()) {
    if (!entry.value.as_ref())
      continue;
    const auto target = doc.resolve(entry.value);
    if (target->as_stream())
      dropped.push_back(entry.key);
    else
      entry.value = *target;
  }
  for (const auto &key : dropped)
    dict.remove(key);
  // The new IRT is set only after the references have been resolved. Set earlier, its number,
  // which counts in the output file, would be looked up in the source document by the loop above.
  if (reply_to)
    dict.set("IRT", Object(ObjRef{*reply_to, 0}));
  dict.set("Page", Object(static_cast<std::int64_t>(page)));
  return dict;
}

} // namespace

std::string pdf_string(std::string_view text) { return serialized(Object(PdfString::text(text))); }

std::string export_fdf(const folvex_cos::document::Document &doc, bool annots, bool fields,
                       std::string_view href) {
  std::string body = "<< /FDF << ";
  if (fields) {
    body += "/Fields [";
    for (const auto &field : folvex_forms::fields_with_adopted(doc).fields) {
      const auto values = detail::exported_values(field);
      if (!values)
        continue;
      body += "<< /T " + pdf_string(field.name) + " /V " + field_value(field, *values) + " >> ";
    }
    body += "] ";
  }
  std::vector<std::string> objects;
  if (annots) {
    std::vector<Collected> collected = collect(doc);
    std::map<ObjRef, std::uint32_t> numbers;
    // Object 1 is the body, so the comment at index 0 becomes object 2 and the one at index 1
    // object 3. A comment without a reference still uses up its number, but no reply can find it
    // in the map.
    for (std::size_t i = 0; i < collected.size(); ++i)
      if (collected[i].ref)
        numbers.emplace(*collected[i].ref, static_cast<std::uint32_t>(i + 2));
    body += "/Annots [";
    for (std::size_t i = 0; i < collected.size(); ++i) {
      body += fmt::format("{} 0 R ", i + 2);
      objects.push_back(serialized(
          Object(prepared(doc, std::move(collected[i].dict), collected[i].page, numbers))));
    }
    body += "] ";
  }
  body += "/F " + pdf_string(href) + " >> >>";

  std::string out = "%FDF-1.2\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  // An offset is the length of the text so far, taken just before the object is appended. Object 1
  // therefore starts at 15: nine bytes for the version line and six for the line of high bytes.
  offsets.push_back(out.size());
  out += "1 0 obj\n" + body + "\nendobj\n";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n", i + 2) + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // The count includes the free entry for object 0. With two comments there are three offsets, so
  // the line reads "0 4". An entry must be exactly 20 bytes long, which is why a blank stands
  // before each line feed.
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
  for (const std::size_t offset : offsets)
    out += fmt::format("{:010} 00000 n \n", offset);
  out += fmt::format("trailer\n<< /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", xref);
  return out;
}

} // namespace folvex_xfdf
