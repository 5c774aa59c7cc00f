// New form fields: the form dictionary every authoring operation relies on, and a field of one
// of nine kinds with its widget on a page.
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <string>

#include "author_support.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"
#include "listing_memo.h"
#include "tree_listing.h"

namespace folvex_forms::author {

namespace {

namespace new_detail {

using support::Array;
using support::Dict;
using support::Document;
using support::Object;
using support::ObjRef;

// The string names a font resource, a size and the operator that sets black fill. Size 12 is
// fixed, while size 0 in the two strings below lets the viewer pick a size that fits the box. Helv
// must exist in the form's font resources, which ensure_form sees to.
constexpr std::string_view field_da = "/Helv 12 Tf 0 g";
constexpr std::string_view button_da = "/Helv 0 Tf 0 g";
constexpr std::string_view mark_da = "/ZaDb 0 Tf 0 g";
constexpr std::int64_t flag_multiline = 4096;
// Two bits joined, 131072 + 262144: a drop-down list that also accepts typed text.
// flag_radio_group joins two bits the same way, 16384 + 32768.
constexpr std::int64_t flag_combo_edit = 393216;
constexpr std::int64_t flag_radio_group = 49152;

// For words a person reads, such as names, captions and options. The operator strings of /DA go
// through literal() instead.
Object text(std::string_view s) { return Object(folvex_cos::object::PdfString::text(s)); }
Object literal(std::string_view s) { return Object::string(s); }

// Each option is one plain string, so the value that is stored and the text that is shown are the
// same. The order is kept, and no options gives an empty array.
Object options_array(const std::vector<std::string> &options) {
  Array a;
  for (const auto &o : options)
    a.push_back(text(o));
  return Object(std::move(a));
}

Dict mk_of(const Rgb &border, const Rgb &background) {
  Dict mk;
  mk.set("BC", rgb(border));
  mk.set("BG", rgb(background));
  return mk;
}

// The widget entries every kind starts with.
Dict widget_dict(const std::array<double, 4> &r, ObjRef page) {
  // The rectangle is written as it comes, so the caller must already have put the lower left
  // corner first. /P only points back to the page; add_to still has to enter the widget on the
  // page itself.
  Dict w;
  w.set("Type", Object::name("Annot"));
  w.set("Subtype", Object::name("Widget"));
  w.set("Rect", Object(Array{Object(r[0]), Object(r[1]), Object(r[2]), Object(r[3])}));
  w.set("P", Object(page));
  // The print bit of the annotation flags, so that the field shows on paper as well as on screen.
  w.set("F", Object(4));
  // A grey border on white. Push buttons and image fields replace the whole /MK later, so nothing
  // set here reaches them.
  w.set("MK", Object(mk_of({0.55, 0.55, 0.55}, {1.0, 1.0, 1.0})));
  Dict bs;
  bs.set("W", Object(1));
  bs.set("S", Object::name("S"));
  w.set("BS", Object(std::move(bs)));
  return w;
}

// The field entries of the kinds whose field and widget are one dictionary.
void merged_entries(Dict &w, const NewField &kind) {
  // The branch is picked at compile time from the type held. Radio has no branch because add_to
  // builds a radio button as a widget under a group and never sends it here. A kind added without
  // a branch would compile and yield a field with no /FT.
  std::visit(
      [&](const auto &k) {
        using K = std::decay_t<decltype(k)>;
        // A single-line field gets no /Ff at all; as_listed reads the missing entry as 0.
        if constexpr (std::is_same_v<K, NewField::Text>) {
          w.set("FT", Object::name("Tx"));
          w.set("DA", literal(field_da));
          if (k.multiline)
            w.set("Ff", Object(flag_multiline));
        } else if constexpr (std::is_same_v<K, NewField::Date>) {
          w.set("FT", Object::name("Tx"));
          w.set("DA", literal(field_da));
          // A date is a text field with two scripts: /F formats the finished value and /K checks
          // the typing. The pattern stands in both scripts and again in as_listed, and all three
          // must agree, or the first drawing would follow another format than the stored one.
          Dict aa;
          aa.set("F", Object(js_action("AFDate_FormatEx(\"mm/dd/yyyy\");")));
          aa.set("K", Object(js_action("AFDate_KeystrokeEx(\"mm/dd/yyyy\");")));
          w.set("AA", Object(std::move(aa)));
        } else if constexpr (std::is_same_v<K, NewField::CheckBox>) {
          w.set("FT", Object::name("Btn"));
          // The value and the shown state must name the same state, so both start as Off.
          w.set("V", Object::name("Off"));
          w.set("AS", Object::name("Off"));
          w.set("DA", literal(mark_da));
        } else if constexpr (std::is_same_v<K, NewField::Combo>) {
          w.set("FT", Object::name("Ch"));
          w.set("DA", literal(field_da));
          w.set("Ff", Object(k.editable ? flag_combo_edit : std::int64_t{flag_combo}));
          w.set("Opt", options_array(k.options));
        } else if constexpr (std::is_same_v<K, NewField::List>) {
          w.set("FT", Object::name("Ch"));
          w.set("DA", literal(field_da));
          // Without the combo bit a choice field is a list box, so 0 is a meaningful value here.
          w.set("Ff", Object(k.multi_select ? std::int64_t{flag_multi_select} : std::int64_t{0}));
          w.set("Opt", options_array(k.options));
        } else if constexpr (std::is_same_v<K, NewField::Button>) {
          w.set("FT", Object::name("Btn"));
          w.set("Ff", Object(std::int64_t{flag_push_button}));
          w.set("DA", literal(button_da));
          // Builds a complete new /MK with a darker fill, then adds the caption, and replaces the
          // one from widget_dict.
          Dict mk = mk_of({0.55, 0.55, 0.55}, {0.86, 0.86, 0.86});
          mk.set("CA", text(k.label));
          w.set("MK", Object(std::move(mk)));
        } else if constexpr (std::is_same_v<K, NewField::Image>) {
          w.set("FT", Object::name("Btn"));
          w.set("Ff", Object(std::int64_t{flag_push_button}));
          w.set("DA", literal(button_da));
          // Starting from an empty dictionary drops the grey border and white background. /TP 1
          // shows the icon without a caption.
          Dict mk;
          mk.set("TP", Object(1));
          w.set("MK", Object(std::move(mk)));
          // The script runs when the field is clicked and asks the viewer for a picture.
          w.set("A", Object(js_action("event.target.buttonImportIcon();")));
        } else if constexpr (std::is_same_v<K, NewField::Signature>) {
          // An unsigned field has no /V, and with no /DA of its own it falls back to the form's in
          // as_listed.
          w.set("FT", Object::name("Sig"));
        }
      },
      kind.value);
}

// The new merged field as a listing would read it, so that drawing it needs no second listing of
// a large form: nothing is inherited but the form's default appearance.
Field as_listed(const Document &doc, const NewField &kind, std::string name, ObjRef id,
                std::size_t page, const std::array<double, 4> &rect) {
  // Reads the flags, kind and state back from the stored dictionary, so the field must already be
  // in the document with its entries written. Options and the date format come from the request
  // instead.
  Field f;
  f.name = std::move(name);
  f.id = id;
  const Dict d = support::dict_at(doc, id);
  const auto flags = d.int_value("Ff").value_or(0);
  f.flags = static_cast<std::uint32_t>(flags);
  f.kind = kind_of(d.name("FT").value_or(""), f.flags).value_or(FieldKind::Text);
  // The appearance string is taken from the first place that has one: the field's own /DA, then
  // the form's, then this default. Only a string counts; anything else leaves the default
  // standing.
  f.da = default_da;
  if (const Object *da = d.get("DA"); da && da->as_string())
    f.da = da->as_string()->to_text();
  else if (const auto form = acroform(doc))
    if (const Object *fda = form->get("DA"); fda)
      if (const auto resolved = doc.resolve(*fda); resolved->as_string())
        f.da = resolved->as_string()->to_text();
  // Each option becomes a pair of export value and display text, equal here because options_array
  // writes single strings.
  if (const auto *combo = std::get_if<NewField::Combo>(&kind.value))
    for (const auto &o : combo->options)
      f.options.emplace_back(o, o);
  if (const auto *list = std::get_if<NewField::List>(&kind.value))
    for (const auto &o : list->options)
      f.options.emplace_back(o, o);
  if (std::holds_alternative<NewField::Date>(kind.value))
    f.actions.format = af::Format{af::Format::Date{"mm/dd/yyyy"}};
  Widget w;
  w.id = id;
  w.page = page;
  w.rect = rect;
  // Among the merged kinds only a check box has /AS, so for the others the state stays empty.
  w.state = d.name("AS") ? std::optional<std::string>(std::string(*d.name("AS"))) : std::nullopt;
  f.widgets.push_back(w);
  return f;
}

} // namespace new_detail

} // namespace

std::string_view name_prefix(const NewField &kind) {
  // The variant's index picks the prefix, so this order must follow the order of the alternatives
  // in NewField; index 2, for instance, gives "Check Box". A new kind needs its entry at the same
  // position.
  constexpr std::array<std::string_view, 9> prefixes = {
      "Text", "Date", "Check Box", "Group", "Dropdown", "List Box", "Button", "Image", "Signature"};
  return prefixes[kind.value.index()];
}

std::expected<folvex_cos::object::ObjRef, FormError>
ensure_form(folvex_cos::document::Document &doc) {
  using namespace new_detail;
  // Without a catalog there is nothing to hang a form on, so this is an error and not a case to
  // repair.
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return std::unexpected(FormError::no_fields());
  const Dict catalog = support::dict_at(doc, *root);
  const Object *entry = catalog.get("AcroForm");
  std::optional<ObjRef> form;
  // A reference is kept only when it leads to a dictionary. Otherwise a new object is made, filled
  // from a form written directly in the catalog or left empty, and the catalog is pointed at it.
  // Callers therefore get a reference they can rewrite.
  if (entry && entry->as_ref() && doc.get(entry->as_ref()->num)->dict_or_stream_dict())
    form = *entry->as_ref();
  if (!form) {
    Dict fresh;
    if (entry)
      if (const Dict *direct = entry->dict_or_stream_dict())
        fresh = *direct;
    const ObjRef made = doc.add(Object(std::move(fresh)));
    if (auto done = support::rewrite(doc, *root, [&](Dict &d) { d.set("AcroForm", Object(made)); });
        !done)
      return std::unexpected(done.error());
    form = made;
  }
  Dict fd = support::dict_at(doc, *form);
  // Only missing entries are filled in, so calling this again on a complete form changes none of
  // its values.
  if (!fd.contains("Fields"))
    fd.set("Fields", Object(Array{}));
  if (!fd.contains("DA"))
    fd.set("DA", literal(default_da));
  // Both levels are read with references followed, giving local copies. They are written back
  // below only if a font was missing; otherwise /DR keeps the shape it had, shared or not.
  Dict dr = support::resolved_dict(doc, fd.get("DR"));
  Dict fonts = support::resolved_dict(doc, dr.get("Font"));
  bool added = false;
  // The three fonts are judged by resource name alone: an existing Helv stays even if it describes
  // another typeface.
  for (const auto &[key, base] :
       {std::pair<std::string_view, std::string_view>{"Helv", "Helvetica"},
        {"TiRo", "Times-Roman"},
        {"Cour", "Courier"}})
    if (!fonts.contains(key)) {
      fonts.set(key, Object(support::type1_font(base)));
      added = true;
    }
  if (added) {
    dr.set("Font", Object(std::move(fonts)));
    fd.set("DR", Object(std::move(dr)));
  }
  // The stored object keeps its kind: a stream keeps its data.
  if (auto done = support::rewrite(doc, *form, [&](Dict &d) { d = fd; }); !done)
    doc.set(form->num, form->gen, Object(std::move(fd)));
  return *form;
}

namespace {

namespace new_detail {

// What adding made: the field's name and, for the kinds whose field is its widget, the field.
struct Made {
  std::string name;
  // Empty for a radio button, whose widget sits below a group; add_field_memo then lists the form
  // afresh.
  std::optional<ObjRef> merged;
};

// Adds the field to a document whose fields are `listed`.
std::expected<Made, FormError> add_to(Document &doc, std::uint64_t page, std::array<double, 4> rect,
                                      const NewField &kind, std::optional<std::string> name,
                                      const std::vector<Field> &listed) {
  // Pages count from 0 here but from 1 in messages, so asking for page 3 of a three-page document
  // reports page 4.
  const auto pages = page_refs(doc);
  if (page >= pages.size())
    return invalid(fmt::format("page {} does not exist", page + 1));
  // The corners may come in any order: {200, 100, 50, 120} becomes {50, 100, 200, 120}.
  const std::array<double, 4> r = {std::min(rect[0], rect[2]), std::min(rect[1], rect[3]),
                                   std::max(rect[0], rect[2]), std::max(rect[1], rect[3])};
  // The raw values are tested for being finite because the size test cannot catch NaN: with NaN in
  // rect[0] the width is NaN too, and comparing it with the minimum is false.
  if (!std::all_of(rect.begin(), rect.end(), [](double v) { return std::isfinite(v); }) ||
      r[2] - r[0] < min_field_side || r[3] - r[1] < min_field_side)
    return invalid("the field is too small");
  const auto *radio = std::get_if<NewField::Radio>(&kind.value);
  std::string chosen;
  bool given = false;
  // A name with visible characters wins, trimmed. With no name at all, a radio button takes its
  // group's name. A blank name, or neither of these, leads to a generated one.
  if (name && !support::trimmed(*name).empty()) {
    chosen = support::trimmed(*name);
    given = true;
  } else if (!name && radio && radio->group && !support::trimmed(*radio->group).empty()) {
    chosen = support::trimmed(*radio->group);
    given = true;
  } else {
    chosen = free_name(name_prefix(kind), listed);
  }
  // A period separates the levels of a full field name, so one inside a single level would make
  // the name ambiguous.
  if (given && chosen.find('.') != std::string::npos)
    return invalid("field names can't contain a period");
  // A radio button joins an existing group when a radio field has exactly the trimmed group name.
  // The group's name then replaces whatever was chosen above, even a name given explicitly.
  std::optional<Field> joined;
  if (radio && radio->group) {
    const std::string group = support::trimmed(*radio->group);
    for (const Field &f : listed)
      if (f.kind == FieldKind::Radio && f.name == group) {
        joined = f;
        chosen = group;
        break;
      }
  }
  // Sharing a name is right only when joining. A group name already held by, say, a text field
  // ends here.
  if (!joined &&
      std::any_of(listed.begin(), listed.end(), [&](const Field &f) { return f.name == chosen; }))
    return invalid(fmt::format("a field named {} already exists", quoted_name(chosen)));
  const auto form = ensure_form(doc);
  if (!form)
    return std::unexpected(form.error());
  const ObjRef page_ref = pages[page];
  Dict w = widget_dict(r, page_ref);
  // For these kinds one dictionary serves as field and widget, so the same reference goes into the
  // form's fields and onto the page. The drawing comes last because as_listed reads the stored
  // object.
  if (!radio) {
    merged_entries(w, kind);
    const ObjRef field = doc.add(Object(std::move(w)));
    if (auto done = support::rewrite(doc, field, [&](Dict &d) { d.set("T", text(chosen)); }); !done)
      return std::unexpected(done.error());
    add_to_fields(doc, *form, field);
    if (auto done = add_to_page(doc, page_ref, field); !done)
      return std::unexpected(done.error());
    const Field drawn = as_listed(doc, kind, chosen, field, page, r);
    if (auto done = support::redraw_listed(doc, drawn); !done)
      return std::unexpected(done.error());
    return Made{chosen, field};
  }
  // Off is the state name of an unselected button, so a button exporting it could not be told
  // apart when on. Trimming serves only to detect a blank value; the value itself is used as
  // given.
  if (const std::string on = support::trimmed(radio->export_value);
      on.empty() || radio->export_value == "Off")
    return invalid("a radio button needs an export value other than Off");
  w.set("AS", Object::name("Off"));
  const ObjRef widget = doc.add(Object(w));
  ObjRef parent;
  if (joined) {
    parent = joined->id;
  } else {
    // The group carries type, flags, name and value, and its buttons inherit them. Only the group
    // enters the form's fields, since the buttons are reached through /Kids. That array starts
    // empty because the code below appends to new and joined groups alike.
    Dict group;
    group.set("FT", Object::name("Btn"));
    group.set("Ff", Object(flag_radio_group));
    group.set("T", text(chosen));
    group.set("V", Object::name("Off"));
    group.set("DA", literal(mark_da));
    group.set("Kids", Object(Array{}));
    parent = doc.add(Object(std::move(group)));
    add_to_fields(doc, *form, parent);
  }
  // Parent and kid must point at each other: /Parent lets the button inherit, and /Kids lets a
  // walk down from the form find it.
  if (auto done = support::rewrite(doc, widget, [&](Dict &d) { d.set("Parent", Object(parent)); });
      !done)
    return std::unexpected(done.error());
  const Dict pd = support::dict_at(doc, parent);
  const Object *kids = pd.get("Kids");
  Array items;
  if (kids)
    if (const Array *a = kids->as_array())
      items = *a;
  items.emplace_back(widget);
  if (auto done =
          support::rewrite(doc, parent, [&](Dict &d) { d.set("Kids", Object(std::move(items))); });
      !done)
    return std::unexpected(done.error());
  // Just enough of a listed widget for drawing its two states. The export value doubles as the
  // name of the on state.
  Widget shown;
  shown.id = widget;
  shown.page = page;
  shown.rect = r;
  shown.on_state = radio->export_value;
  shown.state = "Off";
  Dict states = appearance::check_box_states(doc, shown, FieldKind::Radio, radio->export_value);
  if (auto done = support::rewrite(doc, widget, [&](Dict &d) { d.set("AP", Object(states)); });
      !done)
    return std::unexpected(done.error());
  if (auto done = add_to_page(doc, page_ref, widget); !done)
    return std::unexpected(done.error());
  // This looks the field up by name, so it must wait until the group, its kids and the page are
  // linked.
  if (auto done = redraw_field(doc, chosen); !done)
    return std::unexpected(done.error());
  return Made{chosen, std::nullopt};
}

} // namespace new_detail

} // namespace

std::expected<std::string, FormError> add_field(folvex_cos::document::Document &doc,
                                                std::uint64_t page, std::array<double, 4> rect,
                                                const NewField &kind,
                                                std::optional<std::string> name) {
  // The listing is a temporary that lives until the whole call is finished, so passing its fields
  // by reference is sound.
  auto made =
      new_detail::add_to(doc, page, rect, kind, std::move(name), fields_with_adopted(doc).fields);
  if (!made)
    return std::unexpected(made.error());
  return std::move(made->name);
}

std::expected<AddedMemo, FormError> add_field_memo(folvex_cos::document::Document &doc,
                                                   std::uint64_t page, std::array<double, 4> rect,
                                                   const NewField &kind,
                                                   std::optional<std::string> name,
                                                   std::shared_ptr<ListingMemo> before) {
  // The listing before the change serves the name's choice and, extended by the new field, the
  // listing after it: a form of many thousand fields is then read at most once, and not at all
  // when the listing kept after the last change still reads as the document does. The tab order
  // is ranked once the new field is in.
  std::optional<detail::Listing> resumed = detail::resume(std::move(before), doc);
  // A null or outdated memo leads to a full reading. Whichever listing is used must predate the
  // change, because the choice of a free name and the duplicate test rely on it.
  detail::Listing listing = resumed ? std::move(*resumed) : detail::list_fields(doc, false);
  resumed.reset();
  auto made = new_detail::add_to(doc, page, rect, kind, std::move(name), listing.fields);
  if (!made)
    return std::unexpected(made.error());
  // The old listing can be extended only by a merged field. For a radio button the first test
  // stops the second from reading an empty reference. If extending fails too, the document is
  // listed again, so the memo returned includes the new field either way.
  if (!made->merged || !detail::add_listed(listing, *made->merged))
    return AddedMemo{std::move(made->name), listing_memo(doc)};
  return AddedMemo{std::move(made->name), detail::memo_of(std::move(listing))};
}

std::expected<Added, FormError> add_field_listing(folvex_cos::document::Document &doc,
                                                  std::uint64_t page, std::array<double, 4> rect,
                                                  const NewField &kind,
                                                  std::optional<std::string> name) {
  // No earlier listing is at hand, so the form is read once before the change.
  auto made = add_field_memo(doc, page, rect, kind, std::move(name), nullptr);
  if (!made)
    return std::unexpected(made.error());
  return Added{std::move(made->name), memo_fields(*made->memo)};
}

} // namespace folvex_forms::author
