#pragma once
// The small records of result files and page operations that the application state holds: a
// file in memory, the split criterion, the Replace Pages draft and the bookmark panel's actions.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/engine/document.h"

namespace folvex_ui::files {

// A file by name with its bytes: a chosen file after reading, or a result file to write (then
// the name is a bare file name without folder).
struct NamedFile {
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;
};
using NamedFiles = std::vector<NamedFile>;

// How the Split dialog cuts the document.
struct SplitMode {
  enum class Kind : std::uint8_t { EveryN, BeforePages, BySize, AtBookmarks };
  Kind kind = Kind::EveryN;
  std::size_t every = 1;              // EveryN; below 2 counts as 1
  std::vector<std::size_t> before;    // BeforePages: 0-based indices, any order
  std::uint64_t byte_limit = 0;       // BySize

  static SplitMode every_n(std::size_t n) { return {Kind::EveryN, n, {}, 0}; }
  static SplitMode before_pages(std::vector<std::size_t> pages) {
    return {Kind::BeforePages, 1, std::move(pages), 0};
  }
  static SplitMode by_size(std::uint64_t limit) { return {Kind::BySize, 1, {}, limit}; }
  static SplitMode at_bookmarks() { return {Kind::AtBookmarks, 1, {}, 0}; }
};

// The Split dialog's choices, kept for the run: the way of cutting, the pages per part and the
// largest part in megabytes.
struct SplitSettings {
  enum class Way : std::uint8_t { Pages = 0, Selection = 1, Size = 2, Bookmarks = 3 };
  Way way = Way::Pages;
  std::size_t pages_per_file = 1;
  double size_limit = 2.0;
};

// The Replace Pages dialog's state; page numbers count from 1.
struct ReplaceDraft {
  std::optional<std::uint64_t> guard;  // the target's change counter; none: target not found
  folvex_engine::DocId doc;
  std::string source_name;
  folvex_cos::bytes::SharedBuffer source_bytes;
  std::size_t source_pages = 0;
  std::size_t first_target = 1;
  std::size_t last_target = 1;
  std::size_t first_source = 1;
};

// The extract dialog's choices, kept for the run.
struct ExtractChoices {
  std::string name;       // typed by the user; refilled when the dialog opens
  bool separate = false;  // "Extract pages as separate files"
  bool remove = false;    // "Delete pages after extracting"
};

// Where a new top-level bookmark for the page goes: after the last bookmark of that page or of an
// earlier one; with none, before the first of a later page; else at the end.
std::uint64_t new_bookmark_position(const std::vector<folvex_render::inspect::OutlineItem>& outline,
                                    std::uint64_t page);

// One action of the bookmarks panel or of a bookmark command; paths index siblings from the top.
struct BookmarkAction {
  enum class Kind : std::uint8_t {
    Add, StartRename, Rename, SetToCurrentPage, Delete, MoveUp, MoveDown, Indent, Outdent,
    FromStructure,
  };
  Kind kind = Kind::Add;
  std::vector<std::uint64_t> path;
  std::string title;  // Rename
};

// The bookmark being renamed in the panel and the text typed so far; only its own document's
// panel shows it.
struct BookmarkRename {
  std::vector<std::uint64_t> path;
  std::string text;
  folvex_engine::DocId doc;
};

}  // namespace folvex_ui::files
