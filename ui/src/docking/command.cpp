/*
 * Turns JSON arguments into docking changes. The member command reads either a structured action
 * or a named operation, and the arguments are parsed before a change is applied. The free command
 * works on a copy of the workspace that is first brought into line with the side panel state. Only
 * when each step has succeeded is the copy published and moved over the caller's workspace, so a
 * refusal leaves both the workspace and the side panels as they were.
 */
#include "folvex/ui/docking/command.h"

#include <cmath>

namespace folvex_ui::docking {

namespace {

namespace json = folvex_platform::json;
namespace form = quarn_ui::docking::json_form;

std::unexpected<UiError> refuse(std::string_view text) {
  return std::unexpected(UiError::docking(std::string(text)));
}

// Turns a reader's failure text into a UiError. The result is moved out of r, on either path.
template <class T>
std::expected<T, UiError> from_reader(form::Read<T> r) {
  if (!r) return std::unexpected(UiError::docking(std::move(r.error().text)));
  return std::move(*r);
}

// The array is positional: [10,20,300,200] gives x 10, y 20, width 300 and height 200.
std::expected<model::WindowRect, UiError> read_rect(const json::Value& args) {
  const json::Value* rect = args.find("rect");
  const json::Array* a = rect ? rect->array() : nullptr;
  if (!a || a->size() != 4) return refuse("rect must be [x,y,width,height]");
  float f[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const json::Value& e = (*a)[i];
    // Tested as a double, before the narrowing to float, so NaN and infinities stop here. Only the
    // magnitude is bounded: -20 passes.
    if (!e.is_number() || !std::isfinite(e.number()) || std::fabs(e.number()) > model::max_extent)
      return refuse("rect values must be finite and bounded");
    f[i] = static_cast<float>(e.number());
  }
  return model::WindowRect{f[0], f[1], f[2], f[3]};
}

// Chooses between splitting and joining a tab group: the mere presence of "before" asks for a tab.
// {"zone":"left"} gives a split on the left, {"before":null} a tab placed last, and
// {"before":"tools"} a tab in front of tools.
std::expected<Placement, UiError> read_move_placement(const json::Value& args) {
  model::Zone zone = model::Zone::Center;
  if (const json::Value* z = args.find("zone"); z && z->string()) {
    const std::string& name = *z->string();
    if (name == "center") zone = model::Zone::Center;
    else if (name == "left") zone = model::Zone::Left;
    else if (name == "right") zone = model::Zone::Right;
    else if (name == "top") zone = model::Zone::Top;
    else if (name == "bottom") zone = model::Zone::Bottom;
    else return refuse("zone must be center, left, right, top or bottom");
  }
  const json::Value* before = args.find("before");
  if (!before) return Placement::split(zone);
  // A tab has no side, so "before" together with zone "left" is a contradiction and is refused.
  if (zone != model::Zone::Center) return refuse("before only applies to a center move");
  if (before->is_null()) return Placement::tab();
  if (!before->string()) return refuse("before must be a panel ID or null");
  auto panel = parse_panel(*before->string());
  if (!panel) return std::unexpected(std::move(panel.error()));
  return Placement::tab(*panel);
}

UiResult run_operation(Workspace& w, const json::Value& args) {
  const json::Value* op = args.find("operation");
  if (!op || !op->string()) return refuse("operation is required");
  const std::string_view name = *op->string();
  // Handled before the panel is read, because a split is named by its path and has no panel of its
  // own.
  if (name == "resizeSplit") {
    const json::Value* path = args.find("path");
    if (!path) return refuse("path is required");
    auto p = from_reader(form::read_path(*path));
    if (!p) return std::unexpected(std::move(p.error()));
    const json::Value* size = args.find("size");
    if (!size) return refuse("size is required");
    auto s = from_reader(form::read_split_size(*size));
    if (!s) return std::unexpected(std::move(s.error()));
    return w.apply(Action::ResizeSplit{std::move(*p), *s});
  }
  const json::Value* panel_value = args.find("panel");
  if (!panel_value || !panel_value->string()) return refuse("panel is required");
  auto panel = parse_panel(*panel_value->string());
  if (!panel) return std::unexpected(std::move(panel.error()));
  const Panel p = *panel;

  if (name == "open") {
    // set_visible does nothing for a panel that is already shown, so opening it again just
    // activates it. These are two separate changes: if the second is refused, the first stays in
    // w.
    if (auto r = w.set_visible(p, true); !r) return r;
    return w.apply(Action::Activate{p});
  }
  if (name == "close") return w.apply(Action::Close{p});
  if (name == "activate") return w.apply(Action::Activate{p});
  if (name == "float" || name == "moveFloating") {
    auto rect = read_rect(args);
    if (!rect) return std::unexpected(std::move(rect.error()));
    if (name == "float") return w.apply(Action::Float{p, *rect});
    return w.apply(Action::MoveFloating{p, *rect});
  }
  if (name == "move") {
    const json::Value* target = args.find("target");
    if (!target || !target->string()) return refuse("target is required");
    auto anchor = parse_panel(*target->string());
    if (!anchor) return std::unexpected(std::move(anchor.error()));
    auto placement = read_move_placement(args);
    if (!placement) return std::unexpected(std::move(placement.error()));
    return w.apply(Action::Move{p, *anchor, std::move(*placement)});
  }
  if (name == "setStackOpen") {
    const json::Value* open = args.find("open");
    if (!open || !open->boolean()) return refuse("open must be a boolean");
    return w.apply(Action::SetStackOpen{p, *open->boolean()});
  }
  if (name == "resizeStack") {
    const json::Value* height = args.find("height");
    if (!height) return refuse("height is required");
    // Stays empty for a JSON null, which is passed on as a resize without a height; leaving the
    // key out is refused.
    std::optional<float> h;
    if (!height->is_null()) {
      const double d = height->is_number() ? height->number() : -1.0;
      // Zero is accepted. The -1.0 above merely fills d when the value is not a number, and the
      // type test refuses that case first.
      if (!height->is_number() || !std::isfinite(d) || !(d >= 0.0) || d > model::max_extent)
        return refuse("height must be finite and bounded");
      h = static_cast<float>(d);
    }
    return w.apply(Action::ResizeStack{p, h});
  }
  return refuse(
      "operation must be open, close, activate, float, move, moveFloating, resizeSplit, "
      "setStackOpen or resizeStack");
}

}  // namespace

// When both "action" and "operation" are given, the action wins and the operation is not looked
// at.
UiResult Workspace::command(const json::Value& args) {
  if (const json::Value* action = args.find("action")) {
    auto a = from_reader(form::read_action<Panel>(*action));
    if (!a) return std::unexpected(std::move(a.error()));
    return apply(std::move(*a));
  }
  return run_operation(*this, args);
}

// On a reset args is ignored and the default arrangement is used. The result holds the whole
// workspace as it stands after the change.
std::expected<json::Value, UiError> command(SidePanels& app, Workspace& workspace, bool reset,
                                            const json::Value& args) {
  Workspace candidate = workspace;
  if (reset) {
    candidate = Workspace::make_default();
    // The default shows the inspector, so this closes it when the app has no right panel. Tools is
    // not matched to left_open here: it comes back open, and publishing then sets the flag.
    if (auto r = candidate.set_visible(Panel::inspector, app.right.has_value()); !r)
      return std::unexpected(std::move(r.error()));
  } else {
    // The app's flags can differ from the layout, so they are applied first; otherwise the command
    // would act on panels the app regards as closed.
    if (auto r = candidate.set_visible(Panel::tools, app.left_open); !r)
      return std::unexpected(std::move(r.error()));
    if (auto r = candidate.set_visible(Panel::inspector, app.right.has_value()); !r)
      return std::unexpected(std::move(r.error()));
    // set_visible returns without checking when visibility already agrees, so the workspace is
    // validated here in its own right.
    if (auto r = candidate.validate(); !r) return std::unexpected(std::move(r.error()));
    if (auto r = candidate.command(args); !r) return std::unexpected(std::move(r.error()));
  }
  // Reads the candidate's layout, so it has to come before the move below.
  publish_visibility(app, candidate.layout);
  workspace = std::move(candidate);
  return json::Value(json::Object{{"docking", write_workspace(workspace)}});
}

}  // namespace folvex_ui::docking
