// Every file dialog of the program as one table: kind, title, filters, default name and tie.
#include <array>
#include <cctype>

#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/pickers/pickers.h"

namespace folvex_ui::pickers {

namespace {

// The filter lists the rows use.
enum class Filters : std::uint8_t {
  // FormData and Office take their extension from UseArgs::format when filters_of runs; the other
  // lists are fixed. None gives an empty list.
  None, Pdf, OpenDocuments, Images, PdfOrImage, Csv, Comments, FormData, ImportData, Office,
  PdfImagesText, Text, ImagePng, FormDataAndPdf, DigitalId,
};

// How a row's default name is made from the arguments.
enum class Name : std::uint8_t {
  // Report and Measurements are fixed names that ignore the arguments, None gives no default name,
  // and the rest are built from UseArgs::name.
  None, DocumentPdf, Optimized, Signed, Print, Report, Xfdf, Office, Attachment, Measurements,
};

// One dialog's fixed description. The title is a view, which is sound here because the rows fill
// it from string literals that live as long as the program.
struct Row {
  Use use;
  Kind kind;
  // The English text is also the key handed to i18n::t, so rewording it here changes what is
  // looked up for translation.
  std::string_view title;  // English; empty: none
  Filters filters;
  Name name;
  // Not part of the Request that request_for builds; callers get it separately through tie_of.
  Tie tie;
};

using K = Kind;
using F = Filters;
using N = Name;
using T = Tie;

// The array's size is deduced from the entries. Order matters in two ways: row_of returns the
// first match, so a second row for the same Use would never be reached, and the first row doubles
// as the fallback.
constexpr std::array rows = {
    Row{Use::SaveDocument, K::SaveFile, "", F::Pdf, N::DocumentPdf, T::None},
    Row{Use::SaveBeforeClose, K::SaveFile, "", F::Pdf, N::DocumentPdf, T::None},
    Row{Use::WriteResultFiles, K::Folder, "", F::None, N::None, T::None},
    Row{Use::ExtractPages, K::Folder, "Choose a folder for the extracted pages", F::None, N::None, T::None},
    Row{Use::AddImage, K::OpenFile, "Choose an image", F::Images, N::None, T::ActiveDocument},
    Row{Use::FieldImage, K::OpenFile, "Select Icon", F::Images, N::None, T::ActiveDocument},
    Row{Use::ReplaceImage, K::OpenFile, "Replace image", F::Images, N::None, T::ActiveDocument},
    Row{Use::ReplacePageImage, K::OpenFile, "Replace image", F::Images, N::None, T::ActiveDocument},
    Row{Use::ActionResults, K::Folder, "Choose a folder for the results", F::None, N::None, T::None},
    Row{Use::SaveOptimized, K::SaveFile, "", F::Pdf, N::Optimized, T::None},
    Row{Use::StampFile, K::OpenFile, "Select a file for the stamp", F::PdfOrImage, N::None, T::None},
    Row{Use::SaveSigned, K::SaveFile, "", F::Pdf, N::Signed, T::SignedDocument},
    Row{Use::SavePrintPdf, K::SaveFile, "", F::Pdf, N::Print, T::None},
    Row{Use::OpenForCommand, K::OpenFile, "", F::OpenDocuments, N::None, T::None},
    Row{Use::SaveSpreadsheet, K::SaveFile, "Save the spreadsheet", F::Csv, N::Report, T::None},
    Row{Use::ExportFormData, K::SaveFile, "Export form data", F::FormData, N::Xfdf, T::None},
    Row{Use::ExportComments, K::SaveFile, "Export comments", F::Comments, N::Xfdf, T::None},
    Row{Use::ImportData, K::OpenFile, "Import data", F::ImportData, N::None, T::ActiveDocument},
    Row{Use::ExportOffice, K::SaveFile, "Export", F::Office, N::Office, T::None},
    Row{Use::CombineAddFolder, K::Folder, "Add folder", F::None, N::None, T::None},
    Row{Use::CombineAddFolderDeep, K::Folder, "Add folder and subfolders", F::None, N::None, T::None},
    Row{Use::PinFolder, K::Folder, "Pin a folder to Home", F::None, N::None, T::None},
    Row{Use::OcrOutputFolder, K::Folder, "Choose a folder for the searchable files", F::None, N::None, T::None},
    Row{Use::ExportOutputFolder, K::Folder, "Choose a folder for the exported files", F::None, N::None, T::None},
    Row{Use::Open, K::OpenFile, "", F::OpenDocuments, N::None, T::None},
    Row{Use::CombineAddFiles, K::OpenFiles, "", F::PdfImagesText, N::None, T::None},
    Row{Use::InsertPages, K::OpenFiles, "", F::PdfImagesText, N::None, T::ActiveDocument},
    Row{Use::ReplacePages, K::OpenFile, "", F::Pdf, N::None, T::ActiveDocument},
    Row{Use::OcrFiles, K::OpenFiles, "", F::Pdf, N::None, T::None},
    Row{Use::WordList, K::OpenFile, "", F::Text, N::None, T::None},
    Row{Use::CreateFromImages, K::OpenFiles, "Choose images", F::Images, N::None, T::None},
    Row{Use::MergeDataFiles, K::OpenFiles, "Select data files to merge", F::FormDataAndPdf, N::None, T::None},
    Row{Use::ActionFiles, K::OpenFiles, "Files for {name}", F::Pdf, N::None, T::None},
    Row{Use::AttachFile, K::OpenFile, "Attach a file", F::None, N::None, T::None},
    Row{Use::SignatureImage, K::OpenFile, "", F::ImagePng, N::None, T::None},
    Row{Use::SaveAttachment, K::SaveFile, "", F::None, N::Attachment, T::None},
    Row{Use::ExportMeasurements, K::SaveFile, "", F::Csv, N::Measurements, T::None},
    Row{Use::DigitalIdFile, K::OpenFile, "", F::DigitalId, N::None, T::None},
    Row{Use::MarkSource, K::OpenFile, "", F::PdfOrImage, N::None, T::None},
};

// A linear search over the table, run again by each request_for and tie_of call. The reference
// stays valid for the whole program because the table is static.
const Row& row_of(Use use) {
  for (const Row& r : rows) {
    if (r.use == use) return r;
  }
  // A Use with no row gets the SaveDocument row, so a new enumerator needs its own entry above to
  // show its own dialog.
  return rows.front();
}

// Lower case and without a dot, like the other extension lists here. The vector is filled during
// static initialisation, so filters_of must not be called from another file's static initialisers,
// which may run earlier.
const std::vector<std::string> image_exts = {"png", "jpg", "jpeg", "tif", "tiff",
                                             "gif", "bmp", "jp2", "j2k", "jpx"};

// The head is taken by value and extended, so a shared list such as image_exts is copied and never
// changed. The head's entries stay in front: joined({"pdf"}, image_exts) starts with "pdf".
std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// A filter with a worded name, translated.
Filter worded(std::string_view english, std::vector<std::string> exts) {
  // The English wording is the translation key; the extensions are passed on untouched.
  return Filter{std::string(i18n::t(english)), std::move(exts)};
}
// A filter named by its format's abbreviation, never translated.
Filter named(std::string_view abbreviation, std::vector<std::string> exts) {
  return Filter{std::string(abbreviation), std::move(exts)};
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which bytes above 0x7F are where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The format is compared without regard to case, so "FDF" and "fdf" both give the FDF filter. An
// empty or unknown format falls through to XFDF.
Filter form_data_filter(std::string_view format) {
  const std::string f = lower(format);
  if (f == "fdf") return named("FDF", {"fdf"});
  if (f == "xml") return named("XML", {"xml"});
  if (f == "csv") return named("CSV", {"csv"});
  if (f == "txt" || f == "text") return worded("Text", {"txt"});
  return named("XFDF", {"xfdf"});
}

std::vector<Filter> filters_of(Filters which, const UseArgs& args) {
  // The ten image extensions plus "txt" and "text", twelve in all, shared by the OpenDocuments and
  // PdfImagesText cases.
  const auto images_text = joined(image_exts, {"txt", "text"});
  switch (which) {
    case F::None: return {};
    case F::Pdf: return {named("PDF", {"pdf"})};
    case F::OpenDocuments:
      return {named("PDF", {"pdf"}), worded("Images and text (converted to PDF)", images_text)};
    case F::Images: return {worded("Images", image_exts)};
    case F::PdfOrImage: return {worded("PDF or image", joined({"pdf"}, image_exts))};
    case F::Csv: return {named("CSV", {"csv"})};
    case F::Comments: return {named("XFDF", {"xfdf"}), named("FDF", {"fdf"})};
    case F::FormData: return {form_data_filter(args.format)};
    case F::ImportData:
      return {worded("Comment and form data", {"xfdf", "fdf", "xml", "csv", "txt"})};
    // The one format string serves both parts: "docx" or "DOCX" gives a filter named "DOCX" with
    // the extension "docx".
    case F::Office: return {named(upper(args.format), {lower(args.format)})};
    case F::PdfImagesText:
      // Two filters, the combined one first and PDF alone second.
      return {worded("PDF, images and text", joined({"pdf"}, images_text)), named("PDF", {"pdf"})};
    case F::Text: return {worded("Text", {"txt"})};
    case F::ImagePng: return {worded("Image", {"png", "jpg", "jpeg"})};
    case F::FormDataAndPdf: return {worded("Form data and PDF forms", {"fdf", "xfdf", "pdf"})};
    case F::DigitalId: return {worded("Digital ID", {"p12", "pfx"})};
  }
  // The switch has no default, so a compiler can warn when a new Filters value lacks a case. Only
  // a value outside the enumerators gets here.
  return {};
}

bool ends_with_pdf(std::string_view name) {
  // The length test must come first: for a shorter name the unsigned subtraction would wrap and
  // substr would throw.
  return name.size() >= 4 && lower(name.substr(name.size() - 4)) == ".pdf";
}

// The name without a final ".pdf" in any case.
std::string_view stem(std::string_view name) {
  // The result points into the caller's characters and must not outlive them. Only one ending is
  // removed: "a.pdf.pdf" gives "a.pdf", and ".pdf" gives an empty stem.
  return ends_with_pdf(name) ? name.substr(0, name.size() - 4) : name;
}

// Builds the raw suggestion, which request_for still passes through safe_default_name. With
// "Plan.PDF" the stem is "Plan", so Signed gives "Plan_signed.pdf" and Print gives "Plan
// (print).pdf".
std::optional<std::string> name_of(Name how, const UseArgs& args) {
  const std::string s(stem(args.name));
  switch (how) {
    case N::None: return std::nullopt;
    // A name that already ends in .pdf keeps its own spelling, so "Plan.PDF" stays as it is, while
    // "notes.txt" becomes "notes.txt.pdf".
    case N::DocumentPdf: return ends_with_pdf(args.name) ? args.name : args.name + ".pdf";
    case N::Optimized: return s + (args.reduced ? " (reduced).pdf" : " (optimized).pdf");
    case N::Signed: return s + "_signed.pdf";
    case N::Print: return s + " (print).pdf";
    case N::Report: return std::string("report.csv");
    case N::Xfdf: return s + ".xfdf";
    case N::Office: return s + "." + lower(args.format);
    // An attachment keeps its whole name, its extension included, so the stem is not used.
    case N::Attachment: return args.name;
    case N::Measurements: return std::string("measurements.csv");
  }
  return std::nullopt;
}

}  // namespace

// Combines the table's fixed part with the caller's arguments. An empty title or a missing name
// leaves that field of the Request as default-constructed.
Request request_for(Use use, const UseArgs& args) {
  const Row& row = row_of(use);
  Request request;
  request.kind = row.kind;
  if (!row.title.empty()) {
    // ActionFiles is the one row whose title holds {name}. The title is translated before the name
    // is filled in, so the lookup uses the fixed English text and a translation may place the name
    // elsewhere.
    request.title = use == Use::ActionFiles
                        ? i18n::fmt(i18n::t(row.title), {{"name", args.action}})
                        : std::string(i18n::t(row.title));
  }
  request.filters = filters_of(row.filters, args);
  // The names come from document content: only a plain file name reaches the dialog.
  if (auto name = name_of(row.name, args)) request.default_name = safe_default_name(*name);
  return request;
}

// Lets a caller learn what the answer depends on without building a Request.
Tie tie_of(Use use) { return row_of(use).tie; }

}  // namespace folvex_ui::pickers
