// Removing hidden information from tagged files: what goes off a page must be gone from the
// saved file, also where the structure tree pointed at it. Read back with qpdf's JSON of every
// object the saved file holds (a whole rewrite writes only what is still reachable).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/a11y/check.h"
#include "folvex/engine/actions.h"
#include "folvex/engine/session.h"
#include "folvex/redact/sanitize.h"

namespace folvex_engine_tests::sanitize_tagged {
namespace {

using namespace folvex_engine;
using namespace folvex_engine::edits;
using folvex_redact::sanitize::Hidden;
using json_support::Value;

// A paragraph with a web link and one with a comment; LibreOffice tags the link with an object
// reference and the parent tree.
constexpr const char *linked_fodt = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:dc="http://purl.org/dc/elements/1.1/"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text>
  <text:p>Read the <text:a xlink:type="simple" xlink:href="https://example.org/secret-link">published notes</text:a> first.</text:p>
  <text:p>A remark<office:annotation><dc:creator>Reviewer</dc:creator><text:p>CommentSecret</text:p></office:annotation> sits here.</text:p>
 </office:text></office:body>
</office:document>
)";

// A text field and a check box, which LibreOffice exports as fields under Form elements.
constexpr const char *form_html =
    R"(<html><body><form><p>Name: <input type="text" name="applicant" value="FieldSecret"></p>
<p>Agreed: <input type="checkbox" name="agreed" checked></p></form></body></html>
)";

constexpr const char *tagged_export =
    R"(pdf:writer_pdf_Export:{"UseTaggedPDF":{"type":"boolean","value":"true"},)"
    R"("ExportNotes":{"type":"boolean","value":"true"}})";

struct TaggedFile {
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;
};

// The three files, made once: LibreOffice starts slowly.
class SanitizeTagged : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    for (const char *tool : {"soffice", "qpdf"})
      if (!folvex_testing::require_tool(tool))
        return;
    dir_ = std::make_unique<folvex_testing::TempDir>();
    const folvex_testing::TempDir &dir = *dir_;
    folvex_testing::write_file(dir / "linked.fodt", std::string(linked_fodt));
    folvex_testing::write_file(dir / "form.html", std::string(form_html));
    const std::string failed = folvex_testing::office_convert(
        {dir / "linked.fodt", dir / "form.html"}, tagged_export, dir.path(), dir / "profile");
    EXPECT_EQ(failed, "");
    const auto scripts = (dir / "scripts.pdf").string();
    EXPECT_EQ(folvex_testing::run_tool(
                  {"/usr/bin/python3", FOLVEX_ENGINE_TESTS_DIR "/tagged_form_scripts.py", scripts})
                  .exit_code,
              0);
    fixtures_.clear();
    for (const char *name : {"linked", "form", "scripts"})
      fixtures_.push_back(
          {name, std::make_shared<const folvex_cos::bytes::Buffer>(
                     folvex_testing::read_file(dir / (std::string(name) + ".pdf")))});
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static inline std::unique_ptr<folvex_testing::TempDir> dir_;
  static inline std::vector<TaggedFile> fixtures_;
};

// The objects of a saved file as qpdf reads them: dictionaries (of streams too) by reference.
struct SavedObjects {
  Value root;
  std::map<std::string, const Value *> dicts;
  std::string text;

  explicit SavedObjects(const std::string &path) {
    text = folvex_testing::run_tool({"qpdf", "--json=2", path}).output;
    auto parsed = json_support::parse(text, 512);
    EXPECT_TRUE(parsed) << text.substr(0, 300);
    if (!parsed)
      return;
    root = std::move(*parsed);
    const Value *qpdf = root.find("qpdf");
    if (qpdf == nullptr || qpdf->array() == nullptr || qpdf->array()->size() < 2)
      return;
    for (const auto &[key, object] : *(*qpdf->array())[1].object()) {
      if (!key.starts_with("obj:"))
        continue;
      const Value *dict = object.find("value");
      if (dict == nullptr || dict->object() == nullptr)
        if (const Value *stream = object.find("stream"))
          dict = stream->find("dict");
      if (dict != nullptr && dict->object() != nullptr)
        dicts[key.substr(4)] = dict;
    }
  }

  const Value *resolved(const Value *value) const {
    if (value == nullptr || value->string() == nullptr || !value->string()->ends_with(" R"))
      return value;
    const auto found = dicts.find(*value->string());
    if (found != dicts.end())
      return found->second;
    // An array or other value of its own object.
    const Value *qpdf = root.find("qpdf");
    const Value *object = (*qpdf->array())[1].find("obj:" + *value->string());
    return object != nullptr ? object->find("value") : nullptr;
  }

  static std::string name_of(const Value &dict, std::string_view key) {
    const Value *v = dict.find(key);
    return v != nullptr && v->string() != nullptr ? *v->string() : std::string();
  }

  // The references every page's /Annots lists.
  std::set<std::string> listed_annotations() const {
    std::set<std::string> out;
    for (const auto &[ref, dict] : dicts) {
      if (name_of(*dict, "/Type") != "/Page")
        continue;
      const Value *annots = resolved(dict->find("/Annots"));
      if (annots == nullptr || annots->array() == nullptr)
        continue;
      for (const Value &entry : *annots->array())
        if (entry.string() != nullptr)
          out.insert(*entry.string());
    }
    return out;
  }

  // The fields the form's /Fields reaches through /Kids.
  std::set<std::string> form_fields() const {
    std::set<std::string> out;
    std::vector<std::string> todo;
    for (const auto &[ref, dict] : dicts) {
      if (name_of(*dict, "/Type") != "/Catalog")
        continue;
      const Value *form = resolved(dict->find("/AcroForm"));
      const Value *fields = form != nullptr ? resolved(form->find("/Fields")) : nullptr;
      if (fields != nullptr && fields->array() != nullptr)
        for (const Value &f : *fields->array())
          if (f.string() != nullptr)
            todo.push_back(*f.string());
    }
    while (!todo.empty()) {
      const std::string ref = todo.back();
      todo.pop_back();
      if (!out.insert(ref).second)
        continue;
      const auto found = dicts.find(ref);
      const Value *kids = found != dicts.end() ? resolved(found->second->find("/Kids")) : nullptr;
      if (kids != nullptr && kids->array() != nullptr)
        for (const Value &k : *kids->array())
          if (k.string() != nullptr)
            todo.push_back(*k.string());
    }
    return out;
  }

  // The /Obj of every object reference anywhere in the file, written in place or on its own.
  std::vector<std::string> object_references() const {
    std::vector<std::string> out;
    std::vector<const Value *> todo;
    for (const auto &[ref, dict] : dicts)
      todo.push_back(dict);
    while (!todo.empty()) {
      const Value *v = todo.back();
      todo.pop_back();
      if (const auto *array = v->array()) {
        for (const Value &e : *array)
          todo.push_back(&e);
      } else if (const auto *object = v->object()) {
        if (name_of(*v, "/Type") == "/OBJR")
          out.push_back(name_of(*v, "/Obj"));
        for (const auto &[k, e] : *object)
          todo.push_back(&e);
      }
    }
    return out;
  }
};

// What the saved file must not hold: an annotation no page lists, a field the form does not
// reach, an object reference to anything but a listed annotation; and, where links and scripts
// went, no web address and no script.
void expect_nothing_removed_left(const std::string &path, bool links_went) {
  const SavedObjects saved(path);
  ASSERT_FALSE(saved.dicts.empty());
  const std::set<std::string> listed = saved.listed_annotations();
  const std::set<std::string> fields = saved.form_fields();
  for (const auto &[ref, dict] : saved.dicts) {
    if (SavedObjects::name_of(*dict, "/Type") == "/Annot")
      EXPECT_TRUE(listed.contains(ref)) << "annotation " << ref << " left without a page";
    if (dict->find("/FT") != nullptr)
      EXPECT_TRUE(fields.contains(ref)) << "field " << ref << " left without the form";
  }
  for (const std::string &target : saved.object_references())
    EXPECT_TRUE(listed.contains(target)) << "the structure tree names " << target;
  if (links_went) {
    EXPECT_EQ(saved.text.find("\"/URI\""), std::string::npos);
    EXPECT_EQ(saved.text.find("\"/JS\""), std::string::npos);
    EXPECT_EQ(saved.text.find("secret-"), std::string::npos);
  }
}

folvex_cos::document::Document open_document(const folvex_cos::bytes::Buffer &bytes) {
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(bytes), std::nullopt,
      folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  return doc ? std::move(*doc) : folvex_cos::document::Document::new_empty();
}

// The findings of the accessibility rules that fail on the saved file but passed on the input.
// Removing metadata takes the document's title too, as asked: that rule may fail afterwards.
std::vector<std::string> new_failures(const folvex_cos::bytes::Buffer &input,
                                      const std::string &saved_path, bool metadata_went) {
  const auto options = folvex_a11y::Options::default_options();
  const auto before = folvex_a11y::check(open_document(input), options);
  const auto after =
      folvex_a11y::check(open_document(folvex_testing::read_file(saved_path)), options);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (metadata_went && after[i].rule == folvex_a11y::Rule::Title)
      continue;
    if (after[i].status == folvex_a11y::Status::Failed &&
        before[i].status != folvex_a11y::Status::Failed)
      for (const auto &finding : after[i].findings)
        out.push_back(finding.message);
  }
  return out;
}

// One way of removing: a name for the trace, whether links and scripts go and whether metadata
// goes, and the steps.
struct Path {
  std::string name;
  bool links_went;
  bool metadata_went;
  std::function<void(Session &, DocId)> run;
};

std::vector<Path> removal_paths(const folvex_cos::bytes::Buffer &input) {
  std::vector<Path> paths;
  paths.push_back({"Sanitize document", true, true, [](Session &session, DocId id) {
                     ASSERT_TRUE(session.apply(id, SanitizeDocument{}));
                   }});
  paths.push_back({"Prepare for Distribution", true, true, [](Session &session, DocId id) {
                     const auto all = actions::builtin();
                     ASSERT_EQ(all.front().name, "Prepare for Distribution");
                     std::vector<std::string> log;
                     for (const auto &step : all.front().steps)
                       ASSERT_TRUE(actions::apply_step(session, id, step, log));
                     ASSERT_FALSE(log.empty());
                     EXPECT_EQ(log.front().find("failed"), std::string::npos) << log.front();
                   }});
  const auto doc = open_document(input);
  for (const auto &[kind, count] : folvex_redact::sanitize::scan(doc)) {
    if (count == 0)
      continue;
    paths.push_back({std::string(folvex_redact::sanitize::label(kind)),
                     kind == Hidden::LinksAndScripts, kind == Hidden::Metadata,
                     [kind](Session &session, DocId id) {
                       ASSERT_TRUE(session.apply(id, RemoveHiddenInformation{{kind}}));
                     }});
  }
  return paths;
}

TEST_F(SanitizeTagged, WhatGoesOffAPageIsGoneFromTheSavedFile) {
  ASSERT_EQ(fixtures_.size(), 3u);
  for (const TaggedFile &fixture : fixtures_) {
    // The structure tree names the link and the widgets through object references (LibreOffice
    // tags its fields by their marked content only), so the file shows the fault at all.
    folvex_testing::TempDir dir;
    folvex_testing::write_file(dir / "in.pdf", *fixture.bytes);
    const SavedObjects input((dir / "in.pdf").string());
    EXPECT_NE(input.text.find("\"/StructTreeRoot\""), std::string::npos) << fixture.name;
    const std::map<std::string, std::size_t> references = {
        {"linked", 1}, {"form", 0}, {"scripts", 3}};
    EXPECT_EQ(input.object_references().size(), references.at(fixture.name)) << fixture.name;
    for (const Path &path : removal_paths(*fixture.bytes)) {
      SCOPED_TRACE(fixture.name + ", " + path.name);
      Session session;
      const DocId id = open_bytes(session, fixture.bytes);
      path.run(session, id);
      if (HasFatalFailure())
        return;
      const auto saved = save_checked(session, id);
      expect_nothing_removed_left(saved->path, path.links_went);
      EXPECT_EQ(new_failures(*fixture.bytes, saved->path, path.metadata_went),
                std::vector<std::string>{});
    }
  }
}

} // namespace
} // namespace folvex_engine_tests::sanitize_tagged
