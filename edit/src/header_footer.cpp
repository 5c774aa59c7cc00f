// Headers and footers: six texts in Helvetica, their tokens expanded on every page.
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/edit/marks.h"
#include "folvex/fonts/text.h"
#include "mark_common.h"

namespace folvex_edit {

namespace {

// Expands the "<<...>>" tokens of six header and footer texts and writes the results as tagged
// content on the chosen pages. add_header_footer finishes its checks of settings and number ranges
// before it removes old marks or draws, so a refused request leaves them alone. The slots keep one
// order, header left, centre, right and then the footer's three, and the layout arithmetic relies
// on it. Page and Bates numbers rise by one per chosen page, whatever its place in the document.
constexpr std::string_view bates_word = "Bates Number";
constexpr std::uint32_t last_page_number = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t last_bates = std::numeric_limits<std::uint64_t>::max();

// The token's "#" fields: 0 the word, 1 digits, 2 start, 3 prefix, 4 suffix; missing ones empty.
std::array<std::string_view, 5> bates_fields(std::string_view token) {
  // The fields are views into the token and stay valid only as long as its text does.
  std::array<std::string_view, 5> fields{};
  std::size_t i = 0;
  for (std::size_t start = 0;; ++i) {
    const std::size_t hash = token.find('#', start);
    // For the last field hash is npos, and substr cuts the oversized count at the token's end.
    // "Bates Number#4#100#AB#X" gives "4", "100", "AB" and "X" after the word; fields past the
    // fifth are dropped.
    if (i < fields.size()) fields[i] = token.substr(start, hash - start);
    if (hash == std::string_view::npos) break;
    start = hash + 1;
  }
  return fields;
}

// An optional "+" and decimal digits within 64 bits, else none.
std::optional<std::uint64_t> bates_unsigned(std::string_view field) {
  // from_chars accepts no leading plus, so it is removed first.
  if (field.starts_with('+')) field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The end check refuses trailing characters, as in "12a"; a value past 64 bits arrives as an
  // error code.
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

// A missing or unreadable digit count becomes 6, and others are held to 1 to 15. "Bates
// Number#4#1#AB#" with number 37 gives "AB0037"; the width is a minimum, so longer numbers are not
// cut. The start field is not read here because the number passed in already includes it.
std::string bates_text(std::string_view token, std::uint64_t bates) {
  const auto fields = bates_fields(token);
  std::uint64_t digits = bates_unsigned(fields[1]).value_or(6);
  digits = std::clamp<std::uint64_t>(digits, 1, 15);
  return fmt::format("{}{:0{}}{}", fields[3], bates, digits, fields[4]);
}

std::string_view month_name(std::uint32_t month) {
  static constexpr std::string_view names[] = {"January", "February", "March",     "April",
                                               "May",     "June",     "July",      "August",
                                               "September", "October", "November", "December"};
  // Clamping keeps the index inside the table: month 0 reads as January and 13 as December.
  return names[std::clamp<std::uint32_t>(month, 1, 12) - 1];
}

std::optional<std::string> token_value(std::string_view token, std::uint32_t page,
                                       std::size_t count, std::uint64_t bates,
                                       const MarkDate& date) {
  // Bates tokens match by prefix because their fields follow the word; the tokens below must match
  // exactly, spaces and case included.
  if (token.starts_with(bates_word)) return bates_text(token, bates);
  // Adding 100 keeps the remainder from going negative: -5 gives 95, while 2007 gives 7, which the
  // two-digit formats print as 07.
  const long long yy = ((date.year % 100) + 100) % 100;
  const auto m = date.month;
  const auto d = date.day;
  const auto y = date.year;
  if (token == "1") return fmt::format("{}", page);
  if (token == "n") return fmt::format("{}", count);
  if (token == "1/n") return fmt::format("{}/{}", page, count);
  if (token == "1 of n") return fmt::format("{} of {}", page, count);
  if (token == "Page 1") return fmt::format("Page {}", page);
  if (token == "Page 1 of n") return fmt::format("Page {} of {}", page, count);
  if (token == "m/d") return fmt::format("{}/{}", m, d);
  if (token == "m/d/yy") return fmt::format("{}/{}/{:02}", m, d, yy);
  if (token == "d/m/yy") return fmt::format("{}/{}/{:02}", d, m, yy);
  if (token == "m/d/yyyy") return fmt::format("{}/{}/{}", m, d, y);
  if (token == "d/m/yyyy") return fmt::format("{}/{}/{}", d, m, y);
  if (token == "mm/dd/yy") return fmt::format("{:02}/{:02}/{:02}", m, d, yy);
  if (token == "mm/dd/yyyy") return fmt::format("{:02}/{:02}/{}", m, d, y);
  if (token == "dd/mm/yyyy") return fmt::format("{:02}/{:02}/{}", d, m, y);
  if (token == "yyyy-mm-dd") return fmt::format("{}-{:02}-{:02}", y, m, d);
  if (token == "mmmm d, yyyy") return fmt::format("{} {}, {}", month_name(m), d, y);
  return std::nullopt;
}

// The start of the first Bates token in slot order; 1 without one.
std::uint64_t bates_start(const std::array<const std::string*, 6>& slots) {
  for (const std::string* text : slots) {
    const std::size_t open = text->find("<<" + std::string(bates_word));
    if (open == std::string::npos) continue;
    const std::size_t close = text->find(">>", open + 2);
    // An unclosed token ends the search of this slot only; the next slot is still tried.
    if (close == std::string::npos) continue;
    const std::string_view token = std::string_view(*text).substr(open + 2, close - open - 2);
    // Fewer than two "#" means no start field. The first closed token decides, so a start given in
    // a later slot is not looked at.
    if (token.find('#') == std::string_view::npos ||
        token.find('#', token.find('#') + 1) == std::string_view::npos)
      return 1;
    return bates_unsigned(bates_fields(token)[2]).value_or(1);
  }
  return 1;
}

bool blank(std::string_view text) { return folvex_cos::utf8::trim_white_space(text).empty(); }

}  // namespace

// The pointers lead into the settings passed in, so writing through them changes those settings,
// as set_texts does.
std::array<std::string*, 6> slots(HeaderFooter& s) {
  return {&s.header_left, &s.header_center, &s.header_right,
          &s.footer_left, &s.footer_center, &s.footer_right};
}

std::array<const std::string*, 6> slots(const HeaderFooter& s) {
  return {&s.header_left, &s.header_center, &s.header_right,
          &s.footer_left, &s.footer_center, &s.footer_right};
}

std::array<std::string, 6> texts_of(const HeaderFooter& settings) {
  std::array<std::string, 6> out;
  const auto in = slots(settings);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = *in[i];
  return out;
}

void set_texts(HeaderFooter& settings, const std::array<std::string, 6>& texts) {
  const auto out = slots(settings);
  for (std::size_t i = 0; i < texts.size(); ++i) *out[i] = texts[i];
}

// A single pass from left to right: inserted values go straight to the output and are not searched
// for tokens again. On page 3 of 9, "p. <<1>> of <<n>>" gives "p. 3 of 9".
std::string expand(std::string_view text, std::uint32_t page, std::size_t page_count,
                   std::uint64_t bates, const MarkDate& date) {
  std::string out;
  while (true) {
    const std::size_t open = text.find("<<");
    if (open == std::string_view::npos) break;
    out += text.substr(0, open);
    const std::size_t close = text.find(">>", open + 2);
    // Without a closing ">>" the rest, brackets included, is copied unchanged by the last append.
    if (close == std::string_view::npos) {
      text.remove_prefix(open);
      break;
    }
    const std::string_view token = text.substr(open + 2, close - open - 2);
    // An unknown token stays in the text with its brackets.
    if (auto value = token_value(token, page, page_count, bates, date))
      out += *value;
    else
      out += text.substr(open, close + 2 - open);
    text.remove_prefix(close + 2);
  }
  out += text;
  return out;
}

std::expected<void, EditError> add_header_footer(folvex_cos::document::Document& document,
                                                 std::span<const std::uint64_t> pages,
                                                 const HeaderFooter& settings, bool replace,
                                                 const MarkDate& date) {
  const auto records = folvex_model::pages::pages(document);
  if (auto checked = marks_detail::check_pages(records.size(), pages); !checked) return checked;
  const auto texts = slots(settings);
  if (std::all_of(texts.begin(), texts.end(), [](const std::string* t) { return blank(*t); }))
    return std::unexpected(EditError::message_of("type the header or footer text first"));
  // The texts are tested as typed, before expansion, so a character that cannot be drawn is
  // refused before anything changes.
  for (const std::string* text : texts)
    for (const auto& line : marks_detail::mark_lines(*text))
      if (auto refusal = marks_detail::undrawable(line)) return std::unexpected(*refusal);
  const auto margin_ok = [](double m) { return std::isfinite(m) && m >= 0; };
  // Writing the size test as a negated range also refuses NaN. Margins may be zero.
  if (!(settings.size > 0 && settings.size <= 200) || !margin_ok(settings.margin_top) ||
      !margin_ok(settings.margin_bottom) || !margin_ok(settings.margin_left) ||
      !margin_ok(settings.margin_right))
    return std::unexpected(EditError::message_of("invalid font size or margins"));
  const std::uint64_t chosen = pages.size();
  // The last page gets start plus chosen minus 1, hence the test for zero pages, where the
  // subtraction would wrap. A start of 4294967295 allows one page and refuses two.
  if (chosen > 0 && settings.start_number + (chosen - 1) > last_page_number)
    return std::unexpected(EditError::message_of(
        fmt::format("the header start number {} leaves no room for {} pages (page numbers stop "
                    "at {})",
                    settings.start_number, chosen, last_page_number)));
  // Bates numbers would wrap past 64 bits and repeat: refused like page numbers.
  const std::uint64_t bates = bates_start(texts);
  // Comparing with the room left avoids the sum, which could itself wrap.
  if (chosen > 0 && chosen - 1 > last_bates - bates)
    return std::unexpected(EditError::message_of(
        fmt::format("the Bates start number {} leaves no room for {} pages (Bates numbers stop "
                    "at {})",
                    bates, chosen, last_bates)));
  if (replace)
    if (auto removed = remove_marks(document, pages, MarkKind::HeaderFooter); !removed)
      return std::unexpected(removed.error());
  const std::size_t count = records.size();
  const double size = settings.size;
  const double leading = 1.2 * size;
  const std::string colour = rgb(settings.color[0], settings.color[1], settings.color[2]) + "\n";
  const std::string opening = fmt::format("BT\n/QvHelv {} Tf\n", n(size)) + colour;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto page = marks_detail::fresh_page(document, records[pages[i]]);
    const auto [w, h] = page.display_size(document);
    std::string text_part = opening;
    std::string bars;
    for (std::size_t j = 0; j < texts.size(); ++j) {
      if (blank(*texts[j])) continue;
      // The page number follows the position in the chosen list, while the count covers the whole
      // document: with start 5, the second chosen page shows 6.
      const auto lines = marks_detail::mark_lines(
          expand(*texts[j], static_cast<std::uint32_t>(settings.start_number + i), count,
                 bates + i, date));
      const double total = static_cast<double>(lines.size());
      for (std::size_t k = 0; k < lines.size(); ++k) {
        const double width = folvex_fonts::helvetica_width(lines[k], size);
        const double x = j % 3 == 0   ? settings.margin_left
                         : j % 3 == 1 ? (w - width) / 2
                                      : w - settings.margin_right - width;
        const double line = static_cast<double>(k);
        // Header lines run down from the top margin and footer lines stack up from the bottom one.
        // At size 10 with margins of 36 on a page 792 high, header baselines fall at 748 and 736,
        // and a three-line footer's at 60, 48 and 36.
        const double y = j < 3 ? h - settings.margin_top - 0.8 * size - line * leading
                               : settings.margin_bottom + (total - 1 - line) * leading;
        text_part += text_op(lines[k], x, y);
        // Underlines are filled rectangles, and PDF allows no path operators between BT and ET, so
        // they are collected apart and added after ET. At size 10 a bar is 0.6 high; at size 5 the
        // minimum of 0.4 applies.
        if (settings.underline)
          bars += fmt::format("{} {} {} {} re f\n", n(x), n(y - 0.15 * size), n(width),
                              n(std::max(0.06 * size, 0.4)));
      }
    }
    text_part += "ET\n";
    if (!bars.empty()) text_part += colour + bars;
    // The closing EMC and Q must balance what begin opens.
    std::string content =
        begin(MarkKind::HeaderFooter, "Header", view_numbers(page, document)) + text_part +
        "EMC\nQ\n";
    if (auto done = add_resources(document, page, std::nullopt, std::nullopt); !done) return done;
    if (auto done = place_tagged(document, page.id, "HeaderFooter", std::move(content), false);
        !done)
      return done;
  }
  return {};
}

}  // namespace folvex_edit
