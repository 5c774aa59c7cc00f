// A document's own XMP packet following its document information: each shape of packet that
// writers make, edited and read back by exiftool and xmllint, the rest of the packet unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/cos/writer.h"
#include "folvex/preflight/verify.h"
#include "folvex/preflight/xmp_edit.h"
#include "preflight_fixtures.h"

namespace preflight_tests {
namespace {

using folvex_preflight::xmp::with_dates;
using folvex_preflight::xmp::with_info;

// Every with_info and mirror_info call gets this time. It differs from the 2020 date in the
// Ghostscript packet and from the 2027 dates of the stamping tests, so a date in exiftool's output
// tells which step wrote it.
constexpr const char *now = "2026-12-31T23:59:00Z";

// The begin attribute holds the byte order mark as three UTF-8 bytes, the only bytes beyond ASCII
// in the Ghostscript packet; the UTF-16 conversion further down relies on that. Both this string
// and the tail must be defined before the packet built from them, since globals of one source file
// are initialized in order.
const std::string head = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                         "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
                         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n";
// The 200 spaces stand for the padding writers leave before the packet's end. Tests compare this
// whole string with the end of the edited packet, so an edit that used up padding would show.
const std::string tail =
    "</rdf:RDF>\n</x:xmpmeta>\n" + std::string(200, ' ') + "\n<?xpacket end='w'?>";

// Ghostscript's way: one description per namespace, the producer as an attribute of a
// self-closing description, single quotes.
const std::string ghostscript =
    head +
    "<rdf:Description rdf:about=\"\" xmlns:pdf='http://ns.adobe.com/pdf/1.3/' "
    "pdf:Producer='GPL Ghostscript 10.00.0'/>\n"
    "<rdf:Description rdf:about=\"\" xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
    "<xmp:ModifyDate>2020-01-01T00:00:00Z</xmp:ModifyDate>\n"
    "<xmp:CreatorTool>UnknownApplication</xmp:CreatorTool></rdf:Description>\n"
    "<rdf:Description rdf:about=\"\" xmlns:xapMM='http://ns.adobe.com/xap/1.0/mm/' "
    "xapMM:DocumentID='uuid:6613e808-3d8d-11fd-0000-9e63b22f6e82'/>\n"
    "<rdf:Description rdf:about=\"\" xmlns:dc='http://purl.org/dc/elements/1.1/' "
    "dc:format='application/pdf'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>untitled"
    "</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq><rdf:li>anonymous</rdf:li></rdf:Seq>"
    "</dc:creator></rdf:Description>\n" +
    tail;

// An empty argument gives a well-formed packet whose rdf:RDF holds no description, which two tests
// use as an edge case.
std::string packet_of(const std::string &descriptions) { return head + descriptions + tail; }

// What exiftool reads from a packet, one line per property asked for.
std::string exif(const std::string &packet, const std::vector<std::string> &tags) {
  // With -S exiftool prints each property as its tag name, a colon, a space and the value. The
  // strings the tests search for depend on that form.
  std::vector<std::string> argv = {"exiftool", "-S"};
  argv.insert(argv.end(), tags.begin(), tags.end());
  const auto read = run_on(argv, bytes_of(packet), "packet.xmp");
  // EXPECT and not ASSERT, because a fatal assertion can only return from a function that returns
  // void.
  EXPECT_EQ(read.exit_code, 0) << read.output;
  return read.output;
}

// Applies the edits in turn, each to the result of the one before, so later edits also meet what
// earlier ones added. A refused edit is reported as a failure and the packet from the step before
// is carried on.
std::string all_four(std::string packet,
                     const std::vector<std::pair<const char *, const char *>> &values) {
  for (const auto &[key, value] : values) {
    auto changed = with_info(packet, key, value, now);
    EXPECT_TRUE(changed) << key << "\n" << packet;
    if (changed)
      packet = std::move(*changed);
  }
  return packet;
}

TEST(XmpEdit, ExiftoolReadsTheNewValuesFromEveryShapeOfPacket) {
  ASSERT_TRUE(folvex_testing::require_tool("exiftool"));
  ASSERT_TRUE(folvex_testing::require_tool("xmllint"));
  struct Case {
    const char *name;
    std::string packet;
    // Empty where the packet has nothing to keep; the text searched for is then a lone newline,
    // which the other expected lines already contain.
    std::string kept; // an exiftool line of the packet that the edit must leave
  };
  // Values to be replaced are spelled "old", "One" or "untitled", and the kept line names
  // something none of the four keys touches. In the two-language case that is the German title:
  // only the x-default entry may change.
  const Case cases[] = {
      {"Ghostscript's packet", ghostscript,
       "DocumentID: uuid:6613e808-3d8d-11fd-0000-9e63b22f6e82"},
      {"one description, double quotes",
       packet_of("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                 "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
                 "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
                 "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">old</rdf:li></rdf:Alt>"
                 "</dc:title>\n   <pdf:Keywords>old</pdf:Keywords>\n"
                 "   <pdf:Producer>Maker 1.0</pdf:Producer>\n  </rdf:Description>\n"),
       "Producer: Maker 1.0"},
      {"a title in two languages",
       packet_of("<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                 "<dc:title><rdf:Alt><rdf:li xml:lang='de'>Alt</rdf:li>"
                 "<rdf:li xml:lang='x-default'>old</rdf:li></rdf:Alt></dc:title>"
                 "</rdf:Description>\n"),
       "Title-de: Alt"},
      {"two authors and keywords as an attribute",
       packet_of("<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                 "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' pdf:Keywords='old' "
                 "pdf:Producer='Maker 2'><dc:creator><rdf:Seq><rdf:li>One</rdf:li>"
                 "<rdf:li>Two</rdf:li></rdf:Seq></dc:creator></rdf:Description>\n"),
       "Producer: Maker 2"},
      {"other prefixes, no Dublin Core yet",
       packet_of("<rdf:Description rdf:about='' xmlns:xap='http://ns.adobe.com/xap/1.0/' "
                 "xmlns:p='http://ns.adobe.com/pdf/1.3/'><xap:CreatorTool>Tool</xap:CreatorTool>"
                 "<p:Producer>Maker 3</p:Producer></rdf:Description>\n"),
       "CreatorTool: Tool"},
      {"no description at all", packet_of(""), ""},
  };
  // The ampersand has to be escaped on the way in, or xmllint would reject the packet. The other
  // letters cover two-byte and three-byte UTF-8.
  const std::vector<std::pair<const char *, const char *>> values = {{"Title", "Ωmega & 日本語"},
                                                                     {"Author", "Zoë Ñandú"},
                                                                     {"Subject", "Σύνοψη"},
                                                                     {"Keywords", "alpha, β"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string edited = all_four(c.packet, values);
    // With --noout xmllint prints no document, so its output is only complaints about
    // well-formedness.
    const auto lint = run_on({"xmllint", "--noout"}, bytes_of(edited), "packet.xmp");
    EXPECT_EQ(lint.exit_code, 0) << lint.output << edited;
    const std::string read =
        exif(edited, {"-XMP-dc:all", "-XMP-pdf:all", "-XMP-xmp:all", "-XMP-xmpMM:all"});
    // Author comes back as dc:creator and Subject as dc:description. Both dates are expected in
    // every case, also where the packet held neither, so with_info adds them when they are absent.
    // The vector type is spelled out because a braced list mixing literals and std::string has no
    // type that can be deduced.
    for (const std::string &line : std::vector<std::string>{
             "Title: Ωmega & 日本語\n", "Creator: Zoë Ñandú\n", "Description: Σύνοψη\n",
             "Keywords: alpha, β\n", "MetadataDate: 2026:12:31 23:59:00Z\n",
             "ModifyDate: 2026:12:31 23:59:00Z\n", c.kept + "\n"})
      EXPECT_NE(read.find(line), std::string::npos) << line << "in\n" << read << edited;
    EXPECT_EQ(read.find("old"), std::string::npos) << read;
    // The first of two authors must be gone: the new value replaces the whole list instead of
    // joining it.
    EXPECT_EQ(read.find("One"), std::string::npos) << read;
    // The padding and the packet's end stay exactly as written.
    EXPECT_TRUE(edited.ends_with(tail)) << edited;
  }
}

// Only the values change: every line of the packet that holds none of them stays as it was.
TEST(XmpEdit, EveryOtherByteOfThePacketStays) {
  const auto edited = with_info(ghostscript, "Title", "New", now);
  ASSERT_TRUE(edited);
  const auto at = ghostscript.find("untitled");
  ASSERT_NE(at, std::string::npos);
  // Compares everything from the Dublin Core description to the packet's end. The position found
  // counts from the packet's start, so the description's own start is subtracted; 8 is the length
  // of "untitled", and the expected text ends up five bytes shorter. A date added after this point
  // would break the match.
  EXPECT_EQ(
      edited->substr(edited->find("<rdf:Description rdf:about=\"\" xmlns:dc")),
      ghostscript.substr(ghostscript.find("<rdf:Description rdf:about=\"\" xmlns:dc"))
          .replace(at - ghostscript.find("<rdf:Description rdf:about=\"\" xmlns:dc"), 8, "New"));
  // The bytes before the modification date must match too. The date itself is left out because
  // with_info sets it to the time given.
  EXPECT_TRUE(edited->starts_with(ghostscript.substr(0, ghostscript.find("<xmp:ModifyDate>"))));
  // This description lies between the changed date and the Dublin Core one, a stretch that neither
  // comparison above covers.
  EXPECT_NE(edited->find("DocumentID='uuid:6613e808-3d8d-11fd-0000-9e63b22f6e82'/>\n"),
            std::string::npos);
}

TEST(XmpEdit, AnEmptyValueTakesThePropertyOut) {
  ASSERT_TRUE(folvex_testing::require_tool("exiftool"));
  auto edited = with_info(ghostscript, "Title", "", now);
  ASSERT_TRUE(edited);
  // Starts from the first edit's result, so both properties are gone from one packet.
  edited = with_info(*edited, "Author", "", now);
  ASSERT_TRUE(edited);
  const std::string read = exif(*edited, {"-XMP-dc:all"});
  // An exact match: with title and creator removed, the format attribute is all that remains of
  // Dublin Core, with no empty property left behind.
  EXPECT_EQ(read, "Format: application/pdf\n");
  // Taking out what the packet does not hold changes no property.
  EXPECT_EQ(exif(*with_info(*edited, "Keywords", "", now), {"-XMP-pdf:all"}),
            "Producer: GPL Ghostscript 10.00.0\n");
}

// A packet in an 8-bit encoding gets the letters beyond ASCII as character references, which
// any encoding carries; the rest of it stays in its own encoding.
TEST(XmpEdit, LettersBeyondAsciiInAPacketThatIsNotUtf8AreCharacterReferences) {
  // A lone E9 byte followed by "<" is not valid UTF-8. The header still carries the UTF-8 mark, so
  // this byte is the only sign that the packet is in another encoding.
  const std::string plain =
      packet_of("<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
                "<xmp:CreatorTool>Caf\xE9</xmp:CreatorTool></rdf:Description>\n");
  const auto edited = with_info(plain, "Title", "日本 Zoë", now);
  ASSERT_TRUE(edited);
  // For example, ë is U+00EB and becomes &#xEB; in upper-case hexadecimal without leading zeros,
  // while the space and "Zo" stay plain.
  EXPECT_NE(edited->find("&#x65E5;&#x672C; Zo&#xEB;"), std::string::npos) << *edited;
  EXPECT_NE(edited->find("Caf\xE9"), std::string::npos);
}

TEST(XmpEdit, TheSavesDatesMoveOnlyTheDatesThePacketHolds) {
  ASSERT_TRUE(folvex_testing::require_tool("exiftool"));
  const auto stamped = with_dates(ghostscript, "2027-01-02T03:04:05Z");
  ASSERT_TRUE(stamped);
  const std::string read = exif(*stamped, {"-XMP-xmp:all"});
  EXPECT_NE(read.find("ModifyDate: 2027:01:02 03:04:05Z\n"), std::string::npos) << read;
  // Unlike with_info, with_dates adds no date: the packet had a ModifyDate but no MetadataDate,
  // and that stays so.
  EXPECT_EQ(read.find("MetadataDate"), std::string::npos) << read;
  // With no date to move the result is empty, not an unchanged copy.
  EXPECT_FALSE(with_dates(packet_of(""), "2027-01-02T03:04:05Z"));
}

// Through a document: a packet changed since reading, in UTF-16 or compressed, is read, edited
// and stored unfiltered; a document without a packet gets none.
TEST(XmpEdit, TheDocumentsPacketFollowsAndADocumentWithoutOneGetsNone) {
  ASSERT_TRUE(folvex_testing::require_tool("exiftool"));
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  // The packet in UTF-16BE: its text is ASCII but for the mark in its header.
  std::string utf16;
  const std::string mark = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < ghostscript.size(); ++i) {
    // The three bytes of the mark are one character, U+FEFF, so they become the single unit FE FF.
    // Widening them byte by byte would give three wrong characters.
    if (ghostscript.compare(i, mark.size(), mark) == 0) {
      utf16.append("\xFE\xFF");
      // Skips two bytes here; the loop's own increment takes the third.
      i += mark.size() - 1;
      continue;
    }
    // Big-endian puts the high byte first, and it is zero for ASCII: "x" becomes 00 78.
    utf16.push_back('\0');
    utf16.push_back(ghostscript[i]);
  }
  struct Case {
    const char *name;
    std::string metadata; // the stream object, or empty for a document without one
  };
  const Case cases[] = {
      {"UTF-8, unfiltered", stream_text("/Type /Metadata /Subtype /XML", ghostscript)},
      {"UTF-16", stream_text("/Type /Metadata /Subtype /XML", utf16)},
      {"none", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto doc =
        c.metadata.empty()
            ? one_page("", "", {{4, "<< /Title (untitled) >>"}}, "/Root 1 0 R /Info 4 0 R")
            : one_page("/Metadata 5 0 R", "", {{4, "<< /Title (untitled) >>"}, {5, c.metadata}},
                       "/Root 1 0 R /Info 4 0 R");
    // The new title goes into the document before mirror_info is called, since that call is given
    // only the key and has to find the value in the document.
    doc.set(4, 0, folvex_cos::object::Object([] {
              folvex_cos::object::Dict info;
              info.set("Title",
                       folvex_cos::object::Object(folvex_cos::object::PdfString::text("Ωmega")));
              return info;
            }()));
    folvex_preflight::xmp::mirror_info(doc, "Title", now);
    folvex_cos::writer::WriteOptions options;
    // A PDF date, which must reach the packet in XMP form. It is later than the time given to
    // mirror_info, so the dates read back show that the save stamped them last.
    options.mod_date = "D:20270102030405Z";
    options.stamp_metadata = folvex_preflight::xmp::stamp_dates;
    auto written = folvex_cos::writer::write_full(doc, options);
    ASSERT_TRUE(written) << written.error().message();
    const auto read =
        run_on({"exiftool", "-S", "-XMP-dc:Title", "-XMP-xmp:ModifyDate", "-XMP-xmp:MetadataDate"},
               *written, "file.pdf");
    if (c.metadata.empty()) {
      EXPECT_EQ(read.output, "") << "no packet is made";
      // Looks at the file's objects as well, since exiftool's silence alone would not tell a
      // missing packet from an empty one.
      const auto json = run_on({"qpdf", "--json=2"}, *written, "file.pdf");
      EXPECT_EQ(json.output.find("/Metadata"), std::string::npos);
      continue;
    }
    // The source packet has no MetadataDate: mirror_info added it with the 2026 time, and the save
    // then moved it to 2027 along with ModifyDate.
    EXPECT_EQ(read.output, "Title: Ωmega\nModifyDate: 2027:01:02 03:04:05Z\n"
                           "MetadataDate: 2027:01:02 03:04:05Z\n");
  }
}

} // namespace
} // namespace preflight_tests
