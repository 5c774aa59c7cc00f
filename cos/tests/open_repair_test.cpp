// Opening damaged files made from real ones: each repair leaves exactly its notes, and the objects
// read from the damaged copy are the objects of the original.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_test_util.h"

namespace folvex_cos_tests {
namespace {

using folvex_cos::CosError;
using folvex_cos::document::XrefEntry;
using folvex_cos::document::XrefMap;
using folvex_cos::document::XrefSection;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr std::uint64_t limit = folvex_cos::document::max_stream_limit;

// The span is a view into the string, which has to outlive it.
std::span<const std::uint8_t> span_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The value after the last "startxref".
std::uint64_t startxref_of(const std::string& text) {
  // The 9 skips the keyword itself; stoull then passes over the line break and stops at the first
  // character that is not a digit. The text must contain the keyword.
  return std::stoull(text.substr(text.rfind("startxref") + 9));
}

// Everything from the last startxref on is replaced, and the bytes before it stay where they are,
// so the offsets in the file's table remain right.
std::string with_startxref(const std::string& text, std::uint64_t value) {
  const auto at = text.rfind("startxref");
  return text.substr(0, at) + fmt::format("startxref\n{}\n%%EOF\n", value);
}

// The message read_section gives at an offset, for notes that quote it.
std::string section_error(const std::string& text, std::uint64_t offset) {
  // The entries read into this map are thrown away, because only the error matters. If the section
  // can be read after all, the returned "(read)" makes the caller's comparison with the note fail.
  XrefMap scratch;
  auto read = Document::read_section(span_of(text), limit, offset, scratch);
  return read ? std::string("(read)") : read.error().message();
}

// The caller passes the numbers that should have survived the damage. A failed ASSERT in here ends
// this helper but not the test that called it.
void expect_same_objects(const Document& damaged, const Document& original,
                         const std::vector<std::uint32_t>& numbers) {
  for (std::uint32_t num : numbers) {
    auto ours = damaged.try_get(num);
    ASSERT_TRUE(ours.has_value()) << num << ": " << ours.error().message();
    EXPECT_TRUE(**ours == *original.get(num)) << "object " << num << " differs";
  }
}

TEST(OpenRepairTest, FileCutShortIsRebuiltFromItsObjectHeaders) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  for (const char* name : {"qpdf/link-annots.pdf", "qpdf/object-types-os.pdf"}) {
    SCOPED_TRACE(name);
    const std::string original_text = corpus_text(name);
    auto original = open_text(original_text);
    ASSERT_TRUE(original.has_value());
    // Everything from the cross-reference data on is gone.
    const std::uint64_t cut = startxref_of(original_text);
    const std::string cut_text = original_text.substr(0, cut);

    // What remains, by qpdf's account of the whole file: every object whose header lies before
    // the cut, and the compressed ones.
    const auto path = folvex_testing::corpus_dir() / name;
    const auto offsets = qpdf_offsets(path);
    // A number without an offset in qpdf's list is a compressed object, which survives if its
    // object stream does. The comparison is strict because an object starting exactly at the cut,
    // as a cross-reference stream does, is gone.
    std::vector<std::uint32_t> remaining;
    for (std::uint32_t num : qpdf_object_numbers(path)) {
      auto it = offsets.find(num);
      if (it == offsets.end() || it->second < cut) remaining.push_back(num);
    }

    auto doc = open_text(cut_text);
    ASSERT_TRUE(doc.has_value()) << doc.error().message();
    // The error is placed at the cut, which is now the end of the text. The count in the second
    // note takes in the compressed objects too, so it equals the size of the index and not just
    // the number of headers standing in the file.
    EXPECT_EQ(notes_of(*doc),
              (std::vector<std::string>{
                  fmt::format("cross-reference data unreadable (syntax error at byte {}: no "
                              "startxref); rebuilding from object headers",
                              cut),
                  fmt::format("rebuilt cross-reference index from {} object headers",
                              remaining.size())}));
    EXPECT_EQ(doc->xref->size(), remaining.size());
    // Both lists are empty because no cross-reference section was read; a rebuild does not make
    // one up.
    EXPECT_TRUE(doc->sections->empty());
    EXPECT_TRUE(doc->revision_ends().empty());
    // The trailer that named the root went with the cut, so the rebuild has to find the catalog
    // among the objects.
    EXPECT_EQ(doc->root(), original->root());
    expect_same_objects(*doc, *original, remaining);
  }
}

TEST(OpenRepairTest, StartxrefIntoAnObjectIsRebuilt) {
  const std::string original_text = corpus_text("qpdf/link-annots.pdf");
  auto original = open_text(original_text);
  ASSERT_TRUE(original.has_value());
  // Five bytes into the header of object 3, after its number.
  const std::uint64_t inside = original_text.find("\n3 0 obj") + 1 + 5;
  // Reading there starts at the "b" of "obj", which begins neither a table nor an object header.
  // The table itself is intact, but nothing leads to it any more.
  const std::string damaged = with_startxref(original_text, inside);

  auto doc = open_text(damaged);
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  EXPECT_EQ(notes_of(*doc),
            (std::vector<std::string>{
                fmt::format("cross-reference data unreadable (syntax error at byte {}: expected "
                            "object header); rebuilding from object headers",
                            inside),
                fmt::format("rebuilt cross-reference index from {} object headers",
                            original->object_numbers().size())}));
  // The trailer comes from the file's "trailer" dictionary, /ID and all.
  EXPECT_TRUE(doc->trailer.contains("ID"));
  EXPECT_EQ(doc->root(), original->root());
  expect_same_objects(*doc, *original, original->object_numbers());
}

TEST(OpenRepairTest, BadStartxrefValueIsRebuilt) {
  const std::string original_text = corpus_text("qpdf/link-annots.pdf");
  const auto at = original_text.rfind("startxref");
  // The keyword is present but a negative number follows it, so this takes a different error path
  // from a file with no startxref at all.
  const std::string damaged = original_text.substr(0, at) + "startxref\n-5\n%%EOF\n";
  auto doc = open_text(damaged);
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  ASSERT_EQ(doc->notes->size(), 2u);
  // The byte reported is where the keyword starts, not where its value stands.
  EXPECT_EQ((*doc->notes)[0],
            fmt::format("cross-reference data unreadable (syntax error at byte {}: bad startxref "
                        "value); rebuilding from object headers",
                        at));
}

TEST(OpenRepairTest, JunkBeforeTheHeaderWithOffsetsFromTheHeader) {
  const std::string original_text = corpus_text("qpdf/link-annots.pdf");
  auto original = open_text(original_text);
  ASSERT_TRUE(original.has_value());
  // Fourteen lines of 22 bytes make 308; cutting to 299 and adding a line break gives exactly 300,
  // with the header at the start of a line. That is early enough in the file for the header to be
  // found.
  std::string junk;
  while (junk.size() < 300) junk += "mail header junk line\n";
  junk.resize(299);
  junk += '\n';
  const std::string damaged = junk + original_text;
  // The offset is the one written in the original, so in the damaged text it falls 300 bytes short
  // of the table.
  const std::uint64_t stated = startxref_of(original_text);

  auto doc = open_text(damaged);
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  EXPECT_EQ(doc->header_offset, 300u);
  EXPECT_EQ(doc->version, original->version);
  EXPECT_EQ(notes_of(*doc), std::vector<std::string>{fmt::format(
                                "xref at {} unreadable ({}); retrying relative to the header",
                                stated, section_error(damaged, stated))});
  // The section is recorded under the offset the file states, not under that offset plus 300.
  EXPECT_EQ(*doc->sections, (std::vector<XrefSection>{{stated, false}}));
  // Objects are found by the retry relative to the header, not by scanning the file.
  expect_same_objects(*doc, *original, original->object_numbers());
  EXPECT_EQ(doc->load_stats().header_scans, 0u);
  // Revision ends, in contrast, count from the first byte of the buffer and so include the junk.
  EXPECT_EQ(doc->revision_ends(), std::vector<std::uint64_t>{damaged.size()});
}

// Appends two classic sections that repeat the original table and whose /Prev values point at
// each other; startxref names the first.
std::string with_prev_loop(const std::string& text, std::uint64_t& first) {
  // The copied table can be used unchanged, because the original text stays in front and its
  // objects do not move.
  const std::size_t xref = startxref_of(text);
  const std::string table = text.substr(xref, text.find("trailer", xref) - xref);
  // The /Prev value is padded to ten digits so that a section has the same length whatever it
  // points to. That is why section(0) can be measured to find the second offset before either real
  // section is written.
  const auto section = [&](std::uint64_t prev) {
    return table + fmt::format("trailer\n<< /Size 32 /Root 1 0 R /Prev {:010} >>\n", prev);
  };
  first = text.size();
  const std::uint64_t second = first + section(0).size();
  return text + section(second) + section(first) + fmt::format("startxref\n{}\n%%EOF\n", first);
}

TEST(OpenRepairTest, SectionsWhosePrevPointAtEachOtherStopWithALoopNote) {
  const std::string original_text = corpus_text("qpdf/link-annots.pdf");
  auto original = open_text(original_text);
  ASSERT_TRUE(original.has_value());
  std::uint64_t first = 0;
  const std::string looped = with_prev_loop(original_text, first);
  // Searching backwards from startxref finds the last table, which is the second appended section.
  const std::uint64_t second = looped.rfind("xref\n0 32", looped.rfind("startxref"));

  auto doc = open_text(looped);
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  // Reading goes from first to second and back to first, so the note names the offset met for the
  // second time.
  EXPECT_EQ(notes_of(*doc), std::vector<std::string>{fmt::format(
                                "cross-reference chain loops at offset {}; stopped", first)});
  // Sections are listed oldest first: the one reached through /Prev comes before the one startxref
  // names.
  EXPECT_EQ(*doc->sections, (std::vector<XrefSection>{{second, false}, {first, false}}));
  EXPECT_FALSE(doc->trailer.contains("Prev"));
  expect_same_objects(*doc, *original, original->object_numbers());
}

// hybrid-xref.pdf ends with an empty table whose /XRefStm lists objects 95 to 107 as compressed.
std::string hybrid_tail(std::string_view rows, std::uint64_t xref_stream) {
  // The tail states its own position as 16799, so it must be placed at exactly that offset. The
  // rows bring their own subsection header; an empty string leaves a table that lists object 0
  // alone.
  return fmt::format(
      "xref\n0 1\n0000000000 65535 f \n{}trailer <<\n  /Size 110\n  /Root 1 0 R\n  /Prev 11301\n"
      "  /XRefStm {}\n>>\n\nstartxref\n16799\n%%EOF\n",
      rows, xref_stream);
}

TEST(OpenRepairTest, HybridTableMarkingACompressedObjectFreeLoadsItFromItsStream) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  const std::string original_text = corpus_text("qpdf/hybrid-xref.pdf");
  // The offsets 11301, 16233 and 16799 used with this file hold for these exact bytes, so a
  // changed corpus file should stop the test here.
  ASSERT_EQ(original_text.substr(16799, 4), "xref");
  auto original = open_text(original_text);
  ASSERT_TRUE(original.has_value());
  // The same section's table now marks object 95 free.
  const std::string edited =
      original_text.substr(0, 16799) + hybrid_tail("95 1\n0000000000 00001 f \n", 16233);

  auto doc = open_text(edited);
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  // A hybrid file may mark an object free in its table to hide it from readers that know no
  // cross-reference streams. The stream's entry therefore has to win over the free row of the same
  // section, and this is no damage to note.
  EXPECT_TRUE(doc->notes->empty());
  ASSERT_NE(doc->xref->find(95), nullptr);
  EXPECT_EQ(*doc->xref->find(95), XrefEntry::compressed(108, 0));
  auto object = doc->try_get(95);
  ASSERT_TRUE(object.has_value()) << object.error().message();
  // Two null objects would compare equal, so the comparison below proves something only once null
  // is ruled out.
  EXPECT_FALSE((*object)->is_null());
  EXPECT_TRUE(**object == *original->get(95));

  // qpdf reads the edited file the same way.
  folvex_testing::TempDir dir;
  // Comparing qpdf's lists for both files shows that the added free row changes nothing for it;
  // the loaded numbers are then held against the edited file's list.
  folvex_testing::write_file(dir / "edited.pdf", edited);
  EXPECT_EQ(qpdf_object_numbers(dir / "edited.pdf"),
            qpdf_object_numbers(folvex_testing::corpus_dir() / "qpdf/hybrid-xref.pdf"));
  std::set<std::uint32_t> ours;
  for (const auto& [num, loaded] : load_all(*doc)) ours.insert(num);
  EXPECT_EQ(ours, qpdf_object_numbers(dir / "edited.pdf"));
}

TEST(OpenRepairTest, UnreadableHybridStreamIsNoted) {
  const std::string original_text = corpus_text("qpdf/hybrid-xref.pdf");
  const std::uint64_t wrong = 16240;  // inside the cross-reference stream's header
  // With no extra rows this table says nothing about object 95, so its entry can come only from
  // the stream or from the older section at 11301.
  const std::string edited = original_text.substr(0, 16799) + hybrid_tail("", wrong);
  auto doc = open_text(edited);
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  // The single note shows that a bad /XRefStm costs just the stream's entries: the rest of the
  // chain is still read and no rebuild starts.
  EXPECT_EQ(notes_of(*doc),
            std::vector<std::string>{fmt::format("hybrid /XRefStm at {} unreadable: {}", wrong,
                                                 section_error(edited, wrong))});
  // The older table marks the compressed objects free.
  EXPECT_TRUE(doc->get(95)->is_null());
}

TEST(OpenRepairTest, HybridFileWithJunkBeforeTheHeaderKeepsItsCompressedObjects) {
  const std::string original_text = corpus_text("qpdf/hybrid-xref.pdf");
  auto original = open_text(original_text);
  ASSERT_TRUE(original.has_value());
  // The 300 added bytes move the tables to 17099 and 11601 while the file still states 16799 and
  // 11301.
  const std::string damaged = std::string(299, '#') + "\n" + original_text;
  auto doc = open_text(damaged);
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  // The newest section is noted first, then the one its /Prev names. The /XRefStm offset is off by
  // the same 300 bytes but gets no note of its own.
  EXPECT_EQ(notes_of(*doc),
            (std::vector<std::string>{
                fmt::format("xref at 16799 unreadable ({}); retrying relative to the header",
                            section_error(damaged, 16799)),
                fmt::format("xref at 11301 unreadable ({}); retrying relative to the header",
                            section_error(damaged, 11301))}));
  expect_same_objects(*doc, *original, original->object_numbers());
  // This guards the comparison above, which would also accept null on both sides.
  EXPECT_FALSE(doc->get(95)->is_null());
}

TEST(OpenRepairTest, CatalogOutsideTheIndexIsFoundByTheRebuild) {
  struct Case {
    const char* name;
    std::vector<PdfObject> objects;
    std::optional<ObjRef> root;  // none: opening fails with "no document catalog found"
  };
  const std::vector<Case> cases = {
      {"a catalog under another number",
       {{1, "<< /Type /Pages /Kids [] /Count 0 >>"}, {4, "<< /Type /Catalog /Pages 1 0 R >>"}},
       ObjRef{4, 0}},
      {"no catalog at all",
       {{1, "<< /Type /Pages /Kids [] /Count 0 >>"}, {4, "[1 2 3]"}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Neither case defines object 9, so the table reads without error and yet its /Root leads
    // nowhere.
    const MadePdf pdf = make_pdf(c.objects, "/Root 9 0 R");
    auto doc = open_text(pdf.bytes);
    if (!c.root) {
      ASSERT_FALSE(doc.has_value());
      // The rebuild has been tried by then and found no catalog either, so opening gives up with
      // an error about the whole file, at offset 0.
      EXPECT_EQ(doc.error(), CosError::syntax("no document catalog found", 0));
      continue;
    }
    ASSERT_TRUE(doc.has_value()) << doc.error().message();
    // The first note quotes no syntax error, because the cross-reference data could be read and
    // only its root was wrong.
    EXPECT_EQ(notes_of(*doc),
              (std::vector<std::string>{
                  "cross-reference data does not lead to a valid catalog; rebuilding from object "
                  "headers",
                  "rebuilt cross-reference index from 2 object headers"}));
    // Just /Root is left: the rebuilt trailer does not carry over the other entries of the old
    // one.
    EXPECT_EQ(doc->trailer.size(), 1u);
    EXPECT_EQ(doc->root(), c.root);
  }
}

TEST(OpenRepairTest, FormDataFilesOpenByTheirFdfRoot) {
  // An FDF file with a cross-reference table opens through it: its root holds /FDF and no page
  // tree. One without a table or startxref, as some programs write them, opens by the rebuild.
  const std::string body = "1 0 obj\n<< /FDF << /Fields [] >> >>\nendobj\n";
  // These two lines are 9 and 6 bytes long, so object 1 starts at byte 15, the offset written in
  // the table's row below. A change here has to be made there too.
  const std::string head = "%FDF-1.2\n%\xE2\xE3\xCF\xD3\n";
  const std::string table = "xref\n0 2\n0000000000 65535 f \n0000000015 00000 n \n"
                            "trailer\n<< /Root 1 0 R >>\nstartxref\n" +
                            std::to_string(head.size() + body.size()) + "\n%%EOF\n";
  auto with_table = open_text(head + body + table);
  ASSERT_TRUE(with_table.has_value()) << with_table.error().message();
  EXPECT_EQ(with_table->root(), (ObjRef{1, 0}));
  // Other notes are let through; what matters is that none reports a rebuild, which would mean the
  // table was not used.
  for (const std::string& note : notes_of(*with_table))
    EXPECT_EQ(note.find("rebuilding"), std::string::npos) << note;

  // The trailer dictionary stays, but without startxref nothing points to it.
  auto without = open_text(head + body + "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
  ASSERT_TRUE(without.has_value()) << without.error().message();
  EXPECT_EQ(without->root(), (ObjRef{1, 0}));
  const auto *fdf = without->get(1)->as_dict();
  ASSERT_TRUE(fdf);
  EXPECT_TRUE(fdf->contains("FDF"));
}

TEST(OpenRepairTest, RebuildTakesTheLastHeaderOfANumber) {
  MadePdf pdf = make_pdf(catalog_objects());
  // An appended copy of object 2 with no table of its own, then a table that points nowhere.
  const std::string text = with_startxref(pdf.bytes, 3) +
                           "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 /Later true >>\nendobj\n";
  // Offset 3 lies inside the %PDF header line. The later copy of object 2 stands after %%EOF, so
  // the scan must not stop at that marker.
  auto doc = open_text(text);
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  EXPECT_EQ(doc->get(2)->as_dict()->get("Later")->as_bool(), true);
  // The text has three headers but only two object numbers, and the note counts each number once.
  EXPECT_EQ(doc->notes->back(), "rebuilt cross-reference index from 2 object headers");
}

TEST(OpenRepairTest, FailsOnlyWithTheOpeningErrors) {
  struct Case {
    const char* name;
    std::string bytes;
    CosError error;
  };
  // The word "obj" with no numbers before it is not an object header, so the second text counts as
  // no PDF at all. A %PDF- header alone is enough to change the error to one about missing
  // objects.
  const std::vector<Case> cases = {
      {"empty", "", CosError::not_pdf()},
      {"no header and no object", std::string(5000, 'x') + " obj", CosError::not_pdf()},
      {"header and nothing else", "%PDF-1.7\n", CosError::syntax("no objects found", 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = open_text(c.bytes);
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error(), c.error);
  }
}

TEST(OpenTest, ReadsTheHeader) {
  struct Case {
    const char* name;
    std::size_t junk;    // bytes before the header
    std::string header;  // replaces "%PDF-1.7"
    std::uint64_t header_offset;
    std::string version;
    bool missing_note;
  };
  // The five bytes of "%PDF-" must lie within the first 1024: starting at 1019 they end at 1024,
  // starting at 1020 they end one byte too late. The file is then read as version 1.4 with a
  // header offset of 0.
  const std::vector<Case> cases = {
      {"2.0", 0, "%PDF-2.0", 0, "2.0", false},
      {"one digit and CR LF", 0, "%PDF-1\r\n", 0, "1", false},
      {"header at byte 1019", 1019, "%PDF-1.7", 1019, "1.7", false},
      {"header at byte 1020 is not seen", 1020, "%PDF-1.7", 0, "1.4", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MadePdf pdf = make_pdf(catalog_objects());
    std::string text = pdf.bytes;
    // Each replacement is 8 bytes long like the text it replaces, so the table's offsets change
    // only through the junk inserted next.
    text.replace(0, 8, c.header);
    text.insert(0, std::string(c.junk, '-'));
    auto doc = open_text(text);
    ASSERT_TRUE(doc.has_value()) << doc.error().message();
    EXPECT_EQ(doc->header_offset, c.header_offset);
    EXPECT_EQ(doc->version, c.version);
    // Only the first note is compared, since reading the displaced table can add others after it.
    EXPECT_EQ(!doc->notes->empty() &&
                  doc->notes->front() == "the %PDF- header is missing; reading the file as PDF 1.4",
              c.missing_note);
    // The root is found even where the header goes unseen and the stated offsets are 1020 bytes
    // short.
    EXPECT_EQ(doc->root(), (ObjRef{1, 0}));
  }
}

TEST(OpenTest, ListsWhereRevisionsEnd) {
  const std::string original_text = corpus_text("qpdf/link-annots.pdf");
  // The first revision must end with a line break, so that the appended object starts on a line of
  // its own and the expected end equals the original size.
  ASSERT_TRUE(original_text.ends_with("%%EOF\n"));
  // An incremental update that replaces the catalog.
  const std::uint64_t object = original_text.size();
  std::string updated =
      original_text + "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Updated true >>\nendobj\n";
  const std::uint64_t xref = updated.size();
  // A table row needs its offset padded to ten digits. This table lists object 1 alone; the other
  // objects are reached through /Prev.
  updated += fmt::format(
      "xref\n1 1\n{:010} 00000 n \ntrailer\n<< /Size 32 /Root 1 0 R /Prev {} >>\nstartxref\n{}\n"
      "%%EOF\r\n",
      object, startxref_of(original_text), xref);

  auto doc = open_text(updated);
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  EXPECT_TRUE(doc->notes->empty());
  // Each end lies after the line break that follows %%EOF, whether that is one byte as in the
  // original or the two of CR LF here.
  EXPECT_EQ(doc->revision_ends(),
            (std::vector<std::uint64_t>{original_text.size(), updated.size()}));
  EXPECT_EQ(doc->get(1)->as_dict()->get("Updated")->as_bool(), true);
  EXPECT_EQ(doc->sections->size(), 2u);
  // The original section comes first although it is read last.
  EXPECT_EQ(doc->sections->front().offset, startxref_of(original_text));
}

TEST(OpenTest, KeepsTheLimitAndTheTrailerItNeeds) {
  // Both 999999 offsets point past the end of this small file, yet it must still open.
  MadePdf pdf = make_pdf(catalog_objects(), "/Root 1 0 R /Prev 999999 /XRefStm 999999 /Info 2 0 R");
  auto doc = open_text(pdf.bytes, 256 * 1024 * 1024);
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  EXPECT_EQ(doc->stream_limit, 256u * 1024 * 1024);
  // These two entries describe how the file's sections were laid out, so they are dropped, while
  // /Info belongs to the document and stays.
  EXPECT_FALSE(doc->trailer.contains("Prev"));
  EXPECT_FALSE(doc->trailer.contains("XRefStm"));
  EXPECT_TRUE(doc->trailer.contains("Info"));
  // The highest object number in use is 2, so the next new object gets 3.
  EXPECT_EQ(doc->next_number, 3u);

  auto large = open_text(pdf.bytes, std::numeric_limits<std::uint64_t>::max());
  ASSERT_TRUE(large.has_value());
  // A limit above the maximum is lowered to it without an error; the smaller one above was kept as
  // given.
  EXPECT_EQ(large->stream_limit, folvex_cos::document::max_stream_limit);
}

TEST(OpenTest, EncryptEntryNamingNothingIsDropped) {
  MadePdf pdf = make_pdf(catalog_objects(), "/Root 1 0 R /Encrypt 40 0 R");
  auto doc = open_text(pdf.bytes);
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  EXPECT_EQ(notes_of(*doc), std::vector<std::string>{
                                "the trailer names an /Encrypt dictionary that does not exist; "
                                "reading the file as unencrypted"});
  // The entry is removed as well as ignored, so code that looks for /Encrypt in the trailer does
  // not take the file for an encrypted one.
  EXPECT_FALSE(doc->trailer.contains("Encrypt"));
  EXPECT_FALSE(doc->encrypt_object.has_value());
}

TEST(OpenTest, RecordsTheEncryptionDictionaryObject) {
  auto doc = open_text(corpus_text("qpdf/enc-R2,V1.pdf"));
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  const auto encrypt = doc->trailer.reference("Encrypt");
  ASSERT_TRUE(encrypt.has_value());
  // Only the object number is recorded, and the trailer keeps its reference.
  EXPECT_EQ(doc->encrypt_object, encrypt->num);
}

}  // namespace
}  // namespace folvex_cos_tests
