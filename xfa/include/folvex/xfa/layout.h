#pragma once
// The XFA layout: a template (with its data) laid out into pages of drawing items and fillable
// widgets, in points with the origin at the top-left corner and y growing downwards. Also the
// pieces the field drawing uses: the value of every field by name (for embedded references),
// the date format of a date field's picture, and a widget's border.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/xfa/error.h"
#include "folvex/xfa/model.h"
#include "folvex/xfa/text.h"

namespace folvex_xfa::data {
struct DataNode;
}

namespace folvex_xfa::layout {

constexpr std::size_t max_pages = 500;
constexpr std::uint64_t max_items = 400000;
constexpr std::uint64_t max_steps = 2000000;
constexpr std::uint32_t max_layout_depth = 64;
// What the texts and data pictures of one layout may hold together.
constexpr std::uint64_t max_layout_bytes = std::uint64_t{256} << 20;
// The character a page-count text holds until the number of pages is known.
inline constexpr std::string_view page_count_mark = "\xEE\x80\x80"; // U+E000

struct FilledRect {
  double x = 0, y = 0, w = 0, h = 0;
  model::Color fill;
};
struct LineItem {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0.5;
  model::Color color;
  bool dashed = false;
};
// An ellipse or part of one: centre (x, y), radii, angles in degrees counter-clockwise from
// three o'clock; a part is filled as a pie.
struct ArcItem {
  double x = 0, y = 0, rx = 0, ry = 0, start = 0, sweep = 360;
  std::optional<model::Color> stroke; // none: not stroked
  double width = 0.5;
  bool dashed = false;
  std::optional<model::Color> fill;
};
struct TextRun {
  std::string text;
  double size = 10;
  model::Color color;
  text::Family family;
  bool bold = false, italic = false, underline = false;
  double x = 0, y = 0; // y is the baseline
};
struct ImageItem {
  std::string name; // may be empty
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  double x = 0, y = 0, w = 0, h = 0;
};

enum class ActionKind { Reset, Print, SaveAs, Url, Click };
struct Action {
  ActionKind kind = ActionKind::Reset;
  std::string url; // Url only
};

struct WidgetKind {
  struct Text {};
  struct Password {};
  struct Choice {
    std::vector<std::pair<std::string, std::string>> options; // saved value, shown text
    bool list_box = false, multiple = false, editable = false;
  };
  struct Signature {};
  struct Date {
    std::string pattern;
  };
  struct CheckBox {
    std::string on;
  };
  struct Radio {
    std::string group, on;
  };
  struct PushButton {
    std::string caption;
  };
  std::variant<Text, Password, Choice, Signature, Date, CheckBox, Radio, PushButton> value;
};

enum class BorderStyle { None, Solid, Underline };

struct Widget {
  double x = 0, y = 0, width = 0, height = 0;
  text::Style style;
  std::string name; // unique in the form
  std::string som;
  std::optional<std::string> tooltip, value, default_value;
  std::optional<std::uint32_t> max_chars;
  std::vector<std::string> items;
  std::optional<model::Color> border_color;
  double border_width = 0;
  BorderStyle border_style = BorderStyle::None;
  std::optional<model::Color> fill_color;
  bool multiline = false, read_only = false;
  int quadding = 0; // left, centre, right, justify
  std::optional<Action> action;
  WidgetKind kind;
};

struct Item {
  std::variant<FilledRect, LineItem, TextRun, ImageItem, Widget, ArcItem> kind;
};

struct Page {
  std::vector<Item> items; // in painting order
  double width = 612, height = 792;
};

struct Form {
  std::vector<Page> pages;
  std::vector<std::string> warnings; // distinct, at most 100
  std::uint64_t field_count = 0;
};

// Lays the template out over its data (none when the form has no readable datasets).
std::expected<Form, XfaError> layout(const model::Template &form, const data::DataNode *data);

// Adds name → value text for every named field below the nodes (page areas of subforms
// included, exclusion groups not), a later field replacing an earlier one of the same name.
// Nothing below a depth of 64.
void collect_values(const std::vector<model::Node> &nodes,
                    std::unordered_map<std::string, std::string> &values, std::uint32_t depth);

// The date format of the form engine for an XFA date picture such as date{MM/DD/YYYY}:
// "mm/dd/yyyy"; "yyyy-mm-dd" when there is none or it holds anything else.
std::string date_pattern(std::optional<std::string_view> picture);

struct WidgetBorder {
  enum Style : std::uint8_t { None = 0, Box = 1, Underline = 2 };
  std::optional<model::Color> stroke, fill;
  double width = 0; // 0.1 … 12, or 0 with no border
  Style style = None;
};

// The border a field's widget is drawn with; with no border of its own, a thin black box on
// white when the fallback is asked for, else nothing.
WidgetBorder widget_border(const std::optional<model::Border> &border, bool fallback);

} // namespace folvex_xfa::layout
