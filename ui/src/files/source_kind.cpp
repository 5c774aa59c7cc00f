// Telling PDF, image and text files apart by their first bytes, then by their names.
#include "folvex/ui/files/source_kind.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/text_util.h"

namespace folvex_create {

namespace {
constexpr std::size_t pdf_header_window = 1024;  // where readers look for the header

// The size is tested first because `std::equal` reads as many bytes as the signature has. The cast
// matters where `char` is signed: a signature byte such as 0xFF would otherwise be negative and
// never match.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view sig) {
  return bytes.size() >= sig.size() &&
         std::equal(sig.begin(), sig.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}
}  // namespace

// Content goes before the name, so a PDF called "scan.png" is still a PDF. The name decides only
// when no signature fits, and without a known extension the answer is empty.
std::optional<SourceKind> source_kind(std::string_view name, std::span<const std::uint8_t> bytes) {
  // The header may stand anywhere in the window but must lie wholly inside it. Taking the smaller
  // size keeps `first` within a short file.
  const auto window = bytes.first(std::min(bytes.size(), pdf_header_window));
  constexpr std::string_view pdf = "%PDF-";
  if (std::search(window.begin(), window.end(), pdf.begin(), pdf.end(),
                  [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); }) !=
      window.end()) {
    return SourceKind::Pdf;
  }
  using namespace std::string_view_literals;
  // The `sv` suffix keeps the zero bytes inside the signatures. As plain C strings they would end
  // at the first zero, and the one that begins with zeros would become empty and match every file.
  for (const auto sig : {"\xFF\xD8\xFF"sv, "\x89PNG\r\n\x1A\n"sv, "II*\0"sv, "MM\0*"sv, "GIF87a"sv,
                         "GIF89a"sv, "\0\0\0\x0CjP  \r\n\x87\n"sv, "\xFF\x4F\xFF\x51"sv, "BM"sv}) {
    if (starts_with(bytes, sig)) return SourceKind::Image;
  }
  // The extension is what follows the last dot, compared without regard to case. A name without a
  // dot has none, and one that ends in a dot has an empty one that matches nothing.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto ext = name.substr(dot + 1);
  for (const auto e : {"txt"sv, "text"sv}) {
    if (folvex_ui::text::equals_ascii_nocase(ext, e)) return SourceKind::Text;
  }
  for (const auto e : {"png"sv, "jpg"sv, "jpeg"sv, "tif"sv, "tiff"sv, "gif"sv, "bmp"sv, "jp2"sv,
                       "j2k"sv, "jpx"sv}) {
    if (folvex_ui::text::equals_ascii_nocase(ext, e)) return SourceKind::Image;
  }
  return std::nullopt;
}

}  // namespace folvex_create
