// Undo labels of edits: counted nouns, placeholders, conditional texts and batches; copies of
// edits share file bytes.
#include <gtest/gtest.h>

#include "comment_requests.h"

#include <memory>
#include <string>
#include <vector>

#include "folvex/engine/edit.h"

namespace folvex_engine_tests {
namespace {

using namespace folvex_engine;
using namespace folvex_engine::edits;

folvex_annot::NewAnnotation shape(std::uint8_t number, std::uint8_t first = 0,
                                  std::uint8_t second = 0) {
  return comment_request(number, first, second);
}

// The parentheses matter: they make a list of n entries that are all page 0, while braces would
// make a list of the two numbers n and 0. Repeating a page is enough here because the label
// depends on the number of entries.
PageList pages(std::size_t n) { return PageList(n, 0); }

// Each row builds the general edit from one specific edit, so the tables below call the label
// through the same type that holds every kind.
struct Case {
  Edit edit;
  std::string label;
};

TEST(EditLabel, CountedNounsTakeAnSForEveryCountButOne) {
  // Zero takes the plural, as in "Rotate pages" for an empty list. For page boxes the last number
  // decides first: 1 gives "Crop page" or "Crop pages" by count, while 0 and 3 give "Set page
  // boxes" even for a single page. Objects and links are counted by their own lists.
  const std::vector<Case> cases = {
      {RotatePages{pages(1), 90}, "Rotate page"},
      {RotatePages{pages(0), 90}, "Rotate pages"},
      {RotatePages{pages(3), 90}, "Rotate pages"},
      {DeletePages{pages(1)}, "Delete page"},
      {DeletePages{pages(2)}, "Delete pages"},
      {MovePages{pages(1), 0}, "Move page"},
      {MovePages{pages(4), 0}, "Move pages"},
      {DuplicatePages{pages(0)}, "Duplicate pages"},
      {DuplicatePages{pages(1)}, "Duplicate page"},
      // Counted by the target pages, not by the source pages.
      {ReplacePages{pages(1), "src.pdf", pages(3), nullptr}, "Replace page"},
      {ReplacePages{pages(2), "src.pdf", pages(1), nullptr}, "Replace pages"},
      {SetPageBox{{}, pages(1), 1}, "Crop page"},
      {SetPageBox{{}, pages(5), 1}, "Crop pages"},
      {SetPageBox{{}, pages(1), 0}, "Set page boxes"},
      {SetPageBox{{}, pages(3), 3}, "Set page boxes"},
      {MoveObjects{std::vector<folvex_edit::objects::ObjectTarget>(2), 0, 1, 1}, "Move objects"},
      {MoveObjects{std::vector<folvex_edit::objects::ObjectTarget>(1), 0, 1, 1}, "Move object"},
      {CreateLinks{std::vector<LinkEntry>(1), {}}, "Create link"},
      {CreateLinks{{}, {}}, "Create links"},
  };
  for (const auto &c : cases) {
    // The trace names the expected label when a row fails, since the assertion's line is the same
    // for every row.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.edit.label(), c.label);
  }
}

TEST(EditLabel, PlaceholdersAndChosenNames) {
  // The distance measurement keeps its default kind, so its row also pins down what a new
  // measurement is when nobody sets the kind.
  folvex_measure::NewMeasurement distance, perimeter, area;
  perimeter.kind = folvex_measure::MeasureKind::Perimeter;
  area.kind = folvex_measure::MeasureKind::Area;
  // The file name "Appendix {1}.pdf" contains something that looks like a placeholder and must
  // come out unchanged, so inserted text may not be scanned for placeholders again. Labels take
  // the key or field name and leave out the value: filling form.name with "x" gives "Fill in
  // form.name". For shape 4 only the pair 0 and 4 gives an arrow; 4 and 4, or 0 and 5, give a
  // line. PDF/A values 1 and 200 share one label.
  const std::vector<Case> cases = {
      {SetDocumentInfo{"Title", "A report"}, "Change Title"},
      {SetDocumentInfo{"Keywords", ""}, "Change Keywords"},
      {InsertPagesFrom{"Appendix {1}.pdf", std::nullopt, nullptr, 0},
       "Insert pages from Appendix {1}.pdf"},
      {AddMeasurement{distance}, "Measure distance"},
      {AddMeasurement{perimeter}, "Measure perimeter"},
      {AddMeasurement{area}, "Measure area"},
      {AddComment{shape(1, 0)}, "Add highlight"},
      {AddComment{shape(1, 3)}, "Add squiggly underline"},
      {AddComment{shape(0)}, "Add sticky note"},
      {AddComment{shape(4, 0, 4)}, "Add arrow"},
      {AddComment{shape(4, 4, 4)}, "Add line"},
      {AddComment{shape(4, 0, 5)}, "Add line"},
      {AddComment{shape(18)}, "Add file attachment"},
      {SetCommentStatus{"Ann", 0, 0, 0}, "Set status None"},
      {SetCommentStatus{"Ann", 0, 0, 1}, "Set status Accepted"},
      {SetCommentStatus{"Ann", 0, 0, 2}, "Set status Rejected"},
      {SetCommentStatus{"Ann", 0, 0, 3}, "Set status Cancelled"},
      {SetCommentStatus{"Ann", 0, 0, 4}, "Set status Completed"},
      {FillField{"form.name", {folvex_forms::FieldValue::Text{"x"}}}, "Fill in form.name"},
      {SetButtonImage{"logo", nullptr}, "Set the image of logo"},
      {SetFieldScript{"total", "K", "1"}, "Edit script of total"},
      {SaveAsPdfA{0}, "Save as PDF/A-2b"},
      {SaveAsPdfA{1}, "Save as PDF/A-3b"},
      {SaveAsPdfA{200}, "Save as PDF/A-3b"},
      {ImportData{"data.xfdf", nullptr}, "Import data.xfdf"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.edit.label(), c.label);
  }
}

TEST(EditLabel, ConditionalTexts) {
  // A missing script means deletion, while a script that is present gives the edit label. Flatten
  // names its target only when exactly one flag is set, so both and neither read the same. Page
  // mark values 2 and 9 both give the background label, so a number beyond the known ones still
  // yields a text. For images, the kind of change held in the edit decides the label, not its
  // settings.
  const std::vector<Case> cases = {
      {SetCheckmark{"Ann", 0, 0, true}, "Mark with checkmark"},
      {SetCheckmark{"Ann", 0, 0, false}, "Remove checkmark"},
      {SetCommentLocked{0, 0, true}, "Lock comment"},
      {SetCommentLocked{0, 0, false}, "Unlock comment"},
      {SetDocumentJavaScript{"init", std::nullopt}, "Delete document JavaScript"},
      {SetDocumentJavaScript{"init", ""}, "Edit document JavaScript"},
      {SetDocumentJavaScript{"init", "app.alert(1)"}, "Edit document JavaScript"},
      {HeaderFooter{{}, {}, true}, "Update header & footer"},
      {HeaderFooter{{}, {}, false}, "Add header & footer"},
      {Watermark{{}, {}, std::nullopt, true}, "Update watermark"},
      {Watermark{{}, {}, std::nullopt, false}, "Add watermark"},
      {Background{{}, std::nullopt, {}, true}, "Update background"},
      {Background{{}, std::nullopt, {}, false}, "Add background"},
      {RemovePageMarks{0}, "Remove header & footer"},
      {RemovePageMarks{1}, "Remove watermark"},
      {RemovePageMarks{2}, "Remove background"},
      {RemovePageMarks{9}, "Remove background"},
      {Flatten{true, false}, "Flatten comments"},
      {Flatten{false, true}, "Flatten form fields"},
      {Flatten{true, true}, "Flatten"},
      {Flatten{false, false}, "Flatten"},
      {EditImage{{ImageEdit::Move{}}, 0, 0}, "Move image"},
      {EditImage{{ImageEdit::Rotate{90}}, 0, 0}, "Rotate image"},
      {EditImage{{ImageEdit::Flip{false}}, 0, 0}, "Flip image"},
      {EditImage{{ImageEdit::Replace{nullptr, "a.png"}}, 0, 0}, "Replace image"},
      {EditImage{{ImageEdit::Delete{}}, 0, 0}, "Delete image"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.edit.label(), c.label);
  }
}

TEST(EditLabel, FixedTexts) {
  // Nearly all of these edits are built with default values, because their labels do not depend on
  // what they hold. Some kinds share a label: a text line and a text block both read "Edit text",
  // and three comment edits read "Change comment properties". A label therefore cannot be used to
  // tell which kind an edit is; that is what kind() is for.
  const std::vector<Case> cases = {
      {InsertBlankPage{}, "Insert blank page"},
      {AddBookmark{{}, "t", 0, 0}, "Add bookmark"},
      {RenameBookmark{}, "Rename bookmark"},
      {DeleteBookmark{}, "Delete bookmark"},
      {MoveBookmark{}, "Move bookmark"},
      {SetBookmarkDestination{}, "Set bookmark destination"},
      {BookmarksFromStructure{}, "New bookmarks from structure"},
      {NumberPages{}, "Number pages"},
      {SetMeasurementScale{}, "Set measurement scale"},
      {AddStamp{}, "Add stamp"},
      {DeleteComment{}, "Delete comment"},
      {EditComment{}, "Edit comment"},
      {ReplyToComment{}, "Reply"},
      {EraseInk{}, "Erase"},
      {ReplaceText{}, "Replace text"},
      {MoveComment{}, "Move comment"},
      {ResizeComment{}, "Resize comment"},
      {SetCommentStyle{}, "Change comment properties"},
      {SetCommentFill{}, "Change comment properties"},
      {SetCommentInfo{}, "Change comment properties"},
      {ClearForm{}, "Clear form"},
      {AddField{}, "Add field"},
      {ChangeFieldProperties{}, "Change field properties"},
      {DuplicateField{}, "Duplicate field"},
      {DeleteField{}, "Delete field"},
      {SetTabOrder{}, "Set tab order"},
      {MoveInTabOrder{}, "Set tab order"},
      {SetInitialView{}, "Change initial view"},
      {SetAlternateText{}, "Set alternate text"},
      {MarkFigureDecorative{}, "Mark figure as decorative"},
      {RunJavaScript{}, "Run JavaScript"},
      {RunFormScript{}, "Run form script"},
      {RecognizeText{}, "Recognize text"},
      {EditTextLine{}, "Edit text"},
      {EditTextBlock{}, "Edit text"},
      {AddText{}, "Add text"},
      {AddImage{}, "Add image"},
      {EditContent{}, "Edit content"},
      {DeleteContent{}, "Delete content"},
      {ReplaceContentImage{}, "Replace image"},
      {ApplyRedactions{}, "Apply redactions"},
      {RemoveRedactionMarks{}, "Remove redaction marks"},
      {AddLink{}, "Add link"},
      {ChangeLinkProperties{}, "Change link properties"},
      {DeleteLink{}, "Delete link"},
      {RemoveAllLinks{}, "Remove all links"},
      {RemoveHiddenInformation{}, "Remove hidden information"},
      {SanitizeDocument{}, "Sanitize document"},
      {FlattenFillSign{}, "Flatten Fill & Sign"},
      {ProtectWithPassword{}, "Protect with password"},
      {RemoveSecurity{}, "Remove security"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.edit.label(), c.label);
  }
}

TEST(EditLabel, BatchKeepsItsOwnLabelWhateverItHolds) {
  // On their own these two edits would be labelled "Rotate pages" and "Change Title", so either
  // text in the batch's label would show that it was derived from its contents.
  std::vector<Edit> inner;
  inner.emplace_back(RotatePages{pages(2), 90});
  inner.emplace_back(SetDocumentInfo{"Title", "x"});
  // The inner list is moved into the batch and must not be used after this line.
  EXPECT_EQ(Edit(Batch{"Run JavaScript", std::move(inner)}).label(), "Run JavaScript");
  // A batch without edits is labelled in the same way, so the label does not need a first edit to
  // look at.
  EXPECT_EQ(Edit(Batch{"Recognize text", {}}).label(), "Recognize text");
  EXPECT_EQ(Edit(Batch{"", {}}).label(), "");
}

TEST(EditClone, CopiesDeeplyAndSharesFileBytes) {
  // The content of the buffer does not matter here, since the checks below compare only its
  // address.
  const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(100, 7);
  // One edit holds the shared bytes directly and the other inside a nested file value, so the copy
  // has to keep the sharing at both depths.
  std::vector<Edit> inner;
  inner.emplace_back(ReplacePages{{0}, "src.pdf", {1, 2}, bytes});
  inner.emplace_back(AddStamp{"Approved", MarkFile{"stamp.png", bytes, 0}, "Ann", 0, {}});
  const Edit original = Batch{"Both", std::move(inner)};

  Edit copy = original.clone();
  // This is a reference into the copy, so the changes made through it further down reach the copy
  // itself and not a temporary.
  auto &copied = std::get<Batch>(copy.value);
  // The count is asserted before the elements are indexed, because a shorter list would make the
  // next reads invalid.
  ASSERT_EQ(copied.edits.size(), 2u);
  // Comparing the raw pointers shows that both edits use one allocation. A second buffer with
  // equal bytes would fail, and large source files would then be held once for each copy of an
  // edit.
  EXPECT_EQ(std::get<ReplacePages>(copied.edits[0].value).source_bytes.get(), bytes.get());
  EXPECT_EQ(std::get<AddStamp>(copied.edits[1].value).source.bytes.get(), bytes.get());

  // Changing the copy leaves the original as it was.
  std::get<ReplacePages>(copied.edits[0].value).pages.push_back(5);
  // Together with the page added above and the label below, this changes the copy at three levels:
  // a list inside an inner edit, the list of edits and the batch itself. Sharing at any one of
  // them would show in the original.
  copied.edits.pop_back();
  copied.label = "Changed";
  const auto &kept = std::get<Batch>(original.value);
  EXPECT_EQ(kept.label, "Both");
  ASSERT_EQ(kept.edits.size(), 2u);
  // The copy's pages are now 0 and 5, while the original must still list page 0 alone.
  EXPECT_EQ(std::get<ReplacePages>(kept.edits[0].value).pages, PageList{0});
  // The kind follows from the edit that is held, so removing an inner edit and changing the label
  // leave the copy a batch.
  EXPECT_EQ(copy.kind(), EditKind::Batch);
  EXPECT_EQ(kept.edits[1].kind(), EditKind::AddStamp);
}

} // namespace
} // namespace folvex_engine_tests
