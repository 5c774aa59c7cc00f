#pragma once
// The images and forms a page draws with "Do": where each lands and which operator draws it;
// changing one of them (move, resize, turn, flip, replace, delete) and moving several together.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "folvex/content/content_stream.h"
#include "folvex/content/matrix.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/edit/error.h"

namespace folvex_edit::images {

using folvex_content::Matrix;
using folvex_content::Op;

constexpr std::size_t max_saved_ctms = 1024;  // "q" copies kept; a stream of "q" costs no more
constexpr double max_image_move = 1e12;       // beyond this an offset is meaningless in content
constexpr double min_determinant = 1e-12;     // a placement this flat cannot be moved

// One image or form drawn by a page, numbered by its position in page_images.
struct PageImage {
  std::string name;                 // the XObject resource name of the "Do"
  std::array<double, 4> bbox{};     // x0, y0, x1, y1 in page space
  Matrix matrix;                    // the object's own space to page space
  std::size_t stream = 0;           // index of the content stream holding the "Do"
  std::size_t op = 0;               // index of the "Do" among that content's operators
  Matrix ctm;                       // in force at the "Do"
  std::optional<folvex_cos::object::ObjRef> object;
  std::uint32_t width = 0;          // pixels; 0 for forms
  std::uint32_t height = 0;
  bool form = false;
  bool operator==(const PageImage&) const = default;
};

// The current transformation and its saved copies while content is walked. Saves past
// max_saved_ctms are only counted, so that their restores stay balanced.
struct CtmState {
  Matrix ctm;
  std::vector<Matrix> saved;
  std::size_t uncounted = 0;
  // Follows "q", "Q" and "cm"; other operators leave the state alone.
  void apply(const Op& op);
};

// What the page's own content streams draw; forms count as one object and are not entered.
std::expected<std::vector<PageImage>, EditError> page_images(
    const folvex_cos::document::Document& document, std::uint64_t page);

// Raster images drawn anywhere on the page, inside forms too, in drawing order.
std::expected<std::vector<PageImage>, EditError> reading_images(
    const folvex_cos::document::Document& document, std::uint64_t page);

namespace reading {
// The recursive worker of reading_images over one content (a page stream or a form's).
void walk(const folvex_cos::document::Document& document,
          std::span<const std::uint8_t> content, const folvex_cos::object::Dict& resources,
          CtmState& state, std::size_t stream,
          std::vector<folvex_cos::object::ObjRef>& entered, std::size_t& forms,
          std::vector<PageImage>& out);
}  // namespace reading

// A change of one image.
struct ImageChange {
  struct Transform {
    Matrix m;  // page space, applied after the image's placement
  };
  struct Replace {
    folvex_cos::object::ObjRef object;
  };
  struct Delete {};
  std::variant<Transform, Replace, Delete> value;
};

// Changes image index of page (both zero-based); the stream holding it becomes a new object.
std::expected<void, EditError> change_image(folvex_cos::document::Document& document,
                                            std::uint64_t page, std::uint64_t index,
                                            const ImageChange& change);

// Turns by quarter turns clockwise on the page, then mirrors, about the rectangle's centre.
Matrix turn_about_centre(const std::array<double, 4>& rect, std::uint32_t quarter_turns,
                         bool mirror_left_right, bool mirror_top_bottom);

// The "re" index and the clip group's matrix when the "Do" at index is drawn as
// q [cm…] re W n cm Do Q.
struct ClipGroup {
  std::size_t re = 0;
  Matrix cm;
};
std::optional<ClipGroup> exclusive_clip(const std::vector<Op>& ops, std::size_t index);

// The change expressed in the user space at the clip rectangle, for a "cm" inserted before it.
std::optional<Matrix> clip_matrix(const Matrix& ctm, const Matrix& cm, const Matrix& change);

// Moves the chosen images and forms by (dx, dy) in page space, editing only their operators.
std::expected<void, EditError> translate_images(folvex_cos::document::Document& document,
                                                std::uint64_t page,
                                                const std::vector<std::uint64_t>& indices,
                                                std::array<double, 2> offset);

}  // namespace folvex_edit::images
