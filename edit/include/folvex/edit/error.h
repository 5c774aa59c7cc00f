#pragma once
// The content-editing library's one error: the object layer's error, a page that is not there,
// or a refusal whose text is shown to the user as it is.
#include <cstdint>
#include <string>
#include <variant>

#include <fmt/core.h>

#include "folvex/cos/error.h"

namespace folvex_edit {

struct EditError {
  struct NoPage {
    std::uint64_t page = 0;  // zero-based, as the caller gave it
    bool operator==(const NoPage&) const = default;
  };
  struct Message {
    std::string text;
    bool operator==(const Message&) const = default;
  };
  std::variant<folvex_cos::CosError, NoPage, Message> value;

  static EditError cos(folvex_cos::CosError error) { return {std::move(error)}; }
  static EditError no_page(std::uint64_t page) { return {NoPage{page}}; }
  static EditError message_of(std::string text) { return {Message{std::move(text)}}; }

  // The text users see: the object layer's own text, "page {} does not exist", or the refusal.
  std::string message() const;
  bool operator==(const EditError&) const = default;
};

}  // namespace folvex_edit
