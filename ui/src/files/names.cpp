// Names of result files: safe stems, base names, split part names and the one-name check.
#include "folvex/ui/files/names.h"

#include <fmt/format.h>

#include <set>

#include "folvex/platform/icu_chars.h"
#include "base/utf8.h"

namespace folvex_ui::files {

namespace {

// Setting bit 0x20 turns an ASCII capital into its small letter, so 'P' (0x50) compares as 'p'
// (0x70). The full stop is compared as it is.
bool ends_with_pdf_any_case(std::string_view s) {
  if (s.size() < 4) return false;
  const std::string_view tail = s.substr(s.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'p' && (tail[2] | 0x20) == 'd' &&
         (tail[3] | 0x20) == 'f';
}

bool forbidden_in_name(char32_t c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
      return true;
    default: return false;
  }
}

// At most `limit` bytes, cut back to the start of a character.
std::string_view cut_at_boundary(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s;
  // Looks at the first byte dropped: if it continues a character, the cut would split that
  // character. With limit 4, "abcé" has five bytes and the fifth is a continuation, so the result
  // is "abc".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

std::string_view trim_leading_white_space(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto d = utf8::decode_at(s, pos);
    if (!utf8::is_white_space(d.c)) break;
    pos += d.length;
  }
  return s.substr(pos);
}

// The names the system reserves for devices, whatever follows their first full stop.
bool reserved_device_name(std::string_view stem) {
  // With no full stop, find gives npos and substr takes the whole stem.
  const std::string_view head = stem.substr(0, stem.find('.'));
  std::string up(head);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (up == "CON" || up == "PRN" || up == "AUX" || up == "NUL") return true;
  // COM1 to COM9 and LPT1 to LPT9 match; COM0 and COM10 do not.
  return up.size() == 4 && (up.starts_with("COM") || up.starts_with("LPT")) && up[3] >= '1' &&
         up[3] <= '9';
}

std::string lower_case(std::string_view s) {
  std::u32string out;
  for (const char32_t c : utf8::decode(s)) out += folvex_platform::icu::lower_mapping(c);
  return utf8::encode(out);
}

}  // namespace

// Turns typed text into a stem without the .pdf ending: " a/b.PDF " gives "a_b". The result can be
// empty, as for ".pdf" alone, so the caller must allow for that.
std::string file_stem_from_user(std::string_view text) {
  std::string_view trimmed = utf8::trim_white_space(text);
  if (trimmed.size() > 3 && ends_with_pdf_any_case(trimmed)) trimmed.remove_suffix(4);
  std::string safe;
  for (const char32_t c : utf8::decode(trimmed)) {
    if (forbidden_in_name(c)) safe.push_back('_');
    else utf8::append(safe, c);
  }
  // Trimming follows the cut, since cutting can leave a space or full stop at the end.
  std::string_view stem = utf8::trim_white_space(cut_at_boundary(safe, max_stem_bytes));
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.remove_suffix(1);
  stem = trim_leading_white_space(stem);
  // Checked last because trimming can uncover a reserved name: "con ." becomes "con" and then
  // "_con".
  if (reserved_device_name(stem)) return fmt::format("_{}", stem);
  return std::string(stem);
}

std::string base_name(std::string_view document_name) {
  // Just these two spellings are removed; "a.Pdf" keeps its ending.
  if (document_name.ends_with(".pdf") || document_name.ends_with(".PDF"))
    document_name.remove_suffix(4);
  return std::string(document_name);
}

// Cuts at the last full stop: "a.tar.gz" gives "a.tar", and ".png" gives an empty name.
std::string source_name(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  return std::string(dot == std::string_view::npos ? file_name : file_name.substr(0, dot));
}

std::string chosen_name(std::string_view last_component) {
  if (last_component.empty()) return "file.pdf";
  return utf8::lossy(last_component);
}

// Gives a name that stays one path component: "a/b" becomes "a_b". Empty, "." and ".." are
// refused, as they name no file of their own.
std::optional<std::string> single_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::string out(name);
  for (char& c : out)
    if (c == '/' || c == '\0') c = '_';
  return out;
}

std::string title_for_name(std::string_view title) {
  std::string out;
  for (const char32_t c : utf8::decode(title)) {
    const bool kept = folvex_platform::icu::is_alphanumeric(c) || c == ' ' || c == '-' ||
                      c == '_' || c == '.' || c == ',' || c == '(' || c == ')';
    if (kept) utf8::append(out, c);
    else out.push_back('_');
  }
  return out;
}

// Returns one name per part, in the order of the parts, and no two are equal when case is ignored.
std::vector<std::string> split_part_names(std::string_view base,
                                          std::span<const folvex_engine::SplitPart> parts,
                                          std::span<const folvex_engine::BookmarkSplit> bookmarks) {
  std::vector<std::string> names;
  std::set<std::string> taken;  // lower-cased
  for (const auto& part : parts) {
    std::string name;
    for (const auto& mark : bookmarks) {
      // Bookmark pages count from 0 and part pages from 1, so a mark on page 4 names the part
      // starting at 5. The first match in the list wins.
      if (mark.page + 1 != part.first) continue;
      name = fmt::format("{} - {}.pdf", base, title_for_name(mark.title));
      break;
    }
    if (name.empty()) {
      name = part.first == part.last
                 ? fmt::format("{} (page {}).pdf", base, part.first)
                 : fmt::format("{} (pages {}-{}).pdf", base, part.first, part.last);
    }
    if (taken.contains(lower_case(name))) {
      // Both ways of making a name end it in ".pdf", so four bytes can be taken off.
      const std::string_view stem = std::string_view(name).substr(0, name.size() - 4);
      // Numbering starts at 2: a second "R - Intro.pdf" becomes "R - Intro (2).pdf". Each
      // candidate is checked too, because a bookmark title may already have produced that name.
      for (std::size_t n = 2;; ++n) {
        std::string next = fmt::format("{} ({}).pdf", stem, n);
        if (!taken.contains(lower_case(next))) {
          name = std::move(next);
          break;
        }
      }
    }
    // Must come before the move below, which leaves name without its text.
    taken.insert(lower_case(name));
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace folvex_ui::files
