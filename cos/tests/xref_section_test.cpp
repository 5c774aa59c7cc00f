// Reading one cross-reference section: classic tables and cross-reference streams, with their
// bounds and their errors.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "document_test_util.h"

namespace folvex_cos_tests {
namespace {

using folvex_cos::document::XrefEntry;
using folvex_cos::document::XrefMap;

// One row of the case tables that check() runs. With `error` set, the read has to fail with
// exactly that text and `entries` is not looked at, so the {} in failing rows claims nothing about
// the map. With `error` empty, the map has to equal `entries`.
struct SectionCase {
  const char* name;
  std::string section;               // the bytes, read at offset 0
  std::optional<std::string> error;  // the Syntax message when the section fails
  XrefMap entries;                   // what a successful read leaves in the map
};

// Reads one case into a fresh map, with the decode limit at its maximum so that only the section's
// own bytes can make the read fail. It returns void because ASSERT_* leaves the function it stands
// in: a failed case ends here and the caller's loop goes on to the next one.
void check(const SectionCase& c) {
  SCOPED_TRACE(c.name);
  // The length comes from the string's size, so zero bytes inside binary rows do not cut the input
  // short. The span points into `c.section`, which has to outlive the read.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.section.data()),
                                            c.section.size());
  XrefMap entries;
  auto read = Document::read_section(bytes, folvex_cos::document::max_stream_limit, 0, entries);
  if (c.error) {
    ASSERT_FALSE(read.has_value());
    // The kind is fixed here, so an expected failure of another kind, such as the Decode error of
    // the limit test below, cannot be written as a SectionCase.
    EXPECT_EQ(read.error().kind, folvex_cos::CosError::Kind::Syntax);
    EXPECT_EQ(read.error().text, *c.error);
    return;
  }
  ASSERT_TRUE(read.has_value()) << read.error().message();
  // The whole maps are compared: a surplus entry fails the case just as a missing or wrong one
  // does.
  EXPECT_EQ(entries, c.entries);
}

TEST(XrefTableTest, ReadsRowsAndRejectsBadOnes) {
  // A subsection header gives the first number and the count, and a row uses up its number even
  // when it leaves no entry: in "0 3" the row with offset 0 belongs to object 1, and the third row
  // still goes to object 2. The range cases sit on either side of the 32-bit edge: "4294967290 10"
  // would end at 4294967299 and is refused, while "4294967295 1" ends exactly on the last number.
  // Generations behave in two ways: 70000 is cut to 65535, but 99999999999 does not fit 32 bits
  // and reads as 0.
  const std::vector<SectionCase> cases = {
      {"offset 0 in use gives no entry",
       "xref\n0 3\n0000000000 65535 f \n0000000000 00000 n \n0000000017 00002 n \ntrailer\n<<>>",
       std::nullopt,
       {{0, XrefEntry::free(65535)}, {2, XrefEntry::in_file(2, 17)}}},
      {"type x", "xref\n0 1\n0000000010 00000 x \ntrailer\n<<>>", "bad xref entry", {}},
      {"type nn", "xref\n0 1\n0000000010 00000 nn\ntrailer\n<<>>", "bad xref entry", {}},
      {"missing type at the end", "xref\n0 1\n0000000010 00000", "bad xref entry", {}},
      {"n with an unreadable offset",
       "xref\n0 1\n00000000x0 00000 n \ntrailer\n<<>>",
       "bad xref entry",
       {}},
      {"f with an unreadable offset is still free",
       "xref\n3 1\nzzzz 00007 f \ntrailer\n<<>>",
       std::nullopt,
       {{3, XrefEntry::free(7)}}},
      {"count above ten million",
       "xref\n0 10000001\ntrailer\n<<>>",
       "invalid xref object range",
       {}},
      {"range past the last number",
       "xref\n4294967290 10\ntrailer\n<<>>",
       "invalid xref object range",
       {}},
      {"range ending at the last number",
       "xref\n4294967295 1\n0000000009 00000 n \ntrailer\n<<>>",
       std::nullopt,
       {{4294967295u, XrefEntry::in_file(0, 9)}}},
      {"negative first number",
       "xref\n-1 1\n0000000009 00000 n \ntrailer\n<<>>",
       "invalid xref object range",
       {}},
      {"header that is not two integers", "xref\n0 1.5\n", "bad xref subsection header", {}},
      {"no trailer", "xref\n0 1\n0000000000 65535 f \n", "bad xref subsection header", {}},
      {"first row for a number wins",
       "xref\n5 1\n0000000100 00000 n \n5 1\n0000000200 00000 n \ntrailer\n<<>>",
       std::nullopt,
       {{5, XrefEntry::in_file(0, 100)}}},
      {"table without subsections", "xref\ntrailer\n<< /Size 1 >>", std::nullopt, {}},
      {"generation capped, too large for 32 bits gives 0",
       "xref\n1 2\n0000000010 70000 n \n0000000020 99999999999 n \ntrailer\n<<>>",
       std::nullopt,
       {{1, XrefEntry::in_file(65535, 10)}, {2, XrefEntry::in_file(0, 20)}}},
      {"offset with a plus, rows with odd spacing and comments",
       "xref % a comment\n7 2\n+12 0 n\r\n  34   1 n\ntrailer<<>>",
       std::nullopt,
       {{7, XrefEntry::in_file(0, 12)}, {8, XrefEntry::in_file(1, 34)}}},
      {"rows laid out as writers do, with each end of line the format allows",
       "xref\n0 4\n0000000000 65535 f\r\n0000000015 00000 n \n0000000042 00003 n \r"
       "0001234567 00000 n\n\ntrailer\n<<>>",
       std::nullopt,
       {{0, XrefEntry::free(65535)},
        {1, XrefEntry::in_file(0, 15)},
        {2, XrefEntry::in_file(3, 42)},
        {3, XrefEntry::in_file(0, 1234567)}}},
      {"a row of standard width whose type runs on",
       "xref\n0 1\n0000000010 00000 nx\ntrailer\n<<>>",
       "bad xref entry",
       {}},
      {"a six-digit generation in a row of the standard shape otherwise",
       "xref\n4 1\n0000000010 000007 n \ntrailer\n<<>>",
       std::nullopt,
       {{4, XrefEntry::in_file(7, 10)}}},
      {"subsections out of order, a number repeated: by number, the first row read",
       "xref\n10 2\n0000000100 00000 n \n0000000110 00000 n \n3 1\n0000000030 00000 n \n"
       "10 1\n0000000999 00000 n \ntrailer\n<<>>",
       std::nullopt,
       {{3, XrefEntry::in_file(0, 30)},
        {10, XrefEntry::in_file(0, 100)},
        {11, XrefEntry::in_file(0, 110)}}},
      {"trailer that is not a dictionary",
       "xref\n0 0\ntrailer\n[1 2]",
       "trailer is not a dictionary",
       {}},
  };
  for (const auto& c : cases) check(c);
}

// Checks what the table cases leave out: the value that a successful read returns, rather than the
// map it fills.
TEST(XrefTableTest, AnswersItsTrailer) {
  // Offset 0 falls on the two spaces, so blanks before the keyword have to be skipped. "0 0" is a
  // subsection without rows, and the trailer follows it directly.
  const std::string section = "  xref\n0 0\ntrailer\n<< /Size 3 /Prev 17 >>";
  XrefMap entries;
  auto read = Document::read_section(
      std::span(reinterpret_cast<const std::uint8_t*>(section.data()), section.size()),
      folvex_cos::document::max_stream_limit, 0, entries);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_FALSE(read->is_stream);
  EXPECT_EQ(read->trailer.int_value("Size"), 3);
  // /Prev is handed back and not followed: byte 17 of this input lies inside the word "trailer",
  // where no section starts.
  EXPECT_EQ(read->trailer.int_value("Prev"), 17);
}

// An unfiltered cross-reference stream object at offset 0.
std::string xref_stream(std::string_view dict_entries, const std::vector<std::uint8_t>& rows,
                        std::string_view type = "XRef") {
  // Built from the iterators, so zero bytes in the rows are kept and data.size() is the exact row
  // length. That number becomes /Length, which leaves out the line break written before endstream.
  std::string data(rows.begin(), rows.end());
  return fmt::format("9 0 obj\n<< /Type /{} {} /Length {} >>\nstream\n{}\nendstream\nendobj\n",
                     type, dict_entries, data.size(), data);
}

// /W gives the byte widths of the three fields of a row: type, then two values read high byte
// first. Type 0 is free with its generation last, type 1 is an offset and a generation, type 2 an
// object stream's number and an index in it. With /W [0 2 2] the row 0 10 0 1 has no type byte and
// means offset 10, generation 1.
TEST(XrefStreamTest, ReadsRowsByTheirWidths) {
  // Where rows and numbers do not match, the lesser side decides: /Index [3 2 10] uses two of its
  // three rows, [0 5] with two rows fills two numbers, and five bytes at row width 3 make one row.
  // A row that gives no entry still uses up its number, so in the offset 0 case the free row lands
  // on object 2. In the capped case the eight bytes 0 0 0 1 0 0 0 0 are 4294967296, one more than
  // 32 bits hold, and the entry gets 4294967295.
  const std::vector<SectionCase> cases = {
      {"a width of 9 counts as 8 (rows of 11 bytes)",
       xref_stream("/W [1 2 9] /Size 2", {1, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 3,  //
                                          1, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}),
       std::nullopt,
       {{0, XrefEntry::in_file(3, 0x0102)}, {1, XrefEntry::in_file(0, 0x40)}}},
      {"no type field means type 1",
       xref_stream("/W [0 2 2] /Size 2", {0, 10, 0, 1, 0, 20, 0, 0}),
       std::nullopt,
       {{0, XrefEntry::in_file(1, 10)}, {1, XrefEntry::in_file(0, 20)}}},
      {"/Size without /Index covers 0 to Size - 1",
       xref_stream("/W [1 1 1] /Size 5", {0, 0, 255, 1, 9, 0, 1, 8, 0, 2, 1, 0, 2, 1, 1}),
       std::nullopt,
       {{0, XrefEntry::free(255)},
        {1, XrefEntry::in_file(0, 9)},
        {2, XrefEntry::in_file(0, 8)},
        {3, XrefEntry::compressed(1, 0)},
        {4, XrefEntry::compressed(1, 1)}}},
      {"a lone number left in /Index is ignored",
       xref_stream("/W [1 1 1] /Index [3 2 10] /Size 20", {1, 9, 0, 1, 8, 0, 1, 7, 0}),
       std::nullopt,
       {{3, XrefEntry::in_file(0, 9)}, {4, XrefEntry::in_file(0, 8)}}},
      {"numbers past the last row get no entry",
       xref_stream("/W [1 1 1] /Index [0 5]", {1, 9, 0, 1, 8, 0}),
       std::nullopt,
       {{0, XrefEntry::in_file(0, 9)}, {1, XrefEntry::in_file(0, 8)}}},
      {"pairs take the rows in order",
       xref_stream("/W [1 1 1] /Index [10 1 20 2]", {1, 9, 0, 1, 8, 0, 1, 7, 0}),
       std::nullopt,
       {{10, XrefEntry::in_file(0, 9)},
        {20, XrefEntry::in_file(0, 8)},
        {21, XrefEntry::in_file(0, 7)}}},
      {"first row for a number wins",
       xref_stream("/W [1 1 1] /Index [6 1 6 1]", {1, 9, 0, 1, 8, 0}),
       std::nullopt,
       {{6, XrefEntry::in_file(0, 9)}}},
      {"object stream numbers are capped at 32 bits",
       xref_stream("/W [1 8 1] /Size 1", {2, 0, 0, 0, 1, 0, 0, 0, 0, 4}),
       std::nullopt,
       {{0, XrefEntry::compressed(4294967295u, 4)}}},
      {"offset 0 and unknown types give no entry",
       xref_stream("/W [1 1 1] /Size 3", {1, 0, 0, 7, 5, 5, 0, 0, 1}),
       std::nullopt,
       {{2, XrefEntry::free(1)}}},
      {"a partial last row is not used",
       xref_stream("/W [1 1 1] /Size 2", {1, 9, 0, 1, 8}),
       std::nullopt,
       {{0, XrefEntry::in_file(0, 9)}}},
      {"a real width with no fraction counts",
       xref_stream("/W [1.0 1 0] /Size 1", {1, 9}),
       std::nullopt,
       {{0, XrefEntry::in_file(0, 9)}}},
  };
  for (const auto& c : cases) check(c);
}

TEST(XrefStreamTest, RejectsWhatItCannotRead) {
  // The first and last cases fail at different steps: "garbage" has no object header at all, while
  // the plain dictionary is a readable object that is no stream. In /W [0 0 0 4] the fourth number
  // does not count towards the row, which leaves a width of 0. /Index [4294967295 2] would need
  // object 4294967296.
  const std::vector<SectionCase> cases = {
      {"not a stream", "9 0 obj\n<< /Type /XRef >>\nendobj\n", "expected xref table or stream", {}},
      {"not /Type /XRef",
       xref_stream("/W [1 1 1] /Size 1", {1, 9, 0}, "XRefs"),
       "stream at startxref is not /Type /XRef",
       {}},
      {"/W with two elements",
       xref_stream("/W [1 2] /Size 1", {1, 9, 0}),
       "xref stream /W invalid",
       {}},
      {"/W not an array", xref_stream("/W 3 /Size 1", {1, 9, 0}), "xref stream /W invalid", {}},
      {"row width 0",
       xref_stream("/W [0 0 0 4] /Size 1", {1, 9, 0}),
       "xref stream row width 0",
       {}},
      {"negative count",
       xref_stream("/W [1 1 1] /Index [0 -1]", {1, 9, 0}),
       "invalid xref object range",
       {}},
      {"negative first number",
       xref_stream("/W [1 1 1] /Index [-2 1]", {1, 9, 0}),
       "invalid xref object range",
       {}},
      {"range past the last number",
       xref_stream("/W [1 1 1] /Index [4294967295 2]", {1, 9, 0}),
       "invalid xref object range",
       {}},
      {"no object at the offset", "garbage", "expected object header", {}},
  };
  for (const auto& c : cases) check(c);
}

TEST(XrefStreamTest, KeepsDecodedDataWithinTheLimit) {
  // 20 rows of 3 bytes need 60 decoded bytes; a limit of 30 refuses the stream.
  std::vector<std::uint8_t> rows;
  // The row 1 9 0 is offset 9, generation 0, so each of the 20 numbers gets an entry and the count
  // at the end can be exact.
  for (int i = 0; i < 20; ++i) rows.insert(rows.end(), {1, 9, 0});
  const std::string section = xref_stream("/W [1 1 1] /Size 20", rows);
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(section.data()), section.size());
  XrefMap entries;
  auto small = Document::read_section(bytes, 30, 0, entries);
  ASSERT_FALSE(small.has_value());
  // Going over the limit is a Decode error, unlike the Syntax errors of a malformed section, so
  // callers can tell the two apart.
  EXPECT_EQ(small.error().kind, folvex_cos::CosError::Kind::Decode);
  // An entry already in the map wins over a later row for the same number, so anything left from
  // the refused read would hide what the second read does.
  entries.clear();
  // 60 is exactly the decoded size: data that just reaches the limit is accepted.
  auto enough = Document::read_section(bytes, 60, 0, entries);
  ASSERT_TRUE(enough.has_value()) << enough.error().message();
  EXPECT_TRUE(enough->is_stream);
  EXPECT_EQ(entries.size(), 20u);
}

TEST(XrefStreamTest, ReadsCompressedStreamsOfRealFilesAsQpdfDoes) {
  // Flate with a PNG predictor, as most writers produce them.
  for (const char* name : {"qpdf/minimal-1.pdf", "qpdf/object-types-os.pdf"}) {
    SCOPED_TRACE(name);
    const auto path = folvex_testing::corpus_dir() / name;
    const std::string text = corpus_text(name);
    // The last startxref is the one in force, because an incrementally updated file holds one per
    // update.
    const auto offset = text.rfind("startxref");
    ASSERT_NE(offset, std::string::npos);
    // 9 is the length of "startxref". stoull skips the line break after it and stops at the first
    // character that is no digit.
    const std::uint64_t at = std::stoull(text.substr(offset + 9));
    XrefMap entries;
    // The whole file is passed and `at` picks the section, because the offsets in its entries
    // count from the start of the file.
    auto read = Document::read_section(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        folvex_cos::document::max_stream_limit, at, entries);
    ASSERT_TRUE(read.has_value()) << read.error().message();
    // Asked before the helpers below fetch qpdf's own listings, so that a missing tool ends the
    // test here instead of showing up as differing sets.
    ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
    std::set<std::uint32_t> in_use;
    // Free entries are left out, so that in-use and compressed objects are what gets compared with
    // qpdf. As just one section is read, the sets can be equal only for a file whose last section
    // lists each object itself; a file added to the list above has to be of that kind.
    for (const auto& [num, entry] : entries) {
      if (entry.kind != XrefEntry::Kind::Free) in_use.insert(num);
    }
    EXPECT_EQ(in_use, qpdf_object_numbers(path));
    // The sets compared numbers alone. Here each object in qpdf's offset listing has to be an
    // in-file entry of generation 0 at exactly that offset.
    for (const auto& [num, offset_of] : qpdf_offsets(path)) {
      EXPECT_EQ(entries[num], XrefEntry::in_file(0, offset_of)) << num;
    }
  }
}

}  // namespace
}  // namespace folvex_cos_tests
