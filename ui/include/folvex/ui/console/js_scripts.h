#pragma once
// The document-level scripts a document holds, and the edits the Document JavaScripts dialog
// makes of its draft.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/engine/edit.h"
#include "folvex/ui/console/js_ui.h"

namespace folvex_ui::js_ui {

// Scripts longer than this are listed with the source cut here; the script host refuses
// longer scripts anyway.
inline constexpr std::uint64_t max_script_bytes = 262144;

// The document-level scripts as the dialog lists them: sorted by name, sources cut as above.
std::vector<NamedScript> listed_document_scripts(const folvex_cos::document::Document& doc);

// Save: the script edit under the trimmed name with the source as typed; none for a blank name.
std::optional<folvex_engine::Edit> save_edit(const DocJsDraft& draft);
// Delete: the removing edit when a listed script has exactly the trimmed name; none otherwise.
std::optional<folvex_engine::Edit> delete_edit(const DocJsDraft& draft,
                                               std::span<const NamedScript> scripts);

}  // namespace folvex_ui::js_ui
