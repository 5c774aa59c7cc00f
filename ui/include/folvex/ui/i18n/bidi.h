#pragma once
// Display order for texts with right-to-left script in a left-to-right interface: runs and words
// are arranged for a left-to-right line, while each stretch of right-to-left letters keeps its
// logical order for the text painter to shape.
#include <optional>
#include <string>
#include <string_view>

namespace folvex_ui::bidi {

// Longest number of protected spans (placeholders, shortcut runs) in one catalog line; the rest
// of a longer line is reordered unprotected. Bounded by the markers U+E000 to U+E03F.
inline constexpr std::size_t max_protected_spans = 64;

// A text ready to draw: the caller's text itself when nothing needed reordering, else a new text.
class VisualText {
 public:
  explicit VisualText(std::string_view borrowed) : borrowed_(borrowed) {}
  explicit VisualText(std::string owned) : owned_(std::move(owned)) {}

  std::string_view str() const { return owned_ ? std::string_view(*owned_) : borrowed_; }
  // True when str() is the caller's text, not a copy.
  bool is_borrowed() const { return !owned_.has_value(); }

 private:
  std::string_view borrowed_;
  std::optional<std::string> owned_;
};

// Appends the display-order form of text to out, with a right-to-left or left-to-right
// paragraph level (never detected from the text). Bidirectional format characters are dropped.
void push_visual(std::string& out, std::string_view text, bool rtl_base);

// A text from a document or the file system (tab title, bookmark, file name) in display order
// on a left-to-right base; the text itself when it holds no right-to-left character.
VisualText visual(std::string_view text);

// One translation of a right-to-left catalog in display order, line by line: placeholders and
// keyboard shortcuts stay whole, and a trailing colon of a short label stays at the right end.
std::string visual_catalog_text(std::string_view translation);

}  // namespace folvex_ui::bidi
