#include "folvex/model/pages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string_view>
#include <unordered_set>

namespace folvex_model::pages {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

namespace {

// What a node hands down to its descendants, in the order a page receives missing values.
constexpr std::array<std::string_view, 4> inheritable = {"Resources", "MediaBox", "CropBox",
                                                         "Rotate"};

// One intermediate node whose kids are being visited. Visiting kids one by one (rather than
// stacking them all) keeps memory to one frame per level even when many nodes share a large
// /Kids array.
struct Frame {
  SharedObject owner; // keeps kids alive
  const Array *kids = nullptr;
  std::size_t next = 0;
  std::shared_ptr<const Dict> inherited;
  ObjRef node; // on the path of the walk while its kids are visited
};

bool is_name(const Object *value, std::string_view name) {
  if (!value)
    return false;
  const auto found = value->as_name();
  return found && *found == name;
}

// The first entry of key, references resolved; null when absent.
SharedObject entry(const Document &document, const Dict &dict, std::string_view key) {
  const Object *value = dict.get(key);
  if (!value)
    return std::make_shared<const Object>();
  return document.resolve(*value);
}

} // namespace

namespace {

// The pages in document order; with `only`, just the page at that index (the walk stops there,
// and the pages before it are counted without being copied).
std::vector<Page> walk_pages(const Document &document, std::optional<std::size_t> only) {
  std::vector<Page> result;
  std::size_t leaves = 0;
  bool done = false;
  const auto root = document.trailer.reference("Root");
  if (!root)
    return result;
  const SharedObject catalog = document.get(root->num);
  const Dict *catalog_dict = catalog->dict_or_stream_dict();
  if (!catalog_dict)
    return result;
  const auto tree = catalog_dict->reference("Pages");
  if (!tree)
    return result;

  // A node reached through several parents is listed at each place, as other readers do; only a
  // node that is its own ancestor (on the current path) is not followed.
  std::unordered_set<ObjRef> on_path;
  std::size_t visits = 0;
  std::vector<Frame> stack;
  auto inherited_root = std::make_shared<const Dict>();

  // Handles one node; intermediate nodes open a frame for their kids. False once the node limit
  // is passed.
  auto visit = [&](const ObjRef &ref, const std::shared_ptr<const Dict> &inherited) {
    if (on_path.contains(ref))
      return true;
    if (++visits > max_tree_nodes)
      return false;
    SharedObject node = document.get(ref.num);
    const Dict *dict = node->dict_or_stream_dict();
    if (!dict)
      return true;

    const Object *type = dict->get("Type");
    const bool intermediate =
        is_name(type, "Pages") || (dict->contains("Kids") && !is_name(type, "Page"));
    // A page before the one looked for is only counted.
    if (!intermediate && only && leaves++ != *only)
      return true;

    std::shared_ptr<const Dict> passed = inherited;
    if (std::ranges::any_of(inheritable, [&](auto key) { return dict->contains(key); })) {
      auto own = std::make_shared<Dict>(*inherited);
      for (const std::string_view key : inheritable) {
        if (const Object *value = dict->get(key))
          own->set(key, *value);
      }
      passed = std::move(own);
    }

    if (intermediate) {
      const Object *kids = dict->get("Kids");
      if (!kids)
        return true;
      SharedObject owner = node;
      const Array *items = kids->as_array();
      if (kids->as_ref()) {
        owner = document.resolve(*kids);
        items = owner->as_array();
      }
      if (items && !items->empty()) {
        on_path.insert(ref);
        stack.push_back(Frame{std::move(owner), items, 0, passed, ref});
      }
      return true;
    }

    Page page{*dict, ref};
    for (const std::string_view key : inheritable) {
      if (page.dict.contains(key))
        continue;
      if (const Object *value = inherited->get(key))
        page.dict.set(key, *value);
    }
    result.push_back(std::move(page));
    done = only.has_value();
    return !done;
  };

  if (!visit(*tree, inherited_root))
    return result;
  while (!stack.empty()) {
    Frame &frame = stack.back();
    if (frame.next >= frame.kids->size()) {
      on_path.erase(frame.node);
      stack.pop_back();
      continue;
    }
    const Object &kid = (*frame.kids)[frame.next++];
    const auto ref = kid.as_ref();
    if (!ref)
      continue;
    // visit may grow the stack, so the frame's inherited dictionary is held here.
    const std::shared_ptr<const Dict> inherited = frame.inherited;
    if (!visit(*ref, inherited))
      break;
  }
  return result;
}

} // namespace

std::vector<Page> pages(const Document &document) { return walk_pages(document, std::nullopt); }

std::optional<Page> page_at(const Document &document, std::size_t index) {
  auto found = walk_pages(document, index);
  if (found.empty())
    return std::nullopt;
  return std::move(found.front());
}

std::optional<Rect> rect(const Document &document, const Object *object) {
  if (!object)
    return std::nullopt;
  const SharedObject resolved = document.resolve(*object);
  const Array *items = resolved->as_array();
  if (!items)
    return std::nullopt;
  std::vector<double> numbers;
  for (const Object &item : *items) {
    const SharedObject value = document.resolve(item);
    if (value->kind() == Object::Kind::Integer || value->kind() == Object::Kind::Real) {
      numbers.push_back(*value->as_f64());
      if (numbers.size() > 4)
        return std::nullopt;
    }
  }
  if (numbers.size() != 4)
    return std::nullopt;
  if (!std::ranges::all_of(numbers, [](double v) { return std::isfinite(v); })) {
    return std::nullopt;
  }
  return Rect{std::min(numbers[0], numbers[2]), std::min(numbers[1], numbers[3]),
              std::max(numbers[0], numbers[2]), std::max(numbers[1], numbers[3])};
}

Rect Page::crop(const Document &document) const {
  const Rect media = rect(document, dict.get("MediaBox")).value_or(default_media_box);
  const auto cropped = rect(document, dict.get("CropBox"));
  if (!cropped)
    return media;
  const Rect shown{std::max(cropped->x0, media.x0), std::max(cropped->y0, media.y0),
                   std::min(cropped->x1, media.x1), std::min(cropped->y1, media.y1)};
  if (shown.x1 - shown.x0 > 0 && shown.y1 - shown.y0 > 0)
    return shown;
  return media;
}

int Page::rotation(const Document &document) const {
  const SharedObject value = entry(document, dict, "Rotate");
  if (value->kind() != Object::Kind::Integer && value->kind() != Object::Kind::Real)
    return 0;
  const auto degrees = value->as_int();
  if (!degrees)
    return 0;
  std::int64_t turned = *degrees % 360;
  if (turned < 0)
    turned += 360;
  return static_cast<int>(turned - turned % 90);
}

double Page::user_unit(const Document &document) const {
  const SharedObject value = entry(document, dict, "UserUnit");
  if (value->kind() != Object::Kind::Integer && value->kind() != Object::Kind::Real)
    return 1;
  const double unit = *value->as_f64();
  if (!(unit >= 1))
    return 1; // NaN too
  return std::min(unit, max_user_unit);
}

Matrix Page::view_matrix(const Document &document) const {
  const Rect box = crop(document);
  Matrix m;
  switch (rotation(document)) {
  case 90:
    m = {0, 1, -1, 0, box.x1, box.y0};
    break;
  case 180:
    m = {-1, 0, 0, -1, box.x1, box.y1};
    break;
  case 270:
    m = {0, -1, 1, 0, box.x0, box.y1};
    break;
  default:
    m = {1, 0, 0, 1, box.x0, box.y0};
    break;
  }
  const double unit = user_unit(document);
  if (unit != 1) {
    m.a /= unit;
    m.b /= unit;
    m.c /= unit;
    m.d /= unit;
  }
  return m;
}

std::pair<double, double> Page::display_size(const Document &document) const {
  const Rect box = crop(document);
  const double unit = user_unit(document);
  const double width = (box.x1 - box.x0) * unit;
  const double height = (box.y1 - box.y0) * unit;
  const int turn = rotation(document);
  if (turn == 90 || turn == 270)
    return {height, width};
  return {width, height};
}

} // namespace folvex_model::pages
