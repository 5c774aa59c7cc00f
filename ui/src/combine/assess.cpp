// Assessing one input: whether it opens, which password it still needs, and what to warn about.
// The bytes are parsed twice (to open and to inspect); callers run this on the staging workers.
#include "folvex/engine/sources.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/combine/staging.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::combine_ui {

namespace {

using Kind = folvex_engine::SourceProblem::Kind;

// The assessment kept of a summary's warnings; the rest would crowd the row.
constexpr std::size_t max_summary_warnings = 5;

std::string translated(std::string_view english) { return std::string(i18n::t(english)); }

}  // namespace

// The result for an input that could not be read at all: no pages, and `why` put into the message
// the row shows.
Assessed unreadable(std::string_view why) {
  Assessed assessed;
  assessed.problem = i18n::fmt(i18n::t("Can't be read: {e}"), {{"e", why}});
  // An empty list is set rather than none, so code reading `sizes` finds a list to walk.
  assessed.sizes = std::make_shared<const std::vector<std::pair<float, float>>>();
  return assessed;
}

// Fails in two cases only: a wrong password, with a default AssessError, and an unclassified
// problem when the inspection fails too, with its text. Other troubles come back as an Assessed
// with `problem` set, so the file still gets its row.
std::expected<Assessed, AssessError> assess(const folvex_cos::bytes::SharedBuffer& bytes,
                                            const std::optional<std::string>& password) {
  auto opened = folvex_engine::source_document(bytes, password);
  std::optional<folvex_engine::SourceProblem> problem;
  if (!opened) problem = opened.error();
  // Leaves before the second parse: with a wrong password the row's facts are not worked out.
  if (problem && problem->kind == Kind::WrongPassword) return std::unexpected(AssessError{});

  Assessed assessed;
  std::vector<std::string> candidates;
  bool encrypted = false;
  // Independent of the opening above: a file that may not be combined can still yield its pages
  // and sizes here.
  auto info = folvex_render::inspect::inspect(bytes, password);
  auto sizes = std::make_shared<std::vector<std::pair<float, float>>>();
  if (info) {
    for (const auto& page : info->pages) sizes->emplace_back(page.view_width, page.view_height);
    assessed.pages = info->pages.size();
    candidates = info->notes;
    encrypted = info->encrypted;
  } else if (problem && problem->kind == Kind::Other) {
    return std::unexpected(AssessError{problem->text});
  } else {
    // The inspection failed, so only a count is sought, 0 when there is none; `sizes` stays empty
    // and may be shorter than `pages`.
    assessed.pages = folvex_engine::source_page_count(bytes, password).value_or(0);
  }
  assessed.sizes = std::move(sizes);

  std::optional<std::string> security;
  if (!problem) {
    assessed.access = Access::Open;
    if (password || encrypted)
      security = translated(password ? "Unlocked: the combined file won't be password-protected"
                                     : "Protected: the combined file won't keep its security settings");
  } else if (problem->kind == Kind::PasswordProtected) {
    assessed.access = Access::Locked;
    assessed.problem = translated("Password-protected");
  } else if (problem->kind == Kind::CopyingNotAllowed) {
    assessed.access = Access::Restricted;
    assessed.problem =
        translated(password ? "Opened, but its security settings don't allow combining. Enter the "
                              "permissions password."
                            : "Its security settings don't allow copying pages");
  } else {
    // An unclassified problem gets here only if the inspection succeeded. Access stays Open
    // because no password would help.
    assessed.access = Access::Open;
    assessed.problem = i18n::fmt(i18n::t("Can't be read: {e}"), {{"e", problem->text}});
  }
  // The security line goes first and is outside the limit, so a row can carry six warnings: this
  // one and five notes.
  if (security) assessed.warnings.push_back(std::move(*security));
  for (std::size_t i = 0; i < candidates.size() && i < max_summary_warnings; ++i)
    assessed.warnings.push_back(std::move(candidates[i]));
  return assessed;
}

}  // namespace folvex_ui::combine_ui
