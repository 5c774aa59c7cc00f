#pragma once
// Form data and comments in and out of documents, office export and straightening a
// photographed page, as the session offers them. Form data goes through the form data exchange,
// office files through the export writers; this version has no page straightening, so that
// refuses with a plain "isn't available" text after checking what it was given.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/engine/document.h"
#include "folvex/engine/edit_error.h"
#include "folvex/export/model.h"
#include "folvex/xfdf/xfdf.h"

namespace folvex_engine {

// One file given to the spreadsheet merge: its name and bytes.
struct DataFile {
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;
};

// The comma-separated spreadsheet of the files' form values, one row per file that has values;
// the failure is the text to show ("{name}: {error}" for the first file that can't be read).
std::expected<std::string, std::string> merge_data_files(std::span<const DataFile> files);

enum class OfficeFormat : std::uint8_t { Docx, Html, Rtf };
// "docx", "html" or "rtf".
std::string_view extension_of(OfficeFormat format);
// The document's pages as the export writers read them: each page's non-blank paragraphs and its
// pictures that can be written as files; none when the file could not be parsed.
std::vector<folvex_export::Page> export_pages(const Document& record);
// The document as a Word, HTML or RTF file, titled by its summary or else by its name without
// trailing ".pdf"s; fails only when the package would pass the ZIP format's limits.
std::expected<folvex_cos::bytes::SharedBuffer, EditError> export_office(const Document& record,
                                                                        OfficeFormat format);

struct Session;
// The document's comments and/or form values as a data file of the format.
std::expected<folvex_cos::bytes::SharedBuffer, EditError> export_data(
    const Session& session, DocId id, folvex_xfdf::Format format, bool comments, bool fields);
// Replaces the page by the picture inside the four corners (user space, in the order the
// handles were placed), straightened, as the edit "Enhance camera image".
std::expected<void, EditError> enhance_camera_page(Session& session, DocId id, std::size_t page,
                                                   std::array<std::array<double, 2>, 4> corners);

}  // namespace folvex_engine
