// The optimiser's progress notice in whole frames: drawn only while there is one, Cancel asked
// once and then withdrawn, and the toast lifted above it.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "../support/frame_test_support.h"

namespace {

using namespace folvex_ui_tests;

TEST(FrameProgress, TheNoticeShowsWhileThereIsOneAndCancelIsAskedOnce) {
  FrameHarness h({1000, 700});
  h.start();
  h.frame([](w::Frame& f) { EXPECT_EQ(f.tree().find_label("Optimizing…"), nullptr); });

  // A job's record at its second image of four, with no thread behind it.
  using folvex_ui::optimize_ui::OptimizeProgress;
  auto record = std::make_shared<folvex_ui::JobRecord<OptimizeProgress>>();
  record->with([](OptimizeProgress& p) {
    p.stage = {folvex_engine::optimizer::OptimizeStage::Kind::Image, 1, 4};
  });
  h.app.optimization = folvex_ui::FolvexApp::Optimization{record, {}, false};
  w::WidgetId cancel = 0;
  h.frame([&](w::Frame& f) {
    EXPECT_NE(f.tree().find_label("Optimizing… image 2 of 4"), nullptr);
    const auto* button = f.tree().find_label("Cancel");
    ASSERT_NE(button, nullptr);
    cancel = button->id;
  });
  h.frame();  // an area that sizes itself takes its place in its second frame
  ImGuiWindow* notice = ImGui::FindWindowByName("##folvex_progress");
  ASSERT_NE(notice, nullptr);
  // Bottom centre of the window, 28 points above its edge.
  EXPECT_NEAR(notice->Pos.x + notice->Size.x / 2, 500, 1);
  EXPECT_NEAR(700 - (notice->Pos.y + notice->Size.y), 28, 0.5);

  w::InputEvent click;
  click.kind = w::InputEvent::Kind::Access;
  click.action = w::AccessAction::Click;
  click.target = cancel;
  h.gui.inject(click);
  h.frame();
  h.frame();
  EXPECT_TRUE(record->with([](OptimizeProgress& p) { return p.cancel_requested; }).value_or(false));
  ASSERT_TRUE(h.app.optimize_notice);
  EXPECT_EQ(h.app.optimize_notice->text, "Cancelling…");
  EXPECT_FALSE(h.app.optimize_notice->cancellable);
  h.frame([](w::Frame& f) { EXPECT_EQ(f.tree().find_label("Cancel"), nullptr); });

  // A toast sits above the notice while both show, and drops back once the job has ended.
  h.app.notify_error("Saved");
  h.frame();
  h.frame();
  ImGuiWindow* toast = ImGui::FindWindowByName("##folvex_toast");
  ASSERT_NE(toast, nullptr);
  EXPECT_GT(700 - (toast->Pos.y + toast->Size.y), 28 + 30);
  h.app.optimization.reset();
  h.app.optimize_notice.reset();
  h.frame();
  h.frame();
  EXPECT_NEAR(700 - (toast->Pos.y + toast->Size.y), 28, 0.5);
}

}  // namespace
