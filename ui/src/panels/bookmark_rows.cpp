// The Bookmarks tab's rows: chevron, title, page label, hover fill, the row menu and the rename
// field, and their layout: rows outside the scroll area's visible part only take their height.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "folvex/platform/window_input.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/bookmarks.h"
#include "folvex/ui/panels/field.h"
#include "folvex/ui/panels/right_panel.h"
#include "panels/header_controls.h"

namespace folvex_ui::panels {

namespace {

namespace w = folvex_platform::window;
namespace ri = folvex_render::inspect;

constexpr float indent_step = 16;
constexpr float title_offset = 20;  // chevron and gap before the title
constexpr float min_row_height = 28;
constexpr float min_title_width = 60;
constexpr std::int8_t no_stored_state = 2;

using theme::packed;

theme::FontId title_font(std::size_t depth) {
  return depth == 0 ? theme::medium(13) : theme::FontId{theme::Family::Proportional, 13};
}

bool pressed(w::Key key) { return ImGui::IsKeyPressed(static_cast<int>(key), false); }

bool stored_open(OutlineCtx& ctx, RowFacts& row, const Path& path, bool fallback) {
  if (row.expanded < 0) {
    const auto it = ctx.memory.expanded.find({ctx.doc.value, path});
    row.expanded = it == ctx.memory.expanded.end() ? no_stored_state : (it->second ? 1 : 0);
  }
  return row.expanded == no_stored_state ? fallback : row.expanded == 1;
}

void store_open(OutlineCtx& ctx, RowFacts& row, const Path& path, bool open) {
  // The mirror holds what the map holds: "Expand all" over rows already open writes nothing
  // (a key is a copy of the path, and thousands of them are a stall).
  if (row.expanded == (open ? 1 : 0)) return;
  ctx.memory.expanded[{ctx.doc.value, path}] = open;
  row.expanded = open ? 1 : 0;
  ctx.memory.facts->layout.stale = true;
}

bool is_renaming(const OutlineCtx& ctx, const Path& path) {
  return ctx.renaming && ctx.renaming->doc == ctx.doc && ctx.renaming->path == path;
}

std::optional<Path> renamed_path(const OutlineCtx& ctx) {
  if (ctx.renaming && ctx.renaming->doc == ctx.doc) return ctx.renaming->path;
  return std::nullopt;
}

// What a row's drawing needs of its measurements, and its height, at the tab's width.
struct RowMetrics {
  float indent = 0;
  float label_w = 0;
  float title_w = 0;
  float height = 0;
  theme::FontId font;
};

RowMetrics metrics(const ri::OutlineItem& item, RowFacts& facts, std::size_t depth, float width) {
  RowMetrics m;
  m.indent = static_cast<float>(depth) * indent_step;
  // Measured once: the label's font and size are fixed; the title's height is kept per width.
  if (facts.label_width < 0)
    facts.label_width = facts.label.empty() ? 0 : text::width(theme::small_font, facts.label);
  m.label_w = facts.label_width;
  m.title_w = std::max(width - m.indent - title_offset - m.label_w - 12, min_title_width);
  m.font = title_font(depth);
  if (facts.laid_width != m.title_w) {
    facts.laid_width = m.title_w;
    facts.title_height =
        theme::font(m.font)->CalcTextSizeA(m.font.size, FLT_MAX, m.title_w, item.title.c_str()).y;
  }
  m.height = std::max(facts.title_height + 12, min_row_height);
  return m;
}

// Walks the rows that show, in drawing order: each open bookmark's children after it, while
// filtering every match and its ancestors. An expand request is stored on each row passed.
struct LayoutPass {
  OutlineCtx& ctx;
  RowsLayout& out;
  float total = 0;

  void add(const ri::OutlineItem& item, Path& path, std::size_t index) {
    auto& rows = ctx.memory.facts->rows;
    if (index >= rows.size()) return;
    if (ctx.filtering && (index >= ctx.visible.size() || !ctx.visible[index])) return;
    RowFacts& facts = rows[index];
    const std::size_t depth = path.size() - 1;
    if (ctx.expand_to) store_open(ctx, facts, path, depth < *ctx.expand_to);
    const bool open = ctx.filtering || stored_open(ctx, facts, path, depth == 0 || item.open);
    const bool renaming = is_renaming(ctx, path);
    if (renaming) out.renaming_at = out.rows.size();
    out.rows.push_back(index);
    out.tops.push_back(total);
    total += renaming ? out.field_height : metrics(item, facts, depth, out.width).height;
    if (!open || item.children.empty()) return;
    path.push_back(0);
    std::size_t child = index + 1;
    for (std::size_t j = 0; j < item.children.size() && child < rows.size(); ++j) {
      path.back() = j;
      add(item.children[j], path, child);
      child += rows[child].subtree;
    }
    path.pop_back();
  }
};

void lay_out(const ri::DocInfo& info, OutlineCtx& ctx, float width, float field_height) {
  RowsLayout& out = ctx.memory.facts->layout;
  out.rows.clear();
  out.tops.clear();
  out.renaming_at = SIZE_MAX;
  out.width = width;
  out.field_height = field_height;
  out.renaming = renamed_path(ctx);
  LayoutPass pass{ctx, out};
  const auto& rows = ctx.memory.facts->rows;
  Path path{0};
  std::size_t index = 0;
  for (std::size_t i = 0; i < info.outline.size() && index < rows.size(); ++i) {
    path[0] = i;
    pass.add(info.outline[i], path, index);
    index += rows[index].subtree;
  }
  out.tops.push_back(pass.total);
  out.stale = false;
}

// The bookmark at a depth-first index, with its path and the number of its siblings, found
// through its ancestors.
const ri::OutlineItem* item_at(const ri::DocInfo& info, const OutlineFacts& facts,
                               std::size_t index, Path& path, std::size_t& siblings) {
  path.clear();
  for (std::size_t at = index; at < facts.rows.size(); at = facts.parents[at])
    path.push_back(facts.rows[at].position);
  std::ranges::reverse(path);
  const std::vector<ri::OutlineItem>* level = &info.outline;
  const ri::OutlineItem* item = nullptr;
  for (const std::uint64_t step : path) {
    if (step >= level->size()) return nullptr;
    siblings = level->size();
    item = &(*level)[step];
    level = &item->children;
  }
  return item;
}

void rename_field(w::Frame& frame, const ri::OutlineItem& item, const Path& path, float indent,
                  OutlineCtx& ctx) {
  ImGui::Dummy(ImVec2(indent + title_offset - ImGui::GetStyle().ItemSpacing.x, ImGui::GetFrameHeight()));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 8, 20.0f));
  const ImGuiID id = ImGui::GetID("##rename");
  // The field holds the focus from the first frame it shows; once it lets go, the rename ends.
  const bool lost = GImGui->ActiveIdPreviousFrame == id && ImGui::GetActiveID() != id;
  if (!lost && ImGui::GetActiveID() != id) ImGui::SetKeyboardFocusHere();
  labelled_field(frame, "##rename", i18n::t("Bookmark title"), ctx.renaming->text);
  const bool escaped = pressed(w::Key::Escape);
  if (escaped) {
    ctx.renaming.reset();
    return;
  }
  if (lost || ImGui::IsItemDeactivated()) {
    if (auto sent = rename_result(path, ctx.renaming->text, item.title, false)) ctx.action = std::move(sent);
    ctx.renaming.reset();
  }
}

void row_menu(w::Frame& frame, const Path& path, std::size_t sibling_count, OutlineCtx& ctx) {
  ImGui::SetNextWindowSizeConstraints(ImVec2(menu_min_width, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (!ImGui::BeginPopup("row-menu")) return;
  theme::paint_window_shadow(theme::ShadowKind::Popup);
  for (const RowMenuItem& entry : row_menu_items(path, sibling_count, ctx.current_page)) {
    if (entry.label.empty()) {
      ImGui::Separator();
      continue;
    }
    if (w::widgets::menu_item(frame, entry.label.c_str(), nullptr, false, entry.enabled)) {
      ctx.action = files::BookmarkAction{entry.kind, path, {}};
      // A click request chooses the item without the pointer, which alone would close the menu.
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::EndPopup();
}

// The row itself; true when its chevron was clicked.
bool row(w::Frame& frame, const theme::Tokens& t, const ri::OutlineItem& item, const Path& path,
         std::size_t sibling_count, std::size_t index, RowFacts& facts, bool open, OutlineCtx& ctx) {
  const RowMetrics m = metrics(item, facts, path.size() - 1, ctx.memory.facts->layout.width);
  const float width = ctx.memory.facts->layout.width;
  const float indent = m.indent, label_w = m.label_w, title_w = m.title_w, height = m.height;
  const theme::FontId font = m.font;
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::PushID(static_cast<int>(index));
  const auto response = widgets::clickable(frame, "bookmark", "row", item.title, {width, height});
  const bool hovered = ImGui::IsItemHovered();
  const bool has_children = !item.children.empty();
  const ImVec2 chevron(top.x + indent, top.y + 6);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const bool on_chevron = has_children && mouse.x >= chevron.x && mouse.x < chevron.x + 16 &&
                          mouse.y >= chevron.y && mouse.y < chevron.y + 16;
  bool toggled = false;
  if (response.clicked) {
    if (on_chevron && !ctx.filtering) toggled = true;
    else if (item.page) ctx.nav = NavRequest{NavRequest::Kind::GoToDest, static_cast<std::size_t>(*item.page), item.view, {}};
  }
  if (ctx.editable && hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && !on_chevron)
    ctx.action = files::BookmarkAction{files::BookmarkAction::Kind::StartRename, path, {}};
  if (ctx.editable && hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
    ImGui::OpenPopup("row-menu");
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (hovered) dl->AddRectFilled(top, ImVec2(top.x + width, top.y + height), packed(t.hover), 6);
  if (has_children) {
    icons::paint(frame, w::Rect{{chevron.x, chevron.y}, {chevron.x + 16, chevron.y + 16}},
                 open ? "chevron-down" : "chevron-right", t.text_secondary, 14);
  }
  dl->AddText(theme::font(font), font.size, ImVec2(top.x + indent + title_offset, top.y + 6),
              packed(t.text), item.title.c_str(), item.title.c_str() + item.title.size(), title_w);
  if (!facts.label.empty()) {
    // Drawn as a label of its own so that the widget tree reads it after the row.
    const ImVec2 next = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(
        ImVec2(top.x + width - 6 - label_w, top.y + 14 - theme::small_font.size / 2 - 1));
    ImGui::PushFont(theme::font(theme::small_font));
    ImGui::PushStyleColor(ImGuiCol_Text, packed(t.text_muted));
    w::widgets::label(frame, facts.label);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::SetCursorScreenPos(next);
  }
  if (ctx.editable && ImGui::IsPopupOpen("row-menu")) {
    // The menu takes the theme's spacing, not the rows' edge-to-edge one pushed around them.
    const float spacing_x = ImGui::GetStyle().ItemSpacing.x;
    ImGui::PopStyleVar();
    row_menu(frame, path, sibling_count, ctx);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing_x, 0));
  }
  ImGui::PopID();
  return toggled;
}

}  // namespace

void outline_item(w::Frame& frame, const theme::Tokens& t, const ri::DocInfo& info,
                  const ri::OutlineItem& item, const Path& path, std::size_t sibling_count,
                  std::size_t index, OutlineCtx& ctx) {
  auto& rows = ctx.memory.facts->rows;
  if (index >= rows.size()) return;
  RowFacts& facts = rows[index];
  const std::size_t depth = path.size() - 1;
  const bool open = ctx.filtering || stored_open(ctx, facts, path, depth == 0 || item.open);
  if (is_renaming(ctx, path)) {
    ImGui::PushID(static_cast<int>(index));
    rename_field(frame, item, path, static_cast<float>(depth) * indent_step, ctx);
    ImGui::PopID();
  } else if (row(frame, t, item, path, sibling_count, index, facts, open, ctx)) {
    store_open(ctx, facts, path, !open);
    const RowsLayout& layout = ctx.memory.facts->layout;
    lay_out(info, ctx, layout.width, layout.field_height);
  }
}

void bookmarks_body(w::Frame& frame, const theme::Tokens& t, const ri::DocInfo& info,
                    OutlineCtx& ctx) {
  if (info.outline.empty()) {
    empty(frame, t, "bookmark", "This document has no bookmarks.");
    return;
  }
  RowsLayout& layout = ctx.memory.facts->layout;
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const float field_height = ImGui::GetFrameHeight();
  if (layout.stale || ctx.expand_to || layout.width != width ||
      layout.field_height != field_height || layout.renaming != renamed_path(ctx))
    lay_out(info, ctx, width, field_height);
  // Stored on every row passed: a chevron clicked later in the frame lays out without it.
  ctx.expand_to.reset();
  if (ctx.filtering && layout.rows.empty()) w::widgets::label(frame, i18n::t("No matches."));
  // Rows sit edge to edge: their boxes carry their own padding.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
  const float origin = ImGui::GetCursorScreenPos().y;
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  const auto advance_to = [&](float offset) {
    const float gap = origin + offset - ImGui::GetCursorScreenPos().y;
    if (gap > 0) ImGui::Dummy(ImVec2(1, gap));
  };
  Path path;
  const auto draw = [&](std::size_t at) {
    advance_to(layout.tops[at]);
    const std::size_t index = layout.rows[at];
    std::size_t siblings = 0;
    if (const auto* item = item_at(info, *ctx.memory.facts, index, path, siblings))
      outline_item(frame, t, info, *item, path, siblings, index, ctx);
  };
  // The first row whose bottom reaches the visible part; those before it only take their height.
  // The rename field is drawn wherever it is, so that it keeps the keyboard.
  std::size_t at = static_cast<std::size_t>(
      std::lower_bound(layout.tops.begin() + 1, layout.tops.end(), clip.Min.y - origin) -
      (layout.tops.begin() + 1));
  if (layout.renaming_at < at) draw(layout.renaming_at);
  // A chevron clicked here lays the rows out again: those before it stay where they were.
  for (; at < layout.rows.size() && origin + layout.tops[at] <= clip.Max.y; ++at) draw(at);
  if (layout.renaming_at != SIZE_MAX && layout.renaming_at >= at) draw(layout.renaming_at);
  advance_to(layout.tops.back());
  ImGui::PopStyleVar();
  if (info.outline_truncated) {
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::PushTextWrapPos(0);
    w::widgets::label(frame, i18n::t("Some bookmarks are not shown here: the panel lists a limited "
                                     "number, nested a limited depth."));
    ImGui::PopTextWrapPos();
  }
}

}  // namespace folvex_ui::panels
