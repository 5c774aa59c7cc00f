// The field-tree walk: which kids of a node are fields and which are widgets, where cycles are
// cut, and which widgets on pages lead to fields that /Fields does not reach.
#include "folvex/model/field_tree.h"

#include <algorithm>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"

namespace folvex_model::field_tree {

namespace {

// A kid that is a field node of its own: it has /Kids (widgets have none), or it has /T. A widget
// annotation with /T but neither /Parent nor /Kids is a widget of the node that lists it, whose
// name it repeats or not, as some writers put a /T on every widget of a group.
bool field_kid(const Dict &kid) {
  if (kid.contains("Kids"))
    return true;
  return kid.contains("T") && (kid.contains("Parent") ||
                               kid.name("Subtype") != std::optional<std::string_view>("Widget"));
}

// `from` and the nodes above it by /Parent, up to the top: a cycle is cut where it closes, at
// the last node before it, and a /Parent that names no dictionary ends the climb; empty when the
// chain is longer than the limit.
std::vector<ObjRef> climb(const Document &doc, ObjRef from) {
  std::vector<ObjRef> chain{from};
  while (true) {
    const SharedObject node = doc.get(chain.back().num);
    const Dict *d = node->dict_or_stream_dict();
    const auto parent = d ? d->reference("Parent") : std::nullopt;
    if (!parent || std::find(chain.begin(), chain.end(), *parent) != chain.end() ||
        !doc.get(parent->num)->dict_or_stream_dict())
      return chain;
    chain.push_back(*parent);
    if (chain.size() > max_parent_chain)
      return {};
  }
}

struct Inherited {
  std::string name;
  std::optional<std::string> type;
};

class Walk {
public:
  Walk(const Document &doc, Walked &walked, Reader &reader)
      : doc_(doc), walked_(walked), reader_(reader) {}

  void node(ObjRef ref, const Inherited &inherited, std::size_t depth);

private:
  std::shared_ptr<const std::vector<bool>> kinds_of(const Object &entry,
                                                    const folvex_cos::object::Array &kids);

  const Document &doc_;
  Walked &walked_;
  Reader &reader_;
  std::vector<ObjRef> path_; // the nodes from the root down to the one being walked
};

std::shared_ptr<const std::vector<bool>> Walk::kinds_of(const Object &entry,
                                                        const folvex_cos::object::Array &kids) {
  const auto shared = entry.as_ref();
  if (shared)
    if (const auto it = walked_.field_kids.find(shared->num); it != walked_.field_kids.end())
      return it->second;
  auto fields = std::make_shared<std::vector<bool>>();
  fields->reserve(kids.size());
  for (const Object &kid : kids) {
    bool field = false;
    if (const auto r = kid.as_ref()) {
      const SharedObject child = doc_.get(r->num);
      const Dict *cd = child->dict_or_stream_dict();
      field = cd && field_kid(*cd);
      if (!cd)
        walked_.missing.insert(r->num);
    }
    fields->push_back(field);
  }
  if (shared)
    walked_.field_kids.emplace(shared->num, fields);
  return fields;
}

void Walk::node(ObjRef ref, const Inherited &inherited, std::size_t depth) {
  if (depth > max_depth || walked_.budget.spent() || !walked_.seen.insert(ref).second)
    return;
  const SharedObject object = doc_.get(ref.num);
  const Dict *d = object->dict_or_stream_dict();
  if (!d)
    return;

  Inherited own = inherited;
  if (auto t = partial_name(doc_, *d))
    own.name = own.name.empty() ? std::move(*t) : fmt::format("{}.{}", own.name, *t);
  if (const auto ft = d->name("FT"))
    own.type = std::string(*ft);
  const Node here{ref, *d, own.name, own.type};
  reader_.enter(here);

  // The kids, kept as the array they stand in: nodes may share one huge /Kids array.
  SharedObject kids_holder;
  const folvex_cos::object::Array *kids = nullptr;
  const Object *kids_entry = d->get("Kids");
  if (kids_entry) {
    kids_holder = doc_.resolve(*kids_entry);
    kids = kids_holder->as_array();
  }
  path_.push_back(ref);
  if (kids && !walked_.budget.take(kids->size())) {
    // Every entry counts as examined, also when an earlier node looked this array up.
    path_.pop_back();
    reader_.leave();
    return; // the walk stops here, as at its other cut-offs
  }
  const auto fields = kids ? kinds_of(*kids_entry, *kids) : nullptr;
  const auto field_at = [&](std::size_t i) -> std::optional<ObjRef> {
    if (!(*fields)[i])
      return std::nullopt;
    const auto r = (*kids)[i].as_ref();
    if (!r || *r == ref)
      return std::nullopt;
    return r;
  };
  // A kid that is this node or one above it closes a cycle, which is cut here: a node whose only
  // field kids close cycles is a terminal field. The nodes above were all seen.
  bool has_fields = false;
  for (std::size_t i = 0; kids && i < kids->size() && !has_fields; ++i)
    if (const auto r = field_at(i))
      has_fields =
          !walked_.seen.contains(*r) || std::find(path_.begin(), path_.end(), *r) == path_.end();
  if (has_fields) {
    // A field walked elsewhere already is not walked again; a spent budget walks none.
    for (std::size_t i = 0; i < kids->size() && !walked_.budget.spent(); ++i)
      if (const auto r = field_at(i))
        node(*r, own, depth + 1);
  } else {
    std::vector<ObjRef> widgets;
    if (d->contains("Rect")) {
      widgets.push_back(ref);
    } else if (kids) {
      for (std::size_t i = 0; i < kids->size(); ++i)
        if (const auto r = (*kids)[i].as_ref(); r && *r != ref && !(*fields)[i])
          widgets.push_back(*r);
    }
    walked_.widgets.insert(widgets.begin(), widgets.end());
    reader_.field(here, widgets);
  }
  path_.pop_back();
  reader_.leave();
}

} // namespace

std::string name_text(std::string_view bytes) {
  std::string out;
  if (folvex_cos::utf8::valid(bytes)) {
    for (char c : bytes) {
      if (c == '#')
        out += "#23";
      else
        out.push_back(c);
    }
    return out;
  }
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 33 && b <= 126 && b != '#')
      out.push_back(ch);
    else
      out += fmt::format("#{:02X}", b);
  }
  return out;
}

std::optional<std::string> partial_name(const Document &doc, const Dict &node) {
  const Object *entry = node.get("T");
  if (!entry)
    return std::nullopt;
  SharedObject keep;
  const Object *value = entry;
  if (entry->as_ref()) {
    keep = doc.resolve(*entry);
    value = keep.get();
  }
  if (const auto *s = value->as_string())
    return s->to_text();
  if (const auto name = value->as_name())
    return name_text(*name);
  return std::nullopt;
}

std::vector<ObjRef> page_refs(const Document &doc, Budget &budget) {
  std::vector<ObjRef> out;
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return out;
  const SharedObject catalog = doc.get(root->num);
  const Dict *cat = catalog->dict_or_stream_dict();
  if (!cat)
    return out;
  const auto pages = cat->reference("Pages");
  if (!pages)
    return out;
  std::vector<ObjRef> stack{*pages};
  std::unordered_set<ObjRef> visited;
  while (!stack.empty()) {
    const ObjRef ref = stack.back();
    stack.pop_back();
    if (visited.contains(ref) || visited.size() >= max_page_nodes)
      continue;
    visited.insert(ref);
    const SharedObject node = doc.get(ref.num);
    const Dict *d = node->dict_or_stream_dict();
    if (!d)
      continue;
    const Object *kids = d->get("Kids");
    if (!kids || d->name("Type") == "Page") {
      out.push_back(ref);
      continue;
    }
    const SharedObject array = doc.resolve(*kids);
    const auto *items = array->as_array();
    if (!items)
      continue;
    const std::size_t mark = stack.size();
    for (const Object &kid : *items) {
      if (!budget.take())
        break;
      if (const auto r = kid.as_ref())
        stack.push_back(*r);
    }
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    if (budget.spent())
      break;
  }
  return out;
}

SharedObject annots_of(const Document &doc, ObjRef page) {
  const SharedObject object = doc.get(page.num);
  const Dict *pd = object->dict_or_stream_dict();
  if (!pd || !pd->get("Annots"))
    return nullptr;
  SharedObject annots = doc.resolve(*pd->get("Annots"));
  return annots->as_array() ? annots : nullptr;
}

void walk_listed(const Document &doc, Walked &walked, Reader &reader, ObjRef entry) {
  if (walked.widgets.contains(entry))
    return; // a widget of a field listed before
  Walk walk(doc, walked, reader);
  // An entry below another field (a widget, or a kid that /Fields lists too) is read from the
  // top, so that it has its ancestors' names and types.
  const auto chain = climb(doc, entry);
  if (chain.size() > 1) {
    walk.node(chain.back(), {}, 0);
    return;
  }
  walk.node(entry, {}, 0);
}

void walk_form(const Document &doc, const Dict *form, Walked &walked, Reader &reader) {
  if (!form)
    return;
  const Object *entry = form->get("Fields");
  if (!entry)
    return;
  const SharedObject listed = doc.resolve(*entry);
  if (const auto *items = listed->as_array())
    for (const Object &item : *items)
      if (const auto r = item.as_ref())
        walk_listed(doc, walked, reader, *r);
}

void adopt(const Document &doc, std::span<const ObjRef> pages, Walked &walked, Reader &reader) {
  Walk walk(doc, walked, reader);
  each_annot(doc, pages, walked.budget, [&](std::size_t, std::size_t, ObjRef r) {
    if (walked.seen.contains(r) || walked.widgets.contains(r))
      return;
    const SharedObject object = doc.get(r.num);
    const Dict *d = object->dict_or_stream_dict();
    if (!d || d->name("Subtype") != "Widget")
      return;
    if (!d->contains("FT") && !d->contains("T") && !d->contains("Parent"))
      return;
    const auto chain = climb(doc, r);
    if (chain.empty())
      return;
    // A widget below a field the walk has entered belongs to that tree already; so does a later
    // widget of a field adopted already. Otherwise its top-most field is adopted.
    if (std::none_of(chain.begin() + 1, chain.end(),
                     [&](ObjRef n) { return walked.seen.contains(n); })) {
      ++walked.adopted;
      walk.node(chain.back(), {}, 0);
    }
    // Some writers name a widget's field by /Parent alone, leaving it out of the field's /Kids:
    // it is that field's widget all the same, as other readers take it.
    // A widget that has a /T or /Kids of its own is a field below its /Parent, not a bare widget.
    // Only a terminal field takes widgets: a reader ignores a node it listed no field for.
    if (chain.size() > 1 && !field_kid(*d) && !walked.widgets.contains(r) &&
        walked.seen.contains(chain[1])) {
      walked.widgets.insert(r);
      ++walked.attached;
      reader.attach(chain[1], r);
    }
  });
}

bool pages_added_nothing(const Walked &walked) {
  return walked.adopted == 0 && walked.attached == 0 && !walked.budget.spent();
}

} // namespace folvex_model::field_tree
