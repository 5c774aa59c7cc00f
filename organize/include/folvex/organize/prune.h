#pragma once
// Removing the XObject entries that no content of a document's pages draws. Wherever a use could
// go unseen (undecodable content, Type 3 fonts drawing with the page's resources, deep nesting,
// the pass's decoding budget spent) the dictionary is left whole.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/organize/error.h"

namespace folvex_organize::prune {

constexpr std::uint64_t max_stream_bytes = 1073741824;   // one decoded content stream
constexpr std::uint64_t max_pass_bytes = 4294967296;     // every stream a pass decodes together
constexpr std::size_t max_form_depth = 8;                // form levels scanned under a page

// An XObject dictionary: the indirect object itself (level 0) or written directly that many
// levels deep inside it.
struct XKey {
  std::uint32_t level = 0;
  std::uint32_t num = 0;
  std::uint16_t gen = 0;
  friend bool operator==(const XKey &, const XKey &) = default;
};

struct XKeyHash {
  std::size_t operator()(const XKey &k) const {
    return (std::size_t{k.level} << 48) ^ (std::size_t{k.num} << 16) ^ k.gen;
  }
};

using Names = std::unordered_set<std::string>;

class Pruner {
public:
  explicit Pruner(const folvex_cos::document::Document &document) : document_(&document) {}

  // A copy of the resources' XObject dictionary with its key.
  std::optional<std::pair<folvex_cos::object::Dict, XKey>>
  xobjects(const folvex_cos::object::Dict &resources, XKey owner) const;
  // Records the names the content draws through its resources, descending into forms.
  void content(std::span<const std::uint8_t> bytes, const folvex_cos::object::Dict &resources,
               XKey owner, std::size_t depth);
  void distrust(const folvex_cos::object::Dict &resources, XKey owner);
  // Decodes within the stream limit and what is left of the pass's budget.
  std::optional<folvex_cos::bytes::Buffer> decode(const folvex_cos::object::Stream &stream);

  std::unordered_map<XKey, Names, XKeyHash> used;
  std::unordered_set<XKey, XKeyHash> distrusted;

private:
  struct Visit {
    folvex_cos::object::ObjRef form;
    XKey owner;
    friend bool operator==(const Visit &, const Visit &) = default;
  };
  struct VisitHash {
    std::size_t operator()(const Visit &v) const {
      return std::hash<folvex_cos::object::ObjRef>{}(v.form) ^ (XKeyHash{}(v.owner) * 31);
    }
  };
  const folvex_cos::document::Document *document_;
  // Forms already scanned with these resources: drawing one again reveals no new name.
  std::unordered_set<Visit, VisitHash> scanned_;
  std::uint64_t decoded_ = 0;
};

// Removes the entries whose keys are not among the names; the number removed.
std::size_t drop_unused(folvex_cos::object::Dict &dictionary, const Names &names);
// The pass over every page of the document.
std::expected<void, OrganizeError> prune_unused_xobjects(folvex_cos::document::Document &document);

} // namespace folvex_organize::prune
