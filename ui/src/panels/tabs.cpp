// The tabs' titles and counts, and what the open document allows the panel to change.
#include <algorithm>
#include <cstdint>

#include "folvex/crypt/handler.h"
#include "folvex/ui/panels/right_panel.h"

namespace folvex_ui::panels {

namespace {

constexpr std::uint32_t modify_bit = 8;      // bit 4: modify the contents
constexpr std::uint32_t annotate_bit = 32;   // bit 6: add or modify annotations
constexpr std::uint32_t assemble_bit = 1024; // bit 11: assemble the document

// The permission bits the document was opened under; none when it is not restricted.
std::optional<std::uint32_t> restricted_bits(const folvex_engine::Document& record) {
  if (!record.editor || !record.editor->doc.security) return std::nullopt;
  const auto& handler = *record.editor->doc.security;
  if (!handler.restricted) return std::nullopt;
  return static_cast<std::uint32_t>(handler.encrypt_dict.p);
}

// Comments that are not replies setting only a review state. The count is taken again only when
// the list is another one or the document changed: a page may hold tens of thousands of
// comments, and the header shows the count every frame.
std::size_t comment_count(const folvex_engine::Document& record) {
  struct Memo {
    folvex_engine::DocId doc;
    const void* list = nullptr;
    std::size_t size = 0;
    std::uint64_t changes = 0;
    std::size_t count = 0;
  };
  thread_local std::optional<Memo> memo;
  const auto& all = record.info.annotations;
  if (memo && memo->doc == record.id && memo->list == all.data() && memo->size == all.size() &&
      memo->changes == record.changes)
    return memo->count;
  const auto count = static_cast<std::size_t>(
      std::ranges::count_if(all, [](const auto& a) { return !a.state.has_value(); }));
  memo = Memo{record.id, all.data(), all.size(), record.changes, count};
  return count;
}

}  // namespace

std::string_view tab_title(RightPanel tab) {
  switch (tab) {
    case RightPanel::Comments: return "Comments";
    case RightPanel::Bookmarks: return "Bookmarks";
    case RightPanel::Pages: return "Pages";
    case RightPanel::Fields: return "Fields";
    case RightPanel::Layers: return "Layers";
    case RightPanel::Attachments: return "Attachments";
    case RightPanel::Signatures: return "Signatures";
    case RightPanel::Accessibility: return "Accessibility Checker";
    case RightPanel::Search: return "Search";
    case RightPanel::Compare: return "Compare";
  }
  return "";
}

std::optional<std::size_t> tab_count(RightPanel tab, const folvex_engine::Document& record,
                                     const compare_ui::CompareState* comparison) {
  const auto& info = record.info;
  switch (tab) {
    case RightPanel::Comments: return comment_count(record);
    case RightPanel::Pages: return info.pages.size();
    case RightPanel::Fields: return info.fields.size();
    case RightPanel::Layers: return info.layers.size();
    case RightPanel::Attachments: return info.attachments.size();
    case RightPanel::Signatures:
      return static_cast<std::size_t>(std::ranges::count_if(
          *record.signatures, [](const auto& s) { return s.is_signed; }));
    // Compare counts only a comparison whose newer document is this one.
    case RightPanel::Compare:
      if (comparison && comparison->newer == record.id) return compare_ui::difference_count(*comparison);
      return std::nullopt;
    case RightPanel::Bookmarks:
    case RightPanel::Accessibility:
    case RightPanel::Search: return std::nullopt;
  }
  return std::nullopt;
}

bool pages_editable(const folvex_engine::Document& record) {
  if (!record.editor || record.read_only_reason) return false;
  const auto bits = restricted_bits(record);
  return !bits || (*bits & (modify_bit | assemble_bit)) != 0;
}

bool comments_editable(const folvex_engine::Document& record) {
  if (!record.editor) return false;
  const auto bits = restricted_bits(record);
  return !bits || (*bits & annotate_bit) != 0;
}

}  // namespace folvex_ui::panels
