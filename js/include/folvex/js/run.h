#pragma once
// Running one document JavaScript against a snapshot of the form, on a thread of its own, and
// what it gave back. Scripts never touch the document: the outcome is plain data.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/js/request.h"

namespace folvex_js {

// The event a script runs for.
struct Event {
  std::string name;        // event.name: "Keystroke", "Validate", "Calculate", "Format", …
  std::string event_type;  // event.type: "Field" or "Doc"
  std::string value;       // event.value before the script
  std::string change;      // event.change and event.changeEx
  std::optional<std::string> target;  // the field's full name; absent: event.target is null
  bool will_commit = false;
  // event.selStart and event.selEnd: the typed text's range of `value` that `change` replaces.
  std::uint64_t sel_start = 0;
  std::uint64_t sel_end = 0;

  // The event of a field: type "Field", no change, committing.
  static Event field(std::string_view name, std::string_view target, std::string_view value);
  bool operator==(const Event &) const = default;
};

// One form field as the script sees it.
struct FieldState {
  std::string name;  // fully qualified; scripts find fields by it, exactly
  std::uint8_t kind = 0;  // 0 text, 1 check box, 2 radio, 3 combo, 4 list, 5 button, 6 signature
  std::vector<std::string> values;    // empty: no value
  std::vector<std::string> defaults;
  std::vector<std::pair<std::string, std::string>> items;  // (export value, display text)
  std::optional<std::uint64_t> char_limit;
  std::optional<std::vector<std::string>> text_color;  // colour space tag, then components
  std::optional<std::vector<std::string>> fill_color;
  std::uint32_t display = 0;  // 0 visible, 1 hidden, 2 no print, 3 no view
  bool readonly = false;
  bool required = false;
  bool operator==(const FieldState &) const = default;
};

// The document's facts.
struct DocInfo {
  std::string file_name;
  std::vector<std::pair<std::string, std::string>> info;
  std::uint64_t page_count = 0;
  std::uint64_t page = 0;  // 0-based
  bool operator==(const DocInfo &) const = default;
};

// What a run did and asked for.
struct Outcome {
  std::string value;
  std::string change;
  std::vector<FieldState> changes;  // final states of written fields, in input order
  std::vector<std::string> alerts;
  std::vector<std::string> console;
  std::vector<Request> requests;
  std::optional<std::string> error;   // why the run stopped early
  // The errors of document-level scripts that threw; the run went on past each of them.
  std::vector<std::string> doc_errors;
  // The information entries the scripts added or changed (the key as they wrote it, the new
  // text) or deleted (no text), in the order the info object holds them, deletions last.
  std::vector<std::pair<std::string, std::optional<std::string>>> info_writes;
  std::optional<std::string> result;  // the event script's completion value as text
  bool rc = true;
  bool operator==(const Outcome &) const = default;
};

// Longest script text the parser is given (256 KiB).
inline constexpr std::size_t max_script_bytes = 0x40000;
// Deepest bracket nesting, longest run of unary operators and most question marks the engine's
// recursive parser is given: deeper text is hostile or broken.
inline constexpr int max_nesting = 64;
inline constexpr int max_unary_run = 64;
inline constexpr int max_question_marks = 4096;
// Time one run may take; a built-in that runs past it is given this much more before the run
// gives up on its thread.
inline constexpr std::chrono::milliseconds run_time{3000};
inline constexpr std::chrono::milliseconds abandon_grace{1000};
// Memory one run's heap may hold.
inline constexpr std::size_t max_heap_bytes = std::size_t{128} << 20;
// Bytes of texts the host copies out of one run's scripts (alerts, lines, requests, values).
inline constexpr std::size_t max_output_bytes = std::size_t{64} << 20;
// Stack of every script thread: deep parses and calls reach the engine's limits, not its end.
inline constexpr std::size_t script_stack_bytes = std::size_t{1} << 30;

// The pre-scan: a refusal text when the script is too long or nested too deeply to parse safely.
std::optional<std::string> refuse(std::string_view text);

// Runs the document-level scripts, then the event script, on a "folvex-js" thread with the given
// loop and recursion limits, for at most run_time; always returns an outcome.
Outcome run(std::string_view source, const Event &event, const DocInfo &doc,
            const std::vector<FieldState> &fields, const std::vector<std::string> &doc_scripts,
            std::uint64_t loop_limit, std::uint32_t recursion_limit);
// The same, ending the run at the given instant instead.
Outcome run_until(std::chrono::steady_clock::time_point end, std::string_view source,
                  const Event &event, const DocInfo &doc, const std::vector<FieldState> &fields,
                  const std::vector<std::string> &doc_scripts, std::uint64_t loop_limit,
                  std::uint32_t recursion_limit);

// The run's work on the calling thread, stopping scripts at the given instant; `budget` is the
// time it names in its message.
Outcome run_here(std::string_view source, const Event &event, const DocInfo &doc,
                 const std::vector<FieldState> &fields, const std::vector<std::string> &doc_scripts,
                 std::uint64_t loop_limit, std::uint32_t recursion_limit,
                 std::chrono::steady_clock::time_point end, std::chrono::milliseconds budget);

// The outcome of a run that did not get to run its scripts.
Outcome untouched(const Event &event, std::string error);

} // namespace folvex_js
