// Damage real files take: a broken older section in a file with several revisions, cross-reference
// data that is corrupt part-way, table rows out of range, and dictionaries left open at the end
// of their object. Each opens with its notes and keeps the objects of the original.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document_test_util.h"
#include "folvex/cos/serialize.h"
#include "folvex/cos/writer.h"

namespace folvex_cos_tests {
namespace {

using folvex_cos::object::Object;

// The file with `revisions` updates appended by the incremental writer, each adding one object.
std::string with_updates(const std::string& text, int revisions) {
  std::string out = text;
  for (int i = 0; i < revisions; ++i) {
    auto doc = open_text(out);
    EXPECT_TRUE(doc.has_value());
    if (!doc) return out;
    doc->add(Object(static_cast<std::int64_t>(i)));
    auto written = folvex_cos::writer::write_incremental(*doc, folvex_cos::writer::WriteOptions{});
    EXPECT_TRUE(written.has_value());
    if (!written) return out;
    out.assign(written->begin(), written->end());
  }
  return out;
}

// The newest section's /Prev replaced by 0, padded to the same length.
std::string with_prev_zero(std::string text) {
  const auto at = text.rfind("/Prev ");
  EXPECT_NE(at, std::string::npos);
  std::size_t end = at + 6;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  text.replace(at, end - at, "/Prev 0" + std::string(end - at - 7, ' '));
  return text;
}

std::string text_of(const Object& object) {
  folvex_cos::bytes::Buffer out;
  folvex_cos::writer::serialize(object, out);
  return {out.begin(), out.end()};
}

// In-use numbers of the original all load as the original's objects.
void expect_all_objects_kept(const Document& damaged, const Document& original) {
  for (std::uint32_t num : original.object_numbers()) {
    if (!original.xref->find(num) ||
        original.xref->find(num)->kind == folvex_cos::document::XrefEntry::Kind::Free) {
      continue;
    }
    const auto* stream = original.get(num)->as_stream();
    if (stream && stream->dict.name("Type") == std::optional<std::string_view>("XRef")) {
      continue;  // the damaged copy's own cross-reference data
    }
    auto ours = damaged.try_get(num);
    ASSERT_TRUE(ours.has_value()) << num << ": " << ours.error().message();
    EXPECT_TRUE(**ours == *original.get(num))
        << "object " << num << " differs: " << text_of(**ours) << " vs "
        << text_of(*original.get(num));
  }
}

std::string qpdf_page_count(const std::filesystem::path& file) {
  const auto result = folvex_testing::run_tool({"qpdf", "--show-npages", file.string()});
  return result.output;
}

TEST(OpenDamageTest, UnreadableOlderSectionIsFilledFromObjectHeaders) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  for (const char* name : {"qpdf/link-annots.pdf", "qpdf/object-types-os.pdf"}) {
    SCOPED_TRACE(name);
    const std::string updated = with_updates(corpus_text(name), 3);
    auto original = open_text(updated);
    ASSERT_TRUE(original.has_value());
    ASSERT_EQ(original->sections->size(), 4u);
    const std::string damaged_text = with_prev_zero(updated);
    auto damaged = open_text(damaged_text);
    ASSERT_TRUE(damaged.has_value()) << damaged.error().message();
    const auto notes = notes_of(*damaged);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(notes[0].starts_with("older cross-reference section at 0 is unreadable: "))
        << notes[0];
    EXPECT_TRUE(notes[1].starts_with("filled ")) << notes[1];
    EXPECT_TRUE(notes[1].ends_with(
        " object numbers that the readable cross-reference sections lack from object headers"));
    expect_all_objects_kept(*damaged, *original);

    // A whole save of what was read keeps every page.
    folvex_testing::TempDir dir;
    folvex_testing::write_file(dir / "original.pdf", updated);
    for (const bool object_streams : {true, false}) {
      folvex_cos::writer::WriteOptions options;
      options.object_streams = object_streams;
      auto written = folvex_cos::writer::write_full(*damaged, options);
      ASSERT_TRUE(written.has_value()) << written.error().message();
      folvex_testing::write_file(dir / "saved.pdf", *written);
      EXPECT_EQ(qpdf_page_count(dir / "saved.pdf"), qpdf_page_count(dir / "original.pdf"));
      EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", (dir / "saved.pdf").string()})
                    .exit_code,
                0);
    }
  }
}

// link-annots.pdf rewritten by qpdf with a compressed cross-reference stream, whose data is then
// damaged after the first bytes: the rows decoded so far would lose most of the file.
TEST(OpenDamageTest, CrossReferenceStreamCorruptPartWayIsRebuilt) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  ASSERT_EQ(folvex_testing::run_tool({"qpdf", "--object-streams=generate",
                                      (folvex_testing::corpus_dir() / "qpdf/link-annots.pdf")
                                          .string(),
                                      (dir / "os.pdf").string()})
                .exit_code,
            0);
  const auto bytes = folvex_testing::read_file(dir / "os.pdf");
  const std::string text(bytes.begin(), bytes.end());
  auto original = open_text(text);
  ASSERT_TRUE(original.has_value());
  ASSERT_TRUE(original->notes->empty());
  const std::size_t xref = std::stoull(text.substr(text.rfind("startxref") + 9));
  ASSERT_NE(text.find("/FlateDecode", xref), std::string::npos);
  const std::size_t data = text.find("stream", xref) + 7;
  const std::size_t end = text.find("endstream", data);
  ASSERT_LT(data + 12, end);
  std::string damaged_text = text;
  for (std::size_t i = data + 8; i < end - 4; ++i) damaged_text[i] = '\xff';

  auto damaged = open_text(damaged_text);
  ASSERT_TRUE(damaged.has_value()) << damaged.error().message();
  const auto notes = notes_of(*damaged);
  ASSERT_EQ(notes.size(), 2u) << testing::PrintToString(notes);
  EXPECT_TRUE(notes[0].starts_with("cross-reference data unreadable (stream data could not be decoded: "))
      << notes[0];
  EXPECT_TRUE(notes[1].starts_with("rebuilt cross-reference index from ")) << notes[1];
  expect_all_objects_kept(*damaged, *original);
}

TEST(OpenDamageTest, TableRowsOutOfRangeAreRebuilt) {
  const std::string text = corpus_text("qpdf/link-annots.pdf");
  auto original = open_text(text);
  ASSERT_TRUE(original.has_value());
  const std::size_t xref = std::stoull(text.substr(text.rfind("startxref") + 9));
  const std::size_t first_row = text.find(" n", xref) - 16;
  struct Case {
    const char* name;
    std::string file;
  };
  std::string offset_too_far = text;
  offset_too_far.replace(first_row, 10, "9999999999");
  std::string no_header = text;
  const std::size_t header = text.find('\n', xref) + 1;
  no_header.erase(header, text.find('\n', header) + 1 - header);
  for (const Case& c : {Case{"offset of 2^32 or more", offset_too_far},
                        Case{"subsection header missing", no_header}}) {
    SCOPED_TRACE(c.name);
    auto damaged = open_text(c.file);
    ASSERT_TRUE(damaged.has_value()) << damaged.error().message();
    const auto notes = notes_of(*damaged);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(notes[0].starts_with("cross-reference data unreadable (")) << notes[0];
    expect_all_objects_kept(*damaged, *original);
  }
}

TEST(OpenDamageTest, DictionaryLeftOpenEndsAtEndobj) {
  struct Case {
    const char* name;
    std::string page;
    std::string expected;  // the page as it reads back, written out
    std::string note;      // what reading it notes
  };
  const std::vector<Case> cases = {
      {"closing brackets missing", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300]",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
       "object 3: a dictionary left open ends at endobj"},
      {"key without a value", "<< /Type /Page /Parent 2 0 R /Rotate",
       "<< /Type /Page /Parent 2 0 R /Rotate null >>",
       "object 3: a dictionary left open ends at endobj"},
      {"stray nested dictionary left open",
       "<< /Type /Page /Parent 2 0 R << /MediaBox [0 0 300 300] /Rotate 90 >>",
       "<< /Type /Page /Parent 2 0 R >>",
       "object 3: a dictionary left open ends at endobj; a value where a dictionary key belongs "
       "dropped"},
      {"stray values in a closed dictionary", "<< /Type /Page (x) /Parent 2 0 R [1] >>",
       "<< /Type /Page /Parent 2 0 R >>", "object 3: 2 values where a dictionary key belongs dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MadePdf pdf = make_pdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                  {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                                  {3, c.page},
                                  {4, "<< /Type /Page /Parent 2 0 R >>"}});
    auto doc = open_text(pdf.bytes);
    ASSERT_TRUE(doc.has_value()) << doc.error().message();
    EXPECT_TRUE(doc->object_notes().empty());  // nothing read yet
    auto page = doc->try_get(3);
    ASSERT_TRUE(page.has_value()) << page.error().message();
    // Noted once however often it is parsed (a reader parses again into its own cache), and
    // shared with copies.
    auto reader = doc->object_reader();
    ASSERT_TRUE(reader.try_get(3).has_value());
    EXPECT_EQ(doc->object_notes(), std::vector<std::string>{c.note});
    EXPECT_EQ(doc->clone().object_notes(), std::vector<std::string>{c.note});
    const std::string expected_file =
        make_pdf({{1, c.expected}}, "/Root 1 0 R").bytes;  // parsed the same way
    auto expected = open_text(expected_file);
    ASSERT_TRUE(expected.has_value());
    EXPECT_TRUE(**page == *expected->get(1));
    // The next object is still its own.
    EXPECT_TRUE(*doc->get(4) ==
                *open_text(make_pdf({{1, "<< /Type /Page /Parent 2 0 R >>"}}).bytes)->get(1));
    EXPECT_EQ(doc->object_notes().size(), 1u);  // a sound object notes nothing
  }
}

}  // namespace
}  // namespace folvex_cos_tests

namespace folvex_cos_tests {
namespace {

// Both forms of the whole save (a classic table, object streams) in the folder: each reopens
// without notes and passes qpdf --check. Their paths.
std::vector<std::filesystem::path> expect_whole_saves_clean(const Document& doc,
                                                            const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> saved;
  for (const bool object_streams : {false, true}) {
    folvex_cos::writer::WriteOptions options;
    options.object_streams = object_streams;
    auto written = folvex_cos::writer::write_full(doc, options);
    EXPECT_TRUE(written.has_value()) << written.error().message();
    if (!written) continue;
    auto reread = open_text(std::string(written->begin(), written->end()));
    EXPECT_TRUE(reread.has_value());
    if (reread) {
      EXPECT_TRUE(reread->notes->empty()) << testing::PrintToString(*reread->notes);
    }
    const auto path = folder / (object_streams ? "saved-streams.pdf" : "saved-table.pdf");
    folvex_testing::write_file(path, *written);
    const auto check = folvex_testing::run_tool(
        {"sh", "-c", "qpdf --check " + folvex_testing::shell_quote(path.string()) + " 2>&1"});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    saved.push_back(path);
  }
  return saved;
}

// A form laid out only by its XFA data: a catalog without /Type and without pages. Behind a
// classic trailer and behind a cross-reference stream (qpdf's rewrite) it opens the same way, and
// a whole save gives it the catalog's type and an empty page tree that qpdf accepts.
TEST(OpenDamageTest, CatalogWithoutTypeOrPagesOpensOnBothKindsOfFile) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const MadePdf classic = make_pdf({{1, "<< /AcroForm 2 0 R /NeedsRendering true >>"},
                                    {2, "<< /Fields [] /XFA 3 0 R >>"},
                                    {3, "<< /Length 10 >>\nstream\n<xdp:xdp/>\nendstream"}});
  folvex_testing::write_file(dir / "classic.pdf", classic.bytes);
  const auto converted = folvex_testing::run_tool({"qpdf", "--object-streams=generate",
                                                   (dir / "classic.pdf").string(),
                                                   (dir / "streams.pdf").string()});
  ASSERT_NE(converted.exit_code, 2);
  for (const char* name : {"classic.pdf", "streams.pdf"}) {
    SCOPED_TRACE(name);
    const auto bytes = folvex_testing::read_file(dir / name);
    auto doc = open_text(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(doc.has_value()) << doc.error().message();
    const auto notes = notes_of(*doc);
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[notes.size() - 2], "the document catalog lacks /Type /Catalog");
    EXPECT_EQ(notes.back(),
              "the document catalog has no usable page tree; the document has no pages");
    const auto root = doc->trailer.reference("Root");
    ASSERT_TRUE(root.has_value());
    EXPECT_TRUE(doc->get(root->num)->as_dict()->contains("AcroForm"));

    expect_whole_saves_clean(*doc, dir.path());
  }
}

}  // namespace
}  // namespace folvex_cos_tests

namespace folvex_cos_tests {
namespace {

std::string tool_output(const std::string& line) {
  return folvex_testing::run_tool({"sh", "-c", line + " 2>/dev/null"}).output;
}

// The number after "Pages:" in a tool's report; -1 when there is none.
int pages_in(const std::string& report) {
  const auto at = report.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 6);
}

// A catalog written directly in the trailer, which qpdf and mutool accept (pdfinfo does not): it
// opens (through the table and through a rebuild from object headers), kept as an object of its
// own, and both kinds of save write it as one that all three tools read with the same pages.
TEST(OpenDamageTest, CatalogWrittenInTheTrailerOpensAsAnObject) {
  for (const char* tool : {"qpdf", "pdfinfo", "mutool"}) ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir dir;
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
  const MadePdf pdf = make_pdf(
      {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"}, {3, page}, {4, page}},
      "/Root << /Type /Catalog /Pages 2 0 R /PageMode /UseNone >>");
  std::string broken = pdf.bytes;
  broken.replace(broken.rfind("startxref\n") + 10, 1, "9");  // the table's offset is wrong
  const struct {
    const char* name;
    std::string bytes;
    std::size_t notes;  // the rebuild adds its own before the catalog's
  } cases[] = {{"table", pdf.bytes, 1}, {"rebuilt", broken, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folvex_testing::write_file(dir / "input.pdf", c.bytes);
    EXPECT_EQ(tool_output("qpdf --show-npages " + (dir / "input.pdf").string()), "2\n");
    EXPECT_EQ(pages_in(tool_output("mutool info " + (dir / "input.pdf").string())), 2);
    auto doc = open_text(c.bytes);
    ASSERT_TRUE(doc.has_value()) << doc.error().message();
    const auto notes = notes_of(*doc);
    ASSERT_EQ(notes.size(), c.notes) << testing::PrintToString(notes);
    EXPECT_EQ(notes.back(), "the document catalog is written in the trailer; it is kept as object 5");
    const auto root = doc->root();
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->num, 5u);
    EXPECT_EQ(doc->get(5)->as_dict()->name("PageMode"), std::optional<std::string_view>("UseNone"));

    std::vector<std::pair<std::string, folvex_cos::bytes::Buffer>> saves;
    for (const bool object_streams : {false, true}) {
      folvex_cos::writer::WriteOptions options;
      options.object_streams = object_streams;
      auto full = folvex_cos::writer::write_full(*doc, options);
      ASSERT_TRUE(full.has_value()) << full.error().message();
      saves.emplace_back(object_streams ? "whole, object streams" : "whole", std::move(*full));
    }
    auto appended = folvex_cos::writer::write_incremental(*doc, folvex_cos::writer::WriteOptions{});
    ASSERT_TRUE(appended.has_value()) << appended.error().message();
    saves.emplace_back("appended", std::move(*appended));
    for (const auto& [what, bytes] : saves) {
      SCOPED_TRACE(what);
      const std::string file = (dir / "saved.pdf").string();
      folvex_testing::write_file(file, bytes);
      auto reread = open_text(std::string(bytes.begin(), bytes.end()));
      ASSERT_TRUE(reread.has_value()) << reread.error().message();
      if (what != "appended" || std::string_view(c.name) == "table")
        EXPECT_TRUE(reread->notes->empty()) << testing::PrintToString(*reread->notes);
      EXPECT_TRUE(reread->root().has_value());
      if (what != "appended" || std::string_view(c.name) == "table") {
        const auto check = folvex_testing::run_tool({"sh", "-c", "qpdf --check " + file + " 2>&1"});
        EXPECT_EQ(check.exit_code, 0) << check.output;
      }
      EXPECT_EQ(tool_output("qpdf --show-npages " + file), "2\n");
      EXPECT_EQ(pages_in(tool_output("pdfinfo " + file)), 2);
      EXPECT_EQ(pages_in(tool_output("mutool info " + file)), 2);
    }
  }
}


// A rebuilt file whose catalog leads to no page: the objects of type /Page, in the order they stand
// in the file (not by number), become the pages of a new tree, with a note; each keeps what its
// old parent gave it. On these inputs qpdf --show-npages says 0 (with warnings), pdfinfo says
// "Top-level pages object is wrong type" and mutool "cannot find page tree" or "malformed page
// tree". The whole save is a file qpdf accepts with those pages, and it reopens without notes.
TEST(OpenDamageTest, PageObjectsOfTheFileAreTheLastResortOfATreeThatLeadsNowhere) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  const std::string later = "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 300 300] >>";
  const std::string earlier = "<< /Type /Page /Parent 5 0 R >>";
  const std::string old_node = "<< /Type /Pages /Kids [] /Count 0 /MediaBox [0 0 200 100] >>";
  const struct {
    const char* name;
    std::string catalog;
    std::optional<std::string> object_2;
  } cases[] = {
      {"no /Pages", "<< /Type /Catalog >>", std::nullopt},
      {"/Pages names nothing", "<< /Type /Catalog /Pages 9 0 R >>", std::nullopt},
      {"/Pages names an array", "<< /Type /Catalog /Pages 2 0 R >>", "[1 2 3]"},
      {"/Pages has no kids", "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 0 >>"},
      {"kids that are no dictionaries", "<< /Type /Catalog /Pages 2 0 R >>",
       "<< /Type /Pages /Kids [7 0 R null 8] /Count 2 >>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PdfObject> objects = {{1, c.catalog}, {4, earlier}, {3, later}, {5, old_node}};
    if (c.object_2) objects.push_back({2, *c.object_2});
    // Cut before the table: the index is rebuilt from the headers.
    const MadePdf made = make_pdf(objects);
    const std::string text = made.bytes.substr(0, made.xref);
    auto doc = open_text(text);
    ASSERT_TRUE(doc.has_value()) << doc.error().message();
    EXPECT_EQ(notes_of(*doc).back(),
              "the document catalog has no usable page tree; the 2 page objects found in the file "
              "were taken as its pages, in file order");
    const auto* catalog = doc->get(doc->root()->num)->as_dict();
    const auto tree = catalog->reference("Pages");
    ASSERT_TRUE(tree.has_value());
    const auto* node = doc->get(tree->num)->as_dict();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(text_of(*node->get("Kids")), "[4 0 R 3 0 R]");
    EXPECT_EQ(node->int_value("Count"), 2);
    const auto* first = doc->get(4)->as_dict();
    EXPECT_EQ(first->reference("Parent"), tree);
    EXPECT_EQ(text_of(*first->get("MediaBox")), "[0 0 200 100]");  // from its old parent
    EXPECT_EQ(text_of(*doc->get(3)->as_dict()->get("MediaBox")), "[0 0 300 300]");

    folvex_testing::TempDir dir;
    for (const auto& saved : expect_whole_saves_clean(*doc, dir.path())) {
      const std::string quoted = folvex_testing::shell_quote(saved.string());
      const auto pages =
          folvex_testing::run_tool({"sh", "-c", "qpdf --show-pages " + quoted + " 2>&1"});
      EXPECT_EQ(pages.exit_code, 0) << pages.output;
      EXPECT_NE(pages.output.find("page 2:"), std::string::npos) << pages.output;
      EXPECT_EQ(pages.output.find("page 3:"), std::string::npos) << pages.output;
    }
  }
}

// A file without pages stays without them: a rebuilt catalog whose tree leads nowhere and no page
// object in the file.
TEST(OpenDamageTest, AFileWithoutPageObjectsKeepsNoPages) {
  const MadePdf made = make_pdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "[1 2 3]"}});
  auto doc = open_text(made.bytes.substr(0, made.xref));
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  EXPECT_EQ(notes_of(*doc).back(),
            "the document catalog has no usable page tree; the document has no pages");
  EXPECT_TRUE(doc->edits.empty());
}

}  // namespace
}  // namespace folvex_cos_tests
