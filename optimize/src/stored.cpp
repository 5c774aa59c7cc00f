// What a stream costs in the file, and taking the ASCII wrapper off a filter chain.
#include <algorithm>

#include "folvex/cos/serialize.h"
#include "folvex/optimize/optimize.h"

namespace folvex_optimize {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;

// Serialises a copy of the dictionary with Length set to the real data size, so its digits are
// counted, and adds the data: 60 bytes of dictionary and 100 of data give 160. The object header
// and stream keywords are left out. Returns nullopt if the sum overflows.
std::optional<std::uint64_t> stored_len(const Stream &stream) {
  const std::uint64_t data = stream.data.size();
  Dict dict = stream.dict;
  dict.set("Length", Object(static_cast<std::int64_t>(data)));
  folvex_cos::bytes::Buffer out;
  folvex_cos::writer::serialize(Object(std::move(dict)), out);
  std::uint64_t total = 0;
  if (__builtin_add_overflow(std::uint64_t{out.size()}, data, &total))
    return std::nullopt;
  return total;
}

// Turns a chain such as ASCII85Decode, FlateDecode into FlateDecode alone by undoing only the
// first filter; the data stays compressed. With nullopt the caller keeps the stream it has.
std::optional<Stream> strip_ascii_wrapper(const Stream &stream) {
  const Dict &dict = stream.dict;
  // DecodeParms entries pair up with filters by position, so dropping a filter would shift them.
  if (dict.contains("DecodeParms") || dict.name("Type") == "ObjStm" ||
      dict.name("Subtype") == "Image")
    return std::nullopt;
  const Object *filter = dict.get("Filter");
  const Array *chain = filter ? filter->as_array() : nullptr;
  if (!chain || chain->size() < 2)
    return std::nullopt;
  std::vector<std::string> names;
  for (const Object &element : *chain) {
    const auto name = element.as_name();
    if (!name)
      return std::nullopt;
    names.emplace_back(*name);
  }
  // Only the full names: the abbreviations belong to inline images.
  if (names[0] != "ASCII85Decode" && names[0] != "ASCIIHexDecode")
    return std::nullopt;
  if (std::find(names.begin() + 1, names.end(), "Crypt") != names.end())
    return std::nullopt;
  auto inner = stream.decoded_first_filter_strict(stream.data.size());
  if (!inner)
    return std::nullopt;
  Dict copy = dict;
  copy.remove("Length");
  Array rest;
  for (auto it = names.begin() + 1; it != names.end(); ++it)
    rest.push_back(Object::name(*it));
  copy.set("Filter", Object(std::move(rest)));
  Stream result = Stream::from_raw(std::move(copy), std::move(*inner));
  const auto before = stored_len(stream);
  const auto after = stored_len(result);
  // Both dictionaries are part of the comparison, and a tie keeps the original.
  if (!before || !after || *after >= *before)
    return std::nullopt;
  return result;
}

} // namespace folvex_optimize
