#pragma once
// Form data and comments in and out of documents, office export and straightening a
// photographed page, as the session offers them. This version has no form-data exchange, no
// office exporter and no page straightening, so each of them refuses with a plain "isn't
// available" text after checking what it was given: nothing is written or changed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "folvex/cos/bytes.h"
#include "folvex/engine/document.h"
#include "folvex/engine/edit_error.h"

namespace folvex_xfdf {

// The kinds of form-data file.
struct Format {
  enum class Kind : std::uint8_t { Xfdf, Fdf, Xml, Csv, Tab };
  Kind kind = Kind::Xfdf;

  // "xfdf", "fdf", "xml", "csv", and "txt", "tab" or "tsv" for tab-separated text, in any
  // letter case; none for anything else.
  static std::optional<Format> from_extension(std::string_view extension);
  bool operator==(const Format&) const = default;
};

}  // namespace folvex_xfdf

namespace folvex_engine {

// One file given to the spreadsheet merge: its name and bytes.
struct DataFile {
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;
};

// The comma-separated spreadsheet of the files' form values, one row per file; the failure is
// the text to show.
std::expected<std::string, std::string> merge_data_files(std::span<const DataFile> files);

enum class OfficeFormat : std::uint8_t { Docx, Html, Rtf };
// "docx", "html" or "rtf".
std::string_view extension_of(OfficeFormat format);
// The document as a Word, HTML or RTF file.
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
