// Tagged streams and the wrap pair around the page's own content.
#include "folvex/edit/placement.h"

#include "folvex/cos/utf8.h"
#include "mark_common.h"

namespace folvex_edit {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;

// Marks added page content with a name under QvMark in the stream's dictionary, so that it can be
// found again by that name. place_tagged gets the page's Contents as a list from contents, puts
// the new stream first or last, and writes the list back through change_page. stream_tag reads the
// name back, and content_elements gives the list where the document must not change. The strings
// returned here are the tags remove_marks looks for, so renaming one would leave marks in saved
// files unrecognised.
std::string_view mark_name(MarkKind kind) {
  switch (kind) {
    case MarkKind::HeaderFooter: return "HeaderFooter";
    case MarkKind::Watermark: return "Watermark";
    case MarkKind::Background: return "Background";
  }
  return "HeaderFooter";
}

namespace {

const Dict* placement_dict_of(const Object& object) { return object.dict_or_stream_dict(); }

constexpr std::string_view wrap_tag = "Wrap";

// In content streams "%" starts a comment that runs to the line end; the added newline keeps it
// from swallowing the bytes of the stream that follows.
ObjRef wrap_stream(folvex_cos::document::Document& document, std::string_view text) {
  const std::string data = std::string(text) + "\n";
  return document.add(Object(Stream::from_raw(
      tagged(wrap_tag),
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()),
                                    data.size()))));
}

}  // namespace

// The list is a copy the caller may edit: a separate array object is read through its reference,
// and a reference to a single stream becomes a list of one. Without Contents it is empty.
std::vector<Object> contents(folvex_cos::document::Document& document, ObjRef page) {
  const auto object = document.get(page.num);
  const Dict* dict = placement_dict_of(*object);
  if (dict == nullptr) return {};
  const Object* entry = dict->get("Contents");
  if (entry == nullptr) return {};
  if (const Array* array = entry->as_array()) return *array;
  if (entry->as_ref()) {
    const auto target = document.resolve(*entry);
    if (const Array* array = target->as_array()) return *array;
    return {*entry};
  }
  // A stream written into the page itself: it becomes an object so the list can name it.
  return {Object(document.add(*entry))};
}

// The document is const here, so a stream written into the page itself is returned as it is, with
// no object added for it.
std::vector<Object> content_elements(const folvex_cos::document::Document& document,
                                     const Dict& page) {
  const Object* entry = page.get("Contents");
  if (entry == nullptr) return {};
  const auto resolved = document.resolve(*entry);
  if (const Array* array = resolved->as_array()) return *array;
  return {*entry};
}

// A missing QvMark and one that isn't a name both give no tag; place_tagged then takes the element
// for the page's own content.
std::optional<std::string> stream_tag(const folvex_cos::document::Document& document,
                                      const Object& element) {
  const auto resolved = document.resolve(element);
  const Dict* dict = placement_dict_of(*resolved);
  if (dict == nullptr) return std::nullopt;
  const Object* mark = dict->get("QvMark");
  if (mark == nullptr) return std::nullopt;
  const auto name = mark->as_name();
  if (!name) return std::nullopt;
  return folvex_cos::utf8::lossy(*name);
}

Dict tagged(std::string_view tag) {
  Dict dict;
  dict.set("QvMark", Object::name(tag));
  return dict;
}

std::expected<void, EditError> place_tagged(folvex_cos::document::Document& document, ObjRef page,
                                            std::string_view tag, std::string content,
                                            bool prepend) {
  std::vector<Object> list = contents(document, page);
  const ObjRef added = document.add(Object(Stream::flate(
      tagged(tag), std::span<const std::uint8_t>(
                       reinterpret_cast<const std::uint8_t*>(content.data()), content.size()))));
  if (prepend) {
    list.insert(list.begin(), Object(added));
  } else {
    // Appended content would inherit any matrix or colour the page leaves set, so the untagged
    // part is enclosed in q and Q. Appending W to [Background, A, B] gives [Background, q, A, B,
    // Q, W]; a later append finds the Wrap tag and adds just its own stream.
    bool wrapped = false;
    std::optional<std::size_t> first_untagged;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto element_tag = stream_tag(document, list[i]);
      if (element_tag == wrap_tag) wrapped = true;
      if (!element_tag && !first_untagged) first_untagged = i;
    }
    if (!wrapped && first_untagged) {
      const ObjRef open = wrap_stream(document, "q %Folvex");
      const ObjRef close = wrap_stream(document, "Q %Folvex");
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(*first_untagged), Object(open));
      list.emplace_back(close);
    }
    list.emplace_back(added);
  }
  return marks_detail::change_page(document, page, [&](Dict& dict) {
    dict.set("Contents", Object(Array(std::move(list))));
  });
}

}  // namespace folvex_edit
