// The entries of the pages' context menu for the fields selected in form preparation.
#include "canvas/app/field_context_menu.h"

#include <imgui.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/forms_ui/filling.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/prepare/arrange.h"
#include "folvex/ui/prepare/selecting.h"
#include "canvas/app/area_results.h"

namespace folvex_ui::canvas {

namespace {

namespace w = folvex_platform::window;
using prepare::Arrange;

// Draws the field entries into a menu that is already open, working from the selection in
// view.prepare. With no primary field it draws nothing, and the arranging submenus appear only
// when further fields are selected beside the primary one. Arranging and deleting don't touch the
// document here: the resulting edit goes into app.queued_edits under the document's id. Properties
// and Duplicate hand the primary field on to the app instead.
struct ArrangeEntry {
  std::string_view label;
  Arrange op;
};
struct ArrangeSubmenu {
  std::string_view title;
  std::array<ArrangeEntry, 6> entries;
  // How many of the six slots are in use. Distribute fills 2, and its other four are
  // value-initialized with empty labels, so loops must stop at count rather than at
  // entries.size().
  std::size_t count;
};

// The submenus in the order they are shown: the shown order is not the operations' order (the
// vertical centre before the horizontal one, height before width).
constexpr std::array<ArrangeSubmenu, 3> arrange_submenus = {{
    {"Align",
     {{{"Left", Arrange::Left},
       {"Right", Arrange::Right},
       {"Top", Arrange::Top},
       {"Bottom", Arrange::Bottom},
       {"Center vertically", Arrange::CenterVertically},
       {"Center horizontally", Arrange::CenterHorizontally}}},
     6},
    {"Distribute",
     {{{"Horizontally", Arrange::DistributeHorizontally},
       {"Vertically", Arrange::DistributeVertically}}},
     2},
    {"Set Fields to Same Size",
     {{{"Height", Arrange::SameHeight}, {"Width", Arrange::SameWidth}, {"Both", Arrange::SameSize}}},
     3},
}};

bool field_menu_entry(w::Frame& frame, std::string_view english, bool enabled) {
  const std::string label(i18n::t(english));
  const bool chosen = w::widgets::menu_item(frame, label.c_str(), nullptr, false, enabled);
  // In ImGui, closing from inside a submenu also closes the menus that lead to it, so one choice
  // dismisses the whole context menu.
  if (chosen && enabled) ImGui::CloseCurrentPopup();
  // A disabled entry never counts as chosen, so callers need not test their condition again.
  return chosen && enabled;
}

void queue_field_edit(FolvexApp& app, const DocView& view, folvex_engine::Edit edit) {
  // It replaces an edit that waits in the slot.
  app.queued_edits.insert_or_assign(view.doc.value, QueuedEdit{std::move(edit)});
}

}  // namespace

void field_context_menu(FolvexApp& app, DocView& view, w::Frame& frame,
                        const folvex_engine::Document& doc) {
  prepare::PrepareView& pv = view.prepare;
  // Everything below dereferences pv.primary and relies on this return.
  if (!pv.primary) return;
  const bool editable = content_may_change(doc);
  if (!pv.further.empty()) {
    for (const ArrangeSubmenu& menu : arrange_submenus) {
      // ImGui wants EndMenu only after a menu that did open, so a closed submenu skips it.
      if (!w::widgets::begin_menu(frame, std::string(i18n::t(menu.title)).c_str(), true)) continue;
      for (std::size_t i = 0; i < menu.count; ++i) {
        const ArrangeEntry& e = menu.entries[i];
        if (!field_menu_entry(frame, e.label, editable)) continue;
        // Nothing to move (or a distribution of two) simply does nothing.
        if (auto edit = prepare::arrange(forms_ui::fields_of(view.form, doc), *pv.primary,
                                         pv.further, e.op))
          queue_field_edit(app, view, std::move(*edit));
      }
      ImGui::EndMenu();
    }
    ImGui::Separator();
  }
  if (field_menu_entry(frame, "Properties…", true)) {
    // A copy, so the argument stays intact whatever the call does to the selection.
    const prepare::Target entry = *pv.primary;
    app.open_field_props(entry);
    return;
  }
  if (field_menu_entry(frame, "Duplicate…", editable)) {
    app.drafts.duplicate_field = DuplicateFieldDraft{pv.primary->name};
    app.dialog = Dialog::plain(Dialog::Kind::DuplicateField);
    return;
  }
  ImGui::Separator();
  // The label follows the selection: the primary alone gives "Delete", one further field already
  // gives "Delete selected fields". When no edit comes back, the queue is left as it was.
  if (field_menu_entry(frame, pv.further.empty() ? "Delete" : "Delete selected fields", editable))
    if (auto edit = prepare::delete_selected(pv)) queue_field_edit(app, view, std::move(*edit));
}

}  // namespace folvex_ui::canvas
