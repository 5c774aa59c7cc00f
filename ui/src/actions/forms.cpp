// Form data, form preparation and the form-field tools.
#include <array>

#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "actions.h"

namespace folvex_ui::actions {

namespace forms_actions {

namespace ed = folvex_engine::edits;

// Shared by the form.detect command and by prepare_form, which has no need to pass a Call along.
void detect_fields(FolvexApp& app) { app.detect_fields(); }

void detect(FolvexApp& app, Call&) { detect_fields(app); }

void import_data(FolvexApp& app, Call&) { app.import_data_dialog(); }
void export_data(FolvexApp& app, Call&) { app.export_data_dialog(false, true); }
void merge_data(FolvexApp& app, Call&) { app.merge_data_dialog(); }

void clear(FolvexApp& app, Call&) {
  // edit() makes the same test, but too late for this function: the focus reset below already
  // dereferences the active view.
  if (!app.active()) return;
  // The form-field focus of the view goes with the form typing it holds.
  app.active()->form.focus.reset();
  edit(app, ed::ClearForm{});
}

void flatten(FolvexApp& app, Call&) {
  // Text still being typed into a field is committed before the fields are flattened. If that
  // commit reports false, the flatten is given up and the fields stay as they are.
  if (!app.commit_form_typing()) return;
  // Only form fields are flattened, comments are left alone, and the notice appears only when the
  // edit was accepted.
  if (edit(app, ed::Flatten{.comments = false, .fields = true}))
    app.notify_tr("Flattened the form fields into the pages");
}

void prepare_form(FolvexApp& app, Call&) {
  tool_section(app, "form");
  app.choose_right_panel(RightPanel::Fields);
  const auto* record = active_record(app);
  // Detection starts by itself only for a record that has an editor and no fields yet, so
  // preparing a form that already has fields does not run it again. The tests run left to right,
  // so fields is not read through a null record.
  if (record && record->editor && record->fields->empty()) detect_fields(app);
}

void tab_order(FolvexApp& app, Call& call) {
  // 0 means rows, 1 columns and 2 document structure; any id other than the two tested below keeps
  // 2. The same number picks the notice from said, so the codes and that array must stay in step.
  std::uint8_t order = 2;
  if (call.id == "form.tab_order.row") order = 0;
  else if (call.id == "form.tab_order.column") order = 1;
  // Names every page by its zero-based index: a document of three pages gives 0, 1, 2. With no
  // active view the list stays empty and edit() returns false, so no notice is shown.
  folvex_engine::PageList pages;
  if (const auto* record = active_record(app))
    for (std::uint64_t p = 0; p < record->info.pages.size(); ++p) pages.push_back(p);
  if (!edit(app, ed::SetTabOrder{std::move(pages), order})) return;
  static constexpr std::array<std::string_view, 3> said = {
      "Tab order set by rows", "Tab order set by columns", "Tab order set by document structure"};
  // The index stays within the three entries because order can only be 0, 1 or 2 here.
  app.notify_tr(said[order]);
}

void add_field(FolvexApp& app, Call& call) {
  const auto tool = prepare::from_command(call.id);
  // An id that from_command does not recognise leaves the current tool, the open section and any
  // typing untouched.
  if (!tool) return;
  PageTool chosen = PageTool::plain(PageTool::Kind::AddField);
  chosen.field = *tool;
  set_tool(app, chosen);
  tool_section(app, "form");
  // The field focus goes; what was typed into it is kept as an edit rather than lost.
  if (app.active() && app.active()->form.focus) app.commit_form_typing();
  app.typing_refused = false;  // the tool is chosen all the same; the refusal shows on its own
  // The English label is kept apart from the translated one: its first letter chooses between the
  // two sentences below, while the translated name fills {tool}.
  const std::string_view english = prepare::label(*tool);
  const std::string what = i18n::in_sentence(i18n::t(english));
  // The English article follows the English name ("an image field"); a translation has its own.
  const bool vowel = !english.empty() && std::string_view("AEIOUaeiou").find(english[0]) != std::string_view::npos;
  app.notify_fmt(vowel ? "Click on the page to add an {tool}, or drag to set its size"
                       : "Click on the page to add a {tool}, or drag to set its size",
                 {{"tool", what}});
}

void field_properties(FolvexApp& app, Call&) {
  // Needs both an active view and a primary field in it; otherwise the command does nothing.
  if (!app.active() || !app.active()->prepare.primary) return;
  // A copy rather than a reference, so the target stays the same even if the view's primary field
  // changes while the properties are being opened.
  const prepare::Target entry = *app.active()->prepare.primary;
  app.open_field_props(entry);
}

// Each form.add row depends on prepare::from_command knowing its id, since add_field silently does
// nothing otherwise. form.tab_order.structure has no test of its own in tab_order and is served by
// the default order 2.
constexpr Row rows[] = {
    {"form.import_data", import_data},
    {"form.export_data", export_data},
    {"form.merge_data", merge_data},
    {"form.clear", clear},
    {"form.detect", detect},
    {"form.flatten", flatten},
    {"form.prepare", prepare_form},
    {"form.tab_order.row", tab_order},
    {"form.tab_order.column", tab_order},
    {"form.tab_order.structure", tab_order},
    {"form.field.properties", field_properties},
    {"form.add.text", add_field},
    {"form.add.checkbox", add_field},
    {"form.add.radio", add_field},
    {"form.add.combo", add_field},
    {"form.add.list", add_field},
    {"form.add.button", add_field},
    {"form.add.image", add_field},
    {"form.add.date", add_field},
    {"form.add.signature", add_field},
};

}  // namespace forms_actions

std::span<const Row> form_rows() { return forms_actions::rows; }

}  // namespace folvex_ui::actions
