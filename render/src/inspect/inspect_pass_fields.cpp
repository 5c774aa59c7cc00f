// Form fields: the interactive form's field tree walked from "Fields", then the widget
// annotations of the pages whose field the tree does not reach (orphan fields). A summary read
// through the object layer lists the fields of the walk the form and signature readers share; a
// file only the platform's model reads is walked here.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folvex/cos/object.h"
#include "folvex/model/field_tree.h"
#include "inspect/inspect_passes.h"

namespace folvex_render::inspect {

namespace st = folvex_render::structure;

namespace {

// Field trees of real forms are a few levels deep; deeper subtrees are hostile and skipped.
constexpr std::uint32_t max_field_depth = 32;
// A widget's "Parent" chain longer than this is treated as a cycle.
constexpr std::size_t max_parent_chain = 64;
// Only the low 24 bits of "Ff" carry field flags.
constexpr std::int64_t flag_bits = 0xFFFFFF;
constexpr std::int64_t radio_flag = 32768;
constexpr std::int64_t push_button_flag = 65536;
constexpr std::int64_t combo_flag = 131072;

using IdSet = std::unordered_set<st::ObjectId>;

// What a field node hands down to its children.
struct Inherited {
  std::string prefix;
  std::optional<std::string> type;
  std::optional<std::int64_t> flags;
};

FieldKind kind_of(const std::optional<std::string> &type, std::optional<std::int64_t> flags) {
  const std::int64_t f = flags.value_or(0) & flag_bits;
  if (!type)
    return FieldKind::Unknown;
  if (*type == "Btn") {
    if (f & push_button_flag)
      return FieldKind::PushButton;
    if (f & radio_flag)
      return FieldKind::Radio;
    return FieldKind::CheckBox;
  }
  if (*type == "Tx")
    return FieldKind::Text;
  if (*type == "Ch")
    return (f & combo_flag) ? FieldKind::Combo : FieldKind::List;
  if (*type == "Sig")
    return FieldKind::Signature;
  return FieldKind::Unknown;
}

std::string string_text(const st::String &s) {
  return folvex_cos::object::PdfString{s.bytes, s.hex}.to_text();
}

std::optional<std::string> value_text(const Inspector &inspector, const st::Dictionary &node,
                                      const std::optional<std::string> &type) {
  const st::Object *entry = node.find("V");
  if (!entry)
    return std::nullopt;
  const st::Object &v = inspector.resolve(*entry);
  if (auto name = v.as_name())
    return lossy_utf8(*name);
  if (const st::String *s = v.as_string())
    return string_text(*s);
  if (const st::Array *items = v.as_array()) {
    std::string joined;
    bool first = true;
    for (const st::Object &item : *items) {
      const st::String *s = inspector.resolve(item).as_string();
      if (!s)
        continue;
      if (!first)
        joined += ", ";
      joined += string_text(*s);
      first = false;
    }
    return joined;
  }
  if (v.as_dictionary() && type == std::optional<std::string>("Sig"))
    return "signed";
  return std::nullopt;
}

class FieldWalk {
public:
  FieldWalk(const Inspector &inspector, DocInfo &summary)
      : inspector_(inspector), summary_(summary) {}

  void field(const st::Object &node, const Inherited *inherited, std::uint32_t depth);
  std::optional<st::ObjectId> unlisted_field(st::ObjectId widget) const;
  // The record of a terminal field: its own dictionary, what it inherits, the dictionary of its
  // first widget, and the objects whose pages may hold it (the field and its widgets). False
  // when the node is one more terminal field of a name and kind already recorded: one field to
  // the user (buttons that are each their own field named alike form one radio group).
  bool record(const st::Dictionary &d, const Inherited &own, const st::Dictionary *widget,
              const IdSet &ids);
  // How many fields are recorded so far.
  std::size_t size() const { return summary_.fields.size(); }
  // Gives the record at `index`, made for a field without widgets, its first widget: the page,
  // rectangle and actions the widget gives.
  void first_widget(std::size_t index, const st::Dictionary &widget, const IdSet &ids);

private:
  // The page, rectangle and actions of a record's first widget (and its page from the objects
  // `ids` when the widget names none).
  void with_widget(Field &record, const st::Dictionary *widget, const IdSet &ids);
  std::optional<std::uint64_t> page_holding(const IdSet &ids);

  const Inspector &inspector_;
  DocInfo &summary_;
  IdSet visited_;
  // Full name to the record of that name, for the kinds whose same-named fields are one.
  std::unordered_map<std::string, std::size_t> named_;
  // Annotation id → first page (ascending) whose "Annots" holds it; built on first need so that
  // many fields without "P" cost one pass over the pages, not one each.
  std::optional<std::unordered_map<st::ObjectId, std::uint64_t>> annotation_pages_;
};

void FieldWalk::field(const st::Object &node, const Inherited *inherited, std::uint32_t depth) {
  if (depth > max_field_depth)
    return;
  const auto node_id = node.as_reference();
  if (node_id && !visited_.insert(*node_id).second)
    return;
  const st::Dictionary *d = inspector_.dict(node);
  if (!d)
    return;

  Inherited own;
  const std::string prefix = inherited ? inherited->prefix : std::string();
  if (auto t = inspector_.text(*d, "T")) {
    own.prefix = prefix.empty() ? std::move(*t) : prefix + "." + *t;
  } else {
    own.prefix = prefix;
  }
  own.type =
      d->contains("FT") ? inspector_.name(*d, "FT") : (inherited ? inherited->type : std::nullopt);
  if (const st::Object *ff = d->find("Ff"); ff && ff->as_integer()) {
    own.flags = ff->as_integer();
  } else if (inherited) {
    own.flags = inherited->flags;
  }

  const st::Array *kids = nullptr;
  if (const st::Object *k = d->find("Kids")) {
    kids = inspector_.resolve(*k).as_array();
    if (kids && kids->empty())
      kids = nullptr;
  }
  if (kids) {
    std::vector<const st::Object *> named;
    for (const st::Object &kid : *kids) {
      const st::Dictionary *kd = inspector_.dict(kid);
      if (kd && kd->contains("T"))
        named.push_back(&kid);
    }
    if (!named.empty()) {
      for (const st::Object *kid : named)
        field(*kid, &own, depth + 1);
      return;
    }
  }

  const st::Dictionary *widget = nullptr;
  if (d->contains("Rect")) {
    widget = d;
  } else if (kids) {
    widget = inspector_.dict((*kids)[0]);
  }
  IdSet ids;
  if (node_id)
    ids.insert(*node_id);
  if (kids) {
    for (const st::Object &kid : *kids) {
      if (auto id = kid.as_reference())
        ids.insert(*id);
    }
  }
  record(*d, own, widget, ids);
}

// Signatures (each signs on its own), push buttons (no value) and fields of no known kind stay
// apart.
bool joins_by_name(FieldKind kind) {
  return kind != FieldKind::Signature && kind != FieldKind::PushButton &&
         kind != FieldKind::Unknown;
}

bool FieldWalk::record(const st::Dictionary &d, const Inherited &own, const st::Dictionary *widget,
                       const IdSet &ids) {
  Field record;
  record.name = own.prefix;
  record.kind = kind_of(own.type, own.flags);
  if (!record.name.empty() && joins_by_name(record.kind)) {
    const auto [at, fresh] = named_.try_emplace(record.name, summary_.fields.size());
    if (!fresh && summary_.fields[at->second].kind == record.kind)
      return false;
  }
  record.value = value_text(inspector_, d, own.type);
  record.has_actions = d.contains("AA");
  record.tooltip = inspector_.text(d, "TU");
  summary_.fields.push_back(std::move(record));
  with_widget(summary_.fields.back(), widget, ids);
  return true;
}

void FieldWalk::with_widget(Field &record, const st::Dictionary *widget, const IdSet &ids) {
  if (widget) {
    if (const st::Object *p = widget->find("P"))
      record.page = inspector_.page_of(*p);
  }
  if (!record.page && !ids.empty())
    record.page = page_holding(ids);
  record.has_actions = record.has_actions || (widget && (widget->contains("AA") || widget->contains("A")));
  if (widget) {
    if (const st::Object *rect = widget->find("Rect"))
      record.rect = rect4(inspector_.resolve(*rect));
  }
}

void FieldWalk::first_widget(std::size_t index, const st::Dictionary &widget, const IdSet &ids) {
  Field &record = summary_.fields[index];
  record.page.reset();
  with_widget(record, &widget, ids);
}

std::optional<std::uint64_t> FieldWalk::page_holding(const IdSet &ids) {
  if (!annotation_pages_) {
    std::vector<std::pair<std::uint64_t, st::ObjectId>> pages;
    for (const auto &[id, index] : inspector_.page_index)
      pages.emplace_back(index, id);
    std::ranges::sort(pages);
    annotation_pages_.emplace();
    for (const auto &[index, id] : pages) {
      auto page = inspector_.structure.get_dictionary(id);
      if (!page)
        continue;
      const st::Object *annots = (*page)->find("Annots");
      const st::Array *items = annots ? inspector_.resolve(*annots).as_array() : nullptr;
      if (!items)
        continue;
      for (const st::Object &item : *items) {
        if (auto ref = item.as_reference())
          annotation_pages_->try_emplace(*ref, index);
      }
    }
  }
  std::optional<std::uint64_t> best;
  for (const st::ObjectId &id : ids) {
    auto hit = annotation_pages_->find(id);
    if (hit != annotation_pages_->end() && (!best || hit->second < *best))
      best = hit->second;
  }
  return best;
}

std::optional<st::ObjectId> FieldWalk::unlisted_field(st::ObjectId widget) const {
  IdSet seen{widget};
  st::ObjectId current = widget;
  while (true) {
    const st::Dictionary *d = inspector_.dict(st::Object(current));
    if (!d)
      return std::nullopt;
    const st::Object *parent = d->find("Parent");
    const auto parent_id = parent ? parent->as_reference() : std::nullopt;
    if (!parent_id)
      break;
    if (!seen.insert(*parent_id).second || seen.size() > max_parent_chain)
      return std::nullopt;
    if (visited_.contains(*parent_id))
      return std::nullopt;
    current = *parent_id;
  }
  if (visited_.contains(current))
    return std::nullopt;
  return current;
}

st::ObjectId id_of(folvex_cos::object::ObjRef ref) {
  return st::ObjectId{ref.num, static_cast<std::uint16_t>(ref.gen)};
}

// The fields of the shared walk, each read from the summary's structure as the walk here reads
// its own: the walk decides which nodes are fields, cycles and adopted ones; this the records.
class SharedFields final : public folvex_model::field_tree::Reader {
public:
  SharedFields(const Inspector &inspector, FieldWalk &walk) : inspector_(inspector), walk_(walk) {
    flags_.emplace_back();
  }

  void enter(const folvex_model::field_tree::Node &node) override {
    const auto *ff = node.dict.get("Ff");
    flags_.push_back(ff && ff->as_int() && ff->kind() == folvex_cos::object::Object::Kind::Integer
                         ? ff->as_int()
                         : flags_.back());
  }
  void leave() override { flags_.pop_back(); }
  void field(const folvex_model::field_tree::Node &node,
             std::span<const folvex_cos::object::ObjRef> widgets) override {
    const st::Dictionary *d = inspector_.dict(st::Object(id_of(node.ref)));
    if (!d)
      return;
    Inherited own{node.name, node.type, flags_.back()};
    const st::Dictionary *widget = nullptr;
    if (!widgets.empty())
      widget = inspector_.dict(st::Object(id_of(widgets.front())));
    IdSet ids{id_of(node.ref)};
    for (const auto w : widgets)
      ids.insert(id_of(w));
    const std::size_t at = walk_.size();
    if (walk_.record(*d, own, widget, ids) && widgets.empty())
      widgetless_.emplace(node.ref, at);
  }
  // The record speaks of a field's first widget: only a field listed without one changes.
  void attach(folvex_cos::object::ObjRef field, folvex_cos::object::ObjRef widget) override {
    const auto at = widgetless_.find(field);
    if (at == widgetless_.end())
      return;
    if (const st::Dictionary *w = inspector_.dict(st::Object(id_of(widget))))
      walk_.first_widget(at->second, *w, IdSet{id_of(field), id_of(widget)});
    widgetless_.erase(at);
  }

private:
  const Inspector &inspector_;
  FieldWalk &walk_;
  std::vector<std::optional<std::int64_t>> flags_;
  std::unordered_map<folvex_cos::object::ObjRef, std::size_t> widgetless_; // field → its record
};

// The catalog's /AcroForm of the object layer's document, resolved; null without one.
folvex_cos::document::SharedObject form_of(const folvex_cos::document::Document &doc) {
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return nullptr;
  const auto catalog = doc.get(root->num);
  const auto *cat = catalog->dict_or_stream_dict();
  if (!cat || !cat->get("AcroForm"))
    return nullptr;
  auto form = doc.resolve(*cat->get("AcroForm"));
  return form->dict_or_stream_dict() ? form : nullptr;
}

} // namespace

void read_fields(const Inspector &inspector, const st::Dictionary &catalog,
                 std::span<const st::ObjectId> widgets, DocInfo &summary) {
  FieldWalk walk(inspector, summary);
  if (const auto *lazy = dynamic_cast<const st::LazyStructure *>(&inspector.structure)) {
    namespace tree = folvex_model::field_tree;
    const auto &doc = lazy->document();
    tree::Walked walked;
    const auto pages = tree::page_refs(doc, walked.budget);
    SharedFields reader(inspector, walk);
    const auto form = form_of(doc);
    tree::walk_form(doc, form ? form->dict_or_stream_dict() : nullptr, walked, reader);
    tree::adopt(doc, pages, walked, reader);
    return;
  }
  if (const st::Object *form = catalog.find("AcroForm")) {
    if (const st::Dictionary *f = inspector.dict(*form)) {
      if (const st::Object *fields = f->find("Fields")) {
        if (const st::Array *roots = inspector.resolve(*fields).as_array()) {
          for (const st::Object &root : *roots)
            walk.field(root, nullptr, 0);
        }
      }
    }
  }
  for (const st::ObjectId &widget : widgets) {
    if (auto root = walk.unlisted_field(widget))
      walk.field(st::Object(*root), nullptr, 0);
  }
}

} // namespace folvex_render::inspect
