#pragma once
// Runs the event scripts of a laid-out XFA form (JavaScript or FormCalc) and carries what they
// returned into the document: field values, the XFA data, the presence and access overrides,
// added and removed rows, and a fresh layout when the structure changed. Scripts never write
// the document themselves; one runner serves one pass, inside fixed limits.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/edit_context.h"
#include "folvex/forms/field.h"
#include "folvex/js/xfa/host.h"
#include "folvex/xfa/data.h"
#include "folvex/xfa/model.h"
#include "folvex/xfa/script.h"

namespace folvex_engine::xfa {

inline constexpr std::size_t max_pass_scripts = 2000;
inline constexpr std::chrono::milliseconds event_budget{5000};
inline constexpr std::chrono::milliseconds pass_budget{3000};
inline constexpr std::size_t max_pass_errors = 100;  // alerts and errors, each list
inline constexpr std::size_t max_pass_console = 1000;
inline constexpr std::size_t max_pass_layouts = 50;
inline constexpr int max_container_depth = 64;

// One AcroForm field as the runner sees it.
struct FieldInfo {
  std::vector<std::string> values;
  std::string on_state = "1"; // the first widget's on-state
  bool multi_select = false;
  folvex_forms::FieldKind kind = folvex_forms::FieldKind::Text;
};

// What a pass changed.
struct Changes {
  std::uint64_t values = 0;
  std::uint64_t rows = 0;
  std::uint64_t objects = 0;
  // Whether the form was laid out again: its pages and fields were written anew.
  bool laid_out = false;
  // "2 field values, 1 added or removed row": zero counts left out.
  std::string describe() const;
};

// What the runner shares with its caller: the output scripts write to, the page count they
// see, the datasets stream written earlier in the same edit, and whether a script ran too long.
using ScriptContext = EditCtx;

using Clock = std::chrono::steady_clock;

class Runner {
public:
  Runner(folvex_cos::document::Document &doc, const folvex_xfa::model::Template &form,
         ScriptContext &context, std::chrono::milliseconds budget,
         Clock::time_point start = Clock::now());

  // The form tree, built when absent.
  const folvex_xfa::script::FormNode &live();
  std::vector<folvex_xfa::script::ScriptEvent> events_of(std::string_view som,
                                                         std::string_view activity);
  // Nothing when the script was skipped; the error text of a step that failed.
  std::expected<std::optional<folvex_js::xfa::XfaOutcome>, std::string>
  run(const folvex_xfa::script::ScriptEvent &event, std::string_view value);
  void set_value(std::string_view som, std::string_view value);
  std::expected<void, std::string> calculates();
  void data_op(folvex_xfa::data::DataOp op);
  // Lays the form out now, or at `finish` once 50 layouts were done or the budget is spent.
  std::expected<void, std::string> relayout();
  std::expected<void, std::string> flush();
  const std::map<std::string, FieldInfo> &fields();
  void console(std::vector<std::string> lines);
  std::expected<Changes, std::string> finish();
  // Whether a reset target names the field's SOM expression.
  static bool reset(std::string_view target, std::string_view field_som);

  // Every event script of the form tree, in template order.
  const std::vector<folvex_xfa::script::ScriptEvent> &scripts();
  // Adds an alert under the limit.
  void notify(std::string text);

  // Restarts the time budget from now.
  void restart(std::chrono::milliseconds budget, Clock::time_point start = Clock::now());

private:
  void error(std::string text);
  void alert(std::string text);
  const std::unordered_map<std::string, std::string> &field_map();
  std::expected<void, std::string> apply(const folvex_xfa::script::ScriptEvent &event,
                                         const folvex_js::xfa::XfaOutcome &outcome);
  std::expected<void, std::string> reset_data(const std::vector<std::string> &targets);
  std::expected<void, std::string> lay_out();

  std::optional<std::pair<folvex_xfa::script::FormNode,
                          std::vector<folvex_xfa::script::ScriptEvent>>> tree_;
  std::vector<folvex_xfa::data::DataOp> ops_;
  std::optional<folvex_xfa::data::DataNode> data_;
  std::chrono::milliseconds budget_;
  Clock::time_point start_;
  folvex_cos::document::Document *doc_;
  const folvex_xfa::model::Template *form_;
  ScriptContext *context_;
  std::size_t ran_ = 0, skipped_ = 0, layouts_ = 0, dropped_ = 0;
  folvex_xfa::script::Overrides overrides_;
  std::map<std::string, std::vector<std::string>> pending_;
  std::optional<std::unordered_map<std::string, std::string>> field_map_;
  std::optional<std::map<std::string, FieldInfo>> fields_;
  Changes changes_;
  bool final_layout_ = false, tree_noticed_ = false, overrides_changed_ = false;
};

// One event of the form, then its calculations: the body of "Run form script".
std::expected<void, std::string> on_event(folvex_cos::document::Document &doc,
                                          const folvex_xfa::model::Template &form,
                                          std::string_view target, std::string_view activity,
                                          ScriptContext &context);

// The pass when a form opens: its "initialize" and "docReady" scripts, then its calculations.
// The change counts, or the text of the step that failed.
std::expected<Changes, std::string> open_pass(folvex_cos::document::Document &doc,
                                              const folvex_xfa::model::Template &form,
                                              ScriptContext &context);

// What the opening step of an XFA form's scripts leaves for the opening to finish: the template
// to keep (only when it holds scripts, none after a script ran too long), the copy the pass
// changed (to reopen), the note on the summary, and what the scripts said.
struct OpenPass {
  std::shared_ptr<const folvex_xfa::model::Template> kept;
  std::optional<folvex_cos::document::Document> changed;
  std::optional<std::string> note;
  js::JsOutput output;
  bool too_long = false;
};
// The opening step over a copy of the document: callable on any thread, as it touches only
// what it is given.
OpenPass open_pass(const folvex_cos::document::Document &doc, std::uint64_t page_count,
                   bool javascript_off);

// The line added when a script of the form ran too long.
inline constexpr const char *too_long_line =
    "A script of this form ran too long and was abandoned; the form's scripts are off for this "
    "document (reopen it to run them again)";

// Test seam: called as a pass of the form's scripts begins ("open", "fields" or "event"), each
// time it lays the form out ("layout") and as an opening writes what the opening pass changed
// ("apply"), inside the caller's crash guard; a test counts the calls or lets one throw to stand
// for a crash there.
using PassHook = void (*)(std::string_view step);
void set_pass_hook_for_testing(PassHook hook);
void run_pass_hook(std::string_view step);

// The pass after an edit changed the values of these fields (full names, in the edit's order):
// their "change", "exit" and "validate" scripts, then the calculations.
std::expected<Changes, std::string> field_pass(folvex_cos::document::Document &doc,
                                               const folvex_xfa::model::Template &form,
                                               const std::vector<std::string> &changed,
                                               ScriptContext &context);

// The fields an edit wrote values into, for the pass after it: every FillField's name, also
// inside batches; an empty list when only a form was cleared; none when no value was written.
std::optional<std::vector<std::string>> changed_fields(const Edit &edit);

// Push buttons without a recognised action that carry QvXfaClick (on the field or a widget)
// become script buttons with an empty script: a click then runs the form's click scripts.
void mark_script_buttons(const folvex_cos::document::Document &doc,
                         std::vector<folvex_forms::Field> &fields);

// The SOM of the form object bound to the field, when a click script of the laid-out form
// belongs to it.
std::optional<std::string> click_target(const folvex_cos::document::Document &doc,
                                        const folvex_xfa::model::Template &form,
                                        std::string_view field);

// The first non-field node whose SOM is `som`, depth first from the root, 64 levels at most;
// the root itself for an empty SOM.
const folvex_xfa::script::FormNode *find_container(const folvex_xfa::script::FormNode &root,
                                                   std::string_view som);

struct InstanceSplit {
  folvex_xfa::data::Path parent_path;
  std::string parent_som; // empty when the SOM has no "."
  folvex_xfa::data::Step last;
};
InstanceSplit split_instance(const folvex_xfa::model::Template &form, std::string_view som);

folvex_js::xfa::XfaNode to_js(const folvex_xfa::script::FormNode &node);

// The SOM expression without its bracketed index parts.
std::string plain_som(std::string_view som);

} // namespace folvex_engine::xfa
