// Listing links, finding one, and writing a link's look and action.
#include <gtest/gtest.h>

#include "folvex/annot/links.h"
#include "folvex/cos/document.h"
#include "folvex/testing/testing.h"
#include "support.h"

namespace folvex_annot_tests {
namespace {

using folvex_annot::links::LinkAction;
using folvex_annot::links::LinkItem;
using folvex_annot::links::LinkStyle;
using folvex_cos::document::Document;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;


// Two pages (3 and 4); page 3 has the given Annots; further objects from 10 on.
Document two_pages(const std::string &annots, const std::vector<std::string> &objects) {
  // Object numbers and page numbers differ: object 3 is page 0 and object 4 is page 1, which is
  // why "[4 0 R /Fit]" reads back as page 1 in the tests.
  std::vector<std::pair<std::uint32_t, std::string>> all = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " + annots + " >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}};
  for (std::size_t i = 0; i < objects.size(); ++i)
    all.emplace_back(static_cast<std::uint32_t>(10 + i), objects[i]);
  return open_objects(all);
}

TEST(LinksList, ActionsOfEveryKind) {
  // The document is const here: listing must work without changing it, so an inline link stays
  // inline.
  const auto doc = two_pages(
      "[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R "
      "<< /Subtype /Link /Rect [5 5 1 1] /Dest [4 0 R /Fit] >> 18 0 R 19 0 R]",
      {
          "<< /Subtype /Link /Rect [0 0 10 10] /Dest /Chapter1 >>",
          "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /JavaScript /JS (app.alert) >> >>",
          "<< /Subtype /Link /Rect [0 0 10 10] >>",
          "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (http://a.example) >> >>",
          "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /GoTo /D [3 /XYZ 0 0 0] >> >>",
          "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /GoTo >> >>",
          "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI /NotAString >> >>",
          "<< /Subtype /Link /Rect [0 0 10] /Dest [3 0 R /Fit] >>", // three numbers: skipped
          "<< /Subtype /Square /Rect [0 0 10 10] >>",               // not a link
          "<< /Subtype /Link /Rect [0 0 10 10] /A 20 0 R >>",
          "<< /S /Launch >>",
      });
  const auto items = folvex_annot::links::list(doc);
  struct Case {
    std::size_t index;
    LinkAction action;
  };
  // The index is the position in Annots, counted over every entry. Entries 7 (a rectangle of three
  // numbers) and 9 (a square) are left out of the list, so the column jumps from 6 to 8 and from 8
  // to 10. Entry 5, a GoTo without a target, is reported like a named destination, and entry 10
  // reaches its action through a reference.
  const std::vector<Case> cases = {
      {0, LinkAction::other("named destination")},
      {1, LinkAction::other("JavaScript")},
      {2, LinkAction::other("no action")},
      {3, LinkAction::uri("http://a.example")},
      {4, LinkAction::to_page(3)}, // an integer page beyond the document still lists
      {5, LinkAction::other("named destination")},
      {6, LinkAction::uri("")},
      {8, LinkAction::to_page(1)},
      {10, LinkAction::other("Launch")},
  };
  // The sizes have to agree before the loop, which uses one counter for both vectors.
  ASSERT_EQ(items.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].index);
    EXPECT_EQ(items[i].index, cases[i].index);
    EXPECT_EQ(items[i].action, cases[i].action);
    EXPECT_EQ(items[i].page, 0u);
  }
  // The inline link has no object and a normalised rectangle.
  EXPECT_FALSE(items[7].object.has_value());
  // List position 7 holds the entry with index 8, since entry 7 was skipped. Its corners [5 5 1 1]
  // come back sorted as {1, 1, 5, 5}.
  EXPECT_EQ(items[7].rect, (std::array<double, 4>{1, 1, 5, 5}));
  EXPECT_EQ(items[0].object, (ObjRef{10, 0}));
}

TEST(LinksList, LookOfBorderColourAndHighlight) {
  const auto doc = two_pages(
      "[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R]",
      {
          "<< /Subtype /Link /Rect [0 0 10 10] /BS << /W 0 >> >>",
          "<< /Subtype /Link /Rect [0 0 10 10] /BS << /W 2.5 /S /D >> /H /O /C [1 0 0] >>",
          "<< /Subtype /Link /Rect [0 0 10 10] /Border [0 0 3] /H /P /C [1 0] >>",
          "<< /Subtype /Link /Rect [0 0 10 10] /BS << /S /U /W /Bad >> /H /N >>",
          "<< /Subtype /Link /Rect [0 0 10 10] /H /Push >>",
      });
  // One link for each way the look can be given or be malformed. Unusable values fall back to the
  // defaults and don't drop the link, so all five must be listed.
  const auto items = folvex_annot::links::list(doc);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_FALSE(items[0].style.visible);
  // A border width of 0 is read as "not visible", and the width itself stays at the default 1.
  // Making the border visible again then gives a line that can be seen.
  EXPECT_EQ(items[0].style.width, 1);
  EXPECT_TRUE(items[1].style.dashed);
  EXPECT_EQ(items[1].style.width, 2.5);
  // The highlight is a number: N reads as 0, O as 2 and P as 3. The last link has a name outside
  // the set and gets 1.
  EXPECT_EQ(items[1].style.highlight, 2);
  EXPECT_EQ(items[1].style.color, (std::array<double, 3>{1, 0, 0}));
  // There is no BS here, so the width comes from the third number of the older Border array.
  EXPECT_EQ(items[2].style.width, 3);
  EXPECT_EQ(items[2].style.highlight, 3);
  // Two numbers don't make an RGB colour, so C is ignored and the default blue remains.
  EXPECT_EQ(items[2].style.color, (std::array<double, 3>{0, 0, 1}));
  EXPECT_TRUE(items[3].style.underline);
  // A name in place of the width gives 1, while the underline style in the same BS is still
  // honoured.
  EXPECT_EQ(items[3].style.width, 1);
  EXPECT_EQ(items[3].style.highlight, 0);
  EXPECT_EQ(items[4].style.highlight, 1);
}

TEST(LinksList, NoPageTreeListsNothing) {
  // The catalog has no Pages entry. A list has no way to carry an error, so the result is simply
  // empty.
  const auto doc = open_objects({{1, "<< /Type /Catalog >>"}});
  EXPECT_TRUE(folvex_annot::links::list(doc).empty());
}

TEST(LinksFind, RefusesWhatCannotBeEdited) {
  const auto doc = two_pages("[<< /Subtype /Link /Rect [0 0 10 10] >> 10 0 R 11 0 R]",
                             {"<< /Subtype /Square /Rect [0 0 10 10] >>",
                              "<< /Subtype /Link /Rect [0 0 10 10] >>"});
  struct Case {
    std::size_t page, index;
    std::string message;
  };
  // Three entries make 3 the first index past the end. An inline link is refused because there is
  // no object that could be changed on its own; a missing index and a wrong kind of annotation get
  // different messages.
  const std::vector<Case> cases = {
      {0, 0, "an inline link can't be edited"},
      {0, 1, "that annotation isn't a link"},
      {0, 3, "there is no comment 3 on page 0"},
      {5, 0, "page 5 does not exist"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    const auto found = folvex_annot::links::link_at(doc, c.page, c.index);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message(), c.message);
  }
  const auto found = folvex_annot::links::link_at(doc, 0, 2);
  ASSERT_TRUE(found);
  // On success the pair gives the page first and the link second, both as object references.
  EXPECT_EQ(found->first, (ObjRef{3, 0}));
  EXPECT_EQ(found->second, (ObjRef{11, 0}));
}

TEST(LinksWrite, StyleClampsWidthAndColour) {
  // The widths 20 and 0.1 lie outside the accepted range on either side and come out as 12 and
  // 0.5. The colour {2, -1, 0.5} becomes {1, 0, 0.5}, each part limited to 0 to 1.
  LinkStyle wide;
  wide.width = 20;
  LinkStyle thin;
  thin.width = 0.1;
  thin.color = {2, -1, 0.5};
  thin.highlight = 3;
  // A hidden border is written as width 0. This case must bypass the lower limit of 0.5, otherwise
  // the border would show.
  LinkStyle hidden;
  hidden.visible = false;
  hidden.highlight = 0;
  // BS has room for a single style name, so when both are set dashed wins over underline.
  LinkStyle both;
  both.dashed = true;
  both.underline = true;
  both.highlight = 2;
  LinkStyle under;
  under.underline = true;
  struct Case {
    const char *name;
    LinkStyle style;
    double w;
    std::string_view s;
    bool dash_array;
    std::array<double, 3> c;
    std::string_view h;
  };
  const std::vector<Case> cases = {
      {"wide", wide, 12, "S", false, {0, 0, 1}, "I"},
      {"thin", thin, 0.5, "S", false, {1, 0, 0.5}, "P"},
      {"hidden", hidden, 0, "S", false, {0, 0, 1}, "N"},
      {"dashed and underlined", both, 1, "D", true, {0, 0, 1}, "O"},
      {"underlined", under, 1, "U", false, {0, 0, 1}, "I"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The dictionary starts with a Border entry to show that writing BS removes it. Left in place,
    // the old entry could contradict the new one.
    auto dict = dict_of("<< /Subtype /Link /Border [0 0 1] >>");
    folvex_annot::links::write_style(dict, c.style);
    EXPECT_FALSE(dict.contains("Border"));
    const auto *bs = dict.get("BS")->as_dict();
    ASSERT_NE(bs, nullptr);
    // The number must be stored as a real even where its value is whole, as with 12 and 0.
    EXPECT_EQ(bs->get("W")->kind(), Object::Kind::Real);
    EXPECT_EQ(bs->get("W")->as_f64(), c.w);
    EXPECT_EQ(bs->name("S"), c.s);
    EXPECT_EQ(bs->contains("D"), c.dash_array);
    // The dash pattern is one integer, 3, and is present only for the dashed style.
    if (c.dash_array)
      EXPECT_EQ(*bs->get("D"), Object(folvex_cos::object::Array{Object(3)}));
    const auto *color = dict.get("C")->as_array();
    ASSERT_NE(color, nullptr);
    // The size is asserted first because the loop reads three elements by position.
    ASSERT_EQ(color->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(color->at(i).kind(), Object::Kind::Real);
      EXPECT_EQ(color->at(i).as_f64(), c.c[i]);
    }
    EXPECT_EQ(dict.name("H"), c.h);
  }
}

TEST(LinksWrite, ActionsAndTheirRefusals) {
  const auto doc = two_pages("[]", {});
  auto dict = dict_of("<< /Subtype /Link /A << /S /URI /URI (x) >> >>");
  // Page 1 is object 4, so the target is stored as a reference to that object followed by Fit. The
  // A entry from the start has to disappear.
  ASSERT_TRUE(folvex_annot::links::write_action(doc, dict, LinkAction::to_page(1)));
  EXPECT_FALSE(dict.contains("A"));
  const auto *dest = dict.get("Dest")->as_array();
  ASSERT_NE(dest, nullptr);
  ASSERT_EQ(dest->size(), 2u);
  EXPECT_EQ(dest->at(0).as_ref(), (ObjRef{4, 0}));
  EXPECT_EQ(dest->at(1).as_name(), "Fit");

  // The other direction: writing an address removes Dest. Blanks and the line break around the
  // address are trimmed before it is stored.
  ASSERT_TRUE(folvex_annot::links::write_action(doc, dict, LinkAction::uri("  https://b.example \n")));
  EXPECT_FALSE(dict.contains("Dest"));
  const auto *a = dict.get("A")->as_dict();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name("S"), "URI");
  EXPECT_EQ(a->get("URI")->as_string()->bytes, "https://b.example");

  const auto before = dict;
  // An action of another kind is accepted and changes nothing, so a link whose action can't be
  // expressed here keeps it when written back. links::add is stricter and refuses such an action,
  // as a new link would have nowhere to lead.
  EXPECT_TRUE(folvex_annot::links::write_action(doc, dict, LinkAction::other("no action")));
  EXPECT_EQ(dict, before);
  const auto page3 = folvex_annot::links::write_action(doc, dict, LinkAction::to_page(3));
  ASSERT_FALSE(page3);
  EXPECT_EQ(page3.error().message(), "page 3 does not exist");
  // Trimming comes before the check for emptiness, so blanks alone count as no address.
  const auto blank = folvex_annot::links::write_action(doc, dict, LinkAction::uri(" \t "));
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().message(), "type the web address first");
}

TEST(LinksNums, ResolvesAndSkips) {
  const auto doc = two_pages("[]", {"[1 11 0 R /x 2.5]", "7"});
  const Object ref(ObjRef{10, 0});
  // Both the array and its second element are reached through references: 11 0 R resolves to 7.
  // The name is skipped without leaving a gap, so four elements give three numbers.
  EXPECT_EQ(folvex_annot::links::nums(doc, &ref), (std::vector<double>{1, 7, 2.5}));
  // A null pointer, as for a missing key, gives an empty list, and so does a value that isn't an
  // array.
  EXPECT_TRUE(folvex_annot::links::nums(doc, nullptr).empty());
  const Object name = Object::name("x");
  EXPECT_TRUE(folvex_annot::links::nums(doc, &name).empty());
}

} // namespace
} // namespace folvex_annot_tests
