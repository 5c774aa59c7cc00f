// Files dropped on the window, injected through the input binding: onto Home they open, onto
// the Combine tab they are staged, onto the organiser grid they are inserted as pages once the
// drop position is known or a second of input time has passed.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "folvex/testing/testing.h"
#include "folvex/ui/base/log.h"
#include "../support/frame_test_support.h"

namespace {

using namespace folvex_ui_tests;

// minimal-1.pdf repeated `pages` times, made by qpdf.
std::filesystem::path pages_file(const folvex_testing::TempDir& dir, std::string_view name,
                                 int pages) {
  std::vector<std::string> argv = {"qpdf", "--empty", "--pages"};
  for (int i = 0; i < pages; ++i) argv.push_back(corpus_file("minimal-1.pdf").string());
  argv.push_back("--");
  const auto out = dir / name;
  argv.push_back(out.string());
  const auto run = folvex_testing::run_tool(argv, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return out;
}

// The page count qpdf reads from the document's saved bytes.
int saved_pages(folvex_ui::FolvexApp& app, const folvex_testing::TempDir& dir) {
  auto bytes = app.session.save_bytes(app.active()->doc);
  EXPECT_TRUE(bytes) << bytes.error().message();
  if (!bytes) return -1;
  const auto file = dir / "saved.pdf";
  folvex_testing::write_file(file, std::vector<std::uint8_t>((*bytes)->begin(), (*bytes)->end()));
  const auto run = folvex_testing::run_tool({"qpdf", "--show-npages", file.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return std::atoi(run.output.c_str());
}

void drop(FrameHarness& h, std::vector<std::filesystem::path> files) {
  h.gui.inject(w::InputEvent::dropped_files(std::move(files)));
  h.frame();
}

TEST(FrameDrop, APdfDroppedOnHomeOpensATab) {
  FrameHarness h;
  h.start();
  drop(h, {corpus_file("minimal-1.pdf")});
  ASSERT_TRUE(h.app.active()) << toast_text(h.app);
  EXPECT_EQ(h.app.views.size(), 1u);
}

TEST(FrameDrop, OnTheCombineTabFoldersAndFilesAreStaged) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto pdf = pages_file(dir, "two.pdf", 2);
  FrameHarness h;
  h.app.combine.open = true;
  h.app.combine.current = true;
  h.start();
  drop(h, {dir.path(), pdf});
  // The folder (holding the file) and the file itself: two staging calls, in drop order.
  h.app.combine_settle();
  ASSERT_EQ(h.app.combine_files.size(), 2u) << toast_text(h.app);
  EXPECT_EQ(h.app.combine_files[0].name, "two.pdf");
  EXPECT_EQ(h.app.combine_files[1].name, "two.pdf");
  EXPECT_EQ(h.app.combine_files[0].pages, 2u);
  EXPECT_EQ(h.app.combine.undo.size(), 2u);
  EXPECT_TRUE(h.app.views.empty());
}

struct GridCase {
  std::optional<std::size_t> position;
  std::size_t base_pages;
  std::size_t first_inserted;
};

TEST(FrameDrop, OnTheGridPagesGoInAtTheDropPositionOrAfterTheLastPage) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  for (const GridCase c : {GridCase{std::nullopt, 1, 1}, GridCase{4, 5, 4}}) {
    SCOPED_TRACE(c.base_pages);
    folvex_testing::TempDir dir;
    const auto base = pages_file(dir, "base.pdf", static_cast<int>(c.base_pages));
    const auto three = pages_file(dir, "three.pdf", 3);
    const auto two = pages_file(dir, "two.pdf", 2);
    FrameHarness h;
    h.start();
    h.open(base);
    h.app.active()->organize = true;
    h.app.active()->drop_at = c.position;
    h.gui.set_time(10);
    drop(h, {three, two});
    if (!c.position) {
      // Waiting for the grid's position, for one second of input time.
      ASSERT_TRUE(h.app.grid_drop);
      h.gui.set_time(10.9);
      h.frame();
      ASSERT_TRUE(h.app.grid_drop);
      h.gui.set_time(11.0);
    }
    h.frame();
    EXPECT_FALSE(h.app.grid_drop);
    EXPECT_EQ(h.app.session.find(h.app.active()->doc)->info.pages.size(), c.base_pages + 5)
        << toast_text(h.app);
    EXPECT_EQ(saved_pages(h.app, dir), static_cast<int>(c.base_pages + 5));
    std::vector<std::size_t> selected;
    for (std::size_t p = c.first_inserted; p < c.first_inserted + 5; ++p) selected.push_back(p);
    EXPECT_EQ(h.app.active()->selected_pages, selected);
  }
}

// A dropped file that forbids copying its pages holds every dropped file back until its
// permissions password is given; then they all go in, in the order dropped.
TEST(FrameDrop, AFileThatForbidsCopyingAsksForItsPasswordFirst) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto base = pages_file(dir, "base.pdf", 1);
  const auto two = pages_file(dir, "two.pdf", 2);
  const auto plain = pages_file(dir, "plain.pdf", 3);
  const auto no_copy = dir / "no-copy.pdf";
  const auto run = folvex_testing::run_tool({"qpdf", "--encrypt", "", "owner", "256",
                                             "--extract=n", "--", plain.string(),
                                             no_copy.string()}, true);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  FrameHarness h;
  h.start();
  h.open(base);
  h.app.active()->organize = true;
  h.app.active()->drop_at = 1;
  drop(h, {two, no_copy});
  h.frame();
  ASSERT_TRUE(h.app.owner_prompt);
  ASSERT_TRUE(h.app.owner_prompt->insert);
  EXPECT_EQ(h.app.owner_prompt->name, "no-copy.pdf");
  EXPECT_EQ(toast_text(h.app), folvex_ui::copying_refused);
  EXPECT_EQ(h.app.session.find(h.app.active()->doc)->info.pages.size(), 1u) << "nothing went in";

  h.app.submit_permissions_password("not it");
  ASSERT_TRUE(h.app.owner_prompt);
  EXPECT_EQ(h.app.owner_prompt->message, "Incorrect password. Try again.");
  h.app.submit_permissions_password("owner");
  EXPECT_FALSE(h.app.owner_prompt);
  EXPECT_EQ(saved_pages(h.app, dir), 6) << toast_text(h.app);
}

TEST(FrameDrop, SwitchingTabsWithinTheSecondDropsTheFiles) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto three = pages_file(dir, "three.pdf", 3);
  FrameHarness h;
  h.start();
  h.open(corpus_file("minimal-1.pdf"));
  h.open(pages_file(dir, "other.pdf", 2));
  h.app.active()->organize = true;
  drop(h, {three});
  ASSERT_TRUE(h.app.grid_drop);
  h.app.active_view = 0;
  h.frame();
  EXPECT_FALSE(h.app.grid_drop);
  EXPECT_EQ(toast_text(h.app),
            "The document changed while you were choosing a file, so nothing was changed.");
  for (const auto& view : h.app.views)
    EXPECT_LE(h.app.session.find(view.doc)->info.pages.size(), 2u);
}

// The warnings the interface logged while a test ran.
std::vector<std::string>& logged() {
  static std::vector<std::string> lines;
  return lines;
}

TEST(FrameDrop, EveryFileThatDidNotOpenIsNamedInOneNoticeAndLogged) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto two = pages_file(dir, "two.pdf", 2);
  const auto page = dir / "page.html";
  folvex_testing::write_file(page, "<!DOCTYPE html>\n<html><body><p>Hello</p></body></html>\n");
  logged().clear();
  const auto before = folvex_ui::log::set_warning_sink([](std::string_view, std::string_view line) {
    logged().emplace_back(line);
  });
  FrameHarness h;
  h.start();
  drop(h, {"/nonexistent/gone.pdf", corpus_file("minimal-1.pdf"), page, two});
  folvex_ui::log::set_warning_sink(before);
  EXPECT_EQ(h.app.views.size(), 2u);
  EXPECT_EQ(toast_text(h.app), "Couldn't open 2 files: gone.pdf, page.html");
  ASSERT_EQ(logged().size(), 2u);
  EXPECT_EQ(logged()[0], "Couldn't read gone.pdf: No such file or directory");
  EXPECT_TRUE(logged()[1].starts_with("page.html is not a PDF file (")) << logged()[1];

  // One alone is said in its own words.
  drop(h, {page});
  EXPECT_EQ(toast_text(h.app), "page.html is not a PDF file");

  // Onto the organiser grid the good file's pages go in and the others are named together.
  h.app.active()->organize = true;
  h.app.active()->drop_at = 0;
  drop(h, {"/nonexistent/gone.pdf", page, two});
  h.frame();
  EXPECT_FALSE(h.app.grid_drop);
  EXPECT_EQ(h.app.session.find(h.app.active()->doc)->info.pages.size(), 4u);
  EXPECT_EQ(toast_text(h.app), "Couldn't open 2 files: gone.pdf, page.html");
}

}  // namespace

namespace {

// The rows of the Combine list drawn in the last frame: (file name, top, bottom), from the
// grips, which name their file.
struct DrawnRow {
  std::string name;
  float top, bottom;
};
std::vector<DrawnRow> drawn_rows(const std::vector<w::WidgetNode>& nodes) {
  std::vector<DrawnRow> rows;
  for (const auto& n : nodes)
    if (n.role == w::Role::Button && n.label == "Drag to reorder")
      rows.push_back({n.text, n.rect.min.y, n.rect.max.y});
  return rows;
}

}  // namespace

TEST(FrameDrop, TheCombineListScrolledToTheEndShowsItsLastRowsWhole) {
  // Rows are taller than the bare row by the table's cell padding; were they laid out at the
  // bare height, every row in sight would push the next further down and the last ones would
  // fall below the list, out of reach of its scroll bar.
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto one = pages_file(dir, "one.pdf", 1);
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 80; ++i) {
    files.push_back(dir / fmt::format("f{:02}.pdf", i));
    std::filesystem::copy_file(one, files.back());
  }
  FrameHarness h;
  h.app.combine.open = true;
  h.app.combine.current = true;
  h.app.combine_view = folvex_ui::combine_ui::View::List;
  h.start();
  drop(h, files);
  h.app.combine_settle();
  ASSERT_EQ(h.app.combine_files.size(), 80u) << toast_text(h.app);
  std::vector<w::WidgetNode> nodes;
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) h.frame([&](w::Frame& f) { nodes = f.tree().nodes(); });
  };
  frames(3);
  auto rows = drawn_rows(nodes);
  ASSERT_FALSE(rows.empty());
  // Far more wheel than the list is long, over the list.
  const w::Vec2 over{700, (rows.front().top + rows.front().bottom) / 2};
  h.gui.inject(w::InputEvent::pointer_moved(over));
  for (int i = 0; i < 40; ++i) {
    h.gui.inject(w::InputEvent::wheel({0, -20}, w::WheelUnit::Line));
    frames(1);
  }
  frames(3);
  rows = drawn_rows(nodes);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().name, h.app.combine_files.back().name);
  // The status line sits below the list: the last row ends above it.
  const auto status = std::ranges::find_if(nodes, [](const w::WidgetNode& n) {
    return n.role == w::Role::Label && n.label.starts_with("80 files");
  });
  ASSERT_NE(status, nodes.end());
  EXPECT_LE(rows.back().bottom, status->rect.min.y);
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_NEAR(rows[i].top - rows[i - 1].top, rows[1].top - rows[0].top, 0.5) << rows[i].name;
}
