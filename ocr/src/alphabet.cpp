// The recognition model's characters and the error texts.
#include <fmt/format.h>

#include "folvex/ocr/ocr.h"

namespace folvex_ocr {

// Builds the character list once, on the first call, and words each error by its kind. The list's
// order is fixed: space, digits, ASCII punctuation, the euro sign, capitals, small letters.
const std::string& alphabet() {
  static const std::string characters = [] {
    std::string s = " 0123456789";
    // 0x21 to 0x7E is printable ASCII without the space; the tests skip the digits and letters,
    // which would otherwise be listed twice.
    for (char c = 0x21; c <= 0x7E; ++c)
      if (!(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z'))
        s += c;
    s += "\xE2\x82\xAC";  // the euro sign
    for (char c = 'A'; c <= 'Z'; ++c) s += c;
    for (char c = 'a'; c <= 'z'; ++c) s += c;
    return s;
  }();
  return characters;
}

std::string OcrError::message() const {
  switch (kind_) {
  case Kind::NotInstalled:
    return "the text recognition models are not installed (reinstall Folvex, or set "
           "FOLVEX_MODELS to the folder that holds them)";
  case Kind::Load:
    return fmt::format("loading {}: {}", what_, message_);
  case Kind::Recognition:
    return fmt::format("text recognition failed: {}", message_);
  case Kind::EmptyImage:
    return "the image is empty";
  }
  return message_;
}

}  // namespace folvex_ocr
