#pragma once
// What one application of an edit carries besides the edit: the output of the scripts it ran,
// its date, today's date, the page count, the XFA datasets state and a source of fresh comment
// identifiers and random bytes.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/cos/object.h"
#include "folvex/edit/objects.h"
#include "folvex/engine/dates.h"
#include "folvex/engine/neighbour_types.h"
#include "folvex/engine/neighbours.h"
#include "folvex/forms/scripting.h"

namespace folvex_xfa::model {
struct Template;
}

namespace folvex_engine {

namespace js {

// What scripts (and edits) said, kept until the user interface takes it.
struct JsOutput {
  std::vector<std::string> alerts;
  std::vector<std::string> console;
  std::vector<folvex_js::Request> requests;
  std::vector<std::string> errors;
  // Lines for the program's log: the details an edit's alert leaves out.
  std::vector<std::string> notes;

  // Appends the other output's five lists to these, in order.
  void append(JsOutput other);
  bool empty() const;
  bool operator==(const JsOutput &) const = default;
};

} // namespace js

// The selectable objects of one page as an edit left them, and the change counter of the
// document state they were read from.
struct KeptObjects {
  std::uint64_t changes = 0;
  std::size_t page = 0;
  std::vector<folvex_edit::objects::EditableObject> objects;
};

struct EditCtx {
  js::JsOutput output;             // what the edit's own scripts said
  std::optional<std::string> date; // the edit's date in PDF date form; none before 1970
  dates::Day today;
  std::uint64_t page_count = 0;
  // Mixed from the document's change counter, its id and the clock by the session; only used
  // when the system's random source fails.
  std::uint64_t seed = 0;
  std::uint64_t counter = 0; // draws so far: two per meta, four per entropy; only grows
  // The datasets stream written earlier in this edit, if any.
  std::optional<folvex_cos::object::ObjRef> datasets;
  bool too_long = false; // a form script ran too long
  // The template of a laid-out XFA form whose scripts may run; none otherwise.
  std::shared_ptr<const folvex_xfa::model::Template> xfa_template;
  // The edit found nothing to do (an eraser that touched no stroke): it is not recorded.
  bool unchanged = false;
  // The hook the edit's form writes run field scripts through; none runs no script.
  folvex_forms::scripting::Scripts *scripts = nullptr;
  // The fields as the edit left them, when it listed them while writing: the refresh takes
  // them instead of reading the whole form again.
  std::optional<FieldList> fields;
  // The form library's listing of the document before the edit, for an edit that lists the
  // fields to start from; it is the edit's to take.
  std::shared_ptr<folvex_forms::ListingMemo> field_memo;
  // The page's objects as the edit left them, when it read them to check its result (a group
  // move does); the counter is set once the edit stands.
  std::optional<KeptObjects> objects;

  // Fresh metadata for a new or changed comment: a random version-4 UUID and the edit's date.
  folvex_annot::Meta meta();
  // 32 fresh random bytes.
  std::array<std::uint8_t, 32> entropy();
};

// Test seam: the random source behind meta and entropy, answering whether it filled the bytes;
// null restores the kernel's. A test lets it fail to reach the seeded fallback.
using RandomSource = bool (*)(std::span<std::uint8_t> out);
void set_random_source_for_testing(RandomSource source);

// "xxxxxxxx-xxxx-4xxx-Yxxx-xxxxxxxxxxxx" of 16 bytes, lower case, with the version (4) and the
// variant (Y one of 8, 9, a, b) set over the bytes' own bits.
std::string uuid_v4_text(const std::array<std::uint8_t, 16> &bytes);

} // namespace folvex_engine
