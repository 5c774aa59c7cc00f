// The comment Properties dialog's OK: the edits it makes for each kind of change, applied by
// the engine to a rectangle on a copy of a corpus file and read back by qpdf; the review
// history; and a comment's look made its tool's default.
#include <gtest/gtest.h>

#include <variant>

#include "folvex/annot/edits.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/comment_props/comment_props.h"
#include "folvex/ui/comments/drawing.h"
#include "../support/app_test_support.h"

namespace {

using namespace folvex_ui::comment_props;
namespace ed = folvex_engine::edits;
namespace json = folvex_platform::json;

// A copy of minimal-1.pdf with one rectangle (a yellow fill when `filled`), and its properties.
struct PropsRectangle {
  folvex_engine::Session session;
  folvex_engine::DocId id;
  // The styles must be filled with their defaults before the square's fill is set, since the fill
  // goes into an entry of that table. Without the filled flag the default style is left as it is.
  explicit PropsRectangle(bool filled = false, bool locked = false) {
    const auto bytes = folvex_testing::read_file(folvex_ui_tests::corpus_file("minimal-1.pdf"));
    id = *session.open("minimal-1.pdf", std::nullopt,
                       std::make_shared<const folvex_cos::bytes::Buffer>(bytes), std::nullopt);
    folvex_ui::comments::CommentPrefs prefs;
    prefs.author = "Ada";
    prefs.styles = folvex_ui::comments::default_styles();
    if (filled) prefs.entry_for(folvex_ui::comments::CommentTool::Square)->fill =
        folvex_ui::comments::Rgb{1, 0.94, 0};
    namespace s = folvex_annot::shapes;
    // The rectangle is comment 0 on page 0, and both the lock edit below and draft() address it by
    // that pair.
    apply(folvex_ui::comments::new_comment(
        0, prefs, folvex_ui::comments::CommentTool::Square,
        folvex_annot::Shape{s::Rectangle{{100, 400, 200, 500}}}, ""));
    // Locking comes after adding because it is an edit of an existing comment.
    if (locked) apply(ed::SetCommentLocked{0, 0, true});
  }
  // The result is handed back unchecked, because one test expects a refusal and reads its message.
  std::expected<void, folvex_engine::EditError> apply(folvex_engine::Edit edit) {
    return session.apply(id, std::move(edit));
  }
  // Both the initial and the edited properties start as what the document holds now, so the edits
  // made from the draft reflect only what a test changes in edited. A draft taken after an edit
  // starts from the new state.
  PropsDraft draft() {
    const auto p = folvex_annot::props(session.find(id)->editor->doc, 0, 0);
    EXPECT_TRUE(p);
    return PropsDraft{*p, *p, 0, 0, 0};
  }
  // Writes the session's bytes into the given folder, has qpdf check them, and returns the
  // dictionary of the first square annotation in qpdf's JSON. If there is none it records a
  // failure and returns an empty value.
  json::Value saved(const folvex_testing::TempDir& dir) {
    const auto bytes = session.save_bytes(id);
    EXPECT_TRUE(bytes);
    const auto path = (dir / "saved.pdf").string();
    folvex_testing::write_file(path, std::vector<std::uint8_t>((*bytes)->begin(), (*bytes)->end()));
    EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", path}).exit_code, 0);
    const auto report = json::parse(
        folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=qpdf", path}).output, 256);
    EXPECT_TRUE(report);
    // In version 2 of qpdf's JSON the second element of the qpdf array maps object names to
    // objects. Stream objects have no plain value entry, so the pointer is tested before it is
    // used.
    for (const auto& [key, obj] : *report->find("qpdf")->array()->at(1).object()) {
      const auto* v = obj.find("value");
      if (v && v->find("/Subtype") && *v->find("/Subtype") == json::Value("/Square")) return *v;
    }
    ADD_FAILURE() << "no rectangle saved";
    return {};
  }
};

// A missing key or a value that is not an array gives an empty list, so the comparison in the test
// fails instead of a null pointer being followed.
std::vector<double> saved_numbers(const json::Value* v) {
  std::vector<double> out;
  if (v && v->array())
    for (const auto& n : *v->array()) out.push_back(n.number());
  return out;
}

// The kinds of the edits OK makes, in order.
std::vector<std::size_t> edit_kinds(const PropsDraft& d) {
  // The position of the held alternative in the edit's variant stands for its kind, which lets a
  // whole sequence be compared without looking at the contents.
  std::vector<std::size_t> out;
  for (const auto& e : ok_edits(d)) out.push_back(e.value.index());
  return out;
}

// Wraps a default-made edit of type T to learn its variant position, so the expected lists name
// types and keep working if the variant's order changes.
template <class T>
std::size_t kind_of() {
  return folvex_engine::Edit(T{}).value.index();
}

TEST(CommentPropsOk, EachChangeMakesItsEditsInOrder) {
  // Three separate sessions, so what is applied to the locked rectangle further down cannot touch
  // the plain or the filled one.
  PropsRectangle plain, filled(true), locked(false, true);
  struct Case {
    const char* what;
    PropsDraft draft;
    std::vector<std::size_t> edits;
  };
  std::vector<Case> cases;
  cases.push_back({"no change", plain.draft(), {}});
  {
    PropsDraft d = plain.draft();
    d.edited.opacity = 0.7;
    // The final value is only 0.0000005 away from the initial one. Such a difference, as a slider
    // moved away and back can leave, counts as no change and makes no edit.
    d.edited.opacity = d.initial.opacity + 0.0000005;
    cases.push_back({"opacity moved away and back", d, {}});
  }
  {
    PropsDraft d = locked.draft();
    d.edited.subject = "Totals";
    // The edit is built even though the comment is locked; the refusal comes only when it is
    // applied, as shown further down.
    cases.push_back({"subject of a locked comment", d, {kind_of<ed::SetCommentInfo>()}});
  }
  {
    PropsDraft d = locked.draft();
    d.edited.locked = false;
    d.edited.colour = folvex_annot::Colour{0, 0.47, 0.84};
    // The unlock has to come first, since a locked comment refuses changes and would stop the
    // recolouring.
    cases.push_back({"unlock and recolour", d,
                     {kind_of<ed::SetCommentLocked>(), kind_of<ed::SetCommentStyle>()}});
  }
  {
    PropsDraft d = filled.draft();
    d.edited.fill.reset();
    // Taking a fill away has an edit of its own and is not part of the style edit.
    cases.push_back({"no fill on a filled rectangle", d, {kind_of<ed::SetCommentFill>()}});
  }
  {
    PropsDraft d = plain.draft();
    d.edited.locked = true;
    d.edited.author = "Bo";
    d.edited.width = 3;
    // The mirror image of unlocking: the lock goes last, because set any earlier it would make the
    // comment refuse the edits after it.
    cases.push_back({"restyle, info, lock last", d,
                     {kind_of<ed::SetCommentStyle>(), kind_of<ed::SetCommentInfo>(),
                      kind_of<ed::SetCommentLocked>()}});
  }
  // Only the kinds and their order are compared here; nothing is applied to the documents.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(edit_kinds(c.draft), c.edits);
  }
  // The fill edit carries no fill; the single info edit leaves the icon alone.
  PropsDraft nofill = filled.draft();
  ASSERT_TRUE(nofill.initial.fill);
  nofill.edited.fill.reset();
  const auto fill = ok_edit(nofill);
  ASSERT_TRUE(fill);
  // With a single change the edit is the bare fill edit and not a batch, so std::get finds it
  // directly. The empty optional in it means no fill.
  EXPECT_FALSE(std::get<ed::SetCommentFill>(fill->value).fill);
  // A locked comment's subject is refused by the annotation library.
  PropsDraft subject = locked.draft();
  subject.edited.subject = "Totals";
  // The refused edit leaves the rectangle locked, which the unlocking draft below needs as its
  // starting state.
  const auto refused = locked.apply(*ok_edit(subject));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the comment is locked");
  EXPECT_EQ(std::get<ed::SetCommentInfo>(ok_edit(subject)->value).icon, 255)
      << "the icon byte that keeps the icon";
  // Unlocking and recolouring goes through as one step.
  PropsDraft unlock = locked.draft();
  unlock.edited.locked = false;
  unlock.edited.colour = folvex_annot::Colour{0, 0.47, 0.84};
  const auto batch = ok_edit(unlock);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->label(), "Change comment properties");
  // The parts of the batch are applied in order to the same document, so the unlock is already in
  // force when the new colour is set.
  EXPECT_TRUE(locked.apply(*batch));
}

TEST(CommentPropsOk, EveryFieldChangedIsOneUndoStepThatQpdfReadsBack) {
  PropsRectangle r;
  PropsDraft d = r.draft();
  EXPECT_EQ(d.initial.subtype, "Square");
  // These hold before any change: the rectangle accepts a fill, may be restyled and has a width.
  // Without them some of the changes below would have nothing to act on.
  ASSERT_TRUE(d.initial.fillable && d.initial.restylable && d.initial.width);
  d.edited.colour = folvex_annot::Colour{0, 0.47, 0.84};
  d.edited.fill = folvex_annot::Colour{1, 0.94, 0};
  d.edited.opacity = 0.5;
  d.edited.width = 3;
  d.edited.author = "Reviewer 2";
  d.edited.subject = "Totals";
  d.edited.locked = true;
  auto edit = ok_edit(d);
  ASSERT_TRUE(edit);
  EXPECT_TRUE(std::holds_alternative<ed::Batch>(edit->value));
  // Locking in the same batch as the restyling succeeds only because the lock is its last part.
  ASSERT_TRUE(r.apply(*edit));
  folvex_testing::TempDir dir;
  const json::Value a = r.saved(dir);
  // PDF keeps the border colour in /C, the interior colour in /IC, the opacity in /CA, the border
  // width in /BS under /W, the author in /T and the subject in /Subj.
  EXPECT_EQ(saved_numbers(a.find("/C")), (std::vector<double>{0, 0.47, 0.84}));
  EXPECT_EQ(saved_numbers(a.find("/IC")), (std::vector<double>{1, 0.94, 0}));
  ASSERT_TRUE(a.find("/CA"));
  EXPECT_DOUBLE_EQ(a.find("/CA")->number(), 0.5);
  ASSERT_TRUE(a.find("/BS") && a.find("/BS")->find("/W"));
  EXPECT_DOUBLE_EQ(a.find("/BS")->find("/W")->number(), 3);
  // In its version 2 JSON qpdf puts u: before text strings, so the prefix belongs to the expected
  // value and not to the author's name.
  EXPECT_EQ(*a.find("/T"), json::Value("u:Reviewer 2"));
  EXPECT_EQ(*a.find("/Subj"), json::Value("u:Totals"));
  ASSERT_TRUE(a.find("/F"));
  // 128 is bit 8 of the annotation flags, which PDF defines as Locked. Only that bit is tested, so
  // other flags may be set too.
  EXPECT_TRUE(static_cast<std::int64_t>(a.find("/F")->number()) & 128);
  const auto undone = r.session.undo(r.id);
  ASSERT_TRUE(undone);
  EXPECT_EQ(*undone, "Change comment properties");
  // The step before is the rectangle itself.
  EXPECT_EQ(r.session.undo(r.id)->rfind("Add", 0), 0u);
}

TEST(CommentPropsHistory, StatesOfTheRepliesInOrderWithTwoBlanksBeforeTheDate) {
  // One comment named top and three records that reply to it by that name. Two of them carry a
  // state and one does not, so two history entries are expected.
  std::vector<folvex_render::inspect::Annotation> records(4);
  records[0].subtype = "Text";
  records[0].name = "top";
  records[1].in_reply_to = "top";
  records[1].state = "Accepted";
  records[1].author = "Ada";
  records[1].modified = "2026-12-19 10:30";
  records[1].index = 1;
  records[2].in_reply_to = "top";  // a text reply is no status
  records[2].index = 2;
  records[3].in_reply_to = "top";
  records[3].state = "Marked";
  records[3].index = 3;
  const auto history = review_history(records, 0, 0);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history_line(history[0]), "Accepted — Ada  2026-12-19 10:30");
  // A status without author or date is still listed, with empty texts in their place.
  EXPECT_EQ(history[1], (HistoryEntry{"Marked", "", ""}));
  // Replies are matched through the parent's name, so once it is gone nothing can be found,
  // although the replies still refer to top.
  records[0].name.reset();
  EXPECT_TRUE(review_history(records, 0, 0).empty()) << "a comment without name has none";
  EXPECT_TRUE(review_history(records, 0, 1).empty()) << "a reply is not looked up";
}

TEST(CommentDefaults, AHighlightsLookBecomesTheHighlightToolsStyle) {
  using folvex_ui::comments::CommentTool;
  // The width, the fill and the fillable mark are left unset on purpose; the checks below show
  // which of the old style's values survive that.
  Props p;
  p.subtype = "Highlight";
  p.colour = folvex_annot::Colour{1, 0.94, 0};
  p.opacity = 0.5;
  folvex_ui::comments::ToolStyle was;
  was.fill = folvex_ui::comments::Rgb{0, 0, 1};
  was.width = 2;
  const auto now = style_from(p, CommentTool::Highlight, was);
  EXPECT_EQ(now.color, (folvex_ui::comments::Rgb{1, 0.94, 0}));
  EXPECT_EQ(now.opacity, 0.5);
  EXPECT_EQ(now.width, 2) << "no width: kept";
  EXPECT_EQ(now.fill, was.fill) << "not a fill tool: kept";
  Props square = p;
  square.fillable = true;
  // For a fillable comment a missing fill is itself part of the look, so the old blue fill is
  // cleared; for the highlight above it was kept.
  EXPECT_FALSE(style_from(square, CommentTool::Square, was).fill) << "its no fill is taken";
  EXPECT_EQ(default_notice(CommentTool::Highlight, "en"),
            "New highlight comments will look like this one");
  // The same sentence is used for each tool with its own phrase put in, so the note's reads less
  // smoothly than the highlight's.
  EXPECT_EQ(default_notice(CommentTool::Note, "en"),
            "New add a sticky note comments will look like this one");
  EXPECT_EQ(ending_label(folvex_annot::LineEnding::RClosedArrow), "Reverse closed arrow");
  EXPECT_EQ(tool_label(CommentTool::PolyLine), "Connected lines");
}

}  // namespace
