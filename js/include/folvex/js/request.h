#pragma once
// What a script asks the program to do after its run; the program carries it out.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace folvex_js {

// An action a script asks for, eight kinds in this order.
struct Request {
  struct ResetForm {
    std::vector<std::string> names;  // empty: every field
    bool operator==(const ResetForm &) const = default;
  };
  struct Print {
    bool operator==(const Print &) const = default;
  };
  struct GoToPage {
    std::uint64_t page = 0;  // 0-based, already clamped to the document
    bool operator==(const GoToPage &) const = default;
  };
  struct LaunchUrl {
    std::string address;
    bool operator==(const LaunchUrl &) const = default;
  };
  struct SubmitForm {
    std::string address;
    bool operator==(const SubmitForm &) const = default;
  };
  struct SetFocus {
    std::string name;  // the field's full name
    bool operator==(const SetFocus &) const = default;
  };
  struct Beep {
    bool operator==(const Beep &) const = default;
  };
  // Raised by the engine when an XFA script asks to save; document scripts never raise it.
  struct Save {
    bool operator==(const Save &) const = default;
  };
  std::variant<ResetForm, Print, GoToPage, LaunchUrl, SubmitForm, SetFocus, Beep, Save> value;
  bool operator==(const Request &) const = default;
};

} // namespace folvex_js
