// The iterative structure-tree walk: locations, tasks, role mapping and element frames.
#include <algorithm>

#include "folvex/a11y/content.h"
#include "folvex/a11y/structure.h"

namespace folvex_a11y::structure {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// The declared size has to match the number of names. With fewer names than 57 the spare slots
// would be empty views, and is_standard would then accept an empty type name; with more, the code
// would not compile.
constexpr std::array<std::string_view, 57> standard_names = {"Document",   "DocumentFragment",
                                                             "Part",       "Art",
                                                             "Sect",       "Div",
                                                             "BlockQuote", "Caption",
                                                             "TOC",        "TOCI",
                                                             "Index",      "NonStruct",
                                                             "Private",    "Aside",
                                                             "Title",      "FENote",
                                                             "P",          "H",
                                                             "H1",         "H2",
                                                             "H3",         "H4",
                                                             "H5",         "H6",
                                                             "L",          "LI",
                                                             "Lbl",        "LBody",
                                                             "Table",      "TR",
                                                             "TH",         "TD",
                                                             "THead",      "TBody",
                                                             "TFoot",      "Span",
                                                             "Quote",      "Note",
                                                             "Reference",  "BibEntry",
                                                             "Code",       "Link",
                                                             "Annot",      "Ruby",
                                                             "RB",         "RT",
                                                             "RP",         "Warichu",
                                                             "WT",         "WP",
                                                             "Figure",     "Formula",
                                                             "Form",       "Sub",
                                                             "Em",         "Strong",
                                                             "Artifact"};

struct KindName {
  std::string_view name;
  Kind kind;
};
// Matching is exact and case-sensitive. H1 to H6 are not listed because kind_of works them out
// from the digit, and a standard name that is absent here, such as P or plain H, ends as
// Kind::Other.
constexpr KindName kind_names[] = {
    {"Figure", Kind::Figure},   {"Formula", Kind::Formula},   {"Table", Kind::Table},
    {"THead", Kind::Section},   {"TBody", Kind::Section},     {"TFoot", Kind::Section},
    {"TR", Kind::Row},          {"TH", Kind::HeaderCell},     {"TD", Kind::DataCell},
    {"L", Kind::List},          {"LI", Kind::ListItem},       {"Lbl", Kind::Label},
    {"LBody", Kind::ListBody},  {"Note", Kind::Labelled},     {"TOCI", Kind::Labelled},
    {"FENote", Kind::Labelled}, {"BibEntry", Kind::Labelled},
};

// Writes level on every path, so the caller never keeps a stale value: "H3" gives Heading with
// level 3, while "H7" fails the range test, finds no table entry and gives Other with level 0.
Kind kind_of(std::string_view type, int &level) {
  level = 0;
  if (type.size() == 2 && type[0] == 'H' && type[1] >= '1' && type[1] <= '6') {
    level = type[1] - '0';
    return Kind::Heading;
  }
  for (const auto &k : kind_names)
    if (k.name == type)
      return k.kind;
  return Kind::Other;
}

// A positive integral span up to max_span; anything else is 1.
std::optional<std::int64_t> span_of(const Dict &attributes, std::string_view key) {
  // A missing key returns nullopt rather than 1, so that dict() can go on to look for the span in
  // the next attribute dictionary.
  const Object *value = attributes.get(key);
  if (!value)
    return std::nullopt;
  const auto n = value->as_int();
  // Zero, negative and non-integer values count as found and give 1, which also ends the caller's
  // search for this key.
  if (!n || *n <= 0)
    return 1;
  return std::min(*n, max_span);
}

} // namespace

std::span<const std::string_view> standard_types() { return standard_names; }

bool is_standard(std::string_view type) {
  return std::find(standard_names.begin(), standard_names.end(), type) != standard_names.end();
}

// Follows the role map one name at a time until it reaches a standard type or can go no further,
// and then returns the last name reached. With MyPic mapped to Pic and Pic mapped to Figure, the
// result for MyPic is Figure. A type with no entry comes back unchanged.
std::string role_mapped(const folvex_cos::document::Document &document, const Dict &role_map,
                        std::string_view type) {
  std::string name(type);
  // The step limit is what ends a cycle such as A to B to A, which the self-mapping test below
  // does not catch.
  for (std::size_t step = 0; step < max_role_mappings; ++step) {
    // Tested before the map is read, so an entry for a standard name has no effect.
    if (is_standard(name))
      return name;
    const Object *entry = role_map.get(name);
    if (!entry)
      return name;
    const auto mapped = document.resolve(*entry);
    const auto next = mapped->as_name();
    if (!next || *next == name)
      return name;
    // The name is copied into a string of its own before mapped, which holds the resolved object,
    // goes out of scope.
    name = std::string(*next);
  }
  return name;
}

// Goes from the trailer's Root to the catalog and on to StructTreeRoot, giving nullopt as soon as
// one link is missing or is not a dictionary. Root has to be a reference, while StructTreeRoot is
// passed through resolve.
std::optional<Dict> struct_root(const folvex_cos::document::Document &document) {
  const auto root = document.trailer.reference("Root");
  if (!root)
    return std::nullopt;
  const auto catalog = document.get(root->num);
  const Dict *dict = catalog->dict_or_stream_dict();
  const Object *entry = dict ? dict->get("StructTreeRoot") : nullptr;
  if (!entry)
    return std::nullopt;
  const auto tree = document.resolve(*entry);
  const Dict *tree_dict = tree->dict_or_stream_dict();
  if (!tree_dict)
    return std::nullopt;
  // Returns a copy, because tree_dict points into an object that the local tree holds.
  return *tree_dict;
}

// Leaves this location unchanged, so an Array task can derive one location per element from the
// same base path.
Loc Loc::with(Step step) const {
  Loc next = *this;
  next.path.push_back(step);
  return next;
}

// Walks the path again from the root on each call and gives nullptr as soon as a step does not
// fit. The path K, [1], K takes the root's K, its second element and that element's K. An empty
// path gives the root itself. References are not followed here; run() resolves them and starts a
// new location. The result points into the object that root owns.
const Object *Loc::follow() const {
  const Object *at = root.get();
  for (const Step &step : path) {
    if (!at)
      return nullptr;
    if (step.k) {
      const Dict *dict = at->dict_or_stream_dict();
      at = dict ? dict->get("K") : nullptr;
    } else {
      const auto *array = at->as_array();
      at = array && step.index < array->size() ? &(*array)[step.index] : nullptr;
    }
  }
  return at;
}

Walker::Walker(const folvex_cos::document::Document &document, Dict root,
               std::span<const folvex_model::pages::Page> pages)
    : document_(document), root_(std::make_shared<const Object>(Object(std::move(root)))) {
  // root_ was built from a Dict in the initializer list, so as_dict() cannot be null here or in
  // run().
  const Dict &dict = *root_->as_dict();
  if (const Object *map = dict.get("RoleMap")) {
    const auto resolved = document.resolve(*map);
    if (const Dict *d = resolved->dict_or_stream_dict())
      role_map_ = *d;
  }
  // emplace does not overwrite, so if two pages share an id, the lower index stays.
  for (std::size_t i = 0; i < pages.size(); ++i)
    page_map_.emplace(pages[i].id, i);
}

// Walks the tree depth first with an explicit task stack, so deep nesting does not use up the call
// stack. Visit looks at one node, Array steps through a list of kids, and Exit closes an element.
// frames_ holds the elements open at the moment, outermost first.
void Walker::run(Visitor &visitor) {
  if (!root_->as_dict()->contains("K"))
    return;
  tasks_.push_back({Task::Kind::Visit, Loc{root_, {}}.with({true, 0}), std::nullopt, 0, 0, 0});
  while (!tasks_.empty()) {
    // Moved out before the pop, because the cases below push to tasks_ and a reference into the
    // vector could dangle. The local task also keeps alive the object that node points into.
    Task task = std::move(tasks_.back());
    tasks_.pop_back();
    switch (task.kind) {
    case Task::Kind::Visit: {
      if (task.depth > max_depth)
        break;
      const Object *node = task.loc.follow();
      if (!node)
        break;
      if (const Dict *d = node->as_dict()) {
        dict(*d, task.loc, task.page, task.depth, visitor);
      } else if (const auto ref = node->as_ref()) {
        // Each reference is entered once. This ends cycles, and an element listed under two
        // parents is reported only under the one reached first.
        if (!visited_.insert(*ref).second)
          break;
        auto object = document_.get(ref->num);
        if (const Dict *d = object->dict_or_stream_dict())
          dict(*d, Loc{object, {}}, task.page, task.depth, visitor);
      } else if (node->kind() == Object::Kind::Integer) {
        // A bare integer is a marked-content number and belongs to the innermost open element.
        // With no element open, it is ignored.
        if (!frames_.empty())
          frames_.back().has_content = true;
      } else if (const auto *array = node->as_array(); array && !array->empty()) {
        // Empty arrays are never queued, because the Array case visits its index before comparing
        // it with the length.
        tasks_.push_back(
            {Task::Kind::Array, task.loc, task.page, 0, array->size(), task.depth + 1});
      }
      break;
    }
    case Task::Kind::Array: {
      const std::size_t index = task.next;
      Loc element = task.loc.with({false, index});
      // The rest of the array goes on the stack before the current element, so the element's whole
      // subtree is finished before its next sibling starts. With a length of 3, the task is pushed
      // again at indexes 0 and 1 but not at 2.
      if (index + 1 < task.length) {
        task.next = index + 1;
        tasks_.push_back(task);
      }
      tasks_.push_back({Task::Kind::Visit, std::move(element), task.page, 0, 0, task.depth});
      break;
    }
    case Task::Kind::Exit: {
      if (frames_.empty())
        break;
      Frame frame = std::move(frames_.back());
      frames_.pop_back();
      // Each closing element passes its flags up one level, so by the time an ancestor closes, its
      // own below flags cover its entire subtree.
      if (!frames_.empty()) {
        Frame &parent = frames_.back();
        parent.content_below = parent.content_below || frame.has_content || frame.content_below;
        parent.annot_below = parent.annot_below || frame.has_annot || frame.annot_below;
      }
      // The frame is already off the stack, so frames_ holds just the ancestors, and its size
      // equals the index that enter() received for the same element.
      visitor.exit(frames_, frames_.size(), frame);
      break;
    }
    }
  }
}

// Handles one dictionary from the tree: a content or object reference marks the open element, and
// a dictionary with S opens a new one. page is passed by value, so an element's own Pg affects it
// and its kids but not its siblings.
void Walker::dict(const Dict &element, const Loc &loc, std::optional<std::size_t> page,
                  std::size_t depth, Visitor &visitor) {
  const auto type = element.name("Type");
  if (type == "MCR") {
    if (!frames_.empty())
      frames_.back().has_content = true;
    return;
  }
  if (type == "OBJR") {
    if (frames_.empty())
      return;
    frames_.back().has_content = true;
    if (const auto obj = element.reference("Obj")) {
      const auto target = document_.get(obj->num);
      const Dict *d = target->dict_or_stream_dict();
      // Having both Subtype and Rect is what makes the target count as an annotation. Other
      // targets still count as content.
      if (d && d->contains("Subtype") && d->contains("Rect"))
        frames_.back().has_annot = true;
    }
    return;
  }
  const auto s = element.name("S");
  if (!s)
    return;
  // A Pg that names no known page leaves the inherited page in place.
  if (const auto pg = element.reference("Pg"))
    if (const auto found = page_map_.find(*pg); found != page_map_.end())
      page = found->second;

  Frame frame;
  frame.page = page;
  frame.type_name = role_mapped(document_, role_map_, *s);
  frame.kind = kind_of(frame.type_name, frame.level);
  if (frame.kind == Kind::Table || frame.kind == Kind::HeaderCell || frame.kind == Kind::DataCell) {
    std::vector<Dict> attributes;
    if (const Object *a = element.get("A")) {
      const auto resolved = document_.resolve(*a);
      if (const auto *array = resolved->as_array()) {
        // Items that do not resolve to a dictionary are skipped. The others are copied, since
        // attribute lasts for one iteration.
        for (const Object &item : *array) {
          const auto attribute = document_.resolve(item);
          if (const Dict *d = attribute->dict_or_stream_dict())
            attributes.push_back(*d);
        }
      } else if (const Dict *d = resolved->dict_or_stream_dict()) {
        attributes.push_back(*d);
      }
    }
    std::optional<std::int64_t> col, row;
    // A Summary in any dictionary counts, but for each span the first dictionary with the key
    // decides: ColSpan 0 followed by ColSpan 3 gives 1.
    for (const Dict &attribute : attributes) {
      frame.has_summary = frame.has_summary || attribute.contains("Summary");
      if (!col)
        col = span_of(attribute, "ColSpan");
      if (!row)
        row = span_of(attribute, "RowSpan");
    }
    frame.col_span = col.value_or(1);
    frame.row_span = row.value_or(1);
  }
  frame.has_alt = content::text_of(document_, element, "Alt").has_value() ||
                  content::text_of(document_, element, "ActualText").has_value();
  frame.seq = counter_;
  // The counter stops at its maximum instead of wrapping to 0, which would put later elements
  // before earlier ones.
  if (counter_ != UINT64_MAX)
    ++counter_;
  // Describes the ancestors only; the element's own alternate text does not set it.
  if (!frames_.empty())
    frame.in_alt = frames_.back().has_alt || frames_.back().in_alt;
  // Pushed before enter(), so the visitor sees the new element as the last frame.
  frames_.push_back(std::move(frame));
  visitor.enter(frames_, frames_.size() - 1, frames_.back());
  // Exit goes below the Visit for the kids, so it is popped after the whole subtree. Each pushed
  // frame needs exactly one Exit task, or the stack of open elements goes out of step.
  tasks_.push_back({Task::Kind::Exit, {}, std::nullopt, 0, 0, depth});
  if (element.contains("K"))
    tasks_.push_back(
        {Task::Kind::Visit, loc.with({true, 0}), frames_.back().page, 0, 0, depth + 1});
}

// Without a structure tree the walker does not run, and the result is whatever a new Checks holds.
std::map<Rule, Found> check_structure(const folvex_cos::document::Document &document,
                                      std::span<const folvex_model::pages::Page> pages,
                                      const std::set<Rule> &enabled) {
  Checks checks(enabled);
  if (auto root = struct_root(document)) {
    Walker walker(document, std::move(*root), pages);
    walker.run(checks);
  }
  // found is a member of a local, which a return statement would copy without the explicit move.
  return std::move(checks.found);
}

} // namespace folvex_a11y::structure
