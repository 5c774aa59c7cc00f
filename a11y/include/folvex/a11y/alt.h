#pragma once
// Figures and their alternate text: the figure elements of a tagged document with their page,
// painted area and alternate text, setting or removing that text, and marking a figure
// decorative (its marked content becomes an artifact and it leaves the structure tree).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/content/matrix.h"
#include "folvex/cos/document.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"

namespace folvex_a11y::alt {

constexpr std::size_t max_elements = 1000000; // listed elements; a larger tree is hostile

struct Figure {
  std::optional<std::size_t> page;          // zero-based
  std::optional<folvex_content::Rect> area; // page space; none when nothing painted
  std::optional<std::string> alt;
  folvex_cos::object::ObjRef element;
};

struct AltError {
  enum class Kind { NoTags, NotFigure, Cos };
  Kind kind = Kind::NoTags;
  std::uint32_t object = 0; // NotFigure
  folvex_cos::CosError cos; // Cos

  static AltError no_tags() { return {Kind::NoTags, 0, {}}; }
  static AltError not_figure(std::uint32_t object) { return {Kind::NotFigure, object, {}}; }
  static AltError from_cos(folvex_cos::CosError e) { return {Kind::Cos, 0, std::move(e)}; }
  // "the document has no tags", "object {} is not a figure", or the object layer's text.
  std::string message() const;
  bool operator==(const AltError &) const = default;
};

// The figures in document order; empty without a structure tree. Each page is read once.
std::vector<Figure> figures(const folvex_cos::document::Document &document);
// Sets the trimmed text as the figure's Alt; none, or only white space, removes it.
std::expected<void, AltError> set_alt(folvex_cos::document::Document &document,
                                      std::uint32_t object, std::uint16_t generation,
                                      std::optional<std::string_view> text);
// Turns the figure's marked content into artifacts and takes it out of its parent's kids and
// the parent tree.
std::expected<void, AltError> mark_decorative(folvex_cos::document::Document &document,
                                              std::uint32_t object, std::uint16_t generation);

// A copy of the structure tree root's dictionary, or none.
std::optional<folvex_cos::object::Dict> tree_root(const folvex_cos::document::Document &document);
// The standard structure type a type name maps to through the role map.
std::string standard(const folvex_cos::document::Document &document,
                     const folvex_cos::object::Dict &role_map, std::string_view type);
// The page's decoded content bytes (each stream of an array followed by a line feed).
folvex_cos::bytes::Buffer page_content(const folvex_cos::document::Document &document,
                                       const folvex_cos::object::Dict &page);

// One structure element reached through a reference, with the page it is on.
struct Element {
  folvex_cos::object::ObjRef ref;
  folvex_cos::object::Dict dict;
  std::optional<folvex_cos::object::ObjRef> page;
};
// The referenced elements in document order, each once.
std::vector<Element> elements(const folvex_cos::document::Document &document);
// The figure element's dictionary, or NoTags / NotFigure.
std::expected<folvex_cos::object::Dict, AltError>
check_figure(const folvex_cos::document::Document &document, std::uint32_t object,
             std::uint16_t generation);
// Puts null where the parent tree's entry `key` refers to the figure.
std::expected<void, AltError> clear_parent_tree(folvex_cos::document::Document &document,
                                                std::int64_t key, std::uint32_t object,
                                                std::uint16_t generation);
// The MCIDs of an element's K.
std::vector<std::int64_t> mcids(const folvex_cos::object::Dict &element);

} // namespace folvex_a11y::alt
