#pragma once
// The accessibility checker in the window: the results the Accessibility tab shows, the options
// the checker runs with, what the tab asks for, and the Set Alternate Text dialog's draft. The
// tab and the two dialog bodies draw; the application (a11y_app.cpp) checks, fixes and reports.
#include <cstddef>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/a11y/alt.h"
#include "folvex/a11y/rules.h"
#include "folvex/engine/edit.h"
#include "folvex/platform/window_frame.h"
#include "folvex/render/raster/raster.h"
#include "folvex/ui/canvas/render_seam.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::a11y_ui {

// A check running on its own thread over a clone of the document (a11y_job.cpp).
struct CheckJob;

// The last check's outcome and what the tab shows of it.
struct A11yState {
  std::shared_ptr<CheckJob> job;  // the check under way; at most one
  std::uint64_t doc = 0;  // the document the results belong to
  std::optional<std::vector<folvex_a11y::RuleResult>> results;
  std::set<folvex_a11y::Category> collapsed;
  std::set<folvex_a11y::Rule> expanded;
  std::optional<folvex_a11y::Rule> explained;
  // The fix whose Document Properties dialog is open, with its document: nothing of it is applied
  // until that dialog's OK changes the document, and only then is the check run again.
  std::optional<std::pair<std::uint64_t, folvex_a11y::Rule>> fix_awaiting;
  // The rule the next check's notice names first: the fix just applied.
  std::optional<folvex_a11y::Rule> fixed;
};

// What the checker runs with; kept for the run, never saved.
struct CheckerOptions {
  std::set<folvex_a11y::Rule> rules = folvex_a11y::Options::default_options().rules;
  bool all_pages = true;
  unsigned from = 1, to = 1;  // one-based, used when all_pages is off
  folvex_a11y::Category category = folvex_a11y::Category::Document;
  bool report = false;        // "Create accessibility report"
  bool show_options = true;   // "Show this dialog when the Checker starts"
  std::set<folvex_a11y::Rule> skipped;  // "Skip Rule", until the dialog starts a check
};

// What the tab asked for this frame.
struct A11yAction {
  enum class Kind : std::uint8_t { None, Fix, Skip, Check, Report, Options, GoTo };
  Kind kind = Kind::None;
  folvex_a11y::Rule rule = folvex_a11y::Rule::AccessibilityPermission;  // Fix, Skip
  std::size_t page = 0;                                                 // GoTo, from 0
};

// The Set Alternate Text dialog's figures and what the user typed for each.
struct AltDraft {
  std::optional<std::uint64_t> doc;
  std::vector<folvex_a11y::alt::Figure> figures;
  std::vector<std::string> texts;
  std::vector<bool> decorative;
  std::size_t index = 0;
  std::size_t preview_index = 0;
  // The preview of figure preview_index ("alt-figure"); none before the first try or when it
  // failed, which is not tried again for the same figure.
  canvas::TextureHandle preview;
  bool preview_tried = false;
  // One renderer for every figure of the document, made at the first preview and released with
  // the draft: each new renderer parses the whole file again.
  std::shared_ptr<folvex_render::raster::PageRenderer> renderer;
};

// Whether a check of `doc` runs; its end then offers the report too.
bool report_after_check(A11yState& state, std::uint64_t doc);

// --- What the drawing and the application share (texts.cpp) -------------------------------------
// The zero-based pages one check reads, or none for every page.
std::optional<std::vector<std::size_t>> checked_pages(const CheckerOptions& options);
// The results' Failed rules, in all or in one category.
std::size_t failed(const std::vector<folvex_a11y::RuleResult>& results);
std::size_t failed_in(const std::vector<folvex_a11y::RuleResult>& results,
                      folvex_a11y::Category category);
// The notification after a check, translated.
std::string check_notice(std::size_t failed);
// "No issues found", "1 issue", "{n} issues", translated.
std::string summary_text(std::size_t failed);
// "{label} (1 issue)", "{label} ({n} issues)" or the bare name, translated.
std::string category_text(folvex_a11y::Category category, std::size_t failed);
// "{} Accessibility Report.html" for the document's name without its ".pdf", then ".PDF", ends.
std::string report_file_name(std::string_view document_name);
// Skipped rules: status Skipped and no findings.
void apply_skips(std::vector<folvex_a11y::RuleResult>& results,
                 const std::set<folvex_a11y::Rule>& skipped);
// Whether "Fix" is offered for the rule in that state.
bool fixable(folvex_a11y::Rule rule, folvex_a11y::Status status);
// The draft's changes as one grouped edit labelled "Set alternate text", or none.
std::optional<folvex_engine::Edit> alt_edit(const AltDraft& draft);

// The figure's area on the displayed page (x, y from its top-left corner, w, h), points.
struct Region {
  double x = 0, y = 0, w = 1, h = 1;
};
Region figure_region(const folvex_content::Rect& area, const std::array<float, 4>& box,
                     float width, float height, std::uint16_t rotation);
// The preview's scale for a region: it fits 380 × 220 pixels, within 0.05 … 32.
double preview_scale(const Region& region, double pixels_per_point);

// --- Drawing --------------------------------------------------------------------------------------
// The Accessibility tab for the document `doc`; changes only the state's view sets. With
// `fix_refusal`, the document refuses every fix: "Fix" is disabled and the menu says why.
A11yAction panel(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                 A11yState& state, std::uint64_t doc,
                 std::optional<std::string_view> fix_refusal = std::nullopt);
// The two dialog bodies: their flags for the hub.
struct BodyFlags {
  bool confirmed = false;
  bool closed = false;
};
BodyFlags options_body(FolvexApp& app, folvex_platform::window::Frame& frame,
                       const theme::Tokens& tokens);
BodyFlags alt_body(FolvexApp& app, folvex_platform::window::Frame& frame,
                   const theme::Tokens& tokens);

// After drawing: the tab's request carried out on the application.
void carry_out(FolvexApp& app, const A11yAction& action);
// The Document Properties dialog closed; `changed` when its OK applied a change. A fix that
// waited for it is checked again then, and forgotten otherwise.
void properties_closed(FolvexApp& app, bool changed);

}  // namespace folvex_ui::a11y_ui
