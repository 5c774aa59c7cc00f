#pragma once
// The one error of printing: page ranges, the sheet layout, the print document and the spooler
// all report through it; message() is the text shown.
#include <cstdint>
#include <string>
#include <utility>

#include "folvex/cos/error.h"

namespace folvex_print {

struct PrintError {
  enum class Kind : std::uint8_t {
    NoPages,  // "there are no pages to print"
    Invalid,  // the text: a range or layout refusal
    Spool,    // the text: what went wrong with the spooler
    Pdf,      // the object layer's error, writing the print document
  };
  Kind kind = Kind::Invalid;
  std::string text;
  folvex_cos::CosError cos;  // Pdf only

  static PrintError no_pages() { return {Kind::NoPages, {}, {}}; }
  static PrintError invalid(std::string text) { return {Kind::Invalid, std::move(text), {}}; }
  static PrintError spool(std::string text) { return {Kind::Spool, std::move(text), {}}; }
  static PrintError pdf(folvex_cos::CosError error) { return {Kind::Pdf, {}, std::move(error)}; }
  std::string message() const;
  bool operator==(const PrintError&) const = default;
};

}  // namespace folvex_print
