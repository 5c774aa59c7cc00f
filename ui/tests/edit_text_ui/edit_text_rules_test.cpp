// The in-place tool's rules: which line a point grabs, the look of a page font, the line
// editor's edit and field, the image drags and menu, page-space boxes on a corpus file checked
// against pdftotext's word boxes, and the pages' lists kept within their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/edit/objects.h"
#include "folvex/edit/paragraphs.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/edit_text_ui/image_rules.h"
#include "folvex/ui/edit_text_ui/inplace_view.h"
#include "folvex/ui/edit_text_ui/line_editor.h"
#include "folvex/ui/edit_text_ui/line_rules.h"

namespace edit_text_rules_test {
namespace {

namespace et = folvex_ui::edit_text_ui;
using folvex_ui::canvas::PageXform;
using folvex_ui::canvas::Rect;
using folvex_ui::canvas::Vec2;

// These tests call the in-place tool's rules directly on hand-made boxes, colours and text blocks,
// mostly as tables of inputs and wanted values. The line editor goes through a cycle: open_line
// builds it from a block, changes() compares it with the values last applied, and applied() makes
// the present values the new base. The later tests start from PDF bytes, either a corpus file or a
// small document built by text_page and read by parsed, with pdftotext as a second reader. Screen
// boxes run y downwards and user-space boxes run it upwards, so the two must not be mixed.
TEST(GrabAt, FindsTheTopmostLineAndItsEdges) {
  // Box 0 from 100 to 200 across, 100 to 120 down; box 1 overlaps it; box 2 is 16 wide.
  const std::vector<Rect> boxes{{100, 100, 200, 120}, {150, 110, 250, 130}, {400, 100, 416, 120}};
  struct Case {
    const char* what;
    bool handles;
    float x, y;
    et::Grab want;
  };
  // With handles on, an edge reaches 6 outside the box, both sideways and above: x 95 is 5 left of
  // box 0 and grabs it, x 93 is 7 left and does not. Inside a narrow box the edge zone shrinks so
  // that a body remains: in box 2, which starts at 400, x 404 is still the left edge and x 405 is
  // already the body.
  const Case cases[] = {
      {"overlap: the later line", false, 175, 115, {1, et::part_body}},
      {"inside the first only", false, 120, 105, {0, et::part_body}},
      {"edges count as inside", false, 100, 100, {0, et::part_body}},
      {"5 left of the left edge", true, 95, 105, {0, et::part_left}},
      {"7 left of the left edge", true, 93, 105, {0, et::part_none}},
      {"5 past the right edge", true, 255, 125, {1, et::part_right}},
      {"6 above the band", true, 95, 94, {0, et::part_left}},
      {"7 above the band", true, 95, 93, {0, et::part_none}},
      {"no handles: beside the edge is nothing", false, 95, 105, {0, et::part_none}},
      {"16 wide: its centre is the body", true, 408, 110, {2, et::part_body}},
      {"16 wide: 4 inside is the edge", true, 404, 110, {2, et::part_left}},
      {"16 wide: 5 inside is the body", true, 405, 110, {2, et::part_body}},
      {"nothing under the point", true, 300, 300, {0, et::part_none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const et::Grab got = et::grab_at(boxes, c.handles, c.x, c.y);
    EXPECT_EQ(got.part, c.want.part);
    // The index is compared only when something was grabbed; in the rows that want part_none the 0
    // is filler, and callers should look at the part first.
    if (c.want.part != et::part_none) EXPECT_EQ(got.index, c.want.index);
  }
}

TEST(LookOf, MapsPageFontsToTheStandardFamilies) {
  using folvex_edit::added::Family;
  struct Case {
    const char* name;
    Family family;
    bool bold, italic;
  };
  // The names cover the ways a style is spelled: Semibold and Black count as bold, Oblique and
  // Slanted as italic. A name that contains several family hints depends on the order of the
  // checks, so a new hint needs a row here that shows which one wins.
  const Case cases[] = {
      {"Arial-BoldMT", Family::Helvetica, true, false},
      {"TimesNewRomanPS-ItalicMT", Family::Times, false, true},
      {"CourierNewPSMT", Family::Courier, false, false},
      {"Georgia", Family::Times, false, false},
      {"Menlo-Regular", Family::Courier, false, false},
      {"SegoeUI-Semibold", Family::Helvetica, true, false},
      {"ABCDEF+Frutiger", Family::Helvetica, false, false},
      {"DejaVuSansMono-Oblique", Family::Courier, false, true},  // mono before sans
      {"PTSansSerif", Family::Helvetica, false, false},           // sans before serif
      {"Minion-BlackSlanted", Family::Helvetica, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both flags are false here, so whatever bold or italic comes back was read from the name
    // alone.
    const auto face = et::face_of(c.name, false, false);
    EXPECT_EQ(face.family, c.family);
    EXPECT_EQ(face.bold, c.bold);
    EXPECT_EQ(face.italic, c.italic);
  }
  // The line's own flags count even when the name says nothing.
  EXPECT_EQ(et::face_of("Helvetica", true, true),
            (folvex_edit::added::FamilyStyle{Family::Helvetica, true, true}));
  folvex_edit::text::TextBlock block;
  block.base_font = "Helvetica";
  block.color = {0.2, 0.4, 0.6};
  // Sizes are compared as text with one decimal, so 11.96 must show as 12.0 and 10.05 as 10.1; the
  // test does not depend on how many digits look_of keeps beyond that.
  for (const auto& [size, shown] : {std::pair{11.96, "12.0"}, {10.04, "10.0"}, {10.05, "10.1"}}) {
    block.size = size;
    const et::LineLook look = et::look_of(block);
    EXPECT_EQ(fmt::format("{:.1f}", look.size), shown) << size;
    EXPECT_EQ(look.color, block.color);
    EXPECT_EQ(look.align, 0);
  }
}

// Builds a block with just the fields the line editor needs. The entries in lines stay
// default-made because their number is what matters: one line gives an editor with multi_line off.
// The box is 100 wide and 12 high in user space.
folvex_edit::text::TextBlock paragraph(std::string text, std::size_t lines) {
  folvex_edit::text::TextBlock b;
  b.text = std::move(text);
  b.base_font = "Helvetica";
  b.size = 10;
  b.bbox = {72, 700, 172, 712};
  b.lines.resize(lines);
  return b;
}

// One editor is carried through three rounds, and each round relies on the applied() before it.
// Without that call the next changes() would still report the earlier differences, and the checks
// for unset fields would no longer isolate one change.
TEST(LineEditor, SendsOnlyWhatDiffersFromTheAppliedValues) {
  et::LineEditor e = et::open_line(paragraph("Hello", 1), 2, 3, {0, 0, 204, 16});
  EXPECT_FALSE(e.changes()) << "an untouched editor sends nothing";
  EXPECT_FALSE(e.multi_line);
  e.line_spacing = 0;  // the line's own spacing is never written
  EXPECT_FALSE(e.changes());
  e.char_spacing = 2;
  // The page and paragraph given to open_line come back with the change so that it can find its
  // target. The text is sent even though only the spacing differs, while style fields that did not
  // change, such as the size, stay unset.
  auto first = e.changes();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->page, 2u);
  EXPECT_EQ(first->paragraph, 3u);
  EXPECT_EQ(first->text, "Hello");
  EXPECT_EQ(first->style.char_spacing, 2.0);
  EXPECT_FALSE(first->style.size);
  // applied() takes the current values as the new base and asks for the keyboard focus again, so
  // the very next changes() is empty although the spacing still differs from the one the block was
  // opened with.
  e.applied();
  EXPECT_TRUE(e.focus);
  EXPECT_FALSE(e.changes());
  // Zero must travel as a real value here. If it were treated as "nothing set", the 2 already
  // written to the page would stay and the user could not undo the spacing.
  e.char_spacing = 0;
  const auto back = e.changes();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->style.char_spacing, 0.0) << "spacing set back to 0 after 2 was applied";
  e.applied();
  // The face travels whole: bold alone sends family, bold and italic together.
  e.look.face.bold = true;
  e.look.size = 18;
  e.text = "Hello there";
  const auto look = e.changes();
  ASSERT_TRUE(look);
  EXPECT_EQ(look->style.face, (folvex_edit::added::FamilyStyle{folvex_edit::added::Family::Helvetica, true, false}));
  EXPECT_EQ(look->style.size, 18.0);
  EXPECT_EQ(look->text, "Hello there");
  // Colour and underline were left alone, so they stay unset even when face, size and text change
  // in the same round.
  EXPECT_FALSE(look->style.color);
  EXPECT_FALSE(look->style.underline);
}

// The size is scaled by the grown width over the user width and then held between 8 and 72. For
// example 10 * 200 / 100 gives 20, 10 * 1000 / 100 gives 100 and is cut to 72, and 10 * 20 / 100
// gives 2 and is raised to 8. A user width of 0 counts as 1, so 10 * 50 / 1 is 500 and ends at 72
// instead of dividing by zero.
TEST(LineEditor, FieldFontFollowsTheZoomWithinItsBounds) {
  struct Case {
    float grown_width;
    double user_width, size;
    float want;
  };
  const Case cases[] = {
      {200, 100, 10, 20},      // twice the page's size on the screen
      {1000, 100, 10, 72},     // held at 72
      {20, 100, 10, 8},        // held at 8
      {50, 0, 10, 72},         // no width: one point a point at least
      {0, 100, 10, 8},         // nothing on the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.grown_width << " on " << c.user_width);
    EXPECT_FLOAT_EQ(et::field_font_size(c.grown_width, c.user_width, c.size), c.want);
  }
  // One line reaches to 6 before the nearer right edge, never narrower than its box.
  EXPECT_FLOAT_EQ(et::field_width_limit({100, 0, 200, 10}, false, 600, 500), 394);
  // The nearer edge is now 150, which leaves 150 - 6 - 100 = 44; that is less than the box itself,
  // so the box's own width of 100 is the limit.
  EXPECT_FLOAT_EQ(et::field_width_limit({100, 0, 200, 10}, false, 150, 500), 100);
  // With several lines the field keeps the width of its box, however much room there is to the
  // right, so that 600 and 500 play no part.
  EXPECT_FLOAT_EQ(et::field_width_limit({100, 0, 200, 10}, true, 600, 500), 100);
  // The last argument is the widest line. 30 + 8 is only 38, so the floor of 120 applies; 900 + 8
  // would pass the limit of 400 and is cut to it.
  EXPECT_FLOAT_EQ(et::field_width(60, 400, 30), 120) << "never below 120";
  EXPECT_FLOAT_EQ(et::field_width(60, 400, 200), 208) << "the widest line and 8";
  EXPECT_FLOAT_EQ(et::field_width(60, 400, 900), 400) << "never past the limit";
}

// The background is white or a dark grey, whichever stands out more from the text. Mid grey is the
// close call: 3.95 beats 3.83 by little, so a small change to the dark grey or to the contrast
// formula can flip that row.
TEST(LineEditor, BackgroundGivesTheTextTheHigherContrast) {
  struct Case {
    std::array<double, 3> colour;
    bool white;
  };
  const Case cases[] = {
      {{0, 0, 0}, true},
      {{1, 1, 1}, false},
      {{128 / 255.0, 128 / 255.0, 128 / 255.0}, true},  // 3.95 against white, 3.83 against grey
      {{1, 1, 0}, false},                               // yellow reads on the dark grey
      {{0, 0, 1}, true},
      {{-1, 2, 0.5}, false},                            // clamped to (0, 255, 128)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colour[0] << " " << c.colour[1] << " " << c.colour[2]);
    // The colour goes through colour_bytes first, so out-of-range components are clamped before
    // the contrast is measured, and the choice is made on the bytes rather than on the raw
    // fractions.
    EXPECT_EQ(et::white_background(et::colour_bytes(c.colour)), c.white);
  }
  // Components are rounded to the nearest byte: 0.5 * 255 is 127.5 and becomes 128, 0.499 * 255 is
  // about 127.2 and becomes 127. Cutting off the fraction would give 127 for both.
  EXPECT_EQ(et::colour_bytes({0.5, 0.499, 1}), (std::array<std::uint8_t, 3>{128, 127, 255}));
}

// Corners are numbered 0 top left, 1 top right, 2 bottom left and 3 bottom right. A press must be
// less than 8 away: 107.9 still takes corner 0 of the image at 100, and 108 takes none.
TEST(ImageRules, CornersScalingAndParagraphEdges) {
  const Rect image{100, 100, 200, 150};
  struct CornerCase {
    Vec2 press;
    std::optional<std::size_t> want;
  };
  const CornerCase corner_cases[] = {
      {{107.9f, 100}, 0}, {{108, 100}, std::nullopt}, {{200, 142.1f}, 3},
      {{195, 105}, 1},    {{150, 125}, std::nullopt}, {{100, 150}, 2},
  };
  for (const auto& c : corner_cases) {
    SCOPED_TRACE(testing::Message() << c.press.x << "," << c.press.y);
    EXPECT_EQ(et::corner_near(image, c.press), c.want);
  }
  EXPECT_EQ(et::opposite_corner(image, 0), (Vec2{200, 150}));
  struct SizeCase {
    const char* what;
    Vec2 pointer;
    Rect want;
  };
  const Vec2 anchor{200, 150};  // the top-left corner was grabbed
  // The scale is the larger of the two shares of the original size, so the proportions hold. For
  // the pointer (180, 50) the width share is 20 / 100 = 0.2 and the height share 100 / 50 = 2, so
  // the image becomes 200 by 100 and still ends at the anchor. The scale never falls below 5 %,
  // which makes 100 by 50 into 5 by 2.5 when the pointer sits on the anchor.
  const SizeCase size_cases[] = {
      {"half the size", {150, 125}, {150, 125, 200, 150}},
      {"the larger share wins", {180, 50}, {0, 50, 200, 150}},
      {"at the anchor: 5 %", {200, 150}, {200, 150, 205, 152.5f}},
      {"past the anchor it grows on the other side", {300, 250}, {200, 150, 400, 250}},
  };
  for (const auto& c : size_cases) {
    SCOPED_TRACE(c.what);
    const Rect got = et::resized(image, anchor, c.pointer);
    // The tolerance allows for float rounding in the scaling; the boxes wanted here are exact
    // results.
    EXPECT_NEAR(got.x0, c.want.x0, 1e-3);
    EXPECT_NEAR(got.y0, c.want.y0, 1e-3);
    EXPECT_NEAR(got.x1, c.want.x1, 1e-3);
    EXPECT_NEAR(got.y1, c.want.y1, 1e-3);
  }
  // Only the difference between the two points counts, so the press need not lie on the image:
  // both corners shift by (10, -5) and the size stays the same.
  EXPECT_EQ(et::moved(image, {0, 0}, {10, -5}), (Rect{110, 95, 210, 145}));
  const Rect block{100, 100, 200, 120};
  // A side edge follows the horizontal movement but stops 12 short of the opposite edge. Dragging
  // the left edge by 150 would put it at 250, beyond the right edge at 200, so it stops at 188.
  EXPECT_EQ(et::dragged_block(block, et::BlockGrab::Left, {100, 110}, {250, 110}),
            (Rect{188, 100, 200, 120}));
  EXPECT_EQ(et::dragged_block(block, et::BlockGrab::Right, {200, 110}, {0, 300}),
            (Rect{100, 100, 112, 120}));
  // Vertical movement is ignored: the pointer drops by 190, yet only the right edge moves, by 30.
  EXPECT_EQ(et::dragged_block(block, et::BlockGrab::Right, {200, 110}, {230, 300}),
            (Rect{100, 100, 230, 120}));
}

TEST(ImageRules, MenuEntriesAndTheSavedName) {
  for (const bool bitmap : {true, false}) {
    SCOPED_TRACE(bitmap ? "bitmap" : "form");
    std::vector<std::string> labels;
    for (const auto& e : et::image_menu(bitmap)) {
      labels.emplace_back(e.label);
      // Replace and Save need a bitmap to work on. For a form these two entries are disabled but
      // stay listed, so both kinds of image show the same seven labels in the same order.
      const bool needs_bitmap =
          e.action == et::ImageAction::Replace || e.action == et::ImageAction::Save;
      EXPECT_EQ(e.enabled, bitmap || !needs_bitmap) << e.label;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Rotate Clockwise", "Rotate Counterclockwise",
                                                "Flip Horizontal", "Flip Vertical",
                                                "Replace Image…", "Save Image As…", "Delete"}));
  }
  // Page and image indexes count from 0 and the name counts from 1, so page index 1 and image
  // index 2 give "page 2 #3".
  EXPECT_EQ(et::image_file_name(1, 2, "png"), "Image page 2 #3.png");
  EXPECT_EQ(et::image_file_name(0, 0, "jpg"), "Image page 1 #1.jpg");
}

// The word boxes pdftotext reports, in the page as shown (top-left origin, y down).
struct Word {
  std::string text;
  double x0, y0, x1, y1;
};

// Runs pdftotext with its output on stdout and picks out each word with a regular expression. The
// four numbers are groups 1 to 4 and the text is group 5, which is why the text is taken first
// when a Word is filled. A failed run is reported here but still returns a list, so callers check
// its length before they index it.
std::vector<Word> shown_words(const std::string& path) {
  const auto run = folvex_testing::run_tool({"pdftotext", "-bbox", path, "-"});
  EXPECT_EQ(run.exit_code, 0);
  std::vector<Word> out;
  const std::regex word(
      R"re(xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)<)re");
  // The iterator keeps pointing into run.output and at the regex, so both must be named objects
  // that outlive the loop.
  for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), word);
       it != std::sregex_iterator(); ++it)
    out.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                   std::stod((*it)[4])});
  return out;
}

TEST(UserBox, TurnedCorpusPageMapsLikeTheOutsideReader) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  const auto path = folvex_testing::corpus_dir() / "qpdf/minimal-rotated.pdf";
  const auto words = shown_words(path.string());
  ASSERT_EQ(words.size(), 1u);
  folvex_engine::Session session;
  const auto bytes = folvex_testing::read_file(path);
  auto id = session.open("minimal-rotated.pdf", std::nullopt,
                         std::make_shared<const folvex_cos::bytes::Buffer>(bytes), std::nullopt);
  ASSERT_TRUE(id);
  const auto* doc = session.find(*id);
  ASSERT_NE(doc, nullptr);
  const auto& info = doc->info.pages.at(0);
  // The case depends on the page really being turned. On an upright page a mapping that forgot the
  // rotation would pass as well.
  ASSERT_EQ(info.rotation, 180);
  const auto blocks = doc->text_blocks(0);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].text, words[0].text);
  // The page drawn at twice its size: pdftotext's shown box, scaled onto the screen, lands on
  // the paragraph's own user-space box. The two readers measure glyphs differently (advances
  // against ink, ascent and descent), a few points at most; a wrong turn is off by hundreds.
  const PageXform drawn{{40, 30, 40 + 2 * info.view_width, 30 + 2 * info.view_height},
                        {info.view_width, info.view_height}, 0};
  const Word& w = words[0];
  const Rect screen{static_cast<float>(40 + 2 * w.x0), static_cast<float>(30 + 2 * w.y0),
                    static_cast<float>(40 + 2 * w.x1), static_cast<float>(30 + 2 * w.y1)};
  const auto box = et::user_box(drawn, doc->info.pages, 0, screen);
  ASSERT_TRUE(box);
  // The box is in user space in the order left, bottom, right, top. With a half turn the left side
  // on the screen is the right side of the page, so the mapping has to put the edges back in
  // order.
  const auto& want = blocks[0].bbox;
  EXPECT_NEAR((*box)[0], want[0], 1.0);
  EXPECT_NEAR((*box)[2], want[2], 4.0);
  EXPECT_NEAR((*box)[1], want[1], 6.0);
  EXPECT_NEAR((*box)[3], want[3], 6.0);
  // In every view turn, the page's own screen rectangle of the box maps back to the box.
  for (const std::uint16_t turn : {0, 90, 180, 270}) {
    SCOPED_TRACE(turn);
    // A quarter turn of the view swaps the sides of the page on the screen. The rectangle must
    // take the swapped lengths while the page size passed next to it stays as it was; otherwise
    // the scale would differ between the two directions.
    const bool across = turn % 180 == 90;
    const float vw = across ? info.view_height : info.view_width;
    const float vh = across ? info.view_width : info.view_height;
    const PageXform turned{{10, 20, 10 + 1.5f * vw, 20 + 1.5f * vh}, {info.view_width, info.view_height}, turn};
    const auto f = [](double v) { return static_cast<float>(v); };
    const Rect on = turned.user_rect(doc->info, 0, {f(want[0]), f(want[1]), f(want[2]), f(want[3])});
    const auto back = et::user_box(turned, doc->info.pages, 0, on);
    ASSERT_TRUE(back);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR((*back)[i], want[i], 0.05) << i;
  }
  EXPECT_FALSE(et::user_box(drawn, doc->info.pages, 1, screen)) << "no second page";
}

// Copies the text into a buffer of its own and opens it with the highest stream limit, so that the
// very long content streams used below are not refused at this stage.
folvex_cos::document::Document parsed(const std::string& text) {
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  return std::move(*doc);
}

// One page showing a line of Helvetica after `prefix` (kept open) in its content.
std::string text_page(const std::string& prefix, const std::string& words) {
  // The prefix is joined directly to BT, so it has to end in a space when it is not empty. The
  // words go into a PDF string unescaped, so they must not hold backslashes or unbalanced
  // parentheses. The stream length is taken from the finished content, which lets the prefix have
  // any length.
  const std::string content = prefix + "BT /F1 12 Tf 72 700 Td (" + words + ") Tj ET";
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> >>"},
      {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
              "\nendstream"},
      {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
  });
}

std::string repeated(const std::string& piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(PageContent, APagePastTheLimitsOffersNothing) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  struct Case {
    const char* what;
    std::string prefix;
    std::size_t blocks;
  };
  // The save limit is inclusive: 1,024 open saves still give the block and one more gives none. In
  // the last row the prefix alone uses up the whole allowance of operators, and the five of the
  // text line carry the page past it.
  const Case cases[] = {
      {"plain", "", 1},
      {"1,024 saves open", repeated("q ", folvex_edit::objects::max_open_saves), 1},
      {"1,025 saves open", repeated("q ", folvex_edit::objects::max_open_saves + 1), 0},
      {"too many operators", repeated("0 0 m ", folvex_edit::objects::max_page_ops), 0},
  };
  folvex_testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = text_page(c.prefix, "Grab me");
    // The page itself is sound: an outside reader finds the line on each of them.
    const auto file = dir / "page.pdf";
    folvex_testing::write_file(file, text);
    EXPECT_NE(folvex_testing::run_tool({"pdftotext", file.string(), "-"}).output.find("Grab me"),
              std::string::npos);
    const auto doc = parsed(text);
    // Past a limit the page yields no blocks at all instead of those read up to that point.
    EXPECT_EQ(et::read_page_content(doc, 0).blocks.size(), c.blocks);
  }
}

TEST(PageContent, KeepsOnlyThePagesOfRecentFramesAndRereadsAfterAChange) {
  const auto first = parsed(text_page("", "First words"));
  const auto second = parsed(text_page("", "Second words"));
  et::ContentCache cache;
  // Scrolling through a long document, one page a frame: the cache holds a few pages only.
  for (std::uint64_t frame = 1; frame <= 200; ++frame) {
    // The arguments are the document, its change count, the page and the frame. The document has a
    // single page, so nearly all of these page numbers do not exist; they still take an entry, and
    // the limit can be tested without building a long file.
    cache.get(&first, 1, static_cast<std::size_t>(frame), frame);
    EXPECT_LE(cache.pages.size(), et::kept_frames + 1) << frame;
  }
  // Pages drawn every frame stay, whatever their number.
  for (std::uint64_t frame = 201; frame <= 210; ++frame)
    for (std::size_t page = 0; page < 30; ++page) cache.get(&first, 1, page, frame);
  // Exactly 30 also means that the last pages of the scroll above have been dropped by now, since
  // they were not asked for during these frames.
  EXPECT_EQ(cache.pages.size(), 30u);
  // The same page at a new change count is read again.
  EXPECT_EQ(cache.get(&first, 1, 0, 211).blocks.at(0).text, "First words");
  // The cache tells stale entries by the change count and not by the document pointer. Whoever
  // changes a document must therefore pass a new count, or the old lists are served again.
  EXPECT_EQ(cache.get(&second, 1, 0, 211).blocks.at(0).text, "First words") << "same count";
  EXPECT_EQ(cache.get(&second, 2, 0, 212).blocks.at(0).text, "Second words");
  EXPECT_TRUE(cache.get(nullptr, 3, 0, 213).blocks.empty()) << "no document, nothing to grab";
}

}  // namespace
}  // namespace edit_text_rules_test
