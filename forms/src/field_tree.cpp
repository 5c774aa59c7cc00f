// The fields of the shared field-tree walk with their inherited attributes, widgets and actions.
#include <algorithm>
#include <cmath>
#include <span>

#include "folvex/forms/af.h"
#include "folvex/forms/appearance.h"
#include "text_classes.h"
#include "tree_listing.h"

namespace folvex_forms {

namespace detail {

std::optional<std::string> on_state_of(const Document &doc, const Dict &widget) {
  const Object *ap_entry = widget.get("AP");
  if (!ap_entry)
    return std::nullopt;
  const SharedObject ap = doc.resolve(*ap_entry);
  const Dict *a = ap->dict_or_stream_dict();
  if (!a || !a->get("N"))
    return std::nullopt;
  const SharedObject normal = doc.resolve(*a->get("N"));
  const Dict *n = normal->dict_or_stream_dict();
  if (!n)
    return std::nullopt;
  for (const auto &entry : n->iter()) {
    std::string key = name_text(entry.key);
    if (key != "Off")
      return key;
  }
  return std::nullopt;
}

} // namespace detail

namespace {

using namespace detail;

constexpr std::size_t max_reserved_fields = 65536;

// What a field node passes down to its kids.
struct Inherited {
  std::string name;
  std::optional<std::string> field_type;
  std::optional<std::uint32_t> flags;
  std::optional<Object> value;
  std::optional<Object> default_value;
  std::optional<std::string> da;
  std::optional<std::int64_t> quadding;
  std::optional<std::size_t> max_len;
};

bool blank(std::string_view s) { return text::trim(s).empty(); }

// The four numbers of /Rect, each axis smaller first; zeros unless exactly four numbers.
std::array<double, 4> rect_of(const Document &doc, const Dict &widget) {
  const Object *entry = widget.get("Rect");
  if (!entry)
    return {};
  SharedObject keep;
  const auto *items = view_of(doc, *entry, keep).as_array();
  if (!items || items->size() != 4)
    return {};
  std::array<double, 4> v{};
  for (std::size_t i = 0; i < 4; ++i) {
    SharedObject keep_number;
    const Object &n = view_of(doc, (*items)[i], keep_number);
    if (n.kind() != Object::Kind::Integer && n.kind() != Object::Kind::Real)
      return {};
    v[i] = *n.as_f64();
  }
  // A NaN loses against a number.
  const auto lower = [](double a, double b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
  };
  const auto upper = [](double a, double b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
  };
  return {lower(v[0], v[2]), lower(v[1], v[3]), upper(v[0], v[2]), upper(v[1], v[3])};
}

std::optional<Widget> read_widget(Listing &l, ObjRef ref, FieldKind kind) {
  const SharedObject object = l.doc.get(ref.num);
  const Dict *d = object->dict_or_stream_dict();
  if (!d) {
    l.walked.missing.insert(ref.num);
    return std::nullopt;
  }
  Widget w;
  w.id = ref;
  w.rect = rect_of(l.doc, *d);
  const std::int64_t annot_flags = int_of(l.doc, d->get("F")).value_or(0);
  w.locked = (annot_flags & 128) != 0;
  w.hidden = (annot_flags & (2 | 32)) != 0;
  if (kind == FieldKind::CheckBox || kind == FieldKind::Radio)
    w.on_state = on_state_of(l.doc, *d);
  if (const auto as = d->name("AS"))
    w.state = name_text(*as);
  w.rotation = appearance::mk_rotation(l.doc, *d);
  if (kind == FieldKind::List) {
    w.top_index = static_cast<std::size_t>(std::max<std::int64_t>(int_of(l.doc, d->get("TI")).value_or(0), 0));
    w.border = appearance::frame(l.doc, *d, w.rect[2] - w.rect[0], w.rect[3] - w.rect[1]).border;
  }
  if (const auto it = l.page_of.find(ref); it != l.page_of.end()) {
    w.page = it->second;
    w.pages.push_back(it->second);
    if (const auto more = l.later_pages.find(ref); more != l.later_pages.end())
      w.pages.insert(w.pages.end(), more->second.begin(), more->second.end());
  }
  return w;
}

// The native functions and scripts of an additional-actions dictionary.
af::Actions actions_of(const Document &doc, const Dict *aa) {
  af::Actions out;
  if (!aa)
    return out;
  const auto text = [&](std::string_view key) -> std::optional<std::string> {
    const Object *entry = aa->get(key);
    return entry ? script(doc, *entry) : std::nullopt;
  };
  if (auto f = text("F")) {
    if (auto format = af::parse_format(*f)) {
      out.format = std::move(*format);
    } else if (!blank(*f)) {
      out.format_script = std::move(*f);
      out.scripted.emplace_back("format");
    }
  }
  if (out.format.is_none()) {
    if (auto k = text("K")) {
      if (auto format = af::parse_format(*k)) {
        if (std::holds_alternative<af::Format::Mask>(format->value))
          out.format = std::move(*format);
      } else if (!blank(*k)) {
        out.keystroke_script = std::move(*k);
        out.scripted.emplace_back("keystroke");
      }
    }
  }
  if (auto v = text("V")) {
    if (auto validate = af::parse_validate(*v)) {
      out.validate = std::move(*validate);
    } else if (!blank(*v)) {
      out.validate_script = std::move(*v);
      out.scripted.emplace_back("validate");
    }
  }
  if (auto c = text("C")) {
    if (auto calculate = af::parse_calculate(*c)) {
      out.calculate = std::move(*calculate);
    } else if (!blank(*c)) {
      out.calculate_script = std::move(*c);
      out.scripted.emplace_back("calculate");
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> options_of(const Document &doc, const Dict &node) {
  std::vector<std::pair<std::string, std::string>> out;
  const Object *entry = node.get("Opt");
  if (!entry)
    return out;
  const SharedObject array = doc.resolve(*entry);
  const auto *items = array->as_array();
  if (!items)
    return out;
  for (const Object &item : *items) {
    const SharedObject element = doc.resolve(item);
    if (const auto *pair = element->as_array()) {
      if (pair->size() < 2)
        continue;
      auto first = text_of(doc, &(*pair)[0]);
      auto second = text_of(doc, &(*pair)[1]);
      if (first && second)
        out.emplace_back(std::move(*first), std::move(*second));
    } else if (auto t = text_of(doc, element.get())) {
      out.emplace_back(*t, *t);
    }
  }
  return out;
}

const Dict *aa_of(const Document &doc, const Dict &d, SharedObject &keep) {
  const Object *entry = d.get("AA");
  if (!entry)
    return nullptr;
  keep = doc.resolve(*entry);
  return keep->dict_or_stream_dict();
}

// The record a node passes down: the inherited one with the node's own usable entries applied.
Inherited record_of(const Document &doc, const Inherited &inherited,
                    const folvex_model::field_tree::Node &node) {
  const Dict *d = &node.dict;
  Inherited record = inherited;
  record.name = node.name;
  record.field_type = node.type;
  if (const auto ff = int_of(doc, d->get("Ff")); ff && *ff >= 0 && *ff <= 4294967295LL)
    record.flags = static_cast<std::uint32_t>(*ff);
  if (const Object *v = d->get("V"))
    record.value = *v;
  if (const Object *dv = d->get("DV"))
    record.default_value = *dv;
  if (auto da = text_of(doc, d->get("DA")))
    record.da = std::move(*da);
  if (const auto q = int_of(doc, d->get("Q")))
    record.quadding = *q;
  if (const auto m = int_of(doc, d->get("MaxLen"))) {
    if (*m >= 0)
      record.max_len = static_cast<std::size_t>(*m);
    else
      record.max_len.reset();
  }
  return record;
}

// The listing's side of the shared walk: each node's inherited record, and a field for each
// terminal node the walk lists.
class FieldReader final : public folvex_model::field_tree::Reader {
public:
  FieldReader(Listing &l, Inherited root) : l_(l) { records_.push_back(std::move(root)); }

  void enter(const folvex_model::field_tree::Node &node) override {
    records_.push_back(record_of(l_.doc, records_.back(), node));
  }
  void leave() override { records_.pop_back(); }
  void field(const folvex_model::field_tree::Node &node, std::span<const ObjRef> widgets) override;
  void attach(ObjRef field, ObjRef widget) override;

private:
  // The listed field that a terminal node of this full name and kind joins, if any.
  Field *joined_by(const std::string &name, FieldKind kind);

  Listing &l_;
  std::vector<Inherited> records_;
  // Field id to its place in the listing, made at the first widget attached: most forms have none.
  std::unordered_map<ObjRef, std::size_t> places_;
  std::size_t placed_ = 0; // how many of the listing's fields places_ holds
  // Full name to the place of the field of that name, for the kinds whose same-named terminal
  // nodes are one field.
  std::unordered_map<std::string, std::size_t> named_;
  std::size_t named_up_to_ = 0; // how many of the listing's fields named_ has looked at
};

// Terminal fields of one full name are one field to the user (a radio group made of buttons
// that are each their own field, all named alike): the value belongs to the name. Signatures
// (each signs on its own) and push buttons (no value) stay apart, as do fields without a name
// and fields of different kinds.
bool joins_by_name(FieldKind kind) {
  return kind != FieldKind::Signature && kind != FieldKind::PushButton;
}

Field *FieldReader::joined_by(const std::string &name, FieldKind kind) {
  if (name.empty() || !joins_by_name(kind))
    return nullptr;
  // Fields listed by another reader over the same listing (a field added since) count too.
  for (; named_up_to_ < l_.fields.size(); ++named_up_to_) {
    const Field &f = l_.fields[named_up_to_];
    if (!f.name.empty() && joins_by_name(f.kind))
      named_.try_emplace(f.name, named_up_to_);
  }
  const auto at = named_.find(name);
  if (at == named_.end() || l_.fields[at->second].kind != kind)
    return nullptr;
  return &l_.fields[at->second];
}

void FieldReader::field(const folvex_model::field_tree::Node &node,
                        std::span<const ObjRef> widget_refs) {
  Inherited &record = records_.back();
  const auto kind = kind_of(record.field_type.value_or(""), record.flags.value_or(0));
  if (!kind)
    return;
  const Dict &d = node.dict;
  SharedObject aa_holder;
  const Dict *aa = aa_of(l_.doc, d, aa_holder);
  SharedObject widget_holder;
  if (!aa && widget_refs.size() == 1) {
    widget_holder = l_.doc.get(widget_refs.front().num);
    if (const Dict *wd = widget_holder->dict_or_stream_dict())
      aa = aa_of(l_.doc, *wd, aa_holder);
  }
  af::Actions actions = actions_of(l_.doc, aa);

  if (Field *joined = joined_by(record.name, *kind)) {
    // The node's widgets (and, for buttons, the options that name them) join the first field
    // of its name; the node itself is one more holder of that field's value.
    const std::size_t before = joined->widgets.size();
    const bool paired = joined->options.size() == before;
    for (const ObjRef w : widget_refs)
      if (auto widget = read_widget(l_, w, *kind))
        joined->widgets.push_back(std::move(*widget));
    joined->peers.push_back(node.ref);
    // Widgets that name the node by /Parent alone are attached to the field it joined.
    places_.try_emplace(node.ref, static_cast<std::size_t>(joined - l_.fields.data()));
    if (*kind == FieldKind::CheckBox || *kind == FieldKind::Radio) {
      auto own = options_of(l_.doc, d);
      if (paired && own.size() == joined->widgets.size() - before)
        joined->options.insert(joined->options.end(), own.begin(), own.end());
    }
    return;
  }

  // Made in its place: a field is large, and moving each of a large form's adds up.
  Field &field = l_.fields.emplace_back();
  field.name = record.name;
  field.id = node.ref;
  field.kind = *kind;
  field.actions = std::move(actions);
  if (*kind == FieldKind::PushButton)
    field.button = button_action(l_.doc, d, widget_refs);
  for (const ObjRef w : widget_refs)
    if (auto widget = read_widget(l_, w, *kind))
      field.widgets.push_back(std::move(*widget));
  field.options = options_of(l_.doc, d);
  field.values = values_of(l_.doc, record.value ? &*record.value : nullptr);
  field.defaults = values_of(l_.doc, record.default_value ? &*record.default_value : nullptr);
  field.da = record.da.value_or(std::string(default_da));
  field.quadding = record.quadding.value_or(0);
  field.max_len = record.max_len;
  field.flags = record.flags.value_or(0);
  field.tooltip = text_of(l_.doc, d.get("TU"));
}

void FieldReader::attach(ObjRef field, ObjRef widget) {
  // Fields listed since the map was made are added to it as they are met, with the nodes
  // joined to them.
  for (; placed_ < l_.fields.size(); ++placed_) {
    places_.try_emplace(l_.fields[placed_].id, placed_);
    for (const ObjRef peer : l_.fields[placed_].peers)
      places_.try_emplace(peer, placed_);
  }

  const auto at = places_.find(field);
  if (at == places_.end())
    return; // a field of no kind the form reads
  Field &listed = l_.fields[at->second];
  if (auto w = read_widget(l_, widget, listed.kind))
    listed.widgets.push_back(std::move(*w));
}

// The root record: what the form dictionary hands down to every field.
Inherited root_of(const Document &doc, const std::optional<Dict> &form) {
  Inherited root;
  if (form) {
    root.da = text_of(doc, form->get("DA"));
    root.quadding = int_of(doc, form->get("Q"));
  }
  return root;
}

} // namespace

namespace detail {

Listing list_fields(const Document &doc, bool ranked) {
  Listing l{{}, doc};
  const auto form = acroform(doc);
  l.pages = folvex_model::field_tree::page_refs(doc, l.walked.budget);
  folvex_model::field_tree::each_annot(
      doc, l.pages, l.walked.budget, [&l](std::size_t page, std::size_t position, ObjRef r) {
        if (const auto [first, fresh] = l.page_of.emplace(r, page); fresh) {
          l.position_of.emplace(r, position);
        } else if (first->second != page) {
          auto &more = l.later_pages[r];
          if (more.empty() || more.back() != page)
            more.push_back(page);
        }
      });

  // Room for one field per widget on the pages and one that a change adds, so that a large
  // form's fields are not moved at every growth; capped, as hostile /Annots may name many
  // objects that are no widgets.
  const std::size_t room = std::min<std::size_t>(l.page_of.size() + 1, max_reserved_fields);
  l.fields.reserve(room);
  l.walked.seen.reserve(room);
  const Inherited root = root_of(doc, form);
  l.form_da = root.da;
  l.form_quadding = root.quadding;
  FieldReader reader(l, root);
  folvex_model::field_tree::walk_form(doc, form ? &*form : nullptr, l.walked, reader);
  l.listed = l.fields.size();
  folvex_model::field_tree::adopt(doc, l.pages, l.walked, reader);

  if (ranked)
    rank_tabs(l);
  return l;
}

bool add_listed(Listing &l, ObjRef field) {
  // A fresh listing spends two more entries, one per pass over the pages: with fewer left it
  // would stop elsewhere. An object the listing met already (a dangling reference to the number
  // the field now has) would read differently.
  constexpr std::uint64_t entries_per_new_widget = 2;
  if (l.walked.budget.left <= entries_per_new_widget || l.walked.seen.contains(field) ||
      l.page_of.contains(field))
    return false;
  for (const std::uint32_t number : l.walked.missing)
    if (l.doc.get(number)->dict_or_stream_dict())
      return false;
  // What every field inherits from the form must be as it was.
  const auto form = acroform(l.doc);
  if (!form)
    return false;
  const Inherited root = root_of(l.doc, form);
  if (root.da != l.form_da || root.quadding != l.form_quadding)
    return false;
  const Object *entry = form->get("Fields");
  if (!entry)
    return false;
  const SharedObject listed = l.doc.resolve(*entry);
  const auto *items = listed->as_array();
  if (!items || items->empty() || (*items)[items->size() - 1].as_ref() != field)
    return false;

  // The widget's pages and its place on the first, as the pass over the pages finds them; the
  // other widgets keep theirs, the new one standing after them.
  for (std::size_t p = 0; p < l.pages.size(); ++p) {
    const SharedObject annots = folvex_model::field_tree::annots_of(l.doc, l.pages[p]);
    if (!annots)
      continue;
    const auto *annotations = annots->as_array();
    for (std::size_t i = 0; i < annotations->size(); ++i)
      if ((*annotations)[i].as_ref() == field) {
        if (l.page_of.emplace(field, p).second)
          l.position_of.emplace(field, i);
        else
          l.later_pages[field].push_back(p);
        break;
      }
  }
  l.walked.budget.left -= entries_per_new_widget;

  // Walked after the fields /Fields held before it, ahead of the adopted ones.
  const std::size_t before = l.fields.size();
  FieldReader reader(l, root);
  folvex_model::field_tree::walk_listed(l.doc, l.walked, reader, field);
  if (l.fields.size() != before + 1)
    return false;
  std::rotate(l.fields.begin() + static_cast<std::ptrdiff_t>(l.listed), l.fields.end() - 1,
              l.fields.end());
  ++l.listed;
  rank_tabs(l);
  return true;
}

Fields fields_of(Listing &&l) {
  const std::size_t adopted = l.fields.size() - l.listed;
  return Fields{std::move(l.fields), adopted};
}

} // namespace detail

Fields fields_with_adopted(const Document &doc) {
  return detail::fields_of(detail::list_fields(doc));
}

} // namespace folvex_forms
