// The images and forms a page's own content streams draw, and the CTM walk they share.
#include <cmath>
#include <functional>
#include <map>

#include "folvex/cos/utf8.h"
#include "folvex/edit/images.h"
#include "folvex/edit/page_content.h"
#include "image_streams.h"

namespace folvex_edit::images {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// Exactly count direct numbers, else none.
template <std::size_t N>
std::optional<std::array<double, N>> page_images_numbers(const folvex_cos::document::Document& doc,
                                                         const Object& value) {
  // The array may be indirect, but each element must be a direct number; one wrong element rejects
  // the whole array.
  const auto resolved = doc.resolve(value);
  const auto* array = resolved->as_array();
  if (array == nullptr || array->size() != N) return std::nullopt;
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const auto kind = (*array)[i].kind();
    if (kind != Object::Kind::Integer && kind != Object::Kind::Real) return std::nullopt;
    // The kind check above is what allows the optional to be read without a test.
    out[i] = *(*array)[i].as_f64();
  }
  return out;
}

bool page_images_finite(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

// What a "Do" of one name draws, whatever the transformation: read once per walk of a page.
struct PageImagesTarget {
  std::string name;                 // invalid UTF-8 replaced
  // The unit square is the area an image fills in its own space; a form replaces it with its BBox.
  std::array<double, 4> box{0, 0, 1, 1};
  // Keeps its default for images and for forms without a Matrix entry.
  Matrix own;                       // a form's own matrix
  // Empty when the resource table holds something other than a reference under the name.
  std::optional<folvex_cos::object::ObjRef> object;
  // Pixel sizes are read for images only and stay 0 for forms.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool form = false;
};

// The object the name draws, or none when it is skipped.
std::optional<PageImagesTarget> page_images_target(const folvex_cos::document::Document& doc,
                                                   const Dict& table, std::string_view name) {
  const Object* entry = table.get(name);
  if (entry == nullptr) return std::nullopt;
  const auto resolved = doc.resolve(*entry);
  const auto* stream = resolved->as_stream();
  if (stream == nullptr) return std::nullopt;
  const auto subtype = stream->dict.name("Subtype");
  PageImagesTarget target;
  if (subtype == std::optional<std::string_view>("Form")) {
    target.form = true;
    const Object* bbox = stream->dict.get("BBox");
    // A form needs a BBox of four numbers. A Matrix may be absent, but one that is present and
    // malformed skips the form and does not fall back to the default.
    if (bbox == nullptr) return std::nullopt;
    const auto numbers = page_images_numbers<4>(doc, *bbox);
    if (!numbers) return std::nullopt;
    target.box = *numbers;
    if (const Object* m = stream->dict.get("Matrix")) {
      const auto six = page_images_numbers<6>(doc, *m);
      if (!six) return std::nullopt;
      target.own = Matrix{(*six)[0], (*six)[1], (*six)[2], (*six)[3], (*six)[4], (*six)[5]};
    }
  } else if (subtype == std::optional<std::string_view>("Image")) {
    target.width = detail::pixels(stream->dict, "Width");
    target.height = detail::pixels(stream->dict, "Height");
  } else {
    return std::nullopt;
  }
  const auto& box = target.box;
  for (double v : box)
    if (!std::isfinite(v)) return std::nullopt;
  // A box written right to left or top to bottom is not drawn by viewers either.
  if (!(box[0] < box[2]) || !(box[1] < box[3])) return std::nullopt;
  // The table was searched with the raw bytes of the name; the replaced form is only what gets
  // reported.
  target.name = folvex_cos::utf8::lossy(name);
  // Taken from the table entry and not from the resolved stream, because only the entry knows the
  // reference.
  target.object = entry->as_ref();
  return target;
}

// The record of the object drawn under the transformation, or none when it is skipped.
std::optional<PageImage> page_images_record(const PageImagesTarget& target, const Matrix& ctm) {
  PageImage image;
  image.form = target.form;
  // A form's own matrix applies first and the current one second: with an own scale of 2 and a
  // current shift of 10, x = 5 goes to 10 and then to 20.
  image.matrix = target.form ? target.own.then(ctm) : ctm;
  image.width = target.width;
  image.height = target.height;
  // Finite operands can still overflow when matrices are multiplied, so the product is tested here
  // and the mapped box again below.
  if (!page_images_finite(image.matrix)) return std::nullopt;
  const auto& box = target.box;
  const auto mapped = image.matrix.bbox({box[0], box[1], box[2], box[3]});
  image.bbox = {mapped.x0, mapped.y0, mapped.x1, mapped.y1};
  for (double v : image.bbox)
    if (!std::isfinite(v)) return std::nullopt;
  // A transformation that flattens the box to a line or a point leaves nothing visible to select,
  // so no record is made.
  if (!(mapped.x1 - mapped.x0 > 0) || !(mapped.y1 - mapped.y0 > 0)) return std::nullopt;
  image.name = target.name;
  // Kept beside matrix because the two differ for a form that has its own matrix.
  image.ctm = ctm;
  image.object = target.object;
  return image;
}

}  // namespace

void CtmState::apply(const Op& op) {
  using folvex_content::op_code;
  switch (op_code(op.operator_)) {
    case op_code("q"):
      // Past the limit a q is only counted, so that hostile or broken nesting cannot grow the
      // stack without end. The count lets each later Q pair with its own q.
      if (saved.size() < max_saved_ctms) saved.push_back(ctm);
      else ++uncounted;
      break;
    case op_code("Q"):
      // Uncounted levels are the innermost ones and must be used up before the stack is popped. A
      // Q with nothing saved is ignored.
      if (uncounted > 0) {
        --uncounted;
      } else if (!saved.empty()) {
        ctm = saved.back();
        saved.pop_back();
      }
      break;
    case op_code("cm"):
      // The new matrix is applied before the current one: with a scale of 2 in force, a cm that
      // shifts by 10 takes x = 0 to 10 and then to 20. Without six numbers the operator has no
      // effect.
      if (const auto six = Op::nums<6>(op.operands))
        ctm = Matrix{(*six)[0], (*six)[1], (*six)[2], (*six)[3], (*six)[4], (*six)[5]}.then(ctm);
      break;
    default:
      break;
  }
}

folvex_cos::object::Dict detail::xobject_table(const folvex_cos::document::Document& document,
                                              const folvex_cos::object::Dict& page) {
  return dict_entry(document, dict_entry(document, page, "Resources"), "XObject");
}

// Remembers the outcome for each name, including none for names that draw nothing usable. The
// transparent comparison allows lookups without building a string.
struct detail::DrawnImageWalk::Targets {
  using ByName = std::map<std::string, std::optional<PageImagesTarget>, std::less<>>;
  ByName by_name;
  // Initialised from by_name, so it must be declared after it. Map iterators survive insertions,
  // which lets it be kept between steps.
  ByName::iterator last = by_name.end();  // the name looked up last
};

detail::DrawnImageWalk::DrawnImageWalk(const folvex_cos::document::Document& document,
                                       const folvex_cos::object::Dict& table,
                                       const std::function<void(PageImage&&)>& take)
    : document_(document), table_(table), take_(take), targets_(std::make_unique<Targets>()) {}

// Defined here because destroying the unique_ptr needs the complete Targets type.
detail::DrawnImageWalk::~DrawnImageWalk() = default;

// Operators must arrive in drawing order, over all streams of the page, because the transformation
// and its stack carry on from one call to the next.
void detail::DrawnImageWalk::step(std::size_t stream, std::size_t index, const Op& op) {
  if (table_.empty()) return;  // nothing can be drawn
  using folvex_content::op_code;
  switch (op_code(op.operator_)) {
    case op_code("Do"):
      break;
    case op_code("q"):
    case op_code("Q"):
    case op_code("cm"):
      state_.apply(op);
      return;
    default:
      return;  // the state follows nothing else
  }
  if (op.operands.empty()) return;
  const auto name = op.operands.front().as_name();
  if (!name) return;
  // A page draws few objects many times over: each name is looked up once, and a name drawn
  // again straight after is not looked up at all.
  auto& targets = targets_->by_name;
  // The end iterator marks the state before any lookup and has to be tested before it is
  // dereferenced.
  if (targets_->last == targets.end() || targets_->last->first != *name) {
    targets_->last = targets.find(*name);
    // The result is stored even when it is none, so a name that cannot be drawn is resolved only
    // once.
    if (targets_->last == targets.end())
      targets_->last =
          targets.emplace(std::string(*name), page_images_target(document_, table_, *name)).first;
  }
  const auto& target = targets_->last->second;
  if (!target) return;
  if (auto image = page_images_record(*target, state_.ctm)) {
    // The stream position and the operator index tell the receiver which Do drew this object; a
    // name drawn twice gives two records.
    image->stream = stream;
    image->op = index;
    take_(std::move(*image));
  }
}

void detail::each_drawn_image(const folvex_cos::document::Document& document,
                              const folvex_cos::object::Dict& table,
                              std::span<const std::span<const Op>> streams,
                              const std::function<void(PageImage&&)>& take) {
  if (table.empty()) return;
  // One walk serves all streams, since a q or cm in one content stream still holds in the next.
  DrawnImageWalk walk(document, table, take);
  for (std::size_t s = 0; s < streams.size(); ++s)
    for (std::size_t i = 0; i < streams[s].size(); ++i) walk.step(s, i, streams[s][i]);
}

std::vector<PageImage> detail::drawn_images(const folvex_cos::document::Document& document,
                                            const folvex_cos::object::Dict& table,
                                            std::span<const std::span<const Op>> streams) {
  std::vector<PageImage> out;
  each_drawn_image(document, table, streams,
                   [&out](PageImage&& image) { out.push_back(std::move(image)); });
  return out;
}

std::expected<std::vector<PageImage>, EditError> page_images(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto record = text::page_dict(document, page);
  if (!record) return std::unexpected(record.error());
  const Dict table = detail::xobject_table(document, record->dict);
  // Without XObjects nothing can be drawn, so the streams need not be decoded or parsed.
  if (table.empty()) return std::vector<PageImage>{};
  const auto elements = text::content_streams(document, record->dict);
  std::vector<std::vector<Op>> parsed;
  parsed.reserve(elements.size());
  for (const auto& element : elements) parsed.push_back(folvex_content::parse(element.bytes).ops);
  // The spans point into parsed, which must stay alive and unchanged until the walk is done.
  const std::vector<std::span<const Op>> streams(parsed.begin(), parsed.end());
  return detail::drawn_images(document, table, streams);
}

}  // namespace folvex_edit::images
