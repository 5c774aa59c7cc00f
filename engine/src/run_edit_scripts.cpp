// Form edits of order and scripts: a page's tab order, one field moved in it, a field's or the
// document's scripts, and writing what a script run changed of the fields.
#include <algorithm>
#include <map>
#include <optional>

#include "folvex/forms/scripting.h"
#include "folvex/forms/tab_order.h"
#include "folvex/forms/write.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

// The rule an edit's order byte names; any other value removes the pages' rule.
std::optional<folvex_forms::TabOrder> tab_order_of(std::uint8_t order) {
  switch (order) {
  case 0:
    return folvex_forms::TabOrder::Rows;
  case 1:
    return folvex_forms::TabOrder::Columns;
  case 2:
    return folvex_forms::TabOrder::Structure;
  default:
    return std::nullopt;
  }
}

// Whether the document holds the same local edits, object for object, as before.
bool same_edits(const std::map<std::uint32_t, folvex_cos::document::Slot> &before,
                const std::map<std::uint32_t, folvex_cos::document::Slot> &after) {
  return std::equal(before.begin(), before.end(), after.begin(), after.end(),
                    [](const auto &a, const auto &b) {
                      return a.first == b.first && a.second.kind == b.second.kind &&
                             a.second.object == b.second.object;
                    });
}

} // namespace

std::expected<void, EditError> form_scripts(folvex_cos::document::Document &doc, const Edit &edit,
                                            EditCtx &ctx) {
  const auto failed = [](const folvex_forms::FormError &e) {
    return std::unexpected(EditError::of(EditError::Kind::Form, e.message()));
  };
  const auto done = [&](const std::expected<void, folvex_forms::FormError> &result)
      -> std::expected<void, EditError> {
    if (!result)
      return failed(result.error());
    return {};
  };
  folvex_forms::scripting::NoScripts none;
  folvex_forms::scripting::Scripts &hook = ctx.scripts ? *ctx.scripts : none;
  namespace scripting = folvex_forms::scripting;

  if (const auto *tabs = std::get_if<edits::SetTabOrder>(&edit.value))
    return done(folvex_forms::set_tab_order(doc, tabs->pages, tab_order_of(tabs->order)));
  if (const auto *move = std::get_if<edits::MoveInTabOrder>(&edit.value)) {
    // The first field moved earlier, or the last later, writes nothing: no undo step for it.
    const auto before = doc.edits;
    auto moved = done(folvex_forms::move_in_tab_order(doc, move->name, move->earlier));
    if (moved && same_edits(before, doc.edits))
      ctx.unchanged = true;
    return moved;
  }
  if (const auto *js = std::get_if<edits::SetDocumentJavaScript>(&edit.value))
    return done(scripting::set_document_script(doc, js->name, js->source));
  if (const auto *field = std::get_if<edits::SetFieldScript>(&edit.value)) {
    if (auto stored = scripting::set_field_script(doc, field->field, field->trigger, field->source);
        !stored)
      return failed(stored.error());
    // A changed or removed calculation shows at once in the values it computes.
    if (auto recalculated = folvex_forms::recalculate_with(doc, hook); !recalculated)
      return failed(recalculated.error());
    return {};
  }
  if (const auto *run = std::get_if<edits::RunJavaScript>(&edit.value))
    return done(scripting::apply_script_changes(doc, run->changes, hook));
  return std::unexpected(unavailable(edit));
}

} // namespace folvex_engine::dispatch
