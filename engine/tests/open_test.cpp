// Opening documents into a session: the record against the inspection and the object layer of
// the same bytes, passwords, read-only files, the crash guard and the neighbouring libraries'
// contributions.
#include <gtest/gtest.h>


#include <atomic>
#include <charconv>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/dates.h"
#include "folvex/engine/session.h"
#include "folvex/organize/info.h"
#include "folvex/organize/page_tree.h"
#include "folvex/render/inspect/inspect.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Session;
using folvex_render::OpenError;

std::optional<std::size_t> qpdf_page_count(const std::filesystem::path &file) {
  const auto result = folvex_testing::run_tool({"qpdf", "--show-npages", file.string()});
  if (result.exit_code != 0)
    return std::nullopt; // damaged: qpdf repaired it its own way
  std::size_t count = 0;
  const auto *end = result.output.data() + result.output.size();
  if (std::from_chars(result.output.data(), end, count).ec != std::errc())
    return std::nullopt;
  return count;
}

TEST(Open, EveryCorpusFileMatchesTheInspectionAndTheObjectLayer) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  std::uint64_t next = 1;
  std::size_t opened = 0, read_only = 0, compared_pages = 0;
  for (const auto &file : folvex_testing::corpus_pdfs()) {
    SCOPED_TRACE(file.string());
    const auto bytes =
        std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(file));
    const auto expected = folvex_render::inspect::inspect(bytes, std::nullopt);
    const auto cos = folvex_cos::document::Document::open_with_stream_limit(
        bytes, std::nullopt, folvex_engine::open_stream_limit);
    const auto id = session.open(file.filename().string(), file.string(), bytes, std::nullopt);
    // A page tree the interpreter finds no pages in while the object layer's walk lists them
    // (no usable counts; a rebuilt file whose tree leads nowhere, which then takes the page
    // objects it holds): other readers differ, and the pages here are the walk's, drawn from our
    // rewrite of the file, with the notes of reading it and of the rewrite.
    const auto *opened_record = id ? session.find(*id) : nullptr;
    const auto log = opened_record ? opened_record->repair_log() : std::vector<std::string>{};
    if (std::any_of(log.begin(), log.end(), [](const std::string &note) {
          return note.find("taken as its pages") != std::string::npos ||
                 note.find("; the counts were") != std::string::npos ||
                 note.find("written anew") != std::string::npos;
        })) {
      ++next;
      ASSERT_TRUE(cos.has_value());
      ASSERT_GE(log.size(), cos->notes->size());
      EXPECT_TRUE(std::equal(cos->notes->begin(), cos->notes->end(), log.begin()));
      EXPECT_GT(opened_record->info.pages.size(), 0u);
      EXPECT_EQ(folvex_organize::page_count(opened_record->editor->doc),
                opened_record->info.pages.size());
      session.documents.clear();
      continue;
    }
    if (!expected) {
      ASSERT_FALSE(id);
      // A tree that leads to no page adds what is wrong with it to the interpreter's words.
      EXPECT_EQ(id.error().kind, expected.error().kind);
      EXPECT_TRUE(id.error().detail.starts_with(expected.error().detail))
          << id.error().message() << " / " << expected.error().message();
      EXPECT_EQ(session.last_id, next - 1);
      EXPECT_TRUE(session.documents.empty());
      continue;
    }
    ASSERT_TRUE(id) << id.error().message();
    EXPECT_EQ(id->value, next);
    ++next;
    ++opened;
    ASSERT_EQ(session.documents.size(), 1u);
    const auto &record = session.documents.front();
    EXPECT_EQ(record.id, *id);
    EXPECT_EQ(record.info, *expected);
    EXPECT_EQ(record.bytes, bytes);
    EXPECT_EQ(record.path, file.string());
    EXPECT_EQ(record.changes, 0u);
    EXPECT_FALSE(record.unsaved);
    if (cos) {
      ASSERT_TRUE(record.editor.has_value());
      EXPECT_FALSE(record.read_only_reason.has_value());
      EXPECT_EQ(record.repair_log(), *cos->notes);
    } else {
      ++read_only;
      EXPECT_FALSE(record.editor.has_value());
      EXPECT_EQ(record.read_only_reason, cos.error().message());
      EXPECT_TRUE(record.repair_log().empty());
    }
    // Without generated appearances the pool draws the file bytes themselves.
    EXPECT_EQ(record.display_bytes, bytes);
    if (const auto pages = qpdf_page_count(file)) {
      EXPECT_EQ(record.info.pages.size(), *pages);
      ++compared_pages;
    }
    session.documents.clear(); // the tab is closed; its pool stops without being waited for
  }
  EXPECT_GT(opened, 100u);
  EXPECT_GT(compared_pages, 50u);
  RecordProperty("read_only", static_cast<int>(read_only));
}

// A catalog written directly in the trailer (qpdf and mutool read it) opens for editing, and a
// rotation saved as an appended update passes qpdf's check and reads back turned.
TEST(Open, CatalogWrittenInTheTrailerOpensForEditing) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  std::string text = one_page_pdf();
  const auto root = text.find("/Root 1 0 R");
  ASSERT_NE(root, std::string::npos);
  text.replace(root, 11, "/Root << /Type /Catalog /Pages 2 0 R >>");
  Session session;
  const auto id = session.open("direct.pdf", std::nullopt, buffer_of(text), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  const auto &record = session.documents.front();
  ASSERT_TRUE(record.editor.has_value()) << record.read_only_reason.value_or("");
  EXPECT_EQ(record.info.pages.size(), 1u);
  ASSERT_TRUE(session.apply(*id, folvex_engine::edits::RotatePages{{0}, 90}));
  const auto saved = session.save_bytes(*id);
  ASSERT_TRUE(saved) << saved.error().message();
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "saved.pdf", **saved);
  const auto check = folvex_testing::run_tool({"qpdf", "--check", (dir / "saved.pdf").string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  Session again;
  ASSERT_TRUE(again.open("saved.pdf", std::nullopt, *saved, std::nullopt));
  EXPECT_TRUE(again.documents.front().editor.has_value());
  EXPECT_EQ(again.documents.front().info.pages.at(0).rotation, 90);
}

TEST(Open, SameBytesTwiceGetConsecutiveIds) {
  Session session;
  const auto bytes = buffer_of(one_page_pdf());
  const auto first = session.open("a.pdf", std::nullopt, bytes, std::nullopt);
  const auto second = session.open("a.pdf", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->value, 1u);
  EXPECT_EQ(second->value, 2u);
  EXPECT_EQ(second->debug_text(), "DocId(2)");
  // The first record with an id counts, and a closed id is not handed out again.
  EXPECT_EQ(session.find(*second), &session.documents[1]);
  session.documents.erase(session.documents.begin() + 1);
  const auto third = session.open("a.pdf", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->value, 3u);
  EXPECT_EQ(session.find(*second), nullptr);
}

// Passwords, permissions and methods against what qpdf reports for the same file and password.
TEST(Open, PasswordsAndSecuritySummaryAgreeWithQpdf) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  struct Case {
    const char *file;
    std::optional<std::string> password;
    std::optional<std::string> error; // the open error's text, if it fails
    const char *method;
  };
  const Case cases[] = {
      {"qpdf/enc-R3,V2,U=view,O=master.pdf", std::nullopt,
       "the document is protected by a password", ""},
      {"qpdf/enc-R3,V2,U=view,O=master.pdf", "wrong", "the password is incorrect", ""},
      {"qpdf/enc-XI-R6,V5,U=view,O=master.pdf", std::nullopt,
       "the document is protected by a password", ""},
      {"qpdf/enc-XI-R6,V5,U=view,O=master.pdf", "vie", "the password is incorrect", ""},
      {"qpdf/enc-R2,V1,U=view,O=master.pdf", "view", std::nullopt, "RC4, 40-bit"},
      {"qpdf/enc-R2,V1,U=view,O=master.pdf", "master", std::nullopt, "RC4, 40-bit"},
      {"qpdf/enc-R3,V2,U=view,O=master.pdf", "view", std::nullopt, "RC4, 128-bit"},
      {"qpdf/enc-R3,V2,U=view,O=master.pdf", "master", std::nullopt, "RC4, 128-bit"},
      {"qpdf/enc-XI-R6,V5,U=view,O=master.pdf", "view", std::nullopt, "AES, 256-bit"},
      {"qpdf/enc-XI-R6,V5,U=view,O=master.pdf", "master", std::nullopt, "AES, 256-bit"},
      {"qpdf/V4-aes.pdf", std::nullopt, std::nullopt, "AES, 128-bit"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(fmt::format("{} with {}", c.file, c.password.value_or("no password")));
    Session session;
    session.last_id = 7;
    const auto id = session.open("f.pdf", std::nullopt, corpus_file(c.file), c.password);
    if (c.error) {
      ASSERT_FALSE(id);
      EXPECT_EQ(id.error().message(), *c.error);
      EXPECT_TRUE(session.documents.empty());
      EXPECT_EQ(session.last_id, 7u);
      continue;
    }
    ASSERT_TRUE(id) << id.error().message();
    EXPECT_EQ(id->value, 8u);
    const auto &record = session.documents.front();
    ASSERT_TRUE(record.editor.has_value());
    EXPECT_EQ(record.password, c.password);
    EXPECT_EQ(record.editor->keys.open_password, c.password);
    EXPECT_EQ(record.editor->keys.permissions_password, c.password);
    ASSERT_TRUE(record.render.password || !c.password);
    if (c.password) {
      EXPECT_EQ(*record.render.password, *c.password);
    }

    std::vector<std::string> argv = {"qpdf", "--show-encryption"};
    if (c.password)
      argv.push_back("--password=" + *c.password);
    argv.push_back((folvex_testing::corpus_dir() / c.file).string());
    const auto shown = folvex_testing::run_tool(argv).output;
    const auto p_at = shown.find("P = ");
    ASSERT_NE(p_at, std::string::npos) << shown;
    const std::int32_t p = std::stoi(shown.substr(p_at + 4));
    const bool owner = shown.find("Supplied password is owner password") != std::string::npos;

    const auto summary = record.security_summary();
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->method, c.method);
    EXPECT_EQ(summary->permissions, p);
    if (c.password) {
      EXPECT_EQ(summary->full_rights, owner);
      EXPECT_EQ(summary->owner, owner);
    }
    EXPECT_FALSE(summary->changed_unsaved);
  }
}

TEST(Open, UnencryptedDocumentHasNoSecuritySummary) {
  Session session;
  ASSERT_TRUE(session.open("a.pdf", std::nullopt, buffer_of(one_page_pdf()), std::nullopt));
  EXPECT_FALSE(session.documents.front().security_summary().has_value());
}

// A file whose header gave way to blank lines: the object layer finds no sign of a PDF early
// enough and refuses it; the inspection rebuilds it from its object headers.
TEST(Open, FileTheObjectLayerRefusesOpensReadOnly) {
  std::string text = one_page_pdf();
  text.replace(0, text.find('\n'), std::string(5000, '\n'));
  const auto bytes = buffer_of(text);
  const auto cos = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_engine::open_stream_limit);
  ASSERT_FALSE(cos);
  ASSERT_TRUE(folvex_render::inspect::inspect(bytes, std::nullopt));

  Session session;
  const auto id = session.open("broken.pdf", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  const auto &record = session.documents.front();
  EXPECT_FALSE(record.editor.has_value());
  EXPECT_EQ(record.read_only_reason, "not a PDF file (no %PDF- header)");
  EXPECT_EQ(record.info.pages.size(), 1u);
  EXPECT_TRUE(record.fields->empty());
  EXPECT_TRUE(record.marks.empty());
  EXPECT_TRUE(record.added.empty());
  EXPECT_TRUE(record.links.empty());
  EXPECT_TRUE(record.signatures->empty());
  EXPECT_EQ(record.display_bytes, bytes);
  EXPECT_FALSE(record.security_summary().has_value());
}

// The crash seam: the hook throws what a real crash would raise, at the step the test names.
folvex_engine::OpenStep crash_step = folvex_engine::OpenStep::Parse;
int crash_kind = 0;

void crash_at(folvex_engine::OpenStep step) {
  if (step != crash_step)
    return;
  switch (crash_kind) {
  case 0:
    throw std::runtime_error("index 9 out of range");
  case 1:
    throw std::bad_alloc();
  default:
    throw 42; // not a text
  }
}

struct HookGuard {
  HookGuard() { folvex_engine::set_open_hook_for_testing(&crash_at); }
  ~HookGuard() { folvex_engine::set_open_hook_for_testing(nullptr); }
};

TEST(Open, CrashWhileOpeningGivesTheCrashMessageAndStoresNothing) {
  struct Case {
    int kind;
    const char *message;
  };
  const Case cases[] = {
      {0, "the file is not a readable PDF: reading it failed unexpectedly (index 9 out of range)"},
      {1, "the file is not a readable PDF: reading it failed unexpectedly (std::bad_alloc)"},
      {2, "the file is not a readable PDF: reading it failed unexpectedly (unknown error)"},
  };
  HookGuard hook;
  crash_step = folvex_engine::OpenStep::Summarise;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    crash_kind = c.kind;
    Session session;
    const auto id = session.open("a.pdf", std::nullopt, buffer_of(one_page_pdf()), std::nullopt);
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().kind, OpenError::Kind::Unreadable);
    EXPECT_EQ(id.error().message(), c.message);
    EXPECT_TRUE(session.documents.empty());
    EXPECT_EQ(session.last_id, 0u);
  }
}

TEST(Open, CrashInTheObjectLayerParseOpensReadOnly) {
  HookGuard hook;
  crash_step = folvex_engine::OpenStep::Parse;
  crash_kind = 0;
  Session session;
  const auto bytes = buffer_of(one_page_pdf());
  const auto id = session.open("a.pdf", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  const auto &record = session.documents.front();
  EXPECT_FALSE(record.editor.has_value());
  EXPECT_EQ(record.read_only_reason, "the document structure could not be read for editing");
  EXPECT_EQ(record.info.pages.size(), 1u);
  EXPECT_EQ(record.display_bytes, bytes);
}

TEST(Open, RenderWorkerCountFollowsTheProcessorsOnline) {
  struct Case {
    long online;
    std::size_t workers;
  };
  const Case cases[] = {{-1, 3}, {0, 3}, {1, 1}, {2, 1}, {4, 3}, {8, 7}, {9, 7}, {16, 7}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.online);
    EXPECT_EQ(folvex_engine::worker_count_for(c.online), c.workers);
  }
}

TEST(Open, NoteWarningsSkipsRepeatsAndStopsAtFifty) {
  std::vector<std::string> list = {"a"};
  const std::vector<std::string> more = {"a", "b", "b", "c"};
  folvex_engine::note_warnings(list, more);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));

  std::vector<std::string> full;
  for (int i = 0; i < 50; ++i)
    full.push_back(fmt::format("note {}", i));
  const std::vector<std::string> one = {"new"};
  folvex_engine::note_warnings(full, one);
  EXPECT_EQ(full.size(), 50u);
  EXPECT_EQ(full.back(), "note 49");
}

// Neighbouring libraries faked: each answer is what the real library would give for the file.
struct FakeNeighbours : folvex_engine::Neighbours {
  std::size_t adopted = 0;
  std::optional<std::vector<std::string>> xfa_names; // values taken from the datasets
  std::optional<std::string> layout_error;           // the layout fails with this
  bool layout_crashes = false;
  bool appearances = false;

  mutable std::vector<std::uint32_t> asked; // the pages appearances were asked for

  std::optional<folvex_cos::document::Document>
  with_missing_appearances(const folvex_cos::document::Document &doc,
                           std::span<const folvex_cos::object::ObjRef> pages) const override {
    for (const auto page : pages)
      asked.push_back(page.num);
    if (!appearances)
      return std::nullopt;
    auto copy = doc.clone();
    copy.add(folvex_cos::object::Object(1));
    return copy;
  }
  std::optional<folvex_engine::FieldList>
  fields_with_adopted(const folvex_cos::document::Document &) const override {
    return folvex_engine::FieldList{{{"name", folvex_render::inspect::FieldKind::Text, {"x"}, {}}},
                                    adopted};
  }
  std::expected<folvex_engine::XfaReport, std::string>
  render_into(folvex_cos::document::Document &doc) const override {
    if (layout_crashes)
      throw std::runtime_error("template loop");
    if (layout_error)
      return std::unexpected(*layout_error);
    if (!folvex_organize::set_info(doc, "Title", "Laid out"))
      return std::unexpected("no info");
    return folvex_engine::XfaReport{{"2 pages laid out"}};
  }
  std::optional<folvex_engine::XfaAdoption>
  adopt_xfa_values(const folvex_cos::document::Document &doc) const override {
    if (!xfa_names)
      return std::nullopt;
    auto copy = doc.clone();
    if (!folvex_organize::set_info(copy, "Title", "Adopted"))
      return std::nullopt;
    return folvex_engine::XfaAdoption{std::move(copy), *xfa_names};
  }
};

// An XFA form with one text field; dynamic when the catalog asks for rendering.
std::string xfa_pdf(bool dynamic) {
  const std::string xdp =
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template "
      "xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform/></template></xdp:xdp>";
  return one_page_pdf(fmt::format("/AcroForm << /Fields [6 0 R] /XFA 5 0 R >> {}",
                                  dynamic ? "/NeedsRendering true" : ""),
                      "/Annots [6 0 R]",
                      {fmt::format("<< /Length {} >>\nstream\n{}\nendstream", xdp.size(), xdp),
                       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (x) /Rect [72 600 "
                       "272 620] /P 3 0 R >>"});
}

TEST(Open, XfaValuesTakenFromTheDatasetsAreNoted) {
  struct Case {
    std::vector<std::string> names;
    const char *note;
  };
  const Case cases[] = {
      {{"a", "b", "c", "d", "e", "f"},
       "6 form field values were taken from this form's XFA data (filled in by another viewer): "
       "a, b, c, d, e and 1 more"},
      {{"only"},
       "1 form field value were taken from this form's XFA data (filled in by another viewer): "
       "only"},
  };
  const auto bytes = buffer_of(xfa_pdf(false));
  const auto plain = folvex_render::inspect::inspect(bytes, std::nullopt);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->xfa, false) << "the fixture must read as a static XFA form";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    auto fake = std::make_shared<FakeNeighbours>();
    fake->xfa_names = c.names;
    Session session;
    session.neighbours = fake;
    ASSERT_TRUE(session.open("x.pdf", std::nullopt, bytes, std::nullopt));
    const auto &record = session.documents.front();
    // The adopted copy was written as an update and read again.
    EXPECT_GT(record.bytes->size(), bytes->size());
    EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), record.bytes->begin()));
    EXPECT_EQ(record.info.title, "Adopted");
    ASSERT_FALSE(record.info.notes.empty());
    EXPECT_EQ(record.info.notes.back(), c.note);
    // An XFA form's notes are shown to the user too.
    EXPECT_EQ(record.warnings, record.info.notes);
    ASSERT_TRUE(record.editor.has_value());
    EXPECT_EQ(folvex_organize::info(record.editor->doc, "Title"), "Adopted");
  }
}

TEST(Open, DynamicXfaLayout) {
  const auto bytes = buffer_of(xfa_pdf(true));
  const auto plain = folvex_render::inspect::inspect(bytes, std::nullopt);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->xfa, true) << "the fixture must read as a dynamic XFA form";

  struct Case {
    const char *name;
    bool wired; // a fake XFA engine answers; otherwise the XFA engine does
    std::optional<std::string> error;
    bool crashes;
    std::optional<std::string> note; // the last summary note
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {"laid out", true, std::nullopt, false, std::nullopt, "Laid out"},
      {"refused", true, "too many pages", false,
       "This dynamic XFA form could not be laid out: too many pages", std::nullopt},
      {"crashed", true, std::nullopt, true,
       "This dynamic XFA form could not be laid out: laying it out failed unexpectedly (template "
       "loop)",
       std::nullopt},
      // The XFA engine itself lays the empty form out on one page of its own.
      {"XFA engine", false, std::nullopt, false, std::nullopt, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<FakeNeighbours>();
    fake->layout_error = c.error;
    fake->layout_crashes = c.crashes;
    // A laid-out form skips taking values from the datasets in the same opening.
    fake->xfa_names = std::vector<std::string>{"a"};
    Session session;
    if (c.wired)
      session.neighbours = fake;
    const auto id = session.open("x.pdf", std::nullopt, bytes, std::nullopt);
    ASSERT_TRUE(id) << id.error().message();
    const auto &record = session.documents.front();
    if (c.title) {
      EXPECT_EQ(record.info.title, c.title);
    }
    if (c.note) {
      ASSERT_FALSE(record.info.notes.empty());
      EXPECT_EQ(std::count(record.info.notes.begin(), record.info.notes.end(), *c.note), 1);
      EXPECT_FALSE(record.xfa_report.has_value());
    } else {
      ASSERT_TRUE(record.xfa_report.has_value());
      if (c.wired)
        EXPECT_EQ(record.xfa_report->notes, std::vector<std::string>{"2 pages laid out"});
      else
        EXPECT_EQ(record.xfa_report->pages, record.info.pages.size());
      for (const auto &note : record.info.notes)
        EXPECT_EQ(note.find("XFA data"), std::string::npos) << note;
    }
  }
}

TEST(Open, AdoptedWidgetsLeaveARepairNote) {
  struct Case {
    std::size_t adopted;
    std::optional<std::string> note;
  };
  const Case cases[] = {
      {0, std::nullopt},
      {1, "the form's /Fields list omits 1 field; it was read from the page annotations"},
      {3, "the form's /Fields list omits 3 fields; they were read from the page annotations"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.adopted);
    auto fake = std::make_shared<FakeNeighbours>();
    fake->adopted = c.adopted;
    Session session;
    session.neighbours = fake;
    ASSERT_TRUE(session.open("a.pdf", std::nullopt, buffer_of(one_page_pdf()), std::nullopt));
    const auto &record = session.documents.front();
    const auto log = record.repair_log();
    if (c.note) {
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back(), *c.note);
    } else {
      EXPECT_TRUE(log.empty());
    }
    ASSERT_EQ(record.fields->size(), 1u);
    EXPECT_EQ(record.fields->front().full_name, "name");
  }
}

// Opening asks for no appearance: the display bytes are the file's, and a page's appearances
// are asked for when that page is first drawn, once.
TEST(Open, AppearancesAreAskedForWhenAPageIsDrawn) {
  auto fake = std::make_shared<FakeNeighbours>();
  fake->appearances = true;
  Session session;
  session.neighbours = fake;
  const auto bytes = buffer_of(one_page_pdf());
  ASSERT_TRUE(session.open("a.pdf", std::nullopt, bytes, std::nullopt));
  auto &record = session.documents.front();
  EXPECT_EQ(record.bytes, bytes);
  EXPECT_EQ(record.display_bytes, bytes);
  EXPECT_TRUE(fake->asked.empty());
  ASSERT_TRUE(record.render.page_updates);
  for (int round = 0; round < 2; ++round) {
    record.pool.set_queue({folvex_render::raster::RenderRequest{.page = 0, .tile = {}, .scale = 1.0f}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::optional<folvex_render::raster::RenderedPage> page;
    while (!page && std::chrono::steady_clock::now() < deadline) {
      page = record.pool.try_recv();
      if (!page)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->error);
    record.pool.set_queue({});
  }
  EXPECT_EQ(fake->asked, std::vector<std::uint32_t>{3});
}

// The pages qpdf --show-pages lists.
std::size_t qpdf_listed_pages(const std::filesystem::path &file) {
  const auto shown = folvex_testing::run_tool({"qpdf", "--show-pages", file.string()});
  std::size_t pages = 0;
  for (std::size_t at = 0; (at = shown.output.find("page ", at)) != std::string::npos; ++at) {
    if (at == 0 || shown.output[at - 1] == '\n')
      ++pages;
  }
  return pages;
}

// qpdf's count (the root's /Count), warnings or not.
std::string qpdf_npages(const std::filesystem::path &file) {
  const auto shown = folvex_testing::run_tool({"qpdf", "--show-npages", file.string()});
  return shown.output.substr(0, shown.output.find('\n'));
}

// Page trees other readers read their own way; each opens with the pages here, the display
// bytes give pdfinfo and mutool the same pages, and the last page can be turned and saved.
// - A root (or inner node) without an integer /Count, or with a count of none or fewer: qpdf
//   --show-pages lists the pages the kids lead to, as the object layer's walk does, while qpdf
//   --show-npages, pdfinfo and mutool count none (qpdf --check finds nothing wrong). The counts
//   are written in an update that both readers read, and that saves carry.
// - A kid that is neither a node nor a page (an empty dictionary, an action) is a page to qpdf (it
//   warns and overrides /Type), pdfinfo and mutool (which warns "non-page object in page tree")
//   alike, so it is one here too.
// - A rebuilt file whose catalog leads to no page has none for them (qpdf --show-npages 0 with
//   warnings, pdfinfo "Top-level pages object is wrong type", mutool "cannot find page tree");
//   here the page objects of the file are the last resort, in file order.
TEST(Open, PageTreesOtherReadersReadTheirOwnWayOpenWithTheirPages) {
  for (const char *tool : {"qpdf", "pdfinfo", "mutool"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
  const std::string loose_a = "<< /Type /Page /MediaBox [0 0 300 400] >>";
  const std::string loose_b = "<< /Type /Page /MediaBox [0 0 200 200] >>";
  const auto cut = [](std::string text) { return text.substr(0, text.rfind("xref")); };
  const std::string counted = "the page tree does not count its pages; the counts were added";
  const std::string corrected =
      "the page tree counts other pages than its kids lead to; the counts were corrected";
  const std::string last_resort =
      "the document catalog has no usable page tree; the 2 page objects found in the file were "
      "taken as its pages, in file order";
  const struct {
    const char *name;
    std::string file;
    std::size_t pages;
    std::size_t qpdf_lists; // qpdf --show-pages on the input
    std::optional<std::string> note;
    int saved_check; // qpdf --check of the display bytes and of the saved file
  } cases[] = {
      {"root without /Count",
       make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] >>",
                 page, page}),
       2, 2, counted, 0},
      {"root /Count a name",
       make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count /Two >>", page, page}),
       2, 2, counted, 0},
      {"root /Count 0",
       make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 0 >>", page, page}),
       2, 2, corrected, 0},
      {"root /Count -1",
       make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count -1 >>", page, page}),
       2, 2, corrected, 0},
      {"inner node without /Count",
       make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] >>",
                 page, "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 200 200] >>",
                 "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] >>"}),
       2, 2, counted, 0},
      {"an empty dictionary as a kid",
       make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", page, "<< >>", page}),
       3, 3, std::nullopt, 3},
      {"an action as a kid",
       make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", page,
                 "<< /S /URI /URI (https://example.org/) >>", page}),
       3, 3, std::nullopt, 3},
      {"rebuilt, no /Pages", cut(make_pdf({"<< /Type /Catalog >>", loose_a, loose_b})), 2, 0,
       last_resort, 0},
      {"rebuilt, /Pages an array",
       cut(make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "[1 2 3]", loose_a, loose_b})), 2, 0,
       last_resort, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    folvex_testing::TempDir dir;
    const auto in = dir / "in.pdf";
    folvex_testing::write_file(in, c.file);
    EXPECT_EQ(qpdf_listed_pages(in), c.qpdf_lists);

    Session session;
    const auto id = session.open("in.pdf", std::nullopt, buffer_of(c.file), std::nullopt);
    ASSERT_TRUE(id) << id.error().message();
    const auto *record = session.find(*id);
    ASSERT_EQ(record->info.pages.size(), c.pages);
    ASSERT_TRUE(record->editor);
    EXPECT_EQ(folvex_organize::page_count(record->editor->doc), c.pages);
    const auto log = record->repair_log();
    if (c.note) {
      EXPECT_NE(std::find(log.begin(), log.end(), *c.note), log.end())
          << testing::PrintToString(log);
    }
    if (c.note == last_resort) {
      // In file order: the 300 × 400 page first.
      EXPECT_EQ(record->info.pages[0].view_width, 300.0f);
      EXPECT_EQ(record->info.pages[1].view_width, 200.0f);
    }
    folvex_testing::write_file(dir / "display.pdf", *record->display_bytes);
    EXPECT_EQ(
        folvex_testing::run_tool({"qpdf", "--check", (dir / "display.pdf").string()}).exit_code,
        c.saved_check);
    const auto info = folvex_testing::run_tool({"pdfinfo", (dir / "display.pdf").string()});
    EXPECT_NE(info.output.find(fmt::format("Pages:           {}", c.pages)), std::string::npos)
        << info.output;
    const auto drawn = folvex_testing::run_tool(
        {"mutool", "draw", "-q", "-o", (dir / "p%d.png").string(), (dir / "display.pdf").string()});
    EXPECT_EQ(drawn.exit_code, 0) << drawn.output;
    EXPECT_TRUE(std::filesystem::exists(dir / fmt::format("p{}.png", c.pages)));

    // The last page turned and saved: the same pages for every reader.
    ASSERT_TRUE(session.apply(*id, folvex_engine::edits::RotatePages{{c.pages - 1}, 90}));
    EXPECT_EQ(session.find(*id)->info.pages.size(), c.pages);
    EXPECT_EQ(session.find(*id)->info.pages.back().rotation, 90);
    const auto saved = session.save_bytes(*id);
    ASSERT_TRUE(saved) << saved.error().message();
    const auto out = dir / "saved.pdf";
    folvex_testing::write_file(out, **saved);
    const auto check = folvex_testing::run_tool({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.exit_code, c.saved_check) << check.output;
    EXPECT_EQ(qpdf_npages(out), std::to_string(c.pages));
    EXPECT_EQ(qpdf_listed_pages(out), c.pages);
    const auto saved_info = folvex_testing::run_tool({"pdfinfo", out.string()});
    EXPECT_NE(saved_info.output.find(fmt::format("Pages:           {}", c.pages)),
              std::string::npos)
        << saved_info.output;
  }
}

// Two damaged files of the corpus. One whose newest cross-reference section points at itself
// is read from its object headers, as qpdf reconstructs it (30 pages, with warnings), and drawn
// from a whole rewrite, which pdfinfo and mutool read with the same pages. One whose page tree
// runs 108 nodes deep and then loops on itself leads to no page (qpdf and mutool count the
// root's /Count of 1 but list or draw none): it is refused with the fault named.
TEST(Open, DamagedCorpusPageTreesAreReadOrRefusedInWords) {
  for (const char *tool : {"qpdf", "pdfinfo", "mutool"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  const auto looped = folvex_testing::corpus_dir() / "qpdf" / "append-xref-loop.pdf";
  EXPECT_EQ(qpdf_npages(looped), "30");
  Session session;
  const auto id = session.open("loop.pdf", std::nullopt, corpus_file("qpdf/append-xref-loop.pdf"),
                               std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  const auto *record = session.find(*id);
  ASSERT_EQ(record->info.pages.size(), 30u);
  ASSERT_TRUE(record->editor);
  const auto log = record->repair_log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "cross-reference data does not lead to a valid catalog; rebuilding from "
                      "object headers"),
            log.end())
      << testing::PrintToString(log);
  EXPECT_EQ(log.back(), "the pages are drawn from the file as repaired here, written anew");
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "display.pdf", *record->display_bytes);
  const auto info = folvex_testing::run_tool({"pdfinfo", (dir / "display.pdf").string()});
  EXPECT_NE(info.output.find("Pages:           30"), std::string::npos) << info.output;
  const auto drawn = folvex_testing::run_tool(
      {"mutool", "draw", "-q", "-o", (dir / "p%d.png").string(), (dir / "display.pdf").string()});
  EXPECT_EQ(drawn.exit_code, 0) << drawn.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "p30.png"));
  ASSERT_TRUE(session.apply(*id, folvex_engine::edits::RotatePages{{29}, 90}));
  const auto saved = session.save_bytes(*id);
  ASSERT_TRUE(saved) << saved.error().message();
  folvex_testing::write_file(dir / "saved.pdf", **saved);
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", (dir / "saved.pdf").string()}).exit_code,
            0);
  EXPECT_EQ(qpdf_npages(dir / "saved.pdf"), "30");

  const auto deep = session.open("deep.pdf", std::nullopt, corpus_file("qpdf/deep-pages.pdf"),
                                 std::nullopt);
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message(), "the file is not a readable PDF: the document has no pages: "
                                    "its page tree loops back to object 110");
}

// --- Opening at the first page ------------------------------------------------------------------

// Two pages with labels, an information title, a bookmark, a comment and a link.
std::string structured_pdf() {
  const std::string content = "BT /F1 24 Tf 72 700 Td (Hello) Tj ET";
  const std::string font =
      "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  return make_pdf(
      {
          "<< /Type /Catalog /Pages 2 0 R /Outlines 7 0 R /PageLabels << /Nums [0 << /S /r >>] "
          ">> >>",
          "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
          fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R {} "
                      "/Annots [8 0 R 9 0 R] >>",
                      font),
          fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
          fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Rotate 90 "
                      "/Contents 4 0 R {} >>",
                      font),
          "<< /Title (Staged) >>",
          "<< /Type /Outlines /First 10 0 R /Last 10 0 R /Count 1 >>",
          "<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] /Contents (note) /T (me) >>",
          "<< /Type /Annot /Subtype /Link /Rect [72 690 200 720] /Dest [5 0 R /Fit] >>",
          "<< /Title (Second) /Parent 7 0 R /Dest [5 0 R /Fit] >>",
      },
      "/Info 6 0 R");
}

// Holds the engine's clock at the second it was made in, while it lives.
struct HeldClock {
  HeldClock() { folvex_engine::dates::hold_clock_for_testing(folvex_engine::dates::clock_secs()); }
  ~HeldClock() { folvex_engine::dates::hold_clock_for_testing(std::nullopt); }
  HeldClock(const HeldClock &) = delete;
  HeldClock &operator=(const HeldClock &) = delete;
};

// What a caller sees of a record, compared between two sessions.
void expect_same_record(const folvex_engine::Document &whole, const folvex_engine::Document &staged) {
  EXPECT_EQ(staged.info, whole.info);
  ASSERT_TRUE(staged.bytes && whole.bytes && staged.display_bytes && whole.display_bytes);
  EXPECT_EQ(*staged.bytes, *whole.bytes);
  EXPECT_EQ(*staged.display_bytes, *whole.display_bytes);
  EXPECT_EQ(staged.read_only_reason, whole.read_only_reason);
  EXPECT_EQ(staged.editor.has_value(), whole.editor.has_value());
  EXPECT_EQ(staged.repair_log(), whole.repair_log());
  EXPECT_EQ(*staged.fields, *whole.fields);
  EXPECT_EQ(staged.marks, whole.marks);
  EXPECT_EQ(staged.added, whole.added);
  EXPECT_EQ(staged.links, whole.links);
  EXPECT_EQ(*staged.signatures, *whole.signatures);
  EXPECT_EQ(staged.warnings, whole.warnings);
  EXPECT_EQ(staged.password, whole.password);
  EXPECT_EQ(staged.xfa_report, whole.xfa_report);
  EXPECT_EQ(staged.empty_owner_view, whole.empty_owner_view);
  EXPECT_EQ(staged.display_appended, whole.display_appended);
  EXPECT_EQ(staged.changes, whole.changes);
  EXPECT_EQ(staged.unsaved, whole.unsaved);
  EXPECT_FALSE(staged.pending_summary);
}

// Holds the reading of every page and the summary thread of an opening at its first page until
// released.
std::atomic<bool> pages_released{true};
std::atomic<bool> rest_released{true};
std::atomic<int> rests_started{0};
void hold_the_rest(folvex_engine::OpenStep step) {
  if (step == folvex_engine::OpenStep::Pages) {
    while (!pages_released.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (step != folvex_engine::OpenStep::SummaryRest)
    return;
  ++rests_started;
  while (!rest_released.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Takes summaries in until something arrives or 20 seconds pass.
bool wait_for_summaries(Session &session) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (session.take_summaries())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::optional<folvex_render::raster::RenderedPage> first_image(folvex_engine::Document &record) {
  record.pool.set_queue({folvex_render::raster::RenderRequest{.page = 0, .tile = {}, .scale = 1.0f}});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto page = record.pool.try_recv())
      return page;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

// The first page draws while the other pages and the rest of the summary are still unread: every
// page stands on the first one's geometry, then the pages arrive with their own, then the rest;
// once it is taken in, the record is the one a whole opening makes.
TEST(OpenFirstPage, ThePagesComeFirstAndTheRestArrivesAsAWholeOpeningHasIt) {
  const auto bytes = buffer_of(structured_pdf());
  Session whole;
  ASSERT_TRUE(whole.open("s.pdf", std::nullopt, bytes, std::nullopt));
  const auto &expected = whole.documents.front();
  ASSERT_EQ(expected.info.pages.size(), 2u);
  ASSERT_EQ(expected.info.pages[0].label, "i") << "the fixture's labels must be read";
  ASSERT_EQ(expected.info.annotations.size(), 1u);
  ASSERT_EQ(expected.links.size(), 1u);
  ASSERT_EQ(expected.info.outline.size(), 1u);

  ASSERT_NE(expected.info.pages[1].view_width, expected.info.pages[0].view_width)
      << "the fixture's pages must differ";

  pages_released = false;
  rest_released = false;
  rests_started = 0;
  folvex_engine::set_open_hook_for_testing(hold_the_rest);
  Session staged;
  const auto id = staged.open_first_page("s.pdf", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  auto &record = staged.documents.front();
  ASSERT_TRUE(record.pending_summary);
  EXPECT_EQ(record.info.version, expected.info.version);
  EXPECT_EQ(record.info.file_size, expected.info.file_size);
  const auto expect_pages = [&](bool read) {
    ASSERT_EQ(record.info.pages.size(), expected.info.pages.size());
    for (std::size_t i = 0; i < record.info.pages.size(); ++i) {
      auto page = expected.info.pages[read ? i : 0];
      page.label = std::to_string(i + 1); // the labels come with the rest
      EXPECT_EQ(record.info.pages[i], page) << "page " << i + 1;
    }
  };
  expect_pages(false);
  EXPECT_TRUE(record.info.annotations.empty());
  EXPECT_FALSE(record.info.title);
  EXPECT_TRUE(record.links.empty());
  EXPECT_TRUE(record.editor.has_value());
  const auto image = first_image(record);
  ASSERT_TRUE(image);
  EXPECT_FALSE(image->error);
  EXPECT_GT(image->width, 0);
  EXPECT_FALSE(staged.take_summaries()) << "nothing may arrive while the pages are held";

  pages_released = true;
  EXPECT_TRUE(wait_for_summaries(staged)) << "the pages never arrived";
  expect_pages(true);
  EXPECT_TRUE(record.pending_summary);
  EXPECT_TRUE(record.info.outline.empty());
  EXPECT_FALSE(staged.take_summaries()) << "nothing more may arrive while the rest is held";

  rest_released = true;
  const bool arrived = wait_for_summaries(staged);
  folvex_engine::set_open_hook_for_testing(nullptr);
  EXPECT_TRUE(arrived);
  EXPECT_EQ(rests_started.load(), 1);
  EXPECT_FALSE(staged.take_summaries());
  expect_same_record(expected, record);
}

// A page tree that counts more pages than it holds opens with the count it gives; once the pages
// are read the record has the pages found, as a whole opening has them.
TEST(OpenFirstPage, ACountBeyondThePagesHeldEndsWithThePagesFound) {
  const auto bytes = buffer_of(make_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
  }));
  Session whole;
  ASSERT_TRUE(whole.open("c.pdf", std::nullopt, bytes, std::nullopt));
  ASSERT_EQ(whole.documents.front().info.pages.size(), 2u);

  pages_released = false;
  folvex_engine::set_open_hook_for_testing(hold_the_rest);
  Session staged;
  const auto id = staged.open_first_page("c.pdf", std::nullopt, bytes, std::nullopt);
  pages_released = true;
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(staged.documents.front().info.pages.size(), 5u);
  staged.settle(*id);
  folvex_engine::set_open_hook_for_testing(nullptr);
  expect_same_record(whole.documents.front(), staged.documents.front());
}

// A call that works on the record waits for the rest first: an edit right after opening sees
// the whole summary, and its refresh keeps it.
TEST(OpenFirstPage, AnEditRightAfterOpeningWorksOnTheWholeSummary) {
  const auto bytes = buffer_of(structured_pdf());
  Session whole, staged;
  const auto whole_id = whole.open("s.pdf", std::nullopt, bytes, std::nullopt);
  const auto staged_id = staged.open_first_page("s.pdf", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(whole_id && staged_id);
  ASSERT_TRUE(whole.apply(*whole_id, folvex_engine::edits::RotatePages{{0}, 90}));
  ASSERT_TRUE(staged.apply(*staged_id, folvex_engine::edits::RotatePages{{0}, 90}));
  const auto &record = staged.documents.front();
  EXPECT_EQ(record.info.pages.at(0).rotation, 90);
  EXPECT_EQ(record.info.pages.at(0).label, "i");
  EXPECT_EQ(record.info, whole.documents.front().info);
  EXPECT_EQ(record.links, whole.documents.front().links);
  EXPECT_FALSE(record.pending_summary);
  const auto saved = staged.save_bytes(*staged_id);
  const auto saved_whole = whole.save_bytes(*whole_id);
  ASSERT_TRUE(saved && saved_whole);
  EXPECT_EQ((*saved)->size(), (*saved_whole)->size());
}

// Every corpus file opened at its first page ends as its whole opening: the same refusal, or
// the same record once settled. A record closed while its rest is still being read stops it.
TEST(OpenFirstPage, EveryCorpusFileEndsAsItsWholeOpening) {
  // A file whose reading is written again (its page counts added) is dated to the second: the
  // clock is held, so that two openings however far apart on a busy machine date alike.
  const HeldClock held;
  std::size_t compared = 0, files = 0;
  for (const auto &file : folvex_testing::corpus_pdfs()) {
    SCOPED_TRACE(file.string());
    const auto bytes =
        std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(file));
    Session whole, staged;
    const auto expected = whole.open("f.pdf", std::nullopt, bytes, std::nullopt);
    const auto id = staged.open_first_page("f.pdf", std::nullopt, bytes, std::nullopt);
    if (!expected) {
      ASSERT_FALSE(id);
      EXPECT_EQ(id.error(), expected.error());
      EXPECT_TRUE(staged.documents.empty());
      continue;
    }
    ASSERT_TRUE(id) << id.error().message();
    if (++files % 7 == 3) {
      staged.documents.clear(); // closed before the rest arrived
      continue;
    }
    staged.settle(*id);
    expect_same_record(whole.documents.front(), staged.documents.front());
    ++compared;
  }
  EXPECT_GT(compared, 60u);
}

// An XFA form's summary is read whole at once (its form steps need it), and the steps are the
// opening's pending work: what they leave is what a whole opening gives. Adopted widgets are
// noted when the rest arrives, as a whole opening notes them.
TEST(OpenFirstPage, XfaFormsOpenWholeAndAdoptedWidgetsAreNotedWithTheRest) {
  {
    const auto bytes = buffer_of(xfa_pdf(false));
    auto fake = std::make_shared<FakeNeighbours>();
    fake->xfa_names = std::vector<std::string>{"a"};
    // The adopted values are written as an update dated to the second: the clock is held, so
    // that both openings date it alike.
    const HeldClock held;
    std::optional<Session> whole, staged;
    whole.emplace();
    staged.emplace();
    whole->neighbours = fake;
    staged->neighbours = fake;
    ASSERT_TRUE(whole->open("x.pdf", std::nullopt, bytes, std::nullopt));
    const auto id = staged->open_first_page("x.pdf", std::nullopt, bytes, std::nullopt);
    ASSERT_TRUE(id);
    EXPECT_TRUE(staged->documents.front().pending_summary) << "the form's steps are pending";
    EXPECT_EQ(staged->documents.front().info.pages.size(),
              whole->documents.front().info.pages.size());
    staged->settle(*id);
    EXPECT_FALSE(staged->documents.front().pending_summary);
    EXPECT_EQ(staged->documents.front().info.title, "Adopted");
    // The form the steps wrote came in once, after the opening: one change of the record.
    auto &taken = staged->documents.front();
    EXPECT_EQ(taken.changes, whole->documents.front().changes + 1);
    taken.changes = whole->documents.front().changes;
    expect_same_record(whole->documents.front(), taken);
  }
  {
    const auto bytes = buffer_of(one_page_pdf());
    auto fake = std::make_shared<FakeNeighbours>();
    fake->adopted = 3;
    Session whole, staged;
    whole.neighbours = fake;
    staged.neighbours = fake;
    ASSERT_TRUE(whole.open("a.pdf", std::nullopt, bytes, std::nullopt));
    const auto id = staged.open_first_page("a.pdf", std::nullopt, bytes, std::nullopt);
    ASSERT_TRUE(id);
    staged.settle(*id);
    ASSERT_FALSE(staged.documents.front().repair_log().empty());
    EXPECT_EQ(staged.documents.front().repair_log().back(),
              "the form's /Fields list omits 3 fields; they were read from the page annotations");
    expect_same_record(whole.documents.front(), staged.documents.front());
  }
}

} // namespace
} // namespace folvex_engine_tests

namespace folvex_engine_tests {
namespace {

// A page object whose dictionary is left open before endobj reads as far as it goes; the repair
// joins the document's log once the page was read (here by an edit), once.
TEST(Open, AnObjectRepairedAsItIsReadJoinsTheRepairLog) {
  std::string text = one_page_pdf();
  const std::string whole = "/Contents 4 0 R /Resources";
  const std::size_t at = text.find(whole);
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = text.find("endobj", at);
  // Cut the page's closing brackets, keeping every later offset by padding with spaces.
  const std::size_t close = text.rfind(">>", end);
  text.replace(close, 2, "  ");
  Session session;
  const auto id = session.open("a.pdf", std::nullopt, buffer_of(text), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  ASSERT_TRUE(session.apply(*id, folvex_engine::edits::RotatePages{{0}, 90}));
  const auto log = session.documents.front().repair_log();
  const std::string note = "object 3: a dictionary left open ends at endobj";
  EXPECT_EQ(std::count(log.begin(), log.end(), note), 1) << testing::PrintToString(log);
}

} // namespace
} // namespace folvex_engine_tests
