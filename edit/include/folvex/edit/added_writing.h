#pragma once
// Writing added text boxes and pictures: adding one to a page, rewriting one in place, deleting
// one, and the line breaking and character checks the text tool shares with the writer. Pure
// functions on the document; the engine runs them on a copy it keeps or drops as a whole.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/edit/added.h"
#include "folvex/edit/error.h"

namespace folvex_edit {

// "the standard fonts can't draw \"{c}\" (U+{hex}); only Western European characters can be
// added as text for now".
EditError undrawable(char32_t c);

}  // namespace folvex_edit

namespace folvex_edit::added {

// One wrapped line and whether its paragraph runs right to left.
struct WrappedLine {
  std::string text;
  bool rtl = false;
  bool operator==(const WrappedLine&) const = default;
};

// Adds the item last among the page's items; its position among them.
std::expected<std::size_t, EditError> add_content(folvex_cos::document::Document& document,
                                                  std::size_t page, const Content& content);
// Rewrites the page's item in place (same stream, same place in "Contents"); text stays text and
// a picture stays a picture.
std::expected<void, EditError> update_content(folvex_cos::document::Document& document,
                                              std::size_t page, std::size_t item,
                                              const Content& content);
// Takes the item out of the page's "Contents" (the stream object stays in the document), with
// the Arabic fonts and the picture names no remaining stream of the page uses.
std::expected<void, EditError> delete_content(folvex_cos::document::Document& document,
                                              std::size_t page, std::size_t item);
// Writes the content onto the page: under the replaced stream's reference, else appended.
std::expected<void, EditError> write(folvex_cos::document::Document& document, std::size_t page,
                                     const Content& content,
                                     std::optional<folvex_cos::object::ObjRef> replaced);

// The text box's lines, wrapped at the normalised box width (never below the font size).
std::vector<WrappedLine> wrapped(const Text& text);
std::vector<std::string> lines(const Text& text);
// The width of a text drawn with the box's standard font, in page units.
double latin_width(const Text& text, std::string_view line);

// The "QvAr" font names the item's stream shows, in order, repeats included.
std::vector<std::string> own_fonts(const folvex_cos::document::Document& document,
                                   folvex_cos::object::ObjRef stream);
// Removes the names from the resources' "Font" dictionary, written directly.
void drop_fonts(const folvex_cos::document::Document& document,
                folvex_cos::object::Dict& resources, const std::vector<std::string>& names);

// The first character the text tool cannot finish a box with: an Arabic letter the Arabic face
// lacks, else the first character outside WinAnsiEncoding (a drawable Arabic letter included).
std::optional<char32_t> first_undrawable(const Text& text);
// The writer's check of text with Arabic letters: each is an Arabic letter, a tab or a
// WinAnsiEncoding character.
std::expected<void, EditError> validate(std::string_view text);

// Character classes of added text.
bool in_arabic_range(char32_t c);
bool is_direction_control(char32_t c);
bool is_arabic_letter(char32_t c);
bool has_arabic(std::string_view text);

}  // namespace folvex_edit::added
