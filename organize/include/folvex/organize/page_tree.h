#pragma once
// The page tree: finding its root, listing the pages in order with what they inherit, writing a
// page order back as a flat tree, and telling whether a destination points at given pages.
// Pages are addressed by their zero-based position in the list that walk gives.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/organize/error.h"

namespace folvex_organize {

// What a page takes from the nearest node above it when it lacks it.
inline constexpr std::array<std::string_view, 4> inheritable_keys = {"Resources", "MediaBox",
                                                                    "CropBox", "Rotate"};

constexpr std::size_t max_walk_nodes = 1000000;   // tree nodes visited; hostile beyond
constexpr std::uint64_t max_walk_kids = 16777216; // Kids entries examined: trees that share huge
                                                  // Kids arrays between many nodes are hostile

// One page of the list: its reference and the inheritable entries ("Resources", "MediaBox",
// "CropBox", "Rotate") of the nearest node on its path, the page itself included, unresolved.
struct PageEntry {
  folvex_cos::object::ObjRef reference;
  folvex_cos::object::Dict inherited;
  friend bool operator==(const PageEntry &, const PageEntry &) = default;
};

using PageList = std::vector<PageEntry>;

// Which pages of a walk carry their inherited entries; the others' `inherited` stays empty.
// Copying every page's resources costs far more than the rest of a walk, so an edit that touches
// a few pages of a large file asks for those only.
struct WalkFill {
  enum class Kind { All, None, Positions, Objects, Inheriting };
  Kind kind = Kind::All;
  std::vector<std::size_t> positions; // sorted: zero-based places in the list
  std::vector<std::uint32_t> objects; // sorted: page object numbers

  static WalkFill none() { return {Kind::None, {}, {}}; }
  // The pages below a node that carries an inheritable entry; the others inherit nothing they
  // lack, which is all that writing the tree back flat needs to know of them.
  static WalkFill inheriting() { return {Kind::Inheriting, {}, {}}; }
  static WalkFill at(std::span<const std::size_t> places);
  static WalkFill of_objects(std::span<const std::uint32_t> numbers);
  // For Inheriting, whether the nodes above pass anything down (`passed` not empty).
  bool wants(std::size_t position, std::uint32_t num, const folvex_cos::object::Dict &passed) const;
};

// The catalog's "Pages" reference.
std::expected<folvex_cos::object::ObjRef, OrganizeError>
pages_root(const folvex_cos::document::Document &document);
// Every page in document order; a page reached through several parents is listed at each place,
// a node that is its own ancestor is not followed.
std::expected<PageList, OrganizeError> walk(const folvex_cos::document::Document &document,
                                            const WalkFill &fill = {});
// The walk of a tree in which no page is listed twice: a shared page is first copied for each of
// its later places (the tree rebuilt flat), so that an edit changes one place only.
std::expected<PageList, OrganizeError> walk_unshared(folvex_cos::document::Document &document,
                                                     const WalkFill &fill = {});
std::expected<std::size_t, OrganizeError>
page_count(const folvex_cos::document::Document &document);
// The effective rotation of a page, 0 to 359.
std::expected<std::int64_t, OrganizeError>
page_rotation(const folvex_cos::document::Document &document, std::size_t index);
// Makes the list the document's pages, each a direct kid of the root, pushing down inherited
// entries that a page lacks (a walk filled for the inheriting pages gives all it reads).
std::expected<void, OrganizeError> rebuild(folvex_cos::document::Document &document,
                                           std::span<const PageEntry> pages);
// Whether an explicit destination (array, or dictionary with "D") targets one of the pages.
bool goes_to(const folvex_cos::document::Document &document,
             const folvex_cos::object::Object &destination,
             std::span<const folvex_cos::object::ObjRef> pages);

} // namespace folvex_organize
