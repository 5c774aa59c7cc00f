// Finding and decoding the XFA packets of documents the fixture writer made, checked against
// qpdf's view of the same streams.
#include <gtest/gtest.h>

#include "folvex/xfa/packets.h"
#include "xfa_fixture.h"

namespace {

namespace fx = xfa_fixture;
using folvex_xfa::packets::Encoding;
using folvex_xfa::packets::read_packets;

// A small template with one field. It contains double quotes, so it goes through fx::quoted before
// it is put into a JSON spec.
constexpr std::string_view kTemplate =
    "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\">"
    "<field name=\"a\"/></subform></template>";

// Reads the packets of a file that must have some. Two outcomes count as failures: an error, and a
// successful read that found no packets. Both are recorded without ending the test, and an empty
// Packets is returned so that the caller's own comparison still runs.
folvex_xfa::packets::Packets read_ok(const std::filesystem::path &pdf) {
  const auto doc = fx::open(pdf);
  auto read = read_packets(doc);
  EXPECT_TRUE(read) << (read ? "" : read.error().message());
  // The outer result is tested before it is dereferenced, since an error holds no inner value to
  // look at.
  if (!read || !*read) {
    ADD_FAILURE() << "no packets";
    return {};
  }
  return **read;
}

TEST(XfaPackets, TextIsEveryStreamAsQpdfDecodesItEachWithALineFeed) {
  // qpdf serves as the independent decoder here, so the test cannot go on without it.
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const std::string pairs =
      "{\"packets\": ["
      "{\"name\": \"preamble\", \"text\": \"<xdp:xdp xmlns:xdp=\\\"http://ns.adobe.com/xdp/\\\">\"},"
      "{\"name\": \"template\", \"text\": " + fx::quoted(kTemplate) + ", \"flate\": true},"
      "{\"name\": \"datasets\", \"text\": \"<xfa:datasets xmlns:xfa=\\\"http://www.xfa.org/schema/xfa-data/1.0/\\\"><xfa:data><form1><a>\\u00e9t\\u00e9</a></form1></xfa:data></xfa:datasets>\", \"flate\": true},"
      "{\"name\": \"postamble\", \"text\": \"</xdp:xdp>\"}]}";
  // Here the XFA entry is one stream instead of an array, so its packet needs no name.
  const std::string single =
      "{\"xfa\": \"stream\", \"packets\": [{\"text\": " + fx::quoted(kTemplate) +
      ", \"flate\": true}]}";
  for (const auto &[name, spec, count] :
       {std::tuple{"pairs.pdf", pairs, 4}, std::tuple{"single.pdf", single, 1}}) {
    SCOPED_TRACE(name);
    const auto written = fx::write(dir, name, spec);
    // The object numbers of the written streams drive the loop below, so a wrong count would make
    // the expected text wrong as well.
    ASSERT_EQ(written.packets.size(), std::size_t(count));
    // Checks the fixture itself first: a file that qpdf finds faulty would be a poor reference.
    EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", written.pdf.string()}).exit_code, 0);
    std::string expected;
    // A line feed follows each stream, the last one too: four packets give four added line feeds,
    // and the single stream gives one.
    for (int object : written.packets)
      expected += fx::qpdf_stream(written.pdf, object) + "\n";
    EXPECT_EQ(read_ok(written.pdf).text, expected);
  }
}

TEST(XfaPackets, ArrayShapesAndTemplatelessPackets) {
  folvex_testing::TempDir dir;
  const std::string t = fx::quoted(kTemplate);
  struct Case {
    const char *what;
    std::string spec;
    std::string text;
  };
  // An unnamed stream at the front does not stop the walk, and a name with no stream after it ends
  // the walk but keeps the text read so far. Without a template among the packets the text is
  // empty, yet the result is still present, as read_ok would otherwise report a failure.
  const Case cases[] = {
      {"a leading unnamed stream is read and the walk goes on",
       "{\"packets\": [{\"name\": null, \"text\": \"<x/>\"}, {\"name\": \"template\", \"text\": " +
           t + "}]}",
       "<x/>\n" + std::string(kTemplate) + "\n"},
      {"a name in the last place ends the walk",
       "{\"packets\": [{\"name\": \"template\", \"text\": " + t + "}], \"trailing_name\": \"x\"}",
       std::string(kTemplate) + "\n"},
      {"no packet mentions a template",
       "{\"packets\": [{\"name\": \"datasets\", \"text\": \"<datasets/>\"}]}", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The same file name is used for each case, so a file must be read before the next one is
    // written.
    const auto written = fx::write(dir, "shape.pdf", c.spec);
    EXPECT_EQ(read_ok(written.pdf).text, c.text);
  }
}

TEST(XfaPackets, NeedsRenderingComesFromTheCatalogFirstAndFieldsAreCounted) {
  folvex_testing::TempDir dir;
  struct Case {
    const char *flags;
    bool fields;
    bool needs_rendering;
  };
  // The catalog's flag decides whenever it is there, even when it is false: with catalog false and
  // form true the result is false. The form's flag counts just when the catalog has none, and with
  // neither the result is false.
  const Case cases[] = {
      {"", false, false},
      {"\"form\": true", true, true},
      {"\"catalog\": true", false, true},
      {"\"catalog\": false, \"form\": true", true, false},
      {"\"catalog\": true, \"form\": false", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    // The flags go between the braces of a JSON object, so the empty string makes an empty object
    // and neither place gets the key.
    const auto written =
        fx::write(dir, "flags.pdf",
                  std::string("{\"packets\": [{\"name\": \"template\", \"text\": ") +
                      fx::quoted(kTemplate) + "}], \"needs_rendering\": {" + c.flags +
                      "}, \"fields\": " + (c.fields ? "true" : "false") + "}");
    const auto packets = read_ok(written.pdf);
    EXPECT_EQ(packets.needs_rendering, c.needs_rendering);
    EXPECT_EQ(packets.has_fields, c.fields);
  }
}

TEST(XfaPackets, RefusesMoreThan64MegabytesOverAllPackets) {
  folvex_testing::TempDir dir;
  // Two packets of 40 MB each: each is within the per-stream bound, together they are not.
  const std::string big = "{\"text\": \"<a>0123456789</a>\", \"repeat\": 2500000, \"flate\": true}";
  // The repeated text is 17 bytes long, so each big packet inflates to 17 * 2,500,000 = 42,500,000
  // bytes and the two together to 85,000,000. The sum passes the bound only at the last packet, so
  // the reader has to keep a running total.
  const auto written = fx::write(
      dir, "big.pdf", "{\"packets\": [{\"name\": \"template\", \"text\": " + fx::quoted(kTemplate) +
                          "}, " + big + ", " + big + "]}");
  // The file stays under 1 MiB, which shows that the bound is on the inflated size and not on what
  // is stored.
  EXPECT_LT(std::filesystem::file_size(written.pdf), 1u << 20);
  const auto read = read_packets(fx::open(written.pdf));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "the XFA packets are larger than 64 MB");
}

TEST(XfaPackets, APacketTheObjectLayerCannotDecodeGivesItsOwnError) {
  folvex_testing::TempDir dir;
  const std::string t = "{\"name\": \"template\", \"text\": " + fx::quoted(kTemplate) + "}";
  // The first packet inflates to 17 * 4,200,000 = 71,400,000 bytes, past the bound for one stream;
  // the second names a filter that does not exist. The first could be mistaken for the total-size
  // refusal, so the kind of the error is checked below as well as its text.
  const std::string cases[] = {
      // One packet alone whose data inflates past the per-stream bound.
      "{\"text\": \"<a>0123456789</a>\", \"repeat\": 4200000, \"flate\": true}",
      "{\"text\": \"<a/>\", \"filter\": \"NoSuchDecode\"}",
  };
  for (const std::string &packet : cases) {
    SCOPED_TRACE(packet);
    const auto written = fx::write(dir, "bad.pdf", "{\"packets\": [" + t + ", " + packet + "]}");
    const auto doc = fx::open(written.pdf);
    const auto read = read_packets(doc);
    ASSERT_FALSE(read);
    ASSERT_TRUE(std::get_if<folvex_xfa::XfaError::Cos>(&read.error().kind));
    // Packet 0 is the template, so index 1 is the faulty one.
    const auto stream = doc.get(written.packets.at(1));
    // Decodes the same stream directly under the same bound as the reader. With another bound the
    // oversized stream could succeed here or fail for a different reason, and the messages could
    // not be compared.
    const auto direct = stream->as_stream()->decoded_within(folvex_xfa::packets::max_packet_bytes);
    ASSERT_FALSE(direct);
    EXPECT_EQ(read.error().message(), direct.error().message());
    EXPECT_TRUE(read.error().message().starts_with("stream data could not be decoded"));
  }
}

TEST(XfaPackets, DamagedFlateDataIsReadForWhatItHolds) {
  folvex_testing::TempDir dir;
  // The damaged packet yields no bytes but still gets its line feed. The expected text therefore
  // ends in two: one after the template and one after the empty packet.
  const auto written = fx::write(
      dir, "damaged.pdf",
      "{\"packets\": [{\"name\": \"template\", \"text\": " + fx::quoted(kTemplate) +
          "}, {\"name\": \"datasets\", \"text\": \"\", \"damaged\": true}]}");
  // Reading is tolerant: the damaged packet gives what could be inflated (nothing here).
  EXPECT_EQ(read_ok(written.pdf).text, std::string(kTemplate) + "\n\n");
}

TEST(XfaPackets, DocumentsWithoutXfaGiveNothing) {
  // The document has an AcroForm dictionary but no XFA entry in it.
  const auto bare = folvex_testing::pdf_with_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>"},
       {2, "<< /Type /Pages /Kids [] /Count 0 >>"}});
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(bare.begin(), bare.end());
  auto doc = folvex_cos::document::Document::open_with_stream_limit(bytes, std::nullopt, 1 << 20);
  ASSERT_TRUE(doc);
  const auto read = read_packets(*doc);
  // Having no XFA is not an error: the read succeeds and holds an empty optional. This is why
  // callers test both levels.
  ASSERT_TRUE(read);
  EXPECT_FALSE(*read);
}

TEST(XfaPackets, EachEncodingReEncodesToTheSameBytes) {
  ASSERT_TRUE(folvex_testing::require_tool("cmp"));
  folvex_testing::TempDir dir;
  // The name holds characters of two, three and four UTF-8 bytes. The last one lies outside the
  // basic plane, so in UTF-16 it takes a surrogate pair.
  const std::string text =
      "<template><subform name=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"/></template>";
  struct Case {
    const char *encoding;
    Encoding expected;
    const char *first_bytes;
  };
  // Encoding pairs the character encoding with whether a byte order mark was there. The two UTF-16
  // rows without a mark must be told from the position of the zero byte next to "<".
  const Case cases[] = {
      {"utf-16-le", {Encoding::Utf16Le, false}, "\x3c\x00"},
      {"utf-16-le-bom", {Encoding::Utf16Le, true}, "\xff\xfe"},
      {"utf-16-be", {Encoding::Utf16Be, false}, "\x00\x3c"},
      {"utf-8-sig", {Encoding::Utf8, true}, "\xef\xbb\xbf"},
      {"utf-8", {Encoding::Utf8, false}, "<t"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.encoding);
    const auto written = fx::write(dir, "enc.pdf",
                                   std::string("{\"packets\": [{\"name\": \"template\", \"text\": ") +
                                       fx::quoted(text) + ", \"encoding\": \"" + c.encoding +
                                       "\", \"flate\": true}]}");
    // qpdf takes off the Flate filter but leaves the text encoding alone, so these are the bytes
    // that decode has to recognise.
    const std::string raw = fx::qpdf_stream(written.pdf, written.packets.at(0));
    // The length 2 is given because two of the prefixes contain a zero byte, at which a plain C
    // string would end. Of the three-byte UTF-8 mark just the first two bytes are compared.
    ASSERT_EQ(raw.substr(0, 2), std::string_view(c.first_bytes, 2));
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t *>(raw.data()), raw.size());
    const auto decoded = folvex_xfa::packets::decode(bytes);
    ASSERT_TRUE(decoded);
    // The text comes back without the byte order mark. The mark survives only as the flag in the
    // second part, which encode needs to write it again.
    EXPECT_EQ(decoded->first, text);
    EXPECT_EQ(decoded->second, c.expected);
    EXPECT_EQ(read_ok(written.pdf).text, decoded->first + "\n");
    // A round trip has to give the same bytes, mark and byte order included, or saving an
    // unchanged packet would alter it.
    const auto again = folvex_xfa::packets::encode(decoded->first, decoded->second);
    folvex_testing::write_file(dir / "again.bin", again);
    folvex_testing::write_file(dir / "qpdf.bin", raw);
    EXPECT_EQ(folvex_testing::run_tool({"cmp", (dir / "again.bin").string(),
                                        (dir / "qpdf.bin").string()}).exit_code, 0);
  }
}

TEST(XfaPackets, BytesThatAreNotValidTextAreStillReadLossily) {
  folvex_testing::TempDir dir;
  const auto written = fx::write(dir, "odd.pdf",
                                 "{\"packets\": [{\"name\": \"template\", \"text\": "
                                 "\"<template/>\", \"encoding\": \"utf-16-le\", \"odd\": true}]}");
  const std::string raw = fx::qpdf_stream(written.pdf, written.packets.at(0));
  // Confirms that the fixture has an odd number of bytes, which cannot be whole UTF-16 units. The
  // strict decode refuses it, while read_packets still gives the text and drops the stray byte.
  EXPECT_EQ(raw.size() % 2, 1u);
  EXPECT_FALSE(folvex_xfa::packets::decode(
      std::span(reinterpret_cast<const std::uint8_t *>(raw.data()), raw.size())));
  EXPECT_EQ(read_ok(written.pdf).text, "<template/>\n");

  // An unpaired surrogate and ill-formed UTF-8 become U+FFFD.
  const auto lossy = fx::write(dir, "lossy.pdf",
                               "{\"packets\": [{\"hex\": \"3c0074003e0000d8\"},"
                               "{\"hex\": \"3c74656d706c6174653eff3c2f74656d706c6174653e\"}]}");
  // In the first packet the last unit is 0xD800, a high surrogate with no partner; in the second
  // the byte ff can never occur in UTF-8. Each packet has its encoding found on its own, so one
  // document may mix UTF-16 and UTF-8.
  EXPECT_EQ(read_ok(lossy.pdf).text,
            "<t>\xef\xbf\xbd\n<template>\xef\xbf\xbd</template>\n");
}

} // namespace
