#pragma once
// The structure tree after redaction: which marked-content sequences of a page changed or were
// emptied, and the clean-up of the structure elements that point at them, so that no alternate
// description spells out removed content and no element refers to content that is gone.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"

namespace folvex_redact::tags {

// References followed per page; a larger tree is hostile or cyclic.
constexpr std::size_t max_visited = 2000000;

// What one marked-content identifier holds: the operators inside its sequences written back in
// content syntax, and whether any of them paints. The operators are kept once in the map's text
// and each sequence as a piece of it, so that deeply nested sequences do not copy their content
// once per level.
struct Marked {
  struct Piece {
    std::size_t start = 0, end = 0; // in McidMap::text
    bool operator==(const Piece &) const = default;
  };
  std::vector<Piece> pieces;
  bool paints = false;
};

// The marked content of one content text, by MCID.
struct McidMap {
  folvex_cos::bytes::Buffer text;
  std::map<std::int64_t, Marked> entries;

  // The operators of one MCID, its sequences one after another; empty when it has none.
  std::string bytes(std::int64_t mcid) const;
};

// The marked content of content bytes; never fails (the tolerant parser's operators are used).
McidMap by_mcid(std::span<const std::uint8_t> content);

// Whether MCID `mcid` holds the same operators in both maps (absent counts as empty).
bool same_bytes(const McidMap &a, const McidMap &b, std::int64_t mcid);

// The MCID that a kid of a structure element designates on `page`, the element's own page being
// `element_page`; none for kids that designate no marked content there.
std::optional<std::int64_t> mcid_of(const folvex_cos::object::Object &kid,
                                    std::optional<folvex_cos::object::ObjRef> element_page,
                                    folvex_cos::object::ObjRef page);

// Cleans the structure elements of `page` whose marked content changed between `before` and
// `after` (the page's decoded content streams, in order): they lose /Alt, /ActualText and /E, and
// their kids that designate content that is gone or paints nothing. Answers how many elements
// changed; fails only when a recorded element can no longer be read as a dictionary.
std::expected<std::uint64_t, folvex_cos::CosError>
clean_up(folvex_cos::document::Document &doc, folvex_cos::object::ObjRef page,
         std::span<const folvex_cos::bytes::Buffer> before,
         std::span<const folvex_cos::bytes::Buffer> after);

// Removes the structure tree's ways back to objects taken off the pages (`removed`, such as
// annotations and fields): the object-reference kids that name them, the elements this leaves
// without kids (and so on upwards), the parent-tree entries of the removed annotations and of the
// dropped elements, and the ID-tree entries of the dropped elements. Answers how many elements
// changed or went; fails only when an element can no longer be stored back.
std::expected<std::uint64_t, folvex_cos::CosError>
drop_objects(folvex_cos::document::Document &doc,
             const std::set<folvex_cos::object::ObjRef> &removed);

} // namespace folvex_redact::tags
