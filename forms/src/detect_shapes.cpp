// Reading a page's boxes and horizontal rules from its content: rectangles and straight
// horizontal segments, followed through the transformation matrix, kept when they are painted.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "folvex/content/content_stream.h"
#include "folvex/content/matrix.h"
#include "folvex/filters/filters.h"
#include "folvex/forms/detect.h"
#include "folvex/model/pages.h"

namespace folvex_forms::detect {

namespace {

// Zero means no override, so setting 0 brings back max_page_content. Atomic because it is shared
// by every reader in the process.
std::atomic<std::uint64_t> content_limit_for_testing{0};

std::uint64_t content_limit() {
  const std::uint64_t set = content_limit_for_testing.load();
  return set > 0 ? set : max_page_content;
}

using folvex_content::Matrix;
using folvex_content::Op;
using folvex_cos::object::Array;
using folvex_cos::object::Object;

// The page's content streams decoded one after another, each followed by a line feed, within
// one budget for the whole page.
folvex_cos::bytes::Buffer page_content(const folvex_cos::document::Document &doc,
                                       const folvex_cos::object::Dict &page) {
  folvex_cos::bytes::Buffer content;
  const Object *entry = page.get("Contents");
  if (!entry)
    return content;
  const auto resolved = doc.resolve(*entry);
  if (!resolved)
    return content;
  // /Contents may be one stream or an array of them; a single stream becomes a list of one, and
  // anything else leaves the list empty.
  Array parts;
  if (const Array *array = resolved->as_array())
    parts = *array;
  else if (resolved->as_stream())
    parts.push_back(*entry);
  std::uint64_t left = content_limit();
  for (const Object &part : parts) {
    const auto stream = doc.resolve(part);
    if (!stream || !stream->as_stream())
      continue;
    auto data = stream->as_stream()->decoded_within(left);
    // The size is taken off the budget for the next stream; min keeps the unsigned subtraction
    // from wrapping. A stream failing for a reason other than size is skipped and the later ones
    // are still read.
    if (data) {
      left -= std::min<std::uint64_t>(left, data->size());
      // The error is recognised by its text, so the expected message must be built with the same
      // `left` that was passed to decoded_within.
      content.insert(content.end(), data->begin(), data->end());
    } else if (data.error().message() ==
               folvex_cos::CosError::decode(folvex_filters::FilterError::too_large(left).message())
                   .message()) {
      // The budget is spent: every later stream would only be decoded to be thrown away.
      left = 0;
    }
    // Keeps the last token of one stream from running into the first of the next: "10" and "20 l"
    // would otherwise read as "1020 l".
    content.push_back('\n');
    if (left == 0)
      break;
  }
  return content;
}

struct Point {
  double x = 0, y = 0;
};

Point apply(const Matrix &m, double x, double y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// The interpreter state of the path operators.
class ShapeReader {
public:
  // Coordinates go through the matrix as each operator arrives, so a later cm does not move a path
  // already begun. Rectangles and segments wait in rects_ and segments_ until a painting operator
  // turns them into shapes or n drops them.
  void run(const Op &op) {
    const std::string &name = op.operator_;
    const std::span<const Object> operands(op.operands);
    if (name == "q") {
      saved_.push_back(ctm_);
    } else if (name == "Q") {
      // An unmatched Q is ignored; back() on an empty stack would be undefined.
      if (!saved_.empty()) {
        ctm_ = saved_.back();
        saved_.pop_back();
      }
    } else if (name == "cm") {
      // The new matrix applies before the current one. Under a scale of 2, a shift by 10 takes x =
      // 0 to 10 and then 20; the reverse order would give 10.
      if (auto v = Op::nums<6>(operands))
        ctm_ = Matrix{(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]}.then(ctm_);
    } else if (name == "m") {
      // After a malformed m there is no current point, so l operators do nothing until the next
      // valid m.
      if (auto v = Op::nums<2>(operands))
        current_ = apply(ctm_, (*v)[0], (*v)[1]);
      else
        current_.reset();
    } else if (name == "l") {
      line_to(operands);
    } else if (name == "re") {
      if (auto v = Op::nums<4>(operands)) {
        // Width and height may be negative: x = 100 with w = -30 spans 70 to 100. Under a rotation
        // the box kept is the upright one around the turned rectangle.
        const auto [x, y, w, h] = *v;
        const auto box = ctm_.bbox(
            {std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)});
        if (rects_.size() < max_boxes + max_lines)
          rects_.push_back({box.x0, box.y0, box.x1, box.y1});
      }
    } else if (name == "n") {
      // The path ends unpainted, as after setting a clip, so nothing of it is visible.
      rects_.clear();
      segments_.clear();
      current_.reset();
    } else if (is_paint(name)) {
      paint();
    }
  }

  Shapes take() { return std::move(shapes_); }

private:
  static bool is_paint(std::string_view name) {
    static constexpr std::string_view paints[] = {"B", "B*", "b", "b*", "F", "f", "f*", "S", "s"};
    return std::find(std::begin(paints), std::end(paints), name) != std::end(paints);
  }

  void line_to(std::span<const Object> operands) {
    if (!current_)
      return;
    const auto v = Op::nums<2>(operands);
    if (!v)
      return;
    // Keeps a segment that is level to within half a point and longer than one point, ordered left
    // to right at its start's height: (300, 100) to (50, 100.3) gives 50 to 300 at 100. The
    // current point moves even when the segment is not kept, so the next one starts in the right
    // place.
    const Point p = apply(ctm_, (*v)[0], (*v)[1]);
    if (std::abs(p.y - current_->y) < 0.5 && std::abs(p.x - current_->x) > 1 &&
        segments_.size() < max_lines)
      segments_.push_back(
          {std::min(p.x, current_->x), current_->y, std::max(p.x, current_->x), current_->y});
    current_ = p;
  }

  void paint() {
    for (const Rect &r : rects_) {
      // A thin filled rectangle is how many pages draw a rule, so it becomes a line at mid-height:
      // one from y = 100 to 101 gives a line at 100.5.
      if (r[3] - r[1] < 1.5 && r[2] - r[0] > 1) {
        if (shapes_.lines.size() < max_lines) {
          const double middle = (r[1] + r[3]) / 2;
          shapes_.lines.push_back({r[0], middle, r[2], middle});
        }
      } else if (shapes_.boxes.size() < max_boxes) {
        shapes_.boxes.push_back(r);
      }
    }
    for (const Rect &s : segments_)
      if (shapes_.lines.size() < max_lines)
        shapes_.lines.push_back(s);
    // Painting ends the path; without clearing, the next painting operator would record the same
    // shapes again.
    rects_.clear();
    segments_.clear();
    current_.reset();
  }

  Matrix ctm_;
  std::vector<Matrix> saved_;
  std::vector<Rect> rects_;
  std::vector<Rect> segments_;
  std::optional<Point> current_;
  Shapes shapes_;
};

} // namespace

void set_page_content_limit_for_testing(std::uint64_t limit) {
  content_limit_for_testing.store(limit);
}

// A page number past the end, or a page without content, gives empty shapes. The operators must
// run in their order, since each depends on the matrix and path left by those before.
Shapes page_shapes(const folvex_cos::document::Document &doc, std::size_t page) {
  const auto pages = folvex_model::pages::pages(doc);
  if (page >= pages.size())
    return {};
  const auto content = page_content(doc, pages[page].dict);
  if (content.empty())
    return {};
  ShapeReader reader;
  for (const Op &op : folvex_content::parse(content).ops)
    reader.run(op);
  return reader.take();
}

} // namespace folvex_forms::detect
