#pragma once
// Checking a document against PDF/A-2b or PDF/A-3b: a fixed list of structural tests on its
// objects, each issue with its clause of ISO 19005-2/-3; what the document declares about itself;
// and the small document queries that conversion shares.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_preflight {

constexpr std::uint64_t decode_limit = 1073741824; // every stream decode stops at 1 GiB

// One problem found.
struct Issue {
  std::optional<std::size_t> page; // 0-based; page and annotation issues only
  std::string message;
  const char *clause = "";
  bool fixable = false;
  friend bool operator==(const Issue &a, const Issue &b) {
    return a.page == b.page && a.message == b.message && std::string_view(a.clause) == b.clause &&
           a.fixable == b.fixable;
  }
};

// The issues in the order the checks found them, later duplicates removed; empty: conforms.
struct Report {
  std::vector<Issue> issues;
  friend bool operator==(const Report &, const Report &) = default;
};

// What the document says about itself.
struct Declared {
  // Each intent's OutputConditionIdentifier; its Info when that is missing or empty; else "".
  std::vector<std::string> output_intents;
  std::optional<std::pair<std::uint8_t, std::string>> pdfa; // part and upper-cased conformance
  std::optional<std::uint8_t> pdfua_part;
};

// Document-wide use of device colour spaces in what the pages draw, and of default colour spaces
// defined in the resources they are drawn with. Device colour that its resources' default space
// replaces by an ICC-based or CIE-based space is not counted as used.
struct DeviceColourUse {
  bool gray = false;
  bool rgb = false;
  bool cmyk = false;
  bool default_gray = false;
  bool default_rgb = false;
  bool default_cmyk = false;
};

// The PDF/A output intent: absent, present without a component count, or with one.
struct IntentProfile {
  bool present = false;
  std::optional<std::int64_t> components;
};

using ObjectList =
    std::vector<std::pair<folvex_cos::object::ObjRef, folvex_cos::document::SharedObject>>;

// "PDF/A-2b" or "PDF/A-3b".
const char *level_label(bool pdfa3);

// The check at the level (false PDF/A-2b, true PDF/A-3b); reads only, never fails.
Report verify(const folvex_cos::document::Document &document, bool pdfa3);
Declared declared(const folvex_cos::document::Document &document);

// A copy of the catalog dictionary; empty when the trailer's Root names no dictionary.
folvex_cos::object::Dict catalog(const folvex_cos::document::Document &document);
// The catalog's metadata stream decoded as UTF-8 text (invalid sequences replaced).
std::optional<std::string> metadata(const folvex_cos::document::Document &document);
// Every object the document knows, with its generation, in object-number order.
ObjectList objects(const folvex_cos::document::Document &document);
// Read from each page's contents and the form XObjects, patterns, Type 3 glyph procedures and
// annotation appearances reached from the pages, each object once.
DeviceColourUse uses_device_colour(const folvex_cos::document::Document &document);
IntentProfile pdfa_intent_profile(const folvex_cos::document::Document &document);
// Whether the value (resolved) is an action PDF/A forbids, or a reference to nothing.
bool forbidden(const folvex_cos::document::Document &document,
               const folvex_cos::object::Object &value);

} // namespace folvex_preflight
