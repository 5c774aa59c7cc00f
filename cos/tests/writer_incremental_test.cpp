// The incremental writer: the appended update on made files and on the corpus, the cases that
// fall back to a whole-file write, the refusals, and PDF dates.
#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "writer_test_support.h"

namespace folvex_cos_writer_tests {
namespace {

namespace fs = std::filesystem;
using folvex_cos::CosError;
using folvex_cos::document::Slot;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::PdfString;
using folvex_cos_tests::make_pdf;
using folvex_cos_tests::PdfObject;
using folvex_testing::run_tool;

// Object 3 serves as the information dictionary only in tests whose trailer names it. With objects
// 1 to 3 in use, the next free number is 4.
std::vector<PdfObject> three_objects() {
  std::vector<PdfObject> objects = folvex_cos_tests::catalog_objects();
  objects.push_back({3, "<< /Title (old) >>"});
  return objects;
}

// The section lists only object 0's free row: a table without a subsection reads as damaged.
TEST(IncrementalWriterTest, WithoutEditsAppendsASectionPointingBack) {
  // Object streams are asked for, but the source ends in a table and so the update must be a table
  // too. /Prev holds the old table's offset, startxref the old length of the file, and /ID is
  // repeated unchanged.
  const auto pdf = make_pdf(three_objects(), "/Root 1 0 R /Info 3 0 R /ID [<01> <02>]");
  const Document doc = open_or_fail(pdf.bytes);
  const std::string out = written(writer::write_incremental(doc, options(true)));
  ASSERT_EQ(out.substr(0, pdf.bytes.size()), pdf.bytes);
  EXPECT_EQ(out.substr(pdf.bytes.size()),
            fmt::format("xref\n0 1\n0000000000 65535 f \ntrailer\n<</Size 4/Root 1 0 R/Info 3 0 "
                        "R/ID [<01> <02>]/Prev {}>>"
                        "\nstartxref\n{}\n%%EOF\n",
                        pdf.xref, pdf.bytes.size()));
  const Checked check = qpdf_check(out);
  EXPECT_EQ(check.exit_code, 0) << check.report;
}

// One save carries a changed object, a deleted one and a new one. Running it with and without the
// final line feed checks that the offsets allow for a byte the writer may have to insert.
TEST(IncrementalWriterTest, AppendsEditsAndDeletionsWithTheirGenerations) {
  struct Case {
    std::string name;
    bool trailing_break;
  };
  for (const Case &c : {Case{"source ends with a line feed", true},
                        Case{"source ends without a line break", false}}) {
    SCOPED_TRACE(c.name);
    std::vector<PdfObject> objects = three_objects();
    objects.push_back({4, "(to be deleted)"});
    std::string source = make_pdf(objects, "/Root 1 0 R /Info 3 0 R").bytes;
    if (!c.trailing_break)
      source.pop_back();
    Document doc = open_or_fail(source);
    ASSERT_TRUE(
        doc.update_dict({3, 0},
                        [](Dict &info) { info.set("Title", Object(PdfString::text("new"))); })
            .has_value());
    // The slot is freed with generation 3, and the table row must show that number. Number 4 is
    // not handed out again: the object added next gets 5.
    doc.edits[4] = Slot::free(3);
    const auto added = doc.add(Object::name("Fresh"));
    EXPECT_EQ(added.num, 5u);

    const std::string out = written(writer::write_incremental(doc, options(false)));
    ASSERT_EQ(out.substr(0, source.size()), source);
    // Without a final line break the writer adds one before its first object, so the update begins
    // one byte later and every offset in its table moves with it.
    const std::size_t base = source.size() + (c.trailing_break ? 0 : 1);
    if (!c.trailing_break) {
      EXPECT_EQ(out[source.size()], '\n');
    }
    const std::string body = out.substr(base);
    // Object 4 has no body, since a deletion shows only in the table. Object 5 therefore follows
    // object 3 directly.
    ASSERT_TRUE(body.starts_with("3 0 obj\n<</Title (new)>>\nendobj\n5 0 obj\n/Fresh\nendobj\n"))
        << body;
    const std::size_t fresh_at = base + body.find("5 0 obj");
    // Numbers 3, 4 and 5 are consecutive and share one subsection, headed by its first number and
    // its count. Offsets are padded to ten digits because table rows have a fixed width.
    EXPECT_NE(body.find(fmt::format("xref\n3 3\n{:010} 00000 n \n0000000000 00003 f \n"
                                    "{:010} 00000 n \ntrailer\n",
                                    base, fresh_at)),
              std::string::npos)
        << body;

    const Checked check = qpdf_check(out);
    EXPECT_EQ(check.exit_code, 0) << check.report;
    const Document reread = open_or_fail(out);
    EXPECT_EQ(trailer_target(reread, "Info").as_dict()->get("Title")->as_string()->bytes, "new");
    // A reader treats a reference to a freed object as null, so the deletion must hide the string
    // that is still present in the source bytes.
    EXPECT_TRUE(reread.get(4)->is_null());
    EXPECT_EQ(reread.get(5)->as_name(), "Fresh");
  }
}

// Readers treat numbers at or above /Size as undefined. A smaller value than before could hide old
// objects, and one below the next number could hide new ones, so the larger is taken: 500 against
// 4 stays 500, 2 against 40 becomes 40.
TEST(IncrementalWriterTest, SizeIsTheLargerOfTheOldSizeAndTheNextNumber) {
  struct Case {
    std::string name;
    std::int64_t old_size;
    std::uint32_t next_number;
    std::int64_t expected;
  };
  const std::vector<Case> cases = {
      {"old size carried", 500, 4, 500},
      {"raised to the next number", 2, 40, 40},
      {"equal", 4, 4, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = open_or_fail(make_pdf(three_objects()).bytes);
    // Both values are set after opening, so the file itself is sound and only the writer's choice
    // is tested.
    doc.trailer.set("Size", Object(c.old_size));
    doc.next_number = c.next_number;
    const Document reread = open_or_fail(written(writer::write_incremental(doc, options(false))));
    EXPECT_EQ(reread.trailer.int_value("Size"), c.expected);
  }
}

// A file whose last section is a cross-reference stream, made by qpdf.
std::string qpdf_with_xref_stream(const fs::path &corpus_file) {
  folvex_testing::require_tool("qpdf");
  folvex_testing::TempDir dir;
  // Objects inside object streams can be located only through a cross-reference stream, so this
  // option makes qpdf write one. The result is read into memory while the temporary directory
  // still exists.
  run_tool({"qpdf", "--object-streams=generate", corpus_file.string(), (dir / "os.pdf").string()});
  const auto bytes = folvex_testing::read_file(dir / "os.pdf");
  return {bytes.begin(), bytes.end()};
}

TEST(IncrementalWriterTest, AFileEndingInAStreamSectionGetsAStreamSection) {
  const std::string source =
      qpdf_with_xref_stream(folvex_testing::corpus_dir() / "qpdf" / "minimal-1.pdf");
  Document doc = open_or_fail(source);
  // The rest of the test means something only if the file really ends in a stream section, so this
  // is settled first.
  ASSERT_TRUE(doc.sections->back().is_stream);
  // The last startxref is the one in force. The word and its line feed take ten characters, so the
  // number runs from there to the next line break.
  const auto old_start = source.rfind("startxref\n");
  const std::string old_offset =
      source.substr(old_start + 10, source.find('\n', old_start + 10) - old_start - 10);
  const auto info = doc.add(Object(Dict{}));
  doc.trailer.set("Info", Object(info));
  // Read after the information dictionary was added, this is the first number still free. The
  // cross-reference stream takes it, which makes /Size one larger.
  const std::uint32_t size = doc.next_number;

  for (const bool streams : {true, false}) { // the file decides, not the option
    SCOPED_TRACE(streams);
    const std::string out =
        written(writer::write_incremental(doc, options(streams, "D:20240101000000Z")));
    ASSERT_EQ(out.substr(0, source.size()), source);
    const std::string update = out.substr(source.size());
    EXPECT_EQ(update.find("\nxref\n"), std::string::npos);
    // The leading line feed ties the match to the start of a line; without it, a search for 12 0
    // obj would also match inside 112 0 obj.
    const auto stream_at = update.find(fmt::format("\n{} 0 obj\n<<", size));
    ASSERT_NE(stream_at, std::string::npos) << update;
    EXPECT_NE(update.find("/Type /XRef", stream_at), std::string::npos);
    EXPECT_NE(update.find(fmt::format("/Size {}", size + 1), stream_at), std::string::npos);
    EXPECT_NE(update.find("/Prev " + old_offset), std::string::npos);
    const Checked check = qpdf_check(out);
    EXPECT_EQ(check.exit_code, 0) << check.report;
    const Document reread = open_or_fail(out);
    EXPECT_EQ(trailer_target(reread, "Info").as_dict()->get("ModDate")->as_string()->bytes,
              "D:20240101000000Z");
  }
}

// Where the old cross-references cannot be extended, or old bytes must not remain, asking for an
// update has to give the same result as asking for a whole write.
TEST(IncrementalWriterTest, WritesWholeWhenAnUpdateIsNotPossible) {
  const std::string source = make_pdf(three_objects(), "/Root 1 0 R /Info 3 0 R").bytes;
  struct Case {
    std::string name;
    std::string bytes;
    void (*change)(Document &);
  };
  std::string broken = source;
  // Swapping one digit for another leaves the length and all other offsets alone. Only the way to
  // the table is broken, which forces the reader to rebuild it.
  broken.replace(broken.rfind("startxref\n") + 10, 1, "9"); // startxref now points nowhere
  const std::vector<Case> cases = {
      {"cross-references rebuilt", broken, [](Document &) {}},
      {"security changed", source, [](Document &d) { d.security_changed = true; }},
      {"marked for a full rewrite", source, [](Document &d) { d.full_rewrite = true; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = open_or_fail(c.bytes);
    c.change(doc);
    for (const bool streams : {false, true}) {
      // Both calls get the same fixed date. The results are compared byte for byte, so a date
      // taken from the clock could make them differ.
      const auto whole = writer::write_full(doc, options(streams, "D:20240101000000Z"));
      const auto update = writer::write_incremental(doc, options(streams, "D:20240101000000Z"));
      ASSERT_TRUE(whole.has_value() && update.has_value());
      EXPECT_TRUE(*update == *whole);
      // A file written whole has a single section, so a link to an earlier one would show that old
      // data was carried along.
      EXPECT_EQ(text_of(*update).find("/Prev"), std::string::npos);
    }
  }

  // A new document has no bytes to append to.
  const Document fresh = Document::new_empty();
  const std::string out = written(writer::write_incremental(fresh, options(false)));
  EXPECT_TRUE(out.starts_with("%PDF-1.7\n"));
  EXPECT_EQ(out.find("/Prev"), std::string::npos);
  const Checked check = qpdf_check(out);
  EXPECT_EQ(check.exit_code, 0) << check.report;
}

// The update alone, for writing after the unchanged bytes: exactly what the whole write appends,
// offsets counted in the whole file; none where the file is written whole.
TEST(IncrementalWriterTest, TheUpdateAloneIsWhatTheWholeWriteAppends) {
  const std::string table = make_pdf(three_objects(), "/Root 1 0 R /Info 3 0 R").bytes;
  struct Case {
    std::string name;
    std::string source;
  };
  // The case without a final line break matters because the update alone must then start with the
  // missing one; a caller who merely joins the two parts would otherwise get wrong offsets.
  const std::vector<Case> cases = {
      {"table", table},
      {"table without a final line break", table.substr(0, table.size() - 1)},
      {"stream", qpdf_with_xref_stream(folvex_testing::corpus_dir() / "qpdf" / "minimal-1.pdf")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = open_or_fail(c.source);
    doc.trailer.set("Info", Object(doc.add(Object(Dict{}))));
    doc.add(Object::name("Fresh"));
    // One document and one set of options serve both calls, so numbers and date agree and the two
    // outputs can be compared exactly.
    const auto o = options(true, "D:20240101000000Z");
    const std::string whole = written(writer::write_incremental(doc, o));
    const auto update = writer::write_update(doc, o);
    // The result has two layers: the outer one says whether saving was possible, the inner one
    // whether there is an update to append.
    ASSERT_TRUE(update.has_value() && update->has_value());
    EXPECT_EQ(c.source + text_of(**update), whole);
    const Checked check = qpdf_check(whole);
    EXPECT_EQ(check.exit_code, 0) << check.report;
  }

  // A document that needs a whole write is not an error here. The call succeeds with nothing
  // inside, and the caller has to choose the other way of saving.
  Document rewritten = open_or_fail(table);
  rewritten.full_rewrite = true;
  const auto none = writer::write_update(rewritten, options(true));
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  EXPECT_FALSE(writer::write_update(Document::new_empty(), options(true))->has_value());
  // Opening with a limit of 256 MiB makes the document read-only. That is a true refusal with a
  // message, unlike the empty results above.
  auto limited = folvex_cos_tests::open_text(table, 256 * 1024 * 1024);
  ASSERT_TRUE(limited.has_value());
  const auto refused = writer::write_update(*limited, options(true));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(),
            "this document was opened read-only with a decode limit and cannot be saved");
}

// A refusal must come from both ways of saving and in both output modes. For a document still
// encrypted, an update is refused once it would have to write an object, be it an edit or only the
// date.
TEST(IncrementalWriterTest, RefusesReadOnlyAndStillEncryptedDocuments) {
  const std::string read_only =
      "this document was opened read-only with a decode limit and cannot be saved";
  const std::string encrypted =
      "unsupported security: the document's objects are still encrypted and cannot be saved";
  auto limited = folvex_cos_tests::open_text(make_pdf(three_objects()).bytes, 256 * 1024 * 1024);
  ASSERT_TRUE(limited.has_value());
  // An encryption dictionary without a handler to decrypt with: the objects load as stored.
  Document undecrypted = open_or_fail(make_pdf(three_objects(), "/Root 1 0 R /Info 3 0 R").bytes);
  // Setting the number by hand is enough to create this state. The copy is made afterwards so that
  // both documents carry it, while only the copy has an edit.
  undecrypted.encrypt_object = 9;
  Document undecrypted_edited = undecrypted;
  undecrypted_edited.set(2, 0, Object(Dict{}));

  struct Case {
    std::string name;
    // The cases point at the documents above instead of holding copies, so those must stay alive
    // and unchanged until the loop is done.
    const Document *doc;
    std::optional<std::string> date;
    bool incremental;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"read-only, whole", &*limited, std::nullopt, false, read_only},
      {"read-only, update", &*limited, std::nullopt, true, read_only},
      {"still encrypted, whole", &undecrypted, std::nullopt, false, encrypted},
      {"still encrypted, update with a date", &undecrypted, "D:20240101000000Z", true, encrypted},
      {"still encrypted, update with an edit", &undecrypted_edited, std::nullopt, true, encrypted},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool streams : {false, true}) {
      const auto o = options(streams, c.date);
      const auto result =
          c.incremental ? writer::write_incremental(*c.doc, o) : writer::write_full(*c.doc, o);
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message(), c.message);
    }
  }

  // An update that changes no object needs no encryption and keeps the trailer's /ID as it is.
  undecrypted.trailer.remove("ID");
  const std::string out = written(writer::write_incremental(undecrypted, options(false)));
  // A whole write derives an identifier when there is none, but an update must not. The output
  // includes the source bytes, so this also requires that the source has no such entry.
  EXPECT_EQ(out.find("/ID"), std::string::npos);
}

TEST(PdfDateTest, FormsUniversalTimeDates) {
  struct Case {
    std::int64_t seconds;
    std::string expected;
  };
  // The values sit on edges. One second before 1970 must round down to the previous day, not
  // towards zero. The year 2000 has a 29 February, while 2100 is no leap year. After 9999 the year
  // simply grows to five digits.
  const std::vector<Case> cases = {
      {0, "D:19700101000000Z"},
      {-1, "D:19691231235959Z"},
      {951782400, "D:20000229000000Z"},
      {951868799, "D:20000229235959Z"},
      {4107542400, "D:21000301000000Z"},
      {-62135596800, "D:00010101000000Z"},
      {253402300799, "D:99991231235959Z"},
      {253402300800, "D:100000101000000Z"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(writer::pdf_date(c.seconds), c.expected);
  }
  // The extreme values of the type must come through without overflow in the calculation. The
  // smallest gives a negative year, hence the minus sign after the prefix.
  EXPECT_TRUE(writer::pdf_date(std::numeric_limits<std::int64_t>::min()).starts_with("D:-"));
  EXPECT_TRUE(writer::pdf_date(std::numeric_limits<std::int64_t>::max()).ends_with("Z"));

  // The C library's calendar over four millennia.
  std::mt19937_64 random(7);
  // The range runs from the first second of year 1 to the last of year 9999, so the year fits the
  // four digits used for comparison. The fixed seed makes a failure repeatable.
  std::uniform_int_distribution<std::int64_t> range(-62135596800, 253402300799);
  for (int i = 0; i < 20000; ++i) {
    const std::int64_t seconds = range(random);
    const std::time_t t = seconds;
    std::tm tm{};
    ASSERT_NE(gmtime_r(&t, &tm), nullptr);
    // The C structure counts years from 1900 and months from 0, so both need correcting before
    // they are printed.
    const std::string expected =
        fmt::format("D:{:04}{:02}{:02}{:02}{:02}{:02}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                    tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    ASSERT_EQ(writer::pdf_date(seconds), expected) << seconds;
  }
}

// A new title saved as an update: the source bytes stay as they were, qpdf accepts the file,
// and pdfinfo reads the new title and the modification date.
class IncrementalCorpusTest : public testing::TestWithParam<fs::path> {};

TEST_P(IncrementalCorpusTest, ChangedTitleIsAppended) {
  folvex_testing::require_tool("qpdf");
  folvex_testing::require_tool("pdfinfo");
  folvex_testing::require_tool("cmp");
  const fs::path &path = GetParam();
  const auto bytes = folvex_testing::read_file(path);
  auto opened = Document::open_with_stream_limit(
      std::make_shared<const Buffer>(bytes), std::nullopt, folvex_cos::document::max_stream_limit);
  if (!opened)
    GTEST_SKIP() << "does not open: " << opened.error().message();
  Document doc = std::move(*opened);
  // An empty list of sections means that the reader had to rebuild the cross-references. The
  // writer then produces a new file, and the comparison with the source bytes below could not
  // hold.
  if (doc.sections->empty())
    GTEST_SKIP() << "cross-references rebuilt: written whole";

  // The dash and the umlaut lie outside ASCII, so the title also tests that text survives
  // encoding, saving and decoding.
  const std::string title = "Saved by Folvex — änderung";
  const Object title_value(PdfString::text(title));
  // An existing dictionary is edited in place, keeping its other entries. If /Info is absent, held
  // directly in the trailer or leads to something else, a new object is added and the trailer
  // pointed at it.
  if (const auto info = doc.trailer.reference("Info");
      info && doc.get(info->num)->kind() == Object::Kind::Dictionary) {
    ASSERT_TRUE(doc.update_dict(*info, [&](Dict &d) { d.set("Title", title_value); }));
  } else {
    Dict fresh;
    fresh.set("Title", title_value);
    doc.trailer.set("Info", Object(doc.add(Object(std::move(fresh)))));
  }

  // This count of seconds is 12:34:56 on 29 February 2024 in universal time, the value that
  // pdfinfo must show further down.
  const auto out = writer::write_incremental(doc, options(true, writer::pdf_date(1709210096)));
  ASSERT_TRUE(out.has_value()) << out.error().message();
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "out.pdf", *out);

  // The comparison stops after the source's length, so the appended part is not looked at.
  const auto same = run_tool(
      {"cmp", "-n", std::to_string(bytes.size()), path.string(), (dir / "out.pdf").string()});
  EXPECT_EQ(same.exit_code, 0) << "the source bytes changed";

  const std::string text = text_of(*out);
  const auto last_start = text.rfind("startxref\n");
  // The conversion stops at the line break after the digits. The offset must lie at or beyond the
  // old end: a smaller one would mean that the file still leads to the old section.
  const std::size_t section = std::stoull(text.substr(last_start + 10));
  ASSERT_LT(section, text.size());
  ASSERT_GE(section, bytes.size());
  if (doc.sections->back().is_stream) {
    EXPECT_NE(text.find("/Type /XRef", section), std::string::npos);
  } else {
    EXPECT_TRUE(text.compare(section, 5, "xref\n") == 0);
  }

  // Damaged sources keep their damage; qpdf must then find nothing worse than before.
  const auto input_check = qpdf_check(std::string(bytes.begin(), bytes.end()));
  const auto output_check = qpdf_check(text);
  if (input_check.exit_code == 0) {
    EXPECT_EQ(output_check.exit_code, 0) << output_check.report;
  }

  const Document reread = open_or_fail(text);
  const Object info = trailer_target(reread, "Info");
  ASSERT_NE(info.as_dict(), nullptr);
  EXPECT_EQ(info.as_dict()->get("Title")->as_string()->to_text(), title);

  // poppler is asked only about files it reads without complaint.
  const auto input_info = run_tool(
      {"sh", "-c", fmt::format("pdfinfo {} 2>&1", folvex_testing::shell_quote(path.string()))});
  if (input_check.exit_code == 0 && input_info.exit_code == 0 &&
      input_info.output.find("Error") == std::string::npos) {
    // The option gives dates in one fixed form, independent of the locale. The runs of blanks in
    // the expected text are pdfinfo's column alignment and have to match exactly.
    const auto shown = run_tool({"pdfinfo", "-isodates", (dir / "out.pdf").string()});
    EXPECT_NE(shown.output.find("Title:           " + title + "\n"), std::string::npos)
        << shown.output;
    EXPECT_NE(shown.output.find("ModDate:         2024-02-29T12:34:56Z\n"), std::string::npos)
        << shown.output;
  }
}

std::string corpus_name(const testing::TestParamInfo<fs::path> &info) {
  std::string name = fs::relative(info.param, folvex_testing::corpus_dir()).string();
  for (char &c : name) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold when a path has bytes above 127.
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, IncrementalCorpusTest,
                         testing::ValuesIn(folvex_testing::corpus_pdfs()), corpus_name);

} // namespace
} // namespace folvex_cos_writer_tests
