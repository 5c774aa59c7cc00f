// The page view's selection keys in whole frames, injected through the input binding: Delete
// removes the selected comment only where the document lets comments change, Escape leaves the
// photographed-page tool through the view's pending request and the snapshot tool at once; a
// click with a tool whose page action is not built yet says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include "folvex/testing/testing.h"
#include "../support/canvas_test_support.h"
#include "../support/frame_test_support.h"
#include "../support/picker_test_support.h"

namespace {

using namespace folvex_ui_tests;
using Kind = folvex_ui::PageTool::Kind;

// One page with two note comments.
std::string two_notes() {
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R 5 0 R] >>"},
      {4, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (first) >>"},
      {5, "<< /Type /Annot /Subtype /Text /Rect [50 50 70 70] /Contents (second) >>"},
  });
}

void press(FrameHarness& h, w::Key key) {
  h.gui.inject(w::InputEvent::key_event(key, true));
  h.gui.inject(w::InputEvent::key_event(key, false));
  for (int i = 0; i < 6; ++i) h.frame();
}

std::vector<std::string> contents(FrameHarness& h) {
  std::vector<std::string> out;
  for (const auto& a : h.app.session.find(h.app.active()->doc)->info.annotations)
    out.push_back(a.contents.value_or(""));
  std::ranges::sort(out);
  return out;
}

TEST(CanvasKeys, DeleteRemovesTheSelectedCommentWhereCommentsMayChange) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "notes.pdf", two_notes());
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  // No right to change comments; opened with the empty user password.
  const auto r = folvex_testing::run_tool({"qpdf", (dir / "notes.pdf").string(), "--encrypt", "",
                                           "owner", "256", "--annotate=n", "--",
                                           (dir / "locked.pdf").string()},
                                          true);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* name : {"notes.pdf", "locked.pdf"}) {
    SCOPED_TRACE(name);
    const bool may = std::string_view(name) == "notes.pdf";
    FrameHarness h;
    RecordingTextures textures;  // the page view is drawn only with a texture maker
    h.app.texture_maker = &textures;
    h.start();
    h.open(dir / name);
    for (int i = 0; i < 4; ++i) h.frame();
    ASSERT_EQ(contents(h), (std::vector<std::string>{"first", "second"}));
    h.app.active()->comments.selection = {{0, 1}};
    press(h, w::Key::Delete);
    if (may) {
      EXPECT_EQ(contents(h), (std::vector<std::string>{"first"}));
      EXPECT_FALSE(h.app.active()->comments.selection);
      EXPECT_FALSE(h.app.queued_edits.contains(h.app.active()->doc.value)) << "applied at once";
    } else {
      EXPECT_EQ(contents(h), (std::vector<std::string>{"first", "second"}));
      EXPECT_TRUE(h.app.active()->comments.selection) << "nothing happened";
    }
  }
}

TEST(CanvasKeys, EscapeLeavesThePhotographedPageTool) {
  FrameHarness h;
  h.start();
  h.open(corpus_file("minimal-1.pdf"));
  h.app.page_tool = folvex_ui::PageTool::plain(Kind::EnhanceCamera);
  auto& view = *h.app.active();
  view.camera = folvex_ui::canvas::CameraCorners{};
  view.camera_review = 0;
  view.selection = {{0, folvex_ui::canvas::Selection::text_range(0, 1)}};
  press(h, w::Key::Escape);
  EXPECT_FALSE(h.app.active()->camera);
  EXPECT_FALSE(h.app.active()->camera_review);
  EXPECT_FALSE(h.app.active()->pending_request) << "carried out";
  EXPECT_EQ(h.app.page_tool.kind, Kind::Select);
  EXPECT_TRUE(h.app.active()->selection) << "the first Escape only leaves the tool";
  press(h, w::Key::Escape);
  EXPECT_FALSE(h.app.active()->selection);
}

TEST(CanvasKeys, EscapeLeavesTheSnapshotToolAndDropsItsRectangle) {
  for (const bool drawing : {false, true}) {
    SCOPED_TRACE(drawing ? "while a rectangle is drawn" : "between rectangles");
    FrameHarness h;
    RecordingTextures textures;  // the page view is drawn only with a texture maker
    h.app.texture_maker = &textures;
    h.start();
    h.open(corpus_file("minimal-1.pdf"));
    h.app.page_tool = folvex_ui::PageTool::plain(Kind::Snapshot);
    for (int i = 0; i < 2; ++i) h.frame();
    if (drawing) h.app.active()->area_drag = folvex_ui::canvas::AreaDrag{0, {300, 300}};
    press(h, w::Key::Escape);
    EXPECT_EQ(h.app.page_tool.kind, Kind::Select);
    EXPECT_FALSE(h.app.active()->area_drag);
  }
}

// A primary click on the first page drawn, at fractions of its width and height (by default its
// middle, where minimal-1.pdf shows nothing).
void click_page(FrameHarness& h, float fx = 0.5f, float fy = 0.5f) {
  const auto& shown = h.app.active()->page_rects;
  ASSERT_FALSE(shown.empty());
  const folvex_ui::canvas::Rect r = shown.front().second;
  click_at(h, {r.x0 + r.width() * fx, r.y0 + r.height() * fy});
}

TEST(CanvasKeys, AClickWithEveryPageToolWorksOnThePageWithoutAToast) {
  using folvex_ui::comments::CommentTool;
  const auto comment = [](CommentTool t) {
    folvex_ui::PageTool tool = folvex_ui::PageTool::plain(Kind::Comment);
    tool.comment = t;
    return tool;
  };
  const std::vector<std::pair<const char*, folvex_ui::PageTool>> tools{
      {"note", comment(CommentTool::Note)},
      {"highlight", comment(CommentTool::Highlight)},
      {"edit text", folvex_ui::PageTool::plain(Kind::EditText)},
      {"select", folvex_ui::PageTool::plain(Kind::Select)},
      {"link", folvex_ui::PageTool::plain(Kind::Link)},
  };
  for (const auto& [name, tool] : tools) {
    SCOPED_TRACE(name);
    FrameHarness h;
    RecordingTextures textures;
    h.app.texture_maker = &textures;
    h.start();
    h.open(corpus_file("minimal-1.pdf"));
    h.app.page_tool = tool;
    for (int i = 0; i < 3; ++i) h.frame();
    h.app.toast.reset();
    click_page(h);
    EXPECT_FALSE(h.app.toast) << "the tool works on the page";
    EXPECT_EQ(h.app.page_tool, tool) << "the tool stays chosen";
  }
}

// The one-page file opened in a harness whose file dialogs the test answers.
std::shared_ptr<HandDialogs> open_with_hand_dialogs(FrameHarness& h, RecordingTextures& textures) {
  h.app.texture_maker = &textures;
  auto dialogs = hand_dialogs(h.app);
  h.start();
  h.open(corpus_file("minimal-1.pdf"));
  return dialogs;
}

// A click in the page's middle with the attach tool, no toast showing before it.
void attach_click(FrameHarness& h) {
  folvex_ui::PageTool attach = folvex_ui::PageTool::plain(Kind::Comment);
  attach.comment = folvex_ui::comments::CommentTool::Attach;
  h.app.page_tool = attach;
  for (int i = 0; i < 3; ++i) h.frame();
  h.app.toast.reset();
  click_page(h);
}

TEST(CanvasKeys, TheAttachToolAsksForAFileAndEmbedsItAtTheClick) {
  FrameHarness h;
  RecordingTextures textures;
  const auto dialogs = open_with_hand_dialogs(h, textures);
  attach_click(h);
  ASSERT_TRUE(dialogs->wait_asked(1));
  EXPECT_EQ(dialogs->asked().front().title, "Attach a file");
  EXPECT_FALSE(h.app.toast) << h.app.toast->text;
  folvex_testing::TempDir dir;
  const auto chosen = dir / "plan.txt";
  folvex_testing::write_file(chosen, "the plan");
  dialogs->answer_paths({chosen});
  ASSERT_TRUE(settle(h.app));
  const auto* record = h.app.session.find(h.app.active()->doc);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->info.attachments.size(), 1u) << toast_text(h.app);
  EXPECT_EQ(record->info.attachments[0].name, "plan.txt");
  EXPECT_EQ(record->info.attachments[0].size, 8u);
  const auto added = std::ranges::find(record->info.annotations, "FileAttachment",
                                       &folvex_render::inspect::Annotation::subtype);
  ASSERT_NE(added, record->info.annotations.end());
  // The icon hangs from the click at the page's middle.
  EXPECT_NEAR(added->rect[0], 306, 1);
  EXPECT_NEAR(added->rect[3], 396, 1);
  EXPECT_EQ(h.app.page_tool.kind, Kind::Select) << "the tool is not kept";
  EXPECT_EQ(h.app.active()->comments.selection,
            (folvex_ui::comments::CommentRef{0, static_cast<std::size_t>(added->index)}));
}

// What the user is told when the chosen file can't become an attachment; the document keeps
// no attachment and no undo step.
TEST(CanvasKeys, TheAttachToolSaysWhyAChosenFileIsNotEmbedded) {
  FrameHarness h;
  RecordingTextures textures;
  const auto dialogs = open_with_hand_dialogs(h, textures);
  folvex_testing::TempDir dir;
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto folder = dir / "sub";
  std::filesystem::create_directory(folder);
  // Sparse, so no gigabyte is written: the size alone is refused.
  const auto huge = dir / "huge.bin";
  folvex_testing::write_file(huge, "");
  std::filesystem::resize_file(huge, (std::uint64_t{1} << 30) + 1);
  struct Case {
    std::filesystem::path chosen;
    std::string reason;
  };
  const Case cases[] = {
      {fifo, "not a regular file"},  // a FIFO would block the window until a writer came
      {folder / "..", "not a regular file"},
      {huge, "the file is larger than 1073741824 bytes"},
      {dir / "gone.txt", "No such file or directory"},
  };
  std::size_t asked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.string());
    attach_click(h);
    ASSERT_TRUE(dialogs->wait_asked(++asked));
    dialogs->answer_paths({c.chosen});
    ASSERT_TRUE(settle(h.app));
    EXPECT_EQ(toast_text(h.app), "Couldn't read " + c.chosen.string() + ": " + c.reason);
    const auto* record = h.app.session.find(h.app.active()->doc);
    EXPECT_TRUE(record->info.attachments.empty());
    EXPECT_EQ(record->changes, 0u);
  }
  // A name that is only white space is refused by the annotation model.
  h.app.toast.reset();
  const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_cos::bytes::Buffer{'d', 'a', 't', 'a'});
  EXPECT_FALSE(h.app.add_attachment_comment(0, {100, 100}, " ", bytes));
  EXPECT_EQ(toast_text(h.app), "Add file attachment failed: the attached file needs a name");
}

}  // namespace
