// A push button's action object read into a recognised action.
#include <algorithm>
#include <unordered_set>

#include "folvex/cos/utf8.h"
#include "reading.h"

namespace folvex_forms {

namespace {

using namespace detail;
using af::ButtonAction;

// /A copied, else /AA /U; a dictionary with /A never looks at /AA.
std::optional<Object> action_entry(const Document &doc, const Dict &d) {
  if (const Object *a = d.get("A"))
    return *a;
  const Object *aa = d.get("AA");
  if (!aa)
    return std::nullopt;
  const SharedObject additional = doc.resolve(*aa);
  const Dict *ad = additional->dict_or_stream_dict();
  if (!ad)
    return std::nullopt;
  if (const Object *u = ad->get("U"))
    return *u;
  return std::nullopt;
}

// The full name of a Hide target: its own text, or the /T texts up its /Parent chain.
std::optional<std::string> hide_name(const Document &doc, const Object &element) {
  // A string or name already is the full name, so no tree is walked; only a reference leads on to
  // the /Parent chain.
  if (element.as_string() || element.as_name())
    return text_of(doc, &element);
  const auto start = element.as_ref();
  if (!start)
    return std::nullopt;
  std::vector<std::string> parts;
  std::unordered_set<ObjRef> visited;
  bool met_other = false;
  std::optional<ObjRef> at = start;
  while (at) {
    // A reference seen before means the /Parent chain loops. The walk ends there, and the names
    // gathered so far are still used.
    if (!visited.insert(*at).second)
      break;
    const SharedObject node = doc.get(at->num);
    const Dict *d = node->dict_or_stream_dict();
    // A chain that reaches something other than a dictionary gives no reliable full name, so the
    // parts are dropped and the element's own text is tried at the end.
    if (!d) {
      met_other = true;
      break;
    }
    // A node without a /T, such as a widget below its field, adds no part, and the walk goes on to
    // its parent.
    if (auto t = text_of(doc, d->get("T")))
      parts.push_back(std::move(*t));
    at = d->reference("Parent");
    // Bounds the walk on very long chains, at max_parent_chain nodes above the starting one.
    if (visited.size() >= max_parent_chain + 1)
      break;
  }
  if (!parts.empty() && !met_other) {
    std::string name;
    // The parts were gathered from the child upwards, so they are joined in reverse: city, then
    // address, becomes address.city.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
      name += (name.empty() ? "" : ".") + *it;
    return name;
  }
  return text_of(doc, &element);
}

// A ResetForm /Fields element: the /T of the field it refers to, or its own text.
std::optional<std::string> reset_name(const Document &doc, const Object &element) {
  if (const auto r = element.as_ref()) {
    const SharedObject node = doc.get(r->num);
    if (const Dict *d = node->dict_or_stream_dict())
      return text_of(doc, d->get("T"));
    return std::nullopt;
  }
  if (element.as_string() || element.as_name())
    return text_of(doc, &element);
  return std::nullopt;
}

std::optional<std::string> submit_target(const Document &doc, const Object *f) {
  if (!f)
    return std::nullopt;
  const SharedObject target = doc.resolve(*f);
  // A file specification dictionary keeps its target under its own /F; any other value is read as
  // the text itself.
  if (const Dict *spec = target->dict_or_stream_dict())
    return text_of(doc, spec->get("F"));
  return text_of(doc, target.get());
}

std::vector<Object> elements_of(const Document &doc, const Object *object) {
  if (!object)
    return {};
  const SharedObject resolved = doc.resolve(*object);
  if (const auto *items = resolved->as_array())
    return *items;
  return {};
}

std::optional<ButtonAction> read_action(const Document &doc, const Object &entry) {
  const SharedObject action = doc.resolve(entry);
  const Dict *a = action->dict_or_stream_dict();
  if (!a)
    return std::nullopt;
  // Without a /S name the kind of action is unknown, and the button counts as having none.
  const auto type = a->name("S");
  if (!type)
    return std::nullopt;
  if (*type == "URI") {
    if (auto uri = text_of(doc, a->get("URI")))
      return ButtonAction{ButtonAction::Uri{std::move(*uri)}};
    return std::nullopt;
  }
  if (*type == "Hide") {
    ButtonAction::Hide hide;
    if (const Object *t = a->get("T")) {
      const SharedObject resolved = doc.resolve(*t);
      if (const auto *items = resolved->as_array()) {
        // Targets that give no name are left out, and the action is still returned, even with an
        // empty list.
        for (const Object &item : *items)
          if (auto name = hide_name(doc, item))
            hide.fields.push_back(std::move(*name));
      } else if (auto name = hide_name(doc, *t)) {
        // The entry itself is passed, not the resolved object, because hide_name needs the
        // reference to follow the /Parent chain.
        hide.fields.push_back(std::move(*name));
      }
    }
    // A /H that is present but not a boolean counts as true, that is, hide.
    if (const Object *h = a->get("H"))
      hide.hide = doc.resolve(*h)->as_bool().value_or(true);
    return ButtonAction{std::move(hide)};
  }
  if (*type == "GoTo") {
    // Only an explicit destination array is followed; a destination given by name resolves to no
    // array, so the list is empty and no action results.
    const auto dest = elements_of(doc, a->get("D"));
    if (dest.empty())
      return std::nullopt;
    // A page number in place of the page (as a remote go-to writes it) is kept as given, even
    // past the last page: the page view clamps it, so the button still turns the page.
    if (const auto number = dest.front().as_int()) {
      if (*number < 0)
        return std::nullopt;
      return ButtonAction{ButtonAction::GoTo{static_cast<std::size_t>(*number)}};
    }
    const auto page = dest.front().as_ref();
    if (!page)
      return std::nullopt;
    const auto pages = page_refs(doc);
    // The result is the position in page order, counted from 0: a reference to the third page
    // gives 2. A page outside the list gives no action.
    const auto it = std::find(pages.begin(), pages.end(), *page);
    if (it == pages.end())
      return std::nullopt;
    return ButtonAction{ButtonAction::GoTo{static_cast<std::size_t>(it - pages.begin())}};
  }
  if (*type == "Named") {
    const auto name = a->name("N");
    if (!name)
      return std::nullopt;
    return ButtonAction{ButtonAction::Named{folvex_cos::utf8::lossy(*name)}};
  }
  if (*type == "ResetForm") {
    ButtonAction::ResetForm reset;
    for (const Object &element : elements_of(doc, a->get("Fields")))
      if (auto name = reset_name(doc, element))
        reset.fields.push_back(std::move(*name));
    // The lowest bit says that the listed fields are the ones to leave alone: flags of 3 set
    // exclude, flags of 2 or none do not.
    reset.exclude = (int_of(doc, a->get("Flags")).value_or(0) & 1) != 0;
    return ButtonAction{std::move(reset)};
  }
  if (*type == "JavaScript") {
    if (auto js = script(doc, *action))
      return af::button_script(*js);
    return std::nullopt;
  }
  // A submit action is recognised even without a readable target, which then becomes an empty
  // string.
  if (*type == "SubmitForm")
    return ButtonAction{ButtonAction::Submit{submit_target(doc, a->get("F")).value_or("")}};
  if (*type == "SetOCGState") {
    ButtonAction::SetOcgState state;
    const auto items = elements_of(doc, a->get("State"));
    // The operation named last applies to the references after it: /OFF, A, B, /ON, C gives off
    // for A and B and on for C. References before the first name are skipped.
    std::optional<af::LayerOp> current;
    // The limit counts names and references alike, and items past it are ignored.
    for (std::size_t i = 0; i < items.size() && i < max_ocg_state_items; ++i) {
      const Object &item = items[i];
      if (const auto name = item.as_name()) {
        if (*name == "ON")
          current = af::LayerOp::On;
        else if (*name == "OFF")
          current = af::LayerOp::Off;
        else if (*name == "Toggle")
          current = af::LayerOp::Toggle;
        else
          current.reset();
      } else if (const auto r = item.as_ref(); r && current) {
        state.ops.emplace_back(*current, *r);
      }
    }
    if (const Object *p = a->get("PreserveRB"))
      state.preserve_rb = doc.resolve(*p)->as_bool().value_or(true);
    return ButtonAction{std::move(state)};
  }
  return std::nullopt;
}

} // namespace

std::optional<ButtonAction> button_action(const Document &doc, const Dict &field,
                                          std::span<const ObjRef> widgets) {
  // The field's own entry comes first, then the widgets in order, and the first entry found
  // decides. If read_action does not recognise it, later widgets are not tried.
  std::optional<Object> entry = action_entry(doc, field);
  for (std::size_t i = 0; !entry && i < widgets.size(); ++i) {
    const SharedObject widget = doc.get(widgets[i].num);
    if (const Dict *w = widget->dict_or_stream_dict())
      entry = action_entry(doc, *w);
  }
  if (!entry)
    return std::nullopt;
  return read_action(doc, *entry);
}

} // namespace folvex_forms
