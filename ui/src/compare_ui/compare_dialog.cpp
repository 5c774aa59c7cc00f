// The Compare Files dialog and the comparison it starts: the engine's word and picture
// comparison of the chosen older document with the active one, painted on the active view and
// listed by the Compare tab.
#include <imgui.h>
#include <pthread.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "files/page_dialog_controls.h"
#include "folvex/engine/session.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/compare_ui/compare.h"
#include "folvex/ui/i18n/i18n.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::compare_ui {

namespace {

namespace w = folvex_platform::window;

// The pages are compared as pictures at this resolution, in dots per inch.
constexpr float visual_dpi = 72;

// Every open tab but the active one whose document the engine still holds, in tab order.
std::vector<OlderCandidate> candidates_of(FolvexApp &app, folvex_engine::DocId active) {
  std::vector<OlderCandidate> out;
  for (const canvas::DocView &v : app.views) {
    if (v.doc == active) continue;
    if (const auto *record = app.session.find(v.doc))
      out.push_back({v.doc, record->name, record->info.pages.size()});
  }
  return out;
}

} // namespace

std::optional<folvex_engine::DocId> offered_older(std::span<const OlderCandidate> candidates,
                                                  std::span<const folvex_engine::DocId> fronted,
                                                  std::size_t newer_pages) {
  if (candidates.empty()) return std::nullopt;
  const auto candidate = [&](folvex_engine::DocId id) {
    return std::ranges::find(candidates, id, &OlderCandidate::doc);
  };
  // Another version of the file is most likely the one looked at last with as many pages.
  for (auto id = fronted.rbegin(); id != fronted.rend(); ++id)
    if (const auto c = candidate(*id); c != candidates.end() && c->pages == newer_pages)
      return c->doc;
  // A document opened while another was opening may not have been in front for a drawn frame,
  // so the order never saw it: it was in front before any the order holds, the later tab the
  // more recently.
  for (auto c = candidates.rbegin(); c != candidates.rend(); ++c)
    if (c->pages == newer_pages && std::ranges::find(fronted, c->doc) == fronted.end())
      return c->doc;
  for (auto id = fronted.rbegin(); id != fronted.rend(); ++id)
    if (candidate(*id) != candidates.end()) return *id;
  return candidates.front().doc;
}

DialogPressed body(FolvexApp &app, w::Frame &frame, const theme::Tokens &t) {
  const canvas::DocView *view = app.active();
  const folvex_engine::Document *newer = view ? app.session.find(view->doc) : nullptr;
  if (!newer) return {false, true};
  home::draw::label(frame, i18n::t("Compare Files"), theme::semibold(18), t.text);
  home::draw::space(8);
  const std::vector<OlderCandidate> candidates = candidates_of(app, view->doc);
  // The choice stays while its document is still open and not the newer one; otherwise the
  // likeliest older version takes its place.
  const auto chosen = std::ranges::find_if(candidates, [&](const OlderCandidate &c) {
    return app.compare_old && c.doc == *app.compare_old;
  });
  if (chosen == candidates.end())
    app.compare_old = offered_older(candidates, app.fronted, newer->info.pages.size());
  std::string shown(i18n::t("Open the older version first"));
  for (const OlderCandidate &c : candidates)
    if (app.compare_old == c.doc) shown = c.name;
  // The cells' padding gives 12 points between the columns and 10 between the rows.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 5));
  if (ImGui::BeginTable("##compare-files", 2, ImGuiTableFlags_SizingFixedFit)) {
    dialogs::grid_label(frame, t, "Old file:");
    if (prefs::begin_choice(frame, i18n::t("Old file:"), shown, 320)) {
      for (const OlderCandidate &c : candidates)
        if (prefs::choice_entry(frame, c.name, app.compare_old == c.doc)) app.compare_old = c.doc;
      prefs::end_choice();
    }
    dialogs::grid_label(frame, t, "New file:");
    home::draw::label(frame, newer->name, theme::body_font, t.text);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  home::draw::space(4);
  home::draw::label(frame,
                    i18n::t("Text is compared word by word; the differences are shown on the new "
                            "file."),
                    theme::small_font, t.text_secondary,
                    ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
  home::draw::space(10);
  DialogPressed pressed;
  pressed.compare = dialogs::confirm_row(frame, "Compare", app.compare_old.has_value(), pressed.close);
  return pressed;
}

} // namespace folvex_ui::compare_ui

namespace folvex_ui {

void FolvexApp::run_compare() {
  canvas::DocView *view = active();
  if (!view || !compare_old) return;
  const folvex_engine::DocId older = *compare_old, newer = view->doc;
  // The pages are drawn and compared as pictures beside the reading of the words; both only
  // read the session, which nothing changes until they are joined.
  std::optional<decltype(session.compare_visual(older, newer, compare_ui::visual_dpi))> visual;
  std::jthread drawer; // joined before the results are looked at, or when the words fail
  try {
    drawer = std::jthread([&] {
      pthread_setname_np(pthread_self(), "folvex-compare");
      try {
        visual = session.compare_visual(older, newer, compare_ui::visual_dpi);
      } catch (...) {
        visual.reset(); // drawn again below, on this thread
      }
    });
  } catch (const std::system_error &) {
    // No thread to be had: the pictures are compared after the words.
  }
  auto result = session.compare(older, newer);
  if (drawer.joinable()) drawer.join();
  if (!result) {
    notify_error(result.error().message());
    return;
  }
  if (!visual) visual = session.compare_visual(older, newer, compare_ui::visual_dpi);
  // Pages that cannot be compared as pictures only lose their "Visual" places.
  const std::vector<folvex_engine::VisualDifference> regions =
      *visual ? std::move(**visual) : std::vector<folvex_engine::VisualDifference>{};
  // A previous comparison's highlights go with it, whichever document they were on.
  for (canvas::DocView &v : views)
    v.compare_marks.clear();
  view->compare_marks = compare_ui::highlights(*result, regions);
  std::vector<folvex_engine::VisualDifference> places = compare_ui::visual_places(*result, regions);
  comparison = std::make_shared<compare_ui::CompareState>(compare_ui::CompareState{
      std::nullopt, std::move(*result), std::move(places), older, newer});
  choose_right_panel(RightPanel::Compare);
  toast = Toast{compare_ui::found_text(compare_ui::difference_count(*comparison)), 0};
}

} // namespace folvex_ui
