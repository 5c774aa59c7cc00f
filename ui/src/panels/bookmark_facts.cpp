// What the bookmark rows need of the summary, worked out once per summary rather than per row and
// frame: folded titles, fitted page labels, subtree sizes; and the filter's visible set.
#include <algorithm>
#include <string>

#include "folvex/render/text/text.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/panels/bookmarks.h"

namespace folvex_ui::panels {

namespace {

namespace ri = folvex_render::inspect;

constexpr std::string_view ellipsis = "\xE2\x80\xA6";
// Ends a walk up the parents. No row has this index, so a loop that runs while the index is below
// the row count stops on it too.
constexpr std::size_t no_parent = SIZE_MAX;

// In UTF-8 the bytes after a character's first have the form 10xxxxxx, so the top two bits tell
// them apart.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte length of the first `n` code points.
std::size_t prefix_bytes(std::string_view s, std::size_t n) {
  // Steps over whole code points, so a cut here never splits one: with n = 2, "aéb" gives 1 + 2 =
  // 3 bytes. A shorter text gives its full size.
  std::size_t at = 0;
  for (std::size_t count = 0; at < s.size() && count < n; ++count) {
    ++at;
    while (at < s.size() && continuation(s[at])) ++at;
  }
  return at;
}

std::size_t code_points(std::string_view s) {
  return static_cast<std::size_t>(std::ranges::count_if(s, [](char c) { return !continuation(c); }));
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Appends to rows and parents in step, each bookmark before its children, so that a bookmark and
// its descendants fill one unbroken run of indices.
struct Builder {
  const ri::DocInfo& info;
  const std::function<float(std::string_view)>& measure;
  std::vector<RowFacts>& rows;
  std::vector<std::size_t>& parents;

  void add(const ri::OutlineItem& item, std::size_t parent, std::uint64_t position) {
    // Kept as an index because the recursive calls append to rows, which may move its elements and
    // would leave a reference dangling.
    const std::size_t at = rows.size();
    RowFacts row;
    row.position = position;
    row.folded = folvex_render::text::fold_case(item.title);
    // Without a page, or with one past the document's end, the label stays empty.
    if (item.page && *item.page < info.pages.size())
      row.label = fit_label(info.pages[*item.page].label, label_width, measure);
    rows.push_back(std::move(row));
    parents.push_back(parent);
    for (std::size_t j = 0; j < item.children.size(); ++j) add(item.children[j], at, j);
    // Counts the row itself: a leaf gets 1, and a bookmark at 4 with two leaf children gets 7 - 4
    // = 3. Adding it to an index leads to the next sibling.
    rows[at].subtree = rows.size() - at;
  }
};

}  // namespace

std::string fit_label(std::string_view label, float max_width,
                      const std::function<float(std::string_view)>& measure) {
  if (code_points(label) <= label_chars && measure(label) <= max_width) return std::string(label);
  // The loop drops a code point before it first measures, so a shortened label has at most
  // label_chars code points with its ellipsis counted.
  std::string candidate(label.substr(0, prefix_bytes(label, label_chars)));
  while (!candidate.empty()) {
    // One code point off the end, then measured with the ellipsis after it.
    std::size_t cut = candidate.size() - 1;
    while (cut > 0 && continuation(candidate[cut])) --cut;
    candidate.resize(cut);
    if (candidate.empty()) break;
    if (measure(candidate + std::string(ellipsis)) <= max_width) return candidate + std::string(ellipsis);
  }
  // Returned even when the ellipsis alone is wider than max_width.
  return std::string(ellipsis);
}

std::string filter_query(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  // Folded like the row titles, so that a plain byte search can match them. Text of spaces alone
  // gives an empty query.
  return folvex_render::text::fold_case(text);
}

void refresh_facts(BookmarkMemory& memory, folvex_engine::DocId doc, std::uint64_t changes,
                   const ri::DocInfo& info, std::string_view query,
                   const std::function<float(std::string_view)>& measure) {
  auto& facts = memory.facts;
  // The outline's address is only compared, never followed; it catches an outline that was
  // replaced while the document and change count stayed the same.
  const bool same = facts && facts->doc == doc && facts->changes == changes &&
                    facts->tree == static_cast<const void*>(info.outline.data());
  if (!same) {
    // Drops everything cached per row, the layout included. The open states in memory.expanded lie
    // outside the facts and survive.
    facts.emplace();
    facts->doc = doc;
    facts->changes = changes;
    facts->tree = info.outline.data();
    facts->parents.clear();
    Builder build{info, measure, facts->rows, facts->parents};
    for (std::size_t j = 0; j < info.outline.size(); ++j) build.add(info.outline[j], no_parent, j);
    // Differs even from an empty query, so the early return below is not taken and visible gets
    // the size of the new rows.
    facts->query = std::string(1, '\0');  // no query yet: the set is worked out below
  }
  if (facts->query == query) return;
  facts->query = std::string(query);
  facts->layout.stale = true;
  facts->visible.assign(facts->rows.size(), false);
  // With no query nothing is marked; the layout reads this set only while filtering.
  if (query.empty()) return;
  for (std::size_t i = 0; i < facts->rows.size(); ++i) {
    if (facts->rows[i].folded.find(query) == std::string::npos) continue;
    // A match shows its ancestors; stop at one already shown, whose own are too.
    for (std::size_t at = i; at != no_parent && !facts->visible[at]; at = facts->parents[at])
      facts->visible[at] = true;
  }
}

// Marks the bookmark at the path and its ancestors, whether or not they match the filter. A path
// that leads nowhere stops early, with the ancestors found so far marked.
void show_path(const OutlineFacts& facts, const ri::DocInfo& info, const Path& path,
               std::vector<bool>& visible) {
  if (visible.size() < facts.rows.size()) visible.resize(facts.rows.size(), false);
  const std::vector<ri::OutlineItem>* level = &info.outline;
  std::size_t first = 0;  // the depth-first index of the level's first bookmark
  for (const std::uint64_t step : path) {
    if (step >= level->size()) return;
    std::size_t at = first;
    // Skips each earlier sibling with its whole subtree: for step 2 after siblings of sizes 3 and
    // 1, the index is first + 4.
    for (std::uint64_t j = 0; j < step; ++j) at += facts.rows[at].subtree;
    if (at >= visible.size()) return;
    visible[at] = true;
    level = &(*level)[step].children;
    first = at + 1;
  }
}

std::vector<RowMenuItem> row_menu_items(const Path& path, std::size_t sibling_count,
                                        std::size_t current_page) {
  using Kind = files::BookmarkAction::Kind;
  const bool first = !path.empty() && path.back() == 0;
  const bool last = !path.empty() && path.back() + 1 >= sibling_count;
  const bool top = path.size() <= 1;
  // An entry with an empty label is drawn as a separator, and its kind is not used.
  return {
      {std::string(i18n::t("Rename")), true, Kind::StartRename},
      {i18n::fmt(i18n::t("Set to current page ({n})"), {{"n", std::to_string(current_page + 1)}}),
       true, Kind::SetToCurrentPage},
      {{}, false, Kind::StartRename},
      {std::string(i18n::t("Move up")), !first, Kind::MoveUp},
      {std::string(i18n::t("Move down")), !last, Kind::MoveDown},
      {std::string(i18n::t("Indent")), !first, Kind::Indent},
      {std::string(i18n::t("Outdent")), !top, Kind::Outdent},
      {{}, false, Kind::StartRename},
      {std::string(i18n::t("Delete")), true, Kind::Delete},
  };
}

std::optional<files::BookmarkAction> rename_result(const Path& path, std::string_view typed,
                                                   std::string_view title, bool escaped) {
  if (escaped) return std::nullopt;
  while (!typed.empty() && is_space(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && is_space(typed.back())) typed.remove_suffix(1);
  // No result means that nothing is sent and the old title stays. The comparison is exact, so a
  // change of case alone counts as a rename.
  if (typed.empty() || typed == title) return std::nullopt;
  return files::BookmarkAction{files::BookmarkAction::Kind::Rename, path, std::string(typed)};
}

}  // namespace folvex_ui::panels
