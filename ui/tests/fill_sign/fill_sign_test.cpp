// The Fill & Sign items, the saved signature's stored form and the pad's draft, without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/ui/stamps_ui/b64.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/fill_sign/app/pad.h"
#include "folvex/ui/comments/drawing.h"
#include "folvex/ui/fill_sign/items.h"
#include "folvex/ui/fill_sign/script_preview.h"

namespace fill_sign_tests {

namespace fsg = folvex_ui::fill_sign;
namespace json = folvex_platform::json;
using fsg::FillTool;
using fsg::SavedSig;

// A 1 × 1 opaque PNG.
constexpr std::string_view tiny_png_b64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

// Returns a reference into the edit, so the edit must outlive its use. An edit of another kind
// makes std::get throw, which fails the test.
const folvex_annot::NewAnnotation& fill_request_of(const folvex_engine::Edit& edit) {
  return std::get<folvex_engine::edits::AddComment>(edit.value).request;
}

// The result is dereferenced without a check, so the text must be valid JSON. The bad cases below
// are wrong in their shape, not in their syntax.
json::Value fill_parsed(std::string_view text) { return *json::parse(text, 64); }

// The id must match whole and in the same case: a longer name, a capital letter or the bare prefix
// gives no tool. For the ids that match, command_of must lead back to the same text.
TEST(FillTools, OnlyTheExactCommandIdsChooseATool) {
  const struct {
    std::string_view id;
    std::optional<FillTool> tool;
  } cases[] = {
      {"sign.fill.text", FillTool::Text},           {"sign.fill.initials", FillTool::Initials},
      {"sign.fill.line", FillTool::Line},           {"sign.fill.textx", std::nullopt},
      {"Sign.fill.text", std::nullopt},             {"sign.fill.", std::nullopt},
      {"sign.fill.signature.change", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(fsg::fill_tool_from_command(c.id), c.tool);
    if (c.tool) EXPECT_EQ(fsg::command_of(*c.tool), c.id);
  }
}

TEST(FillItems, MarksAreCentredOnTheClickWithTheirStyle) {
  const struct {
    FillTool tool;
    // The number the mark is stored with: 0 check, 1 cross, 2 dot, 3 line.
    std::uint8_t kind;
    // Left, bottom, right, top around the click at (100, 200). The line is 36 by 4, so it runs
    // from 82 to 118 and from 198 to 202; the others are 12 by 12.
    std::array<double, 4> rect;
  } cases[] = {
      {FillTool::Line, 3, {82, 198, 118, 202}},
      {FillTool::Dot, 2, {94, 194, 106, 206}},
      {FillTool::Check, 0, {94, 194, 106, 206}},
      {FillTool::Cross, 1, {94, 194, 106, 206}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tool));
    const auto edit = fsg::mark(c.tool, 2, {100, 200}, "Ada");
    ASSERT_TRUE(edit);
    const auto& r = fill_request_of(*edit);
    const auto& m = std::get<folvex_annot::shapes::FillSignMark>(r.shape.value);
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.rect, c.rect);
    EXPECT_EQ(r.page, 2u);
    EXPECT_EQ(r.width, 1.5);
    EXPECT_EQ(r.opacity, 1);
    EXPECT_FALSE(r.fill);
    EXPECT_EQ(r.color, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(r.author, "Ada");
    EXPECT_EQ(r.contents, "");
  }
  // Date is a tool but not a mark, so there is no edit for it.
  EXPECT_FALSE(fsg::mark(FillTool::Date, 0, {1, 1}, ""));
  EXPECT_EQ(fsg::mark(FillTool::Check, 0, {1, 1}, "")->label(), "Add checkmark");
}

TEST(FillItems, ABoxCommitsItsTrimmedTextAtItsAnchorAndBlankTextNothing) {
  fsg::TypeBox box;
  box.page = 0;
  box.anchor = {50, 706};
  box.text = "   ";
  // Blank text is neither an edit nor a refusal, so a caller has to tell three outcomes apart.
  EXPECT_FALSE(fsg::finish(box, "A").edit);
  EXPECT_FALSE(fsg::finish(box, "A").refusal);
  box.text = "  word \t";
  const auto done = fsg::finish(box, "A");
  ASSERT_TRUE(done.edit);
  const auto& r = fill_request_of(*done.edit);
  EXPECT_EQ(r.contents, "word");
  EXPECT_EQ(r.width, 0);
  const auto& t = std::get<folvex_annot::shapes::Typewriter>(r.shape.value);
  EXPECT_EQ(t.font_size, 10);
  EXPECT_EQ(t.rect[0], 50);
  // In page space y grows upwards, so the top edge is the larger of the two y values, whichever
  // place it is stored in.
  EXPECT_EQ(std::max(t.rect[1], t.rect[3]), 706);  // the anchor is the top-left corner
}

// A text placed before and opened again changes that item: its text, its box refitted at the
// same top-left corner, one undo step. Unchanged or emptied, it leaves the item alone.
TEST(FillItems, AReopenedBoxChangesItsItemInPlace) {
  // Page 2, item 5 and the item's present box. The anchor is taken from its left and top edges, 40
  // and 706.
  const fsg::TypeBox box = fsg::reopen(2, 5, {40, 690, 120, 706}, "Ada");
  EXPECT_EQ(box.text, "Ada");
  EXPECT_EQ(box.anchor, (fsg::UserPoint{40, 706}));
  EXPECT_TRUE(box.focus_request);
  // The comparison is made after trimming, so added spaces are no change. Emptied text doesn't
  // delete the item.
  for (const char* same : {"Ada", " Ada  ", "", "   "}) {
    fsg::TypeBox b = box;
    b.text = same;
    EXPECT_FALSE(fsg::finish(b, "A").edit) << same;
  }
  fsg::TypeBox longer = box;
  longer.text = "Ada Lovelace ";
  const auto done = fsg::finish(longer, "A");
  ASSERT_TRUE(done.edit);
  EXPECT_EQ(done.edit->label(), "Edit Fill & Sign text");
  // The new text and the new box travel in one batch, and both edits must name item 5. If they
  // were apart, undo could bring back the text without its box.
  const auto& batch = std::get<folvex_engine::edits::Batch>(done.edit->value);
  ASSERT_EQ(batch.edits.size(), 2u);
  const auto& text = std::get<folvex_engine::edits::EditComment>(batch.edits[0].value);
  EXPECT_EQ(text.text, "Ada Lovelace");
  EXPECT_EQ(text.page, 2u);
  EXPECT_EQ(text.index, 5u);
  const auto& fit = std::get<folvex_engine::edits::ResizeComment>(batch.edits[1].value);
  // The refitted box comes from the same function as the comment drawing code, at the old corner
  // and the font size of 10, so the frame matches the text.
  const auto want = folvex_ui::comments::text_box_rect({40, 706}, "Ada Lovelace", 10);
  EXPECT_EQ(fit.rect, (folvex_engine::Rect{want[0], want[1], want[2], want[3]}));
  EXPECT_EQ(fit.index, 5u);
  // What the standard fonts can't draw is refused as for a new box.
  longer.text = "Ārvals";
  EXPECT_TRUE(fsg::finish(longer, "A").refusal);
}

// A failed edit gives a box back only when it is the edit that box made: its text on its page,
// or the change of the item it was opened on.
TEST(FillItems, AnEditIsKnownAsTheOneItsBoxMade) {
  fsg::TypeBox fresh;
  fresh.page = 1;
  fresh.anchor = {60, 560};
  // The spaces at the ends matter: the edit holds the trimmed text while the box keeps what was
  // typed, so made_of has to match the two in spite of them.
  fresh.text = " Fill text Zo\u00eb ";
  const fsg::TypeBox reopened = [] {
    fsg::TypeBox b = fsg::reopen(2, 5, {40, 690, 120, 706}, "Ada");
    b.text = "Ada Lovelace";
    return b;
  }();
  const auto own = fsg::finish(fresh, "A").edit;
  const auto changed = fsg::finish(reopened, "A").edit;
  // Both edits are dereferenced in the table below, so they must exist before it is built.
  ASSERT_TRUE(own && changed);
  fsg::TypeBox other_page = fresh;
  other_page.page = 0;
  fsg::TypeBox other_text = fresh;
  other_text.text = "Something else";
  fsg::TypeBox other_item = reopened;
  // The item the box was opened on. Text and page still agree with the edit, so the different
  // index alone must make the answer no.
  other_item.reopened = 6;
  // On the same page and at the same point as the new box, so only the kind of edit tells them
  // apart.
  const auto mark = fsg::mark(fsg::FillTool::Check, 1, {60, 560}, "A");
  struct Case {
    const char* what;
    // References to the locals above, which live as long as the table.
    const fsg::TypeBox& box;
    const folvex_engine::Edit& edit;
    bool made;
  };
  const Case cases[] = {
      {"its own text", fresh, *own, true},
      {"the change of its item", reopened, *changed, true},
      {"another page", other_page, *own, false},
      {"another text", other_text, *own, false},
      {"another item", other_item, *changed, false},
      {"a new box against a change", fresh, *changed, false},
      {"a mark", fresh, *mark, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fsg::made_of(c.box, c.edit), c.made);
  }
}

TEST(FillItems, TextOutsideTheStandardFontsIsRefusedByName) {
  // The ë passes and the ā is the one named, as the character itself and as its code point.
  EXPECT_EQ(fsg::undrawable("Zoë ā"),
            "The standard fonts can't draw \u201c\u0101\u201d (U+0101). Only Western European "
            "characters can be added as text for now.");
  // The euro sign, the dash, Œ and the curly quotes lie outside Latin-1 but can be drawn. Tabs,
  // line breaks and empty text are no reason to refuse either.
  for (const std::string_view ok : {"€ 20 – Œuvre “quoted”", "a\tb\nc", ""})
    EXPECT_FALSE(fsg::undrawable(ok)) << ok;
  fsg::TypeBox box;
  box.text = "Ārvals";
  const auto done = fsg::finish(box, "");
  EXPECT_FALSE(done.edit);
  ASSERT_TRUE(done.refusal);
  EXPECT_NE(done.refusal->find("U+0100"), std::string::npos);
}

// Returns a copy of the strokes, so it can be called on an edit that lives only for one
// expression.
std::vector<folvex_annot::shapes::Stroke> fill_placed_strokes(const folvex_engine::Edit& edit) {
  return std::get<folvex_annot::shapes::SignatureDrawing>(fill_request_of(edit).shape.value).strokes;
}

TEST(FillPlacing, DrawnStrokesKeepTheirScaleAndTurnWithThePage) {
  // A flat drawing keeps 0.05 of the pad as its height: 7.5 pt, centred on the point.
  const auto flat = fsg::signature_at(0, {100, 300}, {{{0.2f, 0.1f}, {0.6f, 0.1f}}}, 0, "");
  ASSERT_TRUE(flat);
  const auto f = fill_placed_strokes(*flat);
  ASSERT_EQ(f.size(), 1u);
  // The pad's full width becomes 150 points to the right of the click: 100 + 0.2 × 150 = 130 and
  // 100 + 0.6 × 150 = 190. The tolerance in x is wider because 0.2f and 0.6f are not exact.
  EXPECT_NEAR(f[0][0][0], 130, 1e-4);
  EXPECT_NEAR(f[0][0][1], 300 - 3.75, 1e-9);
  EXPECT_NEAR(f[0][1][0], 190, 1e-4);
  EXPECT_EQ(fill_request_of(*flat).width, 1.5);
  // On a page turned by 90 degrees a stroke along the pad runs upwards from the point.
  const auto turned = fsg::signature_at(0, {100, 300}, {{{0, 0}, {1, 0}}}, 90, "");
  ASSERT_TRUE(turned);
  const auto t = fill_placed_strokes(*turned);
  // The same 3.75 points of half height now lie along x, giving 103.75, and the 150 points of
  // length run in y from 300 to 450.
  EXPECT_NEAR(t[0][0][0], 103.75, 1e-9);
  EXPECT_NEAR(t[0][0][1], 300, 1e-9);
  EXPECT_NEAR(t[0][1][0], 103.75, 1e-9);
  EXPECT_NEAR(t[0][1][1], 450, 1e-9);
  // Empty strokes are dropped; nothing to place gives none.
  EXPECT_FALSE(fsg::signature_at(0, {1, 1}, {}, 0, ""));
  EXPECT_FALSE(fsg::signature_at(0, {1, 1}, {{}, {}}, 0, ""));
  // The empty stroke goes, while a stroke of one point is kept. The pad refuses single clicks
  // before this, but placing does not.
  EXPECT_EQ(fill_placed_strokes(*fsg::signature_at(0, {1, 1}, {{}, {{0, 0}}}, 0, "")).size(), 1u);
  // A coordinate that is not a number gives no edit, so it can't reach the document.
  EXPECT_FALSE(fsg::signature_at(0, {1, 1}, {{{NAN, 0}}}, 0, ""));
}

// At 4:1 a height of 32 gives 128 points of width, which fits. At 10:1 it would give 320, so the
// width is held at 150 and the height becomes 15. Initials start from 24 and reach the same limit.
TEST(FillPlacing, TypedSignaturesAre32PointsHighUnlessThatIsWiderThan150) {
  const struct {
    double w, h;
    bool initials;
    double height;
  } cases[] = {
      {4, 1, false, 32}, {10, 1, false, 15}, {4, 1, true, 24}, {10, 1, true, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    const double h = fsg::typed_height(c.w, c.h, c.initials);
    EXPECT_DOUBLE_EQ(h, c.height);
    EXPECT_LE(h * c.w / c.h, 150 + 1e-9);
  }
  folvex_render::inspect::PageInfo page;
  page.bounds = {0, 0, 612, 792};
  const auto placed = fsg::place(0, page, {100, 300}, SavedSig{SavedSig::Typed{"Ada"}}, false, "Me");
  ASSERT_TRUE(placed);
  EXPECT_TRUE(std::holds_alternative<folvex_annot::shapes::TypedSignature>(
      fill_request_of(*placed).shape.value));
  EXPECT_EQ(fill_request_of(*placed).width, 0);
  EXPECT_EQ(placed->label(), "Add signature");
  // A drawing without strokes can be a saved value, but there is nothing in it to place.
  EXPECT_FALSE(fsg::place(0, page, {1, 1}, SavedSig{SavedSig::Drawn{}}, false, ""));
}

// Undo names what was placed: initials look like a signature, whichever way they were made.
TEST(FillPlacing, PlacedItemsAreUndoneByTheirOwnName) {
  folvex_render::inspect::PageInfo page;
  page.bounds = {0, 0, 612, 792};
  // Only the size is set: placing needs the picture's proportions here, not its pixels.
  fsg::SignatureImage picture;
  picture.width = 60;
  picture.height = 20;
  const SavedSig kinds[] = {SavedSig{SavedSig::Drawn{{{{0.1f, 0.1f}, {0.3f, 0.2f}}}}},
                            SavedSig{SavedSig::Typed{"AL"}}, SavedSig{SavedSig::Image{picture}}};
  for (const SavedSig& saved : kinds) {
    SCOPED_TRACE(saved.value.index());
    for (const bool initials : {false, true}) {
      const auto placed = fsg::place(0, page, {100, 300}, saved, initials, "Me");
      ASSERT_TRUE(placed);
      EXPECT_EQ(placed->label(), initials ? "Add initials" : "Add signature");
    }
  }
}

// 600 by 200 is 3:1, so 32 points of height give 96 of width, and 24 give 72. 300 by 30 is 10:1
// and would be 320 or 240 wide, so both end at 150 by 15.
TEST(FillPlacing, PicturesFitInto150By32PointsOr24ForInitials) {
  folvex_render::inspect::PageInfo page;
  page.bounds = {0, 0, 612, 792};
  const struct {
    std::uint32_t w, h;
    bool initials;
    double width, height;
  } cases[] = {
      {600, 200, false, 96, 32}, {600, 200, true, 72, 24},
      {300, 30, false, 150, 15}, {300, 30, true, 150, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}x{} {}", c.w, c.h, c.initials));
    fsg::SignatureImage image;
    image.width = c.w;
    image.height = c.h;
    const auto r = image.rect(page, 100, 300, c.initials);
    ASSERT_TRUE(r);
    EXPECT_NEAR((*r)[2] - (*r)[0], c.width, 1e-9);
    EXPECT_NEAR((*r)[3] - (*r)[1], c.height, 1e-9);
    // The click is the middle of the left edge: a picture 32 high placed at (100, 300) starts at x
    // = 100 and reaches from y = 284 to 316.
    EXPECT_NEAR((*r)[0], 100, 1e-9);
    EXPECT_NEAR(((*r)[1] + (*r)[3]) / 2, 300, 1e-9);
  }
}

// Initials take the first character of each word, in its own case and over any run of spaces. É is
// two bytes long, so a cut by bytes would break it. A full name is trimmed at its ends only and
// keeps the spaces inside.
TEST(SigDrafts, NewDraftsStartFromTheAuthor) {
  const struct {
    std::string_view name;
    bool initials;
    std::string_view text;
  } cases[] = {
      {"  Ada   King  Lovelace ", true, "AKL"}, {"ada lovelace", true, "al"},
      {"", true, ""},                           {"  Ada   King  ", false, "Ada   King"},
      {"Émile zola", true, "Éz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = fsg::SigDraft::new_draft(c.initials, c.name);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.initials, c.initials);
    EXPECT_EQ(d.tab(), fsg::SigDraft::Tab::Type);
    EXPECT_FALSE(d.from_saved);
  }
}

TEST(SigDrafts, OnlyTheChosenTabIsSavedAndApplyNeedsSomethingToSave) {
  auto d = fsg::SigDraft::from_saved_sig(false, SavedSig{SavedSig::Typed{"Ada"}});
  EXPECT_TRUE(d.from_saved);
  d.text = "  Ada  ";
  // The text is trimmed when it is saved; the draft itself keeps what was typed.
  EXPECT_EQ(d.saved(), (SavedSig{SavedSig::Typed{"Ada"}}));
  d.draw = true;
  d.strokes = {{{0.1f, 0.1f}}};
  EXPECT_FALSE(d.can_apply());  // single clicks are no drawing
  // One stroke with two points is enough. The single click before it is then saved along with it,
  // as the next comparison shows.
  d.strokes.push_back({{0.1f, 0.1f}, {0.3f, 0.2f}});
  EXPECT_TRUE(d.can_apply());
  EXPECT_EQ(d.saved(), (SavedSig{SavedSig::Drawn{d.strokes}}));
  // The image tab wins over draw, which is still set. It has no picture yet, so the strokes of the
  // other tab must not be saved in its place.
  d.image_mode = true;
  EXPECT_FALSE(d.saved());
  EXPECT_FALSE(d.can_apply());
  // Both flags off means the typed tab again.
  d.image_mode = d.draw = false;
  // The limit of 256 counts characters, not bytes: 255 letters and an é take 257 bytes and still
  // pass.
  const struct {
    std::string text;
    bool ok;
  } texts[] = {{std::string(256, 'a'), true}, {std::string(257, 'a'), false},
               {"    ", false}, {std::string(255, 'a') + "\u00e9", true}};
  for (const auto& c : texts) {
    d.text = c.text;
    EXPECT_EQ(d.can_apply(), c.ok) << c.text.size();
  }
}

TEST(SavedSigs, TheTaggedFormReadsWhatItWrites) {
  // The empty second stroke is there on purpose: storing keeps it, and dropping empty strokes is
  // left to placing.
  const SavedSig drawn{SavedSig::Drawn{{{{0.1f, 0.2f}, {0.3f, 0.25f}}, {}}}};
  EXPECT_EQ(json::write(fsg::to_tagged(drawn)), R"({"Drawn":[[[0.10000000149011612,0.20000000298023224],[0.30000001192092896,0.25]],[]]})")
      << "single-precision values written as numbers";
  EXPECT_EQ(fsg::from_tagged(fsg::to_tagged(drawn)), drawn);
  const SavedSig typed{SavedSig::Typed{"Zoë"}};
  EXPECT_EQ(fsg::from_tagged(fsg::to_tagged(typed)), typed);
  auto image = fsg::from_tagged(fill_parsed(fmt::format(R"({{"Image":"{}"}})", tiny_png_b64)));
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(fsg::from_tagged(fsg::to_tagged(*image)), *image);
  // A stored signature is an object with exactly one known key whose value has the right shape. An
  // empty drawing is well formed, though it can't be placed.
  const struct {
    std::string_view text;
    bool ok;
  } cases[] = {
      {R"({"Drawn":[]})", true},
      {R"({"Typed":"A","Drawn":[]})", false},
      {R"({"Written":"A"})", false},
      {R"("Typed")", false},
      {R"({})", false},
      {R"({"Drawn":[[[1,"a"]]]})", false},
      {R"({"Drawn":[[[1,2,3]]]})", false},
      {R"({"Typed":3})", false},
      {R"({"Image":"not base64!"})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fsg::from_tagged(fill_parsed(c.text)).has_value(), c.ok);
  }
}

TEST(SavedSigs, AStoredPictureIsMeasuredBeforeItIsDecoded) {
  // The PNG followed by zeros up to exactly 4 MiB: 5,592,408 characters of base64.
  auto png = *folvex_ui::stamps_ui::b64::deserialize(tiny_png_b64);
  // 4,194,304 bytes are 1,398,101 groups of three and one byte over, so base64 needs 1,398,102
  // groups of four characters, which is 5,592,408.
  png.resize(4'194'304, 0);
  std::string b64 = folvex_ui::stamps_ui::b64::serialize(png);
  ASSERT_EQ(b64.size(), 5'592'408u);
  auto read = fsg::from_tagged(json::Object{{"Image", b64}});
  // At the limit the size must not be the reason for a refusal. Whether the padded picture decodes
  // is left open, so any other error passes as well.
  EXPECT_TRUE(read || read.error() != "signature image exceeds 4 MiB");
  // One more character also breaks the base64 itself, yet the error must be the one about size.
  // That shows the length is checked before any decoding.
  b64.push_back('A');
  EXPECT_EQ(fsg::from_tagged(json::Object{{"Image", b64}}).error(), "signature image exceeds 4 MiB");
}

// Usable typed text comes before strokes, and blank text falls through to them. A value of the
// wrong shape or kind leaves its slot empty and is not an error.
TEST(SavedSigs, TheSettingsKeysAreReadInOrder) {
  const struct {
    std::string name;
    std::string doc;
    std::optional<SavedSig> signature;
    std::optional<SavedSig> initials;
  } cases[] = {
      {"typed beats drawn", R"({"signature":[[[0,0],[1,1]]],"signature_text":"Ada"})",
       SavedSig{SavedSig::Typed{"Ada"}}, std::nullopt},
      {"blank text skipped", R"({"signature":[[[0,0],[1,1]]],"signature_text":"  "})",
       SavedSig{SavedSig::Drawn{{{{0, 0}, {1, 1}}}}}, std::nullopt},
      {"no strokes", R"({"signature":[]})", SavedSig{SavedSig::Drawn{}}, std::nullopt},
      {"not a number", R"({"signature":[[[0,"x"]]]})", std::nullopt, std::nullopt},
      {"only pictures in the image key", R"({"signature_image":{"Typed":"A"}})", std::nullopt,
       std::nullopt},
      {"initials of any kind", R"({"initials":{"Typed":"AL"}})", std::nullopt,
       SavedSig{SavedSig::Typed{"AL"}}},
      {"text the pad could not apply", "{\"signature_text\":\"" + std::string(257, 'a') + "\"}",
       std::nullopt, std::nullopt},
      {"nulls", R"({"signature":null,"signature_text":null,"initials":null})", std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json::Value doc = fill_parsed(c.doc);
    // read_slots sees the settings only through this lookup by key, so the test needs no real
    // settings object.
    const auto slots = fsg::read_slots([&](std::string_view k) { return doc.find(k); });
    EXPECT_EQ(slots.signature, c.signature);
    EXPECT_EQ(slots.initials, c.initials);
  }
  // Written: only the key of the signature's kind holds a value.
  json::Object out;
  // The keys without a value are written as null, which read_slots takes as empty, as the "nulls"
  // case shows.
  fsg::write_slots(out, {SavedSig{SavedSig::Typed{"Ada"}}, std::nullopt});
  EXPECT_EQ(json::write(out),
            R"({"initials":null,"signature":null,"signature_image":null,"signature_text":"Ada"})");
}

TEST(SignaturePad, PointsCloserThanTheStepAreNotKept) {
  // Both coordinates are divided by the pad's width of 460, so x runs from 0 to 1 and y from 0 to
  // 150 / 460, and a drawing keeps its proportions.
  fsg::PadStroke stroke;
  const float left = 10, top = 20, bottom = 170;
  fsg::add_pad_point(stroke, 10 + 46, 120, left, top, bottom);  // x 0.1
  ASSERT_EQ(stroke.size(), 1u);
  EXPECT_FLOAT_EQ(stroke[0][0], 0.1f);
  // y is measured up from the bottom edge: 170 - 120 = 50, while screen y grows downwards.
  EXPECT_FLOAT_EQ(stroke[0][1], 50.0f / 460);
  fsg::add_pad_point(stroke, 10 + 46 + 0.46f, 120, left, top, bottom);  // 0.001 further
  EXPECT_EQ(stroke.size(), 1u);
  fsg::add_pad_point(stroke, 10 + 46 + 1.38f, 120, left, top, bottom);  // 0.003 further
  EXPECT_EQ(stroke.size(), 2u);
  // Outside the area the point stays on its edge.
  fsg::add_pad_point(stroke, -500, 900, left, top, bottom);
  // 900 is below the bottom edge and -500 is left of the pad, so both coordinates stop at 0.
  EXPECT_EQ(stroke.back(), (fsg::PadPoint{0, 0}));
  // 900 is past the right edge and -40 is above the top, so x stops at 1 and y at the full height.
  fsg::add_pad_point(stroke, 900, -40, left, top, bottom);
  EXPECT_FLOAT_EQ(stroke.back()[0], 1);
  EXPECT_FLOAT_EQ(stroke.back()[1], 150.0f / 460);
}

TEST(SignaturePad, TheTypedPreviewIsBlackOnTransparentAndEmptyWithoutAName) {
  const auto empty = fsg::script_preview("", 92, 30);
  // Four bytes for each pixel, the last of them alpha. Without a name they are all 0, which is
  // fully transparent.
  ASSERT_EQ(empty.pixels.size(), 92u * 30 * 4);
  for (const auto b : empty.pixels) ASSERT_EQ(b, 0);
  const auto name = fsg::script_preview("Ada Lovelace", 920, 300);
  std::size_t inked = 0, left_half = 0;
  // Steps over whole pixels. Alpha must be either 255 or 0, so the preview has no half-transparent
  // edges.
  for (std::size_t i = 0; i < name.pixels.size(); i += 4) {
    ASSERT_EQ(name.pixels[i] | name.pixels[i + 1] | name.pixels[i + 2], 0);
    if (name.pixels[i + 3] == 255) {
      ++inked;
      // i / 4 is the pixel's number and the remainder by 920 its column, so columns 0 to 459 are
      // the left half.
      if ((i / 4) % 920 < 460) ++left_half;
    } else {
      ASSERT_EQ(name.pixels[i + 3], 0);
    }
  }
  EXPECT_GT(inked, 2000u);
  // Centred: neither half holds nearly all the ink.
  EXPECT_GT(left_half, inked / 4);
  EXPECT_LT(left_half, inked * 3 / 4);
  // 257 characters are one more than the pad can apply, so the preview stays empty as well.
  const auto long_name = fsg::script_preview(std::string(257, 'a'), 92, 30);
  for (const auto b : long_name.pixels) ASSERT_EQ(b, 0);
}

// The bytes decide, as no file name is passed. The small PNG must still be accepted, so the
// refusal can't come from turning everything away.
TEST(SignaturePad, APickedFileThatIsNoPictureIsRefused) {
  const std::string text = "just some words";
  const auto got = fsg::import_signature_image(
      {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Choose a PNG or JPEG image.");
  EXPECT_TRUE(fsg::import_signature_image(*folvex_ui::stamps_ui::b64::deserialize(tiny_png_b64)));
}

}  // namespace fill_sign_tests
