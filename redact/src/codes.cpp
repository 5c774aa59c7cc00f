// The built-in redaction code sets and the overlay text composed from a selection.
#include "folvex/redact/codes.h"

#include <algorithm>

namespace folvex_redact::codes {

std::expected<std::string, std::string>
CodeSet::overlay(std::span<const std::string> selected) const {
  // Checked before any text is built; the error value is the first selected code that this set
  // does not have.
  for (const std::string &s : selected) {
    if (std::find(codes.begin(), codes.end(), s) == codes.end())
      return std::unexpected(s);
  }
  std::string text;
  // Walking the set instead of the selection gives the set's order and drops duplicates: "(b)(6)",
  // "(b)(4)", "(b)(6)" becomes "(b)(4), (b)(6)". An empty selection gives an empty text.
  for (const std::string &code : codes) {
    if (std::find(selected.begin(), selected.end(), code) == selected.end())
      continue;
    if (!text.empty())
      text += ", ";
    text += code;
  }
  return text;
}

const std::vector<CodeSet> &code_sets() {
  // Built on the first call and kept, so the returned reference stays valid. The order of the
  // codes here is their order in overlay text.
  static const std::vector<CodeSet> sets = {
      {"foia",
       "U.S. FOIA",
       {"(b)(1)(A)", "(b)(1)(B)", "(b)(2)", "(b)(3)(A)", "(b)(3)(B)", "(b)(4)", "(b)(5)", "(b)(6)",
        "(b)(7)(A)", "(b)(7)(B)", "(b)(7)(C)", "(b)(7)(D)", "(b)(7)(E)", "(b)(7)(F)", "(b)(8)",
        "(b)(9)"}},
      {"privacy-act",
       "U.S. Privacy Act",
       {"(d)(5)", "(j)(1)", "(j)(2)", "(k)(1)", "(k)(2)", "(k)(3)", "(k)(4)", "(k)(5)", "(k)(6)",
        "(k)(7)"}},
  };
  return sets;
}

} // namespace folvex_redact::codes
