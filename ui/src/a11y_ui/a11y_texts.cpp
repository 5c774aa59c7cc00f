// What the Accessibility tab, its dialogs and the application share: the pages a check reads,
// the counts and their texts, the report's file name, the skips, and the alternate texts as one
// edit. None of it draws.
#include <algorithm>
#include <cmath>
#include <string>

#include "folvex/ui/a11y_ui/a11y_ui.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::a11y_ui {

namespace {

std::string trimmed_text(std::string_view s) {
  constexpr std::string_view space = " \t\r\n\f\v";
  // When a non-space character exists, the search from the end finds one too, so the length cannot
  // underflow: " Map " gives 3 - 1 + 1 = 3 characters.
  const auto first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(space) - first + 1));
}

// Removes the suffix as often as it repeats, so "a.pdf.pdf" becomes "a". The suffix must not be
// empty, since the loop would then never end.
std::string strip_all(std::string name, std::string_view suffix) {
  while (name.size() >= suffix.size() && name.ends_with(suffix))
    name.resize(name.size() - suffix.size());
  return name;
}

}  // namespace

// No value means no page limit. Otherwise the 1-based range becomes 0-based indices: 3 to 5 gives
// 2, 3, 4. A start of 0 counts as 1, and an end before the start leaves just the start page: 5 to
// 2 gives 4. The document's page count is not consulted.
std::optional<std::vector<std::size_t>> checked_pages(const CheckerOptions& options) {
  if (options.all_pages) return std::nullopt;
  const unsigned from = std::max(options.from, 1u);
  const unsigned to = std::max(from, options.to);
  std::vector<std::size_t> pages;
  pages.reserve(to - from + 1);
  for (unsigned p = from; p <= to; ++p) pages.push_back(p - 1);
  return pages;
}

// Counts only Failed, so rules left to a manual check do not add to the issues. Apply the skips
// first, or a skipped failure is still counted.
std::size_t failed(const std::vector<folvex_a11y::RuleResult>& results) {
  return static_cast<std::size_t>(std::ranges::count_if(
      results, [](const auto& r) { return r.status == folvex_a11y::Status::Failed; }));
}

std::size_t failed_in(const std::vector<folvex_a11y::RuleResult>& results,
                      folvex_a11y::Category category) {
  return static_cast<std::size_t>(std::ranges::count_if(results, [&](const auto& r) {
    return r.status == folvex_a11y::Status::Failed && folvex_a11y::category(r.rule) == category;
  }));
}

std::string check_notice(std::size_t n) {
  if (n == 0) return std::string(i18n::t("The checker found no problems in this document."));
  if (n == 1)
    return std::string(i18n::t(
        "The checker found 1 problem which may prevent the document from being fully accessible."));
  return i18n::fmt(i18n::t("The checker found {n} problems which may prevent the document from "
                           "being fully accessible."),
                   {{"n", std::to_string(n)}});
}

std::string summary_text(std::size_t n) {
  if (n == 0) return std::string(i18n::t("No issues found"));
  if (n == 1) return std::string(i18n::t("1 issue"));
  return i18n::fmt(i18n::t("{n} issues"), {{"n", std::to_string(n)}});
}

// The category's name is translated first and then placed in a translated pattern; a count of 0
// gives the bare name.
std::string category_text(folvex_a11y::Category category, std::size_t n) {
  const std::string label(i18n::t(folvex_a11y::display_name(category)));
  if (n == 0) return label;
  if (n == 1) return i18n::fmt(i18n::t("{label} (1 issue)"), {{"label", label}});
  return i18n::fmt(i18n::t("{label} ({n} issues)"), {{"label", label}, {"n", std::to_string(n)}});
}

std::string report_file_name(std::string_view document_name) {
  // The inner call removes ".pdf" before the outer one removes ".PDF", so "Plan.PDF.pdf" gives
  // "Plan". The match is case-sensitive: "Plan.Pdf" keeps its ending.
  const std::string base = strip_all(strip_all(std::string(document_name), ".pdf"), ".PDF");
  return base + " Accessibility Report.html";
}

void apply_skips(std::vector<folvex_a11y::RuleResult>& results,
                 const std::set<folvex_a11y::Rule>& skipped) {
  for (auto& r : results) {
    if (!skipped.contains(r.rule)) continue;
    // The checked outcome is overwritten and its findings dropped, so these results cannot bring
    // it back once the skip is lifted; that takes another check.
    r.status = folvex_a11y::Status::Skipped;
    r.findings.clear();
  }
}

bool fixable(folvex_a11y::Rule rule, folvex_a11y::Status status) {
  using R = folvex_a11y::Rule;
  return status == folvex_a11y::Status::Failed &&
         (rule == R::PrimaryLanguage || rule == R::Title || rule == R::TabOrder);
}

// Collects one edit per changed figure and wraps them in a single batch; without a change there is
// no edit at all. `decorative` and `texts` run parallel to `figures`, and a missing entry counts
// as not decorative or as empty text.
std::optional<folvex_engine::Edit> alt_edit(const AltDraft& draft) {
  namespace edits = folvex_engine::edits;
  std::vector<folvex_engine::Edit> list;
  for (std::size_t i = 0; i < draft.figures.size(); ++i) {
    const auto& figure = draft.figures[i];
    // The decorative mark wins: text typed for such a figure is ignored.
    if (i < draft.decorative.size() && draft.decorative[i]) {
      list.emplace_back(edits::MarkFigureDecorative{figure.element.num});
      continue;
    }
    const std::string typed = i < draft.texts.size() ? draft.texts[i] : std::string();
    // Both sides are trimmed only for the comparison, so "Map" against "Map " is no change, nor is
    // a blank field for a figure without a text. The edit carries the text as typed.
    if (trimmed_text(typed) == trimmed_text(figure.alt.value_or(""))) continue;
    list.emplace_back(edits::SetAlternateText{typed, figure.element.num});
  }
  if (list.empty()) return std::nullopt;
  return folvex_engine::Edit(edits::Batch{"Set alternate text", std::move(list)});
}

Region figure_region(const folvex_content::Rect& area, const std::array<float, 4>& box,
                     float width, float height, std::uint16_t rotation) {
  // The floor keeps the divisions below away from zero when the page box is empty.
  const double bw = std::max(double{box[2]} - box[0], 0.001);
  const double bh = std::max(double{box[3]} - box[1], 0.001);
  const auto map = [&](double x, double y) {
    // `u` runs from the left edge and `t` from the top, both 0 to 1 inside the box, which turns
    // the page's upward y into a downward one. Rotation is clockwise: at 90 the top left corner
    // (0, 0) goes to (1, 0), the top right. `width` and `height` are those of the page as already
    // rotated.
    const double u = (x - box[0]) / bw, t = (box[3] - y) / bh;
    double a = u, b = t;
    switch (rotation) {
      case 90: a = 1 - t; b = u; break;
      case 180: a = 1 - u; b = 1 - t; break;
      case 270: a = t; b = 1 - u; break;
      default: break;
    }
    return std::pair{a * width, b * height};
  };
  const auto [ax, ay] = map(area.x0, area.y0);
  const auto [bx, by] = map(area.x1, area.y1);
  Region r;
  // Rotation can swap which corner comes first, hence the minimum and absolute difference. Sides
  // are at least 1, which lets `preview_scale` divide by them.
  r.x = std::min(ax, bx);
  r.y = std::min(ay, by);
  r.w = std::max(std::abs(bx - ax), 1.0);
  r.h = std::max(std::abs(by - ay), 1.0);
  return r;
}

double preview_scale(const Region& region, double pixels_per_point) {
  const double p = std::max(pixels_per_point, 1.0);
  // The tighter side decides: a 760 by 220 region at 1 pixel per point gives min(0.5, 1) = 0.5. A
  // 1 by 1 region would give 220 and is held to 32.
  const double scale = std::min(380 * p / region.w, 220 * p / region.h);
  return std::clamp(scale, 0.05, 32.0);
}

}  // namespace folvex_ui::a11y_ui
