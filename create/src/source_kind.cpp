// Telling PDFs, pictures and text files apart, and the error's display form.
#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "folvex/create/create.h"

namespace folvex_create {
namespace {

constexpr std::size_t header_window = 1024;  // a PDF header may follow junk up to here

bool begins(std::span<const std::uint8_t> b, std::string_view sig) {
  return b.size() >= sig.size() && std::memcmp(b.data(), sig.data(), sig.size()) == 0;
}

std::uint32_t le32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

bool has_pdf_header(std::span<const std::uint8_t> b) {
  if (b.size() <= 4) return false;
  // The whole mark must lie inside the window: 1019 is the last offset found, as 1019 + 5 = 1024.
  const std::string_view head(reinterpret_cast<const char *>(b.data()),
                              std::min(b.size(), header_window));
  return head.find("%PDF-") != std::string_view::npos;
}

bool is_picture(std::span<const std::uint8_t> b) {
  using namespace std::string_view_literals;
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) return true;
  // The sv suffix keeps NUL bytes in these signatures; a plain literal would be cut at the first
  // one.
  if (begins(b, "\x89PNG\r\n\x1a\n"sv)) return true;
  if (begins(b, "II*\0"sv) || begins(b, "MM\0*"sv) || begins(b, "GIF8"sv) ||
      begins(b, "\xFF\x4F\xFF\x51"sv))
    return true;
  if (begins(b, "\0\0\0\x0CjP  \r\n\x87\n"sv)) return true;
  // Two letters are weak evidence, since text can start with BM, so the header size at bytes 14 …
  // 17 must also be a known one.
  if (b.size() > 17 && begins(b, "BM"sv)) {
    static constexpr std::array<std::uint32_t, 6> headers{12, 40, 52, 56, 108, 124};
    return std::ranges::find(headers, le32_at(b, 14)) != headers.end();
  }
  return false;
}

} // namespace

std::string CreateError::text() const {
  return form == Form::Input ? fmt::format("{}: {}", name, message) : message;
}

// Content decides before the name: a PNG called notes.txt is an image. Text is recognised by its
// ending alone, and anything else gives nullopt.
std::optional<SourceKind> source_kind(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (has_pdf_header(bytes)) return SourceKind::Pdf;
  if (is_picture(bytes)) return SourceKind::Image;
  std::string lower(name);
  // Folds ASCII letters alone, so the result does not depend on the locale.
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower.ends_with(".txt") || lower.ends_with(".text")) return SourceKind::Text;
  return std::nullopt;
}

} // namespace folvex_create
