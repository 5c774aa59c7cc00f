#pragma once
// The two drafts the Document Properties dialog edits, made by the dialog hub from the active
// document when the dialog shows and dropped when no dialog is open. Each carries the document
// it was read from, so that another document's tab rebuilds them.
#include <array>
#include <string>

#include "folvex/engine/document.h"
#include "folvex/organize/view_types.h"

namespace folvex_ui::dialogs {

// The document-information entries the Description tab edits, in this order.
inline constexpr std::array<std::string_view, 4> info_keys = {"Title", "Author", "Subject",
                                                              "Keywords"};

struct InfoDraft {
  folvex_engine::DocId doc;
  std::array<std::string, 4> texts;  // by info_keys; an absent entry is empty
  bool operator==(const InfoDraft&) const = default;
};

struct ViewDraft {
  folvex_engine::DocId doc;
  folvex_organize::view::InitialView view;
  bool operator==(const ViewDraft&) const = default;
};

}  // namespace folvex_ui::dialogs
