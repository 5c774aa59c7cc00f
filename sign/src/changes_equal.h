#pragma once
// Equality by meaning for the judgement of changes after signing: later writers rewrite unchanged
// objects in their own spelling (keys in another order, 612.0 for 612, a hex string for a
// literal one, a resource dictionary moved to a new object), and none of that is a change.
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string_view>

#include "folvex/cos/document.h"

namespace folvex_sign::pdf::changes_equal {

// References followed on the two sides before two different references count as different.
constexpr int max_follows = 8;
// Values compared in one call before the rest counts as different.
constexpr std::size_t max_compared = 100000;

// Whether now (read in the current document) means what then (read in the signed revision)
// meant: dictionaries whatever their key order, an integer and a real of the same value,
// strings by their bytes, streams by dictionary and stored data, and two different references
// when the objects they name are themselves equal. Such a reference's current object number is
// added to moved, when given: that object is the old one moved, no change of its own.
bool same(const folvex_cos::document::Document &current,
          const folvex_cos::document::Document &signed_doc, const folvex_cos::object::Object &now,
          const folvex_cos::object::Object &then, std::set<std::uint32_t> *moved = nullptr);

// As same for two dictionaries, the given keys left out of both.
bool same_without(const folvex_cos::document::Document &current,
                  const folvex_cos::document::Document &signed_doc,
                  const folvex_cos::object::Dict &now, const folvex_cos::object::Dict &then,
                  std::initializer_list<std::string_view> leave_out,
                  std::set<std::uint32_t> *moved = nullptr);

// Whether the two dictionaries' entries under the key are both absent or the same.
bool same_entry(const folvex_cos::document::Document &current,
                const folvex_cos::document::Document &signed_doc,
                const folvex_cos::object::Dict &now, const folvex_cos::object::Dict &then,
                std::string_view key, std::set<std::uint32_t> *moved = nullptr);

} // namespace folvex_sign::pdf::changes_equal
