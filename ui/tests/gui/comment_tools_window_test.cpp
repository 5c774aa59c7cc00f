// The comment tools in a real window under a private X display with "Keep tool selected" on,
// input injected through the binding: a note clicked, typed and posted with Ctrl+Enter, and a
// file attached with the attach tool, each become the selected comment while the tool stays;
// with the option off the attach tool hands back the select tool. Screenshots are kept.
#include <gtest/gtest.h>

#include <imgui.h>

#include "folvex/cos/bytes.h"
#include "../support/app_test_support.h"
#include "canvas_host.h"
#include "window_checks.h"

namespace folvex_ui_tests {
namespace comment_tools_window_test {

using namespace folvex_ui::canvas;
using folvex_ui::PageTool;
namespace cm = folvex_ui::comments;

class CommentToolsWindow : public XvfbSuite {};

// Screen point of a page point (points from the page's top-left corner) of the first page.
Vec2 on_page(const DocView& v, float x, float y) {
  for (const auto& [p, r] : v.page_rects)
    if (p == 0) return {r.x0 + x * r.width() / 612.0f, r.y0 + y * r.height() / 792.0f};
  ADD_FAILURE() << "the page is not on screen";
  return {};
}

Step until(std::function<bool(CanvasHost&)> done) {
  return [done](CanvasHost& h, w::Frame& f) {
    f.request_redraw();
    return done(h);
  };
}

// Ctrl+Enter as a keyboard types it: Ctrl goes down first and up last.
void post_keys(w::Frame& f) {
  w::Modifiers ctrl;
  ctrl.ctrl = ctrl.command = true;
  f.waker().inject(w::InputEvent::key_event(w::Key::Ctrl, true, ctrl));
  f.waker().inject(w::InputEvent::key_event(w::Key::Enter, true, ctrl));
  f.waker().inject(w::InputEvent::key_event(w::Key::Enter, false, ctrl));
  f.waker().inject(w::InputEvent::key_event(w::Key::Ctrl, false, {}));
}

PageTool comment_tool(cm::CommentTool tool) {
  PageTool t = PageTool::plain(PageTool::Kind::Comment);
  t.comment = tool;
  return t;
}

// The selected comment of the view as the summary lists it, or null.
const folvex_render::inspect::Annotation* selected(CanvasHost& h) {
  const auto& sel = h.view().comments.selection;
  const auto* doc = h.app.session.find(h.view().doc);
  if (!sel || !doc) return nullptr;
  for (const auto& a : doc->info.annotations)
    if (a.page == sel->first && a.index == sel->second) return &a;
  return nullptr;
}

TEST_F(CommentToolsWindow, WithTheToolKeptTheNewCommentIsSelectedAndTheToolStays) {
  folvex_testing::TempDir dir;
  const auto pdf = dir / "kept.pdf";
  std::filesystem::copy_file(folvex_testing::corpus_dir() / "qpdf/minimal-1.pdf", pdf);
  std::string note_subtype, note_text, attached_subtype;
  PageTool after_note, after_attach, after_unkept;
  bool attached = false, attached_unkept = false;
  const auto failure = run_host(
      {1000, 900},
      [&](CanvasHost& h) {
        h.app.open_path(pdf);
        ASSERT_EQ(h.app.views.size(), 1u) << toast_text(h.app);
        h.app.active_view = 0;
        h.view().fit = Fit::None;
        h.view().zoom = 1.0f;
        h.app.comment_prefs.keep_tool = true;
        h.app.comment_prefs.author = "Kim Kept";
        h.app.page_tool = comment_tool(cm::CommentTool::Note);
        h.view_keys = true;
      },
      {settled(), act([](CanvasHost& h, w::Frame& f) {
         const Vec2 at = on_page(h.view(), 300, 300);
         f.waker().inject(w::InputEvent::pointer_moved({at.x, at.y}));
         f.waker().inject(w::InputEvent::pointer_button({at.x, at.y}, w::PointerButton::Primary, true, {}));
         f.waker().inject(w::InputEvent::pointer_button({at.x, at.y}, w::PointerButton::Primary, false, {}));
       }),
       until([](CanvasHost& h) { return h.view().comments.composer.has_value(); }), frames(3),
       act([](CanvasHost&, w::Frame& f) { f.waker().inject(w::InputEvent::text_input("Kept note")); }),
       frames(3), act([](CanvasHost&, w::Frame& f) { post_keys(f); }),
       until([](CanvasHost& h) { return !h.app.queued_edits.empty(); }),
       // As the program's next frame does.
       act([&](CanvasHost& h, w::Frame&) {
         ASSERT_TRUE(h.app.apply_queued_edit(0)) << toast_text(h.app);
         after_note = h.app.page_tool;
         if (const auto* a = selected(h)) {
           note_subtype = a->subtype;
           note_text = a->contents.value_or("");
         }
       }),
       settled(), screenshot(), act([](CanvasHost& h, w::Frame&) {
         if (h.shot) keep_shot(*h.shot, "comment-kept-note-light");
       }),
       // The attach tool's file, as its dialog would hand it over.
       act([&](CanvasHost& h, w::Frame&) {
         h.app.page_tool = comment_tool(cm::CommentTool::Attach);
         const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(
             folvex_cos::bytes::Buffer{'k', 'e', 'p', 't'});
         attached = h.app.add_attachment_comment(0, {100, 500}, "kept.txt", bytes);
         after_attach = h.app.page_tool;
         if (const auto* a = selected(h)) attached_subtype = a->subtype;
         h.app.comment_prefs.keep_tool = false;
         attached_unkept = h.app.add_attachment_comment(0, {150, 500}, "unkept.txt", bytes);
         after_unkept = h.app.page_tool;
       }),
       settled(), screenshot(), act([](CanvasHost& h, w::Frame&) {
         if (h.shot) keep_shot(*h.shot, "comment-kept-attachment-light");
       })});
  ASSERT_EQ(failure, "");
  EXPECT_EQ(after_note, comment_tool(cm::CommentTool::Note)) << "the kept tool stays after a note";
  EXPECT_EQ(note_subtype, "Text") << "the new note is selected, not its pop-up";
  EXPECT_EQ(note_text, "Kept note");
  EXPECT_TRUE(attached);
  EXPECT_EQ(after_attach, comment_tool(cm::CommentTool::Attach));
  EXPECT_EQ(attached_subtype, "FileAttachment");
  EXPECT_TRUE(attached_unkept);
  EXPECT_EQ(after_unkept, PageTool::plain(PageTool::Kind::Select))
      << "without the option the attach tool hands back the select tool";
}

}  // namespace comment_tools_window_test
}  // namespace folvex_ui_tests
