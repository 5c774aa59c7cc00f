// Finding the image objects of pages and handing each out once.
#include <algorithm>

#include "extract_internal.h"
#include "folvex/model/pages.h"

namespace folvex_create::extract {

using folvex_cos::object::Dict;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Object;

namespace detail {

// A missing value, a kind other than Integer or Real, and a Real that as_int can't convert all
// give 0, which the callers take as no usable size.
std::int64_t dimension(const Object *value) {
  if (!value) return 0;
  if (value->kind() == Object::Kind::Integer) return *value->as_int();
  if (value->kind() == Object::Kind::Real) return value->as_int().value_or(0);
  return 0;
}

} // namespace detail

// Accepts one name or an array and keeps the array's order, so the last entry is the filter whose
// output is the image itself. Entries that aren't names are left out.
std::vector<std::string> filters(const Dict &dict) {
  std::vector<std::string> out;
  const Object *f = dict.get("Filter");
  if (!f) return out;
  if (auto name = f->as_name()) {
    out.emplace_back(*name);
  } else if (const auto *arr = f->as_array()) {
    for (const auto &e : *arr)
      if (auto name = e.as_name()) out.emplace_back(*name);
  }
  return out;
}

// Walks one resource dictionary depth first. out may hold an image twice; extract_images drops the
// repeats. A page starts at depth 0 and each nested form adds 1, until max_form_depth ends the
// descent.
void collect(const folvex_cos::document::Document &doc, const Dict &resources, int depth,
             std::unordered_set<ObjRef> &visited, std::vector<ObjRef> &out) {
  if (depth > max_form_depth) return;
  const Object *entry = resources.get("XObject");
  if (!entry) return;
  const auto xobjects = doc.resolve(*entry);
  const Dict *table = xobjects->dict_or_stream_dict();
  if (!table) return;
  for (const auto &[key, value] : table->iter()) {
    const auto ref = value.as_ref();
    if (!ref) continue;
    const auto object = doc.get(ref->num);
    const auto *stream = object->as_stream();
    if (!stream) continue;
    const auto subtype = stream->dict.name("Subtype");
    if (subtype == "Image") {
      out.push_back(*ref);
    } else if (subtype == "Form") {
      // Marked before its resources are read, so a form that leads back to itself is skipped the
      // second time.
      if (!visited.insert(*ref).second) continue;
      if (const Object *res = stream->dict.get("Resources")) {
        const auto inner = doc.resolve(*res);
        if (const Dict *d = inner->as_dict()) collect(doc, *d, depth + 1, visited, out);
      }
    }
  }
}

ImageExport extract_images(const folvex_cos::document::Document &doc,
                           std::span<const std::size_t> page_indices, std::uint32_t min_side) {
  ImageExport result;
  const auto all = folvex_model::pages::pages(doc);
  // Lives across all pages, unlike visited: an image on two pages is listed once, under the index
  // that comes first in page_indices.
  std::unordered_set<ObjRef> seen;
  for (const std::size_t index : page_indices) {
    if (index >= all.size()) continue;
    std::vector<ObjRef> found;
    std::unordered_set<ObjRef> visited;
    if (const Object *res = all[index].dict.get("Resources")) {
      const auto resources = doc.resolve(*res);
      if (const Dict *d = resources->as_dict()) collect(doc, *d, 0, visited, found);
    }
    for (const ObjRef ref : found) {
      // Recorded before the checks below, so an image that is too small or fails isn't tried again
      // on a later page.
      if (!seen.insert(ref).second) continue;
      const auto object = doc.get(ref.num);
      const auto *stream = object->as_stream();
      if (!stream) continue;
      const auto w = detail::dimension(stream->dict.get("Width"));
      const auto h = detail::dimension(stream->dict.get("Height"));
      // The shorter side decides: with min_side 50 a 400 × 40 image is dropped, without a failure
      // entry.
      if (w <= 0 || h <= 0 || std::min(w, h) < std::int64_t{min_side}) continue;
      auto file = image(doc, *stream);
      if (!file) {
        result.failures.push_back({index, ref, std::move(file.error())});
        continue;
      }
      // image returns a plain JPEG even when size_ok refuses its stated size, so both sides are
      // capped before narrowing to 32 bits.
      result.images.push_back({index, ref, static_cast<std::uint32_t>(std::min<std::int64_t>(w, UINT32_MAX)),
                               static_cast<std::uint32_t>(std::min<std::int64_t>(h, UINT32_MAX)),
                               std::move(*file)});
    }
  }
  return result;
}

std::expected<ImageFile, std::string> image_file(const folvex_cos::document::Document &doc,
                                                 ObjRef ref) {
  const auto object = doc.get(ref.num);
  const auto *stream = object->as_stream();
  if (!stream || stream->dict.name("Subtype") != "Image")
    return std::unexpected(std::string("not an image"));
  return image(doc, *stream);
}

} // namespace folvex_create::extract
