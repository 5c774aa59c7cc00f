// The Create Custom Stamp dialog in the frame: the proposed name and category, the categories'
// list copying one into the field, OK waiting for a name that is not blank and trimming it,
// Cancel adding nothing, and OK making the new stamp the page tool.
#include <gtest/gtest.h>

#include "../support/frame_test_support.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/stamps_ui/custom_stamp.h"

namespace {

using namespace folvex_ui_tests;
namespace su = folvex_ui::stamps_ui;
using folvex_cos::bytes::Buffer;

// Runs the application in a frame harness and keeps a copy of the widgets last drawn. The tests
// look widgets up in that copy, so after changing the application directly they must call frames()
// before they look; open and act do so themselves.
struct StampDialog {
  FrameHarness h;
  std::vector<w::WidgetNode> nodes;

  StampDialog() { h.start(); }
  void frames(int n = 2) {
    for (int i = 0; i < n; ++i)
      h.frame([&](w::Frame &f) { nodes = f.tree().nodes(); });
  }
  // Searches from the end, so of several widgets with the same label and role the one added last
  // wins. The pointer goes into nodes and is stale after the next frames(), which replaces them.
  const w::WidgetNode *find(std::string_view label, w::Role role) const {
    for (auto n = nodes.rbegin(); n != nodes.rend(); ++n)
      if (n->label == label && n->role == role)
        return &*n;
    return nullptr;
  }
  // The event carries the id of the widget as last drawn, so the widget must be in the current
  // nodes. A missing one ends only this function and not the calling test, which runs on with the
  // failure recorded.
  void act(std::string_view label, w::Role role, w::AccessAction action, std::string text = {}) {
    const auto *node = find(label, role);
    ASSERT_TRUE(node) << "no widget " << label;
    auto event = w::InputEvent::access(node->id, action, 0);
    event.text = std::move(text);
    h.gui.inject(std::move(event));
    frames();
  }
  void open(std::string file) {
    // A file that makes a stamp, whatever the name says.
    const std::string pdf = folvex_testing::pdf_with_objects(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
         {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 50 50] >>"}});
    h.app.start_custom_stamp(std::move(file), std::make_shared<const Buffer>(pdf.begin(), pdf.end()));
    frames();
  }
};

TEST(CreateStampDialog, OkWaitsForANameAndCancelAddsNothing) {
  StampDialog d;
  // Nothing stands before the ending in ".png", so the proposed name is empty and OK starts out
  // disabled.
  d.open(".png");
  ASSERT_TRUE(d.find("Create Custom Stamp", w::Role::Label));
  ASSERT_TRUE(d.find("From .png", w::Role::Label));
  EXPECT_EQ(d.find("Category:", w::Role::TextInput)->text, "My stamps");
  EXPECT_EQ(d.find("Name:", w::Role::TextInput)->text, "");
  EXPECT_TRUE(d.find("OK", w::Role::Button)->states.disabled);
  // No stamps yet: no list of categories.
  EXPECT_FALSE(d.find("Existing categories", w::Role::Button));
  // Two spaces are not blank by length, yet they must not enable OK.
  d.act("Name:", w::Role::TextInput, w::AccessAction::SetValue, "  ");
  EXPECT_TRUE(d.find("OK", w::Role::Button)->states.disabled);
  d.act("Name:", w::Role::TextInput, w::AccessAction::SetValue, " Seal ");
  EXPECT_FALSE(d.find("OK", w::Role::Button)->states.disabled);
  d.act("Cancel", w::Role::Button, w::AccessAction::Click);
  EXPECT_FALSE(d.h.app.dialog);
  EXPECT_TRUE(d.h.app.custom_stamps.empty());

  d.open("seal.png");
  // The file name already proposes "seal". The typed name differs in its capital and its outer
  // spaces, so the "Seal" expected below proves both that the field was used and that it was
  // trimmed.
  d.act("Name:", w::Role::TextInput, w::AccessAction::SetValue, " Seal ");
  d.act("OK", w::Role::Button, w::AccessAction::Click);
  EXPECT_FALSE(d.h.app.dialog);
  ASSERT_EQ(d.h.app.custom_stamps.size(), 1u);
  EXPECT_EQ(d.h.app.custom_stamps[0].name, "Seal");
  EXPECT_EQ(d.h.app.custom_stamps[0].category, "My stamps");
  EXPECT_EQ(d.h.app.custom_stamps[0].file, "seal.png");
  EXPECT_EQ(d.h.app.page_tool.kind, folvex_ui::PageTool::Kind::CustomStamp);
  // The tool names its stamp by position in custom_stamps, so the first stamp is 0.
  EXPECT_EQ(d.h.app.page_tool.custom_stamp, 0u);
}

TEST(CreateStampDialog, TheCategoriesListCopiesOneIntoTheField) {
  StampDialog d;
  // A single byte makes no usable stamp. These entries go straight into the list, past the check
  // that start_custom_stamp makes, and only their categories matter here.
  const auto data = std::make_shared<const Buffer>(Buffer{1});
  for (const char *c : {"B", "A", "B"})
    d.h.app.custom_stamps.push_back(su::CustomStamp::make(c, "n", "n.pdf", 0, data));
  d.open("logo.final.png");
  EXPECT_EQ(d.find("Category:", w::Role::TextInput)->text, "B"); // the last stamp's
  // Only the last ending is dropped, so the inner dot of "logo.final.png" stays.
  EXPECT_EQ(d.find("Name:", w::Role::TextInput)->text, "logo.final");
  d.act("Existing categories", w::Role::Button, w::AccessAction::Click);
  std::vector<std::string> offered;
  for (const auto &n : d.nodes)
    if (n.role == w::Role::MenuItem)
      offered.push_back(n.label);
  // The stamps were added as B, A, B: the list shows each category once and sorted, not in the
  // order of adding.
  EXPECT_EQ(offered, (std::vector<std::string>{"A", "B"}));
  d.act("A", w::Role::MenuItem, w::AccessAction::Click);
  // Choosing an entry replaces the "B" proposed in the field instead of adding to it.
  EXPECT_EQ(d.find("Category:", w::Role::TextInput)->text, "A");
}

} // namespace
