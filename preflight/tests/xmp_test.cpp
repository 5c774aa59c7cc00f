// The XMP packet: escaping, dates, reading properties by text search, and the written packet as
// xmllint and exiftool read it.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/preflight/xmp.h"
#include "preflight_fixtures.h"

namespace preflight_tests {
namespace {

using folvex_preflight::xmp::esc;
using folvex_preflight::xmp::info;
using folvex_preflight::xmp::iso_date;
using folvex_preflight::xmp::packet;
using folvex_preflight::xmp::unescape;
using folvex_preflight::xmp::value;

// Splits at newlines and drops them. A final newline gives no extra empty line, so the line count
// cannot show whether a packet ends in one.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

TEST(XmpText, EscapesForElementContentAndUnescapesTheFiveEntities) {
  // An ampersand is escaped even where it already begins an entity, so "&amp;" becomes
  // "&amp;amp;". The apostrophe is left alone.
  EXPECT_EQ(esc("Tom & Jerry's <\"best\"> &amp;"),
            "Tom &amp; Jerry's &lt;&quot;best&quot;&gt; &amp;amp;");
  // One pass only: "&amp;lt;" gives "&lt;" and not "<". Numeric references are not decoded.
  EXPECT_EQ(unescape("&lt;a&gt; &quot;b&quot; &apos;c&apos; &amp;lt; &#60;"),
            "<a> \"b\" 'c' &lt; &#60;");
  EXPECT_EQ(unescape(esc("a&b<c>\"d'")), "a&b<c>\"d'");
}

TEST(XmpText, TurnsPdfDatesIntoXmpDates) {
  struct Case {
    const char *pdf;
    std::optional<std::string> iso;
  };
  // Missing parts are filled in: month and day with 01, the time with zeros, the zone with Z, and
  // the minutes of an offset with 00. At least the four digits of a year are needed. In the padded
  // case the spaces and both "D:" prefixes go, and the digits after the fourteenth, "99", are
  // dropped before the zone is read.
  const Case cases[] = {
      {"D:20240131123045+05'30'", "2024-01-31T12:30:45+05:30"},
      {"D:20240131", "2024-01-31T00:00:00Z"},
      {"2024", "2024-01-01T00:00:00Z"},
      {"D:20240131123045+", "2024-01-31T12:30:45+00:00"},
      {"D:20240131123045-08", "2024-01-31T12:30:45-08:00"},
      {"D:202401311230Z", "2024-01-31T12:30:00Z"},
      {"  D:D:2024013112304599+01'00'  ", "2024-01-31T12:30:45+01:00"},
      {"D:2024013199", "2024-01-31T99:00:00Z"}, // ranges are not checked
      {"D:202", std::nullopt},
      {"D:", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pdf);
    EXPECT_EQ(iso_date(c.pdf), c.iso);
  }
}

TEST(XmpRead, ReadsAttributesElementsAndListsByTextSearch) {
  struct Case {
    const char *packet;
    const char *name;
    std::optional<std::string> value;
  };
  // Attribute values keep their spaces while element text is trimmed. The search knows no name
  // boundary, so "xyzpdfaid:part" matches too. An attribute without its closing quote gives
  // nothing, even though a complete element follows. Of a list the first item counts, not the
  // x-default one, and entities are undone once.
  const Case cases[] = {
      {R"(<x pdfaid:part=" 2 "/>)", "pdfaid:part", " 2 "},
      {R"(<x pdfaid:part='3'/>)", "pdfaid:part", "3"},
      {"<pdfaid:part> 2 </pdfaid:part>", "pdfaid:part", "2"},
      {R"(<x pdfaid:part="2/><pdfaid:part>2</pdfaid:part>)", "pdfaid:part", std::nullopt},
      {R"(<x xyzpdfaid:part="9"/>)", "pdfaid:part", "9"},
      {"<pdfaid:part>2", "pdfaid:part", std::nullopt},
      {"<dc:title><rdf:Alt><rdf:li xml:lang=\"de\"> Erster </rdf:li>"
       "<rdf:li xml:lang=\"x-default\">Second</rdf:li></rdf:Alt></dc:title>",
       "dc:title", "Erster"},
      {"<dc:title><rdf:Alt><rdf:li>A &amp;amp;lt; B</rdf:li></rdf:Alt></dc:title>", "dc:title",
       "A &amp;lt; B"},
      {"<dc:title><rdf:Alt><rdf:li>open</rdf:Alt></dc:title>", "dc:title", std::nullopt},
      {"<pdfaid:conformance>B</pdfaid:conformance>", "pdfaid:part", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.packet);
    EXPECT_EQ(value(c.packet, c.name), c.value);
  }
}

TEST(XmpPacket, DocumentWithoutInformationGivesTheBarePacket) {
  const auto doc = one_page("", "");
  const std::string written = packet(doc, 2);
  const auto lines = lines_of(written);
  ASSERT_EQ(lines.size(), 14u) << written;
  EXPECT_EQ(lines[0], "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>");
  // The part is the number passed to packet, and the conformance is B.
  EXPECT_EQ(lines[8], "<pdfaid:part>2</pdfaid:part>");
  EXPECT_EQ(lines[9], "<pdfaid:conformance>B</pdfaid:conformance>");
  EXPECT_EQ(lines[10], "  </rdf:Description>");
  EXPECT_EQ(lines[13], "<?xpacket end=\"w\"?>");
  // Checked on the text itself, since splitting into lines hides a final newline.
  EXPECT_FALSE(written.ends_with("\n"));
  EXPECT_EQ(value(written, "pdfaid:part"), "2");
  EXPECT_EQ(value(written, "pdfaid:conformance"), "B");
}

// Objects 1 to 3 and an information dictionary 4 with the given entries.
folvex_cos::document::Document with_info(const std::string &entries) {
  // Object 4 is only found through the /Info entry of the trailer text, so the two must name the
  // same number.
  return one_page("", "", {{4, "<< " + entries + " >>"}}, "/Root 1 0 R /Info 4 0 R");
}

TEST(XmpPacket, FillsThePropertiesFromTheInformationDictionary) {
  const auto doc = with_info(
      "/Title (Tom & Jerry's <\"cut\">) /Author (Ann, Bob) /Subject (s) /Keywords (k1 k2) "
      "/Producer (p) /Creator (c) /CreationDate (D:20240131) /ModDate (D:202)");
  EXPECT_EQ(info(doc, "Title"), "Tom & Jerry's <\"cut\">");
  const std::string written = packet(doc, 3);
  const auto lines = lines_of(written);
  // The bare packet's 14 lines plus one for each entry that gives a line: eight entries, less the
  // ModDate that cannot be read, make 21. The closing tag moves from index 10 to 17 for the same
  // reason.
  ASSERT_EQ(lines.size(), 21u) << written;
  EXPECT_EQ(lines[10], "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Tom &amp; Jerry's "
                       "&lt;&quot;cut&quot;&gt;</rdf:li></rdf:Alt></dc:title>");
  // The author string is not split at its comma; it becomes one list item.
  EXPECT_EQ(lines[11], "   <dc:creator><rdf:Seq><rdf:li>Ann, Bob</rdf:li></rdf:Seq></dc:creator>");
  EXPECT_EQ(lines[14], "   <pdf:Producer>p</pdf:Producer>");
  EXPECT_EQ(lines[15], "   <xmp:CreatorTool>c</xmp:CreatorTool>");
  EXPECT_EQ(lines[16], "   <xmp:CreateDate>2024-01-31T00:00:00Z</xmp:CreateDate>");
  EXPECT_EQ(lines[17], "  </rdf:Description>"); // the three-digit ModDate gives no line
  // Reading undoes the escaping, so the title returns as it stood in the dictionary.
  EXPECT_EQ(value(written, "dc:title"), "Tom & Jerry's <\"cut\">");
}

TEST(XmpPacket, EmptyOrNonStringEntriesWriteNoLine) {
  // An empty string, a number and a name: none gives a property, so the closing tag stays at index
  // 10 as in the bare packet.
  const auto doc = with_info("/Title () /Author 12 /Subject /Name");
  EXPECT_EQ(info(doc, "Title"), std::nullopt);
  EXPECT_EQ(info(doc, "Author"), std::nullopt);
  EXPECT_EQ(lines_of(packet(doc, 2))[10], "  </rdf:Description>");
}

TEST(XmpPacket, XmllintAcceptsItAndExiftoolReadsThePropertiesBack) {
  ASSERT_TRUE(folvex_testing::require_tool("xmllint"));
  ASSERT_TRUE(folvex_testing::require_tool("exiftool"));
  const auto bare = one_page("", "");
  // The title is UTF-16BE behind its byte order mark: 0161 is š and 263A is ☺. It must come out of
  // the packet as UTF-8. The year-only ModDate becomes the first of January at midnight.
  const auto full = with_info("/Title <FEFF004300740072006501610020263A> /Author (A & B) "
                              "/CreationDate (D:20240131123045+05'30') /ModDate (D:2023)");
  for (const auto *doc : {&bare, &full}) {
    const std::string written = packet(*doc, 3);
    const auto lint = run_on({"xmllint", "--noout"}, bytes_of(written), "packet.xmp");
    EXPECT_EQ(lint.exit_code, 0) << lint.output << written;
  }
  const auto read = run_on({"exiftool", "-XMP-pdfaid:all", "-XMP-dc:all", "-XMP-xmp:all", "-S"},
                           bytes_of(packet(full, 3)), "packet.xmp");
  ASSERT_EQ(read.exit_code, 0) << read.output;
  // Each line is searched for by itself, so the order in which exiftool prints the groups does not
  // matter.
  for (const char *line :
       {"Part: 3\n", "Conformance: B\n", "Title: Ctreš ☺\n", "Creator: A & B\n",
        "CreateDate: 2024:01:31 12:30:45+05:30\n", "ModifyDate: 2023:01:01 00:00:00Z\n"})
    EXPECT_NE(read.output.find(line), std::string::npos) << line << "\n" << read.output;
}

} // namespace
} // namespace preflight_tests
