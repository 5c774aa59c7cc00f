// Every comment edit applied through the session to a corpus file and a generated one, saved and
// read back: qpdf finds the saves sound and shows the dictionaries written, the saves append to
// the input, mutool draws the new appearances, the summary lists the thread, and undoing every
// edit gives back the input's bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/annot/lists.h"
#include "folvex/engine/session.h"

namespace folvex_engine_tests {
namespace {

using namespace folvex_engine;
using namespace folvex_engine::edits;
namespace s = folvex_annot::shapes;

Edit add(folvex_annot::Shape shape, std::string contents = "note") {
  folvex_annot::NewAnnotation r;
  r.shape = std::move(shape);
  r.color = {0.9, 0.1, 0.1};
  r.width = 2;
  r.contents = std::move(contents);
  r.author = "Ann";
  return AddComment{r};
}

std::string render(const std::string &path) {
  folvex_testing::TempDir dir;
  const std::string out = (dir / "page.pgm").string();
  const auto run = folvex_testing::run_tool({"mutool", "draw", "-q", "-r", "36", "-o", out, path, "1"});
  EXPECT_EQ(run.exit_code, 0);
  const auto bytes = folvex_testing::read_file(out);
  return std::string(bytes.begin(), bytes.end());
}

std::size_t count_of(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// Applies every comment edit to page 0 of the document; the number of edits that stand.
int apply_all(Session &session, DocId id) {
  int applied = 0;
  const auto ok = [&](Edit edit) {
    const auto label = edit.label();
    const auto done = session.apply(id, std::move(edit));
    EXPECT_TRUE(done) << label << ": " << (done ? "" : done.error().message());
    applied += done ? 1 : 0;
  };
  const auto count = [&] { return session.find(id)->info.annotations.size(); };
  const std::size_t base = folvex_annot::annots(session.find(id)->editor->doc,
                                                folvex_annot::page_refs(session.find(id)->editor->doc)->at(0))
                               .size();
  // base: the note; base + 1: its pop-up.
  ok(add({s::Note{{100, 700}, folvex_annot::NoteIcon::Comment}}, "first"));
  ok(ReplyToComment{"a reply", "Bo", 0, base});
  ok(ReplyToComment{"a reply to the reply", "Cy", 0, base + 2});
  ok(SetCommentStatus{"Bo", 0, base, 1});
  ok(SetCheckmark{"Bo", 0, base, true});
  // base + 6: a rectangle, base + 7: a drawing, base + 8: typewriter text.
  ok(add({s::Rectangle{{200, 200, 300, 260}}}));
  ok(add({s::Drawing{{{{50, 50}, {150, 50}, {150, 150}}}}}));
  ok(add({s::Typewriter{12, {300, 600, 450, 630}}}, "typed"));
  ok(ReplaceText{{}, {{0, 0, 1}, 1, 1}, {{72, 712, 140, 712, 72, 700, 140, 700}}, "new", "", 0, "Ann"});
  ok(EraseInk{std::make_shared<const ErasePath>(ErasePath{{100, 50}}), 0, base + 7, 5});
  ok(MoveComment{0, base + 6, 10, -10});
  ok(ResizeComment{{210, 190, 330, 280}, 0, base + 6});
  ok(SetCommentStyle{folvex_engine::Rgb{0, 0, 1}, 0.5, 3.0, std::nullopt, 0, base + 6});
  ok(SetCommentFill{folvex_engine::Rgb{1, 1, 0}, 0, base + 6});
  ok(SetCommentInfo{"Dee", "Box", 0, base + 6, 255});
  ok(SetCommentInfo{std::nullopt, std::nullopt, 0, base, 2});
  ok(EditComment{"changed", 0, base});
  ok(SetCommentLocked{0, base + 6, true});

  // A locked comment refuses these and changes nothing; text and replies still go.
  const std::uint64_t changes = session.find(id)->changes;
  for (Edit refused : std::vector<Edit>{MoveComment{0, base + 6, 1, 1}, ResizeComment{{0, 0, 50, 50}, 0, base + 6},
                                        SetCommentStyle{folvex_engine::Rgb{1, 0, 0}, {}, {}, {}, 0, base + 6},
                                        SetCommentFill{std::nullopt, 0, base + 6},
                                        SetCommentInfo{"X", {}, 0, base + 6, 255},
                                        DeleteComment{0, base + 6}}) {
    const auto done = session.apply(id, std::move(refused));
    EXPECT_FALSE(done);
    if (!done) {
      EXPECT_EQ(done.error().message(), "the comment is locked");
    }
  }
  EXPECT_EQ(session.find(id)->changes, changes);
  ok(EditComment{"locked but editable", 0, base + 6});
  ok(ReplyToComment{"still", "Bo", 0, base + 6});

  // An eraser that touches nothing records nothing.
  const std::uint64_t before_erase = session.find(id)->changes;
  EXPECT_TRUE(session.apply(id, EraseInk{std::make_shared<const ErasePath>(ErasePath{{500, 500}}), 0, base + 7, 2}));
  EXPECT_EQ(session.find(id)->changes, before_erase);
  // Nor does a batch of them; one eraser in the batch that meets a stroke records the batch.
  const auto eraser = [&](double x, double y) {
    return Edit{EraseInk{std::make_shared<const ErasePath>(ErasePath{{x, y}}), 0, base + 7, 2}};
  };
  EXPECT_TRUE(session.apply(id, Batch{"Erase", {eraser(500, 500), eraser(520, 500)}}));
  EXPECT_EQ(session.find(id)->changes, before_erase);
  ok(Batch{"Erase", {eraser(500, 500), eraser(150, 120)}});
  EXPECT_EQ(session.find(id)->changes, before_erase + 1);
  EXPECT_GT(count(), base);
  return applied;
}

void check_saved(Session &session, DocId id, const folvex_cos::bytes::SharedBuffer &input, int applied) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  const auto bytes = session.save_bytes(id);
  ASSERT_TRUE(bytes);
  // Incremental: the input's bytes come first, unchanged.
  ASSERT_GT((*bytes)->size(), input->size());
  EXPECT_TRUE(std::equal(input->begin(), input->end(), (*bytes)->begin()));
  const auto saved = save_checked(session, id);
  const std::string report = folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=qpdf", saved->path}).output;
  EXPECT_EQ(count_of(report, "\"/IRT\": \""), 6u) << "replies, state, checkmark, reply to the reply, caret, reply to the locked one";
  EXPECT_NE(report.find("\"/StateModel\": \"u:Review\""), std::string::npos);
  EXPECT_NE(report.find("\"/State\": \"u:Accepted\""), std::string::npos);
  EXPECT_NE(report.find("\"/StateModel\": \"u:Marked\""), std::string::npos);
  EXPECT_NE(report.find("\"/RT\": \"/Group\""), std::string::npos);
  EXPECT_NE(report.find("\"/QvFillSign\": true"), std::string::npos);
  EXPECT_NE(report.find("\"/IT\": \"/StrikeOutTextEdit\""), std::string::npos);
  EXPECT_NE(report.find("\"/Name\": \"/Help\""), std::string::npos);
  // Every comment made has a name of its own, the caret and the strike-out of a replacement too.
  std::set<std::string> names;
  std::size_t named = 0;
  const std::string key = "\"/NM\": \"";
  for (std::size_t at = report.find(key); at != std::string::npos; at = report.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    names.insert(report.substr(from, report.find('"', from) - from));
    ++named;
  }
  EXPECT_GE(named, 10u);
  EXPECT_EQ(names.size(), named) << "two comments share a name";

  // The thread is in the summary: replies name their parent, the status reply its state.
  const auto &records = session.find(id)->info.annotations;
  std::size_t replies = 0, states = 0;
  for (const auto &r : records) {
    replies += r.in_reply_to.has_value();
    states += r.state.has_value();
  }
  EXPECT_GE(replies, 4u);
  EXPECT_EQ(states, 2u);

  // mutool draws the new appearances: the page looks different from the input's.
  folvex_testing::TempDir dir;
  const std::string original = (dir / "input.pdf").string();
  folvex_testing::write_file(original, *input);
  EXPECT_NE(render(saved->path), render(original));

  expect_undo_restores(session, id, input, applied);
}

TEST(CommentEdits, GeneratedFile) {
  const auto input = buffer_of(one_page_pdf());
  Session session;
  const DocId id = open_bytes(session, input);
  const int applied = apply_all(session, id);
  check_saved(session, id, input, applied);
}

TEST(CommentEdits, CorpusFile) {
  const auto input = corpus_file("qpdf/link-annots.pdf");
  Session session;
  const DocId id = open_bytes(session, input);
  const int applied = apply_all(session, id);
  check_saved(session, id, input, applied);
}

TEST(CommentEdits, DeletingAThreadAndWhatTheSummaryShows) {
  const auto input = buffer_of(one_page_pdf());
  Session session;
  const DocId id = open_bytes(session, input);
  ASSERT_TRUE(session.apply(id, add({s::Note{{100, 700}}})));
  ASSERT_TRUE(session.apply(id, ReplyToComment{"r1", "Bo", 0, 0}));
  ASSERT_TRUE(session.apply(id, add({s::Note{{300, 500}}})));
  ASSERT_TRUE(session.apply(id, ReplyToComment{"r2", "Bo", 0, 3}));
  ASSERT_TRUE(session.apply(id, add({s::Rectangle{{10, 10, 50, 50}}})));
  EXPECT_EQ(session.find(id)->info.annotations.size(), 5u); // pop-ups are not listed
  // The first note, its pop-up and its reply go; the second thread's entries stay in order.
  ASSERT_TRUE(session.apply(id, DeleteComment{0, 0}));
  const auto &records = session.find(id)->info.annotations;
  ASSERT_EQ(records.size(), 3u);
  std::size_t with_parent = 0;
  for (const auto &r : records)
    with_parent += r.in_reply_to.has_value();
  EXPECT_EQ(with_parent, 1u);
  const auto &doc = session.find(id)->editor->doc;
  EXPECT_EQ(folvex_annot::annots(doc, folvex_annot::page_refs(doc)->at(0)).size(), 4u);
}

TEST(CommentEdits, StampsFromAPdfPageAndRefusedPictures) {
  const auto input = buffer_of(one_page_pdf());
  Session session;
  const DocId id = open_bytes(session, input);
  AddStamp stamp;
  stamp.name = "Logo";
  stamp.source = MarkFile{"logo.pdf", buffer_of(one_page_pdf()), 0};
  stamp.author = "Ann";
  stamp.rect = {300, 300, 300, 300};
  ASSERT_TRUE(session.apply(id, stamp));
  const auto &records = session.find(id)->info.annotations;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].subtype, "Stamp");
  // Centred on the click, 200 points on its longer side.
  EXPECT_FLOAT_EQ(records[0].rect[2] - records[0].rect[0], 200 * 612.0f / 792.0f);
  EXPECT_FLOAT_EQ(records[0].rect[3] - records[0].rect[1], 200);
  stamp.source = MarkFile{"logo.png", buffer_of("\x89PNG\r\n\x1a\n"), 0};
  const auto refused = session.apply(id, stamp);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "logo.png: Read Error: file truncated");
  const auto saved = save_checked(session, id);
  (void)saved;
}

} // namespace
} // namespace folvex_engine_tests
