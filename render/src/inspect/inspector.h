#pragma once
// The summariser: reads one document through a Structure and fills a DocInfo. The small reading
// operations are public so that every pass of the summary reads values the same way.
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "folvex/render/inspect/inspect.h"
#include "folvex/render/inspect/structure.h"

namespace folvex_render::inspect {

// Name-tree values by exact key bytes (borrowed from the structure).
using NamedDests = std::unordered_map<std::string, const structure::Object *>;
// Tree nodes already read, by identity.
using NodeSet = std::unordered_set<const structure::Dictionary *>;

// How a fill ended: the summary is complete, or an error or a crash (with its text) stopped it,
// or its caller asked it to stop.
struct FillOutcome {
  enum class Kind : std::uint8_t { Completed, Error, Crash, Stopped };
  Kind kind = Kind::Completed;
  std::string message; // Error: its text; Crash: the exception's text, or "unknown panic"
};

class Inspector {
public:
  // Builds the page index from the page walk and reads the named destinations.
  explicit Inspector(const structure::Structure &structure, std::stop_token stop = {});

  // Fills the summary in place; a crash inside is contained and reported as the outcome.
  FillOutcome fill(DocInfo &summary) const;

  // The dereferenced object, or the object itself when dereferencing fails.
  const structure::Object &resolve(const structure::Object &object) const;
  // The dictionary of the dereferenced object (a stream's dictionary counts); null otherwise.
  const structure::Dictionary *dict(const structure::Object &object) const;
  // The entry as a name's text (invalid UTF-8 replaced), untrimmed; absent for any other type.
  std::optional<std::string> name(const structure::Dictionary &dict, std::string_view key) const;
  // The entry as human-readable text: a name, or a decoded text string, with NUL characters and
  // white space trimmed at both ends; absent when missing, of another type or empty.
  std::optional<std::string> text(const structure::Dictionary &dict, std::string_view key) const;
  // A destination's page operand: a reference to a known page, or a non-negative integer below
  // the page count.
  std::optional<std::uint64_t> page_of(const structure::Object &object) const;

  // The catalog's "PageLabels" into the pages' labels, all or nothing, with its notes.
  void page_labels(const structure::Dictionary &catalog, DocInfo &summary) const;

  const structure::Structure &structure;
  // Checked between the fill's steps and on every dereference: a large file's fill is long.
  std::stop_token stop;
  std::unordered_map<structure::ObjectId, std::uint64_t> page_index;
  NamedDests named_dests;

private:
  void fill_steps(DocInfo &summary) const;
  std::uint64_t page_count_ = 0;
};

// A rectangle entry (already dereferenced) as x0, y0, x1, y1 with x0 <= x1 and y0 <= y1;
// all zero unless it is an array of exactly four entries.
Rect4 rect4(const structure::Object &object);

// A name's bytes as UTF-8, invalid sequences replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// The text with NUL characters and Unicode white space removed from both ends.
std::string_view trim_text(std::string_view text);

} // namespace folvex_render::inspect
