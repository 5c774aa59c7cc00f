#pragma once
// Creating and changing comments: every operation takes the document by exclusive reference,
// addresses an annotation by page index and position in the page's Annots, and may leave partial
// changes behind when it fails (the engine runs it on a copy it then throws away).
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/annot/basics.h"
#include "folvex/annot/error.h"
#include "folvex/annot/request.h"
#include "folvex/annot/types.h"
#include "folvex/cos/document.h"

namespace folvex_annot {

using folvex_cos::document::Document;

// --- Creating ---------------------------------------------------------------------------------

// Checks the request, writes the annotation with its appearance and appends it (a sticky note
// with its pop-up) to the page's Annots; the new annotation's index.
std::expected<std::size_t, AnnotError> add_annotation(Document &doc, const NewAnnotation &request,
                                                      const Meta &meta);
// The Rect of a shape drawn with the line width w (at least 0), or the "invalid {}" refusal.
std::expected<Box, AnnotError> rect_for(const Shape &shape, double w);

// --- Moving and resizing ----------------------------------------------------------------------

std::expected<void, AnnotError> move_annotation(Document &doc, std::size_t page, std::size_t index,
                                                const Meta &meta, double dx, double dy);
std::expected<void, AnnotError> set_rect(Document &doc, std::size_t page, std::size_t index,
                                         const std::array<double, 4> &rect, const Meta &meta);
// Refits a text box, rectangle or oval to the text-box rectangle, re-routing a callout.
std::expected<void, AnnotError> apply_text_box(Document &doc, folvex_cos::object::ObjRef annot,
                                               const std::array<double, 4> &rect,
                                               const Meta &meta);

// --- Text and properties ----------------------------------------------------------------------

struct Props {
  std::optional<Colour> colour;
  std::optional<double> width;
  std::optional<Colour> fill;
  std::string subtype;
  std::string author;
  std::string subject;
  std::optional<std::string> modified;
  std::vector<LineEnding> line_endings;
  double opacity = 1;
  bool restylable = false;
  bool locked = false;
  bool fillable = false;
  std::optional<NoteIcon> icon;
  bool operator==(const Props &) const = default;
};
// The editable properties; none when the address or the entry cannot be read. Writes nothing.
std::optional<Props> props(const Document &doc, std::size_t page, std::size_t index);
std::expected<void, AnnotError> set_contents(Document &doc, std::size_t page, std::size_t index,
                                             std::string_view text, const Meta &meta);
std::expected<void, AnnotError> set_info(Document &doc, std::size_t page, std::size_t index,
                                         const std::optional<std::string> &author,
                                         const std::optional<std::string> &subject,
                                         std::optional<NoteIcon> icon, const Meta &meta);
std::expected<void, AnnotError> set_fill(Document &doc, std::size_t page, std::size_t index,
                                         const std::optional<Colour> &fill, const Meta &meta);

// --- Restyling --------------------------------------------------------------------------------

std::expected<void, AnnotError> set_style(Document &doc, std::size_t page, std::size_t index,
                                          const std::optional<Colour> &colour,
                                          std::optional<double> opacity,
                                          std::optional<double> width,
                                          const std::optional<std::vector<LineEnding>> &endings,
                                          const Meta &meta);
// Grows the Rect of a line or polyline with endings so that they fit; only ever grows.
void ensure_ending_room(folvex_cos::object::Dict &dict);

// --- Threads ----------------------------------------------------------------------------------

std::expected<std::size_t, AnnotError> reply(Document &doc, std::size_t page, std::size_t index,
                                             std::string_view text, std::string_view author,
                                             const Meta &meta, std::optional<ReviewState> state);
std::expected<std::size_t, AnnotError> set_review_state(Document &doc, std::size_t page,
                                                        std::size_t index, ReviewState state,
                                                        std::string_view author, const Meta &meta);
std::expected<std::size_t, AnnotError> set_marked(Document &doc, std::size_t page,
                                                  std::size_t index, bool marked,
                                                  std::string_view author, const Meta &meta);
// A strike-out over the quadrilaterals and a caret with the new text grouped with it; the
// strike-out's index. Each of the two is stamped with its own meta, so that each has a name of
// its own that a comment file can link the pair by.
std::expected<std::size_t, AnnotError>
add_text_replacement(Document &doc, std::size_t page, const std::vector<shapes::Quad> &quads,
                     std::string_view replacement, std::string_view author,
                     const MarkStyle &strike, const MarkStyle &caret, const Meta &strike_meta,
                     const Meta &caret_meta, std::string_view strike_contents = {});
// Removes the annotation with its replies, their replies and the pop-ups of all of them from the
// page's list.
std::expected<void, AnnotError> delete_annotation(Document &doc, std::size_t page,
                                                  std::size_t index);

// --- Erasing ----------------------------------------------------------------------------------

constexpr std::size_t max_erase_points = 2000000;  // densified stroke points of one erase
constexpr std::size_t max_eraser_segments = 10000; // segments of one eraser path
constexpr std::size_t max_erase_tests = 400000000; // point-to-segment tests of one erase

// Erases what the eraser path of the radius touched from a drawing; false when it touched
// nothing (and nothing was written). A drawing erased entirely is deleted.
std::expected<bool, AnnotError> erase_ink(Document &doc, std::size_t page, std::size_t index,
                                          const std::vector<Point> &path, const Meta &meta,
                                          double radius);

} // namespace folvex_annot
