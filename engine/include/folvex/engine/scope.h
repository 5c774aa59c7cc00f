#pragma once
// What a refresh after a change rebuilds, and how a refresh fails. Only the refresh's part of the
// engine's edit error exists so far; the other failures of applying an edit join it with the
// edits themselves.
#include <cstdint>
#include <span>
#include <string>

#include <fmt/format.h>

namespace folvex_engine {

// The part of the summary that a change can have altered.
enum class Scope : std::uint8_t {
  All = 0,      // everything: a full refresh
  Info = 1,     // the document information texts
  Comments = 2, // the comment list
  Fields = 3,   // the form field values
};

// The scope of a batch of changes: the first one's when all share it; All when they differ or
// when there are none.
Scope common_scope(std::span<const Scope> scopes);

struct EditError {
  enum class Kind : std::uint8_t {
    WriteFailed,  // "the edited document could not be written: {text}"
    ReopenFailed, // "the edited document could not be reopened: {text}"
  };
  Kind kind = Kind::WriteFailed;
  std::string text; // the object layer's or the inspection's own text

  static EditError write_failed(std::string why) { return {Kind::WriteFailed, std::move(why)}; }
  static EditError reopen_failed(std::string why) { return {Kind::ReopenFailed, std::move(why)}; }

  std::string message() const;
  bool operator==(const EditError &) const = default;
};

} // namespace folvex_engine

template <> struct fmt::formatter<folvex_engine::EditError> : fmt::formatter<std::string> {
  auto format(const folvex_engine::EditError &e, fmt::format_context &ctx) const {
    return fmt::formatter<std::string>::format(e.message(), ctx);
  }
};
