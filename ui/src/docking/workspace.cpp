#include "folvex/ui/docking/workspace.h"

#include <algorithm>

#include "fingerprint.h"

template struct quarn_ui::docking::model::Layout<folvex_ui::docking::Panel>;

namespace folvex_ui::docking {

namespace {

using model::DockError;

UiError dock_error(DockError e) { return UiError::docking(std::string(e.message())); }

std::unexpected<UiError> refuse_layout(std::string_view text) {
  return std::unexpected(UiError::docking(std::string(text)));
}

void forget_hidden(Workspace& w, Panel panel) {
  std::erase_if(w.hidden, [&](const auto& h) { return h.first == panel; });
}

// Copies the hidden panels but one into `to`, reusing its entries and their lists.
void copy_hidden(const Workspace::Hidden& from, std::optional<Panel> except, Workspace::Hidden& to) {
  std::size_t n = 0;
  for (const auto& h : from) {
    if (except && h.first == *except) continue;
    if (n < to.size()) {
      to[n] = h;
    } else {
      to.push_back(h);
    }
    ++n;
  }
  to.erase(to.begin() + static_cast<std::ptrdiff_t>(n), to.end());
}

// Where a panel that is about to be closed sits now; floating windows are searched first.
std::expected<Location, UiError> current_location(const Layout& layout, Panel panel) {
  for (const auto& w : layout.floating) {
    const auto it = std::ranges::find(w.panels, panel);
    if (it == w.panels.end()) continue;
    Location loc;
    loc.floating = w.rect;
    for (const Panel p : w.panels) {
      if (p != panel) {
        loc.anchor = p;
        break;
      }
    }
    std::optional<Panel> before;
    if (it + 1 != w.panels.end()) before = *(it + 1);
    loc.placement = Placement::tab(before);
    return loc;
  }
  if (layout.root) {
    if (auto loc = model::node_location(*layout.root, panel)) return *loc;
  }
  return std::unexpected(dock_error(DockError{DockError::MissingPanel}));
}

bool in_floating_window(const Layout& layout, Panel panel) {
  return std::ranges::any_of(layout.floating, [&](const auto& w) {
    return std::ranges::find(w.panels, panel) != w.panels.end();
  });
}

// The image of the last workspace this thread found valid (size 0: none); apply does not check
// that value again.
thread_local Fingerprint last_valid;

// The workspace apply replaced last on this thread: the next change is copied over it, so a
// change of the same arrangement allocates nothing for its copy.
thread_local Workspace spare;

// Makes the workspace's image and tells whether it is the one last found valid.
bool known_valid(const Workspace& w, Fingerprint& image) {
  return fingerprint(w, image) && image == last_valid;
}

}  // namespace

Node split(SplitSize size, Node first, Node second) {
  return Node::make_split(model::SplitAxis::Horizontal, size, std::move(first), std::move(second));
}

Workspace Workspace::make_default() {
  Workspace w;
  w.layout.root = split(SplitSize::fixed_first(272.0f), Node::group({Panel::tools}),
                        split(SplitSize::fixed_second(330.0f), Node::group({Panel::canvas}),
                              Node::group({Panel::inspector})));
  return w;
}

model::Permissions permissions(Panel panel) {
  if (panel == Panel::canvas) return {false, false, false, false};
  return {true, true, true, true};
}

SizeLimits panel_limits(Panel panel) {
  constexpr float none = model::max_extent;
  switch (panel) {
    case Panel::canvas: return {{160, 160}, {none, none}};
    case Panel::tools: return {{240, 120}, {520, none}};
    case Panel::inspector: return {{260, 120}, {520, none}};
  }
  return {{160, 160}, {none, none}};
}

UiResult Workspace::validate() const { return check(false); }

UiResult Workspace::check(bool layout_checked) const {
  if (!layout_checked) {
    if (auto r = layout.validate(); !r) return std::unexpected(dock_error(r.error()));
  }
  auto is_present = [&](Panel p) { return layout.contains(p); };
  if (!is_present(Panel::canvas) || hidden.size() > max_hidden)
    return refuse_layout("The panel layout must contain its document view and bounded hidden panels");
  if (in_floating_window(layout, Panel::canvas)) return refuse_layout("The document view cannot float");
  if (layout.root) {
    model::detail::SmallStack<const Node*> pending(&*layout.root);
    while (!pending.empty()) {
      const Node* n = pending.back();
      pending.pop_back();
      if (const auto* s = n->split()) {
        pending.push_back(&*s->second);
        pending.push_back(&*s->first);
      } else if (const auto* t = n->tabs()) {
        if (std::ranges::find(t->panels, Panel::canvas) != t->panels.end() &&
            t->panels.size() != 1)
          return refuse_layout("The document view cannot share a tab group");
      } else if (std::ranges::any_of(n->stack()->entries,
                                     [](const auto& e) { return e.panel == Panel::canvas; })) {
        return refuse_layout("The document view cannot be collapsed");
      }
    }
  }
  for (std::size_t i = 0; i < hidden.size(); ++i) {
    const auto& [panel, loc] = hidden[i];
    const bool repeated = std::any_of(hidden.begin(), hidden.begin() + static_cast<std::ptrdiff_t>(i),
                                      [&](const auto& h) { return h.first == panel; });
    if (panel == Panel::canvas || is_present(panel) || repeated)
      return refuse_layout("A hidden panel has an invalid or duplicate identity");
    if (loc.anchor == Panel::canvas && loc.placement.joins_group())
      return refuse_layout("A hidden panel cannot restore over the document view");
    // The layout was validated above.
    if (auto r = layout.restore_allowed(panel, loc, true);
        !r && r.error().kind != DockError::MissingTarget)
      return std::unexpected(dock_error(r.error()));
  }
  return {};
}

UiResult Workspace::apply(Action action) {
  Fingerprint image;
  if (!known_valid(*this, image)) {
    if (auto r = validate(); !r) return r;
    last_valid.assign(image);
  }
  // Refusals that need no change come before the workspace is copied, in the same order.
  const auto* close = std::get_if<Action::Close>(&action.v);
  std::optional<Location> closed_at;
  if (close) {
    auto loc = current_location(layout, close->panel);
    if (!loc) return std::unexpected(std::move(loc.error()));
    closed_at = std::move(*loc);
  }
  const model::PermissionFn<Panel> allowed = permissions;
  if (!model::permitted(action, allowed))
    return std::unexpected(dock_error(DockError{DockError::NotPermitted}));
  // The panel whose hidden entry the action replaces or ends: the one closed or opened.
  std::optional<Panel> forgotten;
  if (close) {
    forgotten = close->panel;
  } else if (const auto* open = std::get_if<Action::Open>(&action.v)) {
    forgotten = open->panel;
  } else if (const auto* open_at = std::get_if<Action::OpenAt>(&action.v)) {
    forgotten = open_at->panel;
  }
  // The copy's layout is the one validated above, so it is not validated again. The hidden
  // panels are copied only once the change is made.
  Workspace& candidate = spare;
  candidate.layout = layout;
  // The permissions were tested above.
  if (auto r = candidate.layout.apply_checked(std::move(action), nullptr, true); !r)
    return std::unexpected(dock_error(r.error()));
  copy_hidden(hidden, forgotten, candidate.hidden);
  if (closed_at) candidate.hidden.emplace_back(*forgotten, std::move(*closed_at));
  // The layout was validated by the change; a change that left the workspace as it was needs
  // no further check.
  if (!known_valid(candidate, image)) {
    if (auto r = candidate.check(true); !r) return r;
  }
  std::swap(*this, candidate);
  last_valid.assign(image);  // an image that did not fit leaves no memo
  return {};
}

UiResult Workspace::set_visible(Panel panel, bool visible) {
  if (layout.contains(panel) == visible) return {};
  if (!visible) return apply(Action::Close{panel});
  if (auto r = validate(); !r) return r;
  Workspace candidate = *this;
  std::optional<Location> loc;
  const auto it = std::ranges::find_if(candidate.hidden, [&](const auto& h) { return h.first == panel; });
  if (it != candidate.hidden.end()) loc = it->second;
  forget_hidden(candidate, panel);
  // A window-mate that has since left the floating windows cannot host it: it floats alone.
  if (loc && loc->floating && loc->anchor && !in_floating_window(candidate.layout, *loc->anchor)) {
    loc->anchor.reset();
    loc->placement = Placement::tab();
  }
  if (!loc || !candidate.layout.restore(panel, *loc)) {
    const auto zone = panel == Panel::tools ? model::Zone::Left : model::Zone::Right;
    auto r = candidate.layout.apply_with_permissions(
        Action::OpenAt{panel, Panel::canvas, Placement::split(zone)}, permissions);
    if (!r) return std::unexpected(dock_error(r.error()));
  }
  if (auto r = candidate.check(true); !r) return r;  // restore and the change validated it
  *this = std::move(candidate);
  return {};
}

void drain_reveals(Workspace& workspace, SidePanels& app) {
  const std::vector<Panel> queue = std::exchange(app.reveals, {});
  for (const Panel p : queue) {
    if (workspace.layout.contains(p)) (void)workspace.apply(Action::Activate{p});
    if (p != Panel::canvas) app.last_revealed = p;
  }
}

void publish_visibility(SidePanels& app, const Layout& layout) {
  app.left_open = layout.contains(Panel::tools);
  const bool inspector = layout.contains(Panel::inspector);
  if (!inspector && app.right) {
    if (app.mode == Mode::Read) app.saved_right.reset();
    if (app.right == RightPanel::Comments) app.comments_closed = true;
    app.right.reset();
  } else if (inspector && !app.right) {
    if (app.mode == Mode::Read) app.saved_right.reset();
    app.comments_closed = false;
    app.right = RightPanel::Comments;
    app.reveals.push_back(Panel::inspector);
  }
}

}  // namespace folvex_ui::docking
