#pragma once
// How a document is printed (which pages, their arrangement on the paper, the paper, the sheet
// orientation, what of each page prints) and the sheet layout those settings give: every sheet
// side to print with the pages placed on it, its border rectangles and its cut marks. Points,
// origin at the sheet's lower-left corner, y up; pages are placed in their display space.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/print/error.h"

namespace folvex_print {

constexpr double sheet_margin = 18;          // kept clear on every edge of a sheet
constexpr double min_paper_side = 72;        // smaller paper is a typing error
constexpr double cell_gap = 6;               // between the cells of a grid
constexpr std::uint64_t max_cells = 256;     // pages per sheet
constexpr std::uint64_t max_poster_tiles = 1024;  // sheets for one page of a poster

enum class SizeModeKind : std::uint8_t { Fit = 0, ActualSize = 1, ShrinkOversized = 2, Custom = 3 };
struct SizeMode {
  SizeModeKind kind = SizeModeKind::Fit;
  double percent = 100;  // Custom only
  bool operator==(const SizeMode&) const = default;
};

enum class Orientation : std::uint8_t { Auto = 0, Portrait = 1, Landscape = 2 };
enum class PageOrder : std::uint8_t {
  Horizontal = 0,
  HorizontalReversed = 1,
  Vertical = 2,
  VerticalReversed = 3,
  CutAndStack = 4,
};
enum class Binding : std::uint8_t { Left = 0, Right = 1 };
enum class BookletSubset : std::uint8_t { BothSides = 0, FrontOnly = 1, BackOnly = 2 };
enum class Content : std::uint8_t {
  Document = 0,
  DocumentAndMarkups = 1,
  DocumentAndStamps = 2,
  FormFieldsOnly = 3,
};

// One page per sheet, scaled as the mode says and centred.
struct Size {
  SizeMode size_mode;
  bool operator==(const Size&) const = default;
};
// A grid of across × down cells (in portrait sense) per sheet.
struct Multiple {
  std::uint64_t across = 1;
  std::uint64_t down = 1;
  PageOrder order = PageOrder::Horizontal;
  bool borders = false;
  bool auto_rotate = false;
  bool operator==(const Multiple&) const = default;
};
// Saddle stitch: two pages on each side of a folded landscape sheet.
struct Booklet {
  BookletSubset subset = BookletSubset::BothSides;
  Binding binding = Binding::Left;
  bool operator==(const Booklet&) const = default;
};
// Each page enlarged over tiles, one tile per sheet.
struct Poster {
  double tile_scale = 100;  // percent
  double overlap = 0;       // points
  bool cut_marks = false;
  bool operator==(const Poster&) const = default;
};
using Arrangement = std::variant<Size, Multiple, Booklet, Poster>;

struct Settings {
  std::vector<std::uint64_t> pages;  // zero-based, in print order
  Arrangement arrangement = Size{};
  double paper_width = 612;
  double paper_height = 792;
  Orientation orientation = Orientation::Auto;
  Content content = Content::Document;
};

// x0, y0, x1, y1.
using Box = std::array<double, 4>;

// One page drawn on a sheet: the rectangle of its display space that shows, and the matrix
// a b c d e f from display space to the sheet.
struct Placement {
  Box clip{};
  std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
  std::uint64_t page = 0;
  bool operator==(const Placement&) const = default;
};

// One side of one sheet of paper, its size as printed.
struct Sheet {
  std::vector<Placement> placements;
  std::vector<Box> borders;  // stroked as rectangles
  std::vector<Box> lines;    // x1, y1, x2, y2, stroked as segments
  double width = 0;
  double height = 0;
};

// The sheets for the pages of display sizes `sizes` (indexed by page), or the refusal.
std::expected<std::vector<Sheet>, PrintError> layout(std::span<const std::pair<double, double>> sizes,
                                                      const Settings& settings);

// The labels the print dialog shows for the choices.
std::string_view label(SizeModeKind value);
std::string_view label(Orientation value);
std::string_view label(PageOrder value);
std::string_view label(Binding value);
std::string_view label(BookletSubset value);
std::string_view label(Content value);

}  // namespace folvex_print
