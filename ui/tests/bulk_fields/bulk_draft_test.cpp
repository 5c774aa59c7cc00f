// The shared properties of several fields read from a real file: common values and "Mixed",
// the flag rows each selection gets, and the edits ticked rows make (only where they change
// something), with the refusals for fields that are gone or a document that changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/app_test_support.h"
#include "folvex/ui/bulk_fields/bulk_fields.h"

namespace {

namespace author = folvex_forms::author;
using folvex_ui::bulk_fields::Draft;

// One page whose widgets are the given merged field dictionaries' bodies (each without its
// /Type, /Subtype, /Rect and /P, which are added), every one listed in /Fields.
std::filesystem::path bulk_form(const folvex_testing::TempDir& dir,
                                const std::vector<std::string>& bodies) {
  // Objects 1 to 3 are the catalog, the page tree and the page, so widgets are numbered from 4.
  // Two bodies give refs "4 0 R 5 0 R ", and the same string fills both /Fields and /Annots, which
  // keeps the two lists in step.
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string refs;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const auto n = static_cast<std::uint32_t>(4 + i);
    refs += std::to_string(n) + " 0 R ";
    // Boxes are 20 points high and 40 apart: the first spans y 700 to 720, the second 660 to 680.
    // The eighteenth starts at 20, and a nineteenth would fall below the page's lower edge.
    const int y = 700 - 40 * static_cast<int>(i);
    objects.emplace_back(n, "<< /Type /Annot /Subtype /Widget " + bodies[i] + " /Rect [72 " +
                                std::to_string(y) + " 272 " + std::to_string(y + 20) +
                                "] /P 3 0 R >>");
  }
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + refs +
                              "] /DA (/Helv 0 Tf 0 g) >> >>");
  objects.emplace_back(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objects.emplace_back(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + refs +
                              "] >>");
  const auto path = dir / "bulk.pdf";
  folvex_testing::write_file(path, folvex_testing::pdf_with_objects(objects));
  return path;
}

// Members are destroyed in reverse order, so the application goes before the directory holding its
// file. doc points to a document the application's session owns and must not outlive it.
struct Opened {
  folvex_testing::TempDir dir;
  std::optional<folvex_ui::FolvexApp> app;
  const folvex_engine::Document* doc = nullptr;
};

std::unique_ptr<Opened> open_form(const std::vector<std::string>& bodies) {
  // Held on the heap so that the application stays at one address after doc has been taken from
  // its session.
  auto o = std::make_unique<Opened>();
  o->app.emplace(folvex_ui_tests::opened_app(bulk_form(o->dir, bodies)));
  // With no view open doc stays null, which is why the tests assert on it before going further.
  if (!o->app->views.empty()) o->doc = o->app->session.find_settled(o->app->views[0].doc);
  return o;
}

// Labels keep the order of the rows, so comparing the result with a list checks the order as well
// as the contents.
std::vector<std::string> labels(const Draft& d) {
  std::vector<std::string> out;
  for (const auto& row : d.flags) out.push_back(row.label);
  return out;
}

// Throws std::bad_variant_access if the edit is of another kind. The reference leads into what the
// edit holds, so keep the edits alive while using it.
const author::FieldProps& props_of(const folvex_engine::Edit& e) {
  return *std::get<folvex_engine::edits::ChangeFieldProperties>(e.value).props;
}

TEST(SharedFieldProperties, CommonValuesMixedOnesAndTheFontLabel) {
  struct Case {
    const char* what;
    std::vector<std::string> bodies;
    const char* font_label;
    // The size the draft holds even when the fields differ: with 12 in a and 10 in b it is 12, and
    // only the mixed mark tells that b disagrees.
    double size;
    bool size_mixed;
  };
  // In the second case b names no font or size in its own /DA, yet it counts as Helvetica at size
  // 0, so neither property is mixed.
  const Case cases[] = {
      {"sizes differ, the font does not",
       {"/FT /Tx /T (a) /DA (/Helv 12 Tf 0 g)", "/FT /Tx /T (b) /DA (/Helv 10 Tf 0 g)"},
       "Helvetica", 12, true},
      {"no size and size 0 agree",
       {"/FT /Tx /T (a) /DA (/Helv 0 Tf 0 g)", "/FT /Tx /T (b) /DA (0 g)"}, "Helvetica", 0, false},
      {"an unknown font on both",
       {"/FT /Tx /T (a) /DA (/Arial 12 Tf 0 g)", "/FT /Tx /T (b) /DA (/Arial 12 Tf 0 g)"},
       "Custom font", 12, false},
      {"an unknown font on one",
       {"/FT /Tx /T (a) /DA (/Arial 12 Tf)", "/FT /Tx /T (b) /DA (/Helv 12 Tf)"}, "Mixed", 12,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto o = open_form(c.bodies);
    ASSERT_NE(o->doc, nullptr);
    const auto d = Draft::make(*o->doc, {"a", "b"});
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->font_label, c.font_label);
    // Two fields with the same unknown font agree, so "Custom font" is not a mixed value. Only an
    // unknown font beside a known one gives "Mixed".
    EXPECT_EQ(d->font.mixed, std::string(c.font_label) == "Mixed");
    EXPECT_EQ(d->font_size.value, c.size);
    EXPECT_EQ(d->font_size.mixed, c.size_mixed);
    EXPECT_TRUE(d->all_text && d->has_text);
    EXPECT_FALSE(d->tooltip.mixed);  // a missing tooltip and an empty one agree
  }
}

TEST(SharedFieldProperties, FlagRowsFollowTheKindsSelected) {
  // Flag 131072 (bit 18) makes a choice field a combo box; l1 lacks it and is a list box.
  // bulk_form writes no object 99, so the check box's appearance entries serve only to name its
  // states.
  auto o = open_form({"/FT /Ch /Ff 131072 /T (c1) /Opt [(x)]", "/FT /Ch /Ff 131072 /T (c2) /Opt [(x)]",
                      "/FT /Ch /T (l1) /Opt [(x)]", "/FT /Tx /T (t1) /TU ()",
                      "/FT /Btn /T (k1) /AP << /N << /Yes 99 0 R /Off 99 0 R >> >>",
                      "/FT /Tx /T (t2) /Ff 8388608"});
  ASSERT_NE(o->doc, nullptr);
  // One list box among the combo boxes is enough to drop the custom text row, which the selection
  // of c1 and c2 alone has as its last row.
  const auto mixed_choice = Draft::make(*o->doc, {"c1", "c2", "l1"});
  ASSERT_TRUE(mixed_choice) << mixed_choice.error();
  EXPECT_EQ(labels(*mixed_choice),
            (std::vector<std::string>{"Sort items", "Commit selected value immediately"}));
  const auto combos = Draft::make(*o->doc, {"c1", "c2"});
  ASSERT_TRUE(combos);
  EXPECT_EQ(labels(*combos).back(), "Allow user to enter custom text");
  const auto text_and_check = Draft::make(*o->doc, {"t1", "k1"});
  ASSERT_TRUE(text_and_check) << text_and_check.error();
  EXPECT_TRUE(text_and_check->flags.empty());
  // has_text is false here although t1 is a text field, so it must not be read as "some selected
  // field is text".
  EXPECT_FALSE(text_and_check->all_text || text_and_check->all_choice ||
               text_and_check->all_check || text_and_check->has_text);
  // t1 has no flags and t2 has 8388608 (bit 24, do not scroll). The row is worded the other way
  // round from the bit, so its value is the bit inverted.
  const auto texts = Draft::make(*o->doc, {"t1", "t2"});
  ASSERT_TRUE(texts);
  ASSERT_EQ(texts->flags.front().label, "Scroll long text");
  // Shown "yes" where the do-not-scroll bit is clear: the first field's.
  EXPECT_TRUE(texts->flags.front().change.value);
  EXPECT_TRUE(texts->flags.front().change.mixed);
}

TEST(SharedFieldProperties, RefusesSelectionsThatCannotBeEditedTogether) {
  auto o = open_form({"/FT /Tx /T (a)", "/FT /Tx /T (b)"});
  ASSERT_NE(o->doc, nullptr);
  const std::string not_found = "The selected fields could not be found. Select them again.";
  // One name is refused even though the field exists: a shared draft needs at least two, and an
  // empty selection gets the same message.
  EXPECT_EQ(Draft::make(*o->doc, {"a"}).error(), not_found);
  EXPECT_EQ(Draft::make(*o->doc, {}).error(), not_found);
  EXPECT_EQ(Draft::make(*o->doc, {"a", "c"}).error(), not_found);
  EXPECT_EQ(Draft::make(*o->doc, {"a", "A"}).error(), not_found);  // names match exactly
}

// The listing the selection was checked against holds every name, but the editable document
// behind it lacks one: it has none at all (as a file opened read-only), or one field went
// between the two look-ups.
TEST(SharedFieldProperties, RefusesAListedFieldTheEditableDocumentLacks) {
  const std::vector<std::string> three = {"/FT /Tx /T (a)", "/FT /Tx /T (b)", "/FT /Tx /T (c)"};
  auto fewer = open_form({"/FT /Tx /T (a)", "/FT /Tx /T (b)"});
  ASSERT_NE(fewer->doc, nullptr);
  const std::string no_widget =
      "A selected field has no widget on any page, so the fields can't be edited together.";
  struct Case {
    const char* what;
    bool keeps_two;  // the editable state of the form without c, else none
  };
  for (const Case& c : {Case{"no editable state", false}, Case{"c gone from it", true}}) {
    SCOPED_TRACE(c.what);
    auto o = open_form(three);
    ASSERT_NE(o->doc, nullptr);
    // o->doc is a pointer to const, so the document is looked up again by its id to get one whose
    // editor can be replaced.
    folvex_engine::Document* doc = o->app->session.find(o->doc->id);
    ASSERT_NE(doc, nullptr);
    doc->editor.reset();
    // Only the editor is swapped. The document's own listing still names a, b and c, so the
    // selection passes the first look-up and fails on c in the second.
    if (c.keeps_two) doc->editor = fewer->doc->editor;
    // This message, unlike the one for names that are not listed, shows that the refusal came from
    // the second look-up.
    EXPECT_EQ(Draft::make(*doc, {"a", "b", "c"}).error(), no_widget);
    // The fields the editable state still has are taken together.
    EXPECT_EQ(Draft::make(*doc, {"a", "b"}).has_value(), c.keeps_two);
  }
}

TEST(SharedFieldProperties, TickedRowsEditOnlyTheFieldsTheyChange) {
  auto o = open_form({"/FT /Tx /T (a) /Ff 1 /MaxLen 8 /DA (/Helv 12 Tf 0 g)",
                      "/FT /Tx /T (b) /Ff 1 /DA (/Helv 12 Tf 0 g)",
                      "/FT /Tx /T (c) /Ff 1 /MaxLen 4 /DA (/Helv 12 Tf 0 g)"});
  ASSERT_NE(o->doc, nullptr);
  auto d = Draft::make(*o->doc, {"a", "b", "c"});
  ASSERT_TRUE(d) << d.error();
  // Only the tick is set; the value stays as make read it from the fields. Nothing would change,
  // so the result is an empty list and not an error.
  d->read_only.on = true;  // every field already has it
  auto none = d->edits(*o->doc);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  d->char_limit.on = true;
  // Limits are 8 on a, none on b and 4 on c, so 0 changes a and c only. The border row is what
  // brings b in and makes three edits.
  d->char_limit.value = 0;  // removes the limits there are
  d->border_color.on = true;  // written to every field, changed or not
  d->border_color.value = folvex_ui::bulk_fields::Rgb{0, 0.47, 0.84};
  d->text_color.on = true;
  const auto edits = d->edits(*o->doc);
  ASSERT_TRUE(edits) << edits.error();
  ASSERT_EQ(edits->size(), 3u);
  const auto& a = props_of((*edits)[0]);
  // The outer optional says whether the edit touches the limit, the inner one holds the new limit.
  // Set outside and empty inside means "remove it"; for b, which had none, the outer one is empty
  // too.
  EXPECT_EQ(a.max_len, std::optional<std::optional<std::size_t>>(std::in_place, std::nullopt));
  // The read-only row is still ticked, but a row that changes nothing is left out of an edit that
  // other rows caused.
  EXPECT_FALSE(a.read_only);
  ASSERT_TRUE(a.look_patch);
  EXPECT_EQ(*a.look_patch->border.set(), (folvex_ui::bulk_fields::Rgb{0, 0.47, 0.84}));
  EXPECT_TRUE(a.look_patch->text_color);
  EXPECT_FALSE(props_of((*edits)[1]).max_len);
  // Edits come in the order of the names given to make, so index 2 is c.
  EXPECT_EQ(std::get<folvex_engine::edits::ChangeFieldProperties>((*edits)[2].value).name, "c");
}

TEST(SharedFieldProperties, TextRowsWriteNothingForACheckBoxSelection) {
  auto o = open_form({"/FT /Tx /T (t)", "/FT /Btn /T (k) /AP << /N << /Yes 99 0 R /Off 99 0 R >> >>"});
  ASSERT_NE(o->doc, nullptr);
  auto d = Draft::make(*o->doc, {"t", "k"});
  ASSERT_TRUE(d) << d.error();
  // The selection is not all text, so ticking these rows has no effect even on t, which is a text
  // field. The outcome is success with no edits.
  d->font.on = d->text_color.on = d->font_size.on = true;
  d->font.value = author::FieldFont::Courier;
  const auto edits = d->edits(*o->doc);
  ASSERT_TRUE(edits);
  EXPECT_TRUE(edits->empty());
}

TEST(SharedFieldProperties, EditsRefuseAnotherDocumentAndAVanishedField) {
  auto o = open_form({"/FT /Tx /T (a)", "/FT /Tx /T (b)"});
  ASSERT_NE(o->doc, nullptr);
  auto d = Draft::make(*o->doc, {"a", "b"});
  ASSERT_TRUE(d);
  d->tooltip.on = true;
  d->tooltip.value = "Name";
  auto other = *d;
  // Any id other than the open document's will do; the names still match, so the id alone causes
  // the refusal.
  other.doc = folvex_engine::DocId{o->doc->id.value + 1};
  EXPECT_EQ(other.edits(*o->doc).error(),
            "The document changed while you were editing field properties.");
  auto renamed = *d;
  // a still exists, but one missing name refuses the whole set instead of yielding an edit for a
  // alone.
  renamed.names = {"a", "gone"};
  EXPECT_EQ(renamed.edits(*o->doc).error(), "The field gone no longer exists.");
  // The refusals used copies, so the first draft is intact and gives one edit for each of its two
  // fields.
  const auto edits = d->edits(*o->doc);
  ASSERT_TRUE(edits);
  EXPECT_EQ(edits->size(), 2u);
  EXPECT_EQ(props_of((*edits)[1]).tooltip, "Name");
}

}  // namespace
