#pragma once
// A parsed XFA template: the root subform with its tree of nodes, the page set and the format
// records every node carries. Lengths are points (already limited to +-100,000), colours 0..1.
// Copying any of these types copies it deeply, except picture bytes, which never change once
// read and are shared between copies (a repeated subform does not repeat its pictures).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace folvex_xfa::model {

// An optional part kept out of line: most nodes have none, and a record of thousands of
// nodes stays small. Reads and assigns as std::optional does; a copy copies the part.
template <typename T> class Rare {
public:
  Rare() = default;
  Rare(std::nullopt_t) {}
  Rare(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Rare(std::optional<T> value) {
    if (value)
      p_ = std::make_unique<T>(std::move(*value));
  }
  Rare(const Rare &other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  Rare(Rare &&) noexcept = default;
  Rare &operator=(const Rare &other) {
    if (this != &other)
      p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
    return *this;
  }
  Rare &operator=(Rare &&) noexcept = default;
  ~Rare() = default;

  explicit operator bool() const { return p_ != nullptr; }
  bool has_value() const { return p_ != nullptr; }
  T &operator*() { return *p_; }
  const T &operator*() const { return *p_; }
  T *operator->() { return p_.get(); }
  const T *operator->() const { return p_.get(); }
  const T &value() const { return *p_; }
  // The part, or a default one when there is none.
  const T &or_default() const {
    static const T none{};
    return p_ ? *p_ : none;
  }
  T value_or(T fallback) const { return p_ ? *p_ : std::move(fallback); }
  void reset() { p_.reset(); }
  template <typename... Args> T &emplace(Args &&...args) {
    p_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *p_;
  }
  operator std::optional<T>() const { return p_ ? std::optional<T>(*p_) : std::nullopt; }
  friend bool operator==(const Rare &a, std::nullopt_t) { return !a.p_; }

private:
  std::unique_ptr<T> p_;
};

struct Color {
  double r = 0, g = 0, b = 0;
  // "r,g,b" in 0..255, each trimmed; pieces after the third are ignored.
  static std::optional<Color> parse(std::string_view text);
  friend bool operator==(const Color &, const Color &) = default;
};

enum class Presence { Visible, Invisible, Hidden, Inactive };
enum class VAlign { Top, Middle, Bottom };

struct HAlign {
  enum Value : std::uint8_t { Left = 0, Center = 1, Right = 2, Justify = 3 };
  Value value = Left;
  // "left", "center", "right", "justify" or "justifyAll" (trimmed); anything else is none.
  static std::optional<HAlign> parse(std::optional<std::string_view> text);
  friend bool operator==(const HAlign &, const HAlign &) = default;
};

struct Layout {
  enum Value : std::uint8_t { Position = 0, Tb = 1, LrTb = 2, RlTb = 3, Table = 4, Row = 5 };
  Value value = Position;
  // "tb", "lr-tb", "rl-tb", "table", "row" (trimmed); anything else places by position.
  static Layout parse(std::optional<std::string_view> text);
  friend bool operator==(const Layout &, const Layout &) = default;
};

struct Font {
  std::optional<double> size; // above 0
  std::optional<Color> color;
  std::optional<std::string> typeface; // not empty
  std::optional<bool> bold, italic, underline;
};

struct Para {
  std::optional<double> line_height; // above 0
  std::optional<double> margin_left, margin_right, space_above, space_below, text_indent;
  std::optional<VAlign> v_align;
  std::optional<HAlign> h_align;
};

enum class Stroke { Solid, Dashed, Dotted, Relief };

struct Edge {
  double thickness = 0.5;
  Color color;
  Presence presence = Presence::Visible;
  Stroke stroke = Stroke::Solid;
};

struct Border {
  std::optional<Color> fill;
  Edge edges[4]; // top, right, bottom, left
  Presence presence = Presence::Visible;
};

struct Margin {
  double top = 0, right = 0, bottom = 0, left = 0;
};

struct Common {
  std::optional<double> x, y, w, h, min_w, max_w, min_h, max_h;
  Font font;
  Rare<Para> para; // none: all its values absent
  Rare<Border> border;
  std::optional<std::string> name; // not empty
  std::optional<std::string> id;   // may be empty
  Margin margin;
  std::uint32_t col_span = 1; // 1..64
  Presence presence = Presence::Visible;
};

struct Script {
  std::string activity; // "click", "ready", ... as written; "calculate", "validate"
  std::string source;   // trimmed
  bool formcalc = true;
};

struct Run {
  std::optional<double> size;
  std::string text;                 // as written; empty for an embedded reference
  std::optional<std::string> embed; // the node whose value shows here
  std::optional<bool> bold, italic, underline;
};

struct Paragraph {
  std::vector<Run> runs;
  std::optional<HAlign> align;
};

struct RichText {
  std::vector<Paragraph> paragraphs;
  // Each paragraph's run texts, the paragraphs joined with line feeds.
  std::string plain() const;
};

// An owned, deeply copied pointer: the boxed node kinds refer to one another, and a rarely
// used large member stays out of every value that does not hold it.
template <typename T> class Box {
public:
  explicit Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box &other) : p_(std::make_unique<T>(*other.p_)) {}
  Box(Box &&) noexcept = default;
  Box &operator=(const Box &other) {
    if (this != &other)
      p_ = std::make_unique<T>(*other.p_);
    return *this;
  }
  Box &operator=(Box &&) noexcept = default;
  ~Box() = default;
  T &operator*() { return *p_; }
  const T &operator*() const { return *p_; }
  T *operator->() { return p_.get(); }
  const T *operator->() const { return p_.get(); }

private:
  std::unique_ptr<T> p_;
};

struct Value {
  struct Empty {};
  struct Rectangle {
    Box<Border> border;
  };
  struct Text {
    std::string text;
  };
  struct Rich {
    RichText rich;
  };
  struct Image {
    std::string content_type; // may be empty
    std::shared_ptr<const std::vector<std::uint8_t>> data; // at most 32 MiB, never null
  };
  struct Line {
    Edge edge;
    bool slope_up = false; // from bottom left to top right
  };
  // An ellipse inscribed in the object's box (a circle centred in it when circular), or the
  // part of it from `start` through `sweep` degrees counter-clockwise from three o'clock.
  struct Arc {
    Edge edge;
    std::optional<Color> fill;
    bool circular = false;
    double start = 0, sweep = 360;
  };
  std::variant<Empty, Rectangle, Text, Rich, Image, Line, Arc> content;
};

enum class Placement { Left, Right, Top, Bottom, Inline };

struct Caption {
  std::optional<double> reserve; // 0 or more
  Font font;
  Rare<Para> para; // none: all its values absent
  Value value;
  Presence presence = Presence::Visible;
  Placement placement = Placement::Left;
};

enum class Access { Open, ReadOnly, Protected, NonInteractive };

enum class UiKind {
  TextEdit,
  NumericEdit,
  DateTimeEdit,
  CheckButton,
  ChoiceList,
  Button,
  Signature,
  ImageEdit,
  Barcode,
  PasswordEdit,
  Other,
};

struct Field {
  Common common;
  std::optional<double> check_size; // above 0
  std::optional<std::uint32_t> max_chars; // above 0
  Rare<Border> widget_border;
  Rare<Caption> caption;
  Value value;
  std::vector<std::string> items;      // display texts, at most 1,000
  std::vector<std::string> save_items; // export values; empty with one list
  std::vector<Script> events;
  std::optional<std::string> tool_tip;
  std::optional<std::string> picture;
  Rare<Script> calculate;
  Rare<Script> validate;
  std::optional<std::string> validate_message;
  Margin widget_margin;
  bool round = false;
  bool multi_line = false;
  bool list_open = false;
  bool multi_select = false;
  bool text_entry = false;
  bool numeric = false;
  Access access = Access::Open;
  UiKind ui = UiKind::TextEdit;

  // The text the datasets keep for a value entered or chosen in the field: a choice list's
  // display texts become their export values (one line, or up to one per item when several
  // may be chosen); any other field keeps the text.
  static std::string saved_value(const Field &field, std::string_view text);
};

struct Subform;
struct Area;
struct Draw;
struct ExclGroup;

struct Node {
  std::variant<Box<Subform>, Box<Area>, Box<Field>, Box<Draw>, Box<ExclGroup>> kind;

  explicit Node(Subform s);
  explicit Node(Area a);
  explicit Node(Field f);
  explicit Node(Draw d);
  explicit Node(ExclGroup g);
  Node(const Node &);
  Node(Node &&) noexcept;
  Node &operator=(const Node &);
  Node &operator=(Node &&) noexcept;
  ~Node();

  const Common &common() const;
  Common &common();
  // The kind, or null.
  template <typename T> const T *as() const {
    const auto *box = std::get_if<Box<T>>(&kind);
    return box ? &**box : nullptr;
  }
  template <typename T> T *as() {
    auto *box = std::get_if<Box<T>>(&kind);
    return box ? &**box : nullptr;
  }
};

// Every node with its whole subtree.
std::vector<Node> clone_nodes(const std::vector<Node> &nodes);

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

struct PageArea {
  std::optional<std::uint32_t> max = 1; // absent: unlimited
  std::vector<Rect> content_areas;      // never empty
  std::vector<Node> children;
  std::optional<std::string> name;
  double width = 612, height = 792; // 1..14,400 each
};

struct PageSet {
  std::vector<PageArea> areas; // its own, then those of nested page sets
};

struct Subform {
  Common common;
  std::uint32_t min = 1;                // 0..1,000
  std::optional<std::uint32_t> max = 1; // min..1,000; absent: unlimited
  std::uint32_t initial = 1;            // min..max
  std::vector<Node> children;
  std::vector<Script> events;
  std::vector<double> column_widths; // at most 256, none below 0
  std::optional<PageSet> page_set;
  std::optional<std::string> overflow_leader;
  bool break_before = false;
  bool break_after = false;
  // A break to an odd or an even page (numbered from 1) before the subform or after it.
  enum class Parity : std::uint8_t { None, Odd, Even };
  Parity parity_before = Parity::None;
  Parity parity_after = Parity::None;
  Layout layout;
};

struct Area {
  Common common;
  std::vector<Node> children;
};

struct Draw {
  Common common;
  Value value;
};

struct ExclGroup {
  Common common;
  std::vector<Field> fields;
  std::vector<Script> events;
  std::optional<std::string> tool_tip;
  Layout layout;
};

enum class PageRole { PageNumber, PageCount };

struct Template {
  Subform root;
  std::vector<std::pair<std::string, PageRole>> page_roles; // by the field's id
};

} // namespace folvex_xfa::model
