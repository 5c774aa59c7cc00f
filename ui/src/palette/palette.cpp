// The command palette: scoring, gathering and ranking the entries, drawing and choosing.
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/palette/palette.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "folvex/engine/catalog.h"
#include "folvex/engine/commands.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/render/text/text.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/panels/left_panel.h"

namespace folvex_ui::palette {

namespace {

namespace w = folvex_platform::window;
namespace commands = folvex_engine::commands;
namespace catalog = folvex_engine::catalog;

constexpr float list_width = 560;
constexpr float row_height = 36;
constexpr float bottom_margin = 16;  // kept free below the palette in a short window
constexpr float icon_side = 18;
constexpr float top_offset = 96;
// The per-frame memory key of the palette's rectangle of the previous frame.
constexpr std::string_view rect_key = "folvex-palette-rect";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t sequence_length(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

// Whether the query's characters occur in the label in order, each after the previous one.
bool subsequence(std::string_view label, std::string_view query) {
  std::size_t at = 0;
  std::size_t q = 0;
  while (q < query.size()) {
    const std::size_t len = std::min(sequence_length(static_cast<unsigned char>(query[q])),
                                     query.size() - q);
    const std::string_view ch = query.substr(q, len);
    bool found = false;
    while (at < label.size()) {
      const std::size_t l = std::min(sequence_length(static_cast<unsigned char>(label[at])),
                                     label.size() - at);
      const bool same = label.substr(at, l) == ch;
      at += l;
      if (same) {
        found = true;
        break;
      }
    }
    if (!found) return false;
    q += len;
  }
  return true;
}

std::optional<std::uint32_t> words_score(std::string_view label, std::string_view query) {
  std::optional<std::uint32_t> best;
  std::size_t i = 0;
  while (i < query.size()) {
    while (i < query.size() && is_space(query[i])) ++i;
    std::size_t j = i;
    while (j < query.size() && !is_space(query[j])) ++j;
    if (j > i) {
      const auto pos = label.find(query.substr(i, j - i));
      if (pos == std::string_view::npos) return std::nullopt;
      const auto p = static_cast<std::uint32_t>(pos);
      best = best ? std::min(*best, p) : p;
    }
    i = j;
  }
  return best;
}

// score() for a label folded already.
std::optional<std::uint32_t> score_folded(std::string_view folded, std::string_view query) {
  if (query.empty()) return 0;
  if (const auto pos = folded.find(query); pos != std::string_view::npos) {
    return static_cast<std::uint32_t>(pos);
  }
  if (i18n::CURRENT.info().rtl &&
      std::any_of(query.begin(), query.end(), [](char c) { return is_space(c); })) {
    if (auto s = words_score(folded, query)) return s;
  }
  if (subsequence(folded, query)) return subsequence_score;
  return std::nullopt;
}

// fold_case into a reused buffer; ASCII text (most labels, every id) folds to its lower case,
// which is what fold_case gives it, without decoding.
std::string_view fold_into(std::string_view label, std::string& buffer) {
  if (std::all_of(label.begin(), label.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    buffer.assign(label);
    for (char& c : buffer) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    buffer = folvex_render::text::fold_case(label);
  }
  return buffer;
}

std::optional<std::uint32_t> score_with(std::string_view label, std::string_view query,
                                        std::string& buffer) {
  if (query.empty()) return 0;
  return score_folded(fold_into(label, buffer), query);
}

// Label, else English label, else id + id_penalty; the English label is not tried again when
// it is the shown one.
std::optional<std::uint32_t> best_of(std::string_view shown, std::string_view english,
                                     std::string_view id, std::string_view query,
                                     std::string& buffer) {
  if (auto s = score_with(shown, query, buffer)) return s;
  if (english != shown) {
    if (auto s = score_with(english, query, buffer)) return s;
  }
  if (auto s = score_with(id, query, buffer)) return *s + id_penalty;
  return std::nullopt;
}

bool cover_page_enabled(const FolvexApp& app) {
  const auto* view = const_cast<FolvexApp&>(app).active();
  return view != nullptr && view->layout == canvas::PageLayout::TwoUp;
}

std::string command_detail(const commands::CommandSpec& spec) {
  if (spec.shortcut) return spec.shortcut->label(false);
  if (spec.menu) return std::string(i18n::t(*spec.menu));
  return std::string(i18n::t("Command"));
}

ImU32 col(theme::Color c) { return quarn_ui::packed_straight(c); }

w::WidgetId memory_id() { return ImHashStr(rect_key.data(), rect_key.size()); }

std::optional<ImRect> previous_rect(w::Frame& frame) {
  const std::string* stored = frame.temp_memory(memory_id());
  if (stored == nullptr || stored->size() != sizeof(float) * 4) return std::nullopt;
  float v[4];
  std::memcpy(v, stored->data(), sizeof v);
  return ImRect(v[0], v[1], v[2], v[3]);
}

void store_rect(w::Frame& frame, ImVec2 min, ImVec2 max) {
  const float v[4] = {min.x, min.y, max.x, max.y};
  frame.set_temp_memory(memory_id(), std::string(reinterpret_cast<const char*>(v), sizeof v));
}

// One row; true when it was chosen (a click, the keyboard's activation or a click request).
// Its icon goes at `icon`, for the caller to paint after the text of all the rows: the icons
// then come from their shared texture in one draw call instead of one between each two texts.
bool draw_row(w::Frame& frame, const theme::Tokens& tokens, const Hit& hit, int index,
              w::Rect& icon) {
  ImGui::PushID(index);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  bool chosen = ImGui::InvisibleButton("##row", ImVec2(list_width, row_height));
  const bool hovered = ImGui::IsItemHovered();
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, hit.label);
  node.states.disabled = !hit.enabled;
  node.actions = w::action_bit(w::AccessAction::Click);
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::Click) {
    chosen = true;
  }
  node.states.clicked = chosen;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (hovered) {
    dl->AddRectFilled(p, ImVec2(p.x + list_width, p.y + row_height), col(tokens.hover), 6);
  }
  icon = w::Rect{{p.x + 8, p.y + 9}, {p.x + 8 + icon_side, p.y + 9 + icon_side}};
  std::string scratch;
  const theme::FontId label_font{theme::Family::Proportional, 13.5f};
  const std::string_view label = text::displayed(hit.label, scratch);
  text::draw(dl, label_font, p.x + 36, p.y + (row_height - text::line_height(label_font)) / 2,
             hit.enabled ? tokens.text : tokens.text_muted, label);
  std::string detail_scratch;
  const theme::FontId detail_font{theme::Family::Proportional, 12};
  const std::string_view detail = text::displayed(hit.detail, detail_scratch);
  const float dw = text::width(detail_font, detail);
  text::draw(dl, detail_font, p.x + list_width - 10 - dw,
             p.y + (row_height - text::line_height(detail_font)) / 2, tokens.text_muted, detail);
  ImGui::PopID();
  return chosen;
}

}  // namespace

std::optional<std::uint32_t> score(std::string_view label, std::string_view query) {
  std::string buffer;
  return score_with(label, query, buffer);
}

namespace {

// An entry found for a query, before its enable state is known: commands take theirs from the
// session at ranking time, catalogue entries carry their fixed one in the hit.
struct Found {
  Hit hit;
  std::uint32_t score = 0;
  const commands::CommandSpec* spec = nullptr;  // for commands
};

std::optional<folvex_engine::DocId> active_doc(const FolvexApp& app) {
  if (app.active_view && *app.active_view < app.views.size()) return app.views[*app.active_view].doc;
  return std::nullopt;
}

bool command_enabled(const commands::CommandSpec& spec, const FolvexApp& app,
                     std::optional<folvex_engine::DocId> active) {
  // What the permissions password would allow can be chosen: it asks for the password.
  bool enabled = commands::is_enabled(spec, app.session, active) ||
                 app.owner_rights_would_allow(spec.id);
  if (enabled && spec.enable.rule() == commands::Enable::Rule::CoverPage) {
    enabled = cover_page_enabled(app);
  }
  return enabled;
}

// Every entry that matches the query (trimmed and folded already), in gathering order:
// commands, then catalogue sections each followed by its items.
std::vector<Found> find_all(std::string_view query, const FolvexApp& app,
                            std::optional<folvex_engine::DocId> active) {
  std::vector<Found> list;
  std::string buffer;
  for (const auto& spec : commands::COMMANDS) {
    const std::string english = commands::current_label(spec, app.session, active);
    const std::string shown = i18n::command_label(english);
    const auto s = best_of(shown, english, spec.id, query, buffer);
    if (!s) continue;
    list.push_back({Hit{shown, command_detail(spec), spec.icon, std::nullopt, spec.id, true}, *s, &spec});
  }
  for (const auto& section : catalog::SECTIONS) {
    const std::string_view title = i18n::t(section.title);
    auto s = score_with(title, query, buffer);
    if (!s && title != section.title) s = score_with(section.title, query, buffer);
    if (s) {
      list.push_back({Hit{std::string(title), std::string(i18n::t("Tool")), section.icon,
                          section.key, std::nullopt,
                          panels::tool_readiness(section) != panels::Readiness::Planned},
                      *s});
    }
    for (const auto& group : section.groups) {
      for (const auto& item : group.items) {
        if (commands::find(item.id) != nullptr) continue;  // listed as a command already
        const std::string_view label = i18n::t(item.label);
        const auto is = best_of(label, item.label, item.id, query, buffer);
        if (!is) continue;
        list.push_back({Hit{std::string(label), std::string(title), item.icon, section.key, item.id,
                            panels::item_readiness(item) == panels::Readiness::Ready},
                        *is + 1});
      }
    }
  }
  return list;
}

// The enable state of each found entry now.
void enable_states(const std::vector<Found>& found, const FolvexApp& app,
                   std::optional<folvex_engine::DocId> active, std::vector<bool>& out) {
  out.clear();
  for (const Found& f : found) out.push_back(f.spec ? command_enabled(*f.spec, app, active) : f.hit.enabled);
}

// Sorted by (score, disabled) with the gathering order kept at equal keys, cut to max_hits.
// Only the entries listed are copied.
std::vector<Ranked> rank(const std::vector<Found>& found, const std::vector<bool>& enabled) {
  std::vector<std::size_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (found[a].score != found[b].score) return found[a].score < found[b].score;
    return enabled[a] && !enabled[b];
  });
  if (order.size() > max_hits) order.resize(max_hits);
  std::vector<Ranked> list;
  list.reserve(order.size());
  for (std::size_t i : order) {
    list.push_back({found[i].hit, found[i].score});
    list.back().hit.enabled = enabled[i];
  }
  return list;
}

std::string folded_query(std::string_view query_text) {
  return folvex_render::text::fold_case(trim(query_text));
}

// The commands whose shown label follows the active document's history.
const std::vector<const commands::CommandSpec*>& history_commands() {
  static const std::vector<const commands::CommandSpec*> list = [] {
    std::vector<const commands::CommandSpec*> out;
    for (const auto& spec : commands::COMMANDS) {
      if (commands::label_history(spec) != commands::History::None) out.push_back(&spec);
    }
    return out;
  }();
  return list;
}

}  // namespace

std::vector<Ranked> gather(std::string_view query_text, const FolvexApp& app) {
  const std::string query = folded_query(query_text);
  const auto active = active_doc(app);
  const std::vector<Found> found = find_all(query, app, active);
  std::vector<bool> enabled;
  enable_states(found, app, active, enabled);
  return rank(found, enabled);
}

struct Ranking::State {
  // What the found entries were matched against.
  bool matched = false;
  std::string query;
  std::size_t language = 0;
  std::vector<std::string> history_labels;
  std::vector<Found> found;
  // What the list was ranked with.
  std::vector<bool> enabled;
  std::vector<Ranked> ranked;
  std::size_t matchings = 0, rankings = 0;
  // Scratch reused every call.
  std::vector<std::string> labels_now;
  std::vector<bool> enabled_now;
};

Ranking::Ranking() : state_(std::make_unique<State>()) {}
Ranking::~Ranking() = default;

std::size_t Ranking::matchings() const { return state_->matchings; }
std::size_t Ranking::rankings() const { return state_->rankings; }

const std::vector<Ranked>& Ranking::get(std::string_view query_text, const FolvexApp& app) {
  State& s = *state_;
  const std::string query = folded_query(query_text);
  const auto active = active_doc(app);
  s.labels_now.clear();
  for (const commands::CommandSpec* spec : history_commands()) {
    s.labels_now.push_back(commands::current_label(*spec, app.session, active));
  }
  const std::size_t language = i18n::CURRENT.row();
  bool changed = false;
  if (!s.matched || query != s.query || language != s.language || s.labels_now != s.history_labels) {
    s.found = find_all(query, app, active);
    s.query = query;
    s.language = language;
    s.history_labels = s.labels_now;
    s.matched = true;
    ++s.matchings;
    changed = true;
  }
  enable_states(s.found, app, active, s.enabled_now);
  if (changed || s.enabled_now != s.enabled) {
    s.ranked = rank(s.found, s.enabled_now);
    std::swap(s.enabled, s.enabled_now);
    ++s.rankings;
  }
  return s.ranked;
}

void show(FolvexApp& app, w::Frame& frame) {
  if (!app.palette_open) return;
  if (frame.key_pressed(w::Key::Escape)) {
    frame.consume_key(w::Key::Escape);
    app.palette_open = false;  // the query stays for the next time
    return;
  }
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    const auto rect = previous_rect(frame);
    if (rect && !rect->Contains(ImGui::GetIO().MousePos)) {
      app.palette_open = false;
      app.palette_query.clear();
      frame.clear_temp_memory(memory_id());
      return;
    }
  }
  // One ranking for every application: it is keyed by everything the entries depend on.
  static Ranking ranking;
  const std::vector<Ranked>& hits = ranking.get(app.palette_query, app);
  const theme::Tokens tokens = theme::Tokens::get();

  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x / 2, vp->WorkPos.y + top_offset),
                          ImGuiCond_Always, ImVec2(0.5f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 12));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10);
  std::optional<std::size_t> chosen;
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::Begin("palette", nullptr, flags)) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::BringWindowToDisplayFront(window);
    theme::paint_window_shadow(theme::ShadowKind::FloatingWindow);
    // Search row: the icon, then the field over the rest of the row.
    const ImVec2 row = ImGui::GetCursorScreenPos();
    const theme::FontId field_font{theme::Family::Proportional, 15};
    ImGui::PushFont(theme::font(field_font));
    const float field_h = ImGui::GetFrameHeight();
    const auto& set = icons::white_icons();
    const std::string_view search_icon = set.find("search") ? "search" : icons::fallback_icon;
    // Painted with the rows' icons, after all the text.
    const w::Rect search_rect{{row.x, row.y + (field_h - icon_side) / 2},
                              {row.x + icon_side, row.y + (field_h + icon_side) / 2}};
    ImGui::SetCursorScreenPos(ImVec2(row.x + icon_side + 8, row.y));
    ImGui::SetNextItemWidth(list_width - icon_side - 8);
    if (ImGui::GetActiveID() != window->GetID("##palette-query")) ImGui::SetKeyboardFocusHere();
    // The query kept from the last opening comes back selected: typing replaces it.
    bool enter = ImGui::InputTextWithHint(
        "##palette-query", i18n::t("Search tools and commands\xE2\x80\xA6").data(), &app.palette_query,
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    if (!enter && ImGui::IsItemDeactivated() && frame.key_pressed(w::Key::Enter)) enter = true;
    w::WidgetNode& field = w::widgets::record_last_item(frame, w::Role::TextInput,
                                                        i18n::t("Search tools and commands\xE2\x80\xA6"));
    field.text = app.palette_query;
    field.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
    if (auto request = frame.take_access_request(field.id);
        request && request->action == w::AccessAction::SetValue) {
      app.palette_query = request->text;
    }
    ImGui::PopFont();
    if (enter && !hits.empty()) chosen = 0;
    ImGui::Separator();
    if (hits.empty()) {
      ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(tokens.text_secondary)));
      w::widgets::label(frame, i18n::t("No matching tools"));
      ImGui::PopStyleColor();
      ImGui::Dummy(ImVec2(list_width, 0));
    }
    std::array<w::Rect, max_hits> row_icons;
    // A short window shows the best rows that fit above its bottom edge (the window's padding
    // and a margin below them), at least one.
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float room = vp->WorkPos.y + vp->WorkSize.y - bottom_margin - 12 - ImGui::GetCursorScreenPos().y;
    const std::size_t fitting =
        room > row_height ? static_cast<std::size_t>((room + spacing) / (row_height + spacing)) : 1;
    const std::size_t rows = std::min({hits.size(), max_hits, fitting});
    for (std::size_t i = 0; i < rows; ++i) {
      if (draw_row(frame, tokens, hits[i].hit, static_cast<int>(i), row_icons[i]) && !chosen) chosen = i;
    }
    icons::paint(frame, search_rect, search_icon, tokens.text_secondary, icon_side);
    for (std::size_t i = 0; i < rows; ++i) {
      icons::paint(frame, row_icons[i], hits[i].hit.icon, tokens.icon, icon_side);
    }
    store_rect(frame, window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y));
  }
  ImGui::End();
  ImGui::PopStyleVar(2);

  if (chosen) {
    const Hit hit = hits[*chosen].hit;
    // The field keeps its own copy of the text while active: let go of it so that a query
    // set while closed shows when the palette opens again.
    ImGui::ClearActiveID();
    app.palette_open = false;
    app.palette_query.clear();
    if (hit.tool) app.open_tool_section(*hit.tool);
    if (hit.command) app.run_command(*hit.command);
  }
}

}  // namespace folvex_ui::palette
