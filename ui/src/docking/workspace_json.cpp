#include <fmt/format.h>

#include "folvex/ui/docking/workspace.h"

namespace folvex_ui::docking {

namespace {

namespace json = folvex_platform::json;
namespace form = quarn_ui::docking::json_form;

// Deepest JSON nesting a valid arrangement needs: two levels per split of the docked tree, plus
// the objects around the tree and the hidden panels' locations.
constexpr std::size_t max_text_depth = 2 * model::max_depth + 16;

}  // namespace

json::Value write_workspace(const Workspace& workspace) {
  return json::Value(json::Object{{"hidden", form::write_hidden(workspace.hidden)},
                                  {"layout", form::write_layout(workspace.layout)}});
}

std::expected<Workspace, UiError> read_workspace(const json::Value& value) {
  Workspace w = Workspace::make_default();
  const form::Field fields[] = {
      {"layout", true, form::into(w.layout, form::read_layout<Panel>)},
      {"hidden", true, form::into(w.hidden, form::read_hidden<Panel>)}};
  if (auto r = form::read_struct(value, "Workspace", fields, true); !r)
    return std::unexpected(UiError::docking(r.error().text));
  return w;
}

std::expected<Workspace, UiError> read_workspace_text(std::string_view text) {
  auto value = json::parse(text, max_text_depth);
  if (!value) {
    if (value.error().kind == json::ParseError::Kind::TooDeep) {
      return std::unexpected(UiError::docking(
          std::string(model::DockError{model::DockError::TooLarge}.message())));
    }
    return std::unexpected(UiError::docking(value.error().message()));
  }
  return read_workspace(*value);
}

}  // namespace folvex_ui::docking
