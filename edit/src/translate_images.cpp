// Moving several images and forms of a page by one offset, editing only their operators' bytes.
#include <cmath>
#include <set>

#include "edit_common.h"
#include "folvex/edit/page_content.h"
#include "image_streams.h"

namespace folvex_edit::images {

namespace {

using folvex_cos::object::Object;
using text::OpEdit;

// u and v are the offset in the image's own coordinates; ctm is kept for the clip case, which
// starts from the page offset instead.
struct TranslateEntry {
  double u = 0;
  double v = 0;
  Matrix ctm;
};

EditError translate_refusal(const char* text) { return EditError::message_of(text); }

}  // namespace

std::expected<void, EditError> translate_images(folvex_cos::document::Document& document,
                                                std::uint64_t page,
                                                const std::vector<std::uint64_t>& indices,
                                                std::array<double, 2> offset) {
  if (indices.empty()) return {};
  auto images = page_images(document, page);
  if (!images) return std::unexpected(images.error());
  auto record = text::page_dict(document, page);
  if (!record) return std::unexpected(record.error());
  const auto elements = text::content_streams(document, record->dict);
  const double dx = offset[0];
  const double dy = offset[1];

  // Keyed by stream and by operator position within that stream, not within the page. A repeated
  // index overwrites its entry with the same values, so the image moves once.
  std::map<std::pair<std::size_t, std::size_t>, TranslateEntry> selected;
  for (const std::uint64_t index : indices) {
    if (index >= images->size())
      return std::unexpected(translate_refusal("a selected image no longer exists"));
    const PageImage& image = (*images)[index];
    const Matrix& m = image.ctm;
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::fabs(det) < min_determinant)
      return std::unexpected(translate_refusal("a selected image has no area"));
    // Turns the page offset into the image's units: with scales of 200 by 100, dx = 10 and dy = 20
    // give u = 1000 / 20000 = 0.05 and v = 4000 / 20000 = 0.2.
    const double u = (dx * m.d - dy * m.c) / det;
    const double v = (dy * m.a - dx * m.b) / det;
    if (!std::isfinite(u) || !std::isfinite(v) || std::fabs(u) > max_image_move ||
        std::fabs(v) > max_image_move)
      return std::unexpected(translate_refusal("the image move is too large"));
    selected[{image.stream, image.op}] = TranslateEntry{u, v, m};
  }

  std::vector<folvex_cos::bytes::Buffer> new_bytes;
  std::size_t consumed = 0;
  // Lives outside the stream loop because a text object may open in one stream and close in the
  // next. PDF does not allow q and cm between BT and ET, hence the refusal.
  bool in_text = false;
  for (std::size_t s = 0; s < elements.size(); ++s) {
    const auto parsed = detail::parse_stream(elements[s].bytes);
    for (std::size_t k = 0; k < parsed.ops.size(); ++k) {
      const std::string& name = parsed.ops[k].operator_;
      if (name == "BT") in_text = true;
      else if (name == "ET") in_text = false;
      else if (in_text && selected.contains({s, k}))
        return std::unexpected(
            translate_refusal("an image inside a text object cannot be moved in a group"));
    }
    std::map<std::size_t, OpEdit> edits;
    for (std::size_t k = 0; k < parsed.ops.size(); ++k) {
      const auto found = selected.find({s, k});
      if (found == selected.end()) continue;
      ++consumed;
      // With such a clip, a single cm goes in before the operation at clip->re and the draw itself
      // stays as it is. The matrix is derived from the page offset, not from u and v.
      if (const auto clip = exclusive_clip(parsed.ops, k)) {
        const auto y = clip_matrix(found->second.ctm, clip->cm, Matrix{1, 0, 0, 1, dx, dy});
        if (!y || !detail::finite_within(*y, max_image_move))
          return std::unexpected(translate_refusal("the image move is too large"));
        edits[clip->re] = OpEdit{OpEdit::Kind::InsertBefore, {detail::cm_op(*y, false)}};
        continue;
      }
      const Op& draw = parsed.ops[k];
      // The new cm acts ahead of the matrix already in force, so it takes u and v in image units;
      // q and Q keep the shift off whatever follows.
      edits[k] = OpEdit{OpEdit::Kind::Replace,
                        {Op::make("q", {}),
                         detail::cm_op(Matrix{1, 0, 0, 1, found->second.u, found->second.v},
                                       false),
                         Op::make(draw.operator_, draw.operands), Op::make("Q", {})}};
    }
    // Unchanged streams are added too, so that new_bytes lines up with elements by position.
    new_bytes.push_back(edits.empty() ? elements[s].bytes : detail::edited_stream(parsed, edits));
  }
  // Catches an entry whose stream or operator was not met in this parse, before the page is stored
  // with only some images moved.
  if (consumed != selected.size())
    return std::unexpected(translate_refusal("a selected image operation is missing"));
  auto contents = text::rewritten_contents(document, elements, new_bytes);
  if (!contents) return std::unexpected(contents.error());
  return text::detail::store_page(document, *record, std::move(*contents), nullptr);
}

}  // namespace folvex_edit::images
