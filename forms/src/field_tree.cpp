// Walking the field tree with inherited attributes, and adopting widgets that /Fields misses.
#include <algorithm>
#include <cmath>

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
    l.missing.insert(ref.num);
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
  if (const auto it = l.page_of.find(ref); it != l.page_of.end())
    w.page = it->second;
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

void walk(Listing &l, ObjRef ref, const Inherited &inherited, std::size_t depth) {
  if (depth > max_field_depth || l.budget.spent() || !l.seen.insert(ref).second)
    return;
  const SharedObject node = l.doc.get(ref.num);
  const Dict *d = node->dict_or_stream_dict();
  if (!d)
    return;

  Inherited record = inherited;
  if (auto t = text_of(l.doc, d->get("T")))
    record.name = record.name.empty() ? std::move(*t) : record.name + "." + *t;
  if (const auto ft = d->name("FT"))
    record.field_type = std::string(*ft);
  if (const auto ff = int_of(l.doc, d->get("Ff")); ff && *ff >= 0 && *ff <= 4294967295LL)
    record.flags = static_cast<std::uint32_t>(*ff);
  if (const Object *v = d->get("V"))
    record.value = *v;
  if (const Object *dv = d->get("DV"))
    record.default_value = *dv;
  if (auto da = text_of(l.doc, d->get("DA")))
    record.da = std::move(*da);
  if (const auto q = int_of(l.doc, d->get("Q")))
    record.quadding = *q;
  if (const auto m = int_of(l.doc, d->get("MaxLen"))) {
    if (*m >= 0)
      record.max_len = static_cast<std::size_t>(*m);
    else
      record.max_len.reset();
  }

  // The kids, kept as the array they stand in: nodes may share one huge /Kids array.
  SharedObject kids_holder;
  const folvex_cos::object::Array *kids = nullptr;
  const Object *kids_entry = d->get("Kids");
  if (kids_entry) {
    kids_holder = l.doc.resolve(*kids_entry);
    kids = kids_holder->as_array();
  }
  std::shared_ptr<const std::vector<bool>> has_name;
  if (kids) {
    // Every entry counts as examined, also when an earlier node looked this array up.
    if (!l.budget.take(kids->size()))
      return; // the listing stops here, as at its other cut-offs
    const auto shared = kids_entry->as_ref();
    if (shared)
      if (const auto it = l.named_kids.find(shared->num); it != l.named_kids.end())
        has_name = it->second;
    if (!has_name) {
      auto named = std::make_shared<std::vector<bool>>();
      named->reserve(kids->size());
      for (const Object &kid : *kids) {
        const auto r = kid.as_ref();
        bool with_t = false;
        if (r) {
          const SharedObject child = l.doc.get(r->num);
          const Dict *cd = child->dict_or_stream_dict();
          with_t = cd && cd->contains("T");
          if (!cd)
            l.missing.insert(r->num);
        }
        named->push_back(with_t);
      }
      has_name = named;
      if (shared)
        l.named_kids.emplace(shared->num, has_name);
    }
  }
  const std::size_t examined = kids ? kids->size() : 0;
  const bool any_named =
      has_name && std::find(has_name->begin(), has_name->end(), true) != has_name->end();
  if (any_named) {
    for (std::size_t i = 0; i < examined; ++i)
      if ((*has_name)[i])
        walk(l, *(*kids)[i].as_ref(), record, depth + 1);
    return;
  }

  std::vector<ObjRef> widget_refs;
  if (d->contains("Rect")) {
    widget_refs.push_back(ref);
  } else if (kids) {
    for (std::size_t i = 0; i < examined; ++i)
      if (const auto r = (*kids)[i].as_ref())
        widget_refs.push_back(*r);
  }

  SharedObject aa_holder;
  const Dict *aa = aa_of(l.doc, *d, aa_holder);
  SharedObject widget_holder;
  if (!aa && widget_refs.size() == 1) {
    widget_holder = l.doc.get(widget_refs.front().num);
    if (const Dict *wd = widget_holder->dict_or_stream_dict())
      aa = aa_of(l.doc, *wd, aa_holder);
  }
  af::Actions actions = actions_of(l.doc, aa);

  const auto kind = kind_of(record.field_type.value_or(""), record.flags.value_or(0));
  if (!kind)
    return;

  // Made in its place: a field is large, and moving each of a large form's adds up.
  Field &field = l.fields.emplace_back();
  field.name = std::move(record.name);
  field.id = ref;
  field.kind = *kind;
  field.actions = std::move(actions);
  if (*kind == FieldKind::PushButton)
    field.button = button_action(l.doc, *d, widget_refs);
  for (const ObjRef w : widget_refs)
    if (auto widget = read_widget(l, w, *kind))
      field.widgets.push_back(std::move(*widget));
  field.options = options_of(l.doc, *d);
  field.values = values_of(l.doc, record.value ? &*record.value : nullptr);
  field.defaults = values_of(l.doc, record.default_value ? &*record.default_value : nullptr);
  field.da = record.da.value_or(std::string(default_da));
  field.quadding = record.quadding.value_or(0);
  field.max_len = record.max_len;
  field.flags = record.flags.value_or(0);
  field.tooltip = text_of(l.doc, d->get("TU"));
}

// The top-most ancestor of an unlisted widget, when it belongs to no field read already.
std::optional<ObjRef> unlisted_root(const Document &doc, ObjRef widget,
                                    const std::unordered_set<ObjRef> &seen) {
  std::vector<ObjRef> chain{widget};
  ObjRef at = widget;
  while (true) {
    const SharedObject node = doc.get(at.num);
    const Dict *d = node->dict_or_stream_dict();
    const auto parent = d ? d->reference("Parent") : std::nullopt;
    if (!parent)
      break;
    if (std::find(chain.begin(), chain.end(), *parent) != chain.end())
      return std::nullopt; // a /Parent cycle
    chain.push_back(*parent);
    if (chain.size() > max_parent_chain || seen.contains(*parent))
      return std::nullopt;
    at = *parent;
  }
  if (seen.contains(at))
    return std::nullopt;
  return at;
}

// The listing's page's /Annots resolved, null when it holds no array.
SharedObject annots_of(const Listing &l, std::size_t p) {
  const SharedObject page = l.doc.get(l.pages[p].num);
  const Dict *pd = page->dict_or_stream_dict();
  if (!pd || !pd->get("Annots"))
    return nullptr;
  SharedObject annots = l.doc.resolve(*pd->get("Annots"));
  return annots->as_array() ? annots : nullptr;
}

// Each page's /Annots array with its references, the budget taken per element.
template <typename Visit> void each_annot(Listing &l, Visit &&visit) {
  for (std::size_t p = 0; p < l.pages.size(); ++p) {
    const SharedObject annots = annots_of(l, p);
    if (!annots)
      continue;
    const auto *items = annots->as_array();
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (!l.budget.take())
        return;
      if (const auto r = (*items)[i].as_ref())
        visit(p, i, *r);
    }
  }
}

} // namespace

namespace detail {

Listing list_fields(const Document &doc, bool ranked) {
  Listing l{{}, doc};
  const auto form = acroform(doc);
  l.pages = page_refs_within(doc, l.budget);
  each_annot(l, [&l](std::size_t page, std::size_t position, ObjRef r) {
    if (l.page_of.emplace(r, page).second)
      l.position_of.emplace(r, position);
  });

  // Room for one field per widget on the pages and one that a change adds, so that a large
  // form's fields are not moved at every growth; capped, as hostile /Annots may name many
  // objects that are no widgets.
  l.fields.reserve(std::min<std::size_t>(l.page_of.size() + 1, max_reserved_fields));
  l.seen.reserve(std::min<std::size_t>(l.page_of.size() + 1, max_reserved_fields));
  Inherited root;
  if (form) {
    l.form_da = root.da = text_of(doc, form->get("DA"));
    l.form_quadding = root.quadding = int_of(doc, form->get("Q"));
    if (const Object *entry = form->get("Fields")) {
      const SharedObject listed = doc.resolve(*entry);
      if (const auto *items = listed->as_array())
        for (const Object &item : *items)
          if (const auto r = item.as_ref())
            walk(l, *r, root, 0);
    }
  }
  l.listed = l.fields.size();

  each_annot(l, [&l, &root](std::size_t, std::size_t, ObjRef r) {
    if (l.seen.contains(r))
      return;
    const SharedObject object = l.doc.get(r.num);
    const Dict *d = object->dict_or_stream_dict();
    if (!d || d->name("Subtype") != "Widget")
      return;
    if (!d->contains("FT") && !d->contains("T") && !d->contains("Parent"))
      return;
    if (const auto top = unlisted_root(l.doc, r, l.seen))
      walk(l, *top, root, 0);
  });

  if (ranked)
    rank_tabs(l);
  return l;
}

bool add_listed(Listing &l, ObjRef field) {
  // A fresh listing spends two more entries, one per pass over the pages: with fewer left it
  // would stop elsewhere. An object the listing met already (a dangling reference to the number
  // the field now has) would read differently.
  constexpr std::uint64_t entries_per_new_widget = 2;
  if (l.budget.left <= entries_per_new_widget || l.seen.contains(field) ||
      l.page_of.contains(field))
    return false;
  for (const std::uint32_t number : l.missing)
    if (l.doc.get(number)->dict_or_stream_dict())
      return false;
  // What every field inherits from the form must be as it was.
  const auto form = acroform(l.doc);
  if (!form)
    return false;
  Inherited root;
  root.da = text_of(l.doc, form->get("DA"));
  root.quadding = int_of(l.doc, form->get("Q"));
  if (root.da != l.form_da || root.quadding != l.form_quadding)
    return false;
  const Object *entry = form->get("Fields");
  if (!entry)
    return false;
  const SharedObject listed = l.doc.resolve(*entry);
  const auto *items = listed->as_array();
  if (!items || items->empty() || (*items)[items->size() - 1].as_ref() != field)
    return false;

  // The widget's first page and its place there, as the pass over the pages finds them; the
  // other widgets keep theirs, the new one standing after them.
  for (std::size_t p = 0; p < l.pages.size() && !l.page_of.contains(field); ++p) {
    const SharedObject annots = annots_of(l, p);
    if (!annots)
      continue;
    const auto *annotations = annots->as_array();
    for (std::size_t i = 0; i < annotations->size(); ++i)
      if ((*annotations)[i].as_ref() == field) {
        l.page_of.emplace(field, p);
        l.position_of.emplace(field, i);
        break;
      }
  }
  l.budget.left -= entries_per_new_widget;

  // Walked after the fields /Fields held before it, ahead of the adopted ones.
  const std::size_t before = l.fields.size();
  walk(l, field, root, 0);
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
