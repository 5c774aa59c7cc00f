// The page marks dialog's rules without drawing: the tokens, the preview texts, when OK may be
// pressed and the edit it makes.
#include <algorithm>
#include <cmath>

#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/marks_ui/marks.h"

namespace folvex_ui::marks_ui {

namespace {

// Holds the dialog's decisions as plain functions on the draft and its texts. The insert functions
// add a token to the box that last had the keyboard, while find_bates, bates_token and set_bates
// read a Bates token, write it out and put it back in place. The preview gets its strings from
// preview_text and watermark_preview. something_to_apply decides whether there is anything for OK
// to do, edit_for turns the draft into the engine's edit, and done_text words the message for such
// an edit.
constexpr std::string_view blanks = " \t\r\n\f\v";
constexpr std::string_view watermark_hint = "CONFIDENTIAL";

// The clamp keeps a focus past the last slot from indexing outside the six texts.
void append_token(MarksDraft& d, std::string_view token) {
  const auto texts = folvex_edit::slots(d.hf);
  *texts[std::min(d.focus, texts.size() - 1)] += token;
}

// The file as the edit carries it: only when the source is a chosen file.
std::optional<folvex_engine::MarkFile> source_of(const MarksDraft& d) {
  if (!d.from_file || !d.file) return std::nullopt;
  // The dialog counts pages from 1 and the edit from 0. Raising the page to at least 1 first keeps
  // a 0 from wrapping round to a huge index.
  return folvex_engine::MarkFile{d.file->name, d.file->bytes,
                                 std::max<std::size_t>(d.file_page, 1) - 1};
}

// Has no "#" at its end, so a bare <<Bates Number>> is found as well and takes the default digits
// and start.
constexpr std::string_view bates_open = "<<Bates Number";

// A field of a token read as a whole number; none when it is empty or not all digits.
std::optional<std::uint64_t> whole_number(std::string_view field, std::uint64_t most) {
  if (field.starts_with('+')) field.remove_prefix(1);
  // 18 digits always fit in 64 bits, so the sum below cannot overflow. A longer field counts as
  // unreadable and gets the caller's default, while a readable one above most is lowered to it.
  if (field.empty() || field.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return std::min(value, most);
}

// These characters separate the fields or close the token. Left in a prefix, they would shift the
// fields after it or end the token early when it is read again.
std::string without_field_ends(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != '#' && c != '<' && c != '>') out += c;
  return out;
}

}  // namespace

std::optional<BatesToken> find_bates(const folvex_edit::HeaderFooter& hf) {
  const auto texts = folvex_edit::slots(hf);
  for (std::size_t slot = 0; slot < texts.size(); ++slot) {
    const std::string& text = *texts[slot];
    const std::size_t at = text.find(bates_open);
    if (at == std::string::npos) continue;
    const std::size_t end = text.find(">>", at + bates_open.size());
    // A token that is never closed is passed over, and the search goes on in the next slot.
    if (end == std::string::npos) continue;
    // The length covers both pairs of brackets, so that set_bates replaces the whole token:
    // <<Bates Number#6#1##>> has its end at 20 and a length of 22.
    BatesToken token{slot, at, end + 2 - at, {}};
    // "Bates Number#digits#start#prefix#suffix": the fields after the first "#".
    std::array<std::string_view, 5> fields{};
    std::string_view inside = std::string_view(text).substr(at + 2, end - at - 2);
    // Fields that are missing stay empty, and anything after a fifth one is dropped.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::size_t cut = inside.find('#');
      fields[i] = inside.substr(0, cut);
      if (cut == std::string_view::npos) break;
      inside.remove_prefix(cut + 1);
    }
    // A missing or unreadable count of digits becomes 6, and a 0 is raised to 1.
    token.number.digits = static_cast<std::size_t>(
        std::max<std::uint64_t>(whole_number(fields[1], max_bates_digits).value_or(6), 1));
    token.number.start = whole_number(fields[2], max_bates_start).value_or(1);
    token.number.prefix = std::string(fields[3]);
    token.number.suffix = std::string(fields[4]);
    return token;
  }
  return std::nullopt;
}

// Limits the numbers again, since a BatesNumber may come from the dialog and not from find_bates.
// bates_row also compares two of these strings to see whether anything changed. Digits 6, start 12
// and prefix A#B give <<Bates Number#6#12#AB#>>.
std::string bates_token(const BatesNumber& n) {
  return "<<Bates Number#" + std::to_string(std::clamp<std::size_t>(n.digits, 1, max_bates_digits)) +
         "#" + std::to_string(std::clamp<std::uint64_t>(n.start, 1, max_bates_start)) + "#" +
         without_field_ends(n.prefix) + "#" + without_field_ends(n.suffix) + ">>";
}

// Looks the token up afresh, because a position found earlier is stale once its text has been
// edited. Returns false and changes nothing when there is none.
bool set_bates(folvex_edit::HeaderFooter& hf, const BatesNumber& number) {
  const auto token = find_bates(hf);
  if (!token) return false;
  folvex_edit::slots(hf)[token->slot]->replace(token->at, token->length, bates_token(number));
  return true;
}

bool add_bates_placeholder(MarksDraft& draft) {
  // Set before the search, so the right footer box has the focus even when a token already exists
  // and false is returned.
  draft.focus = right_footer;
  for (const std::string* text : folvex_edit::slots(draft.hf))
    if (text->find("<<Bates") != std::string::npos) return false;
  *folvex_edit::slots(draft.hf)[right_footer] = std::string(bates_placeholder);
  return true;
}

void insert_page_number(MarksDraft& draft) {
  // The token goes in with its brackets; token_face takes them off only for the list.
  append_token(draft, page_tokens[std::min(draft.page_format, page_tokens.size() - 1)]);
}

void insert_date(MarksDraft& draft) {
  append_token(draft, date_tokens[std::min(draft.date_format, date_tokens.size() - 1)]);
}

std::string_view token_face(std::string_view token) {
  while (token.starts_with('<')) token.remove_prefix(1);
  while (token.ends_with('>')) token.remove_suffix(1);
  return token;
}

std::string preview_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A Bates token shows the number it gives the first page, as the marks will.
    if (text.substr(i).starts_with(bates_open)) {
      if (const std::size_t end = text.find(">>", i); end != std::string_view::npos) {
        folvex_edit::HeaderFooter one;
        // Put alone in an empty set of slots, the token can be read by find_bates, which returns
        // the first one it meets.
        one.header_left = std::string(text.substr(i, end + 2 - i));
        const auto token = find_bates(one);
        const std::uint64_t first = token ? token->number.start : 1;
        out += folvex_edit::expand(one.header_left, 1, 1, first, folvex_edit::MarkDate{});
        // Stops on the second closing bracket; the loop's own step then moves past it.
        i = end + 1;
        continue;
      }
    }
    // Brackets vanish only in equal pairs, so <<1>> of <<n>> shows as 1 of n while a single <
    // stays.
    const bool pair = i + 1 < text.size() && text[i] == text[i + 1] &&
                      (text[i] == '<' || text[i] == '>');
    if (pair) {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

bool has_text(std::string_view text) { return text.find_first_not_of(blanks) != text.npos; }

// Trims blanks at both ends and keeps those inside. Two spaces, DRAFT and a line break give first
// 2 and last 6, so five characters remain. Blank text shows the hint, though something_to_apply
// still refuses it.
std::string watermark_preview(std::string_view text) {
  const auto first = text.find_first_not_of(blanks);
  if (first == text.npos) return std::string(watermark_hint);
  const auto last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

bool something_to_apply(const MarksDraft& d, MarksKind kind) {
  switch (kind) {
    case MarksKind::HeaderFooter:
      return std::ranges::any_of(folvex_edit::slots(d.hf), [](const std::string* t) { return has_text(*t); });
    case MarksKind::Watermark: return d.from_file ? d.file.has_value() : has_text(d.watermark.text);
    // A colour is always enough for a background; a file source needs a chosen file.
    case MarksKind::Background: return !d.from_file || d.file.has_value();
  }
  return false;
}

bool is_pdf(const folvex_cos::bytes::SharedBuffer& bytes) {
  if (!bytes || bytes->size() < 4) return false;
  const auto* b = bytes->data();
  return b[0] == '%' && b[1] == 'P' && b[2] == 'D' && b[3] == 'F';
}

// Rounds to the two decimals the field shows. The section writes a margin back only when its field
// changes, so showing one does not round the stored points.
double margin_inches(double points) { return std::round(points / points_per_inch * 100) / 100; }

double margin_points(double inches) { return inches * points_per_inch; }

folvex_engine::Edit edit_for(const MarksDraft& d, MarksKind kind, std::size_t page_count) {
  namespace ed = folvex_engine::edits;
  const std::vector<std::size_t> chosen = d.range.pages(page_count);
  const folvex_engine::PageList pages(chosen.begin(), chosen.end());
  switch (kind) {
    case MarksKind::Watermark: {
      ed::Watermark edit{pages, d.watermark, source_of(d), d.update};
      // Only the edit's copy gets the 0 that means fit; the draft keeps its size for when fit is
      // switched off.
      if (d.fit) edit.settings.size = 0;
      return folvex_engine::Edit{std::move(edit)};
    }
    case MarksKind::Background:
      return folvex_engine::Edit{ed::Background{pages, source_of(d), d.background, d.update}};
    case MarksKind::HeaderFooter: break;
  }
  return folvex_engine::Edit{ed::HeaderFooter{pages, d.hf, d.update}};
}

namespace {

// Works for any edit with pages and update. The count is that of the pages in the edit, and a
// single page has its own phrase so that it can be translated separately.
template <typename Mark>
std::string said_of(const Mark& mark, std::string_view added, std::string_view updated) {
  const std::size_t n = mark.pages.size();
  const std::string pages = n == 1 ? std::string(i18n::t("1 page"))
                                   : i18n::fmt(i18n::t("{n} pages"), {{"n", std::to_string(n)}});
  return i18n::fmt(i18n::t(mark.update ? updated : added), {{"pages", pages}});
}

}  // namespace

std::string done_text(const folvex_engine::Edit& edit) {
  namespace ed = folvex_engine::edits;
  if (const auto* w = std::get_if<ed::Watermark>(&edit.value))
    return said_of(*w, "Added the watermark to {pages}", "Updated the watermark on {pages}");
  if (const auto* b = std::get_if<ed::Background>(&edit.value))
    return said_of(*b, "Added the background to {pages}", "Updated the background on {pages}");
  if (const auto* h = std::get_if<ed::HeaderFooter>(&edit.value))
    return said_of(*h, "Added the header and footer to {pages}",
                   "Updated the header and footer on {pages}");
  // An edit of another kind gets an empty text.
  return {};
}

}  // namespace folvex_ui::marks_ui
