// A form that asks viewers to make appearances: its text and choice widgets are drawn from their
// values in a copy for display, the document itself keeps its empty streams, and an appearance a
// fill of this session wrote is kept.
#include <gtest/gtest.h>

#include "folvex/forms/appearance.h"
#include "folvex/forms/write.h"
#include "support.h"

namespace forms_asked_appearances_tests {

using folvex_cos::document::Document;
using folvex_cos::object::ObjRef;
using folvex_forms_tests::form_doc;
namespace ap = folvex_forms::appearance;

// Two text fields holding "Alice" and "Bob" with empty normal appearances, and a combo box.
Document asking_form(const std::string &need) {
  // A form XObject with a zero-length stream: an appearance that exists but draws nothing, unlike
  // one that is missing.
  const std::string empty = "<< /Type /XObject /Subtype /Form /BBox [0 0 200 30] /Length 0 >>\n"
                            "stream\n\nendstream";
  // The combo box, object 9, has no /AP at all, while the text fields point at empty streams, so
  // both a replaced and a newly made appearance are covered. The need text goes straight into the
  // form dictionary; an empty one leaves the key out.
  return form_doc("<< /Fields [5 0 R 7 0 R 9 0 R] " + need +
                      " /DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont "
                      "/Helvetica /Encoding /WinAnsiEncoding >> >> >> >>",
                  {"[5 0 R 7 0 R 9 0 R]"},
                  {{5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (first) /V (Alice) /Rect [72 "
                       "680 272 710] /DA (/Helv 12 Tf 0 g) /AP << /N 6 0 R >> /P 3 0 R >>"},
                   {6, empty},
                   {7, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (last) /V (Bob) /Rect [72 "
                       "620 272 650] /DA (/Helv 12 Tf 0 g) /AP << /N 8 0 R >> /P 3 0 R >>"},
                   {8, empty},
                   {9, "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (fruit) /Opt [[(a) "
                       "(Apple)] [(b) (Banana)]] /V (b) /Rect [72 560 272 590] /DA (/Helv 12 Tf 0 "
                       "g) /P 3 0 R >>"}});
}

// The decoded normal appearance of the widget in the document, empty when it has none.
std::string normal_text(const Document &doc, std::uint32_t widget) {
  // Follows /AP, then /N, resolving references at both steps. A widget with an /AP must have a
  // stream as its /N, since neither is checked here. A failed decode also gives an empty string.
  const auto object = doc.get(widget);
  const auto *dict = object->dict_or_stream_dict();
  const auto *ap_entry = dict ? dict->get("AP") : nullptr;
  if (!ap_entry)
    return {};
  const auto ap_object = doc.resolve(*ap_entry);
  const auto *normal = ap_object->dict_or_stream_dict()->get("N");
  const auto stream = doc.resolve(*normal);
  const auto bytes = stream->as_stream()->decoded_within(1 << 20);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::vector<ObjRef> all_pages(const Document &doc) { return folvex_forms::page_refs(doc); }

TEST(AskedAppearances, EveryValueIsDrawnInTheCopyAndTheDocumentKeepsItsEmptyStreams) {
  const Document doc = asking_form("/NeedAppearances true");
  // The result is empty when there is nothing to draw, so it is checked before use.
  const auto copy = ap::with_asked_appearances(doc, all_pages(doc));
  ASSERT_TRUE(copy);
  EXPECT_NE(normal_text(*copy, 5).find("(Alice) Tj"), std::string::npos) << normal_text(*copy, 5);
  EXPECT_NE(normal_text(*copy, 7).find("(Bob) Tj"), std::string::npos);
  EXPECT_NE(normal_text(*copy, 9).find("(Banana) Tj"), std::string::npos); // the shown text
  EXPECT_EQ(normal_text(doc, 5), "");
  EXPECT_EQ(normal_text(doc, 7), "");
  // No recorded edits means that the drawing touched only the copy.
  EXPECT_TRUE(doc.edits.empty());
}

TEST(AskedAppearances, AFormThatDoesNotAskOrPagesWithoutItsWidgetsGetNone) {
  // Only the boolean true asks; the last entry is a string that merely reads true.
  for (const char *need : {"", "/NeedAppearances false", "/NeedAppearances (true)"}) {
    const Document doc = asking_form(need);
    EXPECT_FALSE(ap::with_asked_appearances(doc, all_pages(doc))) << need;
  }
  const Document doc = asking_form("/NeedAppearances true");
  EXPECT_FALSE(ap::with_asked_appearances(doc, {}));
  // Object 1 is not a page, so no widget is found through it.
  const ObjRef not_a_page{1, 0};
  EXPECT_FALSE(ap::with_asked_appearances(doc, std::span(&not_a_page, 1)));
}

TEST(AskedAppearances, AnAppearanceAFillWroteSinceTheOpeningIsKept) {
  Document doc = asking_form("/NeedAppearances true");
  folvex_forms::scripting::NoScripts none;
  ASSERT_TRUE(folvex_forms::set_value_with(
      doc, "last", folvex_forms::FieldValue{folvex_forms::FieldValue::Text{"Bobby"}}, none));
  const std::string written = normal_text(doc, 7);
  // Checked first, so that the comparison below is made against a drawn text and not an empty one.
  ASSERT_NE(written.find("(Bobby) Tj"), std::string::npos);
  // The copy is made after the fill. The field "last" keeps the text the fill wrote, character for
  // character, while "first", which no fill has touched, is still drawn from its /V.
  const auto copy = ap::with_asked_appearances(doc, all_pages(doc));
  ASSERT_TRUE(copy);
  EXPECT_EQ(normal_text(*copy, 7), written);
  EXPECT_NE(normal_text(*copy, 5).find("(Alice) Tj"), std::string::npos);
}

} // namespace forms_asked_appearances_tests
