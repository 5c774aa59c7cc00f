// Base names and the data format chosen by extension.
#include <filesystem>

#include "folvex/ui/data_dialogs/data_dialogs.h"

#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::files {

// Builds the picker requests for exports and, once a path is chosen, reads the data format back
// from its name. Both request builders strip the PDF ending, add their own and pass the result
// through safe_default_name. Nothing is kept between calls.
std::string export_base_name(std::string_view name) {
  // Repeated endings all go: "form.pdf.pdf" gives "form", and ".pdf" alone gives an empty name.
  for (const std::string_view suffix : {".pdf", ".PDF"}) {
    while (name.ends_with(suffix)) name.remove_suffix(suffix.size());
  }
  return std::string(name);
}

folvex_xfdf::Format data_format_for(std::string_view file_name) {
  const std::string extension = std::filesystem::path(file_name).filename().extension().string();
  // The extension still has its dot: "out.csv" gives ".csv", looked up as "csv". A bare trailing
  // dot has size 1 and, like a missing or unknown extension, ends in XFDF.
  if (extension.size() > 1) {
    if (auto format = folvex_xfdf::Format::from_extension(std::string_view(extension).substr(1)))
      return *format;
  }
  return folvex_xfdf::Format{folvex_xfdf::Format::Kind::Xfdf};
}

pickers::Request data_export_request(bool comments, std::string_view document_name) {
  auto request = pickers::request_for(
      comments ? pickers::Use::ExportComments : pickers::Use::ExportFormData, {});
  // A name from document content stays one plain file name.
  request.default_name = pickers::safe_default_name(export_base_name(document_name) + ".xfdf");
  if (!comments) {
    // Form data may go to any of the formats; the chosen name's extension decides.
    request.filters = {{"XFDF", {"xfdf"}},
                       {"FDF", {"fdf"}},
                       {"XML", {"xml"}},
                       {"CSV", {"csv"}},
                       {std::string(i18n::t("Text")), {"txt"}}};
  }
  return request;
}

pickers::Request office_export_request(folvex_engine::OfficeFormat format,
                                       std::string_view document_name) {
  // One string serves both the picker's format and the suggested name, so the two agree.
  const std::string extension(folvex_engine::extension_of(format));
  auto request = pickers::request_for(pickers::Use::ExportOffice, {.name = {}, .action = {}, .format = extension, .reduced = false});
  request.default_name =
      pickers::safe_default_name(export_base_name(document_name) + "." + extension);
  return request;
}

}  // namespace folvex_ui::files
