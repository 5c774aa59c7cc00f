#pragma once
// Page marks: watermarks, backgrounds, headers and footers (with page, date and Bates tokens),
// stamps of composed content, and finding and removing marks by the tag of their streams.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/edit/error.h"
#include "folvex/edit/placement.h"

namespace folvex_edit {

struct Watermark {
  std::string text;                // lines separated by line feeds
  std::optional<Picture> picture;  // present: a picture watermark and the text is ignored
  double scale = 1;                // picture size relative to the fit in the page
  double size = 0;                 // font size in points; 0 fits the widest line to the page
  std::array<double, 3> color{0, 0, 0};
  double opacity = 1;
  double rotation = 0;  // degrees, counter-clockwise
  double offset_x = 0;  // of its centre from the page centre, points, to the right
  double offset_y = 0;  // upwards
  bool behind = false;  // drawn before the page content
};

struct Background {
  std::array<double, 3> color{1, 1, 1};
  double opacity = 1;
  double scale = 1;
  std::optional<Picture> picture;  // absent: the whole shown page is filled with the colour
};

struct HeaderFooter {
  std::string header_left, header_center, header_right;
  std::string footer_left, footer_center, footer_right;
  double size = 8;  // above 0, at most 200
  std::array<double, 3> color{0, 0, 0};
  double margin_top = 36;     // the header's first line hangs this far below the top edge
  double margin_bottom = 36;  // the footer's last baseline stands this far above the bottom edge
  double margin_left = 72;
  double margin_right = 72;
  std::uint32_t start_number = 1;  // the page number of the first chosen page
  bool underline = false;
  bool operator==(const HeaderFooter&) const = default;
};

// The six texts in slot order: header left, centre and right, then footer left, centre and
// right (slot j is a header slot for j < 3; its column is j mod 3).
std::array<std::string*, 6> slots(HeaderFooter& settings);
std::array<const std::string*, 6> slots(const HeaderFooter& settings);
std::array<std::string, 6> texts_of(const HeaderFooter& settings);
void set_texts(HeaderFooter& settings, const std::array<std::string, 6>& texts);

struct MarkDate {
  std::int64_t year = 1970;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
};

// Removes the streams of the kind from the pages (and the wrap pair once nothing appended needs
// it, and the pictures that nothing left on the page names); the count of mark streams removed.
std::expected<std::size_t, EditError> remove_marks(folvex_cos::document::Document& document,
                                                   std::span<const std::uint64_t> pages,
                                                   MarkKind kind);
// The same for the streams of any tag (the text layer's "OCR", say).
std::expected<std::size_t, EditError> remove_tagged(folvex_cos::document::Document& document,
                                                    std::span<const std::uint64_t> pages,
                                                    std::string_view tag);
// The kinds of mark the document's pages carry, each once, in the order first found.
std::vector<MarkKind> marks_present(const folvex_cos::document::Document& document);

std::expected<void, EditError> add_watermark(folvex_cos::document::Document& document,
                                             std::span<const std::uint64_t> pages,
                                             const Watermark& settings, bool replace);
std::expected<void, EditError> add_background(folvex_cos::document::Document& document,
                                              std::span<const std::uint64_t> pages,
                                              const Background& settings, bool replace);
// Appends content a caller composed to the page under its tag.
std::expected<void, EditError> stamp(folvex_cos::document::Document& document,
                                     std::uint64_t page, std::string_view tag,
                                     std::string content);

// The text with its "<<…>>" tokens replaced for one page.
std::string expand(std::string_view text, std::uint32_t page, std::size_t page_count,
                   std::uint64_t bates, const MarkDate& date);
std::expected<void, EditError> add_header_footer(folvex_cos::document::Document& document,
                                                 std::span<const std::uint64_t> pages,
                                                 const HeaderFooter& settings, bool replace,
                                                 const MarkDate& date);

}  // namespace folvex_edit
