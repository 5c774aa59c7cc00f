// PDF/A on files other programs write (reportlab pages, files written object by object, qpdf's
// object streams): each file's check as the clauses say, with pdffonts agreeing on which faces are
// embedded; then converted and saved, each file claims PDF/A-2b exactly when the saved file's check
// is empty, and a file that claims it has every face embedded and an output intent with a profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/platform/json.h"
#include "folvex/preflight/verify.h"

namespace pdfa_fixtures_test {

using namespace folvex_engine_tests;

using folvex_engine::Session;
using folvex_engine::edits::SaveAsPdfA;
namespace json = folvex_platform::json;

constexpr const char *no_xmp = "The document has no XMP metadata";
constexpr const char *no_intent = "Device colour is used, but there is no PDF/A output intent";

std::string font_issue(const std::string &name) { return "The font " + name + " isn't embedded"; }

struct Fixture {
  const char *file;
  std::vector<std::string> issues; // the original's check at PDF/A-2b, in order
  std::set<std::string> unembedded;
  std::set<std::string> form_only = {}; // named by a field's /DA only, which pdffonts doesn't read
  bool claims = false;                  // after conversion
  // Unembedded faces pdffonts lists from the appearance a reader makes for an annotation that
  // has none: the document itself has no such font (and reports the missing appearance).
  std::set<std::string> reader_made = {};
};

constexpr const char *widget_bare = "A Widget annotation has no appearance stream";
constexpr const char *freetext_hidden = "A FreeText annotation isn't set to print, or is hidden";
constexpr const char *freetext_bare = "A FreeText annotation has no appearance stream";

const std::vector<Fixture> &fixtures() {
  static const std::vector<Fixture> all = {
      {"reportlab-helvetica.pdf", {no_xmp, no_intent, font_issue("Helvetica")}, {"Helvetica"}},
      {"reportlab-embedded.pdf", {no_xmp, no_intent, font_issue("Helvetica")}, {"Helvetica"}},
      {"qpdf-object-streams.pdf", {no_xmp, no_intent, font_issue("Helvetica")}, {"Helvetica"}},
      {"truetype-k.pdf", {no_xmp, no_intent}, {}, {}, true},
      {"icc-profile-k.pdf", {no_xmp}, {}, {}, true},
      {"inline-font.pdf", {no_xmp, font_issue("Times-Roman")}, {"Times-Roman"}},
      {"indirect-font.pdf", {no_xmp, font_issue("Times-Roman")}, {"Times-Roman"}},
      {"fontfile3-nowhere.pdf", {no_xmp, font_issue("Courier")}, {"Courier"}},
      {"dr-only.pdf", {no_xmp}, {}, {}, true},
      // The widget's appearance draws nothing in the /DA's Helvetica, so the face isn't used.
      {"dr-field.pdf", {no_xmp}, {}, {}, true},
      {"dr-field-embedded.pdf", {no_xmp, no_intent}, {}, {}, true},
      {"dr-field-bare.pdf",
       {no_xmp, no_intent, widget_bare, font_issue("Helvetica")},
       {"Helvetica"},
       {"Helvetica"}},
      {"inline-freetext.pdf",
       {no_xmp, freetext_hidden, freetext_bare},
       {},
       {},
       false,
       {"Helvetica"}},
      {"inline-freetext-shown.pdf", {no_xmp, no_intent, freetext_hidden}, {}, {}, true},
      {"default-rgb.pdf", {no_xmp}, {}, {}, true},
      {"default-gray.pdf", {no_xmp}, {}, {}, true},
      {"xref-19.pdf", {no_xmp, no_intent}, {}, {}, true},
      {"attachment.pdf",
       {no_xmp, no_intent,
        "Embedded files must be PDF/A files themselves (use PDF/A-3 for others)"},
       {}},
  };
  return all;
}

// The fixtures, written once for the suite.
const folvex_testing::TempDir &written() {
  static const folvex_testing::TempDir dir;
  static const bool made = [] {
    const auto run = folvex_testing::run_tool(
        {"/usr/bin/python3", std::string(FOLVEX_ENGINE_TESTS_DIR) + "/pdfa_fixtures.py",
         dir.path().string()},
        true);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return run.exit_code == 0;
  }();
  (void)made;
  return dir;
}

folvex_cos::bytes::SharedBuffer read_shared(const std::filesystem::path &path) {
  return std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path));
}

std::vector<folvex_preflight::Issue> checked(const folvex_cos::bytes::SharedBuffer &bytes) {
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  return doc ? folvex_preflight::verify(*doc, false).issues : std::vector<folvex_preflight::Issue>{};
}

// pdffonts' faces by whether it calls them embedded.
struct Faces {
  std::set<std::string> embedded, not_embedded;
};
Faces pdffonts(const std::string &path) {
  Faces faces;
  const auto listed = folvex_testing::run_tool({"pdffonts", path});
  std::istringstream rows(listed.output);
  const std::regex row(R"(^(\S+)\s.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+(\d+\s+\d+|\[none\])\s*$)");
  for (std::string line; std::getline(rows, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row))
      (m[2] == "yes" ? faces.embedded : faces.not_embedded).insert(m[1].str());
  }
  return faces;
}

std::set<std::string> reported_faces(const std::vector<folvex_preflight::Issue> &issues) {
  std::set<std::string> out;
  const std::regex font(R"(^The font (\S+) isn't embedded$)");
  for (const auto &issue : issues) {
    std::smatch m;
    if (std::regex_match(issue.message, m, font))
      out.insert(m[1].str());
  }
  return out;
}

std::vector<std::string> messages(const std::vector<folvex_preflight::Issue> &issues) {
  std::vector<std::string> out;
  for (const auto &issue : issues)
    out.push_back(issue.message);
  return out;
}

// A file as qpdf's JSON shows it: values with references followed.
class QpdfObjects {
public:
  explicit QpdfObjects(const std::string &path)
      : parsed_(folvex_platform::json::parse(
            folvex_testing::run_tool({"qpdf", "--json=2", path}).output, 256)) {
    EXPECT_TRUE(parsed_);
    const json::Value *qpdf = parsed_ ? parsed_->find("qpdf") : nullptr;
    if (qpdf && qpdf->array() && qpdf->array()->size() >= 2)
      objects_ = &(*qpdf->array())[1];
  }
  // A value, or the value of the object a reference string ("12 0 R") names.
  const json::Value *deref(const json::Value *v) const {
    if (v && v->string() && v->string()->ends_with(" R") && objects_) {
      const json::Value *object = objects_->find("obj:" + *v->string());
      return object ? object->find("value") : nullptr;
    }
    return v;
  }
  const json::Value *catalog() const {
    const json::Value *trailer = objects_ ? objects_->find("trailer") : nullptr;
    const json::Value *value = trailer ? trailer->find("value") : nullptr;
    return deref(value ? value->find("/Root") : nullptr);
  }
  // The entry under each key in turn, references followed.
  const json::Value *at(const json::Value *from,
                        std::initializer_list<std::string_view> keys) const {
    for (const std::string_view key : keys)
      from = from && from->object() ? deref(from->find(key)) : nullptr;
    return from;
  }

private:
  using Parsed = decltype(folvex_platform::json::parse(std::string(), 0));
  Parsed parsed_;
  const json::Value *objects_ = nullptr;
};

// Whether qpdf shows a catalog /OutputIntents entry with a /DestOutputProfile.
bool has_intent_with_profile(const std::string &path) {
  const QpdfObjects file(path);
  const json::Value *intents = file.at(file.catalog(), {"/OutputIntents"});
  if (!intents || !intents->array())
    return false;
  return std::ranges::any_of(*intents->array(), [&](const json::Value &intent) {
    const json::Value *dict = file.deref(&intent);
    return dict && dict->find("/DestOutputProfile");
  });
}

// Whether exiftool reads the PDF/A identification part and conformance given.
bool claims_pdfa(const std::string &path, char part) {
  const auto xmp = folvex_testing::run_tool({"exiftool", "-XMP-pdfaid:all", "-s", path});
  return std::regex_search(xmp.output, std::regex(std::string(R"(Part\s*:\s*)") + part)) &&
         std::regex_search(xmp.output, std::regex(R"(Conformance\s*:\s*B)"));
}

TEST(PdfaFixtures, EachFileIsCheckedAsItsClausesSayAndPdffontsAgreesOnEmbedding) {
  for (const char *tool : {"qpdf", "pdffonts"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  const auto &dir = written();
  for (const Fixture &f : fixtures()) {
    SCOPED_TRACE(f.file);
    const auto path = (dir / f.file).string();
    const auto issues = checked(read_shared(path));
    EXPECT_EQ(messages(issues), f.issues);
    const std::set<std::string> reported = reported_faces(issues);
    EXPECT_EQ(reported, f.unembedded);
    const Faces faces = pdffonts(path);
    std::set<std::string> listed_unembedded;
    std::ranges::set_difference(f.unembedded, f.form_only,
                                std::inserter(listed_unembedded, listed_unembedded.end()));
    listed_unembedded.insert(f.reader_made.begin(), f.reader_made.end());
    EXPECT_EQ(faces.not_embedded, listed_unembedded);
    for (const auto &face : faces.embedded)
      EXPECT_FALSE(reported.contains(face)) << face;
  }
}

TEST(PdfaFixtures, AConvertedFileClaimsPdfaExactlyWhenItsCheckIsEmpty) {
  for (const char *tool : {"qpdf", "pdffonts", "exiftool"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  const auto &dir = written();
  for (const Fixture &f : fixtures()) {
    SCOPED_TRACE(f.file);
    Session session;
    const auto id = open_bytes(session, read_shared(dir / f.file));
    ASSERT_TRUE(session.apply(id, SaveAsPdfA{0}));
    EXPECT_TRUE(session.save_rewrites_whole_file(id));
    const auto saved = save_checked(session, id);
    const auto bytes = read_shared(saved->path);

    // Written whole: a fresh header with its binary comment and one cross-reference section.
    const std::string text(bytes->begin(), bytes->end());
    EXPECT_TRUE(text.starts_with("%PDF-")) << text.substr(0, 20);
    const auto line = text.find('\n');
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(text[line + 1], '%');
    EXPECT_GE(static_cast<unsigned char>(text[line + 2]), 128u);
    std::size_t sections = 0;
    for (auto at = text.find("startxref"); at != std::string::npos;
         at = text.find("startxref", at + 1))
      ++sections;
    EXPECT_EQ(sections, 1u);

    const auto xmp = folvex_testing::run_tool({"exiftool", "-XMP-pdfaid:all", "-s", saved->path});
    const bool claims = claims_pdfa(saved->path, '2');
    const auto issues = checked(bytes);
    EXPECT_EQ(claims, issues.empty()) << xmp.output;
    EXPECT_EQ(claims, f.claims) << testing::PrintToString(messages(issues));
    if (!claims) {
      EXPECT_EQ(xmp.output.find("Part"), std::string::npos) << xmp.output;
      continue;
    }
    const Faces faces = pdffonts(saved->path);
    EXPECT_TRUE(faces.not_embedded.empty()) << testing::PrintToString(faces.not_embedded);
    EXPECT_TRUE(has_intent_with_profile(saved->path));
  }
}

// The 19-byte entries of the original stay behind: exiftool reads the saved packet's title.
TEST(PdfaFixtures, AConvertedFileWithNineteenByteEntriesHasMetadataOthersRead) {
  ASSERT_TRUE(folvex_testing::require_tool("exiftool"));
  Session session;
  const auto id = open_bytes(session, read_shared(written() / "xref-19.pdf"));
  ASSERT_TRUE(session.apply(id, SaveAsPdfA{0}));
  const auto saved = save_checked(session, id);
  const auto read = folvex_testing::run_tool({"exiftool", "-XMP-dc:Title", "-s3", saved->path});
  EXPECT_EQ(read.output, "Nineteen\n");
}

// A FreeText annotation written inside the page's /Annots gets its print flag in the saved file;
// with an appearance the file then claims PDF/A-2b, without one it claims nothing.
TEST(PdfaFixtures, AnAnnotationWrittenInsideAPageIsMendedInTheSavedFile) {
  for (const char *tool : {"qpdf", "exiftool"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  for (const auto &[file, shown] :
       {std::pair{"inline-freetext.pdf", false}, std::pair{"inline-freetext-shown.pdf", true}}) {
    SCOPED_TRACE(file);
    Session session;
    const auto id = open_bytes(session, read_shared(written() / file));
    ASSERT_TRUE(session.apply(id, SaveAsPdfA{0}));
    const auto saved = save_checked(session, id);
    const QpdfObjects qpdf(saved->path);
    const json::Value *kids = qpdf.at(qpdf.catalog(), {"/Pages", "/Kids"});
    ASSERT_TRUE(kids && kids->array() && !kids->array()->empty());
    const json::Value *annots = qpdf.at(qpdf.deref(&kids->array()->front()), {"/Annots"});
    ASSERT_TRUE(annots && annots->array() && annots->array()->size() == 1);
    const json::Value *note = qpdf.deref(&annots->array()->front());
    ASSERT_TRUE(note && note->find("/F") && note->find("/F")->is_number());
    EXPECT_EQ(note->find("/F")->number(), 4);
    EXPECT_EQ(note->find("/AP") != nullptr, shown);
    EXPECT_EQ(claims_pdfa(saved->path, '2'), shown);
    const auto issues = messages(checked(read_shared(saved->path)));
    EXPECT_EQ(issues.empty(), shown) << testing::PrintToString(issues);
  }
}

// PDF/A-3b of a file qpdf attached a file to: the catalog's /AF names the attachment's file
// specification, the attachment stays, and the saved file's check is empty.
TEST(PdfaFixtures, APdfa3bConversionAssociatesTheAttachmentWithTheDocument) {
  for (const char *tool : {"qpdf", "exiftool"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  const auto input = read_shared(written() / "attachment.pdf");
  auto original = folvex_cos::document::Document::open_with_stream_limit(
      input, std::nullopt, folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(original);
  EXPECT_EQ(messages(folvex_preflight::verify(*original, true).issues),
            (std::vector<std::string>{
                no_xmp, no_intent, "An embedded file has no AFRelationship",
                "An embedded file isn't associated with the document (no /AF names it)"}));
  Session session;
  const auto id = open_bytes(session, input);
  ASSERT_TRUE(session.apply(id, SaveAsPdfA{1}));
  const auto saved = save_checked(session, id);

  const QpdfObjects qpdf(saved->path);
  const json::Value *names = qpdf.at(qpdf.catalog(), {"/Names", "/EmbeddedFiles", "/Names"});
  ASSERT_TRUE(names && names->array() && names->array()->size() == 2);
  const json::Value *spec = &(*names->array())[1];
  ASSERT_TRUE(spec->string()) << "the specification is an object of its own";
  const json::Value *af = qpdf.at(qpdf.catalog(), {"/AF"});
  ASSERT_TRUE(af && af->array());
  EXPECT_EQ(*af->array(), json::Array{*spec});
  const json::Value *relationship = qpdf.at(qpdf.deref(spec), {"/AFRelationship"});
  ASSERT_TRUE(relationship && relationship->string());
  EXPECT_EQ(*relationship->string(), "/Unspecified");

  const auto shown = folvex_testing::run_tool({"qpdf", "--show-attachment=note.txt", saved->path});
  EXPECT_EQ(shown.output, "kept with the archive\n");
  EXPECT_TRUE(claims_pdfa(saved->path, '3'));
  auto reopened = folvex_cos::document::Document::open_with_stream_limit(
      read_shared(saved->path), std::nullopt, folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(reopened);
  EXPECT_TRUE(folvex_preflight::verify(*reopened, true).issues.empty())
      << testing::PrintToString(messages(folvex_preflight::verify(*reopened, true).issues));
}

} // namespace pdfa_fixtures_test
