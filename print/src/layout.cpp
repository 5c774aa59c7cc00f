// The sheet layout: one page per sheet, a grid of pages, a saddle-stitched booklet or a poster of
// tiles. Pure arithmetic over the selection; any refusal discards every sheet built before it.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "folvex/print/settings.h"

namespace folvex_print {
namespace {

using Sizes = std::span<const std::pair<double, double>>;
using Sheets = std::expected<std::vector<Sheet>, PrintError>;

// The paper's sides by length, not as entered: layout() sorts them, so 612 × 792 and 792 × 612
// give the same sheets.
struct Paper {
  double large = 0;  // L
  double small = 0;  // S
};

// A sheet's width and height once its orientation is settled.
struct Side {
  double w = 0;
  double h = 0;
};

Side portrait(const Paper& paper) { return {paper.small, paper.large}; }
Side landscape(const Paper& paper) { return {paper.large, paper.small}; }

// Portrait or landscape as chosen; Auto follows whether the page is wider than tall.
Side oriented(const Paper& paper, Orientation orientation, double pw, double ph) {
  if (orientation == Orientation::Portrait) return portrait(paper);
  if (orientation == Orientation::Landscape) return landscape(paper);
  // A square page is not wider than tall, so Auto gives it portrait.
  return pw > ph ? landscape(paper) : portrait(paper);
}

// The finite test is needed beside the comparison, because infinity is greater than zero too.
bool positive(double v) { return std::isfinite(v) && v > 0; }

// Builds one sheet per selected page, in selection order. It reads `sizes` unchecked and relies on
// layout() having dropped indices past its end.
Sheets size_sheets(Sizes sizes, const std::vector<std::uint64_t>& selection, const Paper& paper,
                   Orientation orientation, const Size& size) {
  std::vector<Sheet> sheets;
  for (std::uint64_t index : selection) {
    const auto [pw, ph] = sizes[index];
    const Side side = oriented(paper, orientation, pw, ph);
    // The largest scale at which the page stays inside the margins. On portrait Letter, 576 × 756
    // points are free, so a 595 × 842 page gets min(0.968, 0.898) = 0.898. A page without area
    // would divide by zero and takes 1 instead.
    const double fit = (pw <= 0 || ph <= 0)
                           ? 1.0
                           : std::min((side.w - 2 * sheet_margin) / pw,
                                      (side.h - 2 * sheet_margin) / ph);
    double s = fit;
    switch (size.size_mode.kind) {
      case SizeModeKind::Fit:
        break;
      case SizeModeKind::ActualSize:
        s = 1;
        break;
      case SizeModeKind::ShrinkOversized:
        // Capped at 1, so a page smaller than the free area keeps its size.
        s = std::min(fit, 1.0);
        break;
      case SizeModeKind::Custom:
        if (!positive(size.size_mode.percent))
          return std::unexpected(PrintError::invalid("the scale must be more than 0%"));
        s = size.size_mode.percent / 100;
        break;
    }
    Sheet sheet;
    sheet.width = side.w;
    sheet.height = side.h;
    // Centring uses the whole sheet and also works for oversized pages: 1000 points at scale 1 on
    // a 612 point wide sheet start at x = -194 and overhang both sides equally.
    sheet.placements.push_back(
        {{0, 0, pw, ph}, {s, 0, 0, s, (side.w - s * pw) / 2, (side.h - s * ph) / 2}, index});
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

// The bounding box of (0, 0)–(w, h) under the matrix.
Box mapped_box(const std::array<double, 6>& m, double w, double h) {
  const std::array<std::pair<double, double>, 4> corners = {
      std::pair{0.0, 0.0}, std::pair{w, 0.0}, std::pair{0.0, h}, std::pair{w, h}};
  // The box starts inside out, so the first corner sets all four values. Taking the extremes of
  // all corners keeps x0 ≤ x1 and y0 ≤ y1 for turned pages as well.
  Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& [x, y] : corners) {
    const double sx = m[0] * x + m[2] * y + m[4];
    const double sy = m[1] * x + m[3] * y + m[5];
    box[0] = std::min(box[0], sx);
    box[1] = std::min(box[1], sy);
    box[2] = std::max(box[2], sx);
    box[3] = std::max(box[3], sy);
  }
  return box;
}

// Works out one cell size for all sheets, then fills the cells sheet by sheet, scaling each page
// to its own cell.
Sheets grid_sheets(Sizes sizes, const std::vector<std::uint64_t>& selection, const Paper& paper,
                   Orientation orientation, const Multiple& grid) {
  std::uint64_t n = 0;
  // An overflowing product is refused before it can pass as a small number. A zero in either
  // direction gives n = 0 and is refused here too, ahead of the divisions by columns and rows.
  if (__builtin_mul_overflow(grid.across, grid.down, &n) || n < 1 || n > max_cells)
    return std::unexpected(PrintError::invalid("invalid number of pages per sheet"));
  Side side;
  std::uint64_t columns = grid.across;
  std::uint64_t rows = grid.down;
  // The grid is given for portrait paper, so choosing landscape swaps its sides. Auto goes
  // landscape when across is the smaller number: 1 × 2 becomes two columns and one row on a
  // landscape sheet, while 3 × 2 stays portrait with three columns.
  if (grid.across != grid.down) {
    const bool wide = orientation == Orientation::Landscape ||
                      (orientation == Orientation::Auto && grid.across < grid.down);
    if (wide) {
      side = landscape(paper);
      columns = grid.down;
      rows = grid.across;
    } else {
      side = portrait(paper);
    }
  } else if (orientation == Orientation::Portrait) {
    side = portrait(paper);
  } else if (orientation == Orientation::Landscape) {
    side = landscape(paper);
  } else {
    // With equal sides the first selected page decides for every sheet, whatever shape the later
    // ones have. front() needs a selection that is not empty, which layout() ensures.
    const auto [fw, fh] = sizes[selection.front()];
    side = fh < fw ? landscape(paper) : portrait(paper);
  }
  const auto cols_f = static_cast<double>(columns);
  const auto rows_f = static_cast<double>(rows);
  // What is left after margins and gaps, shared evenly. Two columns and one row on landscape
  // Letter give (792 - 36 - 6) / 2 = 375 by 612 - 36 = 576 points.
  const double cw = (side.w - 2 * sheet_margin - (cols_f - 1) * cell_gap) / cols_f;
  const double ch = (side.h - 2 * sheet_margin - (rows_f - 1) * cell_gap) / rows_f;
  // Gaps alone can use up small paper: seven columns on a 72 point side leave 72 - 36 - 36 = 0.
  if (!(cw > 0) || !(ch > 0))
    return std::unexpected(PrintError::invalid("the page grid does not fit on the paper"));
  const std::uint64_t count = selection.size();
  // Rounded up, so a last sheet that is partly filled still counts: 10 pages at 4 per sheet need
  // 3.
  const std::uint64_t sheet_count = (count + n - 1) / n;
  const bool stacked = grid.order == PageOrder::CutAndStack;

  std::vector<Sheet> sheets;
  for (std::uint64_t k = 0; k < sheet_count; ++k) {
    Sheet sheet;
    sheet.width = side.w;
    sheet.height = side.h;
    for (std::uint64_t a = 0; a < n; ++a) {
      // Stacked order steps by the number of sheets, so that each cell's pile reads on after
      // cutting. With 10 pages, 4 cells and 3 sheets, the first sheet takes slots 0, 3, 6, 9 and
      // the second 1, 4, 7; its slot 10 is past the end and stays blank.
      const std::uint64_t slot = stacked ? a * sheet_count + k : k * n + a;
      if (slot >= count) continue;
      std::uint64_t column = 0;
      std::uint64_t row = 0;
      switch (grid.order) {
        case PageOrder::Horizontal:
        case PageOrder::CutAndStack:
          column = a % columns;
          row = a / columns;
          break;
        case PageOrder::HorizontalReversed:
          column = columns - 1 - a % columns;
          row = a / columns;
          break;
        // Fills a column from top to bottom before moving on: with 3 columns and 2 rows, a = 3
        // lands in column 1, row 1. The reversed orders mirror the columns only; rows still run
        // downwards.
        case PageOrder::Vertical:
          column = a / rows;
          row = a % rows;
          break;
        case PageOrder::VerticalReversed:
          column = columns - 1 - a / rows;
          row = a % rows;
          break;
      }
      const std::uint64_t page = selection[slot];
      const auto [pw, ph] = sizes[page];
      if (!positive(pw) || !positive(ph))
        return std::unexpected(PrintError::invalid("invalid page size"));
      // Turns a page only when it and the cell lie in different directions. Pages within a point
      // of square are left alone, as turning them gains next to nothing.
      const bool turned = grid.auto_rotate && (cw > ch) != (pw > ph) && std::abs(pw - ph) > 1;
      const double w = turned ? ph : pw;
      const double h = turned ? pw : ph;
      const double s = std::min(cw / w, ch / h);
      // The sizes are already known to be positive, but the quotient can still overflow to
      // infinity for an extremely small page.
      if (!positive(s))
        return std::unexpected(PrintError::invalid("page size cannot be scaled to the grid"));
      const double left = sheet_margin + static_cast<double>(column) * (cw + cell_gap);
      // Row 0 is the top one while y grows upwards, so rows are subtracted from the sheet's
      // height.
      const double top = side.h - sheet_margin - static_cast<double>(row) * (ch + cell_gap);
      const double bottom = top - ch;
      Placement placement{{0, 0, pw, ph}, {}, page};
      // The quarter turn sends (x, y) to (-s·y, s·x), so the page's height extends to the left of
      // its origin. The extra s·ph moves it back into the cell.
      if (turned)
        placement.matrix = {0, s, -s, 0, left + (cw - s * ph) / 2 + s * ph,
                            bottom + (ch - s * pw) / 2};
      else
        placement.matrix = {s, 0, 0, s, left + (cw - s * pw) / 2, bottom + (ch - s * ph) / 2};
      // The border follows the scaled page, not the cell, so pages of different shapes get
      // different frames.
      if (grid.borders) sheet.borders.push_back(mapped_box(placement.matrix, pw, ph));
      sheet.placements.push_back(placement);
    }
    if (stacked) {
      // Cut ticks in the middle of each gap, 8 points long, at both ends of the boundary.
      for (std::uint64_t t = 1; t < columns; ++t) {
        // Stepping back half a gap from the next cell's left edge finds the middle: for the 375
        // point cells, 18 + 381 - 3 = 396, half of 792.
        const double x = sheet_margin + static_cast<double>(t) * (cw + cell_gap) - cell_gap / 2;
        sheet.lines.push_back({x, 18, x, 26});
        sheet.lines.push_back({x, side.h - 26, x, side.h - 18});
      }
      for (std::uint64_t t = 1; t < rows; ++t) {
        const double y =
            side.h - sheet_margin - static_cast<double>(t) * (ch + cell_gap) + cell_gap / 2;
        sheet.lines.push_back({18, y, 26, y});
        sheet.lines.push_back({side.w - 26, y, side.w - 18, y});
      }
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

// Places pages so that the folded, nested sheets read in order. The paper is landscape whatever
// orientation the settings ask for.
Sheets booklet_sheets(Sizes sizes, const std::vector<std::uint64_t>& selection,
                      const Paper& paper, const Booklet& booklet) {
  const std::uint64_t count = selection.size();
  // A folded sheet carries four pages, so the count is rounded up: 5 pages use 8 slots, and the
  // last three stay blank.
  const std::uint64_t q = (count + 3) / 4 * 4;
  const Side side = landscape(paper);
  // Only the outer edge has a margin. Both halves reach the fold, so on landscape Letter each is
  // 378 points wide, from 18 to 396 and from 396 to 774.
  const double hw = side.w / 2 - sheet_margin;
  const double hh = side.h - 2 * sheet_margin;
  const std::array<double, 2> half_left = {sheet_margin, side.w / 2};

  // One side showing slot `left` in the left half and slot `right` in the right half.
  auto make_side = [&](std::uint64_t left, std::uint64_t right) {
    // Binding on the right mirrors each side; the pairing of slots stays the same.
    if (booklet.binding == Binding::Right) std::swap(left, right);
    Sheet sheet;
    sheet.width = side.w;
    sheet.height = side.h;
    const std::array<std::uint64_t, 2> slots = {left, right};
    for (std::size_t half = 0; half < 2; ++half) {
      if (slots[half] >= count) continue;
      const std::uint64_t page = selection[slots[half]];
      const auto [pw, ph] = sizes[page];
      const double s = (pw <= 0 || ph <= 0) ? 1.0 : std::min(hw / pw, hh / ph);
      sheet.placements.push_back({{0, 0, pw, ph},
                                  {s, 0, 0, s, half_left[half] + (hw - s * pw) / 2,
                                   sheet_margin + (hh - s * ph) / 2},
                                  page});
    }
    return sheet;
  };

  std::vector<Sheet> sheets;
  // Works from the outermost sheet inwards, front before back. For 8 slots the sides are (7, 0),
  // (1, 6), (5, 2), (3, 4), left half first. The two numbers on a side add up to q - 1.
  for (std::uint64_t i = 0; i < q / 4; ++i) {
    if (booklet.subset != BookletSubset::BackOnly)
      sheets.push_back(make_side(q - 1 - 2 * i, 2 * i));
    if (booklet.subset != BookletSubset::FrontOnly)
      sheets.push_back(make_side(2 * i + 1, q - 2 - 2 * i));
  }
  return sheets;
}

// The eight cut marks at the corners of the printable area, 2 to 16 points from each corner.
void add_cut_marks(Sheet& sheet) {
  const double w = sheet.width;
  const double h = sheet.height;
  // Assigns the whole list, so any lines already on the sheet are replaced.
  sheet.lines = {{16, 18, 2, 18},         {18, 16, 18, 2},         {w - 16, 18, w - 2, 18},
                 {w - 18, 16, w - 18, 2}, {16, h - 18, 2, h - 18}, {18, h - 16, 18, h - 2},
                 {w - 16, h - 18, w - 2, h - 18}, {w - 18, h - 16, w - 18, h - 2}};
}

// Cuts each enlarged page into tiles the size of the printable area, printed row by row from the
// top left.
Sheets poster_sheets(Sizes sizes, const std::vector<std::uint64_t>& selection,
                     const Paper& paper, Orientation orientation, const Poster& poster) {
  if (!positive(poster.tile_scale) || !std::isfinite(poster.overlap) || poster.overlap < 0)
    return std::unexpected(PrintError::invalid("invalid tile scale or overlap"));
  const double u = poster.tile_scale / 100;
  const double overlap = poster.overlap;
  std::vector<Sheet> sheets;
  for (std::uint64_t page : selection) {
    const auto [pw, ph] = sizes[page];
    const Side side = oriented(paper, orientation, pw, ph);
    const double tw = side.w - 2 * sheet_margin;
    const double th = side.h - 2 * sheet_margin;
    // Keeping the overlap under half a tile makes both steps below positive, so the tile counts
    // never divide by zero.
    if (2 * overlap >= std::min(tw, th))
      return std::unexpected(PrintError::invalid("the overlap is larger than the tile"));
    const double sx = tw - overlap;
    const double sy = th - overlap;
    // n tiles cover n·sx + overlap points, hence the overlap is subtracted before dividing. A 612
    // point wide page at 200% with 36 points of overlap on portrait Letter needs (1224 - 36) / 540
    // = 2.2, so 3 columns. The lower bound of 1 keeps a tile for a page smaller than the overlap.
    const double columns_f = std::max(1.0, std::ceil((u * pw - overlap) / sx));
    const double rows_f = std::max(1.0, std::ceil((u * ph - overlap) / sy));
    // Compared as reals first: a huge scale would not fit any integer.
    if (!(columns_f * rows_f <= static_cast<double>(max_poster_tiles)))
      return std::unexpected(PrintError::invalid("the poster would need more than 1024 sheets"));
    // Both counts are at least 1 and their product is within the limit, so the conversion is
    // exact.
    const auto columns = static_cast<std::uint64_t>(columns_f);
    const auto rows = static_cast<std::uint64_t>(rows_f);
    for (std::uint64_t r = 0; r < rows; ++r) {
      for (std::uint64_t c = 0; c < columns; ++c) {
        const double top = u * ph - static_cast<double>(r) * sy;
        const double left = static_cast<double>(c) * sx;
        Sheet sheet;
        sheet.width = side.w;
        sheet.height = side.h;
        // The tile is measured on the enlarged page, and dividing by u brings the clip back to
        // display space. In the 200% example with a 792 point high page, row 1 and column 1 have
        // top 864 and left 540: the clip is {270, 54, 558, 432}, and its lower left corner lands
        // at (18, 18). Clips of the last row and column may reach beyond the page.
        sheet.placements.push_back({{left / u, (top - th) / u, (left + tw) / u, top / u},
                                    {u, 0, 0, u, sheet_margin - left,
                                     side.h - sheet_margin - top},
                                    page});
        if (poster.cut_marks) add_cut_marks(sheet);
        sheets.push_back(std::move(sheet));
      }
    }
  }
  return sheets;
}

}  // namespace

std::expected<std::vector<Sheet>, PrintError> layout(std::span<const std::pair<double, double>> sizes,
                                                      const Settings& settings) {
  // Indices past the document's end are dropped without an error; order and repeats are kept. The
  // functions above index `sizes` with these values directly, so the filter must come first.
  std::vector<std::uint64_t> selection;
  for (std::uint64_t index : settings.pages)
    if (index < sizes.size()) selection.push_back(index);
  if (selection.empty()) return std::unexpected(PrintError::no_pages());
  const double a = settings.paper_width;
  const double b = settings.paper_height;
  // The finite tests also stop NaN, which would pass both comparisons with the minimum.
  if (!std::isfinite(a) || !std::isfinite(b) || a < min_paper_side || b < min_paper_side)
    return std::unexpected(PrintError::invalid("invalid paper size"));
  const Paper paper{std::max(a, b), std::min(a, b)};
  const Orientation orientation = settings.orientation;
  return std::visit(
      [&](const auto& arrangement) -> Sheets {
        using T = std::decay_t<decltype(arrangement)>;
        // The final else takes Poster, the one alternative left. Booklet gets no orientation,
        // because its sheets have a fixed one.
        if constexpr (std::is_same_v<T, Size>)
          return size_sheets(sizes, selection, paper, orientation, arrangement);
        else if constexpr (std::is_same_v<T, Multiple>)
          return grid_sheets(sizes, selection, paper, orientation, arrangement);
        else if constexpr (std::is_same_v<T, Booklet>)
          return booklet_sheets(sizes, selection, paper, arrangement);
        else
          return poster_sheets(sizes, selection, paper, orientation, arrangement);
      },
      settings.arrangement);
}

}  // namespace folvex_print
