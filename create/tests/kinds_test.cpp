// What kind of file an input is, and how text files decode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/create/create.h"

namespace kinds_test {

using folvex_create::SourceKind;

// Each char is converted to an unsigned byte, so '\xFF' arrives as 255.
std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// A signature in the bytes decides before the name does: "%PDF-" in a.txt is a PDF, while "%PDF",
// one byte short, falls back to the name and is text. The name "p" has no extension, so those
// cases rest on the bytes alone. Extensions match in any case and need their dot: ".txt" counts,
// "txt" does not.
TEST(SourceKind, SignaturesThenNames) {
  // With 1019 bytes in front, the five bytes of "%PDF-" end exactly at byte 1024 and are found;
  // with 1020 they end one byte past it and are not.
  std::string junk_1019(1019, 'x');
  std::string junk_1020(1020, 'x');
  // The four bytes at offset 14 are the info header's size, little-endian: 40 here is accepted, 64
  // below is not.
  std::string bmp40 = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) + "xxxx";
  std::string bmp64 = "BM" + std::string(12, '\0') + std::string("\x40\0\0\0", 4) + "xxxx";
  struct Case {
    std::string name, bytes;
    std::optional<SourceKind> kind;
  } cases[] = {
      {"a.bin", junk_1019 + "%PDF-1.7", SourceKind::Pdf},
      {"a.bin", junk_1020 + "%PDF-1.7", std::nullopt},
      {"a.txt", "%PDF-", SourceKind::Pdf},
      {"a.txt", "%PDF", SourceKind::Text},
      {"x.txt", "\x89PNG\r\n\x1a\nrest", SourceKind::Image},
      {"p", "\xFF\xD8", SourceKind::Image},
      {"p", std::string("II*\0", 4), SourceKind::Image},
      {"p", std::string("MM\0*", 4), SourceKind::Image},
      {"p", "GIF8", SourceKind::Image},
      {"p", "\xFF\x4F\xFF\x51", SourceKind::Image},
      {"p", std::string("\0\0\0\x0CjP  \r\n\x87\n", 12), SourceKind::Image},
      {"p", bmp40, SourceKind::Image},
      {"p", bmp64, std::nullopt},
      {"README.TXT", "hello", SourceKind::Text},
      {"notes.Text", "hello", SourceKind::Text},
      {"a.tx", "hello", std::nullopt},
      {"txt", "hello", std::nullopt},
      {".txt", "hello", SourceKind::Text},
      {"", "hello", std::nullopt},
  };
  for (const auto &c : cases) {
    // The size tells the two a.bin cases apart, 1027 against 1028 bytes.
    SCOPED_TRACE(c.name + " / " + std::to_string(c.bytes.size()) + " bytes");
    const auto b = bytes_of(c.bytes);
    EXPECT_EQ(folvex_create::source_kind(c.name, b), c.kind);
  }
}

// Bytes that are not valid UTF-8 fall back to a code page: 0xFD alone reads as the Turkish ı, but
// a 0xE1 beside it turns the same byte into ý.
TEST(DecodeText, ByteOrderMarksUtf8AndWindowsCodePages) {
  struct Case {
    // Inputs with zero bytes are built with an explicit length, since a plain literal would end at
    // the first one.
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"\xFF\xFE", ""},
      {"\xEF\xBB\xBFh\xC3\xA9", "h\xC3\xA9"},
      {std::string("\xFF\xFEh\0i\0", 6), "hi"},
      {std::string("\xFE\xFF\0h\0i", 6), "hi"},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::string("\xFF\xFE\x3D\xD8", 4), "\xEF\xBF\xBD"},             // a lone high surrogate
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xC7" "a", "\xC3\x87" "a"},                                      // Windows-1252: Ç a
      {"k\xFDz", "k\xC4\xB1z"},                                          // Windows-1254: ı
      {"k\xFDz \xE1", "k\xC3\xBDz \xC3\xA1"},                            // an á: 1252 after all
      {"\x80\x9F", "\xE2\x82\xAC\xC5\xB8"},                              // € Ÿ
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(folvex_create::decode_text(bytes_of(c.bytes)), c.text);
  }
}

} // namespace kinds_test
