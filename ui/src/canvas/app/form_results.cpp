// Push-button actions on the page and the other requests of a click on a form widget. Nothing
// is sent anywhere: a submit button only says that the form is not sent.
#include "canvas/app/form_results.h"

#include <algorithm>

#include "folvex/engine/commands.h"
#include "folvex/forms/scripting.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::canvas {

namespace {

namespace af = folvex_forms::af;
namespace ed = folvex_engine::edits;

// The fields a hide or show button reaches, as one undoable step; none when none matches.
std::optional<folvex_engine::Edit> hide_edit(forms_ui::Fields fields, const af::ButtonAction::Hide& hide) {
  // Collects one change per matching field, not per listed name: a field that two entries of
  // hide.fields match is still changed once.
  std::vector<folvex_forms::scripting::FieldChange> changes;
  for (const auto& f : fields) {
    const bool matched = std::ranges::any_of(
        hide.fields, [&](const std::string& n) { return forms_ui::name_matches(f.name, n); });
    if (!matched) continue;
    folvex_forms::scripting::FieldChange change;
    change.name = f.name;
    change.display = hide.hide ? 1 : 0;
    changes.push_back(std::move(change));
  }
  // Without this, a button that reaches no field would queue an empty step and displace an edit
  // already waiting for the document.
  if (changes.empty()) return std::nullopt;
  ed::Batch batch;
  batch.label = hide.hide ? "Hide a field" : "Show a field";
  // The changes travel in the edit type for script results, though no script runs here. The batch
  // around it supplies the label and keeps all fields in a single step.
  batch.edits.push_back(folvex_engine::Edit(ed::RunJavaScript{std::move(changes)}));
  return folvex_engine::Edit(std::move(batch));
}

// `name` is the action and decides the branch; `field` is the button's name and serves only the
// notice for an action not handled here.
void named_action(FolvexApp& app, DocView& view, const std::string& field, const std::string& name) {
  if (name == "Print") {
    app.run_command("print.dialog");
  } else if (name == "SaveAs") {
    app.run_command("file.save_as");
  } else if (name == "NextPage" || name == "PrevPage") {
    view.step_page(name == "NextPage");
  } else if (name == "FirstPage") {
    view.go_to_page(0);
  } else if (name == "LastPage") {
    // Page indexes start at 0, so 12 pages lead to index 11. A view without pages asks for 0
    // rather than for an index before the first.
    view.go_to_page(view.page_count > 0 ? view.page_count - 1 : 0);
  } else {
    app.notify_fmt("{name}: the {other} action isn't supported yet", {{"name", field}, {"other", name}});
  }
}

}  // namespace

// Handles what a click left in view.form: either a refusal to explain or a press to carry out.
// Both are taken with std::exchange, which empties the slot, so a later call doesn't repeat the
// same click. A refusal ends the call before the press is looked at.
void run_button(FolvexApp& app, DocView& view, forms_ui::Fields fields) {
  if (auto refusal = std::exchange(view.form.refusal, std::nullopt)) {
    using K = forms_ui::ButtonRefusal::Kind;
    switch (refusal->kind) {
      case K::NotPermitted: {
        // The security settings are named first when they refuse too.
        namespace commands = folvex_engine::commands;
        const auto* doc = app.session.find(view.doc);
        // Also false when the document isn't found or has no editor; the security message is then
        // the one shown.
        const bool settings_allow =
            doc && doc->editor &&
            commands::permission_test(doc->editor->doc.security.get(),
                                      commands::rule_test(commands::Enable::FillForm));
        // Dereferencing doc depends on settings_allow, which is true only when doc is non-null.
        const auto certified =
            settings_allow ? commands::certification_refusal(commands::Enable::FillForm, *doc)
                           : std::nullopt;
        app.notify_tr(certified ? std::string(*certified)
                                : "The document's security settings don't allow filling in form "
                                  "fields");
        break;
      }
      case K::ReadOnly: app.notify_fmt("{name} is read-only", {{"name", refusal->name}}); break;
      case K::NoAction: app.notify_fmt("{name} has no action", {{"name", refusal->name}}); break;
    }
    return;
  }
  auto press = std::exchange(view.form.press, std::nullopt);
  if (!press) return;
  // Refers into the local `press`, not into view.form, so it stays valid while the action below
  // changes the form's state.
  const std::string& name = press->name;
  // There is one slot per document, so an edit queued here replaces one still waiting for the same
  // document.
  const auto queue = [&](folvex_engine::Edit edit) {
    app.queued_edits.insert_or_assign(view.doc.value, QueuedEdit{std::move(edit)});
  };
  // The action is a variant, and each branch uses members that only its own alternative has. That
  // is why the tests must be `if constexpr`: a plain `if` would have to compile every branch for
  // every type. An alternative without a branch compiles and does nothing.
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, af::ButtonAction::ResetForm>) {
          // Typing in another field would be committed over the reset; a button pressed from
          // the keyboard keeps it, so that Tab goes on from there.
          if (view.form.focus && view.form.focus->name != name) view.form.focus.reset();
          // One "Clear form" step naming exactly the fields to reset.
          queue(ed::ClearForm{forms_ui::reset_names(fields, a.fields, a.exclude)});
        } else if constexpr (std::is_same_v<T, af::ButtonAction::Named>) {
          named_action(app, view, name, a.name);
        } else if constexpr (std::is_same_v<T, af::ButtonAction::Uri>) {
          app.request_document_url(a.uri, UrlRequester::Button);
        } else if constexpr (std::is_same_v<T, af::ButtonAction::GoTo>) {
          view.go_to_page(a.page);  // clamped to the last page
        } else if constexpr (std::is_same_v<T, af::ButtonAction::Hide>) {
          if (auto edit = hide_edit(fields, a)) queue(std::move(*edit));
        } else if constexpr (std::is_same_v<T, af::ButtonAction::SetOcgState>) {
          namespace ri = folvex_render::inspect;
          std::vector<ri::LayerStateChange> changes;
          // The operations keep their order, and a layer named twice stays two changes. Whatever
          // is neither On nor Off becomes Toggle.
          for (const auto& [op, layer] : a.ops)
            changes.push_back({op == af::LayerOp::On    ? ri::LayerStateMode::On
                               : op == af::LayerOp::Off ? ri::LayerStateMode::Off
                                                        : ri::LayerStateMode::Toggle,
                               {layer.num, layer.gen}});
          // Layer states are set on the session directly, not through the edit queue. The view's
          // content is invalidated only when the call reports true.
          if (app.session.set_layer_state(view.doc, changes, a.preserve_rb)) view.invalidate_content();
        } else if constexpr (std::is_same_v<T, af::ButtonAction::Alert>) {
          app.notify_error(a.message);
        } else if constexpr (std::is_same_v<T, af::ButtonAction::Submit>) {
          app.notify_submit(name, a.target);
        } else if constexpr (std::is_same_v<T, af::ButtonAction::ImportIcon>) {
          app.choose_field_image(name);
        } else if constexpr (std::is_same_v<T, af::ButtonAction::JavaScript>) {
          app.run_button_script(view.doc, name, a.script);
        }
      },
      press->action.value);
}

// Deals with the button first and then with a click on a signature field. The two slots are
// independent, so a refused or absent button press doesn't hold back the signature click.
void carry_out_form(FolvexApp& app, DocView& view, forms_ui::Fields fields) {
  run_button(app, view, fields);
  const auto clicked = std::exchange(view.form.signature_click, std::nullopt);
  if (!clicked) return;
  const auto* doc = app.session.find(view.doc);
  // Both conditions must hold for the same entry: a signature entry with the clicked name that
  // isn't signed yet still leads to signing.
  const bool is_signed = doc && std::ranges::any_of(*doc->signatures, [&](const auto& s) {
    return s.field_name == *clicked && s.is_signed;
  });
  if (is_signed) {
    app.choose_right_panel(RightPanel::Signatures);
    // The search keeps a field from being listed twice when its signature is clicked again.
    if (std::ranges::find(app.expanded_signatures, *clicked) == app.expanded_signatures.end())
      app.expanded_signatures.push_back(*clicked);
    return;
  }
  app.start_signing(view.page, std::nullopt, *clicked, false);
}

// Lets Tab move from the page into the form while no field has the focus. It applies only if the
// pages have the keyboard; with a focus already set it returns without touching the key.
void enter_form_by_tab(DocView& view, folvex_platform::window::Frame& frame,
                       forms_ui::Fields fields, bool pages_have_keys) {
  namespace w = folvex_platform::window;
  if (view.form.focus || !pages_have_keys) return;
  w::Modifiers shift;
  shift.shift = true;
  // Read before the loop below consumes the key. It only picks the direction: with Shift the entry
  // is sought backwards, without it forwards.
  const bool back = frame.key_pressed(w::Key::Tab, shift);
  if (!frame.key_pressed(w::Key::Tab)) return;  // Shift+Tab is a Tab press too
  const auto entry = forms_ui::tab_entry(fields, view.page, !back);
  if (!entry) return;  // no field to go to: the key is left to the window
  // Repeats until no Tab press is left, so several presses within one frame open one field and
  // none of them reaches the window.
  while (frame.consume_key(w::Key::Tab)) {
  }
  // The entry holds two indexes: the field within `fields`, and the widget within that field.
  // `fields` must therefore be the same list that tab_entry searched.
  const auto& field = fields[entry->field];
  view.form.focus = forms_ui::open_focus(field, entry->widget);
  view.form.focus->select_all = true;
  // The entry may lie on another page than the one in view, which then has to follow. A widget
  // without a page leaves the view where it is.
  if (const auto page = field.widgets[entry->widget].page; page && *page != view.page)
    view.go_to_page(*page);
}

}  // namespace folvex_ui::canvas
