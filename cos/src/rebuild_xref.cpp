// Rebuilding the cross-reference index of a damaged file from the object headers it contains.
#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "document_cache.h"
#include "folvex/cos/parser.h"
#include "byte_text.h"

namespace folvex_cos::document {

using object::Object;

namespace {

// Objects parsed only to look at them are dropped from the cache this often, so that a rebuild of
// a large file never holds all of its objects at once.
constexpr std::size_t loads_between_clears = 4096;

using folvex_cos::detail::is_digit;

using folvex_cos::detail::all_digits;

// Digits that fit the type, else none.
template <class T>
std::optional<T> fitting(std::string_view digits) {
  std::uint64_t value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<T>::max()) return std::nullopt;
  }
  return static_cast<T>(value);
}

bool starts_header(std::span<const std::uint8_t> file, std::size_t p) {
  return is_digit(file[p]) && (p == 0 || parser::is_white(file[p - 1]) || file[p - 1] == '>');
}

bool is_object_stream(const Object& object) {
  const object::Stream* stream = object.as_stream();
  return stream && stream->dict.name("Type") == std::optional<std::string_view>("ObjStm");
}

// Counts loads and empties the object cache now and then.
class CacheTrimmer {
 public:
  explicit CacheTrimmer(Document& doc) : doc_(doc) {}
  bool loaded() {
    if (++loads_ < loads_between_clears) return true;
    loads_ = 0;
    return clear_objects(*doc_.object_cache);
  }

 private:
  Document& doc_;
  std::size_t loads_ = 0;
};

std::vector<XrefIndex::Item> sorted_items(const std::unordered_map<std::uint32_t, XrefEntry>& map) {
  std::vector<XrefIndex::Item> items(map.begin(), map.end());
  std::sort(items.begin(), items.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return items;
}

}  // namespace

namespace {

struct Headers {
  std::unordered_map<std::uint32_t, XrefEntry> found;  // the last header of each number
  std::vector<std::uint32_t> in_file_order;
};

// Every "num gen obj" header of the file; the last one of a number wins.
Headers scan_headers(std::span<const std::uint8_t> file) {
  Headers headers;
  for (std::size_t p = 0; p < file.size();) {
    if (starts_header(file, p)) {
      parser::Lexer lex(file, p);
      const std::string_view num_token = lex.token();
      lex.skip_space();
      const std::string_view gen_token = lex.token();
      if (all_digits(num_token) && all_digits(gen_token) && lex.eat_keyword("obj")) {
        if (auto num = fitting<std::uint32_t>(num_token)) {
          const std::uint16_t gen = fitting<std::uint16_t>(gen_token).value_or(0);
          headers.found.insert_or_assign(*num, XrefEntry::in_file(gen, p));
          headers.in_file_order.push_back(*num);
        }
        p = lex.pos;
        continue;
      }
    }
    ++p;
  }
  return headers;
}

bool is_xref_stream(const Object& object) {
  const object::Stream* stream = object.as_stream();
  return stream && stream->dict.name("Type") == std::optional<std::string_view>("XRef");
}

// Adds to found a compressed entry for every number of the object streams among the headers
// that found lacks. The document's index must already hold the headers. The cross-reference
// streams met, in file order, go to xref_streams when given.
std::expected<void, CosError> add_object_stream_contents(
    Document& doc, const std::vector<std::uint32_t>& in_file_order,
    std::unordered_map<std::uint32_t, XrefEntry>& found,
    std::vector<object::Dict>* xref_streams = nullptr) {
  CacheTrimmer trimmer(doc);
  std::unordered_set<std::uint32_t> looked_at;
  for (std::uint32_t num : in_file_order) {
    if (!looked_at.insert(num).second) continue;
    auto loaded = doc.try_get(num);
    if (!trimmer.loaded()) return std::unexpected(CosError::poisoned());
    if (loaded && xref_streams && is_xref_stream(**loaded)) {
      xref_streams->push_back((*loaded)->as_stream()->dict);
    }
    if (!loaded || !is_object_stream(**loaded)) continue;
    auto stream = doc.objstm(num);
    if (!stream) continue;
    const auto& entries = (*stream)->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      found.try_emplace(entries[i].first,
                        XrefEntry::compressed(num, static_cast<std::uint32_t>(i)));
    }
  }
  return {};
}

}  // namespace

std::expected<std::size_t, CosError> fill_from_headers(Document& doc) {
  const std::span<const std::uint8_t> file(*doc.bytes);
  Headers headers = scan_headers(file);
  // The sections' entries stand; a header fills only a number they do not mention.
  std::unordered_map<std::uint32_t, XrefEntry> merged(doc.xref->begin(), doc.xref->end());
  std::vector<std::uint32_t> filled;
  for (const auto& [num, entry] : headers.found) {
    if (merged.try_emplace(num, entry).second) filled.push_back(num);
  }
  if (filled.empty()) return 0;
  doc.xref = std::make_shared<const XrefIndex>(XrefIndex::from_sorted(sorted_items(merged)));
  // Only streams found by the scan are read for contents, and only for numbers still missing.
  const std::unordered_set<std::uint32_t> new_numbers(filled.begin(), filled.end());
  std::vector<std::uint32_t> order;
  for (std::uint32_t num : headers.in_file_order) {
    if (new_numbers.contains(num)) order.push_back(num);
  }
  const std::size_t before = merged.size();
  if (auto added = add_object_stream_contents(doc, order, merged); !added) {
    return std::unexpected(added.error());
  }
  doc.xref = std::make_shared<const XrefIndex>(XrefIndex::from_sorted(sorted_items(merged)));
  if (!clear_objects(*doc.object_cache)) return std::unexpected(CosError::poisoned());
  return filled.size() + (merged.size() - before);
}

std::expected<void, CosError> rebuild_from_headers(Document& doc) {
  const std::span<const std::uint8_t> file(*doc.bytes);

  Headers headers = scan_headers(file);
  auto& found = headers.found;
  if (found.empty()) return std::unexpected(CosError::syntax("no objects found", 0));

  doc.xref = std::make_shared<const XrefIndex>(XrefIndex::from_sorted(sorted_items(found)));
  // Streams decoded under the old index may not be the objects these numbers name now.
  if (!clear_objects(*doc.object_cache) || !clear_streams(*doc.objstm_cache)) {
    return std::unexpected(CosError::poisoned());
  }

  // The contents of object streams; objects with a header of their own win.
  std::vector<object::Dict> xref_streams;
  if (auto added = add_object_stream_contents(doc, headers.in_file_order, found, &xref_streams);
      !added) {
    return std::unexpected(added.error());
  }
  doc.xref = std::make_shared<const XrefIndex>(XrefIndex::from_sorted(sorted_items(found)));
  if (!clear_objects(*doc.object_cache)) return std::unexpected(CosError::poisoned());
  CacheTrimmer trimmer(doc);

  // The trailer: the last "trailer" dictionary whose /Root loads as a dictionary or is one.
  std::optional<object::Dict> trailer;
  constexpr std::string_view keyword = "trailer";
  const std::boyer_moore_horspool_searcher searcher(keyword.begin(), keyword.end());
  for (auto it = std::search(file.begin(), file.end(), searcher); it != file.end();
       it = std::search(it + 1, file.end(), searcher)) {
    const auto at = static_cast<std::size_t>(it - file.begin()) + keyword.size();
    parser::Lexer lex(file, at);
    auto value = lex.object_depth(0);
    if (!value || !value->as_dict()) continue;
    const Object* direct = value->as_dict()->get("Root");
    if (direct && direct->as_dict() && !direct->as_dict()->empty()) {
      trailer = *value->as_dict();
      continue;
    }
    const auto root = value->as_dict()->reference("Root");
    if (!root) continue;
    auto catalog = doc.try_get(root->num);
    if (catalog && (*catalog)->as_dict()) trailer = *value->as_dict();
  }
  // A file whose sections are streams has no "trailer": the last stream's dictionary serves, as
  // a table's trailer does, so that both kinds of file open by one rule.
  for (auto it = xref_streams.rbegin(); !trailer && it != xref_streams.rend(); ++it) {
    const auto root = it->reference("Root");
    if (!root) continue;
    auto catalog = doc.try_get(root->num);
    if (!catalog || !(*catalog)->as_dict()) continue;
    trailer = *it;
    for (std::string_view key : {"Type", "W", "Index", "Filter", "DecodeParms", "Length"}) {
      trailer->remove(key);
    }
  }
  if (!trailer) {
    for (const auto& [num, entry] : *doc.xref) {
      auto loaded = doc.try_get(num);
      if (!trimmer.loaded()) return std::unexpected(CosError::poisoned());
      if (!loaded) continue;
      const object::Dict* dict = (*loaded)->as_dict();
      if (!dict || dict->empty() ||
          dict->name("Type") != std::optional<std::string_view>("Catalog")) {
        continue;
      }
      trailer.emplace();
      trailer->set("Root", Object(object::ObjRef{num, doc.generation(num)}));
      break;
    }
  }
  if (!trailer) return std::unexpected(CosError::syntax("no document catalog found", 0));

  trailer->remove("Prev");
  trailer->remove("XRefStm");
  doc.trailer = std::move(*trailer);
  doc.sections = std::make_shared<const std::vector<XrefSection>>();
  doc.note_repair(
      fmt::format("rebuilt cross-reference index from {} object headers", doc.xref->size()));
  return {};
}

}  // namespace folvex_cos::document
