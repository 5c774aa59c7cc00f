#pragma once
// Editing one content stream of a page by the byte ranges of its operators, shared by the
// image changes: every byte outside the edited operators stays as it was.
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "folvex/content/pieces.h"
#include "folvex/edit/images.h"
#include "folvex/edit/rewrite.h"

namespace folvex_edit::images::detail {

// One stream's decoded bytes as a one-piece buffer and its operators, whose ranges refer to it.
struct ParsedStream {
  folvex_content::Pieces pieces;
  std::vector<Op> ops;
};
ParsedStream parse_stream(const folvex_cos::bytes::Buffer& bytes);

// The stream's new bytes with the edits (keyed by operator index) applied.
folvex_cos::bytes::Buffer edited_stream(const ParsedStream& parsed,
                                        const std::map<std::size_t, text::OpEdit>& edits);

// A "cm" operator of the matrix, its numbers as given.
Op cm_op(const Matrix& m, bool whole_numbers);

bool finite_within(const Matrix& m, double limit);

// A copy of the dictionary's first key entry, resolved, when it is a dictionary or a stream's
// dictionary; otherwise an empty one.
folvex_cos::object::Dict dict_entry(const folvex_cos::document::Document& document,
                                    const folvex_cos::object::Dict& dict, std::string_view key);

// An image's Width or Height: a whole direct number, negative as 0, capped at 32 bits.
std::uint32_t pixels(const folvex_cos::object::Dict& image, std::string_view key);

// The page's "XObject" resources, resolved; empty when it has none.
folvex_cos::object::Dict xobject_table(const folvex_cos::document::Document& document,
                                       const folvex_cos::object::Dict& page);

// What page_images gives for the operators of the page's content streams, each stream's own.
std::vector<PageImage> drawn_images(const folvex_cos::document::Document& document,
                                    const folvex_cos::object::Dict& table,
                                    std::span<const std::span<const Op>> streams);
// The walk those records come from, fed one operator at a time (each stream's operators
// numbered from 0, the streams in order), for a reader that does not keep the operators.
class DrawnImageWalk {
 public:
  // The table (the page's "XObject" resources) is kept by reference, as is `take`.
  DrawnImageWalk(const folvex_cos::document::Document& document,
                 const folvex_cos::object::Dict& table,
                 const std::function<void(PageImage&&)>& take);
  ~DrawnImageWalk();
  DrawnImageWalk(const DrawnImageWalk&) = delete;
  DrawnImageWalk& operator=(const DrawnImageWalk&) = delete;

  void step(std::size_t stream, std::size_t index, const Op& op);

 private:
  struct Targets;
  const folvex_cos::document::Document& document_;
  const folvex_cos::object::Dict& table_;
  const std::function<void(PageImage&&)>& take_;
  CtmState state_;
  std::unique_ptr<Targets> targets_;
};

// The same records handed over one by one, in order, for a caller that keeps less of each.
void each_drawn_image(const folvex_cos::document::Document& document,
                      const folvex_cos::object::Dict& table,
                      std::span<const std::span<const Op>> streams,
                      const std::function<void(PageImage&&)>& take);

}  // namespace folvex_edit::images::detail
