// The command palette's results: command-table entries first, then the tool catalogue's groups
// and the tools that are not commands themselves, ranked by the match of the query.
#include <algorithm>

#include "folvex/engine/catalog.h"
#include "folvex/engine/commands.h"
#include "folvex/render/text.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n.h"
#include "folvex/ui/palette_hits.h"
#include "frame_seams.h"

namespace folvex_ui::palette {

namespace {

// Turns a typed query into the palette's sorted, capped list of hits. The query is trimmed and
// case-folded once, then scored against every command, tool section and tool through rank_of,
// where a lower rank is better and no score means no hit. Commands take their label and enabled
// state from the session and the active document, while sections and tools take theirs from the
// catalogue's status. Ranks are final before the sort, and the cut to the maximum comes after it.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// The translated text's score, else the English one's, else the id's plus `id_penalty`.
std::optional<unsigned> rank_of(std::string_view translated, std::string_view english,
                                std::optional<std::string_view> id, std::string_view query) {
  if (auto r = seams::palette_score(translated, query)) return r;
  if (auto r = seams::palette_score(english, query)) return r;
  // The first text that matches decides, even if a later one would score better. The id comes last
  // and costs 50, so an id scoring 3 ranks 53, behind label matches with lower scores.
  if (id) {
    if (auto r = seams::palette_score(*id, query)) return *r + 50;
  }
  return std::nullopt;
}

}  // namespace

std::vector<Hit> results(const FolvexApp& app, std::string_view query_text) {
  namespace commands = folvex_engine::commands;
  namespace catalog = folvex_engine::catalog;
  const std::string query = folvex_render::text::fold_case(trim(query_text));
  std::optional<folvex_engine::DocId> active;
  const canvas::DocView* view = nullptr;
  // The active index may lie past the end of the views; both view and active then stay empty, as
  // with no document open.
  if (app.active_view && *app.active_view < app.views.size()) {
    view = &app.views[*app.active_view];
    active = view->doc;
  }
  std::vector<Hit> hits;
  for (const commands::CommandSpec& spec : commands::COMMANDS) {
    // The label follows the current state, so it is computed on each call and both its translated
    // and English forms can be searched.
    const std::string english = commands::current_label(spec, app.session, active);
    const std::string label = i18n::command_label(english);
    const auto rank = rank_of(label, english, spec.id, query);
    if (!rank) continue;
    Hit hit;
    hit.rank = *rank;
    hit.label = label;
    if (spec.shortcut) hit.detail = spec.shortcut->label(false);
    else hit.detail = spec.menu ? std::string(i18n::t(*spec.menu)) : std::string(i18n::t("Command"));
    hit.enabled = commands::is_enabled(spec, app.session, active);
    // The cover-page rule also needs two pages side by side.
    if (spec.enable.rule() == commands::Enable::Rule::CoverPage)
      hit.enabled = hit.enabled && view && view->layout == canvas::PageLayout::TwoUp;
    hit.icon = spec.icon;
    hit.command = spec.id;
    hits.push_back(std::move(hit));
  }
  for (const catalog::ToolSection& section : catalog::SECTIONS) {
    if (auto rank = rank_of(i18n::t(section.title), section.title, std::nullopt, query)) {
      Hit hit;
      hit.rank = *rank;
      hit.label = std::string(i18n::t(section.title));
      hit.detail = std::string(i18n::t("Tool"));
      // A section hit carries its group but no command; a tool hit below carries both.
      hit.group = section.key;
      hit.icon = section.icon;
      hit.enabled = section.status.kind() == catalog::ToolStatus::Kind::Available;
      hits.push_back(std::move(hit));
    }
    for (const catalog::ToolGroup& group : section.groups) {
      for (const catalog::ToolItem& item : group.items) {
        // Without this a tool that is also a command would appear twice.
        if (commands::find(item.id)) continue;  // listed as a command
        const auto rank = rank_of(i18n::t(item.label), item.label, item.id, query);
        if (!rank) continue;
        Hit hit;
        hit.rank = *rank + 1;  // after a command of equal score
        hit.label = std::string(i18n::t(item.label));
        hit.detail = std::string(i18n::t(section.title));
        hit.group = section.key;
        hit.command = item.id;
        hit.icon = item.icon;
        hit.enabled = item.status.kind() == catalog::ToolStatus::Kind::Available;
        hits.push_back(std::move(hit));
      }
    }
  }
  // At equal rank the enabled hits come first; beyond that the stable sort keeps the order of the
  // tables, commands before tools.
  std::ranges::stable_sort(hits, [](const Hit& a, const Hit& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.enabled && !b.enabled;
  });
  if (hits.size() > max_results) hits.resize(max_results);
  return hits;
}

}  // namespace folvex_ui::palette
