#pragma once
// The texts of the Document Properties information rows, the permission facts behind its
// controls, and the reads of the document its tabs show each frame, made again only when the
// document changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/document.h"
#include "folvex/render/inspect/inspect.h"

namespace folvex_ui::dialogs {

// "512 bytes (512 bytes)", "1.5 KB (1536 bytes)", "2.0 MB (2097152 bytes)".
std::string file_size_text(std::uint64_t bytes);
// The first page's displayed size in inches: "8.50 × 11.00 in"; "" without a page.
std::string page_size_text(const folvex_render::inspect::DocInfo& info);
// "Subtype · encoding · Embedded subset" and the like.
std::string font_text(const folvex_render::inspect::FontInfo& font);

// The Security tab's printing row and the six permission rows (label and the P bits any of
// which allows it).
std::string_view printing_text(bool unrestricted, std::int32_t permissions);
struct PermissionRow {
  std::string_view label;
  std::uint32_t mask;
};
inline constexpr std::array<PermissionRow, 6> permission_rows = {{
    {"Changing the document", 0x8},
    {"Document assembly", 0x408},
    {"Content copying", 0x10},
    {"Content copying for accessibility", 0x200},
    {"Commenting", 0x20},
    {"Filling of form fields", 0x120},
}};
bool allowed(bool unrestricted, std::int32_t permissions, std::uint32_t mask);

// The revisions the Advanced tab offers for N revisions: N−1 down to 1, at most this many.
constexpr std::size_t max_revision_buttons = 12;  // older ones are reached one by one
std::vector<std::size_t> revision_buttons(std::size_t revisions);

// Why the document's certification keeps its properties as they are; none when it allows them
// to change (the edit gate's verdict on a change of the document).
std::optional<std::string_view> certification_note(const folvex_engine::Document& record);
// The document may be changed: editable, not opened under a user password that withholds
// modification, and not certified against the change.
bool can_modify(const folvex_engine::Document& record);
// Editable with every permission (no handler, an unrestricted one, or all of bits 0xF3C).
bool all_permissions(const folvex_engine::Document& record);

// What the Properties tabs and the page-box and split dialogs read of a document each frame,
// each read when first asked for and kept until the document or its change counter moves.
struct DocReads {
  folvex_engine::DocId doc;
  std::uint64_t changes = 0;
  bool made = false;
  std::optional<std::vector<std::string>> fonts;       // font_text of each, in summary order
  std::optional<std::vector<std::string>> repair_log;  // Document::repair_log
  std::optional<std::size_t> revisions;  // entries of revision_ends; 0 without an editable state
  std::optional<std::vector<folvex_engine::PageBoxSet>> page_boxes;
  std::optional<std::vector<std::size_t>> bookmark_pages;  // where top-level bookmark parts begin
};

}  // namespace folvex_ui::dialogs

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::dialogs {
// The reads of the record, kept in the application state (DocReads) and made when missing.
const std::vector<std::string>& font_texts(FolvexApp& app, const folvex_engine::Document& record);
const std::vector<std::string>& repair_notes(FolvexApp& app, const folvex_engine::Document& record);
std::size_t revision_count(FolvexApp& app, const folvex_engine::Document& record);
const std::vector<folvex_engine::PageBoxSet>& page_boxes(FolvexApp& app,
                                                         const folvex_engine::Document& record);
const std::vector<std::size_t>& bookmark_pages(FolvexApp& app,
                                               const folvex_engine::Document& record);
}  // namespace folvex_ui::dialogs
