/*
 * Builds stream objects and turns their stored bytes back into decoded data. Each decoding method
 * derives a filter chain from the dictionary's Filter and DecodeParms entries and hands it to one
 * shared helper, varying the size limit, the strictness or the length of the chain. Failures come
 * back as CosError values, and decoding leaves the stream itself unchanged.
 */
#include <algorithm>

#include "folvex/cos/object.h"

namespace folvex_cos::object {
namespace {

using folvex_filters::Chain;
using folvex_filters::Filter;
using folvex_filters::Params;

// A parameter counts only when it is an integer or a whole, finite real.
void read_param(const Dict& parms, std::string_view key, std::int64_t& field) {
  if (const auto v = parms.int_value(key)) field = *v;
}

// Keys that are absent or unusable leave the defaults of Params in place, so a null parms yields
// defaults throughout.
Params params_from(const Dict* parms) {
  Params p;
  if (parms == nullptr) return p;
  read_param(*parms, "Predictor", p.predictor);
  read_param(*parms, "Colors", p.colors);
  read_param(*parms, "BitsPerComponent", p.bits_per_component);
  read_param(*parms, "Columns", p.columns);
  read_param(*parms, "EarlyChange", p.early_change);
  return p;
}

std::expected<bytes::Buffer, CosError> decode_chain(const Stream& s, const Chain& chain,
                                                   std::uint64_t limit, bool strict) {
  // A stream whose only filter is Crypt also ends up here, and its stored bytes come back as they
  // are.
  if (chain.empty()) return s.raw_within(limit);
  auto out = folvex_filters::run(chain, s.data.view(), std::min(limit, folvex_filters::max_output),
                                 strict);
  if (!out) return std::unexpected(CosError::decode(out.error().message()));
  return std::move(*out);
}

}  // namespace

Stream Stream::from_raw(Dict dict, std::span<const std::uint8_t> raw) {
  return Stream{std::move(dict), bytes::Bytes::from(raw)};
}

Stream Stream::from_raw(Dict dict, bytes::Buffer raw) {
  return Stream{std::move(dict), bytes::Bytes::from(std::move(raw))};
}

Stream Stream::flate(Dict dict, std::span<const std::uint8_t> data) {
  dict.set("Filter", Object::name("FlateDecode"));
  // Old parameters must not outlive the old encoding: a leftover Predictor would be applied when
  // the new data is decoded.
  dict.remove("DecodeParms");
  return Stream{std::move(dict), bytes::Bytes::from(folvex_filters::flate::encode(data))};
}

Chain Stream::filters() const {
  std::vector<std::string_view> names;
  if (const Object* f = dict.get("Filter")) {
    if (const auto n = f->as_name()) {
      names.push_back(*n);
    } else if (const Array* a = f->as_array()) {
      for (const Object& e : *a) {
        if (const auto n = e.as_name()) names.push_back(*n);
      }
    }
  }
  std::vector<const Dict*> parms;
  if (const Object* p = dict.get("DecodeParms")) {
    if (const Dict* d = p->as_dict()) {
      parms.push_back(d);
    } else if (const Array* a = p->as_array()) {
      for (const Object& e : *a) parms.push_back(e.dict_or_stream_dict());
    }
  }
  Chain chain;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Crypt is the security handler's business; its position still counts for /DecodeParms.
    if (names[i] == "Crypt") continue;
    // The index runs over names, not chain: with [Crypt FlateDecode] and two parameter entries,
    // FlateDecode comes first in the chain yet takes parms[1]. A lone parameter dictionary reaches
    // only names[0]; later filters get defaults.
    chain.emplace_back(Filter::from_name(names[i]), params_from(i < parms.size() ? parms[i] : nullptr));
  }
  return chain;
}

std::expected<bytes::Buffer, CosError> Stream::raw_within(std::uint64_t limit) const {
  limit = std::min(limit, folvex_filters::max_output);
  const auto raw = data.view();
  // Tested before the copy is allocated; data of exactly limit bytes still passes.
  if (raw.size() > limit) {
    return std::unexpected(
        CosError::decode(folvex_filters::FilterError::too_large(limit).message()));
  }
  return bytes::Buffer(raw.begin(), raw.end());
}

std::expected<bytes::Buffer, CosError> Stream::decoded_within(std::uint64_t limit) const {
  return decode_chain(*this, filters(), limit, false);
}

std::expected<bytes::Buffer, CosError> Stream::decoded_strict() const {
  return decode_chain(*this, filters(), folvex_filters::max_output, true);
}

std::expected<bytes::Buffer, CosError> Stream::decoded_strict_within(std::uint64_t limit) const {
  return decode_chain(*this, filters(), limit, true);
}

std::expected<bytes::Buffer, CosError> Stream::decoded_first_filter_strict(
    std::uint64_t limit) const {
  Chain chain = filters();
  // Crypt is already gone, so [Crypt ASCII85Decode FlateDecode] is cut to ASCII85Decode and the
  // result is still deflated.
  if (chain.size() > 1) chain.resize(1);
  return decode_chain(*this, chain, limit, true);
}

}  // namespace folvex_cos::object
