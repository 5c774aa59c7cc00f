#pragma once
// The one error of the XFA engine; message() is the text the user sees.
#include <string>
#include <variant>

#include "folvex/cos/error.h"

namespace folvex_xfa {

struct XfaError {
  struct Cos {
    folvex_cos::CosError error; // shown with its own text
  };
  struct NotXfa {};             // "the document is not an XFA form"
  struct Template {
    std::string text;           // "the XFA template could not be read: {}"
  };
  struct Message {
    std::string text;           // shown as it is
  };
  std::variant<Cos, NotXfa, Template, Message> kind;

  static XfaError cos(folvex_cos::CosError e) { return {Cos{std::move(e)}}; }
  static XfaError not_xfa() { return {NotXfa{}}; }
  static XfaError template_error(std::string text) { return {Template{std::move(text)}}; }
  static XfaError message_error(std::string text) { return {Message{std::move(text)}}; }

  std::string message() const;
};

} // namespace folvex_xfa
