// The object selection of the content tool: finding moved objects again, the page cache, the
// modifier of a press, and the gestures on real pages read by the engine (three pictures and a
// paragraph; 1,001 pictures; more objects than a group may be chosen from).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>

#include "folvex/ui/object_ui/input.h"
#include "../support/app_test_support.h"

namespace object_selection_test {
namespace {

using namespace folvex_ui_tests;
namespace ou = folvex_ui::object_ui;
namespace ob = folvex_edit::objects;
namespace w = folvex_platform::window;
using folvex_ui::canvas::Vec2;

// Builds a listed object with the parameters tests vary least at the end. The order differs from
// the struct's own, which starts with the text, so the return below rearranges them.
ob::EditableObject object(ob::TargetKind kind, std::size_t index, std::array<double, 4> rect,
                          std::optional<std::string> text = std::nullopt,
                          std::string label = "image") {
  return {std::move(text), {kind, index}, std::move(label), rect};
}

constexpr auto Image = ob::TargetKind::Image;
constexpr auto Paragraph = ob::TargetKind::Paragraph;

TEST(FindAgain, MatchesByKindLabelTextAndBoxWithinATolerance) {
  const std::array<double, 4> box{100, 600, 140, 640};
  // Moves both corners by the same amount in x and y, so the size stays and the position alone
  // differs.
  const auto shifted = [&](double by) {
    return std::array<double, 4>{box[0] + by, box[1] + by, box[2] + by, box[3] + by};
  };
  struct Case {
    const char* what;
    std::vector<ob::EditableObject> expected, current;
    // An empty optional, written {}, means that the search must fail. {{}} is a successful search
    // with an empty list, which is what expecting nothing gives.
    std::optional<std::vector<std::size_t>> found;  // positions in `current`
  };
  // The tolerance lies between 0.005 and 0.02. Anything ambiguous fails as a whole: two candidates
  // within reach, or one candidate for two expected objects. The target's index is not compared,
  // as the first case shows with 0 against 3, because an index may change when the page is read
  // again.
  const Case cases[] = {
      {"the same box", {object(Image, 0, box)}, {object(Image, 3, box)}, {{0}}},
      {"a box 0.005 away", {object(Image, 0, box)}, {object(Image, 0, shifted(0.005))}, {{0}}},
      {"a box 0.02 away", {object(Image, 0, box)}, {object(Image, 0, shifted(0.02))}, {}},
      {"two candidates within reach",
       {object(Image, 0, box)},
       {object(Image, 0, box), object(Image, 1, shifted(0.004))},
       {}},
      {"another label", {object(Image, 0, box)}, {object(Image, 0, box, {}, "form")}, {}},
      {"another kind", {object(Image, 0, box, {}, "text")},
       {object(Paragraph, 0, box, {}, "text")}, {}},
      {"another text", {object(Paragraph, 0, box, "Plain", "text")},
       {object(Paragraph, 0, box, "Plane", "text")}, {}},
      {"text against none", {object(Paragraph, 0, box, "Plain", "text")},
       {object(Paragraph, 0, box, {}, "text")}, {}},
      {"one candidate for two expected",
       {object(Image, 0, box), object(Image, 1, shifted(0.001))},
       {object(Image, 0, box)},
       {}},
      {"in the order expected",
       {object(Image, 1, shifted(50)), object(Image, 0, box)},
       {object(Image, 0, box), object(Image, 1, shifted(50)), object(Image, 2, shifted(99))},
       {{1, 0}}},
      {"nothing expected", {}, {object(Image, 0, box)}, {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = ou::find_again(c.expected, c.current);
    ASSERT_EQ(got.has_value(), c.found.has_value());
    if (!got) continue;
    ASSERT_EQ(got->size(), c.found->size());
    // The result must hold the current objects, not the expected ones, so that the selection goes
    // on with targets valid for the page as it is now.
    for (std::size_t i = 0; i < got->size(); ++i) EXPECT_EQ((*got)[i], c.current[(*c.found)[i]]);
  }
}

TEST(Inventory, KeepsEightPagesAndStartsAfreshForANinth) {
  ou::ObjectSelection s;
  std::vector<std::size_t> read;
  // Logs the pages it is asked for, which is how the test tells a cached answer from a new read.
  // Page 3 fails, to show that errors are cached like listings.
  const ou::PageReader reader = [&](std::size_t page) -> ou::Listing {
    read.push_back(page);
    if (page == 3) return std::unexpected(std::string("an object has invalid geometry"));
    return std::vector<ob::EditableObject>{object(Image, page, {0, 0, 1, 1})};
  };
  for (std::size_t p = 0; p < 8; ++p) ASSERT_EQ(s.inventory(p, reader).has_value(), p != 3);
  EXPECT_EQ(s.cache.size(), 8u);
  // From the cache, errors included: nothing is read again.
  EXPECT_EQ(s.inventory(3, reader).error(), "an object has invalid geometry");
  EXPECT_EQ(s.inventory(7, reader)->front().target.index, 7u);
  EXPECT_EQ(read.size(), 8u);
  // The ninth page empties the cache instead of pushing out one old page, so page 8 is then alone
  // in it.
  EXPECT_EQ(s.inventory(8, reader)->front().target.index, 8u);
  ASSERT_EQ(s.cache.size(), 1u);
  EXPECT_TRUE(s.cache.contains(8));
  s.inventory(0, reader);
  // Page 0 appears twice: it was dropped with the rest when page 8 came in, and had to be read
  // again.
  EXPECT_EQ(read, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
}

TEST(Prepare, FollowsAQueuedMoveAndClearsOnAnyOtherChange) {
  const std::array<double, 4> box{10, 10, 20, 20}, moved{50, 10, 60, 20};
  // The page as it stands after the move: the first object is 40 points to the right of `box`.
  std::vector<ob::EditableObject> page{object(Image, 0, moved), object(Image, 1, {0, 0, 5, 5})};
  const ou::PageReader reader = [&](std::size_t) -> ou::Listing { return page; };
  // A selection made at change count 4. Passing 4 to prepare below means that nothing has changed
  // since, and 5 that some edit was applied.
  const auto selected = [&] {
    ou::ObjectSelection s;
    s.revision = 4;
    s.page = 0;
    s.objects = {object(Image, 0, box)};
    return s;
  };
  {
    SCOPED_TRACE("the counter has not moved: the expected boxes are dropped");
    auto s = selected();
    // The expected boxes belong to a move that should have raised the counter. It did not, so they
    // are dropped and the selection stays where it was, although the reader would show the object
    // elsewhere.
    s.expected = std::vector{object(Image, 0, moved)};
    s.prepare(4, reader);
    EXPECT_FALSE(s.expected);
    EXPECT_EQ(s.objects.front().rect, box);
  }
  {
    SCOPED_TRACE("the move was applied: the moved object is selected where it went");
    auto s = selected();
    // If prepare used this outdated empty listing, the moved object would not be found and the
    // selection would be lost. The cache has to be discarded before the search.
    s.cache[0] = std::vector<ob::EditableObject>{};  // of the earlier state
    s.expected = std::vector{object(Image, 0, moved)};
    s.prepare(5, reader);
    ASSERT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(s.objects.front().rect, moved);
    EXPECT_EQ(s.revision, 5u);
    EXPECT_EQ(s.page, 0u);
  }
  {
    SCOPED_TRACE("another change: cleared, the notice kept");
    auto s = selected();
    // A notice set before the change must outlive the clearing, or the user would not get to read
    // it.
    s.notice = "kept";
    s.prepare(5, reader);
    EXPECT_FALSE(s.page);
    EXPECT_TRUE(s.objects.empty());
    EXPECT_EQ(s.notice, "kept");
    EXPECT_EQ(s.revision, 5u);
  }
  {
    SCOPED_TRACE("the moved object is not where expected");
    auto s = selected();
    // One point off the real place at x = 50, far beyond the tolerance, so the change counts as
    // foreign.
    s.expected = std::vector{object(Image, 0, {51, 10, 61, 20})};
    s.prepare(5, reader);
    EXPECT_FALSE(s.page);
  }
  {
    SCOPED_TRACE("the page cannot be read any more");
    auto s = selected();
    s.expected = std::vector{object(Image, 0, moved)};
    // With an unreadable page the moved objects cannot be confirmed, and the selection is cleared
    // like after any other change.
    s.prepare(5, [](std::size_t) -> ou::Listing { return std::unexpected(std::string("gone")); });
    EXPECT_FALSE(s.page);
  }
}

TEST(Modified, ThePressesOwnModifiersDecide) {
  const auto press = [](w::Modifiers m) {
    return w::InputEvent::pointer_button({1, 1}, w::PointerButton::Primary, true, m);
  };
  const w::Modifiers none, shift{.shift = true}, ctrl{.ctrl = true}, command{.command = true},
      alt{.alt = true};
  struct Case {
    const char* what;
    std::vector<w::InputEvent> events;
    // The modifiers held now, which may differ from those at the press when a key went down or up
    // in between. They decide just when there is no primary press among the events.
    w::Modifiers now;
    bool modified;
  };
  // In the first two cases the press and the current state disagree, and the press wins both
  // times. Secondary presses and releases are passed over even though they carry Shift.
  const Case cases[] = {
      {"Command at the press, released since", {press(command)}, none, true},
      {"nothing at the press, Shift held since", {press(none)}, shift, false},
      {"Ctrl at the press", {press(ctrl)}, ctrl, true},
      {"Alt is no modifier here", {press(alt)}, alt, false},
      {"a secondary press does not count",
       {w::InputEvent::pointer_button({1, 1}, w::PointerButton::Secondary, true, shift)},
       none,
       false},
      {"a release does not count",
       {w::InputEvent::pointer_button({1, 1}, w::PointerButton::Primary, false, shift)},
       none,
       false},
      {"no press: Shift held now", {w::InputEvent::pointer_moved({2, 2})}, shift, true},
      {"no press and nothing held", {}, none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ou::modified(c.events, c.now), c.modified);
  }
}

TEST(BoundingRect, IsTheUnionOnTheScreenAndEmptyForNone) {
  folvex_render::inspect::DocInfo summary;
  summary.pages.resize(1);
  summary.pages[0].bounds = {0, 0, 612, 792};
  const folvex_ui::canvas::PageXform xf{{0, 0, 612, 792}, {612, 792}, 0};
  const std::vector objects{object(Image, 0, {100, 600, 140, 640}), object(Image, 1, {300, 100, 310, 120})};
  // Screen y is 792 minus page y. The first picture covers y 152 to 192 and the second 672 to 692,
  // so the union runs from 152 to 692, and in x from 100 to 310.
  EXPECT_EQ(ou::bounding_rect(objects, xf, summary, 0),
            (folvex_ui::canvas::Rect{100, 152, 310, 692}));
  const auto none = ou::bounding_rect({}, xf, summary, 0);
  EXPECT_FALSE(none.contains({0, 0}));
  // Starting from +infinity and -infinity, the union with a first box is that box itself. Left as
  // it is, the rectangle contains no point, so a press cannot hit an empty group.
  EXPECT_TRUE(std::isinf(none.x0) && none.x0 > 0 && std::isinf(none.x1) && none.x1 < 0);
}

TEST(CountText, SaysObjectOrObjects) {
  EXPECT_EQ(ou::count_text(1), "1 object selected");
  EXPECT_EQ(ou::count_text(2), "2 objects selected");
}

// A page of pictures 6 points square, 14 apart, in rows of 40 from (20, 20).
std::string grid_content(std::size_t count) {
  std::string content;
  // The columns reach x = 20 + 39 * 14 = 566. Picture number 1000 begins row 25 at (20, 370),
  // which the test of the limit relies on.
  for (std::size_t i = 0; i < count; ++i)
    content += fmt::format("q 6 0 0 6 {} {} cm /Im1 Do Q\n", 20 + (i % 40) * 14, 20 + (i / 40) * 14);
  return content;
}

// Page 1: three 40-point pictures at x = 100, 200, 300 (y 600 to 640) and a paragraph at
// (72, 500). Page 2: 1,001 pictures. Page 3: more objects than a group is chosen from.
std::filesystem::path objects_file(const folvex_testing::TempDir& dir) {
  // The drawing order sets the page order: the paragraph first, then the pictures. The matrix 40 0
  // 0 40 100 600 stretches the image's unit square to the box 100 to 140 by 600 to 640.
  const std::string three =
      "BT /F1 12 Tf 72 500 Td (Plain words) Tj ET\n"
      "q 40 0 0 40 100 600 cm /Im1 Do Q q 40 0 0 40 200 600 cm /Im1 Do Q "
      "q 40 0 0 40 300 600 cm /Im1 Do Q";
  const std::string many = grid_content(1001);
  // One more than the listing allows, so reading this page gives an error instead of objects.
  const std::string too_many = grid_content(ob::max_selectable + 1);
  const std::string resources =
      "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
      "/XObject << /Im1 9 0 R >> >>";
  // Takes the object number of the page's content stream. The pages share one set of resources, as
  // they all draw the same image.
  const auto page = [&](int contents) {
    return fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {} 0 R {} >>",
                       contents, resources);
  };
  const auto stream = [](const std::string& s) {
    return fmt::format("<< /Length {} >>\nstream\n{}\nendstream", s.size(), s);
  };
  const auto path = dir / "objects.pdf";
  // Objects 3 to 5 are the pages and 6 to 8 their contents in the same order. Object 9 is a single
  // grey pixel, enough for a picture because its size on the page comes from the matrix.
  folvex_testing::write_file(
      path, folvex_testing::pdf_with_objects({
                {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
                {3, page(6)},
                {4, page(7)},
                {5, page(8)},
                {6, stream(three)},
                {7, stream(many)},
                {8, stream(too_many)},
                {9, std::string("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace "
                                "/DeviceGray /BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream")},
            }));
  return path;
}

// The gestures on the pages of objects_file, shown unzoomed from the screen's origin: a user
// point (x, y) is the screen point (x, 792 − y).
struct Gestures {
  // Must stay before `app`, whose initializer writes the file into this directory and opens it.
  folvex_testing::TempDir dir;
  folvex_ui::FolvexApp app = opened_app(objects_file(dir));
  ou::ObjectSelection s;
  // Tests change these fields between steps to set up a situation; step copies them into the input
  // of each frame.
  std::size_t page = 0;
  folvex_ui::canvas::PageXform xf{{0, 0, 612, 792}, {612, 792}, 0};
  bool text_pending = false;
  std::optional<ob::ObjectTarget> single;
  bool slot_taken = false;

  // As every frame of the tool does before the pages: the selection knows the change count.
  Gestures() {
    // The document is settled before its change count is taken. A count taken too early would make
    // a later prepare see a foreign change and clear the selection.
    app.settle_document(app.views.at(0).doc);
    s.prepare(doc());
  }
  const folvex_engine::Document& doc() const { return *app.session.find(app.views.at(0).doc); }

  // One frame of input. An edit in the result is just returned, so a test that wants the move
  // carried out has to apply it itself.
  ou::InputResult step(std::optional<Vec2> at, bool pressed, bool down, bool modified) {
    ou::PageInput in;
    in.page = page;
    in.xform = xf;
    in.summary = &doc().info;
    // Far larger than the page, so that nothing is left out for being scrolled out of view.
    in.visible = {-1e4, -1e4, 1e4, 1e4};
    in.pointer = at;
    in.pressed = pressed;
    in.down = down;
    in.modified = modified;
    in.text_pending = text_pending;
    in.single = single;
    in.slot_taken = slot_taken;
    return ou::input(s, in, doc());
  }
  ou::InputResult press(Vec2 at, bool modified = false) { return step(at, true, true, modified); }
  ou::InputResult release(Vec2 at, bool modified = false) { return step(at, false, false, modified); }
  // Returns the result of the press, because that is the frame that decides who gets the click;
  // the release's result is dropped.
  ou::InputResult click(Vec2 at, bool modified = false) {
    const auto pressed = press(at, modified);
    release(at, modified);
    return pressed;
  }
  // Press, one frame held at the end point, release there.
  ou::InputResult drag(Vec2 from, Vec2 to, bool modified = false) {
    // Unlike click, drag returns the result of the release, the frame in which a move yields its
    // edit.
    press(from, modified);
    step(to, false, true, modified);
    return release(to, modified);
  }
  // In the order of selection and without the kind, so it is meant for groups made of pictures.
  std::vector<std::size_t> indices() const {
    std::vector<std::size_t> out;
    for (const auto& o : s.objects) out.push_back(o.target.index);
    return out;
  }
};

// The three pictures' centres on the screen.
constexpr Vec2 first{120, 172}, second{220, 172}, third{320, 172};
// User point (450, 392): right of the pictures and below the line of text.
constexpr Vec2 empty_space{450, 400};

TEST(Gestures, ModifiedClicksToggleObjectsAndEndSingleEditing) {
  Gestures g;
  for (const Vec2 at : {first, second, third}) {
    const auto out = g.click(at, true);
    EXPECT_TRUE(out.used);
    EXPECT_TRUE(out.leave_single);
    EXPECT_EQ(out.current_page, 0u);
  }
  EXPECT_EQ(g.indices(), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(g.s.page, 0u);
  // A second modified click takes the object out again, and the others keep their order.
  g.click(second, true);
  EXPECT_EQ(g.indices(), (std::vector<std::size_t>{0, 2}));
  g.click(first, true);
  g.click(third, true);
  EXPECT_FALSE(g.s.page) << "the emptied group is no selection";
  // Empty space with the modifier starts a marquee that adds to the group.
  g.click(first, true);
  // The marquee covers x 90 to 260 and so meets the first two pictures but not the third at 300.
  // The first is already in the group and must not appear twice.
  g.drag({90, 140}, {260, 200}, true);
  EXPECT_EQ(g.indices(), (std::vector<std::size_t>{0, 1}));
}

TEST(Gestures, AGroupStartedBesideAnObjectOpenAloneTakesItFirst) {
  Gestures g;
  // The object open alone joins the group ahead of the one clicked, so index 2 comes before 0.
  g.single = ob::ObjectTarget{Image, 2};
  g.click(first, true);
  EXPECT_EQ(g.indices(), (std::vector<std::size_t>{2, 0}));
}

TEST(Gestures, APlainPressOnAnObjectLeavesItToSingleEditing) {
  Gestures g;
  g.click(first, true);
  g.click(second, true);
  // The third picture lies outside the rectangle around the first two, x 100 to 240. A plain press
  // inside that rectangle would start dragging the group instead.
  const auto out = g.press(third);
  EXPECT_FALSE(out.used) << "the object opens alone";
  EXPECT_FALSE(g.s.page) << "and the group is gone";
  const auto space = g.press(empty_space);
  EXPECT_TRUE(space.used);
  EXPECT_TRUE(space.leave_single);
  EXPECT_EQ(g.s.gesture, ou::Gesture::Replace);
  EXPECT_TRUE(g.s.marquee);
  // Released where it was pressed, the marquee has no size and the selection stays empty.
  g.release(empty_space);
  EXPECT_FALSE(g.s.page) << "a click on empty space selects nothing";
}

TEST(Gestures, AMarqueeSelectsOnlyWhenWiderAndTallerThanThreePoints) {
  // The first picture's top right corner on the screen is (140, 152); each marquee ends there
  // and starts on empty space above and to the right of it, so that it only touches the box.
  struct Case {
    float width, height;
    std::size_t selected;
  };
  // Both sides must be more than 3: 3.5 by 3 and 3 by 3.5 select nothing. The last case shows that
  // a large marquee which merely touches the corner does count as meeting the picture.
  const Case cases[] = {{3, 3, 0}, {3.5f, 3.5f, 1}, {3.5f, 3, 0}, {3, 3.5f, 0}, {50, 30, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} × {}", c.width, c.height));
    Gestures g;
    const Vec2 corner{140, 152};
    // For 3.5 by 3.5 the press is at (143.5, 148.5), outside the picture, so it starts a marquee
    // and does not open the picture alone.
    g.press({corner.x + c.width, corner.y - c.height});
    g.step(corner, false, true, false);
    EXPECT_EQ(g.s.gesture, ou::Gesture::Replace);
    g.release(corner);
    EXPECT_EQ(g.s.objects.size(), c.selected);
  }
}

TEST(Gestures, AMarqueeTakesWhatItMeetsInPageOrderAndReplacesTheGroup) {
  Gestures g;
  g.click(third, true);
  // From below the paragraph's line to above the pictures: the paragraph and the first two.
  g.drag({60, 320}, {250, 140});
  // The third picture, selected before, is outside the marquee and gone: without the modifier the
  // new choice replaces the old one.
  EXPECT_EQ(g.s.objects.size(), 3u);
  EXPECT_EQ(g.s.objects.front().target.kind, Paragraph);
  EXPECT_EQ(g.s.objects.front().text, "Plain words");
  // Indices count within a kind, so the first picture is number 0 although the paragraph comes
  // before it.
  EXPECT_EQ(g.s.objects[1].target, (ob::ObjectTarget{Image, 0}));
  EXPECT_EQ(g.s.objects[2].target, (ob::ObjectTarget{Image, 1}));
}

TEST(Gestures, DraggingTheGroupQueuesOneMoveAndTheSelectionFollowsIt) {
  struct Case {
    std::vector<Vec2> clicked;
    std::string label;
  };
  const Case cases[] = {{{first}, "Move object"}, {{first, third}, "Move objects"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Gestures g;
    for (const Vec2 at : c.clicked) g.click(at, true);
    // Copied now, because prepare replaces the selected objects with the moved ones further down.
    const auto before = g.s.objects;
    // From the first picture (inside the group's rectangle) 40 points right, 10 points up.
    const auto out = g.drag(first, {first.x + 40, first.y - 10});
    ASSERT_TRUE(out.edit);
    EXPECT_EQ(out.edit->label(), c.label);
    const auto& move = std::get<folvex_engine::edits::MoveObjects>(out.edit->value);
    EXPECT_EQ(move.objects, g.s.targets());
    EXPECT_EQ(move.page, 0u);
    EXPECT_NEAR(move.dx, 40, 1e-3);
    EXPECT_NEAR(move.dy, 10, 1e-3);
    // Recorded together with the edit: these are the boxes by which prepare recognises the coming
    // change as the selection's own move.
    ASSERT_TRUE(g.s.expected);
    EXPECT_NEAR((*g.s.expected)[0].rect[0], before[0].rect[0] + 40, 1e-3);
    // The application applies it after the pages; the next frame finds the objects where
    // they went.
    ASSERT_TRUE(g.app.apply_edit(*out.edit)) << toast_text(g.app);
    // The applied edit raised the change count, so this goes through the search by expected boxes
    // and not through the early way out for an unchanged document.
    g.s.prepare(g.doc());
    ASSERT_EQ(g.s.objects.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      // Moving an object leaves its target as it was; the box alone is new.
      EXPECT_EQ(g.s.objects[i].target, before[i].target);
      EXPECT_NEAR(g.s.objects[i].rect[1], before[i].rect[1] + 10, 0.01);
    }
  }
}

TEST(Gestures, ASmallMoveOrAFullSlotMovesNothing) {
  {
    SCOPED_TRACE("exactly three points");
    Gestures g;
    g.click(first, true);
    // As with the marquee, 3 points are still a click and more than 3 a drag. The group survives
    // the small movement.
    EXPECT_FALSE(g.drag(first, {first.x + 3, first.y}).edit);
    EXPECT_EQ(g.s.objects.size(), 1u);
    EXPECT_EQ(g.s.gesture, ou::Gesture::None);
  }
  {
    SCOPED_TRACE("an edit still waits in the slot");
    Gestures g;
    g.click(first, true);
    g.slot_taken = true;
    EXPECT_FALSE(g.drag(first, {first.x + 40, first.y}).edit);
    EXPECT_EQ(g.s.objects.size(), 1u);
    // No move was queued, so none may be expected. Otherwise the change made by the waiting edit
    // would be checked against a move that did not take place.
    EXPECT_FALSE(g.s.expected);
  }
}

TEST(Gestures, AMoveTheEngineCannotTurnIntoAnOffsetIsRefusedInWords) {
  Gestures g;
  g.click(first, true);
  // The page a hundredth of a point wide: a drag across the screen is no finite distance on it.
  g.xf = {{0, 0, 0.01f, 0.01294f}, {612, 792}, 0};
  // One screen point is now 61,200 page points. The end 3e38 to the right is still a finite float,
  // but turned into a page distance it goes beyond what a float can hold.
  const Vec2 from = ou::screen_box(g.s.objects.front(), g.xf, g.doc().info, 0).centre();
  const Vec2 to{from.x + 3e38f, from.y};
  g.press(from);
  EXPECT_EQ(g.s.gesture, ou::Gesture::Replace);
  g.step(to, false, true, false);
  const auto out = g.release(to);
  EXPECT_FALSE(out.edit);
  EXPECT_EQ(g.s.notice, std::string(ou::unmoved_text));
  // The failed drag leaves the group as it was, so the user can try again.
  EXPECT_EQ(g.s.objects.size(), 1u) << "the selection stays";
}

TEST(Gestures, PendingTextRefusesAGroupAndSwallowsTheClick) {
  Gestures g;
  g.text_pending = true;
  const auto plain = g.press(first);
  EXPECT_FALSE(plain.used) << "a plain press goes on to the text editors";
  EXPECT_FALSE(g.s.edit_press);
  // A group cannot start while typed text is waiting, but the press must not reach the text
  // editors either. It is used up here and explained by a notice.
  const auto out = g.press(first, true);
  EXPECT_TRUE(out.used);
  EXPECT_TRUE(g.s.edit_press);
  EXPECT_TRUE(g.s.pressed);
  EXPECT_EQ(g.s.notice, std::string(ou::pending_text));
  // Swallowed up to the first frame after its release.
  g.s.edit_press = false;
  // With edit_press cleared by hand, `pressed` is the flag still set, and the release frame is
  // still reported as used. The frame after it is free again.
  EXPECT_TRUE(g.release(first).used);
  EXPECT_FALSE(g.s.pressed);
  EXPECT_FALSE(g.step(first, false, false, false).used);
  EXPECT_FALSE(g.s.page);
}

TEST(Gestures, AThousandObjectsAreTheLimit) {
  Gestures g;
  // The page with 1,001 pictures, one more than a group may hold.
  g.page = 1;
  // Over all 1,001 pictures: refused, nothing selected.
  g.drag({5, 790}, {610, 380});
  // Too many is refused as a whole; the marquee does not take the first thousand.
  EXPECT_EQ(g.s.notice, std::string(ou::too_many_text));
  EXPECT_TRUE(g.s.objects.empty());
  // The first 25 rows hold 1,000: taken. Row 26 holds the 1,001st at user (20, 370).
  g.s.notice.reset();
  // Screen y 430 is user y 362, the top edge of row 24 at 356 to 362. Row 25 starts at 370 and
  // stays outside, which leaves 25 * 40 = 1,000 pictures. The notice was reset first, so the check
  // below speaks for this drag alone.
  g.drag({5, 790}, {610, 430});
  ASSERT_EQ(g.s.objects.size(), 1000u);
  EXPECT_FALSE(g.s.notice);
  // The middle of picture number 1000, whose box starts at user point (20, 370).
  const Vec2 last{23, 792 - 373};
  g.click(last, true);
  EXPECT_EQ(g.s.objects.size(), 1000u);
  EXPECT_EQ(g.s.notice, std::string(ou::too_many_text));
  // Picture 0, which is in the full group: the limit holds back additions but not removals. The
  // place set free is then taken by the picture refused before.
  g.click({23, 792 - 23}, true);
  EXPECT_EQ(g.s.objects.size(), 999u) << "a selected one is removed";
  g.click(last, true);
  EXPECT_EQ(g.s.objects.size(), 1000u);
  EXPECT_EQ(g.s.objects.back().target.index, 1000u);
}

TEST(Gestures, AnUnreadablePageSaysSoOnlyToAModifiedPress) {
  Gestures g;
  g.page = 2;
  // The middle of the page's first picture. A plain press passes on without a word, so the other
  // tools on the page are not disturbed by a listing that failed.
  const auto plain = g.press({23, 792 - 23});
  EXPECT_FALSE(plain.used);
  EXPECT_FALSE(g.s.notice);
  // Ends the plain press, so that the modified one below starts a new gesture.
  g.release({23, 792 - 23});
  const auto modified = g.press({23, 792 - 23}, true);
  // The modified press asked for a group, so it is used up and answered with the reason, not
  // passed on.
  EXPECT_TRUE(modified.used);
  EXPECT_EQ(g.s.notice, std::string(ou::unreadable_text));
  EXPECT_TRUE(g.s.objects.empty());
}

}  // namespace
}  // namespace object_selection_test
