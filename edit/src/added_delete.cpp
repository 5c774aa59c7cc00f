// Deleting an added item, and the resource names an item's stream shows: its Arabic fonts leave
// the page with it, and so does its picture when no other content of the page still draws it,
// so that a later save no longer carries the image the user removed.
#include <set>

#include "folvex/edit/added_writing.h"
#include "folvex/edit/placement.h"
#include "folvex/model/pages.h"
#include "mark_common.h"

namespace folvex_edit::added {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

namespace {

constexpr std::uint64_t delete_decode_limit = std::uint64_t{1} << 30;

bool delete_is_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The names (without the slash) of the stream's white-space-separated tokens "/{prefix}…".
std::vector<std::string> delete_names_in(const folvex_cos::document::Document& document,
                                         ObjRef stream,
                                         std::initializer_list<std::string_view> prefixes) {
  std::vector<std::string> out;
  const auto object = document.try_get(stream.num);
  if (!object || (*object)->as_stream() == nullptr) return out;
  const auto decoded = (*object)->as_stream()->decoded_within(delete_decode_limit);
  if (!decoded) return out;
  const std::string_view bytes(reinterpret_cast<const char*>(decoded->data()), decoded->size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    while (i < bytes.size() && delete_is_space(bytes[i])) ++i;
    const std::size_t start = i;
    while (i < bytes.size() && !delete_is_space(bytes[i])) ++i;
    const std::string_view token = bytes.substr(start, i - start);
    if (token.size() < 2 || token[0] != '/') continue;
    for (std::string_view prefix : prefixes)
      if (token.substr(1).starts_with(prefix)) {
        out.emplace_back(token.substr(1));
        break;
      }
  }
  return out;
}

// The picture names of the removed item that no remaining stream of the page shows.
std::vector<std::string> delete_unused_pictures(const folvex_cos::document::Document& document,
                                                ObjRef removed,
                                                const std::vector<Object>& remaining) {
  const auto mine = delete_names_in(document, removed, {"QvImg", "QvPic"});
  if (mine.empty()) return {};
  std::set<std::string> still;
  for (const Object& element : remaining)
    if (const auto ref = element.as_ref())
      for (auto& name : delete_names_in(document, *ref, {"QvImg", "QvPic"}))
        still.insert(std::move(name));
  std::vector<std::string> out;
  for (const auto& name : mine)
    if (!still.contains(name) && std::find(out.begin(), out.end(), name) == out.end())
      out.push_back(name);
  return out;
}

// Removes the names from the category of the resources, written directly; false when nothing
// was there to remove.
bool delete_drop(const folvex_cos::document::Document& document, Dict& resources,
                 std::string_view category, const std::vector<std::string>& names) {
  if (names.empty()) return false;
  const Object* entry = resources.get(category);
  if (entry == nullptr) return false;
  const auto resolved = document.resolve(*entry);
  const Dict* dict = resolved->dict_or_stream_dict();
  if (dict == nullptr) return false;
  Dict copy = *dict;
  bool changed = false;
  for (const auto& name : names) changed = copy.remove(name).has_value() || changed;
  resources.set(category, Object(std::move(copy)));
  return changed;
}

}  // namespace

std::vector<std::string> own_fonts(const folvex_cos::document::Document& document, ObjRef stream) {
  return delete_names_in(document, stream, {"QvAr"});
}

void drop_fonts(const folvex_cos::document::Document& document, Dict& resources,
                const std::vector<std::string>& names) {
  delete_drop(document, resources, "Font", names);
}

std::expected<void, EditError> delete_content(folvex_cos::document::Document& document,
                                              std::size_t page, std::size_t item) {
  const auto found = find(document, page, item);
  if (!found) return std::unexpected(found.error());
  const auto record = folvex_model::pages::page_at(document, page);
  if (!record) return std::unexpected(EditError::no_page(page));
  std::vector<Object> list = contents(document, record->id);
  std::erase_if(list, [&](const Object& element) { return element.as_ref() == found->stream; });

  std::optional<Dict> resources;
  const auto page_object = document.get(record->id.num);
  if (const Dict* own = page_object->dict_or_stream_dict())
    if (const Object* entry = own->get("Resources"); entry != nullptr && entry->as_dict()) {
      Dict copy = *entry->as_dict();
      const bool fonts =
          delete_drop(document, copy, "Font", own_fonts(document, found->stream));
      const bool pictures = delete_drop(document, copy, "XObject",
                                        delete_unused_pictures(document, found->stream, list));
      if (fonts || pictures) resources = std::move(copy);
    }
  return marks_detail::change_page(document, record->id, [&](Dict& dict) {
    dict.set("Contents", Object(Array(list)));
    if (resources) dict.set("Resources", Object(*resources));
  });
}

}  // namespace folvex_edit::added
