// Measuring images: each page's content is walked with its transformation matrices, and every
// image drawn gets the lowest resolution at which it is drawn.
#include <cmath>

#include "folvex/content/content_stream.h"
#include "folvex/optimize/images.h"

namespace folvex_optimize::images {
namespace {

using folvex_content::Matrix;
using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;

// What is left of the walk's byte budget; zero once it is spent.
std::uint64_t walk_budget(const WalkState &state) {
  // The bytes counted can pass the budget, since walk adds form_walk_cost without a check, and a
  // plain unsigned subtraction would then wrap round to a huge allowance.
  return state.bytes >= state.budget ? 0 : state.budget - state.bytes;
}

// One stream decoded within the smaller of the per-stream limit and the walk's budget. A stream
// that fails only because the budget is nearly spent cuts the walk short.
folvex_cos::bytes::Buffer walk_decode(const Stream &stream, WalkState &state) {
  const std::uint64_t budget = walk_budget(state);
  const std::uint64_t limit = std::min(max_decoded, budget);
  // With nothing left the stream is not decoded at all; the error made here takes the same path as
  // a failed decode.
  auto decoded = limit > 0 ? stream.decoded_within(limit)
                           : std::expected<folvex_cos::bytes::Buffer, folvex_cos::CosError>(
                                 std::unexpected(folvex_cos::CosError::decode("budget")));
  if (!decoded) {
    // The cause of the failure is not examined. With less than max_decoded left, the budget is
    // taken to be the reason and run gives up resampling. With more left, the stream counts as
    // empty and the walk goes on.
    if (budget < max_decoded)
      state.cut_short = true;
    return {};
  }
  state.bytes += decoded->size();
  return std::move(*decoded);
}

// Climbs the /Parent chain to the nearest /Resources, which is used whole and not merged with
// those further up. The step limit ends a chain that loops. The result is a copy because the
// resolved object is let go on return.
Dict walk_page_resources(const Document &document, const Dict &page) {
  const Dict *current = &page;
  SharedObject holder;
  for (std::size_t examined = 0; examined < max_resource_parents; ++examined) {
    if (const Object *resources = current->get("Resources")) {
      const auto resolved = document.resolve(*resources);
      const Dict *dict = resolved->dict_or_stream_dict();
      return dict ? *dict : Dict{};
    }
    const auto parent = current->reference("Parent");
    if (!parent)
      return {};
    // The holder keeps the parent alive while current points into it. The reference was copied out
    // beforehand, so letting go of the previous parent here does no harm.
    holder = document.get(parent->num);
    current = holder->dict_or_stream_dict();
    if (!current)
      return {};
  }
  return {};
}

// A missing or unusable /Matrix gives the default matrix, the same one a page starts from, so the
// form's images are still measured.
Matrix form_matrix(const Document &document, const Dict &form) {
  const Object *value = form.get("Matrix");
  if (!value)
    return {};
  const auto resolved = document.resolve(*value);
  const Array *array = resolved->as_array();
  if (!array)
    return {};
  return Matrix::from_operands(*array).value_or(Matrix{});
}

// A missing side becomes 0, which fails the w > 0 and h > 0 test in walk, so the image is not
// measured.
double image_side(const Dict &image, std::string_view key) {
  const auto value = image.int_value(key);
  return value ? static_cast<double>(*value) : 0.0;
}

} // namespace

// Entries stay in the order images were first met, and index holds each one's position. An image
// drawn at 300, then 150, then 200 ppi ends at 150. A first NaN is stored as INFINITY so that a
// later real value can still lower it.
void ResolutionMap::lower(ObjRef image, double ppi) {
  const auto it = index.find(image);
  if (it == index.end()) {
    index.emplace(image, entries.size());
    entries.emplace_back(image, std::isnan(ppi) ? INFINITY : ppi);
    return;
  }
  double &old = entries[it->second].second;
  if (ppi < old) // a NaN never compares lower
    old = ppi;
}

std::optional<double> ResolutionMap::find(ObjRef image) const {
  const auto it = index.find(image);
  if (it == index.end())
    return std::nullopt;
  return entries[it->second].second;
}

folvex_cos::bytes::Buffer content_bytes(const Document &document, const Array &contents,
                                        WalkState &state) {
  folvex_cos::bytes::Buffer out;
  for (const Object &element : contents) {
    if (state.cut_short)
      return out;
    const auto resolved = document.resolve(element);
    const Stream *stream = resolved->as_stream();
    if (!stream)
      continue;
    const auto decoded = walk_decode(*stream, state);
    out.insert(out.end(), decoded.begin(), decoded.end());
    // The parts are parsed as one stream, so a q in one can be closed by a Q in the next. The
    // newline keeps tokens apart at the joint: Q followed by q would otherwise read as Qq.
    out.push_back('\n');
  }
  return out;
}

void walk(const Document &document, std::span<const std::uint8_t> content, const Dict &resources,
          const Matrix &matrix, std::size_t depth, WalkState &state, ResolutionMap &map) {
  if (depth >= max_form_depth || state.cut_short)
    return;
  Dict xobjects;
  if (const Object *value = resources.get("XObject")) {
    const auto resolved = document.resolve(*value);
    if (const Dict *dict = resolved->dict_or_stream_dict())
      xobjects = *dict;
  }
  const auto parsed = folvex_content::parse(content);
  // The bottom entry is the matrix this content was entered with. An unmatched Q never removes it,
  // so stack.back() is valid throughout.
  std::vector<Matrix> stack = {matrix};
  for (const auto &op : parsed.ops) {
    if (state.cut_short)
      break;
    if (op.operator_ == "q") {
      stack.push_back(stack.back());
    } else if (op.operator_ == "Q") {
      if (stack.size() > 1)
        stack.pop_back();
    } else if (op.operator_ == "cm") {
      // The new matrix applies first and the current one after it; swapping them would scale
      // translations wrongly. Operands that do not form a matrix leave the current one unchanged.
      if (const auto m = Matrix::from_operands(op.operands))
        stack.back() = m->then(stack.back());
    } else if (op.operator_ == "Do" && !op.operands.empty()) {
      const auto name = op.operands.back().as_name();
      const Object *entry = name ? xobjects.get(*name) : nullptr;
      const auto ref = entry ? entry->as_ref() : std::nullopt;
      // Results are kept by object reference, so an entry that is not a reference is passed over.
      if (!ref)
        continue;
      const auto object = document.get(ref->num);
      const Stream *stream = object->as_stream();
      if (!stream)
        continue;
      const auto subtype = stream->dict.name("Subtype");
      if (subtype == "Form") {
        // The form is recorded at every depth, but skipped as already met only from revisit_depth
        // on. Near the page it is walked again, because another placement may draw its images
        // smaller. Further down, repeats would multiply: ten levels of forms, each drawn twice by
        // the one above, would mean 1024 walks of the last.
        const bool met = !state.visited_forms.insert(*ref).second;
        if (depth >= revisit_depth && met)
          continue;
        // A form without /Resources of its own uses those of the content that draws it.
        Dict own = resources;
        if (const Object *value = stream->dict.get("Resources")) {
          const auto resolved = document.resolve(*value);
          if (const Dict *dict = resolved->dict_or_stream_dict())
            own = *dict;
        }
        // A flat charge for each form walked makes even tiny or empty forms use up the budget when
        // they are drawn many times.
        state.bytes += form_walk_cost;
        const auto inner = walk_decode(*stream, state);
        // The form's own matrix applies first, then the one in force at the Do.
        walk(document, inner, own, form_matrix(document, stream->dict).then(stack.back()),
             depth + 1, state, map);
      } else if (subtype == "Image") {
        const double w = image_side(stream->dict, "Width");
        const double h = image_side(stream->dict, "Height");
        const Matrix &m = stack.back();
        // An image fills the unit square, so the lengths of (a, b) and (c, d) are its drawn sides
        // in points, whatever the rotation.
        const double sx = std::hypot(m.a, m.b);
        const double sy = std::hypot(m.c, m.d);
        // There are 72 points to the inch: 1200 pixels across 288 points is 4 inches, or 300 ppi.
        // If the other side has 600 pixels over 288 points it gives 150, and the lower value is
        // kept. Sides drawn at almost no length are skipped, as dividing by them would say nothing
        // useful.
        if (w > 0 && h > 0 && sx > 0.000001 && sy > 0.000001)
          map.lower(*ref, std::min(w / (sx / 72), h / (sy / 72)));
      }
    }
  }
}

ResolutionMap effective_resolutions(const Document &document, std::span<const ObjRef> pages,
                                    std::uint64_t budget) {
  ResolutionMap map;
  // One state serves all the pages, so the budget is for the whole walk and not for each page.
  WalkState state;
  state.budget = budget;
  for (const ObjRef page : pages) {
    if (state.cut_short)
      break;
    const auto object = document.get(page.num);
    const Dict *dict = object->dict_or_stream_dict();
    const Object *contents = dict ? dict->get("Contents") : nullptr;
    if (!contents)
      continue;
    const Dict resources = walk_page_resources(document, *dict);
    const auto resolved = document.resolve(*contents);
    folvex_cos::bytes::Buffer bytes;
    if (const Stream *stream = resolved->as_stream())
      bytes = walk_decode(*stream, state);
    else if (const Array *array = resolved->as_array())
      bytes = content_bytes(document, *array, state);
    walk(document, bytes, resources, Matrix{}, 0, state, map);
  }
  // Tells run that the resolutions may be too high, which makes it stop resampling.
  map.cut_short = state.cut_short;
  return map;
}

} // namespace folvex_optimize::images
