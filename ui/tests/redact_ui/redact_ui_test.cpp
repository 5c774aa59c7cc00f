// Redaction marks from the preferences: the edit one mark makes, the overlay text the settings
// give it, and the screen-to-page mapping of the drawn marks.
#include <gtest/gtest.h>

#include "folvex/engine/edit.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/redact_ui/redact_prefs.h"

namespace folvex_ui_tests {
namespace {

namespace rx = folvex_ui::redact_ui;

// The reference points into the edit passed in, so that edit must outlive it: the first test keeps
// the edit in a local, the others use the result within one full expression. An edit of another
// kind makes std::get throw, which gtest reports as a failure.
const folvex_annot::NewAnnotation &request_of(const folvex_engine::Edit &edit) {
  return std::get<folvex_engine::edits::AddComment>(edit.value).request;
}

TEST(RedactPrefs, TheDefaultMark) {
  const rx::RedactPrefs prefs;
  // The x values are passed right to left, yet the quad comes out ordered: (100, 700), (300, 700),
  // (100, 650), (300, 650), the upper edge before the lower, each from left to right.
  const rx::Quad quad = rx::rect_quad(300, 700, 100, 650);
  EXPECT_EQ(quad, (rx::Quad{100, 700, 300, 700, 100, 650, 300, 650}));
  const auto edit = prefs.mark(2, {quad}, "Ann");
  const auto &r = request_of(edit);
  EXPECT_EQ(edit.label(), "Add redaction mark");
  EXPECT_EQ(r.page, 2u);
  EXPECT_EQ(r.fill, (rx::Rgb{0, 0, 0}));
  EXPECT_EQ(r.color, (rx::Rgb{0.89, 0.13, 0.13}));
  EXPECT_EQ(r.opacity, 1.0);
  EXPECT_EQ(r.width, 1.0);
  EXPECT_EQ(r.contents, "");
  EXPECT_EQ(r.author, "Ann");
  const auto &shape = std::get<folvex_annot::shapes::Redaction>(r.shape.value);
  EXPECT_EQ(shape.quads, std::vector<folvex_annot::shapes::Quad>{quad});
  EXPECT_EQ(shape.overlay, "");
  EXPECT_EQ(shape.font_size, 0);
  EXPECT_EQ(shape.text_color, (rx::Rgb{1, 0, 0}));
  EXPECT_EQ(shape.align, 1);
  EXPECT_EQ(shape.font, 0);
  EXPECT_FALSE(shape.repeat);
  EXPECT_EQ(prefs.code_set.name, "U.S. FOIA");
  // A mark without a fill must carry no fill at all, which differs from the default black; the
  // copy leaves the const defaults alone.
  rx::RedactPrefs clear = prefs;
  clear.fill.reset();
  EXPECT_FALSE(request_of(clear.mark(0, {quad}, "")).fill);
}

TEST(RedactPrefs, OverlayText) {
  struct Case {
    const char *what;
    bool use_overlay, use_code;
    std::vector<std::string> codes;
    std::size_t set;
    std::string want;
  };
  // Ticked codes are joined with ", " in the order of the set, so ticking (b)(6) before (b)(1)(A)
  // still gives "(b)(1)(A), (b)(6)". A ticked code that the chosen set lacks is dropped.
  const Case cases[] = {
      {"overlay off", false, true, {"(b)(6)"}, 0, ""},
      {"custom text", true, false, {"(b)(6)"}, 0, "Withheld"},
      {"no code ticked", true, true, {}, 0, ""},
      {"set order, not ticking order", true, true, {"(b)(6)", "(b)(1)(A)"}, 0, "(b)(1)(A), (b)(6)"},
      {"a code of another set", true, true, {"(b)(6)"}, 1, ""},
      {"the other set", true, true, {"(k)(2)", "(d)(5)"}, 1, "(d)(5), (k)(2)"},
  };
  for (const auto &c : cases) {
    rx::RedactPrefs p;
    p.use_overlay = c.use_overlay;
    p.use_code = c.use_code;
    p.codes = c.codes;
    // Set in each case, so an empty result also shows that the custom text is no fallback when
    // codes yield nothing.
    p.custom_text = "Withheld";
    p.code_set = rx::code_sets()[c.set];
    EXPECT_EQ(p.overlay_text(), c.want) << c.what;
    EXPECT_EQ(std::get<folvex_annot::shapes::Redaction>(request_of(p.mark(0, {}, "")).shape.value)
                  .overlay,
              c.want)
        << c.what;
  }
  EXPECT_EQ(rx::code_sets().size(), 2u);
  EXPECT_EQ(rx::code_sets()[0].codes.size(), 16u);
  EXPECT_EQ(rx::code_sets()[1].codes.size(), 10u);
  EXPECT_FALSE(rx::code_sets()[0] == rx::code_sets()[1]);
}

// The corners of a page as shown, turned by the view, in the page's box.
TEST(RedactPrefs, ScreenCornersInUserSpace) {
  folvex_render::inspect::PageInfo page;
  // The box is 612 by 792 but starts at (10, 20), so a mapping that forgot the page's origin would
  // miss every expected point.
  page.bounds = {10, 20, 622, 812};
  page.view_width = 612;
  page.view_height = 792;
  const std::vector pages{page};
  struct Case {
    std::uint16_t rotation;
    folvex_ui::canvas::Rect rect;
    folvex_ui::canvas::Vec2 at;
    double x, y;
  };
  // The rects show the page at 4/3 scale, with sides swapped for quarter turns. Unturned, x 816
  // becomes 612 and, with the origin, 622; y 1056 becomes 792 down from 812, which is 20.
  const Case cases[] = {
      {0, {0, 0, 816, 1056}, {0, 0}, 10, 812},      // top left: (x0, y1)
      {0, {0, 0, 816, 1056}, {816, 1056}, 622, 20}, // bottom right: (x1, y0)
      {90, {0, 0, 1056, 816}, {0, 0}, 10, 20},      // turned: top left shows (x0, y0)
      {180, {0, 0, 816, 1056}, {0, 0}, 622, 20},    {270, {0, 0, 1056, 816}, {0, 0}, 622, 812},
  };
  for (const auto &c : cases) {
    const folvex_ui::canvas::PageXform xf{c.rect, {612, 792}, c.rotation};
    const auto u = rx::to_user(xf, pages, 0, c.at);
    EXPECT_NEAR(u.x, c.x, 1e-3) << c.rotation;
    EXPECT_NEAR(u.y, c.y, 1e-3) << c.rotation;
  }
}

} // namespace
} // namespace folvex_ui_tests
