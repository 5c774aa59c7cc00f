#pragma once
// An XFA event script's world: the snapshot of the form tree the document engine hands over, the
// flat node store a run works on, the changes and requests it records (effects), and the outcome.
// XFA JavaScript and FormCalc share all of it, and the one SOM resolver below.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvex_js::xfa {

// Node kinds; no_kind counts as a subform in the store.
enum class Kind : std::uint8_t { Form = 0, Subform = 1, Field = 2, ExclGroup = 3, Draw = 4, Area = 5 };
inline constexpr std::uint8_t no_kind = 255;

// One node of the form tree as the engine snapshots it.
struct XfaNode {
  std::optional<std::uint64_t> max;  // most instances; absent: unbounded
  std::string name;
  std::string som;
  std::string value;
  std::string presence;  // empty: "visible"
  std::string access;    // empty: "open"
  std::vector<XfaNode> children;
  std::uint64_t min = 0;
  std::uint64_t index = 0;  // among same-named siblings
  bool numeric = false;
  bool repeatable = false;
  std::uint8_t kind = 1;
};

// The event a script runs for.
struct XfaEvent {
  std::string name;       // "click", "change", "exit", "enter", "calculate", …
  std::string target;     // SOM of the node whose script runs
  std::string new_text;   // event.newText and event.fullText
  std::string prev_text;  // event.prevText
};

// The document facts a script sees.
struct XfaDoc {
  std::string title;
  std::uint64_t current_page = 0;  // zero-based
  std::uint64_t page_count = 0;
};

// One entry of the node store; nodes are named by their position, 0 being the root.
struct HNode {
  std::optional<std::uint64_t> max;
  std::optional<std::size_t> parent;
  std::string name;
  std::string som;
  std::string value;
  std::string presence;  // never empty
  std::string access;    // never empty
  std::vector<std::size_t> children;
  std::uint64_t min = 0;
  std::uint64_t index = 0;
  bool numeric = false;
  bool repeatable = false;
  bool removed = false;  // stays in the store, skipped by every lookup
  std::uint8_t kind = 1;
};

// One change or request; the codes are the document engine's contract.
struct XfaEffect {
  enum class Code : std::uint8_t {
    SetValue = 0, Presence = 1, Access = 2, AddInstance = 3, RemoveInstance = 4, Message = 5,
    ResetData = 6, Print = 7, Save = 8, GotoUrl = 9, SetFocus = 10, Beep = 11, Recalculate = 12,
    Relayout = 13,
  };
  Code code = Code::Beep;
  std::string som;   // SetValue, Presence, Access, AddInstance, RemoveInstance, SetFocus
  std::string text;  // the value, presence, access, message or address
  std::vector<std::string> list;  // ResetData's SOM texts

  static XfaEffect of(Code code, std::string som = {}, std::string text = {}) {
    return XfaEffect{code, std::move(som), std::move(text), {}};
  }
  bool operator==(const XfaEffect &) const = default;
};

// What a run returns.
struct XfaOutcome {
  std::vector<XfaEffect> effects;
  std::vector<std::string> console;
  std::vector<std::string> notes;  // what the run's limits left out or cut
  std::optional<std::string> error;
  std::optional<std::string> result;
  bool timed_out = false;
  std::optional<bool> bool_result;
  bool operator==(const XfaOutcome &) const = default;
};

// Limits of one run's host.
inline constexpr std::size_t max_effects = 10'000;
inline constexpr std::size_t max_messages = 100;
inline constexpr std::size_t max_console_lines = 1'000;
inline constexpr std::size_t max_line_chars = 4'096;     // messages and console lines
inline constexpr std::size_t max_value_chars = 65'536;   // values and results
inline constexpr std::size_t max_store_nodes = 200'000;
inline constexpr std::size_t max_tree_depth = 64;        // levels, segments, ancestors, copies
inline constexpr std::uint64_t max_added_instances = 1'000;

// At most 4,096 characters, "…" appended when cut.
std::string clip(std::string_view text);
// At most 65,536 characters; whether it cut.
std::pair<std::string, bool> clip_value(std::string_view text);
// Cuts an outcome's result to 65,536 characters, noting it.
void clip_result(XfaOutcome &outcome);

// The host state of one run.
struct XHost {
  std::vector<HNode> nodes;
  std::vector<XfaEffect> effects;
  std::vector<std::string> console;
  std::string title;
  std::uint64_t current_page = 0;
  std::uint64_t page_count = 0;
  std::map<std::pair<XfaEffect::Code, std::string>, std::size_t> slots;  // last place per node
  std::uint64_t added = 0;
  std::size_t this_node = 0;
  std::size_t barrier = 0;  // effects before it are no longer replaced in place
  std::uint64_t messages = 0;
  std::uint64_t dropped_changes = 0;
  std::uint64_t cut_values = 0;
  std::uint64_t dropped_messages = 0;
  std::uint64_t dropped_console = 0;
  std::size_t output_bytes = 0;  // bytes of texts taken from the script so far

  // The store of the root (under a host-made "form" node) and the node the target names.
  static XHost make(const XfaNode &root, std::string_view target, const XfaDoc &doc);

  // Records an effect under the limits: folds repeated value, presence and access changes.
  void push(XfaEffect effect);
  // Stores a field's or exclusion group's value and records it; false for any other node.
  bool set_value(std::size_t node, std::string_view value);
  // Appends a console line under the limits.
  void print(std::string_view line);
  // What the limits left out or cut, in the order the user reads it.
  std::vector<std::string> notes() const;

  // Instance operations (a no-op when the rules forbid them).
  std::optional<std::size_t> add_instance(std::size_t parent, std::string_view name);
  void remove_instance(std::size_t parent, std::string_view name, std::uint64_t position);
  void set_instances(std::size_t parent, std::string_view name, std::uint64_t wanted);

private:
  // Counts the bytes of an effect's texts against the run's output bound; false when over.
  bool take_bytes(std::size_t bytes);
  void append(XfaEffect effect);
};

// Appends the node and its subtree to the store; the node's index, or none when left out.
std::optional<std::size_t> flatten(const XfaNode &node, std::optional<std::size_t> parent,
                                   std::vector<HNode> &store, std::size_t depth);

// SOM lookups; removed nodes are skipped everywhere.
std::vector<std::size_t> instances(const std::vector<HNode> &store, std::size_t parent,
                                   std::string_view name);
std::optional<std::size_t> child_named(const std::vector<HNode> &store, std::size_t parent,
                                       std::string_view name);
std::vector<std::size_t> descendants_named(const XHost &host, std::size_t node,
                                           std::string_view name, std::size_t depth = 0);
std::vector<std::size_t> resolve_som(const XHost &host, std::size_t start,
                                     std::string_view expression);
// A copy of a subtree with empty values and one instance of each repeatable part.
std::optional<std::size_t> clone_subtree(XHost &host, std::size_t source, std::size_t parent,
                                         std::size_t depth = 0);
// Recomputes the SOM of a node and its subtree from its parent's.
void renumber(XHost &host, std::size_t node, std::size_t depth = 0);

} // namespace folvex_js::xfa
