#pragma once
// The form a text selection takes on the clipboard: what other programs read when they paste.
#include <string>
#include <string_view>

namespace folvex_ui::canvas {

// The text with the Latin ligatures U+FB00 to U+FB06 written out as the letters they stand for
// ("ﬁsh" becomes "fish", as pdftotext writes it), so a paste elsewhere can be searched and
// spell-checked; every other character, and bytes that are not UTF-8, stay as they are.
std::string copied_text(std::string_view utf8);

}  // namespace folvex_ui::canvas
