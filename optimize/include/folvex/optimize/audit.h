#pragma once
// The space audit: where a file's bytes go. Every indirect object reachable from the catalog
// and the pages is claimed by at most one category, the first to reach it; what no category
// accounts for is document overhead.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folvex/cos/document.h"

namespace folvex_optimize::audit {

enum class SpaceCategory : std::uint8_t {
  Images,
  ContentStreams,
  Fonts,
  XObjectForms,
  StructureInfo,
  Bookmarks,
  Thumbnails,
  Comments,
  FormFields,
  NamedDestinations,
  ColorSpaces,
  Shadings,
  Patterns,
  GraphicsStates,
  EmbeddedFiles,
  DocumentOverhead,
};

constexpr std::size_t category_count = 16;
// Added to each claimed object's written size for its header, "endobj" and table entry.
constexpr std::uint64_t per_object_overhead = 40;

// The optimise dialog's label of a category.
std::string_view label(SpaceCategory category);

struct SpaceEntry {
  std::uint64_t bytes = 0;
  double percent = 0;
  SpaceCategory category = SpaceCategory::Images;
};

// One run's claims over a document it only reads.
class Audit {
public:
  explicit Audit(const folvex_cos::document::Document &document) : document_(document) {}

  // Claims for the category every unclaimed indirect object reachable from start, stopping at
  // pages and page-tree nodes and never following /Parent (nor /P of a dictionary).
  void claim(const folvex_cos::object::Object &start, SpaceCategory category);
  // Claims what a resource dictionary uses, forms' own resources included.
  void resources(const folvex_cos::object::Dict &resources);
  // The dictionary the object is or refers to (a stream's dictionary); empty otherwise.
  folvex_cos::object::Dict resolve_dict(const folvex_cos::object::Object *object) const;

  const std::unordered_map<std::uint32_t, SpaceCategory> &claims() const { return claims_; }

private:
  const folvex_cos::document::Document &document_;
  std::unordered_map<std::uint32_t, SpaceCategory> claims_;
};

// Sixteen entries in category order; the percentages add up to 100.
std::vector<SpaceEntry> audit_space(const folvex_cos::document::Document &document,
                                    std::uint64_t file_size);

} // namespace folvex_optimize::audit
