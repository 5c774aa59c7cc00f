// Counting and removing hidden information, on a file that carries every kind and on small
// documents for the edge cases.
#include "folvex/redact/sanitize.h"

#include <gtest/gtest.h>

#include "folvex/cos/writer.h"
#include "folvex/testing/documents.h"
#include "folvex/testing/testing.h"

namespace folvex_redact::sanitize {
namespace {

using folvex_cos::document::Document;
using folvex_testing::open_objects;
using folvex_testing::run_tool;

Document open_bytes(const std::vector<std::uint8_t> &bytes) {
  auto doc = Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  return doc ? std::move(*doc) : Document::new_empty();
}

// The file of every kind, with a second attachment in the name tree added by qpdf.
Document every_kind(const folvex_testing::TempDir &dir) {
  EXPECT_TRUE(folvex_testing::require_tool("qpdf"));
  const auto raw = dir / "raw.pdf";
  EXPECT_EQ(
      run_tool({"/usr/bin/python3", FOLVEX_REDACT_TESTS_DIR "/hidden_everything.py", raw.string()})
          .exit_code,
      0);
  folvex_testing::write_file(dir / "tree.txt", "secret attachment");
  EXPECT_EQ(run_tool({"qpdf", raw.string(), "--add-attachment", (dir / "tree.txt").string(), "--",
                      (dir / "every.pdf").string()})
                .exit_code,
            0);
  return open_bytes(folvex_testing::read_file(dir / "every.pdf"));
}

const Report every_count = {
    {Hidden::Metadata, 5},        // three Info entries, the catalog's XMP, the page's
    {Hidden::FileAttachments, 2}, // the name tree's and the annotation's
    {Hidden::Comments, 2},        // a note (its pop-up not counted) and a direct square
    {Hidden::FormFields, 3},
    {Hidden::HiddenText, 28},  // "InvisibleSecret" and "OffCropSecret"
    {Hidden::HiddenLayers, 2}, // one group, one section
    {Hidden::Bookmarks, 2},
    {Hidden::LinksAndScripts, 7}, // two links, OpenAction, catalog, page and widget AA, a script
    {Hidden::PrivateData, 2},
};

TEST(Sanitize, ScanCountsEveryKindInCodeOrder) {
  folvex_testing::TempDir dir;
  const Document doc = every_kind(dir);
  EXPECT_EQ(scan(doc), every_count);
  EXPECT_TRUE(doc.edits.empty()); // the passes ran on a copy
  std::vector<std::string> labels;
  for (const Hidden kind : all_kinds)
    labels.emplace_back(label(kind));
  EXPECT_EQ(labels.back(), "Private data of other applications");
  EXPECT_EQ(labels[7], "Links, actions and JavaScripts");
}

TEST(Sanitize, SanitizedFileKeepsOnlyWhatShows) {
  folvex_testing::TempDir dir;
  Document doc = every_kind(dir);
  const auto report = sanitize(doc);
  ASSERT_TRUE(report) << report.error().message();
  EXPECT_EQ(*report, every_count);
  EXPECT_TRUE(doc.full_rewrite);
  EXPECT_EQ(scan(doc), (Report{{Hidden::Metadata, 0},
                               {Hidden::FileAttachments, 0},
                               {Hidden::Comments, 0},
                               {Hidden::FormFields, 0},
                               {Hidden::HiddenText, 0},
                               {Hidden::HiddenLayers, 0},
                               {Hidden::Bookmarks, 0},
                               {Hidden::LinksAndScripts, 0},
                               {Hidden::PrivateData, 0}}));
  auto bytes = folvex_cos::writer::write_full(doc, {});
  ASSERT_TRUE(bytes);
  const auto out = dir / "out.pdf";
  folvex_testing::write_file(out, *bytes);
  EXPECT_EQ(run_tool({"qpdf", "--check", out.string()}).exit_code, 0);
  // Every object, streams uncompressed: no hidden value is left anywhere in the file.
  const auto qdf = run_tool({"qpdf", "--qdf", "--object-streams=disable", out.string(), "-"});
  for (const char *gone :
       {"HiddenFieldValue", "SecretTitle", "XmpAuthor", "CommentSecret", "SquareNote",
        "AttachedNote", "CatalogPrivate", "PagePrivate", "app.alert", "example.com",
        "InvisibleSecret", "OffCropSecret", "LayerSecret", "/Widget", "/Link", "/Square"}) {
    EXPECT_EQ(qdf.output.find(gone), std::string::npos) << gone;
  }
  const std::string text = run_tool({"pdftotext", out.string(), "-"}).output;
  for (const char *kept : {"VisibleWords", "ShownLayer", "SecondPage", "FieldValue", "NoApValue"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
}

// The objects of a file as qpdf reads them, uncompressed, so that a name left anywhere shows.
std::string qpdf_json(const folvex_testing::TempDir &dir, Document &doc) {
  auto bytes = folvex_cos::writer::write_full(doc, {});
  EXPECT_TRUE(bytes);
  const auto out = dir / "layers.pdf";
  folvex_testing::write_file(out, bytes.value_or(std::vector<std::uint8_t>{}));
  EXPECT_EQ(run_tool({"qpdf", "--check", out.string()}).exit_code, 0);
  return run_tool({"qpdf", "--json=2", "--decode-level=generalized", out.string()}).output;
}

TEST(Sanitize, HiddenLayersLeaveNoGroupNorReferenceBehind) {
  // One hidden group and one shown: the hidden one leaves the page's resources and the list.
  {
    folvex_testing::TempDir dir;
    Document doc = every_kind(dir);
    const std::vector<Hidden> layers = {Hidden::HiddenLayers};
    ASSERT_EQ(remove_hidden(doc, layers), (Report{{Hidden::HiddenLayers, 2}}));
    const std::string json = qpdf_json(dir, doc);
    EXPECT_EQ(json.find("HiddenGroup"), std::string::npos);
    EXPECT_EQ(json.find("\"/L1\""), std::string::npos);
    EXPECT_NE(json.find("ShownGroup"), std::string::npos);
    EXPECT_NE(json.find("\"/L2\""), std::string::npos);
    EXPECT_NE(json.find("/OCProperties"), std::string::npos);
  }
  // Only a hidden group, named from a form's resources held by reference as well: nothing of
  // optional content is left, not even an empty /OCProperties.
  {
    folvex_testing::TempDir dir;
    Document doc = open_objects(
        {{1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R] /D << /OFF [6 0 R] "
             "/Order [6 0 R] >> >> >>"},
         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
         {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources "
             "<< /Properties << /Off 6 0 R >> /XObject << /Fm 5 0 R >> >> >>"},
         {4, "<< /Length 45 >>\nstream\n/OC /Off BDC 0 0 10 10 re f EMC q /Fm Do Q\nendstream"},
         {5, "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /Properties 7 0 R "
             ">> /Length 37 >>\nstream\n/OC /Off2 BDC 0 0 5 5 re f EMC 1 1 m\nendstream"},
         {6, "<< /Type /OCG /Name (Hidden layer) >>"},
         {7, "<< /Off2 6 0 R >>"}});
    const std::vector<Hidden> layers = {Hidden::HiddenLayers};
    ASSERT_TRUE(remove_hidden(doc, layers));
    const std::string json = qpdf_json(dir, doc);
    for (const char *gone : {"/OCG", "Hidden layer", "/OCProperties", "\"/Off\"", "\"/Off2\""})
      EXPECT_EQ(json.find(gone), std::string::npos) << gone;
  }
}

TEST(Sanitize, NothingToRemoveIsItsOwnFailureButSanitizeSucceeds) {
  Document plain = folvex_testing::form_document("", {""}, {});
  EXPECT_EQ(scan(plain).size(), 9u);
  for (const auto &[kind, count] : scan(plain))
    EXPECT_EQ(count, 0u) << label(kind);
  const std::vector<Hidden> some = {Hidden::Comments, Hidden::Metadata};
  const auto none = remove_hidden(plain, some);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(),
            "the document has none of the chosen kinds of hidden information");
  EXPECT_FALSE(plain.full_rewrite);
  const auto done = sanitize(plain);
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->empty());
  EXPECT_TRUE(plain.full_rewrite);

  // Only kinds with nothing in them chosen, while the file has bookmarks.
  Document marked = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>"},
                                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"},
                                  {4, "<< /First 5 0 R >>"},
                                  {5, "<< /Title (x) >>"}});
  EXPECT_FALSE(remove_hidden(marked, some));
  const std::vector<Hidden> twice = {Hidden::Bookmarks, Hidden::Comments, Hidden::Bookmarks};
  EXPECT_EQ(remove_hidden(marked, twice), (Report{{Hidden::Bookmarks, 1}, {Hidden::Bookmarks, 1}}));
}

TEST(Sanitize, LoopedOutlinesAndNameTreesCountEachObjectOnce) {
  // Item 5 is its own first child; 6 and 7 are each other's next.
  Document looped = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /Names << /EmbeddedFiles 10 0 R >> >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"},
       {4, "<< /First 5 0 R >>"},
       {5, "<< /Title (a) /First 5 0 R /Next 6 0 R >>"},
       {6, "<< /Title (b) /Next 7 0 R >>"},
       {7, "<< /Title (c) /Next 6 0 R /First 7 0 R >>"}});
  EXPECT_EQ(scan(looped)[6], (std::pair{Hidden::Bookmarks, std::size_t{3}}));

  // Each of 40 levels lists the next level's node twice: 2^40 paths to the last one.
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 10 0 R >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}};
  for (std::uint32_t n = 10; n < 50; ++n)
    objects.emplace_back(
        n, fmt::format("<< /Names [(f{0}) 1 0 R] /Kids [{1} 0 R {1} 0 R] >>", n, n + 1));
  Document doubled = open_objects(objects);
  // Levels 0 to 32 count, one entry each.
  EXPECT_EQ(scan(doubled)[1], (std::pair{Hidden::FileAttachments, std::size_t{33}}));
}

TEST(Sanitize, DirectAnnotationsGoLikeReferencedOnes) {
  Document doc = folvex_testing::form_document(
      "",
      {"[<< /Subtype /Text /Rect [0 0 5 5] /Popup 5 0 R >> 5 0 R 6 0 R"
       " << /Subtype /Widget /Rect [0 0 5 5] /A << /S /URI /URI (u) >> >>]"},
      {{5, "<< /Subtype /Popup /Rect [0 0 5 5] >>"},
       {6, "<< /Subtype /Popup /Rect [0 0 5 5] /Parent 7 0 R >>"}});
  const std::vector<Hidden> kinds = {Hidden::Comments, Hidden::LinksAndScripts};
  const auto report = remove_hidden(doc, kinds);
  ASSERT_TRUE(report) << report.error().message();
  EXPECT_EQ(*report, (Report{{Hidden::Comments, 1}, {Hidden::LinksAndScripts, 1}}));
  const auto page = doc.get(3);
  const auto *annots = page->as_dict()->get("Annots")->as_array();
  ASSERT_NE(annots, nullptr);
  // The note and the pop-up it names went; the other pop-up and the widget (without its action)
  // stay.
  ASSERT_EQ(annots->size(), 2u);
  EXPECT_EQ((*annots)[0].as_ref()->num, 6u);
  EXPECT_FALSE((*annots)[1].as_dict()->contains("A"));
}

// Left for a flattening that follows: the comments it draws stay with their pop-ups; a hidden
// comment and multimedia, which it would not draw, go.
TEST(Sanitize, CommentsLeftToAFlatteningAreOnlyThoseItDraws) {
  Document doc = folvex_testing::form_document(
      "", {"[5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R]"},
      {{5, "<< /Subtype /Highlight /Rect [0 0 5 5] /F 4 >>"},
       {6, "<< /Subtype /Text /Rect [0 0 5 5] /Popup 7 0 R >>"},
       {7, "<< /Subtype /Popup /Rect [0 0 5 5] /Parent 6 0 R >>"},
       {8, "<< /Subtype /Square /Rect [0 0 5 5] /F 2 >>"},
       {9, "<< /Subtype /Screen /Rect [0 0 5 5] >>"},
       {10, "<< /Subtype /Link /Rect [0 0 5 5] >>"}});
  const auto report = remove_hidden(doc, all_kinds, Leave{.drawn_comments = true});
  ASSERT_TRUE(report) << report.error().message();
  const auto page = doc.get(3);
  const auto *annots = page->as_dict()->get("Annots")->as_array();
  ASSERT_NE(annots, nullptr);
  std::vector<std::uint32_t> kept;
  for (const auto &entry : *annots) kept.push_back(entry.as_ref()->num);
  EXPECT_EQ(kept, (std::vector<std::uint32_t>{5, 6, 7}));
  // Without it every comment goes.
  Document plain = folvex_testing::form_document(
      "", {"[5 0 R 6 0 R]"},
      {{5, "<< /Subtype /Highlight /Rect [0 0 5 5] >>"}, {6, "<< /Subtype /Square /Rect [0 0 5 5] >>"}});
  ASSERT_TRUE(remove_hidden(plain, all_kinds));
  EXPECT_FALSE(plain.get(3)->as_dict()->contains("Annots"));
}

TEST(Sanitize, DestinationOpenActionAndOtherPageModesStay) {
  Document doc = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R /OpenAction [3 0 R /Fit] /PageMode /UseThumbs"
           " /Outlines 4 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"},
       {4, "<< /First 5 0 R >>"},
       {5, "<< /Title (x) >>"}});
  EXPECT_EQ(scan(doc)[7].second, 0u);
  ASSERT_TRUE(sanitize(doc));
  const auto root = doc.get(1);
  EXPECT_TRUE(root->as_dict()->get("OpenAction")->as_array());
  EXPECT_EQ(root->as_dict()->name("PageMode"), "UseThumbs");
  EXPECT_FALSE(root->as_dict()->contains("Outlines"));
}

TEST(Sanitize, UnreadableHiddenPageAndDamagedPageFail) {
  const std::string content = "BT 3 Tr /F1 9 Tf (x) Tj ET";
  Document damaged = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 5 0 R >>"},
       {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 6 0 R >>"},
       {5, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content)},
       {6, "<< /Length 8 /Filter /FlateDecode >>\nstream\nnotflate\nendstream"}});
  EXPECT_EQ(scan(damaged)[4].second, 1u); // the damaged page is passed over
  const std::vector<Hidden> text = {Hidden::HiddenText};
  const auto failed = remove_hidden(damaged, text);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(),
            "page 2 has content that can't be read, so it can't be redacted safely");

  Document doc = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R /PieceInfo << >> >>"},
                               {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                               {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}});
  before_page_step_for_testing([](Document &d) { d.set(3, 0, folvex_cos::object::Object(7)); });
  const auto not_dict = sanitize(doc);
  before_page_step_for_testing(nullptr);
  ASSERT_FALSE(not_dict);
  EXPECT_EQ(not_dict.error().message(), "object 3 0 R is not a dictionary");
}

} // namespace
} // namespace folvex_redact::sanitize
