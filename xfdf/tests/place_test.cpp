// Placing one comment on a page, and copying a comment out of another file.
#include "folvex/cos/serialize.h"
#include "support.h"

namespace {

using namespace folvex_xfdf_tests;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The note has no /AP on purpose for the check below: an appearance found after placing must have
// been added by place.
Dict named_note(std::string_view name) {
  Dict d;
  d.set("Type", Object::name("Annot"));
  d.set("Subtype", Object::name("Text"));
  d.set("Rect", Object(folvex_cos::object::Array{Object(0), Object(0), Object(20), Object(20)}));
  d.set("NM", Object(folvex_cos::object::PdfString::text(name)));
  return d;
}

TEST(Place, PagesGetADirectListEndingWithTheNewComment) {
  const struct {
    std::string_view what;
    std::string annots; // the page's /Annots; empty: none
    std::vector<ObjRef> kept;
  } cases[] = {
      {"no /Annots", "", {}},
      {"an indirect list", "9 0 R", {ObjRef{10, 0}}},
      {"not a list", "(x)", {}},
      {"inline and other entries stay", "[<< /NM (n) >> 10 0 R 11 0 R]", {ObjRef{10, 0}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Object 10 has the name /n as its /NM, not a string, so it doesn't count as the same comment
    // and stays. Object 11 has the string (n), the new note's own, and is dropped from the list.
    auto doc = doc_of("", {c.annots}, {{9, "[10 0 R]"},
                                       {10, "<< /Type /Annot /Subtype /Text /NM /n >>"},
                                       {11, "<< /Type /Annot /Subtype /Text /NM (n) >>"}});
    auto placed = folvex_xfdf::place(doc, ObjRef{3, 0}, named_note("n"));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->gen, 0);
    const auto page = dict_at(doc, 3);
    ASSERT_TRUE(page.get("Annots")->as_array()) << "stored directly";
    auto expected = c.kept;
    // The new reference must come last, after the kept ones in their old order.
    expected.push_back(*placed);
    EXPECT_EQ(annots_of(doc, 3), expected);
    // annots_of skips entries that aren't references, so the inline one is checked here: still
    // first, still with its single key, although its /NM equals the new note's.
    if (c.annots.starts_with('['))
      EXPECT_EQ(page.get("Annots")->as_array()->front().as_dict()->size(), 1u);
    EXPECT_TRUE(dict_at(doc, placed->num).contains("AP"));
  }
  // Object 9 is an array, so it can't serve as a page.
  auto doc = doc_of("", {""}, {{9, "[1 2]"}});
  auto refused = folvex_xfdf::place(doc, ObjRef{9, 0}, named_note("n"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "object 9 0 R is not a dictionary");
}

TEST(Place, DeepCopiesEndInLoopsAndStopAtTheBudget) {
  // Object 9 points back to itself directly through /Me and again inside the array /L.
  auto doc = doc_of("", {""}, {{9, "<< /Next 9 0 R /Me 9 0 R /S 10 0 R /L [9 0 R 1] >>"},
                               {10, "<< /Length 0 >>\nstream\n\nendstream"}});
  std::size_t budget = 1000;
  const auto copied = folvex_xfdf::deep(doc, Object(ObjRef{9, 0}), 0, budget);
  ASSERT_TRUE(copied);
  folvex_cos::bytes::Buffer out;
  folvex_cos::writer::serialize(*copied, out);
  const std::string text(out.begin(), out.end());
  // /Next (an action chain) is left out at every level; the stream becomes null.
  EXPECT_EQ(text.find("/Next"), std::string::npos);
  EXPECT_NE(text.find("/S null"), std::string::npos);
  EXPECT_NE(text.find("/Me null"), std::string::npos) << "the loop ends in null";
  // Three is too little for this object with its nested entries, so the copy fails instead of
  // returning a part.
  std::size_t tight = 3;
  EXPECT_FALSE(folvex_xfdf::deep(doc, Object(ObjRef{9, 0}), 0, tight));
}

} // namespace
