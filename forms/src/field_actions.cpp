// Field actions: the six mouse and focus actions of a field's widgets, read from the first
// widget, described for the form tools and written into every widget as new action objects.
#include <array>
#include <fmt/format.h>
#include <string>

#include "author_support.h"
#include "folvex/cos/utf8.h"
#include "folvex/forms/actions.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"

namespace folvex_forms::actions {

namespace {

namespace action_detail {

using author::support::Array;
using author::support::Dict;
using author::support::Document;
using author::support::Object;
using author::support::ObjRef;
using folvex_cos::object::PdfString;

// Reading and writing both run through this array, so its order is also the order of the list that
// field_actions returns.
constexpr std::array<Trigger, 6> triggers = {Trigger::MouseUp,    Trigger::MouseDown,
                                             Trigger::MouseEnter, Trigger::MouseExit,
                                             Trigger::Focus,      Trigger::Blur};
constexpr std::int64_t submit_html = 4; // submit the values as an HTML form would

// The /AA key of a trigger other than MouseUp.
std::string_view aa_key(Trigger t) {
  // MouseUp falls to the default. The callers below treat it apart, as its action may stand in the
  // widget's /A instead of /AA.
  switch (t) {
  case Trigger::MouseDown:
    return "D";
  case Trigger::MouseEnter:
    return "E";
  case Trigger::MouseExit:
    return "X";
  case Trigger::Focus:
    return "Fo";
  case Trigger::Blur:
    return "Bl";
  default:
    return "U";
  }
}

// Follows a reference first; a missing entry and a value that is no string both give an empty
// text.
std::string string_text(const Document &doc, const Object *o) {
  if (!o)
    return {};
  const auto v = doc.resolve(*o);
  if (const auto *s = v->as_string())
    return s->to_text();
  return {};
}

std::string joined(const std::vector<std::string> &names) {
  return fmt::format("{}", fmt::join(names, ", "));
}

Array text_array(const std::vector<std::string> &names) {
  Array a;
  for (const auto &n : names)
    a.emplace_back(PdfString::text(n));
  return a;
}

} // namespace action_detail

} // namespace

// The visitor picks its branch at compile time by the alternative's type; what no branch names
// ends in the last else, which shows the stored type name.
std::string FieldAction::describe() const {
  return std::visit(
      [](const auto &a) -> std::string {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, JavaScript>)
          return "Run a JavaScript";
        else if constexpr (std::is_same_v<A, Uri>)
          return fmt::format("Open a web link: {}", a.address);
        else if constexpr (std::is_same_v<A, ResetForm>)
          return a.fields.empty()
                     ? std::string("Reset a form")
                     : fmt::format("Reset a form: {}", action_detail::joined(a.fields));
        else if constexpr (std::is_same_v<A, Named>)
          return fmt::format("Execute a menu item: {}", a.name);
        else if constexpr (std::is_same_v<A, GoToPage>)
          return fmt::format("Go to a page view: page {}", a.page + 1);
        else if constexpr (std::is_same_v<A, ShowHide>)
          return fmt::format("{} a field: {}", a.hide ? "Hide" : "Show",
                             action_detail::joined(a.fields));
        else if constexpr (std::is_same_v<A, SubmitForm>)
          return fmt::format("Submit a form: {}", a.address);
        else
          return a.type;
      },
      value);
}

// Accepts both shapes the entry may have: a lone string gives a list of one, an array gives its
// strings in order. Array items that do not resolve to a string are skipped, and any other object
// gives an empty list.
std::vector<std::string> texts(const folvex_cos::document::Document &doc,
                               const folvex_cos::object::Object &object) {
  const auto v = doc.resolve(object);
  if (const auto *s = v->as_string())
    return {s->to_text()};
  std::vector<std::string> out;
  if (const auto *items = v->as_array())
    for (const auto &item : *items) {
      const auto e = doc.resolve(item);
      if (const auto *s = e->as_string())
        out.push_back(s->to_text());
    }
  return out;
}

// Returns nullopt for an object that is no dictionary, has no /S name, or is a GoTo whose target
// cannot be matched to a page. An action type without a branch here still gives a value, Other, so
// that callers can tell "present but not editable" from "absent".
std::optional<FieldAction> read(const folvex_cos::document::Document &doc,
                                const folvex_cos::object::Object &action,
                                const std::vector<folvex_cos::object::ObjRef> &pages) {
  using namespace action_detail;
  const auto resolved = doc.resolve(action);
  const Dict *d = resolved->dict_or_stream_dict();
  if (!d)
    return std::nullopt;
  const auto type = d->name("S");
  if (!type)
    return std::nullopt;
  if (*type == "URI")
    return FieldAction{FieldAction::Uri{string_text(doc, d->get("URI"))}};
  if (*type == "Hide") {
    FieldAction::ShowHide sh;
    if (const Object *t = d->get("T"))
      sh.fields = texts(doc, *t);
    // Without a direct boolean in /H, the member keeps the default its type gives it.
    if (const Object *h = d->get("H"); h && h->as_bool())
      sh.hide = *h->as_bool();
    return FieldAction{sh};
  }
  if (*type == "GoTo") {
    const Object *dest = d->get("D");
    if (!dest)
      return std::nullopt;
    const auto dv = doc.resolve(*dest);
    const Array *items = dv->as_array();
    // Only an explicit destination, an array that starts with a page reference, is read. A named
    // destination is a name or a string, so it ends here with nullopt.
    if (!items || items->empty() || !items->front().as_ref())
      return std::nullopt;
    const ObjRef target = *items->front().as_ref();
    // The page is found by comparing references, and its place in the list becomes the zero-based
    // index that write() turns back into a reference.
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (pages[i] == target)
        return FieldAction{FieldAction::GoToPage{i}};
    return std::nullopt;
  }
  if (*type == "Named") {
    const auto n = d->name("N");
    return FieldAction{FieldAction::Named{n ? folvex_cos::utf8::lossy(*n) : std::string()}};
  }
  if (*type == "ResetForm") {
    FieldAction::ResetForm reset;
    if (const Object *f = d->get("Fields"))
      reset.fields = texts(doc, *f);
    return FieldAction{reset};
  }
  if (*type == "JavaScript")
    return FieldAction{FieldAction::JavaScript{script(doc, action).value_or(std::string())}};
  if (*type == "SubmitForm") {
    std::string address;
    // /F may be the address itself or a file specification dictionary that holds it in its own /F,
    // the shape write() makes. Anything else leaves the address empty.
    if (const Object *f = d->get("F")) {
      const auto fv = doc.resolve(*f);
      if (const auto *s = fv->as_string())
        address = s->to_text();
      else if (const Dict *spec = fv->dict_or_stream_dict())
        address = string_text(doc, spec->get("F"));
    }
    return FieldAction{FieldAction::SubmitForm{address}};
  }
  // Only the type name survives here, too little to rebuild the action from; write() therefore
  // refuses Other and set_field_actions leaves the stored entry alone.
  return FieldAction{FieldAction::Other{folvex_cos::utf8::lossy(*type)}};
}

// Only builds the dictionary; the caller adds it to the document. The result depends on nothing
// but the action and the page list, so the same input fails or succeeds alike for each widget.
std::expected<folvex_cos::object::Dict, FormError>
write(const FieldAction &action, const std::vector<folvex_cos::object::ObjRef> &pages) {
  using namespace action_detail;
  Dict d;
  d.set("Type", Object::name("Action"));
  const auto typed = [&](std::string_view s) { d.set("S", Object::name(s)); };
  if (const auto *js = std::get_if<FieldAction::JavaScript>(&action.value)) {
    // The one JavaScript action writer of the form engine: its /JS is PDF text.
    const Dict written = author::js_action(js->script);
    // Copied entry by entry into the dictionary begun above, which brings in the /S that the other
    // branches set through typed().
    for (const auto &e : written.iter())
      d.set(e.key, e.value);
  } else if (const auto *uri = std::get_if<FieldAction::Uri>(&action.value)) {
    typed("URI");
    d.set("URI", Object::string(uri->address));
  } else if (const auto *reset = std::get_if<FieldAction::ResetForm>(&action.value)) {
    typed("ResetForm");
    // An empty list leaves /Fields out, which in PDF means that the reset covers the whole form.
    if (!reset->fields.empty())
      d.set("Fields", Object(text_array(reset->fields)));
  } else if (const auto *named = std::get_if<FieldAction::Named>(&action.value)) {
    typed("Named");
    d.set("N", Object::name(named->name));
  } else if (const auto *go = std::get_if<FieldAction::GoToPage>(&action.value)) {
    // Must come before pages is indexed. With three pages the valid indexes are 0 to 2, and index
    // 3 is refused as "no page 4".
    if (go->page >= pages.size())
      return author::invalid(fmt::format("the document has no page {}", go->page + 1));
    typed("GoTo");
    d.set("D", Object(Array{Object(pages[go->page]), Object::name("Fit")}));
  } else if (const auto *sh = std::get_if<FieldAction::ShowHide>(&action.value)) {
    typed("Hide");
    d.set("T", Object(text_array(sh->fields)));
    d.set("H", Object(sh->hide));
  } else if (const auto *submit = std::get_if<FieldAction::SubmitForm>(&action.value)) {
    typed("SubmitForm");
    Dict spec;
    spec.set("FS", Object::name("URL"));
    spec.set("F", Object::string(submit->address));
    d.set("F", Object(std::move(spec)));
    d.set("Flags", Object(submit_html));
  } else {
    return author::invalid("an action of another type can only be kept, not written");
  }
  return d;
}

// Looks the name up among the listed and adopted fields; the overload below does the reading and
// cannot fail.
std::expected<ActionList, FormError> field_actions(const folvex_cos::document::Document &doc,
                                                   std::string_view name) {
  using namespace action_detail;
  const auto field = author::support::find_field(fields_with_adopted(doc), name);
  if (!field)
    return std::unexpected(FormError::no_field(std::string(name)));
  return field_actions(doc, *field);
}

ActionList field_actions(const folvex_cos::document::Document &doc, const Field &field) {
  using namespace action_detail;
  const auto pages = page_refs(doc);
  ActionList out;
  // The first widget speaks for the whole field, so a field without widgets has no actions to
  // show.
  if (field.widgets.empty())
    return out;
  const Dict w = author::support::dict_at(doc, field.widgets.front().id);
  const Dict aa = author::support::resolved_dict(doc, w.get("AA"));
  for (const Trigger t : triggers) {
    // For MouseUp, /A wins and /U in /AA is used only when /A is missing. The other triggers have
    // just their /AA key.
    const Object *entry =
        t == Trigger::MouseUp ? (w.get("A") ? w.get("A") : aa.get("U")) : aa.get(aa_key(t));
    if (!entry)
      continue;
    // An entry that read() cannot turn into an action is left out, so its trigger looks unset in
    // the list.
    if (auto action = read(doc, *entry, pages))
      out.emplace_back(t, std::move(*action));
  }
  return out;
}

// The list is the complete new state: a trigger it does not name loses its action on each widget.
// The exception is a trigger paired with Other, whose entry stays as stored, so a list from
// field_actions can be edited and handed back.
std::expected<void, FormError> set_field_actions(folvex_cos::document::Document &doc,
                                                 std::string_view name, const ActionList &actions) {
  using namespace action_detail;
  const auto field = author::support::find_field(fields_with_adopted(doc), name);
  if (!field)
    return std::unexpected(FormError::no_field(std::string(name)));
  const auto pages = page_refs(doc);
  for (const Widget &widget : field->widgets) {
    const Dict w = author::support::dict_at(doc, widget.id);
    // A copy to work on, changed only at the six trigger keys. Other entries, such as the
    // keystroke or format scripts of a field merged with its widget, are carried over.
    Dict aa = author::support::resolved_dict(doc, w.get("AA"));
    std::optional<Object> mouse_up;
    if (const Object *a = w.get("A"))
      mouse_up = *a;
    for (const Trigger t : triggers) {
      // The first pair for a trigger counts; later pairs for the same one are ignored.
      const auto pair =
          std::find_if(actions.begin(), actions.end(), [&](const auto &p) { return p.first == t; });
      // Skipping before the removals below is what keeps the stored action, be it in /A or under
      // /U.
      if (pair != actions.end() && std::holds_alternative<FieldAction::Other>(pair->second.value))
        continue;
      std::optional<Object> fresh;
      if (pair != actions.end()) {
        // A page out of range fails here while the first widget is being prepared, before any
        // widget has been rewritten.
        auto built = write(pair->second, pages);
        if (!built)
          return std::unexpected(built.error());
        // Added once per widget, so widgets do not share an action object.
        fresh = Object(doc.add(Object(std::move(*built))));
      }
      if (t == Trigger::MouseUp) {
        // An empty fresh clears mouse_up, which later removes /A. /U goes in both cases, or
        // field_actions would fall back to the old action once /A is gone.
        mouse_up = std::move(fresh);
        aa.remove("U");
      } else if (fresh) {
        aa.set(aa_key(t), std::move(*fresh));
      } else {
        aa.remove(aa_key(t));
      }
    }
    // Gives a widget number that holds no dictionary its own error before the rewrite is tried.
    if (!doc.get(widget.id.num)->dict_or_stream_dict())
      return author::support::not_a_dictionary(widget.id);
    if (auto done = author::support::rewrite(doc, widget.id,
                                             [&](Dict &d) {
                                               if (mouse_up)
                                                 d.set("A", *mouse_up);
                                               else
                                                 d.remove("A");
                                               // No empty /AA is left behind. Otherwise the copy is
                                               // stored directly in the widget, so an /AA object
                                               // that was referenced before is not itself changed.
                                               if (aa.empty())
                                                 d.remove("AA");
                                               else
                                                 d.set("AA", Object(aa));
                                             });
        !done)
      return done;
  }
  return {};
}

} // namespace folvex_forms::actions
