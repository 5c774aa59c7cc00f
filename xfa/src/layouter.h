#pragma once
// The state of one XFA layout and the methods that flow, measure and draw the template into it.
// Private to the layout's sources (layout_flow, layout_measure, layout_draw, layout_data).
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folvex/xfa/data.h"
#include "folvex/xfa/layout.h"
#include "folvex/xfa/text.h"

namespace folvex_xfa::layout {

using Done = std::expected<void, XfaError>;

// The text settings a node inherits from its containers, and its SOM path.
struct Ctx {
  std::optional<double> line_height;
  double margin_left = 0, margin_right = 0, space_above = 0, space_below = 0, text_indent = 0;
  model::VAlign v_align = model::VAlign::Top;
  model::HAlign h_align;
  std::string typeface = "Courier";
  double size = 10;
  model::Color color;
  bool bold = false, italic = false, underline = false;
  std::string som;

  // The font and paragraph settings laid over the parent's.
  static Ctx over(const Ctx &parent, const model::Font &font, const model::Para &para);
  static Ctx child(const Ctx &parent, const model::Common &common) {
    return over(parent, common.font, common.para.or_default());
  }
  // child, with the named node's "name[index]" added to the path.
  static Ctx with_som(const Ctx &parent, const model::Common &common, std::size_t index);
  // Every setting but the path, for the measuring cache.
  bool same_settings(const Ctx &other) const;
  text::Style style() const;
  text::ParaFormat format() const;
};

struct Size {
  double w = 0, h = 0;
};

// One child placed by packing: its index, instance, position and size inside the container.
struct Placement {
  std::size_t child = 0, instance = 0;
  double x = 0, y = 0, w = 0, h = 0;
};

struct Cell {
  std::size_t child = 0;
  double x = 0, w = 0, h = 0;
};

enum class CaptionSide { None, Left, Right, Top, Bottom };

// What draw_group hands each member of an exclusion group.
struct GroupMember {
  std::string group;
  std::string on;
  bool is_on = false;
  std::optional<std::string> tooltip;
};

struct Keep {
  std::size_t first = 0, end = 0;
  double top = 0, bottom = 0;
};

class Layouter {
public:
  Layouter(const model::Template &form, std::shared_ptr<const std::vector<model::PageArea>> areas,
           const data::DataNode *data);

  // --- flow --------------------------------------------------------------------------------
  Done new_page();
  Done flow_subform(const model::Node &node, std::optional<std::pair<double, double>> area,
                    const Ctx &ctx, std::uint32_t depth, std::size_t index);
  // flow_subform of a subform; its node may be null only for a flowing ("tb", "table") one.
  Done flow_subform_of(const model::Subform *subform, const model::Node *node,
                       std::optional<std::pair<double, double>> area, const Ctx &ctx,
                       std::uint32_t depth, std::size_t index);
  Done flow_block(const model::Node &node, const Ctx &ctx, std::uint32_t depth, std::size_t index,
                  double x, double width, double height);
  // Takes the block's items from first on off the page and spreads them over areas.
  Done split_block(std::size_t first, double top, double height);
  Done push(Item item);
  Done push_block(const text::Laid &laid);
  void keep_whole(std::size_t first, double top, double height);
  std::size_t instances(bool single, const model::Subform *subform, const std::string &som);
  std::pair<std::vector<Placement>, double> pack_instances(const std::vector<model::Node> &children,
                                                           const Ctx &ctx, std::uint32_t depth,
                                                           double width, bool single_only);
  double positioned_height(const std::vector<model::Node> &children, const Ctx &ctx,
                           std::uint32_t depth, double width);
  std::string unique_name(std::string_view name);
  void warn_once(const std::string &text);

  // --- measuring ---------------------------------------------------------------------------
  Size size_of(const model::Node &node, const Ctx &ctx, std::uint32_t depth, double width);
  double field_height(const model::Field &field, const Ctx &ctx, double width);
  std::pair<CaptionSide, double> caption_reserve(const model::Field &field, const Ctx &ctx,
                                                 double width);
  std::vector<double> columns(const model::Subform &subform, double width) const;
  std::pair<std::vector<Cell>, double> cells(const model::Subform &row,
                                             const std::vector<double> &cols, const Ctx &ctx,
                                             std::uint32_t depth, double width);
  double row_height(const model::Subform &row, const std::vector<double> &cols, const Ctx &ctx,
                    std::uint32_t depth, double width) {
    return cells(row, cols, ctx, depth, width).second;
  }
  Done draw_row(const model::Subform &row, const std::vector<double> &cols, const model::Rect &rect,
                const Ctx &ctx, std::uint32_t depth, std::size_t index);

  // --- drawing -----------------------------------------------------------------------------
  Done draw_node(const model::Node &node, const model::Rect &rect, const Ctx &ctx,
                 std::uint32_t depth, std::size_t index);
  Done draw_field(const model::Field &field, const model::Rect &rect, const Ctx &ctx,
                  const GroupMember *group, std::size_t index);
  Done draw_group(const model::ExclGroup &group, const model::Rect &rect, const Ctx &ctx,
                  std::uint32_t depth, std::size_t index);
  Done draw_border(const model::Border &border, const model::Rect &rect);
  Done draw_arc(const model::Value::Arc &arc, const model::Rect &rect);
  // A new page when the current one is not of that parity.
  Done to_parity(model::Subform::Parity parity);
  Done draw_value_text(const model::Value &value, const model::Rect &rect, const Ctx &ctx);
  Done draw_image(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const std::string &name,
                  const model::Rect &rect);
  std::string embed(std::string_view som);

  // --- data (layout_data.cpp) --------------------------------------------------------------
  // How many data nodes of the name stand under the object's data path; 0 without data.
  std::size_t data_count(const std::string &som, const std::string &name);
  // The text bound to the object at the SOM expression, when there is data.
  std::optional<std::string> data_value(const std::string &som);
  // The data node bound to the object, or null: pictures are decoded once per node.
  const data::DataNode *data_node(const std::string &som);
  // The ISO date of the data in a display pattern.
  std::string data_date(std::string_view iso, std::string_view pattern) const;
  // Whether a value counts as on for an on value.
  static bool on_for(std::string_view value, std::string_view on);

  // Whether the steps counter has passed its limit.
  bool too_many_steps() const { return steps > max_steps; }
  void step() {
    if (steps < UINT64_MAX)
      ++steps;
  }
  // Counts bytes of text and pictures against the whole layout's budget.
  Done spend(std::uint64_t bytes);
  // The next area: another content area of the page, or a new page.
  Done next_area();
  Form finish() &&;

  const model::Template &form;
  std::shared_ptr<const std::vector<model::PageArea>> page_areas;
  const data::DataNode *data;
  std::optional<data::Binder> binder; // with the data only
  std::vector<std::uint64_t> area_uses;
  std::vector<Page> pages;
  std::vector<std::string> warnings;
  std::vector<Keep> keeps;
  std::size_t page_area = 0, content_area = 0;
  double area_x = 0, area_y = 0, area_w = 0, area_h = 0;
  double cursor = 0;
  enum class State { NoPage, Empty, Placed } state = State::NoPage;
  std::unordered_map<std::string, std::uint64_t> names;
  std::unordered_set<std::string> taken; // every name handed out
  std::unordered_map<std::string, std::string> values;
  std::unordered_set<std::string> warned;
  std::uint64_t field_count = 0, item_count = 0, steps = 0, bytes = 0;

  struct CacheKey {
    const void *node;
    std::uint64_t width;
    std::uint32_t depth;
    friend bool operator==(const CacheKey &, const CacheKey &) = default;
  };
  struct CacheHash {
    std::size_t operator()(const CacheKey &k) const noexcept {
      return std::hash<const void *>{}(k.node) ^ (std::hash<std::uint64_t>{}(k.width) * 31) ^
             (std::size_t{k.depth} << 7);
    }
  };
  struct Measured {
    Ctx ctx;
    Size size;
  };
  std::unordered_map<CacheKey, Measured, CacheHash> measured;
  // Data pictures decoded once per data text, shared by every field that shows them.
  std::unordered_map<const void *, std::shared_ptr<const std::vector<std::uint8_t>>> pictures;
};

// The SOM index of each child among the earlier siblings of its name.
std::vector<std::size_t> sibling_indexes(const std::vector<model::Node> &children);
bool takes_space(model::Presence p);
model::Rect inset(const model::Rect &r, const model::Margin &m);
std::string trimmed(std::string_view text);
// The plain text of a text or rich value; empty for any other.
std::string value_plain(const model::Value &value);
// What a push button's first click script asks for, when anything.
std::optional<Action> click_action(const std::vector<model::Script> &events);

} // namespace folvex_xfa::layout
