#pragma once
// The error of every engine operation that reads or changes a document. Its message() is what
// the user sees. Failures of the libraries that carry out an edit (page organisation, bookmarks,
// annotations, forms, content, …) keep those libraries' own texts.
#include <cstdint>
#include <string>

// The standard headers fmt/format.h used to bring along here, which sources rely on.
#include <bit>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <fmt/core.h>

namespace folvex_engine {

struct EditError {
  enum class Kind : std::uint8_t {
    NoSuchDocument, // "no such document"
    NotEditable,    // "this document can't be edited: {text}" (the read-only reason)
    NotPermitted,   // "the document's security settings don't allow {text}; …" (the noun)
    Certified,      // the document's certification refuses the change: its text
    Organize,       // page organisation: its own text
    Outline,        // bookmarks: its own text
    Annot,          // annotations: its own text
    Measure,        // measurements: its own text
    Security,       // the message
    Form,           // form fields: its own text
    Redact,         // redaction: its own text
    Compose,        // printing or combining: the message
    Accessibility,  // the message
    Data,           // form data import: its own text
    Content,        // content editing: its own text
    Create,         // creating documents: its own text ("{}" or "{file}: {}")
    WriteFailed,    // "the edited document could not be written: {text}"
    ReopenFailed,   // "the edited document could not be reopened: {text}"
    SourceUnusable, // "couldn't use {text}"
    NothingToUndo,  // "nothing to undo"
    NothingToRedo,  // "nothing to redo"
    Signature,      // the signing error's text
    Optimize,       // the message
    Cancelled,      // "cancelled"
    SignedDocument, // "{text} isn't possible in a signed document: …" (the action)
    SignedRewrite,  // "this document is signed: rewriting it would invalidate its signatures …"
    Message,        // the message
  };
  Kind kind = Kind::Message;
  std::string text; // what the kind carries; empty for the kinds that carry nothing

  static EditError of(Kind kind, std::string text = {}) { return {kind, std::move(text)}; }
  static EditError no_such_document() { return {Kind::NoSuchDocument, {}}; }
  static EditError not_editable(std::string reason) { return {Kind::NotEditable, std::move(reason)}; }
  static EditError not_permitted(std::string noun) { return {Kind::NotPermitted, std::move(noun)}; }
  static EditError write_failed(std::string why) { return {Kind::WriteFailed, std::move(why)}; }
  static EditError reopen_failed(std::string why) { return {Kind::ReopenFailed, std::move(why)}; }
  static EditError message_of(std::string text) { return {Kind::Message, std::move(text)}; }

  // The display text.
  std::string message() const;
  std::string to_string() const { return message(); }
  bool operator==(const EditError &) const = default;
};

} // namespace folvex_engine

template <> struct fmt::formatter<folvex_engine::EditError> : fmt::formatter<std::string> {
  // Defined beside the type, so that this header needs only fmt's core.
  fmt::format_context::iterator format(const folvex_engine::EditError &e,
                                       fmt::format_context &ctx) const;
};
