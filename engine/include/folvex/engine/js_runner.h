#pragma once
// The engine's side of field scripts: snapshots of fields as scripts see them, the differences a
// run made, and the runner the form library calls for keystroke, validate, calculate and format
// scripts while an edit writes values. A run never writes the document: it answers with data.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/engine/edit_context.h"
#include "folvex/forms/field.h"
#include "folvex/forms/scripting.h"
#include "folvex/js/run.h"
#include "folvex/js/script_thread.h"

namespace folvex_engine::js {

// The engine limits every document script runs under: loop iterations and call depth.
inline constexpr std::uint64_t loop_limit = 1000000;
inline constexpr std::uint32_t recursion_limit = 256;

// The document information entries scripts see: the string values of the trailer's /Info, keys
// lower-cased, in dictionary order; empty without a usable /Info.
std::vector<std::pair<std::string, std::string>> info(const folvex_cos::document::Document &doc);

// One field as scripts see it; the document supplies the first widget's annotation flags.
folvex_js::FieldState field_state(const folvex_cos::document::Document &doc,
                                  const folvex_forms::Field &field);

// What changed between the states before and after a run, in the order of `after`: value texts,
// display, read-only and required, each only when it differs. States without a counterpart in
// `before` give nothing.
std::vector<folvex_forms::scripting::FieldChange>
changes(const std::vector<folvex_js::FieldState> &before,
        const std::vector<folvex_js::FieldState> &after);

// The states a run leaves: each input state replaced by the outcome's first state of its name.
std::vector<folvex_js::FieldState> merged(const std::vector<folvex_js::FieldState> &input,
                                          const std::vector<folvex_js::FieldState> &outcome);

// The reset requests taken out of a run's requests, each its list of names; the other requests
// stay in their order.
std::vector<std::vector<std::string>> take_resets(std::vector<folvex_js::Request> &requests);

// The errors not yet in `reported`, which takes them in: each error of a document-level script
// is told once.
std::vector<std::string> first_told(std::vector<std::string> errors,
                                    std::vector<std::string> &reported);

// Runs one edit's field scripts. Every run of the edit shares one time budget: once it is spent,
// the remaining scripts are skipped (each value accepted unchanged) and `finish` says how many.
class JsRunner final : public folvex_forms::scripting::Scripts {
public:
  // Over the edit's (or call's) document and the document's file name.
  JsRunner(const folvex_cos::document::Document &doc, std::string file_name,
           std::chrono::milliseconds budget = folvex_js::run_time);

  folvex_forms::scripting::ScriptResult run(folvex_forms::scripting::FieldEvent event,
                                            std::string_view script,
                                            const folvex_forms::Field &field,
                                            std::string_view value,
                                            const std::vector<folvex_forms::Field> &fields) override;

  // Runs one script with this runner's document facts and document-level scripts.
  folvex_js::Outcome run_script(std::string_view source, const folvex_js::Event &event,
                                const std::vector<folvex_js::FieldState> &states,
                                std::chrono::steady_clock::time_point end);
  // Snapshots of the fields, widget flags read from this runner's document.
  std::vector<folvex_js::FieldState> states(const std::vector<folvex_forms::Field> &fields) const;

  // Adds the line about skipped scripts when the budget ran out, and gives up the output.
  JsOutput finish();
  // The list of document-script errors already told that this runner keeps up, in place of its
  // own: the document's, so that no run of its scripts tells one again.
  void tell_once_with(std::vector<std::string> &reported) { reported_ = &reported; }

  JsOutput output;

private:
  std::vector<std::string> reported_doc_errors_;
  std::vector<std::string> *reported_ = &reported_doc_errors_;
  // The page count, information entries and document-level scripts, read once, by the first
  // run: an edit whose form has scripts but runs none reads none of them.
  void read_facts();
  bool facts_read_ = false;
  folvex_cos::document::Document doc_;
  folvex_js::DocInfo doc_info_;
  std::vector<std::string> doc_scripts_;
  std::chrono::milliseconds budget_;
  std::optional<std::chrono::steady_clock::time_point> end_; // set by the first run
  bool spent_ = false;
  std::size_t skipped_ = 0;
};

} // namespace folvex_engine::js
