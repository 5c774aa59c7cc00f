// The undo texts of edits.
#include <fmt/format.h>

#include "folvex/engine/edit.h"
#include "folvex/engine/names.h"

namespace folvex_engine {

static_assert(std::variant_size_v<decltype(Edit::value)> == 79);
static_assert(static_cast<std::size_t>(EditKind::Batch) + 1 ==
              std::variant_size_v<decltype(Edit::value)>);

std::string ImageEdit::label() const {
  switch (value.index()) {
  case 0:
    return "Move image";
  case 1:
    return "Rotate image";
  case 2:
    return "Flip image";
  case 3:
    return "Replace image";
  default:
    return "Delete image";
  }
}

namespace {

const char *review_state_name(std::uint8_t state) {
  switch (state) {
  case 0:
    return "None";
  case 1:
    return "Accepted";
  case 2:
    return "Rejected";
  case 3:
    return "Cancelled";
  case 4:
    return "Completed";
  default:
    return "Unknown"; // a state byte this version does not know
  }
}

// Each variant's label; every variant not listed here has a fixed text.
struct Labeller {
  std::string operator()(const edits::RotatePages &e) const {
    return plural("Rotate page", e.pages.size());
  }
  std::string operator()(const edits::DeletePages &e) const {
    return plural("Delete page", e.pages.size());
  }
  std::string operator()(const edits::MovePages &e) const {
    return plural("Move page", e.pages.size());
  }
  std::string operator()(const edits::InsertBlankPage &) const { return "Insert blank page"; }
  std::string operator()(const edits::DuplicatePages &e) const {
    return plural("Duplicate page", e.pages.size());
  }
  std::string operator()(const edits::ReplacePages &e) const {
    return plural("Replace page", e.pages.size());
  }
  std::string operator()(const edits::SetPageBox &e) const {
    return e.box == 1 ? plural("Crop page", e.pages.size()) : "Set page boxes";
  }
  std::string operator()(const edits::SetDocumentInfo &e) const {
    return fmt::format("Change {}", e.key);
  }
  std::string operator()(const edits::InsertPagesFrom &e) const {
    return fmt::format("Insert pages from {}", e.source_name);
  }
  std::string operator()(const edits::AddBookmark &) const { return "Add bookmark"; }
  std::string operator()(const edits::RenameBookmark &) const { return "Rename bookmark"; }
  std::string operator()(const edits::DeleteBookmark &) const { return "Delete bookmark"; }
  std::string operator()(const edits::MoveBookmark &) const { return "Move bookmark"; }
  std::string operator()(const edits::SetBookmarkDestination &) const {
    return "Set bookmark destination";
  }
  std::string operator()(const edits::BookmarksFromStructure &) const {
    return "New bookmarks from structure";
  }
  std::string operator()(const edits::NumberPages &) const { return "Number pages"; }
  std::string operator()(const edits::AddMeasurement &e) const {
    return fmt::format("Measure {}", folvex_measure::kind_word(e.measurement.kind));
  }
  std::string operator()(const edits::SetMeasurementScale &) const {
    return "Set measurement scale";
  }
  std::string operator()(const edits::AddComment &e) const {
    if (!e.label.empty())
      return e.label;
    return fmt::format("Add {}", annotation_noun(e.request));
  }
  std::string operator()(const edits::AddStamp &) const { return "Add stamp"; }
  std::string operator()(const edits::DeleteComment &) const { return "Delete comment"; }
  std::string operator()(const edits::EditComment &) const { return "Edit comment"; }
  std::string operator()(const edits::ReplyToComment &) const { return "Reply"; }
  std::string operator()(const edits::SetCommentStatus &e) const {
    return fmt::format("Set status {}", review_state_name(e.state));
  }
  std::string operator()(const edits::EraseInk &) const { return "Erase"; }
  std::string operator()(const edits::ReplaceText &) const { return "Replace text"; }
  std::string operator()(const edits::SetCheckmark &e) const {
    return e.marked ? "Mark with checkmark" : "Remove checkmark";
  }
  std::string operator()(const edits::SetCommentLocked &e) const {
    return e.locked ? "Lock comment" : "Unlock comment";
  }
  std::string operator()(const edits::MoveComment &) const { return "Move comment"; }
  std::string operator()(const edits::ResizeComment &) const { return "Resize comment"; }
  std::string operator()(const edits::SetCommentStyle &) const {
    return "Change comment properties";
  }
  std::string operator()(const edits::SetCommentFill &) const {
    return "Change comment properties";
  }
  std::string operator()(const edits::SetCommentInfo &) const {
    return "Change comment properties";
  }
  std::string operator()(const edits::FillField &e) const {
    return fmt::format("Fill in {}", e.name);
  }
  std::string operator()(const edits::ClearForm &) const { return "Clear form"; }
  std::string operator()(const edits::AddField &) const { return "Add field"; }
  std::string operator()(const edits::ChangeFieldProperties &) const {
    return "Change field properties";
  }
  std::string operator()(const edits::SetButtonImage &e) const {
    return fmt::format("Set the image of {}", e.name);
  }
  std::string operator()(const edits::DuplicateField &) const { return "Duplicate field"; }
  std::string operator()(const edits::DeleteField &) const { return "Delete field"; }
  std::string operator()(const edits::SetTabOrder &) const { return "Set tab order"; }
  std::string operator()(const edits::SetInitialView &) const { return "Change initial view"; }
  std::string operator()(const edits::SetAlternateText &) const { return "Set alternate text"; }
  std::string operator()(const edits::MarkFigureDecorative &) const {
    return "Mark figure as decorative";
  }
  std::string operator()(const edits::SetDocumentJavaScript &e) const {
    return e.source ? "Edit document JavaScript" : "Delete document JavaScript";
  }
  std::string operator()(const edits::SetFieldScript &e) const {
    return fmt::format("Edit script of {}", e.field);
  }
  std::string operator()(const edits::SaveAsPdfA &e) const {
    return fmt::format("Save as {}", e.part == 0 ? "PDF/A-2b" : "PDF/A-3b");
  }
  std::string operator()(const edits::RunJavaScript &) const { return "Run JavaScript"; }
  std::string operator()(const edits::RunFormScript &) const { return "Run form script"; }
  std::string operator()(const edits::RecognizeText &) const { return "Recognize text"; }
  std::string operator()(const edits::EditTextLine &) const { return "Edit text"; }
  std::string operator()(const edits::EditImage &e) const { return e.edit.label(); }
  std::string operator()(const edits::MoveObjects &e) const {
    return plural("Move object", e.objects.size());
  }
  std::string operator()(const edits::EditTextBlock &) const { return "Edit text"; }
  std::string operator()(const edits::MoveInTabOrder &) const { return "Set tab order"; }
  std::string operator()(const edits::HeaderFooter &e) const {
    return e.update ? "Update header & footer" : "Add header & footer";
  }
  std::string operator()(const edits::Watermark &e) const {
    return e.update ? "Update watermark" : "Add watermark";
  }
  std::string operator()(const edits::Background &e) const {
    return e.update ? "Update background" : "Add background";
  }
  std::string operator()(const edits::RemovePageMarks &e) const {
    switch (e.kind) {
    case 0:
      return "Remove header & footer";
    case 1:
      return "Remove watermark";
    default:
      return "Remove background";
    }
  }
  std::string operator()(const edits::AddText &) const { return "Add text"; }
  std::string operator()(const edits::AddImage &) const { return "Add image"; }
  std::string operator()(const edits::EditContent &) const { return "Edit content"; }
  std::string operator()(const edits::DeleteContent &) const { return "Delete content"; }
  std::string operator()(const edits::ReplaceContentImage &) const { return "Replace image"; }
  std::string operator()(const edits::ApplyRedactions &) const { return "Apply redactions"; }
  std::string operator()(const edits::RemoveRedactionMarks &) const {
    return "Remove redaction marks";
  }
  std::string operator()(const edits::AddLink &) const { return "Add link"; }
  std::string operator()(const edits::ChangeLinkProperties &) const {
    return "Change link properties";
  }
  std::string operator()(const edits::DeleteLink &) const { return "Delete link"; }
  std::string operator()(const edits::RemoveAllLinks &) const { return "Remove all links"; }
  std::string operator()(const edits::CreateLinks &e) const {
    return plural("Create link", e.links.size());
  }
  std::string operator()(const edits::ImportData &e) const {
    return fmt::format("Import {}", e.name);
  }
  std::string operator()(const edits::RemoveHiddenInformation &) const {
    return "Remove hidden information";
  }
  std::string operator()(const edits::SanitizeDocument &) const { return "Sanitize document"; }
  std::string operator()(const edits::Flatten &e) const {
    if (e.comments && !e.fields)
      return "Flatten comments";
    if (e.fields && !e.comments)
      return "Flatten form fields";
    return "Flatten";
  }
  std::string operator()(const edits::FlattenFillSign &) const { return "Flatten Fill & Sign"; }
  std::string operator()(const edits::ProtectWithPassword &) const {
    return "Protect with password";
  }
  std::string operator()(const edits::RemoveSecurity &) const { return "Remove security"; }
  std::string operator()(const edits::Batch &e) const { return e.label; }
};

} // namespace

std::string Edit::label() const { return std::visit(Labeller{}, value); }

} // namespace folvex_engine
