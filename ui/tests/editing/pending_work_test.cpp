// The frame's pending work: each kind of view request carried out (or refused) once and taken
// out of its slot, a refused queued edit, and the corner handles mapped back into page space.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "folvex/ui/canvas/camera_corners.h"
#include "folvex/ui/fill_sign/items.h"
#include "../support/app_test_support.h"
#include "../support/picker_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_ui::FolvexApp;
using Kind = folvex_ui::canvas::ViewRequest::Kind;
using folvex_ui::canvas::ViewRequest;
using ToolKind = folvex_ui::PageTool::Kind;

// Each test opens a one-page PDF in a fresh app, places a request in the view's slot or an edit in
// the app's queue, and calls process_pending_edits once, as a frame would. The outcome is then
// read from the toast, the dialog, the view and the document record. The returned bool speaks for
// the queued edit and not for the request: a request that is turned down still gives true. File
// dialogs are answered by hand through the dialogs member, and settle then carries the answer
// through. The last test leaves the app aside and checks the corner mapping as plain arithmetic.
struct OneDocument {
  // The order of the members matters. The dialogs are made from the app, so the app comes before
  // them, and members are destroyed in reverse, so the folder with the opened file outlives the
  // app that uses it.
  folvex_testing::TempDir dir;
  FolvexApp app = FolvexApp::make();
  std::shared_ptr<HandDialogs> dialogs = hand_dialogs(app);
  // A constructor cannot use the fatal assertions, so a failed open is only recorded here. That is
  // why the tests assert app.active() themselves before they call view().
  OneDocument() {
    app.open_path(copy_of_minimal(dir, "one.pdf"));
    EXPECT_TRUE(app.active()) << toast_text(app);
  }
  folvex_ui::canvas::DocView& view() { return *app.active(); }
  // Needs the document to be in the session still; a test that clears the session's documents must
  // not call this afterwards.
  const folvex_engine::Document& record() { return *app.session.find(view().doc); }
  // Puts the request into the view and runs one frame's pending work.
  bool run(ViewRequest request) {
    view().pending_request = std::move(request);
    const bool applied = app.process_pending_edits();
    EXPECT_FALSE(view().pending_request) << "the slot is empty afterwards";
    return applied;
  }
};

// What the flag means depends on the kind: for CopyPages true makes it a cut, and for RotateCamera
// true turns clockwise.
ViewRequest request(Kind kind, bool flag = false) { return ViewRequest::of(kind, flag); }

TEST(PendingWork, InsertRequestsAskForFilesTiedToTheDocument) {
  for (const bool at : {false, true}) {
    SCOPED_TRACE(at ? "at a position" : "at the default place");
    OneDocument t;
    ASSERT_TRUE(t.app.active());
    // A leftover position from an earlier request. The plain insert must clear it and the
    // positioned one must replace it with 1; otherwise the new pages would aim at place 7. The
    // request's own position is set in both rounds, so the plain kind is also shown to ignore it.
    t.view().insert_at = 7;
    auto r = request(at ? Kind::InsertFromFileAt : Kind::InsertFromFile);
    r.position = 1;
    EXPECT_TRUE(t.run(r));
    EXPECT_EQ(t.view().insert_at, at ? std::optional<std::size_t>(1) : std::nullopt);
    // The request only starts the question. The view keeps the place to insert until the answer
    // arrives, and the page count changes after settle, not during the frame that ran the request.
    ASSERT_TRUE(t.dialogs->wait_asked(1));
    const auto asked = t.dialogs->asked().front();
    EXPECT_EQ(asked.kind, folvex_platform::file_dialog::Kind::OpenFiles);
    ASSERT_FALSE(asked.filters.empty());
    EXPECT_EQ(asked.filters.front().name, "PDF, images and text");
    // The chosen file's pages go in where the request said.
    const std::size_t before = t.record().info.pages.size();
    t.dialogs->answer_paths({copy_of_minimal(t.dir, "two.pdf")});
    ASSERT_TRUE(settle(t.app));
    EXPECT_EQ(t.record().info.pages.size(), before + 1) << toast_text(t.app);
  }
}

// Each row prepares the view, runs one request and checks what is left behind. Refusals count as
// carried out too: cutting the only page or pasting without a clip shows a toast and still empties
// the slot.
TEST(PendingWork, EachRequestIsCarriedOutOnce) {
  struct Case {
    const char* what;
    std::function<void(OneDocument&)> before;
    ViewRequest request;
    std::function<void(OneDocument&)> check;
  };
  const auto nothing = [](OneDocument&) {};
  const std::vector<Case> cases = {
      {"save", nothing, request(Kind::SavePages),
       [](OneDocument& t) { EXPECT_EQ(toast_text(t.app), "Saved one.pdf"); }},
      {"extract", nothing, request(Kind::ExtractPages),
       [](OneDocument& t) {
         ASSERT_TRUE(t.app.dialog);
         EXPECT_EQ(t.app.dialog->kind, folvex_ui::Dialog::Kind::Extract);
       }},
      {"split", nothing, request(Kind::SplitPages),
       [](OneDocument& t) {
         ASSERT_TRUE(t.app.dialog);
         EXPECT_EQ(t.app.dialog->kind, folvex_ui::Dialog::Kind::Split);
       }},
      {"copy", nothing, request(Kind::CopyPages),
       [](OneDocument& t) {
         EXPECT_EQ(toast_text(t.app), "Copied 1 page");
         EXPECT_TRUE(t.app.page_clip);
       }},
      {"cut the only page", nothing, request(Kind::CopyPages, true),
       [](OneDocument& t) {
         // The cut is refused as a whole, so nothing lands in the clip either; a later paste
         // cannot insert a page that was never removed.
         EXPECT_EQ(toast_text(t.app), "A document needs at least one page: copy instead");
         EXPECT_FALSE(t.app.page_clip);
       }},
      {"paste", nothing, request(Kind::PastePages),
       [](OneDocument& t) { EXPECT_EQ(toast_text(t.app), "Copy or cut pages first"); }},
      {"enhance",
       [](OneDocument& t) {
         t.view().camera = folvex_ui::canvas::CameraCorners{0, {}};
         t.app.page_tool = folvex_ui::PageTool::plain(ToolKind::EnhanceCamera);
       },
       request(Kind::EnhanceCamera),
       [](OneDocument& t) {
         // Handles all at one point enclose nothing: the straightening says so.
         EXPECT_EQ(toast_text(t.app),
                   "Enhance camera image failed: the four corners must enclose an area (a "
                   "convex quadrilateral)");
         EXPECT_TRUE(t.view().camera) << "the handles stay for another try";
         EXPECT_FALSE(t.view().camera_review);
       }},
      {"enhance without handles", nothing, request(Kind::EnhanceCamera),
       [](OneDocument& t) { EXPECT_FALSE(t.app.toast); }},
      {"end",
       [](OneDocument& t) {
         // Handles, reviewed page and tool are all set, so the check shows that ending clears the
         // three together. With the tool left on EnhanceCamera the view would still be in camera
         // mode without any handles.
         t.view().camera = folvex_ui::canvas::CameraCorners{0, {}};
         t.view().camera_review = 0;
         t.app.page_tool = folvex_ui::PageTool::plain(ToolKind::EnhanceCamera);
       },
       request(Kind::EndCamera),
       [](OneDocument& t) {
         EXPECT_FALSE(t.view().camera);
         EXPECT_FALSE(t.view().camera_review);
         EXPECT_EQ(t.app.page_tool.kind, ToolKind::Select);
       }},
      {"rotate the reviewed page", [](OneDocument& t) { t.view().camera_review = 0; },
       request(Kind::RotateCamera, true),
       [](OneDocument& t) { EXPECT_EQ(t.record().info.pages[0].rotation, 90); }},
      {"rotate counterclockwise", [](OneDocument& t) { t.view().camera_review = 0; },
       request(Kind::RotateCamera, false),
       [](OneDocument& t) { EXPECT_EQ(t.record().info.pages[0].rotation, 270); }},
      {"rotate without a reviewed page", nothing, request(Kind::RotateCamera, true),
       [](OneDocument& t) { EXPECT_EQ(t.record().info.pages[0].rotation, 0); }},
      {"run a command",
       [](OneDocument& t) {
         // The camera state is set up so the check can show that it is closed as well as the
         // command run: the organize view opens and no handles or review remain.
         t.view().camera = folvex_ui::canvas::CameraCorners{0, {}};
         t.view().camera_review = 0;
       },
       [] {
         auto r = request(Kind::CameraCommand);
         r.command = "page.organize";
         return r;
       }(),
       [](OneDocument& t) {
         EXPECT_FALSE(t.view().camera);
         EXPECT_FALSE(t.view().camera_review);
         EXPECT_TRUE(t.view().organize);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new app for every row keeps toasts, clips and rotations from one case out of the next.
    OneDocument t;
    ASSERT_TRUE(t.app.active());
    c.before(t);
    EXPECT_TRUE(t.run(c.request));
    c.check(t);
  }
}

TEST(PendingWork, WithoutTheDocumentOnlyTheInsertRequestsAnswer) {
  for (const Kind kind : {Kind::InsertFromFile, Kind::InsertFromFileAt, Kind::SavePages,
                          Kind::CopyPages, Kind::SplitPages}) {
    OneDocument t;
    ASSERT_TRUE(t.app.active());
    // The view stays open and still holds its document id, but looking that id up now finds
    // nothing. Each request must cope with this and still leave its slot.
    t.app.session.documents.clear();
    EXPECT_TRUE(t.run(request(kind)));
    const bool insert = kind == Kind::InsertFromFile || kind == Kind::InsertFromFileAt;
    // "(no toast)" is what the helper gives when there is no toast, so the other kinds are
    // expected to end silently.
    EXPECT_EQ(toast_text(t.app), insert ? "Open a document first" : "(no toast)");
    EXPECT_FALSE(t.app.dialog);
    EXPECT_TRUE(t.dialogs->asked().empty());
  }
}

TEST(PendingWork, ARefusedQueuedEditReportsFalseAndTheRequestStillRuns) {
  OneDocument t;
  ASSERT_TRUE(t.app.active());
  // Queued edits are kept by document, one for each. This one turns page index 5 of a one-page
  // document, so the engine has to refuse it.
  t.app.queued_edits.insert_or_assign(
      t.view().doc.value,
      folvex_ui::QueuedEdit{folvex_engine::edits::RotatePages{{5}, 90}});
  // The false comes from the refused edit alone. The split request in the same frame is still
  // handled, as its dialog shows.
  EXPECT_FALSE(t.run(request(Kind::SplitPages)));
  ASSERT_TRUE(t.app.dialog);
  EXPECT_EQ(t.app.dialog->kind, folvex_ui::Dialog::Kind::Split);
}

// A Fill & Sign box finished by losing the focus waits beside its edit; when that edit fails
// (here its page is gone) the box stands again with its text and the reason, in place of the
// empty box the same click opened; another failed edit gives nothing back.
TEST(PendingWork, AFailedFillSignEditGivesItsBoxBack) {
  namespace fsg = folvex_ui::fill_sign;
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "the box's own edit" : "another edit");
    OneDocument t;
    ASSERT_TRUE(t.app.active());
    fsg::TypeBox box;
    box.page = 4;  // the document has one page
    box.anchor = {60, 560};
    box.text = "Fill text Zo\u00eb";
    auto done = fsg::finish(box, "A");
    ASSERT_TRUE(done.edit);
    fsg::TypeBox next;
    next.focus_request = true;
    t.view().fill_text = next;
    t.view().fill_committed = box;
    // Both edits name a page that does not exist, 4 for the box and 5 for the rotation, so both
    // fail. What differs is whether the failed edit belongs to the box that is waiting.
    folvex_engine::Edit edit =
        own ? std::move(*done.edit)
            : folvex_engine::Edit{folvex_engine::edits::RotatePages{{5}, 90}};
    t.app.queued_edits.insert_or_assign(t.view().doc.value, folvex_ui::QueuedEdit{std::move(edit)});
    EXPECT_FALSE(t.app.process_pending_edits());
    // The waiting box is dropped after either failure, so a later failed edit cannot bring back an
    // old text.
    EXPECT_FALSE(t.view().fill_committed);
    ASSERT_TRUE(t.view().fill_text);
    ASSERT_FALSE(toast_text(t.app).empty());
    if (own) {
      EXPECT_EQ(t.view().fill_text->text, box.text);
      EXPECT_EQ(t.view().fill_text->page, 4u);
      // The box shows the same reason as the toast, so it can still be read next to the text once
      // the toast has gone.
      EXPECT_EQ(t.view().fill_text->refusal, toast_text(t.app));
      EXPECT_TRUE(t.view().fill_text->focus_request);
    } else {
      // The box opened by the click is left as it was, still empty, because the failure had
      // nothing to do with the finished one.
      EXPECT_EQ(t.view().fill_text->text, "");
    }
  }
}

// A handle is measured from the top left of the displayed page with y down, and the point is in
// page space with y up. Upright, the handle (100, 50) on 400 by 200 gives x = 10 + 100 / 400 * 200
// = 60 and y = 120 - 50 / 200 * 100 = 95. For the turned rows the rotation is undone first, so the
// page's top left (10, 120) is found at a different displayed corner each time.
TEST(CameraPoint, HandlesMapBackIntoPageSpaceForEveryRotation) {
  // A 200 × 100 box from (10, 20); displayed 400 × 200 upright, 200 × 400 when turned.
  const std::array<float, 4> box = {10, 20, 210, 120};
  struct Case {
    std::uint16_t rotation;
    float width, height;
    folvex_ui::canvas::Vec2 handle;
    std::array<double, 2> point;
  };
  const Case cases[] = {
      {0, 400, 200, {0, 0}, {10, 120}},       // top left of the page
      {0, 400, 200, {400, 200}, {210, 20}},   // bottom right
      {90, 200, 400, {200, 0}, {10, 120}},    // the page's top left shows at the top right
      {180, 400, 200, {400, 200}, {10, 120}},
      {270, 200, 400, {0, 400}, {10, 120}},
      {0, 400, 200, {100, 50}, {60, 95}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    const auto p = folvex_ui::canvas::camera_point(c.handle, box, c.width, c.height, c.rotation);
    EXPECT_NEAR(p[0], c.point[0], 1e-3);
    EXPECT_NEAR(p[1], c.point[1], 1e-3);
    // And the handle the detector's corner would be given comes back.
    const auto back = folvex_ui::canvas::camera_handle(p, box, c.width, c.height, c.rotation);
    // The tolerance is wider than for the points because the page is displayed at twice its size,
    // which doubles any rounding on the way back.
    EXPECT_NEAR(back.x, c.handle.x, 1e-2);
    EXPECT_NEAR(back.y, c.handle.y, 1e-2);
  }
  // A zero displayed size does not divide by zero.
  const auto p = folvex_ui::canvas::camera_point({1, 1}, box, 0, 0, 0);
  EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
}

}  // namespace
}  // namespace folvex_ui_tests
