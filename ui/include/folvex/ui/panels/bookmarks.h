#pragma once
// The Bookmarks tab: an indented, collapsible tree of the summary's bookmarks, filtered by the
// frame's filter row. Rows write requests into the row context; the frame carries them out.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/document.h"
#include "folvex/platform/window_frame.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/files/types.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/panels/requests.h"

namespace folvex_ui::panels {

using Path = std::vector<std::uint64_t>;

constexpr float label_width = 72;         // the page label's room at a row's right
constexpr std::size_t label_chars = 64;   // a label is cut to this before fitting: bounds the loop
constexpr std::uint32_t expand_everything = UINT32_MAX;

// What the rows of one summary cost to lay out, worked out once: each bookmark in depth-first
// order (a bookmark, then its subtree) with its folded title, fitted page label and the title's
// height at the width it was last laid out at.
struct RowFacts {
  std::string folded;
  std::string label;  // empty: no label
  std::size_t subtree = 1;  // rows in its subtree, itself included
  std::uint64_t position = 0;  // its index among its siblings
  float label_width = -1;  // measured once: the label's font and size are fixed
  float laid_width = -1;
  float title_height = 0;
  std::int8_t expanded = -1;  // the stored expand state, mirrored: -1 none, 0 closed, 1 open
};

// The rows the tab shows, top to bottom, with the offset of each from the first one's top: worked
// out again only when what decides them changes (the expand states, the filter, the rename, the
// width), so that a frame finds the rows on screen by a search over the offsets and only takes
// the height of the others.
struct RowsLayout {
  std::vector<std::size_t> rows;  // depth-first indices
  std::vector<float> tops;        // one per row, then the height of them all
  std::size_t renaming_at = SIZE_MAX;  // the rename field's place in `rows`
  bool stale = true;
  float width = -1;
  float field_height = -1;
  std::optional<Path> renaming;
};

struct OutlineFacts {
  folvex_engine::DocId doc;
  std::uint64_t changes = 0;
  const void* tree = nullptr;  // the outline's storage, to tell summaries apart
  std::vector<RowFacts> rows;  // depth-first order
  std::vector<std::size_t> parents;  // by depth-first index; SIZE_MAX at the top level
  std::string query;           // the folded filter the visible set is for
  std::vector<bool> visible;   // by depth-first index
  RowsLayout layout;
};

// Expand states and row facts, kept by the panel for the life of the process. Expand states are
// kept per document and index path; the toolkit's own storage is a sorted vector, which an
// "Expand all" over thousands of rows turns into quadratic moves.
struct BookmarkMemory {
  std::map<std::pair<std::uint64_t, Path>, bool> expanded;
  std::optional<OutlineFacts> facts;
};

// Everything a row reads and writes in one frame.
struct OutlineCtx {
  std::optional<std::uint32_t> expand_to;
  std::optional<NavRequest>& nav;
  std::optional<files::BookmarkAction>& action;
  std::optional<files::BookmarkRename>& renaming;
  const std::vector<bool>& visible;  // by depth-first index
  std::size_t current_page = 0;
  bool editable = false;
  bool filtering = false;
  folvex_engine::DocId doc;
  BookmarkMemory& memory;
  std::size_t page_count = 0;
};

// The page label fitted to `max_width` as `measure` reports widths: whole when it has at most
// label_chars characters and fits; else its first label_chars characters cut one at a time from
// the end until it fits with "…" after it; "…" alone when nothing fits.
std::string fit_label(std::string_view label, float max_width,
                      const std::function<float(std::string_view)>& measure);

// The filter's query: the text trimmed and case-folded.
std::string filter_query(std::string_view text);

// Rebuilds the facts when the summary is another than the one they were made for; then, when the
// query changed, the visible set: a match and its ancestors. Labels are fitted by `measure`.
void refresh_facts(BookmarkMemory& memory, folvex_engine::DocId doc, std::uint64_t changes,
                   const folvex_render::inspect::DocInfo& info, std::string_view query,
                   const std::function<float(std::string_view)>& measure);
// Marks a path and its ancestors visible (the row being renamed stays in view).
void show_path(const OutlineFacts& facts, const folvex_render::inspect::DocInfo& info,
               const Path& path, std::vector<bool>& visible);

// Draws one bookmark's row, or its rename field while it is being renamed; `index` is its
// depth-first position. A click on its chevron lays the rows out again at once, so that the rows
// after it in the same frame are the ones the new state shows.
void outline_item(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                  const folvex_render::inspect::DocInfo& info,
                  const folvex_render::inspect::OutlineItem& item, const Path& path,
                  std::size_t sibling_count, std::size_t index, OutlineCtx& ctx);

// The tab body: the empty state, "No matches.", the rows on screen (the others only take their
// height) and the truncation note.
void bookmarks_body(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                    const folvex_render::inspect::DocInfo& info, OutlineCtx& ctx);

// The row menu's items and whether each is enabled, top to bottom (an empty label: separator).
struct RowMenuItem {
  std::string label;
  bool enabled = false;
  files::BookmarkAction::Kind kind = files::BookmarkAction::Kind::StartRename;
};
std::vector<RowMenuItem> row_menu_items(const Path& path, std::size_t sibling_count,
                                        std::size_t current_page);

// What a finished rename sends: nothing for an empty, blank or unchanged title.
std::optional<files::BookmarkAction> rename_result(const Path& path, std::string_view typed,
                                                   std::string_view title, bool escaped);

}  // namespace folvex_ui::panels
