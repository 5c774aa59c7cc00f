// The Document Properties rows' texts and permission facts, and the per-document reads that the
// dialogs keep until the document changes.
#include "folvex/ui/dialogs/props_rows.h"

#include <fmt/format.h>

#include "folvex/engine/permission.h"
#include "folvex/engine/session.h"
#include "folvex/ui/app.h"

namespace folvex_ui::dialogs {

namespace {

// Turns facts of a record into display text and yes/no answers, and keeps slower reads in one
// slot, `app.doc_reads`. Permission flags arrive signed and are cast to unsigned before masking;
// `restricted` wants all the needed bits, while `allowed` is content with one. Each kept read goes
// through `fresh_reads`, which empties the slot when the document or its change count differs, and
// is then filled on first request. A returned reference therefore points into that slot and should
// not be held across a call for another document or after a change.
constexpr std::uint32_t modify_bit = 0x8;
// Contains the three single bits named here; `all_permissions` requires the whole set at once.
constexpr std::uint32_t every_permission = 0xF3C;
constexpr std::uint32_t print_bit = 0x4;
constexpr std::uint32_t high_print_bit = 0x800;

bool restricted(const folvex_engine::Document& record, std::uint32_t needed) {
  const auto security = record.security_summary();
  if (!security || security->full_rights) return false;
  // Flags of 0x4 against 0xF3C leave 0x4, so the document counts as restricted; flags of -1 have
  // all bits set and do not.
  return (static_cast<std::uint32_t>(security->permissions) & needed) != needed;
}

}  // namespace

// Units are steps of 1024 and the exact count follows: 1536 gives "1.5 KB (1536 bytes)".
std::string file_size_text(std::uint64_t bytes) {
  std::string shown;
  if (bytes >= 1048576)
    shown = fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1048576);
  else if (bytes >= 1024)
    shown = fmt::format("{:.1f} KB", static_cast<double>(bytes) / 1024);
  else
    shown = fmt::format("{} bytes", bytes);
  return fmt::format("{} ({} bytes)", shown, bytes);
}

// Only the first page is measured. At 72 units to the inch, 612 by 792 gives "8.50 × 11.00 in"; no
// pages gives empty text.
std::string page_size_text(const folvex_render::inspect::DocInfo& info) {
  if (info.pages.empty()) return {};
  const auto& page = info.pages.front();
  return fmt::format("{:.2f} \u00d7 {:.2f} in", page.view_width / 72.0, page.view_height / 72.0);
}

std::string font_text(const folvex_render::inspect::FontInfo& font) {
  std::string out = font.subtype;
  if (font.encoding) out += fmt::format(" \u00b7 {}", *font.encoding);
  // Subset is tested first, since it is the more specific answer for an embedded font.
  if (font.subset)
    out += " \u00b7 Embedded subset";
  else if (font.embedded)
    out += " \u00b7 Embedded";
  else
    out += " \u00b7 Not embedded (substituted)";
  return out;
}

std::string_view printing_text(bool unrestricted, std::int32_t permissions) {
  const auto p = static_cast<std::uint32_t>(permissions);
  if (unrestricted) return "High resolution";
  // The high resolution bit counts only together with the print bit: 0x804 is high, 0x4 is low,
  // and 0x800 alone is "Not allowed".
  if (p & print_bit) return (p & high_print_bit) ? "High resolution" : "Low resolution";
  return "Not allowed";
}

bool allowed(bool unrestricted, std::int32_t permissions, std::uint32_t mask) {
  return unrestricted || (static_cast<std::uint32_t>(permissions) & mask) != 0;
}

std::vector<std::size_t> revision_buttons(std::size_t revisions) {
  std::vector<std::size_t> out;
  // For 4 the list runs 3, 2, 1 until the limit is reached, so the oldest are dropped first.
  // Counts of 0 and 1 give an empty list, and stopping at 1 keeps the unsigned number from
  // wrapping.
  for (std::size_t n = revisions; n > 1 && out.size() < max_revision_buttons; --n)
    out.push_back(n - 1);
  return out;
}

std::optional<std::string_view> certification_note(const folvex_engine::Document& record) {
  return folvex_engine::certification_refusal(folvex_engine::ChangeClass::Document,
                                              folvex_engine::certification_level(record));
}

bool can_modify(const folvex_engine::Document& record) {
  // A refusal text from the certification blocks modification whatever the permission flags say,
  // even with owner access.
  if (!record.editor || certification_note(record)) return false;
  // A handler opened without restrictions, or one whose flags grant modification.
  const auto security = record.security_summary();
  if (!security || security->full_rights) return true;
  return (static_cast<std::uint32_t>(security->permissions) & modify_bit) != 0;
}

bool all_permissions(const folvex_engine::Document& record) {
  return record.editor && !restricted(record, every_permission);
}

namespace {

DocReads& fresh_reads(FolvexApp& app, const folvex_engine::Document& record) {
  DocReads& reads = app.doc_reads;
  // `made` tells a slot that was never filled from one whose default id and change count happen to
  // match.
  if (!reads.made || reads.doc != record.id || reads.changes != record.changes) {
    reads = DocReads{};
    reads.doc = record.id;
    reads.changes = record.changes;
    reads.made = true;
  }
  return reads;
}

}  // namespace

const std::vector<std::string>& font_texts(FolvexApp& app, const folvex_engine::Document& record) {
  DocReads& reads = fresh_reads(app, record);
  if (!reads.fonts) {
    reads.fonts.emplace();
    reads.fonts->reserve(record.info.fonts.size());
    for (const auto& font : record.info.fonts) reads.fonts->push_back(font_text(font));
  }
  return *reads.fonts;
}

const std::vector<std::string>& repair_notes(FolvexApp& app, const folvex_engine::Document& record) {
  DocReads& reads = fresh_reads(app, record);
  // An empty log is kept as well, so a document without repairs is not asked again each frame.
  if (!reads.repair_log) reads.repair_log = record.repair_log();
  return *reads.repair_log;
}

std::size_t revision_count(FolvexApp& app, const folvex_engine::Document& record) {
  DocReads& reads = fresh_reads(app, record);
  // Without an editor the count is kept as 0, which hides the revisions row.
  if (!reads.revisions)
    reads.revisions = record.editor ? record.editor->doc.revision_ends().size() : 0;
  return *reads.revisions;
}

const std::vector<folvex_engine::PageBoxSet>& page_boxes(FolvexApp& app,
                                                         const folvex_engine::Document& record) {
  DocReads& reads = fresh_reads(app, record);
  if (!reads.page_boxes) reads.page_boxes = record.page_boxes();
  return *reads.page_boxes;
}

const std::vector<std::size_t>& bookmark_pages(FolvexApp& app,
                                               const folvex_engine::Document& record) {
  DocReads& reads = fresh_reads(app, record);
  if (!reads.bookmark_pages) {
    reads.bookmark_pages.emplace();
    // One page per bookmark split, in the order the session returns them; repeated pages are kept.
    for (const auto& split : app.session.bookmark_splits(record.id))
      reads.bookmark_pages->push_back(split.page);
  }
  return *reads.bookmark_pages;
}

}  // namespace folvex_ui::dialogs
