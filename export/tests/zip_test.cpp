// The ZIP writer, byte by byte and as unzip and zipinfo read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/export/zip.h"
#include "folvex/testing/testing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The top byte is widened first because shifting an int by 24 could reach its sign bit. Nothing
// checks the range, so callers must know that at + 3 lies inside the buffer.
std::uint32_t le32(const Bytes &b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t le16(const Bytes &b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(ExportZip, AnEmptyArchiveIsTheEndRecordAlone) {
  folvex_export::zip::Zip zip;
  const Bytes out = zip.finish();
  // The end record is 22 bytes: its signature, "PK" 05 06, then counts, size, offset and comment
  // length, all zero.
  Bytes expected(22, 0);
  expected[0] = 0x50;
  expected[1] = 0x4B;
  expected[2] = 0x05;
  expected[3] = 0x06;
  EXPECT_EQ(out, expected);
  EXPECT_TRUE(zip.fits());
}

TEST(ExportZip, AStoredEntryCarriesItsCrcAndSizesInBothRecords) {
  EXPECT_EQ(folvex_export::zip::crc32(bytes("abc")), 0x352441C2u);
  EXPECT_EQ(folvex_export::zip::crc32({}), 0u);
  folvex_export::zip::Zip zip;
  zip.add("abc.txt", bytes("abc"), false);
  const Bytes out = zip.finish();
  // The terms are local header, name, data, central header, name and end record, 115 bytes in all.
  // It is fatal because the fixed offsets read below depend on it.
  ASSERT_EQ(out.size(), 30u + 7 + 3 + 46 + 7 + 22);
  EXPECT_EQ(le32(out, 0), 0x04034B50u);
  EXPECT_EQ(le16(out, 6), 0x0800); // UTF-8 names
  EXPECT_EQ(le16(out, 8), 0);      // stored
  // A DOS date holds years since 1980, month and day: 0 x 512 + 1 x 32 + 1 = 0x21, 1 January 1980.
  EXPECT_EQ(le16(out, 12), 0x0021);
  EXPECT_EQ(le32(out, 14), 0x352441C2u);
  EXPECT_EQ(le32(out, 18), 3u);
  EXPECT_EQ(le32(out, 22), 3u);
  // The central directory starts after the local entry: 30 + 7 + 3 = 40.
  const std::size_t central = 40;
  EXPECT_EQ(le32(out, central), 0x02014B50u);
  EXPECT_EQ(le32(out, central + 16), 0x352441C2u);
  EXPECT_EQ(le32(out, central + 20), 3u);
  EXPECT_EQ(le32(out, central + 24), 3u);
  EXPECT_EQ(le32(out, central + 42), 0u);
  const std::size_t end = out.size() - 22;
  EXPECT_EQ(le16(out, end + 10), 1);
  // The directory's size is one header and its name, 46 + 7 = 53; its offset, checked next, is the
  // same 40 as above.
  EXPECT_EQ(le32(out, end + 12), 53u);
  EXPECT_EQ(le32(out, end + 16), 40u);
}

// Entries of both methods, a UTF-8 name and an empty entry, as unzip and zipinfo see them.
TEST(ExportZip, UnzipTestsTheArchiveAndZipinfoShowsMethodsSizesAndOffsets) {
  if (!folvex_testing::require_tool("unzip") || !folvex_testing::require_tool("zipinfo"))
    return;
  std::string text;
  // Highly repetitive text, so that the compression check at the end has a wide margin.
  for (int i = 0; i < 400; ++i)
    text += "<w:p><w:r><w:t>repeated words</w:t></w:r></w:p>";
  // A fresh Zip for each call, so the two results compared below share no state.
  const auto build = [&] {
    folvex_export::zip::Zip zip;
    zip.add("word/document.xml", bytes(text), true);
    // Split so that the "d" of "dia" is not read as part of the hex escape.
    zip.add("word/m\xC3\xA9"
            "dia.bin",
            bytes("abc"), false);
    // Compression is requested with no data at all; the archive must still test clean in unzip.
    zip.add("empty", {}, true);
    return zip.finish();
  };
  const Bytes out = build();
  EXPECT_EQ(out, build()) << "two runs give the same bytes";
  folvex_testing::TempDir dir;
  const auto path = (dir / "t.zip").string();
  folvex_testing::write_file(path, out);
  const auto test = folvex_testing::run_tool({"unzip", "-t", path});
  EXPECT_EQ(test.exit_code, 0) << test.output;
  EXPECT_NE(test.output.find("No errors detected"), std::string::npos) << test.output;
  const auto info = folvex_testing::run_tool({"zipinfo", "-v", path});
  ASSERT_EQ(info.exit_code, 0);
  const std::string &v = info.output;
  EXPECT_NE(v.find("compression method:                             deflated"), std::string::npos)
      << v;
  EXPECT_NE(v.find("compression method:                             none (stored)"),
            std::string::npos);
  EXPECT_NE(
      v.find("uncompressed size:                              " + std::to_string(text.size())),
      std::string::npos);
  EXPECT_NE(v.find("offset of local header from start of archive:   0"), std::string::npos);
  // The second entry follows the first's header (30 + 17 name bytes) and its compressed data.
  const std::size_t second = 30 + 17 + le32(out, 18);
  EXPECT_NE(v.find("offset of local header from start of archive:   " + std::to_string(second)),
            std::string::npos);
  // unzip turns names of archives made on "MS-DOS" (version 20) through the OEM code page
  // whatever the flag says; Python's reader follows the UTF-8 flag.
  const auto names = folvex_testing::run_tool(
      {"/usr/bin/python3", "-c",
       "import sys, zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): "
       "sys.stdout.buffer.write(i.filename.encode() + b'|')",
       path});
  EXPECT_EQ(names.output, "word/document.xml|word/m\xC3\xA9"
                          "dia.bin|empty|");
  // Bit 11 of the flags marks the name as UTF-8.
  EXPECT_EQ(le16(out, second + 6), 0x0800);
  // The deflated entry is much smaller than its text.
  EXPECT_LT(le32(out, 18), text.size() / 10);
}

TEST(ExportZip, MoreEntriesThanTheCountHoldsAreReported) {
  folvex_export::zip::Zip zip;
  // Exactly max_entries entries still fit. The one added after the loop is accepted by add without
  // a result, so callers learn of the overflow from fits().
  for (std::uint64_t i = 0; i < folvex_export::zip::max_entries; ++i)
    zip.add("a", {}, false);
  EXPECT_TRUE(zip.fits());
  zip.add("a", {}, false);
  EXPECT_FALSE(zip.fits());
}

} // namespace
