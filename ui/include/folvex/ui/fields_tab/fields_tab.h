#pragma once
// The right panel's Fields tab: the form fields by page in tab order ("Unplaced" first); a click
// selects a field for preparation and shows it on its page, a double click opens its
// properties, and during preparation arrows move a field in its page's tab order.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/engine/neighbours.h"
#include "folvex/platform/window_frame.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/panels/requests.h"
#include "folvex/ui/prepare/prepare_view.h"

namespace folvex_ui::fields_tab {

constexpr std::uint64_t no_position = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t value_chars = 18; // a longer value is cut to 17 characters and "…"

// The form engine's field list, read as it is kept with the document (no copy per frame): each
// field's widgets with their page and place in the document's tab order.
using EngineWidget = folvex_engine::FormWidget;
using EngineField = folvex_engine::FormField;

// One row: the summary's field and the widget it selects (none: listed, not selectable).
struct Row {
  std::size_t field = 0;
  std::optional<prepare::Target> target;
};
struct Group {
  std::optional<std::uint64_t> page; // none: "Unplaced"
  std::vector<Row> rows;
};

// The groups in page order, unplaced first; within each the fields by their smallest tab
// position, those without one last, ties in the summary's order.
std::vector<Group> build_order(const std::vector<folvex_render::inspect::Field> &fields,
                               const std::vector<EngineField> &engine);

// The order kept between frames, made again when the summary or the engine list changes.
struct Memory {
  std::uint64_t doc = 0, changes = 0;
  const void *summary = nullptr;
  const void *engine = nullptr;
  bool made = false;
  std::vector<Group> groups;
  float heading_height = 0; // measured when the first heading is drawn; 0: not yet
};

// "CheckBox field — tip" and, with actions, a second line saying they are not run yet.
std::string hover_text(const folvex_render::inspect::Field &field);
// The value as the row shows it: cut after 17 characters when it has more than 18.
std::string shown_value(std::string_view value);

struct Context {
  bool preparing = false;
  prepare::PrepareView &prepare;
  std::optional<panels::NavRequest> &navigation;
  std::optional<folvex_engine::Edit> &edit;
  Memory &memory;
  std::uint64_t doc = 0, changes = 0;
};

// Draws the tab; the widget whose properties are to open, when asked for.
std::optional<prepare::Target> fields(folvex_platform::window::Frame &frame,
                                      const theme::Tokens &tokens,
                                      const folvex_render::inspect::DocInfo &info,
                                      const std::vector<EngineField> &engine, Context &ctx);

} // namespace folvex_ui::fields_tab
