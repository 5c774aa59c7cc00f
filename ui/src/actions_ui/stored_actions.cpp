// The steps' labels, the user's actions as the settings document stores them under "actions"
// and how they are read back, and the wizard's rules for names, saving and the selection.
#include <algorithm>

#include "folvex/ui/actions_ui/actions_ui.h"

namespace folvex_ui::actions_ui {

namespace json = folvex_platform::json;
using K = Step::Kind;

// The text does more than show: run_steps compares an edit step's last log line with it, and a
// different line counts as a refusal or a script error. The wizard also passes it to i18n::t, so a
// new wording touches both uses.
std::string_view label(K kind) {
  switch (kind) {
    case K::RecognizeText: return "Recognize text";
    case K::ReduceFileSize: return "Reduce file size";
    case K::RemoveHiddenInformation: return "Remove hidden information";
    case K::Sanitize: return "Sanitize document";
    case K::FlattenComments: return "Flatten comments";
    case K::FlattenFields: return "Flatten form fields";
    case K::AddWatermark: return "Add watermark";
    case K::AddFooter: return "Add footer";
    case K::AddHeader: return "Add header";
    case K::SetTitle: return "Set document title";
    case K::DetectFormFields: return "Detect form fields";
    case K::RunJavaScript: return "Run a JavaScript";
  }
  // Reached only by a value outside the listed kinds, as the switch has no default.
  return "";
}

namespace {

// A step element: an array whose first element is a known id, the text its second when a string.
std::optional<Step> decode_step(const json::Value& element) {
  const json::Array* pair = element.array();
  if (!pair || pair->empty()) return std::nullopt;
  const std::string* id = (*pair)[0].string();
  if (!id) return std::nullopt;
  // A missing second element, or one that is not a string, gives an empty parameter; elements
  // after the second are ignored.
  const std::string* text = pair->size() > 1 ? (*pair)[1].string() : nullptr;
  return Step::from_id(*id, text ? std::string_view(*text) : std::string_view());
}

}  // namespace

std::optional<Action> decode(const json::Value& element) {
  if (!element.object()) return std::nullopt;
  const json::Value* name = element.find("name");
  const json::Value* steps = element.find("steps");
  // Name and steps are required and their absence rejects the action, while a missing description
  // just stays empty.
  if (!name || !name->string() || !steps || !steps->array()) return std::nullopt;
  Action action;
  action.name = *name->string();
  if (const json::Value* d = element.find("description"); d && d->string())
    action.description = *d->string();
  // A step that cannot be read is left out and the others keep their order, so the action may come
  // back shorter or even with no steps.
  for (const json::Value& s : *steps->array())
    if (std::optional<Step> step = decode_step(s)) action.steps.push_back(std::move(*step));
  // Stored actions are the user's own; encode would skip them at the next save if they were marked
  // built in.
  action.built_in = false;
  return action;
}

std::vector<Action> decode_all(const json::Value* value) {
  std::vector<Action> out;
  // Missing or mistyped settings read as no actions, and below one bad element does not cost the
  // others.
  if (!value || !value->array()) return out;
  for (const json::Value& element : *value->array())
    if (std::optional<Action> action = decode(element)) out.push_back(std::move(*action));
  return out;
}

json::Value encode(std::span<const Action> actions) {
  json::Array out;
  for (const Action& a : actions) {
    if (a.built_in) continue;
    json::Array steps;
    // Each step becomes an id and text pair, the form decode_step reads. A kind without a
    // parameter gets an empty string, whatever its field holds.
    for (const Step& s : a.steps)
      steps.emplace_back(json::Array{json::Value(s.id()),
                                     json::Value(s.takes_parameter() ? s.parameter : std::string())});
    out.emplace_back(json::Object{{"description", json::Value(a.description)},
                                  {"name", json::Value(a.name)},
                                  {"steps", json::Value(std::move(steps))}});
  }
  return out;
}

std::string trimmed_name(std::string_view name) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = name.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // The last non-blank exists once a first was found. For " ab " first is 1 and last is 2, so 2 -
  // 1 + 1 = 2 characters are kept.
  return std::string(name.substr(first, name.find_last_not_of(blanks) - first + 1));
}

bool name_clashes(const Editor& editor, std::span<const Action> user_actions) {
  const std::string name = trimmed_name(editor.action.name);
  // Built-in names are compared as stored, not in translation, and stay taken even while an action
  // is being edited.
  for (const Action& a : folvex_engine::actions::builtin())
    if (a.name == name) return true;
  return std::ranges::any_of(user_actions, [&](const Action& a) {
    // An action may keep its own name: editing "A" and saving it as "A" is no clash, but renaming
    // it to an existing "B" is.
    return a.name == name && (!editor.edited_name || *editor.edited_name != name);
  });
}

bool can_save(const Editor& editor, std::span<const Action> user_actions) {
  return !name_clashes(editor, user_actions) && !trimmed_name(editor.action.name).empty() &&
         !editor.action.steps.empty();
}

void save_editor(Wizard& wizard, std::vector<Action>& user_actions) {
  if (!wizard.editor) return;
  // The editor is moved out first, since the reset below destroys what the wizard holds.
  Editor editor = std::move(*wizard.editor);
  wizard.editor.reset();
  // The name is stored trimmed because name_clashes tested it that way.
  editor.action.name = trimmed_name(editor.action.name);
  editor.action.built_in = false;
  // The name is copied here, before the action is moved into the list.
  wizard.selected = editor.action.name;
  if (editor.edited_name) {
    const auto it = std::ranges::find(user_actions, *editor.edited_name, &Action::name);
    if (it != user_actions.end()) {
      *it = std::move(editor.action);
      // An edited action keeps its place in the list. If its old entry is no longer there, it is
      // added at the end like a new one.
      return;
    }
  }
  user_actions.push_back(std::move(editor.action));
}

void repair_selection(Wizard& wizard, std::span<const Action> all) {
  if (all.empty()) {
    wizard.selected.reset();
    return;
  }
  // A selection is a name, not an index, so it can outlive its action; it then falls back to the
  // first of the list.
  if (!wizard.selected || std::ranges::find(all, *wizard.selected, &Action::name) == all.end())
    wizard.selected = all.front().name;
}

}  // namespace folvex_ui::actions_ui
