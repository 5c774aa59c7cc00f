// Form data exchange, office export and page straightening as this version offers them: the
// inputs are checked, then each is refused plainly, since their libraries are not part of this
// program yet. Nothing reports success without having done the work.
#include "folvex/engine/data_exchange.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "folvex/engine/session.h"

namespace folvex_xfdf {

std::optional<Format> Format::from_extension(std::string_view extension) {
  std::string e(extension);
  std::ranges::transform(e, e.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  using K = Format::Kind;
  if (e == "xfdf") return Format{K::Xfdf};
  if (e == "fdf") return Format{K::Fdf};
  if (e == "xml") return Format{K::Xml};
  if (e == "csv") return Format{K::Csv};
  if (e == "txt" || e == "tab" || e == "tsv") return Format{K::Tab};
  return std::nullopt;
}

}  // namespace folvex_xfdf

namespace folvex_engine {

std::expected<std::string, std::string> merge_data_files(std::span<const DataFile> files) {
  if (files.empty()) return std::unexpected(std::string("there are no data files to merge"));
  return std::unexpected(std::string("merging form data isn't available in this version"));
}

std::string_view extension_of(OfficeFormat format) {
  switch (format) {
    case OfficeFormat::Docx: return "docx";
    case OfficeFormat::Html: return "html";
    case OfficeFormat::Rtf: return "rtf";
  }
  return "docx";
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError> export_office(const Document&,
                                                                        OfficeFormat format) {
  static constexpr std::string_view names[] = {"Word", "HTML", "RTF"};
  return std::unexpected(EditError::message_of(fmt::format(
      "exporting to {} isn't available in this version", names[static_cast<std::size_t>(format)])));
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError> export_data(
    const Session& session, DocId id, folvex_xfdf::Format, bool comments, bool) {
  if (!session.find(id)) return std::unexpected(EditError::no_such_document());
  return std::unexpected(EditError::message_of(
      comments ? "exporting comments isn't available in this version"
               : "exporting form data isn't available in this version"));
}

std::expected<void, EditError> enhance_camera_page(Session& session, DocId id, std::size_t page,
                                                   std::array<std::array<double, 2>, 4>) {
  const Document* record = session.find(id);
  if (!record) return std::unexpected(EditError::no_such_document());
  if (page >= record->info.pages.size())
    return std::unexpected(EditError::message_of(fmt::format("there is no page {}", page + 1)));
  return std::unexpected(
      EditError::message_of("straightening a photographed page isn't available in this version"));
}

}  // namespace folvex_engine
