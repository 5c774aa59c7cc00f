// Listing the figures: the structure elements in document order, and one pass over each page's
// content that finds the painted area of every figure on it by MCID.
#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "folvex/a11y/alt.h"
#include "folvex/a11y/content.h"
#include "folvex/a11y/structure.h"
#include "folvex/content/content_stream.h"
#include "folvex/model/pages.h"

namespace folvex_a11y::alt {

namespace {

using folvex_content::Matrix;
using folvex_content::op_code;
using folvex_content::Rect;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Finds where the figures of a tagged document are painted, in two stages. figures() walks the
// structure elements, keeps those whose role-mapped type is Figure, and notes per page which MCIDs
// each one holds, by the figure's position in the result. page_areas() then runs once for each
// page with such MCIDs, follows the matrix, the open marked-content levels and the current path,
// and grows one area per position. These positions tie the stages together, so the result and the
// areas must keep the same order. The tree helpers in between also serve the figure fixes.
struct Point {
  double x = 0, y = 0;
};

// Row-vector convention of PDF: with a = d = 2, b = c = 0, e = 10 and f = 5, the point (3, 4)
// lands on (16, 13).
Point apply(const Matrix &m, double x, double y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// The first rectangle is taken as it is, so the origin never slips into an area that does not
// touch it. After that the union is kept: 10,10,20,20 grown by 15,5,30,12 gives 10,5,30,20.
void grow(std::optional<Rect> &area, const Rect &r) {
  if (!area) {
    area = r;
    return;
  }
  area->x0 = std::min(area->x0, r.x0);
  area->y0 = std::min(area->y0, r.y0);
  area->x1 = std::max(area->x1, r.x1);
  area->y1 = std::max(area->y1, r.y1);
}

// The areas of the figures of one page: `owners` maps each MCID to the figures (by position in
// `areas`) that hold it.
void page_areas(const folvex_cos::document::Document &document, const Dict &page,
                const std::map<std::int64_t, std::vector<std::size_t>> &owners,
                std::vector<std::optional<Rect>> &areas) {
  const auto bytes = page_content(document, page);
  const Dict resources = content::Walk::sub(document, page, "Resources");
  const Dict xobjects = content::Walk::sub(document, resources, "XObject");
  Matrix ctm;
  std::vector<Matrix> saved;
  // Each open marked-content level: the figures it is inside.
  std::vector<std::vector<std::size_t>> levels;
  // Path points are stored already in page space, because a path is fixed by the matrix in force
  // when it is built, not the one in force when it is painted.
  std::vector<Point> points;
  const std::vector<std::size_t> none;
  // The reference points into `levels`, so it must not be used after the next push or pop; `none`
  // gives it something to refer to outside marked content.
  auto inside = [&]() -> const std::vector<std::size_t> & {
    return levels.empty() ? none : levels.back();
  };
  auto add = [&](const Rect &r) {
    for (const std::size_t figure : inside())
      grow(areas[figure], r);
  };
  folvex_content::parse_each(bytes, [&](const folvex_content::Op &op) {
    const auto &operands = op.operands;
    switch (op_code(op.operator_)) {
    case op_code("q"):
      saved.push_back(ctm);
      break;
    case op_code("Q"):
      if (!saved.empty()) {
        ctm = saved.back();
        saved.pop_back();
      }
      break;
    // The new matrix acts before the current one, so the order of then() matters.
    case op_code("cm"):
      if (const auto m = Matrix::from_operands(operands))
        ctm = m->then(ctm);
      break;
    // A level starts with the figures of the enclosing one, so nested content counts for the outer
    // figure too. The search before adding keeps a figure from appearing twice when its K repeats
    // an MCID or the sequences nest.
    case op_code("BDC"): {
      std::vector<std::size_t> state = inside();
      if (operands.size() >= 2)
        if (const Dict *props = operands[1].as_dict())
          if (const Object *mcid = props->get("MCID"))
            if (const auto id = mcid->as_int())
              if (const auto found = owners.find(*id); found != owners.end())
                for (const std::size_t figure : found->second)
                  if (std::find(state.begin(), state.end(), figure) == state.end())
                    state.push_back(figure);
      // Pushed even when no figure matched, so that each EMC closes its own level.
      levels.push_back(std::move(state));
      break;
    }
    case op_code("BMC"):
      levels.push_back(inside());
      break;
    case op_code("EMC"):
      if (!levels.empty())
        levels.pop_back();
      break;
    case op_code("m"):
    case op_code("l"):
      if (const auto n = folvex_content::Op::nums<2>(operands))
        points.push_back(apply(ctm, (*n)[0], (*n)[1]));
      break;
    // Both control points are taken along with the end point. The curve lies within their hull, so
    // the area can be larger than the curve but does not cut it off.
    case op_code("c"):
      if (const auto n = folvex_content::Op::nums<6>(operands))
        for (int i = 0; i < 3; ++i)
          points.push_back(apply(ctm, (*n)[2 * i], (*n)[2 * i + 1]));
      break;
    case op_code("re"):
      if (const auto n = folvex_content::Op::nums<4>(operands)) {
        const auto [x, y, w, h] = *n;
        // All four corners are needed, since under a rotation two opposite ones no longer span the
        // box. For 10 20 30 40 they are (10,20), (40,20), (40,60) and (10,60).
        for (const auto &[px, py] : {std::pair{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}})
          points.push_back(apply(ctm, px, py));
      }
      break;
    case op_code("B"):
    case op_code("B*"):
    case op_code("F"):
    case op_code("S"):
    case op_code("b"):
    case op_code("b*"):
    case op_code("f"):
    case op_code("f*"):
    case op_code("s"):
      // Each point counts as an empty rectangle, and their union is the bounding box of the path.
      // The points are dropped even outside a figure, or they would leak into the next path.
      for (const Point &p : points)
        add({p.x, p.y, p.x, p.y});
      points.clear();
      break;
    // A path ended without painting, as after a clip, leaves no mark and must not count.
    case op_code("n"):
      points.clear();
      break;
    case op_code("Do"): {
      if (inside().empty() || operands.empty())
        break;
      const auto name = operands[0].as_name();
      const Object *entry = name ? xobjects.get(*name) : nullptr;
      const auto ref = entry ? entry->as_ref() : std::nullopt;
      if (!ref)
        break;
      const auto object = document.get(ref->num);
      const auto *stream = object->as_stream();
      // A form is not entered: its whole BBox counts, taken through its own Matrix and then the
      // current one. Without a usable BBox it adds nothing.
      if (stream && stream->dict.name("Subtype") == "Form") {
        const auto bbox = folvex_model::pages::rect(document, stream->dict.get("BBox"));
        if (!bbox)
          break;
        const Object *matrix_entry = stream->dict.get("Matrix");
        const auto *matrix_array = matrix_entry ? matrix_entry->as_array() : nullptr;
        const auto form_matrix =
            matrix_array ? Matrix::from_operands(*matrix_array) : std::optional<Matrix>();
        add(form_matrix.value_or(Matrix{}).then(ctm).bbox(
            {bbox->x0, bbox->y0, bbox->x1, bbox->y1}));
      } else {
        // An image fills the unit square, so the matrix alone places it: 200 0 0 100 50 700 gives
        // the area 50,700 to 250,800.
        add(ctm.bbox({0, 0, 1, 1}));
      }
      break;
    }
    case op_code("BI"):
      if (!inside().empty())
        add(ctm.bbox({0, 0, 1, 1}));
      break;
    default:
      break;
    }
    return true;
  });
}

} // namespace

std::string AltError::message() const {
  switch (kind) {
  case Kind::NoTags:
    return "the document has no tags";
  case Kind::NotFigure:
    return fmt::format("object {} is not a figure", object);
  case Kind::Cos:
    return cos.message();
  }
  return {};
}

std::optional<Dict> tree_root(const folvex_cos::document::Document &document) {
  return structure::struct_root(document);
}

std::string standard(const folvex_cos::document::Document &document, const Dict &role_map,
                     std::string_view type) {
  return structure::role_mapped(document, role_map, type);
}

// Called without a byte total, so no stream of a Contents array is left out for size.
folvex_cos::bytes::Buffer page_content(const folvex_cos::document::Document &document,
                                       const Dict &page) {
  return content::page_bytes(document, page);
}

// Reads only what K holds directly: integers and MCR dictionaries, in order and with repeats. A K
// of [3, an MCR with MCID 5, 12 0 R] gives 3 and 5; child elements keep their own MCIDs.
std::vector<std::int64_t> mcids(const Dict &element) {
  std::vector<std::int64_t> found;
  const Object *k = element.get("K");
  if (!k)
    return found;
  auto take = [&](const Object &item) {
    if (item.kind() == Object::Kind::Integer) {
      found.push_back(*item.as_int());
    } else if (const Dict *d = item.as_dict(); d && d->name("Type") == "MCR") {
      const Object *mcid = d->get("MCID");
      if (const auto id = mcid ? mcid->as_int() : std::nullopt)
        found.push_back(*id);
    }
  };
  if (const auto *array = k->as_array())
    for (const Object &item : *array)
      take(item);
  else
    take(*k);
  return found;
}

std::vector<Element> elements(const folvex_cos::document::Document &document) {
  std::vector<Element> listed;
  const auto root = tree_root(document);
  const Object *k = root ? root->get("K") : nullptr;
  if (!k)
    return listed;
  struct Work {
    folvex_cos::document::SharedObject object;
    std::optional<ObjRef> page;
  };
  // An explicit stack instead of recursion, so a deeply nested tree cannot exhaust the call stack.
  // Each entry carries the page inherited from the nearest ancestor that names one.
  std::vector<Work> stack{{std::make_shared<const Object>(*k), std::nullopt}};
  std::set<ObjRef> seen;
  auto push_kids = [&](const Dict &dict, std::optional<ObjRef> page) {
    if (const Object *kids = dict.get("K"))
      stack.push_back({std::make_shared<const Object>(*kids), page});
  };
  while (!stack.empty() && listed.size() <= max_elements) {
    Work work = std::move(stack.back());
    stack.pop_back();
    const Object &object = *work.object;
    if (const auto *array = object.as_array()) {
      // Pushed backwards because the stack hands out the last entry first; this keeps document
      // order.
      for (auto it = array->rbegin(); it != array->rend(); ++it)
        stack.push_back({std::make_shared<const Object>(*it), work.page});
    } else if (const Dict *dict = object.as_dict(); dict && dict->contains("S")) {
      // An element written inline has no reference to list, but its kids may have, so it is only
      // passed through.
      push_kids(*dict, dict->reference("Pg") ? dict->reference("Pg") : work.page);
    } else if (const auto ref = object.as_ref(); ref && seen.insert(*ref).second) {
      const auto target = document.get(ref->num);
      const Dict *d = target->dict_or_stream_dict();
      if (!d || !d->contains("S"))
        continue;
      const auto page = d->reference("Pg") ? d->reference("Pg") : work.page;
      push_kids(*d, page);
      listed.push_back({*ref, *d, page});
    }
  }
  return listed;
}

std::vector<Figure> figures(const folvex_cos::document::Document &document) {
  std::vector<Figure> found;
  const auto root = tree_root(document);
  if (!root)
    return found;
  const Dict role_map = content::Walk::sub(document, *root, "RoleMap");
  const auto pages = folvex_model::pages::pages(document);
  std::map<ObjRef, std::size_t> page_map;
  for (std::size_t i = 0; i < pages.size(); ++i)
    page_map.emplace(pages[i].id, i);

  // Per page: each MCID with the figures that hold it.
  std::map<std::size_t, std::map<std::int64_t, std::vector<std::size_t>>> by_page;
  for (const Element &element : elements(document)) {
    const auto s = element.dict.name("S");
    if (!s || standard(document, role_map, *s) != "Figure")
      continue;
    Figure figure;
    figure.element = element.ref;
    if (element.page)
      if (const auto at = page_map.find(*element.page); at != page_map.end())
        figure.page = at->second;
    if (const Object *alt = element.dict.get("Alt")) {
      const auto resolved = document.resolve(*alt);
      if (const auto *text = resolved->as_string())
        figure.alt = text->to_text();
    }
    if (figure.page) {
      auto &owners = by_page[*figure.page];
      // found.size() is the position this figure takes at the push_back below, so the ids must be
      // noted before it. Two figures that share MCID 4 give owners[4] = {0, 1}.
      for (const std::int64_t id : mcids(element.dict))
        owners[id].push_back(found.size());
    }
    found.push_back(std::move(figure));
  }
  std::vector<std::optional<Rect>> areas(found.size());
  // Grouping by page lets one pass serve all its figures; a page whose figures hold no MCIDs is
  // not read.
  for (const auto &[page, owners] : by_page)
    if (!owners.empty())
      page_areas(document, pages[page].dict, owners, areas);
  for (std::size_t i = 0; i < found.size(); ++i)
    found[i].area = areas[i];
  return found;
}

} // namespace folvex_a11y::alt
