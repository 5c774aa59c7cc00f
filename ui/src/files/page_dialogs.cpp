// The bodies of the Split and Extract dialogs: the split choices with the file count they make
// and the plan handed to the hub's footer, and the extract choices with their confirmation.
#include <imgui.h>

#include <algorithm>
#include <fmt/format.h>

#include "folvex/organize/extract.h"
#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/dialogs/props_rows.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "dialogs/page_bodies.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;

namespace {

constexpr double min_split_megabytes = 0.05;  // smaller parts cannot hold a page
constexpr double max_split_megabytes = 2000;
constexpr float split_indent = 24;

using Way = files::SplitSettings::Way;

void split_heading(w::Frame& frame, const theme::Tokens& tokens, std::string_view english) {
  home::draw::label(frame, i18n::t(english), theme::semibold(18), tokens.text);
  home::draw::space(8);
}

std::string tr_split(std::string_view english) { return std::string(i18n::t(english)); }

// A radio button for one way; false leaves it drawn disabled.
void way_radio(w::Frame& frame, std::string_view label, files::SplitSettings& s, Way way,
               bool enabled) {
  int choice = static_cast<int>(s.way);
  ImGui::BeginDisabled(!enabled);
  // `radio` takes click requests without looking at `enabled`, so the check is repeated here: a
  // way that is drawn disabled must not become the chosen one. The choice goes through a copy
  // because `radio` works on an int.
  if (radio(frame, label, choice, static_cast<int>(way)) && enabled) s.way = way;
  ImGui::EndDisabled();
}

}  // namespace

// Counts the files without making them. A nonzero `every` decides alone and `points` is ignored;
// zero means cutting before each of `points`, which are zero-based page indices.
std::size_t split_files(std::size_t pages, std::size_t every, std::span<const std::size_t> points) {
  using folvex_organize::import::SplitRule;
  const SplitRule rule = every ? SplitRule::every_n(every)
                               : SplitRule::at(std::vector<std::size_t>(points.begin(), points.end()));
  return folvex_organize::import::split_ranges(pages, rule).size();
}

std::string split_count_text(std::size_t files, std::size_t pages) {
  const std::string n = fmt::format("{}", pages);
  if (files == 1) return i18n::fmt(i18n::t("Creates 1 file from {n} pages."), {{"n", n}});
  return i18n::fmt(i18n::t("Creates {f} files from {n} pages."),
                   {{"f", fmt::format("{}", files)}, {"n", n}});
}

// Runs for every frame the dialog is drawn and works the plan out anew each time from the
// settings, the selection and the bookmarks. `out.split_candidate` is set only when the current
// choices can be split with, so leaving it unset is how this body says there is nothing to split.
void split_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& tokens, DialogOutcome& out) {
  split_heading(frame, tokens, "Split document");
  const canvas::DocView* view = app.active();
  if (!view) return;
  const folvex_engine::Document* record = app.session.find(view->doc);
  const std::size_t n = record ? record->info.pages.size() : 0;
  std::vector<std::size_t> selected;
  // Index 0 is the first page, and a cut before it would divide nothing. A selection of the first
  // page alone thus counts as empty and leaves the selection way disabled.
  for (const std::size_t p : view->selected_pages)
    if (p != 0) selected.push_back(p);
  // Static, so that `marks` can refer to an empty list when the document has no record.
  static const std::vector<std::size_t> no_marks;
  const std::vector<std::size_t>& marks = record ? bookmark_pages(app, *record) : no_marks;
  files::SplitSettings& s = app.split;
  // The settings live in the app and outlast the selection they were made with. Without this step
  // a way that is disabled below could still be the chosen one.
  if (selected.empty() && s.way == Way::Selection) s.way = Way::Pages;

  way_radio(frame, tr_split("Number of pages"), s, Way::Pages, true);
  ImGui::Indent(split_indent);
  ImGui::BeginDisabled(s.way != Way::Pages);
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, i18n::t("Pages per file"));
  ImGui::SameLine();
  // The upper limit is the page count but at least 1, so that a document without pages doesn't
  // turn the range into 1 to 0.
  const Typed per_file = whole_field(frame, tr_split("Pages per file"), s.pages_per_file, 1,
                                     std::max<std::size_t>(n, 1), 120);
  ImGui::EndDisabled();
  // The reason is shown only while this way is chosen. The field is disabled otherwise, and its
  // number has no bearing on the plan.
  if (s.way == Way::Pages) refusal_line(frame, per_file.refusal);
  ImGui::Unindent(split_indent);

  way_radio(frame, tr_split("File size"), s, Way::Size, true);
  ImGui::Indent(split_indent);
  ImGui::BeginDisabled(s.way != Way::Size);
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, i18n::t("At most"));
  ImGui::SameLine();
  // Both number fields are drawn whichever way is chosen, because their refusals are read again at
  // the end to decide whether the plan may be handed on.
  const Typed at_most = number_field(frame, tr_split("At most"), s.size_limit, min_split_megabytes,
                                     max_split_megabytes, "%.2f MB", 120);
  ImGui::EndDisabled();
  if (s.way == Way::Size) refusal_line(frame, at_most.refusal);
  ImGui::Unindent(split_indent);

  way_radio(frame,
            i18n::fmt(i18n::t("Top-level bookmarks ({n})"), {{"n", fmt::format("{}", marks.size())}}),
            s, Way::Bookmarks, !marks.empty());
  way_radio(frame, tr_split("Before each selected page (select pages in Organize)"), s,
            Way::Selection, !selected.empty());

  files::SplitMode plan;
  std::size_t f = 0;
  switch (s.way) {
    case Way::Pages:
      plan = files::SplitMode::every_n(s.pages_per_file);
      // Zero pages per file would make `split_files` read the empty list of points instead, so it
      // is raised to 1. `split_active` raises the plan's number in the same way.
      f = split_files(n, std::max<std::size_t>(s.pages_per_file, 1), {});
      break;
    case Way::Selection:
      plan = files::SplitMode::before_pages(selected);
      f = split_files(n, 0, selected);
      break;
    case Way::Size:
      // A megabyte is 1048576 bytes here and the fraction of a byte is dropped: 2.5 becomes
      // 2621440, and 0.05 becomes 52428. `f` stays 0 for this way, since the number of files isn't
      // worked out here; the text and the last check below treat it apart for that reason.
      plan = files::SplitMode::by_size(static_cast<std::uint64_t>(s.size_limit * 1048576));
      break;
    case Way::Bookmarks:
      plan = files::SplitMode::at_bookmarks();
      f = split_files(n, 0, marks);
      break;
  }
  home::draw::space(8);
  const std::string count =
      s.way == Way::Size
          ? i18n::fmt(i18n::t("Each file holds as many of the {n} pages as fit."),
                      {{"n", fmt::format("{}", n)}})
          : split_count_text(f, n);
  home::draw::label(frame, count, theme::body_font, tokens.text_secondary);
  // A number typed that can't be used leaves nothing to split with, never the last good one.
  const bool refused = (s.way == Way::Pages && per_file.refusal) || (s.way == Way::Size && at_most.refusal);
  // Fewer than two files would mean no split at all, so no plan is handed on. The size way is let
  // through without a count because its `f` is 0. `plan` is moved from here and must not be read
  // afterwards.
  if (!refused && (s.way == Way::Size || f >= 2)) out.split_candidate = std::move(plan);
}

void extract_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& tokens, DialogOutcome& out) {
  split_heading(frame, tokens, "Extract pages");
  const canvas::DocView* view = app.active();
  // The count comes from the same `command_pages` that `extract_selection` later takes its pages
  // from, so the number shown follows the same rule as the pages extracted.
  const std::size_t count = view ? view->command_pages().size() : 0;
  home::draw::label(frame,
                    count == 1 ? std::string(i18n::t("1 page selected."))
                               : i18n::fmt(i18n::t("{n} pages selected."),
                                           {{"n", fmt::format("{}", count)}}),
                    theme::body_font, tokens.text);
  home::draw::space(4);
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, i18n::t("File name"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(240);
  // The field and both checkboxes write straight into `app.extract`. `extract_selection` reads
  // them there, so nothing needs copying when the dialog is confirmed.
  unlabelled_text(frame, tr_split("File name"), app.extract.name);
  w::widgets::checkbox(frame, tr_split("Delete pages after extracting").c_str(), app.extract.remove);
  w::widgets::checkbox(frame, tr_split("Extract pages as separate files").c_str(),
                       app.extract.separate);
  home::draw::space(12);
  // The primary button is enabled whatever the name field holds, since an empty name falls back to
  // the document's own in `extract_selection`. This body only sets a flag and takes no pages
  // itself.
  if (confirm_row(frame, "Extract", true, out.close)) out.confirm.extract = true;
}

}  // namespace folvex_ui::dialogs
