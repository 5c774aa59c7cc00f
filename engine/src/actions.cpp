// Action steps, the built-in actions and one step carried out on an open document.
#include <algorithm>
#include <array>
#include <atomic>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "folvex/engine/actions.h"
#include "folvex/engine/session.h"
#include "folvex/optimize/options.h"

namespace folvex_engine::actions {

namespace {

using K = Step::Kind;

// One row per step kind: the text id that Step::id and Step::from_id use, and whether the step
// keeps a parameter.
struct StepInfo {
  K kind;
  std::string_view id;
  bool parameter;
};
// info_of indexes this table by the enum's numeric value, so the rows must stand in the order in
// which Step::Kind declares its values. A new kind needs its row at the matching position and a
// larger array size, or ids and parameter flags shift to the wrong kinds.
constexpr std::array<StepInfo, 12> step_table = {{
    {K::RecognizeText, "recognize_text", false},
    {K::ReduceFileSize, "reduce_file_size", false},
    {K::RemoveHiddenInformation, "remove_hidden_information", false},
    {K::Sanitize, "sanitize", false},
    {K::FlattenComments, "flatten_comments", false},
    {K::FlattenFields, "flatten_fields", false},
    {K::AddWatermark, "add_watermark", true},
    {K::AddFooter, "add_footer", true},
    {K::AddHeader, "add_header", true},
    {K::SetTitle, "set_title", true},
    {K::DetectFormFields, "detect_form_fields", false},
    {K::RunJavaScript, "run_javascript", true},
}};

const StepInfo &info_of(K kind) { return step_table[static_cast<std::size_t>(kind)]; }

// Null means no hook. It is atomic, so a test may set it while another thread runs a step;
// reduce_file_size loads it once, so its null test and its call see the same pointer.
std::atomic<ReopenHook> reopen_hook{nullptr};

// The log names of the steps that apply an edit.
std::string_view edit_step_name(K kind) {
  // The default stands for SetTitle. Kinds without an edit never get here, because apply_step
  // returns before asking for their name.
  switch (kind) {
  case K::RemoveHiddenInformation: return "Remove hidden information";
  case K::Sanitize: return "Sanitize document";
  case K::FlattenComments: return "Flatten comments";
  case K::FlattenFields: return "Flatten form fields";
  case K::AddWatermark: return "Add watermark";
  case K::AddFooter: return "Add footer";
  case K::AddHeader: return "Add header";
  default: return "Set document title";
  }
}

// Gives the edit for the kinds that are plain edits and nothing for RecognizeText, ReduceFileSize,
// DetectFormFields and RunJavaScript, which apply_step carries out itself. `following` must hold
// the steps still to come, without this one.
std::optional<Edit> step_edit(const Step &step, const PageList &pages,
                              std::span<const Step> following) {
  switch (step.kind) {
  case K::RemoveHiddenInformation: {
    // Comments a later step flattens are its to draw: removed here, they would never show.
    const bool flattened = std::ranges::any_of(
        following, [](const Step &later) { return later.kind == K::FlattenComments; });
    // In "Prepare for Distribution" FlattenComments comes later, so drawn_comments is true here; a
    // FlattenComments that ran earlier does not count.
    return Edit(edits::RemoveHiddenInformation{{folvex_redact::sanitize::all_kinds.begin(),
                                                folvex_redact::sanitize::all_kinds.end()},
                                               {.drawn_comments = flattened}});
  }
  case K::Sanitize:
    return Edit(edits::SanitizeDocument{});
  case K::FlattenComments:
    return Edit(edits::Flatten{true, false});
  case K::FlattenFields:
    return Edit(edits::Flatten{false, true});
  case K::AddWatermark: {
    folvex_edit::WatermarkSettings w;
    w.text = step.parameter;
    w.scale = 0.5;
    w.size = 0;
    w.colour = {0.6, 0.6, 0.6};
    w.opacity = 0.5;
    w.rotation = 45;
    w.offset = {0, 0};
    w.behind = false;
    return Edit(edits::Watermark{pages, w, std::nullopt, false});
  }
  case K::AddFooter:
  case K::AddHeader: {
    folvex_edit::HeaderFooter hf;
    (step.kind == K::AddFooter ? hf.footer_center : hf.header_center) = step.parameter;
    hf.size = 8;
    hf.margin_top = 36, hf.margin_bottom = 36, hf.margin_left = 72, hf.margin_right = 72;
    hf.start_number = 1;
    return Edit(edits::HeaderFooter{pages, hf, false});
  }
  case K::SetTitle:
    return Edit(edits::SetDocumentInfo{"Title", step.parameter});
  default:
    return std::nullopt;
  }
}

// Swaps the document for its smaller rewrite by opening the new bytes as a second document and
// closing the first. The result is a new id, and the old one no longer names an open document.
std::expected<std::optional<DocId>, EditError>
reduce_file_size(Session &session, DocId id, std::vector<std::string> &log) {
  auto outcome = session.optimized_bytes(id, folvex_optimize::reduce_file_size_defaults(), {});
  if (!outcome)
    return std::unexpected(std::move(outcome.error()));
  const Document *record = session.find(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  // Logged before the reopening, so this line stays in the log even when the reopening fails. The
  // sizes are not compared: a result that did not shrink is reported and used as well.
  log.push_back(fmt::format("Reduce file size: {} → {} bytes", record->bytes->size(),
                            outcome->bytes->size()));
  // The name is copied out before session.open adds a document, so nothing reads `record` once the
  // session has changed.
  std::string name = record->name;
  auto bytes = outcome->bytes;
  if (const ReopenHook hook = reopen_hook.load())
    hook(bytes);
  // The new bytes open first; the document goes only once they have, so a failure keeps it.
  auto reopened = session.open(std::move(name), std::nullopt, std::move(bytes), std::nullopt);
  if (!reopened)
    return std::unexpected(EditError::reopen_failed(reopened.error().message()));
  session.close(id);
  return std::optional(*reopened);
}

} // namespace

std::vector<Step> Step::all() {
  std::vector<Step> steps;
  // This order differs from step_table, with AddHeader ahead of AddFooter, so a position in this
  // list is not a kind's numeric value.
  for (const K kind : {K::RecognizeText, K::ReduceFileSize, K::RemoveHiddenInformation,
                       K::Sanitize, K::FlattenComments, K::FlattenFields, K::AddWatermark,
                       K::AddHeader, K::AddFooter, K::SetTitle, K::DetectFormFields,
                       K::RunJavaScript})
    steps.push_back(Step{kind, {}});
  return steps;
}

// The id must match exactly. A parameter given to a step that takes none is dropped: "sanitize"
// with "x" yields a Sanitize step with an empty parameter.
std::optional<Step> Step::from_id(std::string_view id, std::string_view parameter) {
  for (const auto &info : step_table)
    if (info.id == id)
      return Step{info.kind, info.parameter ? std::string(parameter) : std::string()};
  return std::nullopt;
}

std::string_view Step::id() const { return info_of(kind).id; }
bool Step::takes_parameter() const { return info_of(kind).parameter; }

std::vector<Action> builtin() {
  const auto step = [](K kind, std::string parameter = {}) { return Step{kind, std::move(parameter)}; };
  return {
      {"Prepare for Distribution",
       "Remove hidden information and flatten comments and form fields, so recipients see only "
       "the pages.",
       {step(K::RemoveHiddenInformation), step(K::FlattenComments), step(K::FlattenFields)},
       true},
      {"Optimize Scanned Documents",
       "Make scans searchable, then make them smaller.",
       {step(K::RecognizeText), step(K::ReduceFileSize)},
       true},
      {"Add Page Numbers", "Number every page in the footer.",
       {step(K::AddFooter, "Page <<1>> of <<n>>")}, true},
      {"Mark as Confidential", "A diagonal CONFIDENTIAL watermark on every page.",
       {step(K::AddWatermark, "CONFIDENTIAL")}, true},
      {"Sanitize Documents",
       "Remove hidden information, metadata, scripts and embedded content, and rewrite the files.",
       {step(K::Sanitize)}, true},
  };
}

void set_reopen_hook_for_testing(ReopenHook hook) { reopen_hook.store(hook); }

// Returns a new id only after ReduceFileSize; the caller must use it for the steps that follow. An
// empty optional means that `id` still holds.
std::expected<std::optional<DocId>, EditError> apply_step(Session &session, DocId id,
                                                          const Step &step,
                                                          std::vector<std::string> &log,
                                                          std::span<const Step> following) {
  // Zero-based indices of every page, so three pages give 0, 1, 2. The list stays empty when the
  // document is not found, and the session call further down is left to report that.
  PageList pages;
  if (const Document *record = session.find_summarised(id))
    for (std::uint64_t i = 0; i < record->info.pages.size(); ++i) pages.push_back(i);
  std::optional<Edit> edit = step_edit(step, pages, following);
  // The steps that draw pages or read the file as it stands need its update joined.
  if (!edit)
    session.settle(id);

  switch (step.kind) {
  case K::RecognizeText: {
    auto results = session.recognize_text(id, {}, {"en", 300, true});
    if (!results)
      return std::unexpected(EditError::message_of(std::move(results.error())));
    std::size_t words = 0;
    std::vector<std::string> unplaced;
    for (const auto &page : *results) {
      // Words on unplaced pages count too. Pages of 120 and 80 words with the second unplaced log
      // 200 words and a note for "page 2", as page.page counts from zero.
      words += page.words.size();
      if (page.unplaced)
        unplaced.push_back(fmt::format("page {}: {}", page.page + 1, folvex_engine::ocr::unplaced_note));
    }
    log.push_back(unplaced.empty()
                      ? fmt::format("Recognize text: {} words", words)
                      : fmt::format("Recognize text: {} words ({})", words,
                                    fmt::join(unplaced, "; ")));
    return std::nullopt;
  }
  case K::ReduceFileSize:
    return reduce_file_size(session, id, log);
  case K::DetectFormFields: {
    auto added = session.auto_detect_fields(id, {});
    if (!added)
      return std::unexpected(std::move(added.error()));
    log.push_back(fmt::format("Detect form fields: {}", added->size()));
    return std::nullopt;
  }
  case K::RunJavaScript: {
    // Only a failure of the session ends the step with an error. An error raised by the script
    // itself goes into the log, and the step counts as done.
    auto outcome = session.run_javascript(id, step.parameter, std::nullopt);
    if (!outcome)
      return std::unexpected(std::move(outcome.error()));
    log.push_back(outcome->error ? fmt::format("Run a JavaScript: {}", *outcome->error)
                                 : std::string("Run a JavaScript"));
    return std::nullopt;
  }
  default:
    break;
  }
  const std::string_view name = edit_step_name(step.kind);
  // `edit` holds a value here, since the four kinds without one have returned above. A new kind
  // without an edit needs its own case in the switch, or this would dereference an empty optional.
  auto applied = session.apply(id, std::move(*edit));
  // A failed edit is written to the log and not returned, so the caller sees no error and can go
  // on with the next step.
  log.push_back(applied ? std::string(name) : fmt::format("{}: {}", name, applied.error().message()));
  return std::nullopt;
}

} // namespace folvex_engine::actions
