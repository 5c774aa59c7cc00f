#pragma once
// One change of a document as a value: every kind of change with the parameters it needs, so
// that it can be queued, copied, labelled, checked for permission and applied later. Its label
// is the text of the undo and redo entries.
//
// Page, comment, link, image, item and bookmark indices count from 0; a bookmark is addressed by
// its index path from the top level down; coordinates are user-space points and a rectangle is
// x0, y0, x1, y1. File bytes are shared buffers: copying an edit shares them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/engine/neighbour_types.h"
#include "folvex/engine/protection.h"
#include "folvex/engine/scope.h"
#include "folvex/organize/view_types.h"

namespace folvex_engine {

using PageList = std::vector<std::uint64_t>;
using IndexPath = std::vector<std::uint64_t>;
using Rect = std::array<double, 4>; // x0, y0, x1, y1
using Rgb = std::array<double, 3>;

// A file the user picked as the source of a stamp, watermark or background; page is the page to
// use when the file is a PDF.
struct MarkFile {
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;
  std::uint64_t page = 0;
  MarkFile clone() const { return *this; }
};

// What to do with one placed image of a page.
struct ImageEdit {
  struct Move {
    Rect rect{};
  };
  struct Rotate {
    std::uint32_t degrees = 0;
  };
  struct Flip {
    bool horizontal = true; // false flips vertically
  };
  struct Replace {
    folvex_cos::bytes::SharedBuffer bytes;
    std::string name;
  };
  struct Delete {};
  std::variant<Move, Rotate, Flip, Replace, Delete> value;

  // "Move image", "Rotate image", "Flip image", "Replace image" or "Delete image".
  std::string label() const;
  ImageEdit clone() const { return *this; }
};

enum class EditKind : std::uint8_t {
  RotatePages,
  DeletePages,
  MovePages,
  InsertBlankPage,
  DuplicatePages,
  ReplacePages,
  SetPageBox,
  SetDocumentInfo,
  InsertPagesFrom,
  AddBookmark,
  RenameBookmark,
  DeleteBookmark,
  MoveBookmark,
  SetBookmarkDestination,
  BookmarksFromStructure,
  NumberPages,
  AddMeasurement,
  SetMeasurementScale,
  AddComment,
  AddStamp,
  DeleteComment,
  EditComment,
  ReplyToComment,
  SetCommentStatus,
  EraseInk,
  ReplaceText,
  SetCheckmark,
  SetCommentLocked,
  MoveComment,
  ResizeComment,
  SetCommentStyle,
  SetCommentFill,
  SetCommentInfo,
  FillField,
  ClearForm,
  AddField,
  ChangeFieldProperties,
  SetButtonImage,
  DuplicateField,
  DeleteField,
  SetTabOrder,
  SetInitialView,
  SetAlternateText,
  MarkFigureDecorative,
  SetDocumentJavaScript,
  SetFieldScript,
  SaveAsPdfA,
  RunJavaScript,
  RunFormScript,
  RecognizeText,
  EditTextLine,
  EditImage,
  MoveObjects,
  EditTextBlock,
  MoveInTabOrder,
  HeaderFooter,
  Watermark,
  Background,
  RemovePageMarks,
  AddText,
  AddImage,
  EditContent,
  DeleteContent,
  ReplaceContentImage,
  ApplyRedactions,
  RemoveRedactionMarks,
  AddLink,
  ChangeLinkProperties,
  DeleteLink,
  RemoveAllLinks,
  CreateLinks,
  ImportData,
  RemoveHiddenInformation,
  SanitizeDocument,
  Flatten,
  FlattenFillSign,
  ProtectWithPassword,
  RemoveSecurity,
  Batch,
};

struct Edit;

namespace edits {

// Pages and document information.
struct RotatePages {
  PageList pages;
  std::int64_t angle = 0; // degrees; the page library accepts multiples of 90 only
};
struct DeletePages {
  PageList pages;
};
struct MovePages {
  PageList pages;
  std::uint64_t target = 0;
};
struct InsertBlankPage {
  std::uint64_t position = 0;
  double width = 612;
  double height = 792;
};
struct DuplicatePages {
  PageList pages;
};
struct ReplacePages {
  PageList pages; // the target pages
  std::string source_name;
  PageList source_pages;
  folvex_cos::bytes::SharedBuffer source_bytes;
};
// A page-box change: tag 0 removes the box, 1 sets it to the rectangle in values, 2 sets it to
// the media box moved inward by the margins in values (left, bottom, right, top).
struct BoxChange {
  std::uint8_t tag = 0;
  std::array<double, 4> values{};
};
struct SetPageBox {
  BoxChange change;
  PageList pages;
  std::uint8_t box = 0; // 0 MediaBox, 1 CropBox, 2 BleedBox, 3 TrimBox, 4 ArtBox
};
struct SetDocumentInfo {
  std::string key; // "Title", "Author", …
  std::string value;
};
struct InsertPagesFrom {
  std::string source_name;
  std::optional<PageList> source_pages; // absent: every page of the source, in order
  folvex_cos::bytes::SharedBuffer source_bytes;
  std::uint64_t position = 0;
  // The source's password, when one is needed to open it or to take its pages; none: the empty
  // open password alone.
  std::optional<std::string> source_password = std::nullopt;
};

// Bookmarks.
struct AddBookmark {
  IndexPath parent; // empty: the top level
  std::string title;
  std::uint64_t position = 0;
  std::uint64_t page = 0;
};
struct RenameBookmark {
  IndexPath path;
  std::string title;
};
struct DeleteBookmark {
  IndexPath path;
};
struct MoveBookmark {
  IndexPath path;
  IndexPath new_parent;
  std::uint64_t position = 0;
};
struct SetBookmarkDestination {
  IndexPath path;
  std::uint64_t page = 0;
};
struct BookmarksFromStructure {};
struct NumberPages {
  std::string prefix;
  std::uint64_t first_page = 0;
  std::uint64_t last_page = 0;
  std::uint32_t first_number = 1;
  std::uint8_t style = 0;
};

// Measurements and comments.
struct AddMeasurement {
  folvex_measure::NewMeasurement measurement;
};
struct SetMeasurementScale {
  std::string viewport;
  folvex_measure::Scale scale;
  std::uint64_t page = 0;
  Rect rect{};
};
struct AddComment {
  folvex_annot::NewAnnotation request;
  // The undo text when the shape alone does not say what was added (placed initials look like
  // a signature); empty: "Add" and the shape's name.
  std::string label{};
};
struct AddStamp {
  std::string name;
  MarkFile source;
  std::string author;
  std::uint64_t page = 0;
  Rect rect{}; // both corners equal: placed with a click at that point
};
struct DeleteComment {
  std::uint64_t page = 0;
  std::uint64_t index = 0;
};
struct EditComment {
  std::string text;
  std::uint64_t page = 0;
  std::uint64_t index = 0;
};
struct ReplyToComment {
  std::string text;
  std::string author;
  std::uint64_t page = 0;
  std::uint64_t index = 0;
};
struct SetCommentStatus {
  std::string author;
  std::uint64_t page = 0;
  std::uint64_t index = 0;
  std::uint8_t state = 0; // 0 None, 1 Accepted, 2 Rejected, 3 Cancelled, 4 Completed
};
using ErasePath = std::vector<std::array<double, 2>>;
struct EraseInk {
  // One stroke of the eraser over many drawings makes one edit per drawing: they share the path
  // (copying or cloning the edit shares it too) instead of holding a copy each. Null: no path.
  std::shared_ptr<const ErasePath> path;
  std::uint64_t page = 0;
  std::uint64_t index = 0;
  double radius = 0;
};
struct ReplaceText {
  folvex_annot::MarkStyle strike_appearance;
  folvex_annot::MarkStyle insert_appearance;
  std::vector<std::array<double, 8>> quads;
  std::string replacement;
  std::string strike_contents;
  std::uint64_t page = 0;
  std::string author; // both marks' T, when not empty
};
struct SetCheckmark {
  std::string author;
  std::uint64_t page = 0;
  std::uint64_t index = 0;
  bool marked = false;
};
struct SetCommentLocked {
  std::uint64_t page = 0;
  std::uint64_t index = 0;
  bool locked = false;
};
struct MoveComment {
  std::uint64_t page = 0;
  std::uint64_t index = 0;
  double dx = 0;
  double dy = 0;
};
struct ResizeComment {
  Rect rect{};
  std::uint64_t page = 0;
  std::uint64_t index = 0;
};
struct SetCommentStyle {
  std::optional<Rgb> color;
  std::optional<double> opacity;
  std::optional<double> border_width;
  std::optional<std::vector<folvex_annot::LineEnding>> line_endings;
  std::uint64_t page = 0;
  std::uint64_t index = 0;
};
struct SetCommentFill {
  std::optional<Rgb> fill;
  std::uint64_t page = 0;
  std::uint64_t index = 0;
};
struct SetCommentInfo {
  std::optional<std::string> author;
  std::optional<std::string> subject;
  std::uint64_t page = 0;
  std::uint64_t index = 0;
  std::uint8_t icon = 0; // a NoteIcon, or the value the annotation library reads as unchanged
};

// Form fields and scripts.
struct FillField {
  std::string name; // full name
  folvex_forms::FieldValue value;
};
struct ClearForm {
  std::optional<std::vector<std::string>> names; // absent: every field
};
struct AddField {
  std::optional<std::string> name; // absent: the form library chooses one
  folvex_forms::author::NewField field;
  std::uint64_t page = 0;
  Rect rect{};
};
struct ChangeFieldProperties {
  std::string name;
  // Boxed: the request is far larger than the other edits. None changes nothing.
  std::shared_ptr<const folvex_forms::author::FieldProps> props;
};
struct SetButtonImage {
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;
};
struct DuplicateField {
  std::string name;
  PageList pages;
};
struct DeleteField {
  std::string name;
};
struct SetTabOrder {
  PageList pages;
  std::uint8_t order = 0; // 0 rows, 1 columns, 2 structure, other: remove
};
struct SetInitialView {
  folvex_organize::view::InitialView view;
};
struct SetAlternateText {
  std::optional<std::string> text; // absent removes it
  std::uint32_t object = 0;        // the structure element's object number
};
struct MarkFigureDecorative {
  std::uint32_t object = 0;
};
struct SetDocumentJavaScript {
  std::string name;
  std::optional<std::string> source; // absent deletes the script
};
struct SetFieldScript {
  std::string field;
  std::string trigger;
  std::optional<std::string> source; // absent removes the action
};
struct SaveAsPdfA {
  std::uint8_t part = 0; // 0 PDF/A-2b, other PDF/A-3b
};
struct RunJavaScript {
  std::vector<folvex_forms::scripting::FieldChange> changes;
};
struct RunFormScript {
  std::string som;
  std::string activity; // such as "click"
};

// Page content.
struct RecognizeText {
  std::vector<folvex_ocr::PlacedWord> words;
  std::uint64_t page = 0;
};
struct EditTextLine {
  std::string text;
  std::uint64_t page = 0;
  std::uint64_t line = 0;
};
struct EditImage {
  ImageEdit edit;
  std::uint64_t page = 0;
  std::uint64_t index = 0; // among the page's placed images
};
struct MoveObjects {
  std::vector<folvex_edit::objects::ObjectTarget> objects;
  std::uint64_t page = 0;
  double dx = 0;
  double dy = 0;
};
struct EditTextBlock {
  folvex_edit::text::BlockStyle style;
  std::string text;
  std::uint64_t page = 0;
  std::uint64_t paragraph = 0;
};
struct MoveInTabOrder {
  std::string name;
  bool earlier = false; // one place towards the start of the page's order, else the end
};
struct HeaderFooter {
  PageList pages;
  folvex_edit::HeaderFooter header_footer;
  bool update = false; // replaces the existing header and footer
};
struct Watermark {
  PageList pages;
  folvex_edit::WatermarkSettings settings;
  std::optional<MarkFile> source;
  bool update = false;
};
struct Background {
  PageList pages;
  std::optional<MarkFile> source;
  folvex_edit::BackgroundSettings settings;
  bool update = false;
};
struct RemovePageMarks {
  std::uint8_t kind = 0; // 0 header and footer, 1 watermark, other: background
};
struct AddText {
  folvex_edit::added::Content content;
  std::uint64_t page = 0;
};
struct AddImage {
  std::optional<Rect> rect; // absent: placed by the engine
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;
  std::uint64_t page = 0;
};
struct EditContent {
  folvex_edit::added::Content content;
  std::uint64_t page = 0;
  std::uint64_t index = 0; // among the page's added items
};
struct DeleteContent {
  std::uint64_t page = 0;
  std::uint64_t index = 0;
};
struct ReplaceContentImage {
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;
  std::uint64_t page = 0;
  std::uint64_t index = 0;
};

// Redaction and links.
struct ApplyRedactions {
  std::optional<PageList> pages; // absent: every page
};
struct RemoveRedactionMarks {};
struct AddLink {
  folvex_annot::links::LinkAction action;
  folvex_annot::links::LinkStyle style;
  std::uint64_t page = 0;
  Rect rect{};
};
struct ChangeLinkProperties {
  std::optional<Rect> rect;
  std::optional<folvex_annot::links::LinkAction> action;
  std::optional<folvex_annot::links::LinkStyle> style;
  std::uint64_t page = 0;
  std::uint64_t index = 0;
};
struct DeleteLink {
  std::uint64_t page = 0;
  std::uint64_t index = 0;
};
struct RemoveAllLinks {
  std::optional<PageList> pages; // absent: every page
};
// Links to make on one page: their rectangles and the web address they open.
struct LinkEntry {
  std::uint64_t page = 0;
  std::vector<Rect> rects;
  std::string address;
};
struct CreateLinks {
  std::vector<LinkEntry> links;
  folvex_annot::links::LinkStyle style;
};

// Form data, cleanup and security.
struct ImportData {
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;
};
struct RemoveHiddenInformation {
  std::vector<folvex_redact::sanitize::Hidden> kinds;
  folvex_redact::sanitize::Leave leave{}; // what stays for a later step
};
struct SanitizeDocument {};
struct Flatten {
  bool comments = false;
  bool fields = false;
};
struct FlattenFillSign {};
struct ProtectWithPassword {
  Protection protection;
};
struct RemoveSecurity {};

// Several edits as one undo step, applied in order.
struct Batch {
  std::string label;
  std::vector<Edit> edits;
};

} // namespace edits

struct Edit {
  std::variant<
      edits::RotatePages, edits::DeletePages, edits::MovePages, edits::InsertBlankPage,
      edits::DuplicatePages, edits::ReplacePages, edits::SetPageBox, edits::SetDocumentInfo,
      edits::InsertPagesFrom, edits::AddBookmark, edits::RenameBookmark, edits::DeleteBookmark,
      edits::MoveBookmark, edits::SetBookmarkDestination, edits::BookmarksFromStructure,
      edits::NumberPages, edits::AddMeasurement, edits::SetMeasurementScale, edits::AddComment,
      edits::AddStamp, edits::DeleteComment, edits::EditComment, edits::ReplyToComment,
      edits::SetCommentStatus, edits::EraseInk, edits::ReplaceText, edits::SetCheckmark,
      edits::SetCommentLocked, edits::MoveComment, edits::ResizeComment, edits::SetCommentStyle,
      edits::SetCommentFill, edits::SetCommentInfo, edits::FillField, edits::ClearForm,
      edits::AddField, edits::ChangeFieldProperties, edits::SetButtonImage, edits::DuplicateField,
      edits::DeleteField, edits::SetTabOrder, edits::SetInitialView, edits::SetAlternateText,
      edits::MarkFigureDecorative, edits::SetDocumentJavaScript, edits::SetFieldScript,
      edits::SaveAsPdfA, edits::RunJavaScript, edits::RunFormScript, edits::RecognizeText,
      edits::EditTextLine, edits::EditImage, edits::MoveObjects, edits::EditTextBlock,
      edits::MoveInTabOrder, edits::HeaderFooter, edits::Watermark, edits::Background,
      edits::RemovePageMarks, edits::AddText, edits::AddImage, edits::EditContent,
      edits::DeleteContent, edits::ReplaceContentImage, edits::ApplyRedactions,
      edits::RemoveRedactionMarks, edits::AddLink, edits::ChangeLinkProperties, edits::DeleteLink,
      edits::RemoveAllLinks, edits::CreateLinks, edits::ImportData, edits::RemoveHiddenInformation,
      edits::SanitizeDocument, edits::Flatten, edits::FlattenFillSign, edits::ProtectWithPassword,
      edits::RemoveSecurity, edits::Batch>
      value;

  // Implicit from any of the variant records above. Copying, moving and destroying are defined
  // in one source file: inline, every file that handles an edit would instantiate them for all
  // the records above, which multiplied the build time of the engine and the interface.
  template <class T>
  requires(!std::is_same_v<std::remove_cvref_t<T>, Edit>) Edit(T v)
      : value(std::in_place_type<std::remove_cvref_t<T>>, std::move(v)) {}
  Edit(const Edit &);
  Edit(Edit &&) noexcept;
  Edit &operator=(const Edit &);
  Edit &operator=(Edit &&) noexcept;
  ~Edit();

  EditKind kind() const { return static_cast<EditKind>(value.index()); }
  // The undo text of the change.
  std::string label() const;
  // A deep copy; the byte buffers of files stay shared.
  Edit clone() const;
};

// The part of the summary that the edit can change.
Scope scope_of(const Edit &edit);

} // namespace folvex_engine
