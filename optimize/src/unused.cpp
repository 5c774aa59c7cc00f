// Detaching unused XObject resource entries: a reference walk from the trailer, the pages'
// XObject dictionaries that may be edited, and a scan of every reachable stream for names.
#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "folvex/cos/parser.h"
#include "folvex/optimize/unused.h"

namespace folvex_optimize::unused {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;

constexpr std::array<std::string_view, 6> image_filters = {
    "DCTDecode", "DCT", "CCITTFaxDecode", "CCF", "JPXDecode", "JBIG2Decode"};

// counts holds how many references the walk met for each object number; strong holds the numbers
// referenced from somewhere other than an image slot. An image outside strong is used only as an
// image, so scannable can pass over it when its filter yields pixels.
struct Graph {
  std::unordered_map<std::uint32_t, std::size_t> counts;
  std::unordered_set<std::uint32_t> strong;
};

// Derives the use of a dictionary value from the use of the dictionary and from the key. The key
// XObject leads to XObjectDict, and then each entry in that dictionary, whatever its name, is an
// ImageSlot.
Use entry_use(Use dict_use, std::string_view key) {
  if (dict_use == Use::XObjectDict)
    return Use::ImageSlot;
  if (key == "Image" || key == "Thumb" || key == "SMask" || key == "Mask")
    return Use::ImageSlot;
  if (key == "XObject")
    return Use::XObjectDict;
  return Use::Other;
}

// Walks with an explicit stack, so deep nesting cannot exhaust the call stack. Each reference met
// is counted, but its target is expanded only the first time, which ends cycles such as Kids and
// Parent.
Graph reference_graph(const Document &document) {
  Graph graph;
  std::vector<SharedObject> held; // keeps fetched objects alive while the stack points in
  std::vector<std::pair<const Object *, Use>> stack;
  for (const auto &entry : document.trailer.iter())
    stack.emplace_back(&entry.value, Use::Other);
  while (!stack.empty()) {
    const auto [value, use] = stack.back();
    stack.pop_back();
    if (const Array *array = value->as_array()) {
      for (const Object &element : *array)
        stack.emplace_back(&element, use);
    } else if (const Dict *dict = value->dict_or_stream_dict()) {
      for (const auto &entry : dict->iter())
        stack.emplace_back(&entry.value, entry_use(use, entry.key));
    } else if (const auto ref = value->as_ref()) {
      // Recorded before the visited check, so a later non-image reference to an object already
      // walked still makes it strong.
      if (use != Use::ImageSlot)
        graph.strong.insert(ref->num);
      if (graph.counts[ref->num]++ > 0)
        continue;
      // Growing the vector moves the shared pointers, not the objects, so addresses on the stack
      // stay valid.
      held.push_back(document.get(ref->num));
      const Object *target = held.back().get();
      if (target->as_array() || target->dict_or_stream_dict())
        stack.emplace_back(target, use);
    }
  }
  return graph;
}

// places pairs each editable XObject dictionary with those of its names that may go; names is the
// union over all places, and longest is the length of the longest name, which lets the scan cut
// tokens short.
struct Candidates {
  std::vector<std::pair<Place, std::vector<std::string>>> places;
  std::unordered_set<std::string> names;
  std::size_t longest = 0;
};

// An object referenced more than once may serve several pages, and removing a name from it would
// affect them all.
bool counted_once(const Graph &graph, std::uint32_t num) {
  const auto it = graph.counts.find(num);
  return it != graph.counts.end() && it->second == 1;
}

// Finds, for each page, the object that must be rewritten to edit its XObject dictionary: the page
// if everything is inline, the resources object if that is separate, or the XObject dictionary's
// own object. The last indirection met wins. Pages without Resources of their own are skipped.
Candidates find_candidates(const Document &document, std::span<const ObjRef> pages,
                           const Graph &graph) {
  Candidates result;
  std::unordered_set<Place> seen;
  for (const ObjRef page : pages) {
    const auto page_object = document.get(page.num);
    const Dict *page_dict = page_object->dict_or_stream_dict();
    if (!page_dict || page_dict->name("Type") != "Page" || page_dict->contains("Kids"))
      continue;
    const Object *resources_value = page_dict->get("Resources");
    if (!resources_value)
      continue;
    SharedObject resources_object;
    const Dict *resources = nullptr;
    Place place;
    if (const auto ref = resources_value->as_ref()) {
      if (!counted_once(graph, ref->num))
        continue;
      resources_object = document.get(ref->num);
      resources = resources_object->dict_or_stream_dict();
      place.value = Place::InResources{*ref};
    } else {
      resources = resources_value->as_dict();
      place.value = Place::InPage{page};
    }
    if (!resources)
      continue;
    const Object *xobject_value = resources->get("XObject");
    if (!xobject_value)
      continue;
    SharedObject xobject_object;
    const Dict *xobjects = nullptr;
    if (const auto ref = xobject_value->as_ref()) {
      if (!counted_once(graph, ref->num))
        continue;
      xobject_object = document.get(ref->num);
      xobjects = xobject_object->dict_or_stream_dict();
      place.value = Place::Own{*ref};
    } else {
      xobjects = xobject_value->as_dict();
    }
    // The same page listed twice leads to the same place, which is recorded once so that its names
    // are not counted twice.
    if (!xobjects || seen.contains(place))
      continue;
    seen.insert(place);
    std::vector<std::string> names;
    for (const auto &entry : xobjects->iter()) {
      const auto target = document.resolve(entry.value);
      const Stream *stream = target->as_stream();
      const auto subtype = stream ? stream->dict.name("Subtype") : std::nullopt;
      if (subtype == "Form" || subtype == "Image")
        names.push_back(entry.key);
    }
    if (names.empty())
      continue;
    for (const std::string &name : names) {
      result.names.insert(name);
      result.longest = std::max(result.longest, name.size());
    }
    result.places.emplace_back(place, std::move(names));
  }
  return result;
}

// White space and delimiters end a name token, as in the object syntax.
bool is_name_delimiter(std::uint8_t c) {
  return folvex_cos::parser::is_white(c) || folvex_cos::parser::is_delimiter(c);
}

int hex_value(std::uint8_t c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Every /name token of the bytes that is a candidate joins the used set.
void scan_names(std::span<const std::uint8_t> data, const Candidates &candidates,
                std::unordered_set<std::string> &used) {
  // Strings and comments are not told apart from operators, so a name inside them counts as used
  // and its entry is kept.
  std::string token;
  std::size_t i = 0;
  while (i < data.size()) {
    if (data[i] != '/') {
      ++i;
      continue;
    }
    ++i;
    token.clear();
    bool too_long = false;
    while (i < data.size() && !is_name_delimiter(data[i])) {
      std::uint8_t c = data[i];
      // The token /Im#31 names Im1: 3 * 16 + 1 is 49, the code of the digit 1. An incomplete
      // escape is taken literally.
      if (c == '#' && i + 2 < data.size() && hex_value(data[i + 1]) >= 0 &&
          hex_value(data[i + 2]) >= 0) {
        c = static_cast<std::uint8_t>(hex_value(data[i + 1]) * 16 + hex_value(data[i + 2]));
        i += 3;
      } else {
        ++i;
      }
      // Without the flag, Im12 would be cut to Im1 when the longest candidate has three bytes, and
      // would then match a candidate of that name.
      if (token.size() >= candidates.longest)
        too_long = true;
      else
        token.push_back(static_cast<char>(c));
    }
    if (!too_long && candidates.names.contains(token))
      used.insert(token);
  }
}

// Whether the stream's filters can be checked: nullopt when the removal must give up, false
// when the stream is an image nobody else reads and needs no scan, true to scan it.
std::optional<bool> scannable(const Stream &stream, std::uint32_t num, const Graph &graph,
                              bool encrypted, bool clear_metadata) {
  const Dict &dict = stream.dict;
  const auto type = dict.name("Type");
  if (encrypted && (type == "XRef" || (type == "Metadata" && clear_metadata)))
    return std::nullopt;
  if (dict.contains("F") || dict.contains("DP"))
    return std::nullopt;
  const Object *filter = dict.get("Filter");
  const Object *parms = dict.get("DecodeParms");
  if ((filter && filter->as_ref()) || (parms && parms->as_ref()))
    return std::nullopt;
  std::vector<std::string_view> filters;
  if (filter) {
    if (const auto name = filter->as_name()) {
      filters.push_back(*name);
    } else if (const Array *array = filter->as_array()) {
      for (const Object &element : *array) {
        const auto name = element.as_name();
        if (!name)
          return std::nullopt;
        filters.push_back(*name);
      }
    } else {
      return std::nullopt;
    }
  }
  bool image_filter = false;
  for (const std::string_view name : filters) {
    if (name == "Crypt")
      return std::nullopt;
    if (std::find(image_filters.begin(), image_filters.end(), name) != image_filters.end())
      image_filter = true;
  }
  // Image filters yield pixels, not names. Such a stream can be passed over only if it is an Image
  // that nothing refers to outside an image slot; otherwise its content stays unknown and the
  // removal gives up. Its DecodeParms are not examined.
  if (image_filter) {
    if (dict.name("Subtype") == "Image" && !graph.strong.contains(num))
      return false;
    return std::nullopt;
  }
  // Accepts one dictionary for one filter, or an array with one item per filter; each item is null
  // or a dictionary of integers only. Predictor 12 with Columns 4 passes, while BlackIs1 true
  // makes the removal give up.
  if (parms) {
    const auto integer_dict = [](const Object &value) {
      if (value.is_null())
        return true;
      const Dict *d = value.as_dict();
      return d && std::all_of(d->iter().begin(), d->iter().end(), [](const auto &entry) {
               return entry.value.kind() == Object::Kind::Integer;
             });
    };
    if (const Array *array = parms->as_array()) {
      if (array->size() != filters.size() ||
          !std::all_of(array->begin(), array->end(), integer_dict))
        return std::nullopt;
    } else if (filters.size() != 1 || !integer_dict(*parms)) {
      return std::nullopt;
    }
  }
  return true;
}

// give_up means that nothing is to be removed, either because the streams could not all be judged
// or because each candidate is already in use.
struct UsedNames {
  std::unordered_set<std::string> names;
  bool give_up = false;
};

std::expected<UsedNames, OptimizeError> used_names(const Document &document, const Graph &graph,
                                                   const Candidates &candidates,
                                                   const Progress &progress) {
  UsedNames used;
  bool encrypted = false;
  bool clear_metadata = false;
  if (const Object *encrypt = document.trailer.get("Encrypt")) {
    encrypted = true;
    if (const auto dict_held = document.resolve(*encrypt);
        const Dict *dict = dict_held->dict_or_stream_dict())
      if (const Object *value = dict->get("EncryptMetadata"))
        clear_metadata = value->as_bool() == false;
  }
  std::vector<std::uint32_t> numbers;
  numbers.reserve(graph.counts.size());
  for (const auto &[num, count] : graph.counts)
    numbers.push_back(num);
  // The map's order is unspecified; sorting fixes the order of the scan and with it the point
  // where it stops early.
  std::sort(numbers.begin(), numbers.end());
  std::uint64_t total = 0;
  std::uint64_t next_report = progress_every;
  for (const std::uint32_t num : numbers) {
    // scan_names adds only candidate names, so equal sizes mean equal sets.
    if (used.names.size() == candidates.names.size()) {
      used.give_up = true; // every candidate is used: nothing to remove
      return used;
    }
    const auto object = document.get(num);
    const Stream *stream = object->as_stream();
    if (!stream)
      continue;
    const auto check = scannable(*stream, num, graph, encrypted, clear_metadata);
    if (!check) {
      used.give_up = true;
      return used;
    }
    if (!*check)
      continue;
    auto decoded = stream->decoded_strict();
    // An unread stream might use any candidate, so one decoding failure stops the whole removal.
    if (!decoded) {
      used.give_up = true;
      return used;
    }
    total += decoded->size();
    if (total > max_scanned) {
      used.give_up = true;
      return used;
    }
    // Reports once for each full step passed: a total that rises from half a step to 3.2 steps in
    // one stream makes three calls, and the next is due at 4.
    while (total >= next_report) {
      if (progress && !progress(Stage{Stage::Cleanup{}}))
        return std::unexpected(OptimizeError::cancelled());
      next_report += progress_every;
    }
    scan_names(*decoded, candidates, used.names);
  }
  return used;
}

// Works on a copy of the object and stores it back under the same number and generation. The path
// down depends on the place: Resources then XObject for InPage, XObject for InResources, and no
// step for Own.
std::expected<void, OptimizeError> remove_from_place(Document &document, const Place &place,
                                                     const std::vector<std::string> &names) {
  const ObjRef ref = std::visit([](const auto &v) { return v.ref; }, place.value);
  Object object = *document.get(ref.num);
  Dict *dict = object.as_dict_mut();
  if (!dict)
    if (Stream *stream = object.as_stream_mut())
      dict = &stream->dict;
  if (!dict)
    return std::unexpected(
        OptimizeError::from_cos(folvex_cos::CosError::not_dictionary(ref.num, ref.gen)));
  Dict *target = dict;
  if (!std::holds_alternative<Place::Own>(place.value)) {
    if (std::holds_alternative<Place::InPage>(place.value)) {
      Object *resources = target->get_mut("Resources");
      target = resources ? resources->as_dict_mut() : nullptr;
    }
    Object *xobjects = target ? target->get_mut("XObject") : nullptr;
    target = xobjects ? xobjects->as_dict_mut() : nullptr;
  }
  // target points into object, so the removals must come before object is moved away.
  if (target)
    for (const std::string &name : names)
      target->remove(name);
  document.set(ref.num, ref.gen, std::move(object));
  return {};
}

} // namespace

// Returns how many entries were detached. The graph, the candidates and the scan are finished
// before the first edit, so giving up or being cancelled during the scan leaves the document as it
// was. A name found in any scanned stream counts as used in all places: /Im1 drawn on one page
// also keeps an Im1 that another page never draws.
std::expected<std::size_t, OptimizeError>
remove_unused(Document &document, std::span<const ObjRef> pages, const Progress &progress) {
  const Graph graph = reference_graph(document);
  const Candidates candidates = find_candidates(document, pages, graph);
  if (candidates.names.empty())
    return 0;
  auto used = used_names(document, graph, candidates, progress);
  if (!used)
    return std::unexpected(used.error());
  if (used->give_up)
    return 0;
  std::size_t removed = 0;
  for (const auto &[place, names] : candidates.places) {
    std::vector<std::string> unused_names;
    for (const std::string &name : names)
      if (!used->names.contains(name))
        unused_names.push_back(name);
    if (unused_names.empty())
      continue;
    if (auto ok = remove_from_place(document, place, unused_names); !ok)
      return std::unexpected(ok.error());
    removed += unused_names.size();
  }
  return removed;
}

} // namespace folvex_optimize::unused
