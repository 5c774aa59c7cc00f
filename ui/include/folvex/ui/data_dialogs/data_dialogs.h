#pragma once
// What the form-data and office export dialogs derive from names: the document's base name
// for the names they offer, and the data format of the file name the user chose.
#include <string>
#include <string_view>

#include "folvex/engine/data_exchange.h"
#include "folvex/ui/pickers/pickers.h"

namespace folvex_ui::files {

// The name data and office exports are proposed under: without its trailing ".pdf"s, then
// without its trailing ".PDF"s; other mixes of letter case stay.
std::string export_base_name(std::string_view name);

// The format a data file is written in, from the extension of its file name (any letter case):
// xfdf, fdf, xml, csv, or txt, tab and tsv for tab-separated text; XFDF for none or any other.
folvex_xfdf::Format data_format_for(std::string_view file_name);

// The save dialogs of the data export (comments, or form data in any of its formats) and of the
// office export, offering the document's base name.
pickers::Request data_export_request(bool comments, std::string_view document_name);
pickers::Request office_export_request(folvex_engine::OfficeFormat format,
                                       std::string_view document_name);

}  // namespace folvex_ui::files
