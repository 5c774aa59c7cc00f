// Refreshing a record after its parsed document changed, and the render-only settings (layers,
// comment hiding): what is rebuilt, what is kept, and how the render pool is replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "folvex/cos/document.h"
#include "folvex/engine/session.h"
#include "folvex/organize/info.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/render/raster/render_pool.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::Document;
using folvex_engine::Scope;
using folvex_engine::Session;
using folvex_render::inspect::LayerStateChange;
using folvex_render::inspect::LayerStateMode;
using folvex_render::inspect::ObjectId;
using folvex_render::raster::RenderRequest;
using namespace std::chrono_literals;

// --- A render worker held inside its drawing, to see what happens to the pool it belongs to ---
std::atomic<bool> stall_armed{false};
// Set by the worker once it holds the request. pool_fate waits for it, so the change runs only
// while a drawing is really under way.
std::atomic<bool> stall_entered{false};
std::atomic<bool> stall_release{false};
// Set when the worker leaves the hold, whether it was released or its time ran out. pool_fate
// reads it both ways: it must still be false right after the change and become true after the
// release.
std::atomic<bool> stall_left{false};
// The cancel flag the held request was given. Null means no flag was handed over, which pool_fate
// counts as not cancelled.
std::atomic<const std::atomic<bool> *> stall_cancel{nullptr};

// The held request's scale, which no other test asks for: a worker of another test's pool still
// winding down in this process passes the hook too, and must not take the hold.
constexpr float stall_scale = 0.4375f;

// Runs on the render worker's thread. The exchange disarms the hook in the same step that tests
// it, so one arming holds one request even when several workers pass at once.
void stall(const RenderRequest &request, const std::atomic<bool> *cancel) {
  // The scale is compared first: a foreign request returns before the exchange and leaves the hook
  // armed. The exact float comparison works because 0.4375 is 7/16, which a float holds without
  // rounding.
  if (request.scale != stall_scale || !stall_armed.exchange(false))
    return;
  // Stored before stall_entered is set, so whoever sees stall_entered true also finds the pointer
  // of this request.
  stall_cancel = cancel;
  stall_entered = true;
  // The limit lets the worker go on by itself when nobody releases it, so a change that waits for
  // the worker ends in a failed expectation and not in a hang.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!stall_release && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  stall_left = true;
}

// Polls until the predicate holds or the limit has passed. The predicate is tried before the clock
// is looked at, so it runs at least once even with a limit of zero. It may have side effects, as
// the ones that take results out of a pool do.
template <class Pred> bool wait_for(Pred pred, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Whether a finished image of the first page comes out of the pool.
bool first_page_arrives(folvex_render::raster::RenderPool &pool, std::chrono::milliseconds limit) {
  return wait_for(
      [&] {
        // Each poll takes at most one result. One that is for another page, failed or has no width
        // is dropped, and the polling goes on until the limit.
        auto page = pool.try_recv();
        return page && page->request.page == 0 && !page->error && page->width > 0;
      },
      limit);
}

enum class PoolFate { Kept, Replaced };

// Runs the change while a worker of the record's pool is busy with the first page. A replaced
// pool cancels that request at once, without waiting for the worker; a kept one delivers it.
PoolFate pool_fate(Document &record, const std::function<void()> &change) {
  // The hook has to be in place and armed before the queue is set, or a quick worker could draw
  // the page without being held.
  folvex_render::raster::set_stall_hook_for_testing(&stall);
  // The flags are shared by all calls and still hold what the last one left, so they are reset
  // first and stall_armed is set after them.
  stall_entered = false;
  stall_release = false;
  stall_left = false;
  stall_cancel = nullptr;
  stall_armed = true;
  record.pool.set_queue({RenderRequest{.page = 0, .tile = {}, .scale = stall_scale}});
  // An EXPECT and not an ASSERT, since gtest's fatal assertions can only be used in functions
  // returning void.
  EXPECT_TRUE(wait_for([] { return stall_entered.load(); })) << "no worker started the page";
  change();
  // The worker is still held here. If it has left, its 20 seconds ran out during the change, which
  // means the change blocked.
  EXPECT_FALSE(stall_left.load()) << "the change waited for a worker";
  // Read before the release: while the worker sits in the hook the flag it was given is still in
  // use, and a kept pool has had no reason to set it.
  const auto *cancel = stall_cancel.load();
  const bool cancelled = cancel && cancel->load();
  stall_release = true;
  EXPECT_TRUE(wait_for([] { return stall_left.load(); }));
  // Taken out only after the worker has left the hook, so no later request in this process is
  // held.
  folvex_render::raster::set_stall_hook_for_testing(nullptr);
  if (cancelled)
    return PoolFate::Replaced;
  // Not being cancelled is only half of being kept: the request that was held must also finish and
  // come out of the same pool.
  EXPECT_TRUE(first_page_arrives(record.pool, 10s)) << "the kept pool lost its request";
  return PoolFate::Kept;
}

std::string pdfinfo_title(const folvex_cos::bytes::SharedBuffer &bytes) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "f.pdf", *bytes);
  const auto out = folvex_testing::run_tool({"pdfinfo", (dir / "f.pdf").string()}).output;
  const auto at = out.find("Title:");
  if (at == std::string::npos)
    return {};
  // The 6 is the length of "Title:". For "Title:   Ab" with the line break at 11 this takes 11 - 0
  // - 6 = 5 characters, "   Ab", and the erase below leaves "Ab". Without a line break the count
  // is huge and substr stops at the end of the text.
  auto line = out.substr(at + 6, out.find('\n', at) - at - 6);
  line.erase(0, line.find_first_not_of(' '));
  return line;
}

// The record returned lives in session.documents, so the session has to outlive the reference.
// Tests change the parsed document through it directly and then call a refresh themselves.
Document &open_one(Session &session, const std::string &text,
                   std::optional<std::string> password = std::nullopt) {
  const auto id = session.open("f.pdf", std::nullopt, buffer_of(text), std::move(password));
  EXPECT_TRUE(id) << id.error().message();
  return session.documents.back();
}

TEST(Refresh, InfoScopeRereadsTheTextsAndKeepsThePool) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  Session session;
  Document &record = open_one(session, one_page_pdf("", "", {}, "/Info 5 0 R"));
  const auto old_bytes = record.bytes;
  const auto old_display = record.display_bytes;
  // The texts are set on the parsed document, not through session.apply, so the record's bytes and
  // summary can only change through the refresh at the end.
  const auto fate = pool_fate(record, [&] {
    ASSERT_TRUE(folvex_organize::set_info(record.editor->doc, "Title", "Quarterly report"));
    ASSERT_TRUE(folvex_organize::set_info(record.editor->doc, "Author", "Ann"));
    ASSERT_TRUE(session.refresh_scoped(record, Scope::Info));
  });
  // Title and author are not drawn on a page, so work already begun on the old pool stays valid
  // and must be delivered.
  EXPECT_EQ(fate, PoolFate::Kept);
  EXPECT_EQ(record.info.title, "Quarterly report");
  EXPECT_EQ(record.info.author, "Ann");
  EXPECT_EQ(pdfinfo_title(record.bytes), "Quarterly report");
  // An update appended to the old bytes; the pages' bytes and their pool stay.
  ASSERT_GT(record.bytes->size(), old_bytes->size());
  // The three-iterator form of equal reads as many bytes from the new buffer as the old one has;
  // the size check above makes sure they exist.
  EXPECT_TRUE(std::equal(old_bytes->begin(), old_bytes->end(), record.bytes->begin()));
  EXPECT_EQ(record.info.file_size, record.bytes->size());
  // Compares the pointers: the very same buffer must stay, not a copy with equal content.
  EXPECT_EQ(record.display_bytes, old_display);
}

TEST(Refresh, InfoTextsAreTrimmedOfNulAndWhiteSpace) {
  struct Case {
    std::string stored;
    std::optional<std::string> shown;
  };
  // The lengths 10 and 3 are given because a C string would end at its first NUL. A text with
  // nothing left after trimming is shown as absent, not as an empty text.
  const Case cases[] = {
      {"plain", "plain"},
      {std::string("\0 padded \0", 10), "padded"},
      {std::string(" \0\0", 3), std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    Session session;
    Document &record = open_one(session, one_page_pdf());
    auto &doc = record.editor->doc;
    // Stores the string object as it is, so the NULs and spaces reach the file and the trimming is
    // seen on reading.
    ASSERT_TRUE(folvex_organize::set_info_entry(doc, "Subject",
                                                folvex_cos::object::Object::string(c.stored)));
    ASSERT_TRUE(session.refresh_scoped(record, Scope::Info));
    EXPECT_EQ(record.info.subject, c.shown);
  }
}

TEST(Refresh, FullRefreshReplacesThePoolWithoutWaiting) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  Session session;
  Document &record = open_one(session, one_page_pdf());
  record.warnings = {"a warning the user has seen"};
  // The edit is as small as the one of the Info scope test, yet a full refresh replaces the pool:
  // the scope asked for decides, not what was changed.
  const auto fate = pool_fate(record, [&] {
    ASSERT_TRUE(folvex_organize::set_info(record.editor->doc, "Title", "Rewritten"));
    ASSERT_TRUE(session.refresh(record));
  });
  EXPECT_EQ(fate, PoolFate::Replaced);
  EXPECT_EQ(record.info.title, "Rewritten");
  EXPECT_EQ(pdfinfo_title(record.bytes), "Rewritten");
  // After a full refresh the pages are drawn from the new bytes, so both members point to one
  // buffer.
  EXPECT_EQ(record.display_bytes, record.bytes);
  // The summary is made anew, so warnings held by the record have to be carried into its notes or
  // they would vanish from view.
  EXPECT_NE(
      std::find(record.info.notes.begin(), record.info.notes.end(), "a warning the user has seen"),
      record.info.notes.end());
  // The new pool serves the next frame's requests.
  record.pool.set_queue({RenderRequest{.page = 0, .tile = {}, .scale = 0.5f}});
  EXPECT_TRUE(first_page_arrives(record.pool, 20s));
  // Refreshing is not itself an edit: it neither counts a change nor marks the record as unsaved.
  EXPECT_EQ(record.changes, 0u);
  EXPECT_FALSE(record.unsaved);
}

TEST(Refresh, FailedReopeningChangesNothing) {
  Session session;
  Document &record = open_one(session, one_page_pdf());
  const auto old_bytes = record.bytes;
  const auto old_info = record.info;
  auto &doc = record.editor->doc;
  // Without a page tree the inspection has nothing to show.
  ASSERT_TRUE(doc.update_dict(*doc.root(), [](folvex_cos::object::Dict &d) { d.remove("Pages"); }));
  const auto refreshed = session.refresh(record);
  ASSERT_FALSE(refreshed);
  EXPECT_EQ(refreshed.error().kind, folvex_engine::EditError::Kind::ReopenFailed);
  // Only the beginning is compared, since the inspection's own reason follows the last colon.
  EXPECT_TRUE(refreshed.error().message().starts_with(
      "the edited document could not be reopened: the file is not a readable PDF: "))
      << refreshed.error().message();
  // The same buffer as before: the new bytes may replace the old ones only once they have been
  // read successfully.
  EXPECT_EQ(record.bytes, old_bytes);
  EXPECT_EQ(record.info, old_info);
}

// Throws in the middle of a refresh, at the step that makes the summary. The refresh must catch it
// and put the exception's text in brackets at the end of its error.
void crash_summarising(folvex_engine::OpenStep step) {
  if (step == folvex_engine::OpenStep::Summarise)
    throw std::runtime_error("bad offset");
}

TEST(Refresh, CrashWhileSummarisingIsAFailedReopening) {
  Session session;
  Document &record = open_one(session, one_page_pdf());
  const auto old_bytes = record.bytes;
  ASSERT_TRUE(folvex_organize::set_info(record.editor->doc, "Title", "t"));
  folvex_engine::set_open_hook_for_testing(&crash_summarising);
  const auto refreshed = session.refresh(record);
  // The hook is global. It is cleared before the first ASSERT, because a failing ASSERT leaves the
  // test at once and the hook would then throw in later tests.
  folvex_engine::set_open_hook_for_testing(nullptr);
  ASSERT_FALSE(refreshed);
  EXPECT_EQ(refreshed.error().message(),
            "the edited document could not be reopened: the file is not a readable PDF: reading it "
            "failed unexpectedly (bad offset)");
  EXPECT_EQ(record.bytes, old_bytes);
  // The title is already in the parsed document, but the record goes on showing the state of its
  // last successful refresh.
  EXPECT_FALSE(record.info.title.has_value());
}

TEST(Refresh, ReadOnlyRecordIsLeftAlone) {
  std::string text = one_page_pdf();
  // Swaps the first line for 5000 line breaks, which also shifts everything behind it. The file
  // still opens, but without an editor, as the ASSERT below confirms.
  text.replace(0, text.find('\n'), std::string(5000, '\n'));
  Session session;
  Document &record = open_one(session, text);
  ASSERT_FALSE(record.editor.has_value());
  const auto old_bytes = record.bytes;
  for (const Scope scope : {Scope::All, Scope::Info, Scope::Comments, Scope::Fields}) {
    // Without an editor there is nothing to write, so each of these scopes reports success and
    // keeps the same buffer.
    EXPECT_TRUE(session.refresh_scoped(record, scope));
    EXPECT_EQ(record.bytes, old_bytes);
  }
}

TEST(Refresh, ChangedEncryptionRefreshesEverything) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const auto id = session.open("f.pdf", std::nullopt,
                               corpus_file("qpdf/enc-R3,V2,U=view,O=master.pdf"), "master");
  ASSERT_TRUE(id) << id.error().message();
  Document &record = session.documents.front();
  ASSERT_TRUE(record.info.encrypted);
  record.editor->doc.remove_encryption();
  // Only the texts are asked for, but the encryption state is not one of them. Updating it takes
  // the full refresh that the changed encryption brings about.
  ASSERT_TRUE(session.refresh_scoped(record, Scope::Info));
  EXPECT_FALSE(record.info.encrypted);
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "f.pdf", *record.bytes);
  const auto shown =
      folvex_testing::run_tool({"qpdf", "--show-encryption", (dir / "f.pdf").string()});
  EXPECT_NE(shown.output.find("File is not encrypted"), std::string::npos) << shown.output;
}

// --- Comments and fields, with the libraries that list them faked ---
struct ListingNeighbours : folvex_engine::Neighbours {
  // Both answers ignore the document they are given, so values that differ from the file's show
  // that a record took them from here.
  std::vector<folvex_engine::FormField> fields;
  std::vector<folvex_render::inspect::Annotation> comments;
  std::optional<folvex_engine::FieldList>
  fields_with_adopted(const folvex_cos::document::Document &) const override {
    return folvex_engine::FieldList{fields, 0};
  }
  std::optional<std::vector<folvex_render::inspect::Annotation>>
  comment_summaries(const folvex_cos::document::Document &) const override {
    return comments;
  }
};

std::string form_pdf() {
  // Builds one field of 200 by 20 points, from y up to y + 20. The four calls below become objects
  // 5 to 8, the numbers /Fields and /Annots refer to.
  const auto widget = [](const char *type, const char *name, const char *value, int y,
                         const char *extra) {
    return fmt::format(
        "<< /Type /Annot /Subtype /Widget /FT /{} /T ({}) {} /Rect [72 {} 272 {}] /P 3 0 R {} >>",
        type, name, value, y, y + 20, extra);
  };
  return one_page_pdf(
      "/AcroForm << /Fields [5 0 R 6 0 R 7 0 R 8 0 R] >>", "/Annots [5 0 R 6 0 R 7 0 R 8 0 R]",
      {widget("Tx", "name", "/V (old)", 600, ""),
       widget("Btn", "agree", "/V /Yes", 560, "/AS /Yes"),
       widget("Ch", "colors", "/V (green)", 520, "/Ff 2097152 /Opt [(red) (green) (blue)]"),
       widget("Tx", "gone", "/V (kept)", 480, "")});
}

TEST(Refresh, FieldsScopeUpdatesTheValueTexts) {
  using folvex_render::inspect::FieldKind;
  auto fake = std::make_shared<ListingNeighbours>();
  // Every value differs from the file's: "new" for "old", none for the ticked box, two colours for
  // "green". The field "gone" is left out to show what happens to one the list does not name.
  fake->fields = {{"name", FieldKind::Text, {"new"}, {}},
                  {"agree", FieldKind::CheckBox, {}, {}},
                  {"colors", FieldKind::List, {"red", "blue"}, {}}};
  Session session;
  session.neighbours = fake;
  Document &record = open_one(session, form_pdf());
  // Four, though the fake lists three: the summary made on opening has the file's own fields.
  ASSERT_EQ(record.info.fields.size(), 4u);
  const auto fate =
      pool_fate(record, [&] { ASSERT_TRUE(session.refresh_scoped(record, Scope::Fields)); });
  // Field values are visible on the page, so unlike the Info scope this one may not keep images
  // drawn before the change.
  EXPECT_EQ(fate, PoolFate::Replaced);
  struct Expect {
    const char *name;
    std::optional<std::string> value;
  };
  // A check box without a value reads "Off", several choices are joined with a comma and a space,
  // and the unlisted field keeps the text it had.
  const Expect expected[] = {
      {"name", "new"}, {"agree", "Off"}, {"colors", "red, blue"}, {"gone", "kept"}};
  for (const auto &e : expected) {
    SCOPED_TRACE(e.name);
    const auto field = std::find_if(record.info.fields.begin(), record.info.fields.end(),
                                    [&](const auto &f) { return f.name == e.name; });
    ASSERT_NE(field, record.info.fields.end());
    EXPECT_EQ(field->value, e.value);
  }
  EXPECT_EQ(*record.fields, fake->fields);
}

TEST(Refresh, CommentsScopeRebuildsTheCommentList) {
  auto fake = std::make_shared<ListingNeighbours>();
  folvex_render::inspect::Annotation note;
  note.subtype = "Text";
  note.contents = "check this";
  // Handed over in the raw form of a PDF date. The record must show it as pretty_date writes it,
  // like a date read by the inspection.
  note.modified = "D:20240102030405Z";
  fake->comments = {note};
  Session session;
  session.neighbours = fake;
  Document &record = open_one(session, one_page_pdf());
  const auto pages = record.info.pages;
  const auto fate =
      pool_fate(record, [&] { ASSERT_TRUE(session.refresh_scoped(record, Scope::Comments)); });
  EXPECT_EQ(fate, PoolFate::Replaced);
  ASSERT_EQ(record.info.annotations.size(), 1u);
  EXPECT_EQ(record.info.annotations[0].contents, "check this");
  EXPECT_EQ(record.info.annotations[0].modified,
            folvex_render::inspect::pretty_date("D:20240102030405Z"));
  // Only the comment list is exchanged; the page records must come through unchanged.
  EXPECT_EQ(record.info.pages, pages);
}

// Without a library to list the comments the full inspection reads them.
TEST(Refresh, CommentsScopeWithoutTheAnnotationLibraryReadsEverything) {
  Session session;
  Document &record = open_one(session, one_page_pdf());
  ASSERT_TRUE(record.info.annotations.empty());
  auto &doc = record.editor->doc;
  folvex_cos::object::Dict note;
  note.set("Type", folvex_cos::object::Object::name("Annot"));
  note.set("Subtype", folvex_cos::object::Object::name("Text"));
  note.set("Rect", folvex_cos::object::Array{100, 100, 120, 120});
  note.set("Contents", folvex_cos::object::Object::string("hello"));
  const auto ref = doc.add(std::move(note));
  // Object 3 is the page in the file one_page_pdf makes. The comment is added to the parsed
  // document only, so it is listed only if the refresh writes and reads the file again.
  ASSERT_TRUE(doc.update_dict({3, 0}, [&](folvex_cos::object::Dict &page) {
    page.set("Annots", folvex_cos::object::Array{ref});
  }));
  ASSERT_TRUE(session.refresh_scoped(record, Scope::Comments));
  ASSERT_EQ(record.info.annotations.size(), 1u);
  EXPECT_EQ(record.info.annotations[0].contents, "hello");
}

TEST(Refresh, BatchScopeIsTheCommonOne) {
  struct Case {
    std::vector<Scope> scopes;
    Scope scope;
  };
  // Equal scopes stay as they are, while mixed ones fall back to All, as does an empty list:
  // Fields with Comments gives All.
  const Case cases[] = {
      {{}, Scope::All},
      {{Scope::Fields}, Scope::Fields},
      {{Scope::Comments, Scope::Comments}, Scope::Comments},
      {{Scope::Fields, Scope::Comments}, Scope::All},
  };
  for (const auto &c : cases)
    EXPECT_EQ(folvex_engine::common_scope(c.scopes), c.scope) << c.scopes.size();
}

// --- Layers and comment hiding ---
// Layers 5, 6, 7 form a radio group with 5 on; layer 8 stands alone and is on.
std::string layers_pdf() {
  return one_page_pdf(
      "/OCProperties << /OCGs [5 0 R 6 0 R 7 0 R 8 0 R] /D << /ON [5 0 R 8 0 R] /OFF [6 0 R 7 0 R] "
      "/RBGroups [[5 0 R 6 0 R 7 0 R]] >> >>",
      "",
      {"<< /Type /OCG /Name (A) >>", "<< /Type /OCG /Name (B) >>", "<< /Type /OCG /Name (C) >>",
       "<< /Type /OCG /Name (D) >>"});
}

// In the order of the summary's layers, which for layers_pdf is objects 5, 6, 7, 8.
std::vector<bool> shown(const Document &record) {
  std::vector<bool> out;
  for (const auto &layer : record.info.layers)
    out.push_back(layer.visible);
  return out;
}

TEST(Layers, SetLayerStateFollowsRadioGroups) {
  Session session;
  Document &record = open_one(session, layers_pdf());
  ASSERT_EQ(record.info.layers.size(), 4u);
  ASSERT_EQ(shown(record), (std::vector<bool>{true, false, false, true}));
  // The second number is the generation. It has to match too, as the case "other generation" below
  // shows.
  const LayerStateChange toggle_b[] = {{LayerStateMode::Toggle, ObjectId{6, 0}}};

  EXPECT_TRUE(session.set_layer_state(record.id, toggle_b, true));
  // Turning on object 6 turns off object 5, its partner in the radio group; object 8 belongs to no
  // group and stays on.
  EXPECT_EQ(shown(record), (std::vector<bool>{false, true, false, true}));
  ASSERT_TRUE(record.render.layers);
  ASSERT_EQ(record.render.layers->size(), 4u);
  EXPECT_EQ((*record.render.layers)[1].object, 6);
  EXPECT_TRUE((*record.render.layers)[1].visible);
  EXPECT_FALSE((*record.render.layers)[0].visible);

  // Toggling from on turns only that layer off.
  EXPECT_TRUE(session.set_layer_state(record.id, toggle_b, true));
  // A radio group allows at most one layer on, not exactly one, so it may end up with none.
  EXPECT_EQ(shown(record), (std::vector<bool>{false, false, false, true}));

  struct Case {
    const char *name;
    std::vector<LayerStateChange> actions;
    bool keep_radio;
    bool changed;
    std::vector<bool> after;
  };
  // The cases run in this order on one record, each starting from the state the last one left. "On
  // without groups" gives on, off, on, on; turning on object 6 with groups then switches off both
  // 5 and 7 and leaves 8 alone.
  const std::vector<Case> cases = {
      {"already off",
       {{LayerStateMode::Off, ObjectId{7, 0}}},
       true,
       false,
       {false, false, false, true}},
      {"not a layer",
       {{LayerStateMode::On, ObjectId{3, 0}}},
       true,
       false,
       {false, false, false, true}},
      {"other generation",
       {{LayerStateMode::On, ObjectId{5, 1}}},
       true,
       false,
       {false, false, false, true}},
      {"on without groups",
       {{LayerStateMode::On, ObjectId{5, 0}}, {LayerStateMode::On, ObjectId{7, 0}}},
       false,
       true,
       {true, false, true, true}},
      {"on with groups",
       {{LayerStateMode::On, ObjectId{6, 0}}},
       true,
       true,
       {false, true, false, true}},
      {"off alone",
       {{LayerStateMode::Off, ObjectId{8, 0}}},
       true,
       true,
       {false, true, false, false}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = record.render.layers;
    EXPECT_EQ(session.set_layer_state(record.id, c.actions, c.keep_radio), c.changed);
    EXPECT_EQ(shown(record), c.after);
    // A call that changes nothing returns false and must leave the render settings as they were.
    if (!c.changed) {
      EXPECT_EQ(record.render.layers, before);
    }
  }
  EXPECT_FALSE(session.set_layer_state(folvex_engine::DocId{99}, toggle_b, true));
}

TEST(Layers, SetLayerVisibleRebuildsThePoolOnlyOnChange) {
  Session session;
  Document &record = open_one(session, layers_pdf());
  const auto before = record.render.layers;
  EXPECT_FALSE(session.set_layer_visible(record.id, 0, true)); // already on
  // Layers are addressed by their index here, not by object number; the four layers have indexes 0
  // to 3.
  EXPECT_FALSE(session.set_layer_visible(record.id, 4, true)); // no such layer
  EXPECT_FALSE(session.set_layer_visible(folvex_engine::DocId{42}, 0, false));
  EXPECT_EQ(record.render.layers, before);
  PoolFate fate = PoolFate::Kept;
  fate = pool_fate(record, [&] { EXPECT_TRUE(session.set_layer_visible(record.id, 1, true)); });
  EXPECT_EQ(fate, PoolFate::Replaced);
  // Index 1 shares a radio group with index 0, yet both are on now: set_layer_visible does not
  // follow the groups, unlike set_layer_state with its last argument true.
  EXPECT_EQ(shown(record), (std::vector<bool>{true, true, false, true}));
  // Showing a layer alters only how the record is drawn, so it counts neither as a change nor as
  // something to save.
  EXPECT_EQ(record.changes, 0u);
  EXPECT_FALSE(record.unsaved);

  // A full refresh keeps the user's choice over the file's default.
  ASSERT_TRUE(folvex_organize::set_info(record.editor->doc, "Title", "t"));
  ASSERT_TRUE(session.refresh(record));
  // The file written by the refresh still lists object 6 as off, so the second true can only come
  // from the record's own settings.
  EXPECT_EQ(shown(record), (std::vector<bool>{true, true, false, true}));
}

TEST(Layers, HidingCommentsCountsAsAChangeOnce) {
  Session session;
  Document &record = open_one(session, one_page_pdf());
  PoolFate fate = PoolFate::Kept;
  fate = pool_fate(record, [&] { EXPECT_TRUE(session.set_hide_comments(record.id, true)); });
  EXPECT_EQ(fate, PoolFate::Replaced);
  EXPECT_TRUE(record.render.hide_comments);
  // Unlike a layer choice, hiding comments raises the change count, but it leaves the record
  // without anything unsaved. Asking for the same state again returns false and counts nothing.
  EXPECT_EQ(record.changes, 1u);
  EXPECT_FALSE(session.set_hide_comments(record.id, true));
  EXPECT_EQ(record.changes, 1u);
  EXPECT_FALSE(record.unsaved);
  EXPECT_FALSE(session.set_hide_comments(folvex_engine::DocId{5}, false));
}

// A black square drawn inside layer 5 and a comment whose appearance is a black square.
std::string drawn_layer_pdf() {
  // The square covers 100 to 300 in both directions and the comment 400 to 500, so the tests probe
  // their middles, (200, 200) and (450, 450), well away from the edges.
  const std::string content = "q /OC /L1 BDC 0 0 0 rg 100 100 200 200 re f EMC Q";
  const std::string ap = "0 0 0 rg 0 0 100 100 re f";
  return make_pdf({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] /D << /ON [5 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Properties << /L1 5 0 R >> >> /Annots [6 0 R] >>",
      fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
      "<< /Type /OCG /Name (Square) >>",
      "<< /Type /Annot /Subtype /Square /Rect [400 400 500 500] /AP << /N 7 0 R >> >>",
      fmt::format("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length {} >>\nstream\n{}"
                  "\nendstream",
                  ap.size(), ap),
  });
}

// The first page at one pixel per point, from the record's current pool.
folvex_render::raster::RenderedPage first_page(Document &record) {
  // Asks the pool the record has at this moment, so a call after a settings change is answered by
  // the replacement.
  record.pool.set_queue({RenderRequest{.page = 0, .tile = {}, .scale = 1.0f}});
  folvex_render::raster::RenderedPage out;
  EXPECT_TRUE(wait_for(
      [&] {
        auto page = record.pool.try_recv();
        // Results for other pages are taken and dropped. A page that came back with an error is
        // accepted, and the caller looks at its error.
        if (!page || page->request.page != 0)
          return false;
        out = std::move(*page);
        return true;
      },
      20s));
  return out;
}

// Whether the pixel at a point of the page (user space, y up) is dark.
bool dark_at(const folvex_render::raster::RenderedPage &page, std::uint32_t x, std::uint32_t y) {
  // Rows count from the top and y from the bottom: on a page 792 high, y = 200 is row 591. A y
  // beyond the top wraps round to a huge unsigned number, which the row check below rejects.
  const std::uint32_t row = page.height - 1 - y;
  if (page.error || x >= page.width || row >= page.height)
    return false;
  // Pixels lie row after row. The row is widened first so that the product is not computed in 32
  // bits.
  const std::uint32_t rgba = page.pixels[std::size_t{row} * page.width + x];
  // Looks at the pixel's bytes in memory order, colour first and alpha last, so the result does
  // not depend on the machine's byte order.
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(&rgba);
  // Dark needs a nearly opaque pixel as well as low colour values; a transparent one with zero
  // colours does not count.
  return bytes[3] > 200 && bytes[0] < 60 && bytes[1] < 60 && bytes[2] < 60;
}

TEST(Layers, NewPoolDrawsTheChosenLayersAndHiddenComments) {
  Session session;
  Document &record = open_one(session, drawn_layer_pdf());
  ASSERT_EQ(record.info.layers.size(), 1u);
  auto page = first_page(record);
  ASSERT_FALSE(page.error) << *page.error;
  EXPECT_TRUE(dark_at(page, 200, 200));
  EXPECT_TRUE(dark_at(page, 450, 450));

  ASSERT_TRUE(session.set_layer_visible(record.id, 0, false));
  page = first_page(record);
  EXPECT_FALSE(dark_at(page, 200, 200));
  // The comment is not part of the layer, so hiding the layer must leave it drawn.
  EXPECT_TRUE(dark_at(page, 450, 450));

  ASSERT_TRUE(session.set_hide_comments(record.id, true));
  page = first_page(record);
  // The second change builds another pool, which has to be given the earlier layer choice along
  // with the new setting.
  EXPECT_FALSE(dark_at(page, 200, 200)) << "the layer choice survives hiding comments";
  EXPECT_FALSE(dark_at(page, 450, 450));
}

} // namespace
} // namespace folvex_engine_tests
