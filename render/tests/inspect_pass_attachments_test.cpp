// Embedded files: the list against pdfdetach, fetched bytes against the files pdfdetach (or qpdf)
// saves, and the naming, size and error rules of records and fetches.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/render/inspect/attachments.h"
#include "folvex/testing/testing.h"
#include "summary_fixture.h"

namespace {

using folvex_render::inspect::Attachment;
using folvex_render::inspect::attachment_data;
using folvex_render::inspect::AttachmentOrigin;
using folvex_render_tests::Doc;
using folvex_render_tests::stream_object;
using folvex_render_tests::summarise;
using folvex_render_tests::to_bytes;

// pdfdetach's list: "N: name" lines after a count line.
std::vector<std::string> pdfdetach_names(const std::filesystem::path &file,
                                         const std::optional<std::string> &password) {
  // The options go in before the file because pdfdetach takes the PDF as its last argument.
  std::vector<std::string> argv{"pdfdetach", "-list"};
  if (password)
    argv.insert(argv.end(), {"-upw", *password});
  // The password, when there is one, has to be in the list by now, so the path goes in last.
  argv.push_back(file.string());
  auto result = folvex_testing::run_tool(argv);
  // An EXPECT is used because this function returns a value; the ASSERT macros compile only in
  // functions that return void.
  EXPECT_EQ(result.exit_code, 0);
  std::vector<std::string> names;
  // Starting at the first newline skips the count line. An output of a single line leaves nothing
  // after it, so the loop does not run and the list is empty.
  std::size_t at = result.output.find('\n');
  // At the top of the loop `at` is the newline before the next line. The second condition stops at
  // the output's final newline, which would otherwise give an empty extra line.
  while (at != std::string::npos && at + 1 < result.output.size()) {
    std::size_t end = result.output.find('\n', at + 1);
    // A last line without a newline has `end` equal to npos, and substr then takes the rest of the
    // output.
    std::string line = result.output.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    // The first ": " ends the number, so a name that itself holds one stays whole: "2: a: b" gives
    // "a: b". Lines without the separator are skipped.
    if (auto colon = line.find(": "); colon != std::string::npos)
      names.push_back(line.substr(colon + 2));
    // After an unterminated last line this sets npos, which ends the loop.
    at = end;
  }
  return names;
}

// A file made by qpdf: two attachments in the name tree (one of them a PDF) added to a file whose
// page holds a file-attachment annotation with a hex-encoded embedded stream.
std::filesystem::path qpdf_made(const folvex_testing::TempDir &tmp) {
  // Only the annotation's file is written by hand here. It puts an embedded file outside the name
  // tree, so the finished PDF has attachments of both origins.
  Doc doc;
  doc.page_extra = {"/Annots [10 0 R]"};
  doc.objects = {
      {10, "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS << /Type /Filespec /F "
           "(hex.txt) /Desc (from an annotation) /EF << /F 11 0 R >> >> >>"},
      {11, stream_object("/Type /EmbeddedFile /Filter /ASCIIHexDecode",
                         "48656c6c6f2c20776f726c64210a>")},
  };
  // This file is used twice below: as the host that receives the attachments and as the content of
  // the attachment with the key "second".
  folvex_testing::write_file(tmp / "annotated.pdf", doc.text());
  // The notes are exactly 5000 bytes, with a newline at offsets 0, 61, 122 and so on. Replacing
  // characters keeps the length, which the size check in the test compares with the record.
  std::string text(5000, 'x');
  for (std::size_t i = 0; i < text.size(); i += 61)
    text[i] = '\n';
  folvex_testing::write_file(tmp / "notes.txt", text);
  // Each --add-attachment group is closed by its own "--"; the last two paths are the input and
  // the output. The keys differ from the file names, so a record that showed the key as its name
  // would not match pdfdetach's list.
  auto made = folvex_testing::run_tool(
      {"qpdf", "--add-attachment", (tmp / "notes.txt").string(), "--key=first",
       "--description=Some notes", "--", "--add-attachment", (tmp / "annotated.pdf").string(),
       "--key=second", "--", (tmp / "annotated.pdf").string(), (tmp / "made.pdf").string()});
  EXPECT_EQ(made.exit_code, 0);
  return tmp / "made.pdf";
}

// Each file is checked in two steps: the set of names against pdfdetach's list, then the bytes of
// each attachment against what an outside tool extracts.
TEST(SummaryAttachments, ListAndBytesMatchPdfdetach) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfdetach"));
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("cmp"));
  folvex_testing::TempDir tmp;
  // One PDF to compare, with the password that is handed both to our code and to the tools.
  struct Case {
    std::filesystem::path file;
    std::optional<std::string> password;
    // poppler cannot decrypt embedded files that have their own crypt filter; qpdf can.
    bool qpdf_saves = false;
  };
  const auto corpus = folvex_testing::corpus_dir() / "qpdf";
  // The first entry must stay the generated file, because the size check at the end of the loop
  // recognises it by its address, &cases[0].
  const Case cases[] = {
      {qpdf_made(tmp), {}},
      {corpus / "enc-XI-attachments-base.pdf", {}},
      {corpus / "enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf", "attachment", true},
      {corpus / "enc-XI-R6,V5,U=view,attachments,cleartext-metadata.pdf", "view"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file.string());
    // The file is read once and passed on in two forms: a string for the summary and a shared byte
    // vector for the fetches.
    const auto bytes = folvex_testing::read_file(c.file);
    const auto shared = std::make_shared<const std::vector<std::uint8_t>>(bytes);
    auto info = summarise(std::string(bytes.begin(), bytes.end()), c.password);
    const auto theirs = pdfdetach_names(c.file, c.password);
    // Without this, two empty lists would count as a match and the loop over attachments would
    // check nothing.
    ASSERT_FALSE(theirs.empty());
    std::vector<std::string> ours;
    for (const Attachment &a : info.attachments)
      ours.push_back(a.name);
    // Multisets ignore the order, which may differ between the two lists, but still count repeated
    // names.
    EXPECT_EQ(std::multiset<std::string>(ours.begin(), ours.end()),
              std::multiset<std::string>(theirs.begin(), theirs.end()));

    for (const Attachment &a : info.attachments) {
      SCOPED_TRACE(a.name);
      // Either branch leaves the reference bytes in the file "theirs", which is overwritten for
      // each attachment.
      if (c.qpdf_saves) {
        // qpdf looks attachments up by their name-tree key, not by the displayed name, so this
        // branch needs a Named origin. An attachment from an annotation has no key and fails the
        // assertion.
        const auto *named = std::get_if<AttachmentOrigin::Named>(&a.origin.value);
        ASSERT_NE(named, nullptr);
        // The attachment's bytes come back as the tool's captured output, so they are written to a
        // file before the comparison.
        auto shown = folvex_testing::run_tool({"qpdf", "--password=" + c.password.value_or(""),
                                               "--show-attachment=" + named->key, c.file.string()});
        ASSERT_EQ(shown.exit_code, 0);
        folvex_testing::write_file(tmp / "theirs", shown.output);
      } else {
        // pdfdetach numbers files from one, hence the + 1: a name at index 0 is saved with "-save
        // 1". The search finds the first entry with this name.
        const auto n = std::ranges::find(theirs, a.name) - theirs.begin() + 1;
        std::vector<std::string> argv{"pdfdetach", "-save", std::to_string(n), "-o",
                                      (tmp / "theirs").string()};
        if (c.password)
          argv.insert(argv.end(), {"-upw", *c.password});
        argv.push_back(c.file.string());
        // This has to be an ASSERT: after a failed save, "theirs" could still hold the previous
        // attachment's bytes.
        ASSERT_EQ(folvex_testing::run_tool(argv).exit_code, 0);
      }
      // The record from the summary is passed back as it is; the fetch uses its origin to find the
      // file again.
      auto data = attachment_data(shared, c.password, a);
      ASSERT_TRUE(data.has_value()) << data.error();
      folvex_testing::write_file(tmp / "ours", *data);
      // cmp exits with 0 only when both files have the same length and the same bytes.
      EXPECT_EQ(
          folvex_testing::run_tool({"cmp", (tmp / "ours").string(), (tmp / "theirs").string()})
              .exit_code,
          0);
      // qpdf writes the file's size into the stream's parameters.
      if (&c == &cases[0] && std::holds_alternative<AttachmentOrigin::Named>(a.origin.value))
        EXPECT_EQ(a.size, data->size());
    }
  }
}

// Covers which entry supplies the name, the size and the description of a record, with annotations
// and name-tree entries in one document.
TEST(SummaryAttachments, RecordsFromFileSpecifications) {
  Doc doc;
  doc.page_extra = {"/Annots [10 0 R 11 0 R]"};
  // Every stream stores 300 bytes, so a size of 300 in the results means that the stored length
  // was used and not the "Size" parameter.
  const std::string stored(300, 'z');
  doc.catalog_extra = "/Names << /EmbeddedFiles 20 0 R >>";
  // Node 21 lists its own parent 20 as a kid, a cycle that must neither hang the walk nor repeat
  // entries. The entry "uf" has two streams: "F" points to 31 and "UF" to 30. Its expected size is
  // 300, not 1000, so the stream under "F" comes first, while for the name "UF" comes before "F".
  // The "Size" of stream 32 refers to the stream itself and is no number, so the stored length is
  // used. The last key, "odd", has no value and gives no record.
  doc.objects = {
      {10, "<< /Subtype /FileAttachment /FS << /EF << /F 30 0 R >> >> >>"},
      {11,
       "<< /Subtype /FileAttachment /Contents (  described ) /FS << /F (../../etc/passwd) >> >>"},
      {20, "<< /Kids [21 0 R 22 0 R] >>"},
      {21, "<< /Names [(uf) << /UF <FEFF00DC0046> /F (f.txt) /Desc (Both) /EF << /F 31 0 R /UF "
           "30 0 R >> >> (f) << /F (only-f.txt) /EF << /UF 31 0 R >> >> (key) << /EF << /F 32 0 "
           "R >> >> (plain) (a string)] /Kids [20 0 R] >>"},
      {22, "<< /Names [(dup) << /F (one) >> (dup) << /F (two) >> <FEFF004B> << /F (K) >> /nm "
           "<< /F (N) >> (odd)] >>"},
      {30, stream_object("/Params << /Size 1000 >>", stored)},
      {31, stream_object("/Params << /Size -5 >>", stored)},
      {32, stream_object("/Params << /Size 32 0 R >>", stored)},
  };
  auto info = summarise(doc.text());
  using A = AttachmentOrigin;
  // Annotation records come first, then the name tree in the order of its nodes. The first record
  // shows that a stated size of 1000 is reported although 300 bytes are stored. A specification
  // without a name falls back to the key in the tree, or to "attachment" for an annotation. Paths
  // such as the second one are reported unchanged, a repeated key gives one record per entry, and
  // a key that is not a string becomes the empty key.
  const std::vector<Attachment> expected = {
      {1000, "attachment", std::nullopt, {A::Annotation{0, 0}}},
      {std::nullopt, "../../etc/passwd", std::nullopt, {A::Annotation{0, 1}}},
      // A negative "Size" gives the stored length.
      {300,
       "\xc3\x9c"
       "F",
       "Both",
       {A::Named{"uf"}}},
      {300, "only-f.txt", std::nullopt, {A::Named{"f"}}},
      {300, "key", std::nullopt, {A::Named{"key"}}},
      {std::nullopt, "plain", std::nullopt, {A::Named{"plain"}}},
      {std::nullopt, "one", std::nullopt, {A::Named{"dup"}}},
      {std::nullopt, "two", std::nullopt, {A::Named{"dup"}}},
      {std::nullopt, "K", std::nullopt, {A::Named{"K"}}},
      {std::nullopt, "N", std::nullopt, {A::Named{""}}},
  };
  // Vectors are compared element by element, so the order of the records is checked too.
  EXPECT_EQ(info.attachments, expected);
}

TEST(SummaryAttachments, NameTreeDeeperThan32LevelsIsCut) {
  // Nodes 20 (depth 0) to 53 (depth 33), each holding one entry and the next node as its kid.
  Doc doc;
  doc.catalog_extra = "/Names << /EmbeddedFiles 20 0 R >>";
  for (std::uint32_t depth = 0; depth <= 33; ++depth) {
    // The node at depth d has the object number 20 + d, so its kid is 21 + d. Depth 33 is the last
    // and has no kids, which keeps the chain from pointing to an object that does not exist.
    const std::string kids = depth < 33 ? fmt::format("/Kids [{} 0 R]", 21 + depth) : "";
    doc.objects.emplace_back(20 + depth,
                             fmt::format("<< /Names [(d{}) (file)] {} >>", depth, kids));
  }
  auto info = summarise(doc.text());
  // Depths 0 to 32 give 33 entries; d33, the one at depth 33, is dropped without affecting the
  // others.
  ASSERT_EQ(info.attachments.size(), 33u);
  EXPECT_EQ(info.attachments.front().name, "d0");
  EXPECT_EQ(info.attachments.back().name, "d32");
}

// Each case asks for one origin and expects either the bytes or the exact error text, so a changed
// message has to be changed here as well.
TEST(SummaryAttachments, FetchingFailsWithItsReason) {
  Doc doc;
  doc.page_extra = {"/Annots [10 0 R 11 0 R 12 0 R]"};
  doc.catalog_extra = "/Names << /EmbeddedFiles 20 0 R >>";
  // The key "dup" occurs twice with different streams, "one" in 30 and "two" in 31, to show which
  // of them a fetch by key returns. Object 32 is a dictionary where a stream is expected.
  doc.objects = {
      {10, "<< /Subtype /FileAttachment /FS << /EF << /F 30 0 R >> >> >>"},
      {11, "<< /Subtype /FileAttachment >>"},
      {12, "<< /Subtype /FileAttachment /FS << /F (elsewhere.txt) >> >>"},
      {20, "<< /Names [(dup) << /EF << /F 30 0 R >> >> (dup) << /EF << /F 31 0 R >> >> (plain) "
           "(x.txt) (noStream) << /EF << >> >> (notStream) << /EF << /UF 32 0 R >> >> ] >>"},
      {30, stream_object("/Filter /ASCIIHexDecode", "6f6e65>")},
      {31, stream_object("", "two")},
      {32, "<< /Not /AStream >>"},
  };
  const auto bytes = to_bytes(doc.text());
  using A = AttachmentOrigin;
  // One origin to fetch. Most cases are failures, so `error` defaults to true and only the
  // successful ones spell it out.
  struct Case {
    AttachmentOrigin origin;
    std::string expected; // the bytes, or the error text when `error`
    bool error = true;
  };
  // Page and annotation numbers count from zero: the document has one page with three annotations,
  // so page 1 and annotation 3 are the first ones out of range. A fetch by a repeated key returns
  // the first entry.
  const Case cases[] = {
      {{A::Annotation{0, 0}}, "one", false},
      {{A::Named{"dup"}}, "one", false},
      {{A::Annotation{1, 0}}, "page not found"},
      {{A::Annotation{0, 3}}, "annotation not found"},
      {{A::Annotation{0, 1}}, "annotation has no file"},
      {{A::Annotation{0, 2}}, "the file is not embedded (external reference)"},
      {{A::Named{"plain"}}, "bad file specification"},
      {{A::Named{"missing"}}, "attachment not found"},
      {{A::Named{"noStream"}}, "no embedded stream"},
      {{A::Named{"notStream"}},
       "object has wrong type; expected type Stream but found type "
       "Dictionary"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    // The record's name is the same path in every case and matches nothing in the document, so the
    // results show that the fetch goes by the origin alone.
    auto data = attachment_data(bytes, std::nullopt, Attachment{{}, "/etc/passwd", {}, c.origin});
    if (c.error) {
      ASSERT_FALSE(data.has_value());
      EXPECT_EQ(data.error(), c.expected);
    } else {
      ASSERT_TRUE(data.has_value()) << data.error();
      EXPECT_EQ(std::string(data->begin(), data->end()), c.expected);
    }
  }
  // A file the object layer has to repair is read by the platform model instead.
  std::string damaged = doc.text();
  // The + 10 steps over "startxref" and its newline, so the offset and everything after it are
  // replaced. The last occurrence is used because that is the one a reader follows.
  damaged.replace(damaged.rfind("startxref\n") + 10, std::string::npos, "999999\n%%EOF\n");
  auto repaired =
      attachment_data(to_bytes(damaged), std::nullopt, Attachment{{}, "", {}, {A::Named{"dup"}}});
  // The repaired route has to choose the same one of the two "dup" entries as the normal route
  // above.
  ASSERT_TRUE(repaired.has_value()) << repaired.error();
  EXPECT_EQ(std::string(repaired->begin(), repaired->end()), "one");

  // The same request is made twice, first without a "Names" entry in the catalog and then with an
  // empty one, because each missing level has its own message.
  Doc bare;
  EXPECT_EQ(
      attachment_data(to_bytes(bare.text()), std::nullopt, {{}, "", {}, {A::Named{"x"}}}).error(),
      "no /Names");
  bare.catalog_extra = "/Names << >>";
  EXPECT_EQ(
      attachment_data(to_bytes(bare.text()), std::nullopt, {{}, "", {}, {A::Named{"x"}}}).error(),
      "no /EmbeddedFiles");
  // For data that is no PDF only the failure is checked, not its text.
  const std::string junk = "not a pdf at all";
  EXPECT_FALSE(
      attachment_data(to_bytes(junk), std::nullopt, {{}, "", {}, {A::Named{"x"}}}).has_value());
}

} // namespace
