#pragma once
// The Combine tab's records: the staged inputs (`CombineFile`), the tab state (`CombineTab`),
// what passes between staging, assessing, ordering and the tab page (`Incoming`, `Assessed`,
// `Part`, `Item`, `Snapshot`, `TabAction`), and the small operations of one staged file.
// Everything here belongs to the UI thread; only the bytes and page sizes are shared, immutable.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/ui/app/app_types.h"
#include "folvex/ui/combine_grid/page_list.h"

namespace folvex_ui::combine_ui {

// How far a staged file could be opened.
enum class Access : std::uint8_t { Locked = 0, Restricted = 1, Open = 2 };

// A file's modification time since 1970.
struct Modified {
  std::int64_t seconds = 0;
  std::uint32_t nanos = 0;
  auto operator<=>(const Modified&) const = default;
};

// Page sizes in points (width, height), one per page, shared by copies and snapshots.
using PageSizes = std::shared_ptr<const std::vector<std::pair<float, float>>>;

// What a range text takes: the page count and the first page, or the error text.
using RangeCheck = std::expected<std::pair<std::size_t, std::size_t>, std::string>;

// The result of assessing one input.
struct Assessed {
  std::vector<std::string> warnings;
  std::optional<std::string> problem;
  PageSizes sizes;
  std::size_t pages = 0;
  Access access = Access::Open;
};

// One input on its way into the tab, before conversion.
struct Incoming {
  std::string name;
  std::optional<std::string> note;
  std::optional<Modified> modified;
  folvex_cos::bytes::SharedBuffer bytes;
};

// A typed password, held once per input by every row and snapshot that needs it; its bytes are
// wiped when the last holder lets go.
class Secret {
 public:
  explicit Secret(std::string_view text);
  ~Secret();
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};
using SharedSecret = std::shared_ptr<const Secret>;
// Wipes a byte range the compiler may not drop as a dead store.
void wipe(void* data, std::size_t size);

// A fresh unlock stamp: process-wide, first value 1.
std::uint64_t next_auth();

// One staged input.
struct CombineFile {
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;  // PDF bytes (the input's own when conversion failed)
  PageSizes sizes;
  std::string range;  // empty: every page
  std::optional<std::string> problem;
  SharedSecret password;  // in memory only: never stored, never logged
  std::vector<std::string> warnings;    // the note first, then the assessment's
  std::optional<std::string> note;
  std::optional<std::pair<std::string, RangeCheck>> range_check;
  std::uint64_t id = 0;
  std::uint64_t origin = 0;
  std::size_t pages = 0;
  std::optional<Modified> modified;
  std::uint64_t auth = 0;
  Access access = Access::Open;

  CombineFile clone() const { return *this; }
  // Readable for combining: no problem.
  bool usable() const { return !problem.has_value(); }
  // Readable but left out of a combine: a problem while the file opened.
  bool unreadable() const { return problem.has_value() && access == Access::Open; }
  // The page count and first page the range takes, cached for the text it was worked out for.
  RangeCheck checked_range();
  // The zero-based pages the range takes, in the order written.
  std::expected<std::vector<std::size_t>, std::string> pages_taken() const;
  // Applies a new assessment and password; name, range, ids, time and bytes stay.
  void take(const Assessed& assessed, SharedSecret password);
};

// A blank range text (empty or white space only) takes every page.
bool blank(std::string_view range);

// One run of the combine order as the grid sees it.
struct Part {
  std::optional<std::vector<std::size_t>> pages;  // none: the file's own page choice
  std::uint64_t id = 0;
  std::uint64_t origin = 0;
  bool operator==(const Part&) const = default;
};

// One cell of the grid order: a page of a part, or a whole file.
struct PageItem {
  std::uint64_t origin = 0;
  std::uint64_t id = 0;
  std::size_t position = 0;  // among the pages of its part
  std::size_t page = 0;
  bool operator==(const PageItem&) const = default;
};
struct FileItem {
  std::uint64_t id = 0;
  bool operator==(const FileItem&) const = default;
};
using Item = std::variant<PageItem, FileItem>;

using SortState = std::pair<SortKey, bool>;  // the key and whether ascending

// The state an undo step restores.
struct Snapshot {
  std::vector<CombineFile> files;
  std::set<std::uint64_t> selection;
  std::optional<SortState> sort;
};

// The prompt's password field types into this buffer: reserved once, never moved or grown,
// wiped when the prompt closes.
constexpr std::size_t max_password_bytes = 255;
struct PasswordBuffer {
  std::array<char, max_password_bytes + 1> bytes{};
  PasswordBuffer() = default;
  PasswordBuffer(const PasswordBuffer&) = delete;
  PasswordBuffer& operator=(const PasswordBuffer&) = delete;
  ~PasswordBuffer() { wipe(bytes.data(), bytes.size()); }
  std::string_view text() const { return {bytes.data()}; }
};

// The open password prompt.
struct RowFacts;

struct UnlockPrompt {
  std::vector<std::uint64_t> ids;
  std::shared_ptr<PasswordBuffer> password = std::make_shared<PasswordBuffer>();  // in memory only
  std::optional<std::string> error;
  std::array<float, 2> anchor{};
  bool reveal = false;
  bool focus_given = false;
  bool waiting = false;  // the tab's job is trying the password
};

// The single-page preview.
struct Preview {
  std::uint64_t file = 0;
  std::size_t page = 0;
  std::optional<std::size_t> shown;
  std::optional<std::tuple<std::string, std::size_t, std::shared_ptr<const std::vector<std::size_t>>>>
      cached_pages;
};

// The drag payload of a list column heading.
struct HeadingDrag {
  SortKey key = SortKey::Name;
};
// The drag payload of a list row: the file, and the tab's revision when the drag began.
struct RowDrag {
  std::uint64_t id = 0;
  std::uint64_t revision = 0;
};

// A page of a staged file: its id and its position among the pages the file takes.
using PageRef = std::pair<std::uint64_t, std::size_t>;

// The keyboard modifiers of a click.
struct Mods {
  bool alt = false, control = false, shift = false, command = false;
  bool operator==(const Mods&) const = default;
};

// The one user action a frame applies.
namespace act {
struct ClickFile { std::size_t position = 0; Mods mods; };
struct SelectAll {};
struct Step { bool forward = true; bool extend = false; std::size_t step = 1; };
struct MoveUp {};
struct MoveDown {};
struct RemoveSelected {};
struct RemoveFile { std::uint64_t id = 0; };
struct OpenPreview { std::uint64_t id = 0; };
struct PreviewSelection {};
struct OpenPreviewAt { std::uint64_t id = 0; std::size_t page = 0; };
struct Expand { bool on = true; std::uint64_t id = 0; };
struct ExpandAll { bool on = true; };
struct ClickPage { std::uint64_t id = 0; std::size_t position = 0; Mods mods; };
struct DropPages { std::uint64_t revision = 0; std::size_t gap = 0; std::uint64_t id = 0; std::size_t position = 0; };
struct RemovePages { bool single = true; std::uint64_t id = 0; std::size_t position = 0; };
// The dragged file and the revision the drag began at: a drop after the list changed is stale.
struct DropInList { std::uint64_t id = 0; std::uint64_t revision = 0; std::size_t to = 0; };
struct DropInGrid { std::uint64_t id = 0; std::uint64_t revision = 0; std::size_t gap = 0; };
struct SortBy { SortKey key = SortKey::Name; };
struct Unlock { std::array<float, 2> point{}; bool single = false; std::size_t position = 0; };
}  // namespace act
using TabAction =
    std::variant<act::ClickFile, act::SelectAll, act::Step, act::MoveUp, act::MoveDown,
                 act::RemoveSelected, act::RemoveFile, act::OpenPreview, act::PreviewSelection,
                 act::OpenPreviewAt, act::Expand, act::ExpandAll, act::ClickPage, act::DropPages,
                 act::RemovePages, act::DropInList, act::DropInGrid, act::SortBy, act::Unlock>;

// The undo history keeps this many entries; older ones are dropped.
constexpr std::size_t max_undo = 100;
// While a staging call is on its way, a frame copies at most this many staged files into the
// undo entry the call will record (src/combine/staging.cpp).
constexpr std::size_t max_undo_copied_per_frame = 128;

// The staged list as it stood before the next staging call, copied ahead over frames: the frame
// the call's first files land in records it without copying the whole list.
struct StagingUndo {
  std::uint64_t revision = 0;      // the tab's revision the copy was begun at
  std::vector<CombineFile> files;  // the first files of the list, copied so far
};
// A card shows its pages one by one only within these page counts.
constexpr std::size_t min_expand_pages = 2;
constexpr std::size_t max_expand_pages = 2000;

// The tab's state besides the staged list.
struct CombineTab {
  std::set<std::uint64_t> selection;
  std::vector<Snapshot> undo;  // oldest first
  std::vector<Snapshot> redo;
  std::optional<Snapshot> drag_snapshot;
  std::optional<UnlockPrompt> unlock;
  std::set<std::uint64_t> expanded;
  combine_grid::PageLists page_lists;  // the expanded files' pages
  std::set<PageRef> selected_pages;
  std::uint64_t next_id = 0;
  std::uint64_t revision = 0;
  std::optional<SortState> sort;
  bool open = false;
  bool current = false;
  std::optional<Preview> preview;
  // The page's view state.
  std::optional<std::uint64_t> select_anchor;
  std::optional<std::uint64_t> focus;
  std::optional<std::uint64_t> scroll_to;
  std::optional<PageRef> page_focus;
  std::optional<PageRef> page_anchor;
  std::vector<std::size_t> grid_order;
  std::optional<float> pending_zoom;
  std::size_t grid_columns = 0;
  std::optional<std::uint32_t> grid_id;
  std::optional<std::uint32_t> view_id;
  bool skip_prompt = false;
  // What the list derives from the files, kept between frames (src/combine/row_facts.h).
  std::shared_ptr<RowFacts> facts;
  std::optional<StagingUndo> staging_undo;
};

// Natural text order: digit runs by value, other characters by their lower-case mapping.
std::weak_ordering natural(std::string_view left, std::string_view right);

// The column labels, translated.
std::string_view label(SortKey key);

// The pages a part list gives as range text: "" for every page in order, else runs such as
// "1-3, 6" or "5-3".
std::string range_text(const std::vector<std::size_t>& pages, std::size_t page_count);

// The grid cells of the parts, and the parts the cells make again (fresh ids from `fresh`).
std::vector<Item> items_of(const std::vector<Part>& parts);
std::vector<Part> parts_of(const std::vector<Item>& items, const std::vector<Part>& previous,
                           const std::function<std::uint64_t()>& fresh);

// The bookmark title of a combined file: its name without a combinable extension.
std::string title_of(std::string_view name);
// Whether a folder walk takes files with this extension (no dot; any ASCII case).
bool combinable(std::string_view extension);
// The extension of a name: the text after its last ".", unless that "." is the first character.
std::optional<std::string_view> extension_of(std::string_view name);

}  // namespace folvex_ui::combine_ui
