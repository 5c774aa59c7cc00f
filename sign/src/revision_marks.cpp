// The revisions of a file as its bytes show them: each ends with "startxref", the offset of its
// cross-reference section and "%%EOF".
#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "validate_steps.h"

namespace folvex_sign::pdf::validate_steps {
namespace {

bool marks_blank(std::uint8_t c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

std::size_t marks_skip_blank(ByteView bytes, std::size_t at) {
  while (at < bytes.size() && marks_blank(bytes[at]))
    ++at;
  return at;
}

bool marks_at(ByteView bytes, std::size_t at, std::string_view word) {
  return at <= bytes.size() && bytes.size() - at >= word.size() &&
         std::equal(word.begin(), word.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// A classic table ("xref") or a cross-reference stream's object header ("12 0 obj").
bool marks_section_at(ByteView bytes, std::size_t at) {
  if (marks_at(bytes, at, "xref"))
    return true;
  std::size_t p = at;
  for (int part = 0; part < 2; ++part) {
    const std::size_t digits = p;
    while (p < bytes.size() && std::isdigit(bytes[p]))
      ++p;
    if (p == digits)
      return false;
    const std::size_t after = marks_skip_blank(bytes, p);
    if (after == p)
      return false;
    p = after;
  }
  return marks_at(bytes, p, "obj");
}

constexpr std::string_view marks_keyword = "startxref";

// Where "%PDF-" starts, within the first KiB: offsets may count from there.
std::size_t marks_header(ByteView bytes) {
  constexpr std::string_view header = "%PDF-";
  const auto window = bytes.first(std::min<std::size_t>(bytes.size(), 1024));
  const auto found = std::search(window.begin(), window.end(), header.begin(), header.end());
  return found == window.end() ? 0 : static_cast<std::size_t>(found - window.begin());
}

// Just past the "%%EOF" of the mark whose "startxref" begins at start (or the end of the bytes
// when only blanks follow its offset, as some writers leave the marker out); none when no section
// stands at the offset it names.
std::optional<std::size_t> marks_end(ByteView bytes, std::size_t start) {
  constexpr std::string_view eof = "%%EOF";
  std::size_t p = marks_skip_blank(bytes, start + marks_keyword.size());
  std::size_t offset = 0;
  const std::size_t digits = p;
  while (p < bytes.size() && std::isdigit(bytes[p]) && p - digits < 19)
    offset = offset * 10 + (bytes[p++] - '0');
  if (p == digits)
    return std::nullopt;
  const std::size_t header = marks_header(bytes);
  const bool section =
      (offset < start && marks_section_at(bytes, offset)) ||
      (header > 0 && offset + header < start && marks_section_at(bytes, offset + header));
  if (!section)
    return std::nullopt;
  p = marks_skip_blank(bytes, p);
  if (marks_at(bytes, p, eof))
    return p + eof.size();
  if (p == bytes.size())
    return p;
  return std::nullopt;
}

} // namespace

std::vector<std::size_t> revision_marks(ByteView bytes) {
  std::vector<std::size_t> out;
  auto from = bytes.begin();
  while (true) {
    const auto found = std::search(from, bytes.end(), marks_keyword.begin(), marks_keyword.end());
    if (found == bytes.end())
      break;
    from = found + static_cast<std::ptrdiff_t>(marks_keyword.size());
    if (const auto end = marks_end(bytes, static_cast<std::size_t>(found - bytes.begin())))
      out.push_back(*end);
  }
  return out;
}

std::optional<std::size_t> last_revision_mark(ByteView bytes) {
  // From the end: what follows the last mark is usually a line break, so this reads little.
  auto until = bytes.end();
  while (true) {
    const auto found =
        std::find_end(bytes.begin(), until, marks_keyword.begin(), marks_keyword.end());
    if (found == until)
      return std::nullopt;
    if (const auto end = marks_end(bytes, static_cast<std::size_t>(found - bytes.begin())))
      return end;
    until = found;
  }
}

} // namespace folvex_sign::pdf::validate_steps
