// The document lists' texts and orders: attachment sizes and detail lines, which files open as
// documents, the signatures' order, titles and colours, and a difference's row text.
#include <gtest/gtest.h>

#include "folvex/ui/doc_lists/doc_lists.h"

namespace {

namespace dl = folvex_ui::doc_lists;
namespace ri = folvex_render::inspect;
using folvex_engine::SignatureInfo;

// Pins the exact wording of the attachment texts, so a change to rounding, units or separators
// shows up here.
TEST(AttachmentDetails, SizesPageLabelsAndDescriptionsWithoutStraySeparators) {
  // The two sides of the first unit step: 1023 is still counted in bytes, 1024 is already 1.0 KB.
  EXPECT_EQ(dl::size_text(1023), "1023 bytes");
  EXPECT_EQ(dl::size_text(1024), "1.0 KB");
  EXPECT_EQ(dl::size_text(1048576), "1.0 MB");
  // 1572864 is 1.5 × 1048576, so the decimal has to survive the division.
  EXPECT_EQ(dl::size_text(1572864), "1.5 MB");
  // Three pages, indices 0 to 2, of which only the last gets a label.
  std::vector<ri::PageInfo> pages(3);
  pages[2].label = "iii";
  // The page is a zero-based index into `pages`: 2 finds the label "iii", while 7 lies past the
  // end and must give "?" instead of reading out of range.
  const auto on_page = [](std::uint64_t p) {
    return ri::AttachmentOrigin{ri::AttachmentOrigin::Annotation{p, 0}};
  };
  struct Case {
    std::optional<std::uint64_t> size;
    ri::AttachmentOrigin origin;
    std::optional<std::string> description;
    std::string line;
  };
  const std::string dot = "  \u00B7  ";
  // A line joins up to three parts: size, page, description. The dot stands only between parts
  // that are present, so one part alone has none and no part gives an empty line. A named origin
  // adds no part, and its key "k" never appears.
  const std::vector<Case> cases = {
      {2048, on_page(2), "Minutes", "2.0 KB" + dot + "on page iii" + dot + "Minutes"},
      {std::nullopt, on_page(2), std::nullopt, "on page iii"},
      {std::nullopt, on_page(7), std::nullopt, "on page ?"},
      {10, ri::AttachmentOrigin{ri::AttachmentOrigin::Named{"k"}}, std::nullopt, "10 bytes"},
      {std::nullopt, ri::AttachmentOrigin{ri::AttachmentOrigin::Named{"k"}}, "Notes", "Notes"},
      {std::nullopt, ri::AttachmentOrigin{ri::AttachmentOrigin::Named{"k"}}, std::nullopt, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ri::Attachment a;
    a.size = c.size;
    a.origin = c.origin;
    a.description = c.description;
    EXPECT_EQ(dl::detail_line(a, pages), c.line);
  }
  EXPECT_TRUE(dl::opens_as_pdf("inner.PDF"));
  EXPECT_TRUE(dl::opens_as_pdf("a.pdf"));
  EXPECT_FALSE(dl::opens_as_pdf("notes.txt"));
  // The bare word has no dot, so it is not taken for an extension.
  EXPECT_FALSE(dl::opens_as_pdf("pdf"));
}

// The validity defaults to Valid even for an unsigned entry, so an unsigned field is told apart by
// `is_signed` alone.
SignatureInfo sig(std::string field, bool is_signed, std::uint64_t revision,
                  folvex_sign::pdf::SignatureStatus validity = folvex_sign::pdf::SignatureStatus::Valid) {
  SignatureInfo s;
  s.field_name = std::move(field);
  s.is_signed = is_signed;
  s.revision = revision;
  s.status = validity;
  return s;
}

TEST(SignatureList, SignedByRevisionThenUnsignedWithTitlesAndColours) {
  // A signed entry whose byte range was refused keeps revision 0 and so comes first.
  const std::vector<SignatureInfo> list = {sig("empty", false, 0), sig("second", true, 2),
                                           sig("first", true, 1), sig("also-first", true, 1),
                                           sig("bad-range", true, 0,
                                               folvex_sign::pdf::SignatureStatus::Invalid)};
  // The result holds indices into `list`, not entries. Signed ones go by revision 0, 1, 1, 2; the
  // tie between 2 and 3 keeps the list's order. "empty" also has revision 0 but comes last, being
  // unsigned.
  EXPECT_EQ(dl::signature_order(list), (std::vector<std::size_t>{4, 2, 3, 1, 0}));
  SignatureInfo anonymous = sig("s", true, 1);
  EXPECT_EQ(dl::signature_title(anonymous), "Rev. 1: Signed by an unknown signer");
  SignatureInfo certified = sig("s", true, 3);
  certified.certified = true;
  certified.signer_name = "Ann Example";
  EXPECT_EQ(dl::signature_title(certified), "Rev. 3: Certified by Ann Example");
  EXPECT_EQ(dl::signature_title(list[0]), "Unsigned signature field: empty");
  using V = folvex_sign::pdf::SignatureStatus;
  struct Case {
    SignatureInfo entry;
    std::string_view icon;
    std::uint32_t rgb;
  };
  // The last row is Invalid yet gets the pen: being unsigned outranks the status.
  const std::vector<Case> cases = {{sig("a", true, 1, V::Valid), "circle-check", 0x2D9D78},
                                   {sig("a", true, 1, V::Unknown), "triangle-alert", 0xE68619},
                                   {sig("a", true, 1, V::Invalid), "circle-x", 0xD7373F},
                                   {sig("a", false, 0, V::Invalid), "pen-line", 0x808080}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.icon);
    const auto [icon, colour] = dl::signature_icon(c.entry);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(colour, folvex_ui::theme::Color::opaque(c.rgb));
  }
}

TEST(CompareRows, PlusMinusAndArrowForms) {
  using K = folvex_compare::Change::Kind;
  folvex_compare::Change c;
  // Both sides stay filled throughout, so the kind alone decides which text is shown.
  c.old_side.text = "old words";
  c.new_side.text = "new words";
  c.kind = K::Inserted;
  EXPECT_EQ(dl::difference_text(c), "+ \"new words\"");
  c.kind = K::Deleted;
  EXPECT_EQ(dl::difference_text(c), "\u2212 \"old words\"");
  c.kind = K::Replaced;
  EXPECT_EQ(dl::difference_text(c), "\"old words\" \u2192 \"new words\"");
}

} // namespace
