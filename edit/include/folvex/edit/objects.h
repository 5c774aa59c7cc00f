#pragma once
// Choosing several objects of one page (paragraphs, images, forms and the items the user added)
// and moving them together by one offset. Every group operation reads the page under the same
// limits first, so a hostile page is refused before any work grows with it.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "folvex/content/matrix.h"
#include "folvex/content/pieces.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/edit/error.h"
#include "folvex/edit/page_content.h"
#include "folvex/edit/paragraphs.h"

namespace folvex_edit::objects {

using folvex_content::Matrix;

constexpr std::size_t max_content_streams = 10000;
constexpr std::uint64_t max_stream_bytes = 67108864;   // 64 MiB decoded per stream
constexpr std::uint64_t max_page_bytes = 134217728;    // 128 MiB decoded per page
constexpr std::size_t max_page_ops = 100000;
constexpr std::size_t max_open_saves = 1024;           // q not yet closed by Q
constexpr std::size_t max_selectable = 10000;          // added items, and objects in all
constexpr double max_coordinate = 1e9;
constexpr double max_matrix_entry = 1e12;
constexpr std::size_t max_moved = 1000;

// Which list of the page an object comes from; the order is the order of the lists.
enum class TargetKind : std::uint8_t { AddedItem = 0, Paragraph = 1, Image = 2 };

// An object's identity: its position in the page's full list of its kind, counted before any
// entry of that list is left out.
struct ObjectTarget {
  TargetKind kind = TargetKind::AddedItem;
  std::size_t index = 0;
  friend bool operator==(const ObjectTarget&, const ObjectTarget&) = default;
  friend auto operator<=>(const ObjectTarget&, const ObjectTarget&) = default;
};

struct EditableObject {
  std::optional<std::string> text;  // a block's or text box's text; none for pictures
  ObjectTarget target;
  std::string kind;                 // "text", "image" or "form"
  std::array<double, 4> rect{};     // x0 < x1, y0 < y1 in page space
  bool operator==(const EditableObject&) const = default;
};

// Where one added item sits on the page.
struct AddedGeometry {
  folvex_cos::object::Dict params;  // a copy of its stored parameters
  std::array<double, 4> bounds{};   // rect under origin × ctm, page space
  std::array<double, 4> rect{};     // its stored "Rect", in origin's coordinates
  Matrix origin;                    // "MoveOrigin" when stored, else placement
  Matrix ctm;                       // in force at the item's opening q
  Matrix placement;                 // operands of the cm after that q
  std::size_t stream = 0;           // position among the page's content elements
  std::size_t op = 0;               // the cm's index among the joined content's operators
};

struct PlacedItems {
  folvex_content::Pieces joined;
  std::vector<AddedGeometry> items;  // in content-stream order
};

// The page's content elements as written with their decoded bytes, under the group limits.
std::expected<std::vector<text::ContentElement>, EditError> checked_streams(
    const folvex_cos::document::Document& document, std::uint64_t page);

// The joined content and where each added item of the page is placed.
std::expected<PlacedItems, EditError> added_geometry(
    const folvex_cos::document::Document& document, std::uint64_t page);

// Added items first, then the paragraphs, then the images and forms that can join a group.
std::expected<std::vector<EditableObject>, EditError> editable_objects(
    const folvex_cos::document::Document& document, std::uint64_t page);

// Moves the targets by the offset as one edit and answers the page's objects as the move left
// them (what editable_objects gives for the moved page, which the move reads to check itself);
// on failure the document is as it was.
std::expected<std::vector<EditableObject>, EditError> move_objects(folvex_cos::document::Document& document,
                                            std::uint64_t page,
                                            const std::vector<ObjectTarget>& targets,
                                            std::array<double, 2> offset);

// Moves the listed added items (their positions in the page's added items) step by step; run it
// on a working copy.
std::expected<void, EditError> translate_added(folvex_cos::document::Document& document,
                                               std::uint64_t page,
                                               const std::vector<std::uint64_t>& items, double dx,
                                               double dy);

}  // namespace folvex_edit::objects

namespace folvex_edit::text {

// The blocks that can join a group, each with its position in the full list: a block with a
// line drawn by an added item's stream goes, since that text moves with its item.
std::vector<std::pair<std::size_t, const TextBlock*>> selectable_blocks(
    const std::vector<TextBlock>& blocks, const std::vector<TextLine>& lines,
    const std::vector<ContentElement>& elements,
    const std::set<folvex_cos::object::ObjRef>& added_streams);

}  // namespace folvex_edit::text
