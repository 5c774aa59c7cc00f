// The type labels, the avatar's icon and initials, colour keys and the review-state badges.
#include "folvex/ui/comments_panel/labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "folvex/platform/icu.h"

namespace folvex_ui::comments_panel {

namespace {

// Turns a comment's raw fields into what the panel shows: a label, an icon name, avatar initials,
// a colour key or a review badge. The functions share no state and work from constant tables and
// their arguments. Labels and colour keys are also the values the listing sorts, groups and
// filters by, so a change to either alters those as well. Labels stay English here; the panel
// translates them when it draws a heading.
struct Pair {
  std::string_view from, to;
};

constexpr Pair subtype_labels[] = {
    {"Text", "Note"},          {"FreeText", "Text box"},  {"Ink", "Drawing"},
    {"Caret", "Insert text"},  {"Square", "Rectangle"},   {"Circle", "Oval"},
    {"PolyLine", "Polyline"},  {"StrikeOut", "Strikethrough"},
    {"FileAttachment", "Attachment"},
};

constexpr Pair kind_icons[] = {
    {"Text", "message-square-text"}, {"FreeText", "type"},     {"Line", "move-right"},
    {"Square", "square"},            {"Circle", "circle"},     {"Polygon", "pen-tool"},
    {"PolyLine", "pen-tool"},        {"FileAttachment", "paperclip"},
    {"Highlight", "highlighter"},    {"Underline", "underline"}, {"Squiggly", "spline"},
    {"StrikeOut", "strikethrough"},  {"Ink", "pencil"},        {"Stamp", "stamp"},
    {"Caret", "text-select"},        {"Redact", "rectangle-horizontal"},
};

std::string_view look_up(std::span<const Pair> table, std::string_view key,
                         std::string_view otherwise) {
  for (const Pair& p : table)
    if (p.from == key) return p.to;
  return otherwise;
}

// The code point at the start of the text and its length in bytes; a bad byte stands alone.
std::pair<char32_t, std::size_t> first_code_point(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned c = b(0);
  // The lead byte's high bits give the length: 0xE2 shifted right by 4 is 0xE, so n is 3. The text
  // must not be empty, as its first byte is read unchecked.
  std::size_t n = c < 0x80 ? 1 : c >> 5 == 0x6 ? 2 : c >> 4 == 0xE ? 3 : c >> 3 == 0x1E ? 4 : 1;
  if (n > s.size()) n = 1;
  for (std::size_t i = 1; i < n; ++i)
    if (b(i) >> 6 != 0x2) n = 1;
  if (n == 1) return {c, 1};
  // For the bytes E2 82 AC the mask 0x7F >> 3 keeps 0x2, and six bits from each following byte
  // make it 0x82, then 0x20AC.
  char32_t cp = c & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (b(i) & 0x3F);
  return {cp, n};
}

std::uint8_t channel_byte(float v) {
  if (!(v > 0)) return 0;  // NaN and negatives
  // Truncates, so 0.5 becomes 127; the test against 255 keeps infinity and values above 1 out of
  // the cast.
  const double scaled = static_cast<double>(v) * 255.0;
  return scaled >= 255.0 ? 255 : static_cast<std::uint8_t>(scaled);
}

}  // namespace

std::string_view subtype_label(std::string_view subtype) {
  // A subtype without an entry is its own label, so the result may point into the caller's string
  // and must not outlive it.
  return look_up(subtype_labels, subtype, subtype);
}

std::string_view kind_label(const Annotation& a) {
  // The intent goes before the subtype: a FreeText with intent FreeTextCallout reads "Callout",
  // not "Text box".
  if (a.intent) {
    if (*a.intent == "PolygonCloud") return "Cloud";
    if (*a.intent == "FreeTextCallout") return "Callout";
    if (*a.intent == "FreeTextTypeWriter") return "Typewriter";
  }
  return subtype_label(a.subtype);
}

std::string_view kind_icon(std::string_view subtype) {
  return look_up(kind_icons, subtype, "message-square-text");
}

std::string initials(const std::optional<std::string>& author) {
  const std::string_view text = author ? std::string_view(*author) : std::string_view("?");
  std::string letters;
  std::size_t words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size() && words < 2;) {
    const auto [cp, n] = first_code_point(text.substr(i));
    const bool blank = folvex_platform::icu::is_white_space(cp);
    // Only the first code point after a blank counts, so "quick brown fox" gives "QB" and the
    // third word is not reached.
    if (!blank && !in_word) {
      letters.append(text.substr(i, n));
      ++words;
    }
    in_word = !blank;
    i += n;
  }
  // An empty or blank name leaves no letters.
  if (letters.empty()) return "?";
  auto upper = folvex_platform::icu::to_upper(letters);
  return upper ? std::move(*upper) : letters;
}

std::string colour_key(const std::optional<std::array<float, 3>>& colour) {
  if (!colour) return {};
  // Six digits and the closing zero fit: {1, 0.5, 0} gives "FF7F00". The empty key is left to mean
  // no colour.
  char out[8];
  std::snprintf(out, sizeof out, "%02X%02X%02X", channel_byte((*colour)[0]),
                channel_byte((*colour)[1]), channel_byte((*colour)[2]));
  return out;
}

theme::Color painted(const std::array<double, 3>& rgb) {
  const auto byte = [](double v) {
    // std::clamp would hand NaN back unchanged, so it is tested first.
    const double c = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(c * 255.0));
  };
  return {byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), 255};
}

theme::Color avatar_tint(theme::Color c, bool dark) {
  const double luminance = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  // Yellow {255, 255, 0} has a luminance near 237 and becomes {140, 140, 0} on a light theme.
  if (dark || luminance <= 150) return c;
  const auto darker = [](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255.0, v * 0.55));
  };
  return {darker(c.r), darker(c.g), darker(c.b), 255};
}

std::optional<Badge> badge_for(std::string_view status) {
  constexpr theme::Color green{45, 157, 91, 255}, red{211, 47, 47, 255}, grey{142, 142, 142, 255};
  if (status == "Accepted") return Badge{"thumbs-up", green};
  if (status == "Rejected") return Badge{"thumbs-down", red};
  if (status == "Cancelled") return Badge{"circle-x", grey};
  if (status == "Completed") return Badge{"check", green};
  return std::nullopt;
}

}  // namespace folvex_ui::comments_panel
