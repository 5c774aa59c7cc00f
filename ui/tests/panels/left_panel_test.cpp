// The tools pane: what the catalogue rows and item rows say, the stamp palette's data and box,
// whether form preparation is on, and the pane in the frame (rows, detail, back, close, the
// commands its items run, the form preview switch, the redaction buttons, picking stamps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "folvex/ui/app/action_drafts.h"
#include "folvex/ui/panels/left_panel.h"
#include "../support/frame_test_support.h"

namespace {

using namespace folvex_ui_tests;
namespace catalog = folvex_engine::catalog;
namespace panels = folvex_ui::panels;
using folvex_ui::LeftPanel;
using folvex_ui::Mode;
using folvex_ui::PageTool;
using folvex_ui::StandardStamp;

// The lookup can fail, so the key is checked with EXPECT, which lets a function that returns a
// value go on. An unknown key fails the test, and the first catalogue section stands in so that
// callers still hold a valid reference.
const catalog::ToolSection& tool(std::string_view key) {
  const auto* found = catalog::group(key);
  EXPECT_TRUE(found) << key;
  return found ? *found : catalog::SECTIONS[0];
}

// The short list ends at the fourteenth tool and the full one at the twenty-third. Both start with
// the same tool, so expanding adds rows without moving the first. The pane test further down
// relies on these counts for its button indexes.
TEST(ToolCatalogue, ShowsFourteenToolsUntilExpanded) {
  const auto few = panels::shown_tools(false), all = panels::shown_tools(true);
  ASSERT_EQ(few.size(), 14u);
  ASSERT_EQ(all.size(), 23u);
  EXPECT_EQ(few.back().title, "Use a certificate");
  EXPECT_EQ(all.back().title, "AI assistant");
  EXPECT_EQ(few.front().key, all.front().key);
}

// Four functions are checked against one readiness per tool. A Partly tool has a notice but no
// hover text, a Planned tool has both, and Ready and Optional tools have neither.
TEST(ToolCatalogue, WhatThisVersionDoesDecidesTooltipHoverTextAndNotice) {
  struct Case {
    std::string_view key;
    panels::Readiness readiness;
    std::string tooltip;
    std::optional<std::string> hover, notice;
  };
  const std::string partly = "Partly available \u2014 items marked Ready work today";
  const std::string planned = "Not in this version yet \u2014 open to see what it will include";
  const std::vector<Case> cases = {
      // Planned once, but all its items but one work now.
      {"edit", panels::Readiness::Partly, partly, std::nullopt, "Items marked Ready work today."},
      // Word, HTML and RTF work; the other formats are still to come.
      {"export", panels::Readiness::Partly, partly, std::nullopt, "Items marked Ready work today."},
      // Every comment tool works, Cloud included.
      {"comment", panels::Readiness::Ready, "Available", std::nullopt, std::nullopt},
      // Every measuring command works; the geospatial location is still to come.
      {"measure", panels::Readiness::Partly, partly, std::nullopt, "Items marked Ready work today."},
      {"search_index", panels::Readiness::Planned, planned, "Planned",
       "This tool isn't available in this version yet."},
      // The badge wins over any hover text.
      {"ai", panels::Readiness::Optional, "Optional: needs an AI provider you configure",
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(panels::tool_readiness(tool(c.key)), c.readiness);
    EXPECT_EQ(panels::tool_tooltip(tool(c.key)), c.tooltip);
    EXPECT_EQ(panels::tool_hover_text(tool(c.key)), c.hover);
    EXPECT_EQ(panels::planned_notice(tool(c.key)), c.notice);
  }
  EXPECT_EQ(tool("ai").badge, std::optional<std::string_view>("Optional"));
}

// Gathers the section and item texts for the whole catalogue, then scans them for internal
// wording. An item's tooltip must begin with its label and must not contain its id, so a new item
// whose id also appears in its label would fail here.
TEST(ToolCatalogue, NoShownTextNamesAMilestoneOrACommandId) {
  for (const catalog::ToolSection& section : catalog::SECTIONS) {
    std::vector<std::string> shown = {panels::tool_tooltip(section)};
    if (auto hover = panels::tool_hover_text(section)) shown.push_back(*hover);
    if (auto notice = panels::planned_notice(section)) shown.push_back(*notice);
    for (const auto& group : section.groups)
      for (const auto& item : group.items) {
        SCOPED_TRACE(item.id);
        const std::string tip = panels::item_tooltip(item);
        EXPECT_EQ(tip.find(item.id), std::string::npos);
        EXPECT_TRUE(tip.starts_with(item.label)) << tip;
        shown.push_back(tip);
        shown.push_back(panels::item_pill(panels::item_readiness(item),
                                          folvex_ui::theme::Tokens::light()).text);
        // A refusal is never called ready.
        if (!folvex_ui::command_works(item.id))
          EXPECT_NE(panels::item_readiness(item), panels::Readiness::Ready);
      }
    for (const std::string& text : shown) {
      SCOPED_TRACE(text);
      EXPECT_EQ(text.find("milestone"), std::string::npos);
      // Looks for a capital M followed by a digit, as in "M3". Writing the bound as i + 1 < size()
      // keeps an empty text from wrapping around, and the cast is needed because texts may hold
      // UTF-8 bytes, which can be negative as plain char and are not valid input for isdigit.
      for (std::size_t i = 0; i + 1 < text.size(); ++i)
        EXPECT_FALSE(text[i] == 'M' && std::isdigit(static_cast<unsigned char>(text[i + 1])));
    }
  }
}

// The dark tokens show the difference between the pills: Ready must match two fixed colours, while
// Planned and Optional take theirs from the theme. An Optional item's pill reads "AI", not the
// name of its readiness.
TEST(ToolCatalogue, ItemPillsFollowWhatTheItemDoes) {
  const auto t = folvex_ui::theme::Tokens::dark();
  struct Case {
    panels::Readiness readiness;
    std::string text;
    folvex_ui::theme::Color fill, ink;
  };
  const std::vector<Case> cases = {
      // Ready keeps its green in both themes.
      {panels::Readiness::Ready, "Ready", folvex_ui::theme::Color::opaque(0xDDF3E4),
       folvex_ui::theme::Color::opaque(0x1E7B43)},
      {panels::Readiness::Planned, "Planned", t.pressed, t.text_secondary},
      {panels::Readiness::Optional, "AI", t.pressed, t.text_secondary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const panels::Pill pill = panels::item_pill(c.readiness, t);
    EXPECT_EQ(pill.text, c.text);
    EXPECT_EQ(pill.fill, c.fill);
    EXPECT_EQ(pill.ink, c.ink);
  }
}

// Collects, in catalogue order, the labels that listed_item accepts for this section. The key is
// passed along with the item because the choice depends on the section the item is shown in.
std::vector<std::string> listed_labels(std::string_view key) {
  std::vector<std::string> out;
  for (const auto& group : tool(key).groups)
    for (const auto& item : group.items)
      if (panels::listed_item(key, item)) out.emplace_back(item.label);
  return out;
}

// An empty list does not mean an empty section: the stamp and measure sections have all their
// items filtered out of the plain list, while fill_sign keeps six and redact five.
TEST(ToolCatalogue, DetailsLeaveOutWhatTheirOwnBlocksShow) {
  EXPECT_EQ(listed_labels("fill_sign"),
            (std::vector<std::string>{"Add text", "Checkmark", "Cross", "Dot", "Line", "Date"}));
  EXPECT_TRUE(listed_labels("stamp").empty());
  EXPECT_TRUE(listed_labels("measure").empty());
  EXPECT_EQ(listed_labels("redact").size(), 5u);
}

// A count of zero gives an empty text instead of "0 marks", and one takes the singular. A label
// stops 6 points before whatever follows it: 250 - 6 = 244 with something starting at 250, or 300
// - 6 = 294 when only the row's edge limits it.
TEST(ToolCatalogue, RedactionCountAndLabelRoom) {
  EXPECT_EQ(panels::redaction_count_text(0), "");
  EXPECT_EQ(panels::redaction_count_text(1), "1 mark");
  EXPECT_EQ(panels::redaction_count_text(12), "12 marks");
  EXPECT_FLOAT_EQ(panels::label_right(300, 250.0f), 244);
  EXPECT_FLOAT_EQ(panels::label_right(300, std::nullopt), 294);
}

// A mark's row: its page counted from 1 and the text it covers on one line, or "Area".
TEST(ToolCatalogue, RedactionMarkRows) {
  // Pages come in counted from 0, so 11 is shown as 12. Each run of whitespace, line breaks
  // included, becomes one space and the ends are trimmed; a hyphen at a line break stays, giving
  // "con- sectetuer". Contents with nothing but whitespace count as no contents.
  const struct {
    std::uint64_t page;
    std::optional<std::string> contents;
    const char* row;
  } cases[] = {
      {0, "Zebra", "Page 1: Zebra"},
      {11, "con-\nsectetuer", "Page 12: con- sectetuer"},
      {2, " (555)\r\n 123-4567 ", "Page 3: (555) 123-4567"},
      {1, std::nullopt, "Page 2: Area"},
      {1, " \n", "Page 2: Area"},
  };
  for (const auto& c : cases) EXPECT_EQ(panels::redaction_row_text(c.page, c.contents), c.row);
}

// The fields show whole percents while the picture keeps exact fractions. If every field were
// written back, changing one side would turn an untouched 0.125 into 0.13, so only a field that
// differs from what was shown may replace its side.
TEST(PictureCrop, OnlyTheChangedSideTakesItsFieldAndExactFractionsStay) {
  using Sides = std::array<double, 4>;
  using Fields = std::array<float, 4>;
  const Sides eighth{0.125, 0.125, 0.125, 0.125};
  EXPECT_FLOAT_EQ(panels::crop_percent(0.125), 13);  // 12.5 rounds away from zero
  EXPECT_FLOAT_EQ(panels::crop_percent(0.124), 12);
  EXPECT_FLOAT_EQ(panels::crop_percent(0), 0);
  // What the four fields display for a crop of one eighth on each side, used as the starting point
  // of the cases below.
  const Fields shown{13, 13, 13, 13};
  struct Case {
    std::string_view what;
    Sides current;
    Fields after;
    std::optional<Sides> sent;
  };
  const std::vector<Case> cases = {
      {"untouched", eighth, shown, std::nullopt},
      {"one side", eighth, {20, 13, 13, 13}, Sides{0.2, 0.125, 0.125, 0.125}},
      {"two sides", eighth, {20, 13, 0, 13}, Sides{0.2, 0.125, 0, 0.125}},
      // Dragged back to its exact value: nothing differs, nothing is sent.
      {"back to the fraction", eighth, {12.5f, 13, 13, 13}, std::nullopt},
      {"from none", Sides{0, 0, 0, 0}, {0, 0, 45, 0}, Sides{0, 0, 0.45, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The values before the change are derived from the current crop just as the fields show them.
    // In "one side" the first field goes from 13 to 20 and sends 0.2; the others still read 13, so
    // their 0.125 is kept.
    Fields before{};
    for (std::size_t i = 0; i < 4; ++i) before[i] = panels::crop_percent(c.current[i]);
    const auto sent = panels::crop_after_change(c.current, before, c.after);
    // This must be an ASSERT: once both sides agree on having a value, the check below can skip
    // the cases where nothing is sent, and both optionals can be read after it.
    ASSERT_EQ(sent.has_value(), c.sent.has_value());
    if (!sent) continue;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ((*sent)[i], (*c.sent)[i]) << i;
  }
}

TEST(StampPalette, SectionsColoursAndBox) {
  const auto sections = panels::stamp_sections();
  // The lines below index all three sections, so a wrong count has to stop the test here.
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].title, "Dynamic");
  EXPECT_EQ(sections[1].title, "Sign Here");
  EXPECT_EQ(sections[2].title, "Standard Business");
  EXPECT_EQ(sections[0].stamps.size(), 5u);
  EXPECT_EQ(sections[1].stamps.size(), 5u);
  EXPECT_EQ(sections[2].stamps.size(), 12u);
  EXPECT_EQ(sections[0].stamps.front(), StandardStamp::DynApproved);
  EXPECT_EQ(sections[1].stamps.front(), StandardStamp::Accepted);
  EXPECT_EQ(sections[2].stamps.front(), StandardStamp::Approved);
  EXPECT_EQ(sections[2].stamps.back(), StandardStamp::Void);
  // The label is what the stamp shows, not its identity: DynApproved reads "APPROVED", and so does
  // the business stamp Approved, as the picking test below relies on.
  struct Colour {
    StandardStamp kind;
    std::string_view label;
    std::array<std::uint8_t, 3> rgb;
  };
  for (const Colour& c : {Colour{StandardStamp::DynRevised, "REVISED", {25, 76, 178}},
                          Colour{StandardStamp::SignHere, "SIGN HERE", {216, 89, 12}},
                          Colour{StandardStamp::DynApproved, "APPROVED", {33, 140, 33}},
                          Colour{StandardStamp::NotApproved, "NOT APPROVED", {204, 25, 25}}}) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(panels::stamp_look(c.kind).label, c.label);
    EXPECT_EQ(panels::stamp_look(c.kind).colour, c.rgb);
  }
  struct Box {
    float row_width, box_width;
  };
  // 200 points at most; narrower rows keep 8 points free on each side.
  for (const Box& b : {Box{260, 200}, Box{216, 200}, Box{215, 199}, Box{120, 104}, Box{10, 0}}) {
    SCOPED_TRACE(b.row_width);
    // The row starts at (30, 100) and is 38 high. The box begins 8 to the right and 5 down and is
    // 28 high, leaving 5 free below. A row 215 wide gives 215 - 16 = 199, and one 10 wide is held
    // at 0 rather than going to -6.
    const auto box = panels::stamp_box({{30, 100}, {30 + b.row_width, 138}});
    EXPECT_FLOAT_EQ(box.min.x, 38);
    EXPECT_FLOAT_EQ(box.min.y, 105);
    EXPECT_FLOAT_EQ(box.height(), 28);
    EXPECT_FLOAT_EQ(box.width(), b.box_width);
  }
}

// Either of two things turns preparation on: the form tool shown in an open pane, or the AddField
// page tool, even with the pane closed. Preview overrules both. A "form" group remembered while
// the pane is closed does not count.
TEST(FormPreparation, IsOnForTheFormToolOrAFieldToolUnlessPreviewing) {
  struct Case {
    bool left_open;
    std::optional<std::string_view> group;
    PageTool::Kind tool;
    bool preview;
    bool preparing;
  };
  const std::vector<Case> cases = {
      {true, "form", PageTool::Kind::Select, false, true},
      {true, "form", PageTool::Kind::Select, true, false},
      {false, "form", PageTool::Kind::Select, false, false},
      {true, "edit", PageTool::Kind::Select, false, false},
      {false, std::nullopt, PageTool::Kind::AddField, false, true},
      {false, std::nullopt, PageTool::Kind::AddField, true, false},
      {true, "form", PageTool::Kind::AddField, true, false},
  };
  // One app serves every case, so each case must set all four inputs; one left out would carry
  // over from the case before.
  auto app = folvex_ui::FolvexApp::make();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left_open << " " << c.group.value_or("-") << " "
                                      << static_cast<int>(c.tool) << " " << c.preview);
    app.panels.left_open = c.left_open;
    app.left_panel = LeftPanel{c.group};
    app.page_tool = PageTool::plain(c.tool);
    app.form_preview = c.preview;
    EXPECT_EQ(app.is_preparing(), c.preparing);
  }
}

// The real frame with the pane drawn in the docking workspace.
struct Pane : FrameHarness {
  Pane() : FrameHarness({1440, 1200}) { start(); }

  // Draws a whole frame and returns copies of its nodes, so they stay usable after the frame ends.
  // The helpers built on this, pane(), buttons() and in_pane(), therefore each advance the
  // interface by a frame when called.
  std::vector<w::WidgetNode> nodes() {
    std::vector<w::WidgetNode> out;
    frame([&](w::Frame& f) { out = f.tree().nodes(); });
    return out;
  }
  // The pane's nodes: from its close button on, those within the pane's right edge (the
  // document area lies right of it).
  std::vector<w::WidgetNode> pane() {
    auto all = nodes();
    const auto close = std::ranges::find_if(all, [](const w::WidgetNode& n) {
      return n.label == "Close panel" && n.role == w::Role::Button;
    });
    // No close button means the pane is not drawn. The empty result is how the close test
    // recognises a closed pane.
    if (close == all.end()) return {};
    // One point of slack keeps nodes that end level with the close button.
    const float right = close->rect.max.x + 1;
    auto first = close;
    // A detail draws its back arrow before the close button.
    if (first != all.begin() && std::prev(first)->label == "Back to all tools") --first;
    std::vector<w::WidgetNode> out;
    // Nodes drawn before the close button are left out even if they lie in the pane's width, and
    // so are those whose right edge is not beyond x = 0.
    for (auto it = first; it != all.end(); ++it)
      if (it->rect.max.x <= right && it->rect.max.x > 0) out.push_back(*it);
    return out;
  }
  // The labels keep the order of the widget tree, which the tests use as row positions.
  std::vector<std::string> buttons() {
    std::vector<std::string> out;
    for (const auto& n : pane())
      if (n.role == w::Role::Button) out.push_back(n.label);
    return out;
  }
  // Gives the first node with this label. Where a label occurs twice, as "APPROVED" does among the
  // stamps, go through pane() instead.
  std::optional<w::WidgetNode> in_pane(std::string_view label) {
    for (const auto& n : pane())
      if (n.label == label) return n;
    return std::nullopt;
  }
  // Clicks through the widget's id, so no pointer position is involved. The node is looked up in a
  // fresh frame, and two more frames follow to take the click and draw its result. A missing label
  // fails the test but leaves only this helper; the caller carries on.
  void click(std::string_view label) {
    const auto node = in_pane(label);
    ASSERT_TRUE(node) << label;
    gui.inject(w::InputEvent::access(node->id, w::AccessAction::Click));
    frame();
    frame();
  }
};

TEST(LeftPane, CatalogueExpandsAndARowOpensItsDetailWithoutChangingTheMode) {
  Pane p;
  auto rows = p.buttons();
  // The indexes below reach 15: the close button at 0, the fourteen tools at 1 to 14, then "View
  // more".
  ASSERT_GE(rows.size(), 16u);
  EXPECT_EQ(rows[0], "Close panel");  // the catalogue has no back arrow
  EXPECT_EQ(rows[14], "Use a certificate");
  EXPECT_EQ(rows[15], "View more");
  EXPECT_EQ(p.in_pane("Edit a PDF")->text,
            "Partly available \u2014 items marked Ready work today");
  p.click("View more");
  rows = p.buttons();
  // Expanded, the pane holds the close button, 23 tools and "View less": 25 buttons, with the last
  // tool at index 23.
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[23], "AI assistant");
  EXPECT_EQ(rows[24], "View less");
  p.click("View less");
  EXPECT_EQ(p.buttons().size(), 16u);
  // A mode other than AllTools is set first, so that a row click that changed the mode would show.
  p.app.panels.mode = Mode::Edit;
  p.click("Edit a PDF");
  EXPECT_EQ(p.app.left_panel, LeftPanel::tool("edit"));
  EXPECT_EQ(p.app.panels.mode, Mode::Edit);
  const auto notice = p.in_pane("Items marked Ready work today.");
  EXPECT_TRUE(notice);
  const auto rotate = p.in_pane("Rotate pages");
  ASSERT_TRUE(rotate);
  EXPECT_EQ(rotate->text, "Rotate pages");
  // Going back, unlike opening a row, does set the mode: it returns from Edit to AllTools.
  p.click("Back to all tools");
  EXPECT_EQ(p.app.left_panel, LeftPanel::all_tools());
  EXPECT_EQ(p.app.panels.mode, Mode::AllTools);
  // An id the catalogue does not hold falls back to the catalogue.
  p.app.left_panel = LeftPanel::tool("no-such-tool");
  // Drawing the frame is what corrects the unknown id, and the correction is written back to the
  // app's state.
  p.frame();
  EXPECT_EQ(p.app.left_panel, LeftPanel::all_tools());
}

TEST(LeftPane, CloseInEitherViewClosesThePane) {
  for (const LeftPanel view : {LeftPanel::all_tools(), LeftPanel::tool("export")}) {
    SCOPED_TRACE(view.group.value_or("all"));
    Pane p;
    p.app.left_panel = view;
    p.frame();
    p.click("Close panel");
    EXPECT_FALSE(p.app.panels.left_open);
    EXPECT_TRUE(p.pane().empty());
  }
}

// Each case opens the document in a fresh Pane, so commands and toasts cannot leak from one item
// to the next. An item that cannot run must leave the list of executed commands empty and explain
// itself in a toast.
TEST(LeftPane, ItemsRunTheirCommandOrSayTheyAreNotInThisVersion) {
  struct Case {
    std::string_view tool, item;
    std::optional<std::string> executed, toast;
  };
  const std::vector<Case> cases = {
      {"export", "Spreadsheet (.xlsx)", std::nullopt,
       "Spreadsheet (.xlsx) isn't available in this version"},
      {"ai", "Summarize", std::nullopt, "Summarize needs an AI provider (off by default)"},
      // Planned in the catalogue once, and a command now: it runs.
      {"comment", "Cloud", "comment.cloud", std::nullopt},
  };
  folvex_testing::TempDir dir;
  const auto file = copy_of_minimal(dir, "items.pdf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Pane p;
    p.open(file);
    p.app.left_panel = LeftPanel::tool(c.tool);
    p.frame();
    // Clears anything shown while opening the file, so the toast compared below can only come from
    // the click.
    p.app.toast.reset();
    p.click(c.item);
    // Comparing the whole list also catches a command that ran twice.
    if (c.executed) EXPECT_EQ(p.executed, std::vector<std::string>{*c.executed});
    else EXPECT_TRUE(p.executed.empty());
    if (c.toast) EXPECT_EQ(toast_text(p.app), *c.toast);
  }
}

TEST(LeftPane, FormPreviewClearsThePageToolAndEditFieldsKeepsIt) {
  Pane p;
  p.app.left_panel = LeftPanel::tool("form");
  // Both reasons for preparing hold here, the form tool and AddField, so the preview has to
  // overrule the two of them.
  p.app.page_tool = PageTool::plain(PageTool::Kind::AddField);
  p.frame();
  EXPECT_TRUE(p.app.is_preparing());
  p.click("Preview");
  EXPECT_TRUE(p.app.form_preview);
  EXPECT_EQ(p.app.page_tool, PageTool::plain(PageTool::Kind::Select));
  EXPECT_FALSE(p.app.is_preparing());
  // Hand differs from the Select that the preview set, so a reset by "Edit fields" would be
  // noticed.
  p.app.page_tool = PageTool::plain(PageTool::Kind::Hand);
  p.click("Edit fields");
  EXPECT_FALSE(p.app.form_preview);
  EXPECT_EQ(p.app.page_tool, PageTool::plain(PageTool::Kind::Hand));
  EXPECT_TRUE(p.in_pane("Preview"));
}

// Both buttons are drawn even with no marks, since click() fails on a missing label. Pressing them
// must neither run a command nor open a dialog.
TEST(LeftPane, RedactionButtonsDoNothingWithoutMarks) {
  folvex_testing::TempDir dir;
  Pane p;
  p.open(copy_of_minimal(dir, "no-marks.pdf"));
  p.app.left_panel = LeftPanel::tool("redact");
  p.frame();
  EXPECT_FALSE(p.in_pane("1 mark"));
  p.click("Redact all");
  p.click("Clear all");
  EXPECT_TRUE(p.executed.empty());
  EXPECT_FALSE(p.app.dialog);
}

TEST(LeftPane, PickingAStampHighlightsOnlyItsRow) {
  Pane p;
  p.app.left_panel = LeftPanel::tool("stamp");
  // Starts from a page tool that is not Stamp, so no row may be highlighted yet.
  p.app.page_tool.kind = PageTool::Kind::Comment;
  p.frame();
  const auto selected = [&] {
    std::vector<std::pair<std::string, w::Rect>> out;
    for (const auto& n : p.pane())
      if (n.role == w::Role::Button && n.states.selected) out.emplace_back(n.label, n.rect);
    return out;
  };
  EXPECT_TRUE(selected().empty());
  // Two stamps share this label, so they are told apart by order: the Dynamic one is drawn first,
  // the Standard Business one second. Their ids and positions are taken once, before any click, so
  // both must stay the same from frame to frame.
  std::vector<w::WidgetNode> approved;
  for (const auto& n : p.pane())
    if (n.label == "APPROVED") approved.push_back(n);
  ASSERT_EQ(approved.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    p.gui.inject(w::InputEvent::access(approved[k].id, w::AccessAction::Click));
    p.frame();
    p.frame();
    EXPECT_EQ(p.app.page_tool.kind, PageTool::Kind::Stamp);
    EXPECT_EQ(p.app.page_tool.stamp, k == 0 ? StandardStamp::DynApproved : StandardStamp::Approved);
    const auto on = selected();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].first, "APPROVED");
    // The label alone cannot tell which of the two rows is highlighted, so its height in the pane
    // decides.
    EXPECT_FLOAT_EQ(on[0].second.min.y, approved[k].rect.min.y);
  }
  EXPECT_EQ(p.app.left_panel, LeftPanel::tool("stamp"));
  // The highlight follows the page tool, not the last click: with Hand chosen it goes, though the
  // stamp detail stays open. No explicit frame is needed, as selected() draws one.
  p.app.page_tool = PageTool::plain(PageTool::Kind::Hand);
  EXPECT_TRUE(selected().empty());
}

}  // namespace
