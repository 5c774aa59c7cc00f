#pragma once
// The digest of a document's comments, number arrays and the rich text of free-text comments.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_annot {

// One comment as the rest of the system lists it. Floats are 32-bit.
struct Summary {
  std::size_t page = 0;
  std::size_t index = 0; // position in the page's Annots, every entry counted
  std::string subtype;
  std::array<float, 4> rect{}; // normalised; zeros unless Rect has exactly four elements
  std::optional<std::array<float, 3>> colour;
  std::vector<std::array<float, 8>> quads;
  std::optional<std::string> author;
  std::optional<std::string> contents;
  std::optional<std::string> modified; // M as stored
  std::optional<std::string> name;     // NM
  std::optional<std::string> in_reply_to;
  std::optional<std::string> state;
  std::optional<std::string> intent;
  bool locked = false;
  bool fill_sign = false;
  bool operator==(const Summary &) const = default;
};

// Every comment of the document, by page and then from the top down; never fails.
std::vector<Summary> summaries(const folvex_cos::document::Document &doc);

// An array of reals, the numbers unchanged.
folvex_cos::object::Object num_array(const std::vector<double> &numbers);

// Writes DS and RC of a text box from its Contents, DA and Q.
void rich_text(folvex_cos::object::Dict &dict);
// One line as a rich-text paragraph: trailing carriage returns dropped, markup escaped.
std::string rich_text_paragraph(std::string_view line);

} // namespace folvex_annot
