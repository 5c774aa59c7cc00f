// The structure rules element by element: alternate text, tables and their geometry, lists and
// heading levels; each rule keeps its earliest findings and counts the rest.
#include <algorithm>

#include <fmt/format.h>

#include "folvex/a11y/content.h"
#include "folvex/a11y/structure.h"

namespace folvex_a11y::structure {

namespace {

// Judges the structure tree while it is walked, with enter called before an element's children and
// exit after them. Checks that need just the element and its ancestors run in enter; those that
// depend on what lies below, such as table geometry and alternate text without content, wait for
// exit. Open tables form a stack, and rows and cells feed the innermost one through start_row,
// place and end_row. Problems go through record into a Found for the rule, which keeps the
// earliest ones by sequence number and counts the rest.
bool by_seq(const Kept &a, const Kept &b) { return a.seq < b.seq; }

// Keeps huge spans from wrapping to a negative column. It is meant for values of zero or more, as
// an overflow in either direction gives the maximum.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}

} // namespace

// The page is stored from 0 and shown from 1: a Figure on page index 2 gives "Figure element on
// page 3: ...". Without a page that part is left out.
Finding finding(const Frame &frame, std::string_view text) {
  const std::string where =
      frame.page ? fmt::format(" on page {}", *frame.page + 1) : std::string();
  return {frame.page,
          fmt::format("{} element{}: {}", content::utf8_of(frame.type_name), where, text)};
}

void Found::add(std::uint64_t seq, Finding finding) {
  if (total != UINT64_MAX)
    ++total;
  if (kept.size() >= max_kept) {
    // The heap has its latest finding in front. With room for three and 2, 5 and 9 kept, 12 is
    // merely counted, while 4 pushes out 9.
    if (seq >= kept.front().seq)
      return;
    std::pop_heap(kept.begin(), kept.end(), by_seq);
    kept.pop_back();
  }
  kept.push_back({std::move(finding), seq});
  std::push_heap(kept.begin(), kept.end(), by_seq);
}

std::vector<Finding> Found::in_order() const {
  // Heap order isn't sorted order, so a copy is sorted and the heap stays fit for further calls to
  // add.
  std::vector<Kept> sorted = kept;
  std::sort(sorted.begin(), sorted.end(), by_seq);
  std::vector<Finding> findings;
  findings.reserve(sorted.size());
  for (auto &k : sorted)
    findings.push_back(std::move(k.finding));
  return findings;
}

void Table::start_row() {
  column = 0;
  cursor = 0;
  new_runs.clear();
}

// Moves column past cells that reach down from earlier rows. The runs must be sorted and disjoint,
// as end_row leaves them, because cursor doesn't go back within a row.
void Table::skip_occupied() {
  while (cursor < runs.size()) {
    const Run &run = runs[cursor];
    if (column < run.end) {
      if (column < run.start)
        break;
      column = run.end;
    } else {
      ++cursor;
    }
  }
}

void Table::place(std::int64_t col_span, std::int64_t row_span) {
  skip_occupied();
  const std::int64_t end = saturating_add(column, col_span);
  // The run counts the rows still to come: a cell at column 1 spanning 2 columns and 3 rows holds
  // columns 1 up to 3 for 2 more rows.
  if (row_span > 1)
    new_runs.push_back({column, end, row_span - 1});
  column = end;
}

void Table::end_row() {
  // Cells from above may also cover the columns after the last cell, and those belong to the row's
  // width.
  skip_occupied();
  const std::int64_t width = column;
  if (rows_seen) {
    min_cols = std::min(min_cols, width);
    max_cols = std::max(max_cols, width);
  } else {
    min_cols = max_cols = width;
  }
  rows_seen = true;

  // Cutting at each start and end gives pieces within which the number of held rows can't change,
  // so testing a piece's left edge is enough.
  std::vector<std::int64_t> points;
  for (const auto *list : {&runs, &new_runs})
    for (const Run &run : *list) {
      points.push_back(run.start);
      points.push_back(run.end);
    }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  auto rows_at = [](const std::vector<Run> &list, std::int64_t u) -> std::optional<std::int64_t> {
    for (const Run &run : list)
      if (run.start <= u && u < run.end)
        return run.rows;
    return std::nullopt;
  };
  std::vector<Run> carried;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const std::int64_t u = points[i], v = points[i + 1];
    // This row has used up one row of each older run. A run of 2 is carried on as 1, and after the
    // next row it drops out.
    const std::int64_t old_rows = std::max<std::int64_t>(rows_at(runs, u).value_or(0) - 1, 0);
    const std::int64_t new_rows = rows_at(new_runs, u).value_or(0);
    // A wide cell can overlap columns held from above; the longer hold wins.
    const std::int64_t rows = std::max(old_rows, new_rows);
    if (rows == 0)
      continue;
    if (!carried.empty() && carried.back().end == u && carried.back().rows == rows)
      carried.back().end = v;
    else
      carried.push_back({u, v, rows});
  }
  runs = std::move(carried);
  new_runs.clear();
}

Checks::Checks(const std::set<Rule> &enabled) {
  for (const Rule rule : enabled)
    if (static_cast<std::size_t>(rule) >= static_cast<std::size_t>(Rule::FiguresAltText))
      found.emplace(rule, Found{});
}

void Checks::record(Rule rule, const Frame &frame, std::string_view text) {
  const auto entry = found.find(rule);
  if (entry == found.end())
    return;
  entry->second.add(frame.seq, finding(frame, text));
}

Table *Checks::table_owned_by(std::size_t owner) {
  // Just the innermost open table can match, so a row doesn't touch the grid of a table further
  // out.
  return !tables_.empty() && tables_.back().owner == owner ? &tables_.back() : nullptr;
}

void Checks::enter(const std::vector<Frame> &frames, std::size_t index, const Frame &frame) {
  auto kind_at = [&](std::size_t up) -> std::optional<Kind> {
    if (index < up)
      return std::nullopt;
    return frames[index - up].kind;
  };
  // The table element a row at `index` sits in: its parent, or a section's parent.
  auto table_above = [&](std::size_t up) -> std::optional<std::size_t> {
    if (kind_at(up) == Kind::Table)
      return index - up;
    if (kind_at(up) == Kind::Section && kind_at(up + 1) == Kind::Table)
      return index - up - 1;
    return std::nullopt;
  };
  if (frame.has_alt && frame.in_alt)
    record(Rule::NestedAltText, frame,
           "its alternate text is inside another element's and will never be read");
  switch (frame.kind) {
  case Kind::Figure:
    if (!frame.has_alt && !frame.in_alt)
      record(Rule::FiguresAltText, frame, "no alternate text");
    break;
  case Kind::Formula:
    if (!frame.has_alt && !frame.in_alt)
      record(Rule::OtherAltText, frame, "no alternate text");
    break;
  case Kind::Table: {
    Table table;
    table.owner = index;
    tables_.push_back(std::move(table));
    if (!frame.has_summary)
      record(Rule::TableSummary, frame, "no summary");
    break;
  }
  case Kind::Row:
    if (kind_at(1) != Kind::Table && kind_at(1) != Kind::Section)
      record(Rule::TableRows, frame, "not in a Table, THead, TBody or TFoot");
    if (const auto owner = table_above(1))
      if (Table *table = table_owned_by(*owner))
        table->start_row();
    break;
  case Kind::HeaderCell:
  case Kind::DataCell:
    if (kind_at(1) != Kind::Row) {
      record(Rule::TableCells, frame, "not in a TR");
    } else if (const auto owner = table_above(2)) {
      if (Table *table = table_owned_by(*owner)) {
        table->place(frame.col_span, frame.row_span);
        if (frame.kind == Kind::HeaderCell)
          table->has_th = true;
      }
    }
    break;
  case Kind::ListItem:
    if (kind_at(1) != Kind::List)
      record(Rule::ListItems, frame, "not in an L (list)");
    break;
  case Kind::Label:
  case Kind::ListBody:
    if (kind_at(1) != Kind::ListItem && kind_at(1) != Kind::Labelled)
      record(Rule::LabelAndBody, frame, "not in an LI (list item)");
    break;
  case Kind::Heading: {
    // Level 0 means no heading so far. H1 then H3 is reported as 1 + 1 is below 3; going back from
    // H3 to H2 is fine.
    if (last_level_ + 1 < frame.level) {
      const std::string what = last_level_ == 0
                                   ? fmt::format("the first heading is an H{}", frame.level)
                                   : fmt::format("H{} follows an H{}", frame.level, last_level_);
      record(Rule::HeadingNesting, frame, fmt::format("{}; headings should not skip levels", what));
    }
    // Updated after a skip too, so an H4 after a reported H3 isn't reported again.
    last_level_ = frame.level;
    break;
  }
  default:
    break;
  }
}

void Checks::exit(const std::vector<Frame> &frames, std::size_t index, const Frame &frame) {
  auto kind_at = [&](std::size_t up) -> std::optional<Kind> {
    if (index < up)
      return std::nullopt;
    return frames[index - up].kind;
  };
  if (frame.kind == Kind::Table) {
    if (Table *table = table_owned_by(index)) {
      // Taken off the stack before its results are recorded. The findings carry the table's own
      // sequence number, so they sort at its start although they are made at its end.
      const Table done = std::move(*table);
      tables_.pop_back();
      if (!done.has_th)
        record(Rule::TableHeaders, frame, "no header cells (TH)");
      if (done.rows_seen && done.min_cols != done.max_cols)
        record(Rule::TableRegularity, frame,
               fmt::format("rows have between {} and {} columns", done.min_cols, done.max_cols));
    }
  }
  if (frame.kind == Kind::Row) {
    std::optional<std::size_t> owner;
    if (kind_at(1) == Kind::Table)
      owner = index - 1;
    else if (kind_at(1) == Kind::Section && kind_at(2) == Kind::Table)
      owner = index - 2;
    // A row outside a table has no grid to close; enter has already reported it.
    if (owner)
      if (Table *table = table_owned_by(*owner))
        table->end_row();
  }
  if (frame.has_alt) {
    if (!frame.has_content && !frame.content_below)
      record(Rule::AssociatedWithContent, frame,
             "alternate text on an element with no page content");
    if (frame.has_annot || frame.annot_below)
      record(Rule::HidesAnnotation, frame, "alternate text hides an annotation inside it");
  }
}

} // namespace folvex_a11y::structure
