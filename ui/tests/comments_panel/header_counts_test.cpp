// The Comments panel's header count and page rows in headless frames over two pages of notes,
// one of them answered: the whole document counts comments with their text replies; hiding an
// author or searching counts what the list keeps in the same way, each page row its cards, and
// two pages with the same count each show their own.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../support/frame_test_support.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/canvas/doc_view.h"

namespace comments_header_counts_test {

namespace w = folvex_platform::window;
using folvex_ui_tests::FrameHarness;

// Page 1: Ann's "alpha" (answered by Bob) and Bob's "beta"; page 2: Ann's "gamma" and "delta".
std::filesystem::path notes_file(const folvex_testing::TempDir& dir) {
  const auto note = [](int page, int x, const char* text, const char* author,
                       const std::string& extra = "") {
    return "<< /Type /Annot /Subtype /Text /P " + std::to_string(page) + " 0 R /Rect [" +
           std::to_string(x) + " 700 " + std::to_string(x + 20) + " 720] /Contents (" + text +
           ") /T (" + author + ") /NM (" + text + ")" + extra + " >>";
  };
  const std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R 7 0 R] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [8 0 R 9 0 R] >>"},
      {5, note(3, 100, "alpha", "Ann")},
      {6, note(3, 100, "reply one", "Bob", " /IRT 5 0 R")},
      {7, note(3, 300, "beta", "Bob")},
      {8, note(4, 100, "gamma", "Ann")},
      {9, note(4, 300, "delta", "Ann")}};
  const auto path = dir / "notes.pdf";
  folvex_testing::write_file(path, folvex_testing::pdf_with_objects(objects));
  return path;
}

struct Counts {
  std::string header;
  std::map<std::string, std::string> pages;  // "Page 1" → its row's count
  bool operator==(const Counts&) const = default;
  friend void PrintTo(const Counts& c, std::ostream* os) {
    *os << c.header;
    for (const auto& [page, n] : c.pages) *os << " | " << page << ": " << n;
  }
};

class CommentHeaderCounts : public ::testing::Test {
 protected:
  void SetUp() override {
    h.start();
    h.open(notes_file(dir));
    h.app.choose_right_panel(folvex_ui::RightPanel::Comments);
    h.frame();
  }
  // The header's count follows the title; a page row's count follows its "Page {n}".
  Counts shown() {
    Counts out;
    h.frame([&](w::Frame& f) {
      std::vector<std::string> labels;
      for (const auto& n : f.tree().nodes())
        if (n.role == w::Role::Label) labels.push_back(n.label);
      for (std::size_t i = 0; i + 1 < labels.size(); ++i) {
        if (labels[i] == "Comments" && out.header.empty()) out.header = labels[i + 1];
        if (labels[i].starts_with("Page ")) out.pages[labels[i]] = labels[i + 1];
      }
    });
    return out;
  }
  folvex_testing::TempDir dir;
  FrameHarness h;
};

TEST_F(CommentHeaderCounts, FollowTheAuthorFilterAndTheSearchInTheSameUnits) {
  auto& comments = h.app.active()->comments;
  EXPECT_EQ(shown(), (Counts{"5", {{"Page 1", "2"}, {"Page 2", "2"}}}));
  // Bob hidden: his card goes, his reply stays in the card it answers.
  comments.hidden_authors = {"Bob"};
  EXPECT_EQ(shown(), (Counts{"4", {{"Page 1", "1"}, {"Page 2", "2"}}}));
  // An author nobody is: the same counts as without a filter.
  comments.hidden_authors = {"Nobody"};
  EXPECT_EQ(shown(), (Counts{"5", {{"Page 1", "2"}, {"Page 2", "2"}}}));
  comments.hidden_authors.clear();
  comments.search = "gam";
  EXPECT_EQ(shown(), (Counts{"1", {{"Page 2", "1"}}}));
}

}  // namespace comments_header_counts_test
