#pragma once
// The main window's panel arrangement: a docking layout of the three panels plus the hidden ones
// with the places they return to, kept under the application's rules. Includes the docking
// model's templates: only docking code includes this header.
#include <expected>
#include <utility>
#include <vector>

#include "folvex/platform/json.h"
#include "folvex/quarn-ui/docking/json_form.h"
#include "folvex/quarn-ui/docking/model.h"
#include "folvex/ui/base/error.h"
#include "folvex/ui/docking/panel.h"
#include "folvex/ui/docking/side_panels.h"

template <>
struct quarn_ui::docking::json_form::PanelNames<folvex_ui::docking::Panel> {
  static constexpr std::array<std::string_view, 3> names{"canvas", "tools", "inspector"};
};

extern template struct quarn_ui::docking::model::Layout<folvex_ui::docking::Panel>;

namespace folvex_ui::docking {

namespace model = quarn_ui::docking::model;
using Layout = model::Layout<Panel>;
using Node = model::Node<Panel>;
using Action = model::Action<Panel>;
using Location = model::Location<Panel>;
using Placement = model::Placement<Panel>;
using model::SplitSize;
using quarn_ui::layout::geometry::SizeLimits;

using UiResult = std::expected<void, UiError>;

constexpr std::size_t max_hidden = 3;  // one entry per panel that can be hidden

struct Workspace {
  using Hidden = std::vector<std::pair<Panel, Location>>;

  Layout layout;
  Hidden hidden;  // appended as panels are hidden

  // Tools 272 wide on the left, the inspector 330 wide on the right, the document view between.
  static Workspace make_default();

  UiResult validate() const;
  // Carries out one action, keeping the hidden panels in step; changes nothing on refusal.
  UiResult apply(Action action);
  // Hides or shows a panel; a shown panel returns where it was hidden, or beside the document
  // view.
  UiResult set_visible(Panel panel, bool visible);
  // Reads one docking command's arguments (an "action" or an "operation") and carries it out.
  UiResult command(const folvex_platform::json::Value& args);

  bool operator==(const Workspace&) const = default;

 private:
  // validate, with the layout's own check skipped when the caller has just made it.
  UiResult check(bool layout_checked) const;
};

// A side-by-side split of two nodes.
Node split(SplitSize size, Node first, Node second);
model::Permissions permissions(Panel panel);
SizeLimits panel_limits(Panel panel);

// Activates each queued panel that is present and empties the queue.
void drain_reveals(Workspace& workspace, SidePanels& app);
// Copies which side panels the layout shows into the application's state.
void publish_visibility(SidePanels& app, const Layout& layout);

// The JSON form: {"hidden": [[panel, location], ...], "layout": {...}}.
folvex_platform::json::Value write_workspace(const Workspace& workspace);
// Reads the form only (a missing member takes the default's); validate before use.
std::expected<Workspace, UiError> read_workspace(const folvex_platform::json::Value& value);
// Reads JSON text; nesting too deep for any valid arrangement is refused as too large.
std::expected<Workspace, UiError> read_workspace_text(std::string_view text);

}  // namespace folvex_ui::docking
