// Form data export and the merge of data files through the form data exchange; page
// straightening is checked, then refused plainly, since its library is not part of this program
// yet. Nothing reports success without having done the work.
#include "folvex/engine/data_exchange.h"

#include <fmt/format.h>

#include <memory>
#include <vector>

#include "folvex/engine/session.h"

namespace folvex_engine {

std::expected<std::string, std::string> merge_data_files(std::span<const DataFile> files) {
  if (files.empty()) return std::unexpected(std::string("there are no data files to merge"));
  std::vector<folvex_xfdf::FieldData> tables;
  for (const DataFile& file : files) {
    const std::span<const std::uint8_t> bytes =
        file.bytes ? std::span<const std::uint8_t>(*file.bytes) : std::span<const std::uint8_t>();
    auto values = folvex_xfdf::data_values(bytes);
    if (!values) return std::unexpected(fmt::format("{}: {}", file.name, values.error().message()));
    if (values->empty()) continue;
    tables.push_back(std::move(*values));
  }
  return folvex_xfdf::merge_csv(tables);
}

std::string_view extension_of(OfficeFormat format) {
  switch (format) {
    case OfficeFormat::Docx: return "docx";
    case OfficeFormat::Html: return "html";
    case OfficeFormat::Rtf: return "rtf";
  }
  return "docx";
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError> export_data(
    const Session& session, DocId id, folvex_xfdf::Format format, bool comments, bool fields) {
  const Document* record = session.find(id);
  if (!record) return std::unexpected(EditError::no_such_document());
  // The writers read a copy: the session's document is never touched.
  folvex_cos::document::Document copy;
  if (record->editor) {
    copy = record->editor->doc.clone();
  } else {
    auto opened = folvex_cos::document::Document::open_with_stream_limit(
        record->bytes, record->password, folvex_xfdf::max_stream_bytes);
    if (!opened)
      return std::unexpected(EditError::of(EditError::Kind::WriteFailed, opened.error().message()));
    copy = std::move(*opened);
  }
  std::string text;
  switch (format.kind) {
    case folvex_xfdf::Format::Kind::Xfdf:
      text = folvex_xfdf::export_xfdf(copy, comments, fields, record->name);
      break;
    case folvex_xfdf::Format::Kind::Fdf:
      text = folvex_xfdf::export_fdf(copy, comments, fields, record->name);
      break;
    default:
      text = folvex_xfdf::export_data(copy, format);
      break;
  }
  return std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
}

}  // namespace folvex_engine
