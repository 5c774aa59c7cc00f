// The layout driver and the flow: pages from page areas, subforms flowed into content areas,
// blocks placed and split across areas, the whole-run limits, names and warnings.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "layouter.h"

namespace folvex_xfa::layout {
namespace {

// Tolerance for comparing summed coordinates, so that a block ending exactly on the area's bottom
// edge still counts as fitting despite rounding.
constexpr double flow_slack = 0.01;
// Limits the list handed to the caller; warn_once still remembers the texts beyond it.
constexpr std::size_t max_listed_warnings = 100;
// Upper bound on the repeats of one subform, applied last in instances, whatever the template or
// the data asks for.
constexpr std::size_t max_instances = 50;

XfaError nested_too_deeply() { return XfaError::message_error("the form is nested too deeply to lay out"); }
XfaError too_many_objects() { return XfaError::message_error("the form has too many objects to lay out"); }

// A fixed height rules flowing out: such a subform is measured and placed as one block by
// flow_block, even when its layout is Tb or Table.
bool flows(const model::Subform &s) {
  return (s.layout.value == model::Layout::Tb || s.layout.value == model::Layout::Table) &&
         !s.common.h;
}

// The extent an item keeps whole when a block is split: none for rectangles and lines.
struct Extent {
  double top = 0, bottom = 0;
};
std::optional<Extent> own_extent(const Item &item) {
  // A run's y is its baseline, with 0.8 of the size above it and 0.2 below: size 10 at y 100 takes
  // 92 to 102.
  if (const auto *t = std::get_if<TextRun>(&item.kind))
    return Extent{t->y - 0.8 * t->size, t->y + 0.2 * t->size};
  if (const auto *i = std::get_if<ImageItem>(&item.kind))
    return Extent{i->y, i->y + i->h};
  if (const auto *w = std::get_if<Widget>(&item.kind))
    return Extent{w->y, w->y + w->height};
  if (const auto *a = std::get_if<ArcItem>(&item.kind)) // a curve is not cut
    return Extent{a->y - a->ry, a->y + a->ry};
  return std::nullopt;
}

// The lowest y an item reaches. It has to agree with own_extent for the kinds both handle, because
// split_block uses the two side by side.
double item_bottom(const Item &item) {
  return std::visit(
      [](const auto &k) -> double {
        using T = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<T, FilledRect> || std::is_same_v<T, ImageItem>)
          return k.y + k.h;
        else if constexpr (std::is_same_v<T, LineItem>)
          return std::max(k.y1, k.y2);
        else if constexpr (std::is_same_v<T, TextRun>)
          return k.y + 0.2 * k.size;
        else if constexpr (std::is_same_v<T, ArcItem>)
          return k.y + k.ry;
        else
          return k.y + k.height;
      },
      item.kind);
}

void shift(Item &item, double dx, double dy) {
  std::visit(
      [&](auto &k) {
        using T = std::decay_t<decltype(k)>;
        // A line has two end points in place of x and y, and both must move or it would change its
        // slope.
        if constexpr (std::is_same_v<T, LineItem>) {
          k.x1 += dx, k.x2 += dx, k.y1 += dy, k.y2 += dy;
        } else {
          k.x += dx;
          k.y += dy;
        }
      },
      item.kind);
}

} // namespace

// Numbers children among siblings of the same name, in document order: names A, B, A give 0, 0, 1.
// Unnamed children get 0 and advance no counter. The result runs parallel to children, so callers
// can index it by child position.
std::vector<std::size_t> sibling_indexes(const std::vector<model::Node> &children) {
  std::vector<std::size_t> out;
  out.reserve(children.size());
  std::unordered_map<std::string, std::size_t> seen;
  for (const auto &child : children) {
    const auto &name = child.common().name;
    out.push_back(name ? seen[*name]++ : 0);
  }
  return out;
}

// Invisible objects still occupy their room in the flow; with any other value but Visible a child
// is passed over altogether.
bool takes_space(model::Presence p) {
  return p == model::Presence::Visible || p == model::Presence::Invisible;
}

// The size stops at zero, but the origin still moves: a box 10 wide with margins of 6 on both
// sides becomes 0 wide and starts 6 further right.
model::Rect inset(const model::Rect &r, const model::Margin &m) {
  return {r.x + m.left, r.y + m.top, std::max(r.w - m.left - m.right, 0.0),
          std::max(r.h - m.top - m.bottom, 0.0)};
}

// Strips the space and the control characters from tab to carriage return. A no-break space is
// kept, so text made of one is not blank to push_block.
std::string trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  return std::string(text);
}

std::string value_plain(const model::Value &value) {
  if (const auto *rich = std::get_if<model::Value::Rich>(&value.content))
    return rich->rich.plain();
  if (const auto *text = std::get_if<model::Value::Text>(&value.content))
    return text->text;
  return {};
}

// Only settings that are present replace the inherited ones; a missing one keeps the parent's
// value. line_height stays optional in the context, so it is copied without being unwrapped.
Ctx Ctx::over(const Ctx &parent, const model::Font &font, const model::Para &para) {
  Ctx c = parent;
  if (font.typeface)
    c.typeface = *font.typeface;
  if (font.size)
    c.size = *font.size;
  if (font.color)
    c.color = *font.color;
  if (font.bold)
    c.bold = *font.bold;
  if (font.italic)
    c.italic = *font.italic;
  if (font.underline)
    c.underline = *font.underline;
  if (para.line_height)
    c.line_height = para.line_height;
  if (para.margin_left)
    c.margin_left = *para.margin_left;
  if (para.margin_right)
    c.margin_right = *para.margin_right;
  if (para.space_above)
    c.space_above = *para.space_above;
  if (para.space_below)
    c.space_below = *para.space_below;
  if (para.text_indent)
    c.text_indent = *para.text_indent;
  if (para.v_align)
    c.v_align = *para.v_align;
  if (para.h_align)
    c.h_align = *para.h_align;
  return c;
}

// Extends the path by one segment: "form[0]" with name "row" and index 2 becomes "form[0].row[2]".
// An unnamed object adds no segment here. The path is what instances uses to find records in the
// data.
Ctx Ctx::with_som(const Ctx &parent, const model::Common &common, std::size_t index) {
  Ctx c = child(parent, common);
  if (common.name)
    c.som = fmt::format("{}{}{}[{}]", c.som, c.som.empty() ? "" : ".", *common.name, index);
  return c;
}

// Compares the text and paragraph settings and ignores the path in som. A setting added to Ctx
// needs a line here as well as in over.
bool Ctx::same_settings(const Ctx &o) const {
  return line_height == o.line_height && margin_left == o.margin_left &&
         margin_right == o.margin_right && space_above == o.space_above &&
         space_below == o.space_below && text_indent == o.text_indent && v_align == o.v_align &&
         h_align == o.h_align && typeface == o.typeface && size == o.size && color == o.color &&
         bold == o.bold && italic == o.italic && underline == o.underline;
}

// The size is held between 1 and 300 here, while the context itself keeps the size as given.
text::Style Ctx::style() const {
  return {std::clamp(size, 1.0, 300.0), color, text::Family::of(typeface), bold, italic, underline};
}

text::ParaFormat Ctx::format() const {
  return {line_height, margin_left, margin_right, space_above, space_below, text_indent, v_align,
          h_align};
}

// page_areas must not be null, as its size is read here. area_uses gets one counter per page area
// and reads the member, not the moved-from parameter, so page_areas has to be declared before it.
// The binder exists only when there is data.
Layouter::Layouter(const model::Template &form_,
                   std::shared_ptr<const std::vector<model::PageArea>> areas,
                   const data::DataNode *data_)
    : form(form_), page_areas(std::move(areas)), data(data_), area_uses(page_areas->size(), 0) {
  if (data)
    binder.emplace(form);
}

// Adds to a running total for the whole layout, which nothing here lowers, so the limit covers all
// pages together.
Done Layouter::spend(std::uint64_t n) {
  bytes += n;
  if (bytes > max_layout_bytes)
    return std::unexpected(too_many_objects());
  return {};
}

// Opens a page, points the flow at its first content area and draws the page area's own objects.
// After success the state is Empty and the cursor is at the area's top. References into pages
// taken before the call may dangle, since the vector can grow.
Done Layouter::new_page() {
  if (pages.size() >= max_pages)
    return std::unexpected(
        XfaError::message_error(fmt::format("the form lays out to more than {} pages", max_pages)));
  if (page_areas->empty())
    return std::unexpected(XfaError::template_error("the template has no page area"));
  // The first area with uses left wins; once all are used up, the last one repeats. With maxima 1
  // and 2, page 1 takes the first area, pages 2 and 3 the second, and page 4 the second again.
  std::size_t chosen = page_areas->size() - 1;
  for (std::size_t i = 0; i < page_areas->size(); ++i) {
    const auto &max = (*page_areas)[i].max;
    if (!max || area_uses[i] < *max) {
      chosen = i;
      break;
    }
  }
  const auto &area = (*page_areas)[chosen];
  ++area_uses[chosen];
  pages.push_back(Page{{}, area.width, area.height});
  page_area = chosen;
  content_area = 0;
  // Without a content area the whole page serves as one.
  const model::Rect box = area.content_areas.empty()
                              ? model::Rect{0, 0, std::max(area.width, 0.0),
                                            std::max(area.height, 0.0)}
                              : area.content_areas.front();
  area_x = box.x, area_y = box.y, area_w = box.w, area_h = box.h;
  cursor = area_y;
  // The state has to leave NoPage before the objects below are drawn, because push drops items in
  // that state. The ranges in keeps index the items of the previous page and would be wrong for
  // this one.
  state = State::Empty;
  keeps.clear();
  Ctx ctx;
  if (area.name)
    ctx.som = fmt::format("{}[0]", *area.name);
  const auto indexes = sibling_indexes(area.children);
  for (std::size_t i = 0; i < area.children.size(); ++i) {
    const auto &node = area.children[i];
    const auto &c = node.common();
    if (!takes_space(c.presence))
      continue;
    // These objects are placed from the page's corner, not from the content area, and do not move
    // the cursor.
    const double x = c.x.value_or(0), y = c.y.value_or(0);
    const Size size = size_of(node, ctx, 2, std::max(area.width - x, 1.0));
    if (auto drawn = draw_node(node, {x, y, std::max(size.w, 0.0), std::max(size.h, 0.0)}, ctx, 2,
                               indexes[i]);
        !drawn)
      return drawn;
  }
  return {};
}

// Goes to the next content area of the same page while there is one, then to a new page. Callers
// must read area_x, area_y, cursor and pages.back() afresh afterwards.
Done Layouter::next_area() {
  const auto &area = (*page_areas)[page_area];
  if (content_area + 1 < area.content_areas.size()) {
    ++content_area;
    const auto &box = area.content_areas[content_area];
    area_x = box.x, area_y = box.y, area_w = box.w, area_h = box.h;
    cursor = area_y;
    state = State::Empty;
    return {};
  }
  return new_page();
}

std::size_t Layouter::instances(bool single, const model::Subform *subform,
                                const std::string &som) {
  if (single || !subform)
    return 1;
  // The initial count gives way to the number of matching records if there are any, then the
  // maximum caps it, and the result is held to 1 to 50. With 70 records and no maximum the answer
  // is 50; a maximum of 0 still gives 1.
  std::size_t count = subform->initial;
  // A maximum of 1 makes the answer 1 whatever the data holds, so the lookup is skipped.
  if (data && subform->common.name && !(subform->max && *subform->max == 1)) {
    // The records of that name below the parent's data node.
    if (const std::size_t found = data_count(som, *subform->common.name); found != 0)
      count = found;
  }
  if (subform->max)
    count = std::min<std::size_t>(count, *subform->max);
  return std::clamp<std::size_t>(count, 1, max_instances);
}

Done Layouter::flow_subform(const model::Node &node, std::optional<std::pair<double, double>> area,
                            const Ctx &ctx, std::uint32_t depth, std::size_t index) {
  return flow_subform_of(node.as<model::Subform>(), &node, area, ctx, depth, index);
}

// Flows all instances of one subform, then applies its breaks. node may be null only for a flowing
// subform, since any other is measured and drawn through its node. area gives the x and width
// inside a parent; without it the current content area is used.
Done Layouter::flow_subform_of(const model::Subform *s, const model::Node *node,
                               std::optional<std::pair<double, double>> area, const Ctx &ctx,
                               std::uint32_t depth, std::size_t index) {
  // A null subform, as from a node of another kind, ends here with success and draws nothing.
  if (!s || depth > max_layout_depth || (!node && !flows(*s)))
    return {};
  if (too_many_steps())
    return std::unexpected(nested_too_deeply());
  const bool on_page = state != State::NoPage;
  const bool parity_before = s->parity_before != model::Subform::Parity::None;
  // A break is skipped at the very top of a page that has nothing flowed yet, so it leaves no
  // blank page. An untouched second content area still breaks, because the first one was already
  // passed.
  if ((s->break_before || parity_before) && on_page &&
      (state == State::Placed || content_area != 0))
    if (auto ok = new_page(); !ok)
      return ok;
  // The break may land on the wrong side: from page 2 with Even wanted it opens page 3, and this
  // adds page 4.
  if (on_page && parity_before)
    if (auto ok = to_parity(s->parity_before); !ok)
      return ok;
  const std::size_t count = instances(false, s, ctx.som);
  for (std::size_t i = 0; i < count; ++i) {
    // Every instance is a step, so empty repeated subforms nested deep cannot flow forever.
    step();
    if (too_many_steps())
      return std::unexpected(nested_too_deeply());
    const Ctx here = Ctx::with_som(ctx, s->common, index + i);
    double x = area ? area->first : (state == State::NoPage ? 0 : area_x);
    const double avail = area ? area->second : (state == State::NoPage ? 612 : area_w);
    // The order decides conflicts: the maximum beats the minimum, and the available width beats
    // both. With w 100, minimum 300 and maximum 200 the width is 200, or 150 if only 150 is
    // available.
    double width = s->common.w.value_or(avail);
    if (s->common.min_w)
      width = std::max(width, *s->common.min_w);
    if (s->common.max_w && *s->common.max_w > 0)
      width = std::min(width, *s->common.max_w);
    width = std::min(std::max(width, 0.0), std::max(avail, 1.0));
    if (!flows(*s)) {
      const Size size = size_of(*node, ctx, depth, width);
      if (auto ok = flow_block(*node, ctx, depth, index + i, x, size.w, size.h); !ok)
        return ok;
      continue;
    }
    const auto &m = s->common.margin;
    // One that would not reach its minimum height below the cursor starts in the next area,
    // as a block would.
    if (s->common.min_h && state == State::Placed && *s->common.min_h <= area_h + flow_slack &&
        cursor + *s->common.min_h > area_y + area_h + flow_slack)
      if (auto ok = next_area(); !ok)
        return ok;
    // Where this instance began. If the page or area differs at the end, top no longer relates to
    // the cursor and the minimum height is not applied.
    const std::size_t first_page = pages.size();
    const auto first_area = content_area;
    const double top = cursor;
    // Only a positive margin moves the cursor, so a negative one cannot pull content over what was
    // placed before.
    if (state != State::NoPage)
      cursor += std::max(m.top, 0.0);
    x += m.left;
    width = std::max(width - m.left - m.right, 1.0);
    const auto indexes = sibling_indexes(s->children);
    std::vector<double> cols;
    // The row named by overflow_leader, which is drawn again at the top of each area that the
    // table's rows run on to.
    const model::Node *leader = nullptr;
    if (s->layout.value == model::Layout::Table) {
      cols = columns(*s, width);
      if (s->overflow_leader)
        for (const auto &child : s->children)
          if (const auto *row = child.as<model::Subform>();
              row && row->layout.value == model::Layout::Row && row->common.name &&
              *row->common.name == *s->overflow_leader)
            leader = &child;
    }
    for (std::size_t c = 0; c < s->children.size(); ++c) {
      const auto &child = s->children[c];
      if (!takes_space(child.common().presence))
        continue;
      const auto *sub = child.as<model::Subform>();
      if (s->layout.value == model::Layout::Table && sub &&
          sub->layout.value == model::Layout::Row) {
        // Table rows bypass flow_block: each instance is measured against the shared columns and
        // moves whole to the next area, without being split.
        const std::size_t rows = instances(false, sub, here.som);
        for (std::size_t r = 0; r < rows; ++r) {
          step();
          const double height = row_height(*sub, cols, here, depth + 1, width);
          // Requiring Placed keeps a row taller than the area from leaving an empty area behind;
          // it is drawn where it stands.
          if (state != State::NoPage && state == State::Placed &&
              cursor + height > area_y + area_h + flow_slack) {
            if (auto ok = next_area(); !ok)
              return ok;
            // When the row that overflowed is the leader itself it is not repeated, or it would
            // appear twice in a row.
            if (leader && leader != &child) {
              const auto *lead = leader->as<model::Subform>();
              const double lh = row_height(*lead, cols, here, depth + 1, width);
              if (auto ok = draw_row(*lead, cols, {x, cursor, width, lh}, here, depth + 1, 0); !ok)
                return ok;
              cursor += std::max(lh, 0.0);
            }
          }
          // Instances count on from the row's own sibling index, so the second instance of a first
          // row has index 1 in its path.
          if (auto ok = draw_row(*sub, cols, {x, cursor, width, height}, here, depth + 1,
                                 indexes[c] + r);
              !ok)
            return ok;
          if (state != State::NoPage) {
            cursor += std::max(height, 0.0);
            state = State::Placed;
          }
        }
        continue;
      }
      if (sub) {
        // Every child subform flows through its instances: a flowing one recursively, any
        // other as one measured block per instance.
        if (auto ok = flow_subform(child, std::pair{x, width}, here, depth + 1, indexes[c]); !ok)
          return ok;
        continue;
      }
      // Fields, draws and other objects that are not subforms are one block each, measured at the
      // inner width.
      const Size size = size_of(child, here, depth + 1, width);
      if (auto ok = flow_block(child, here, depth + 1, indexes[c], x, size.w, size.h); !ok)
        return ok;
    }
    if (state != State::NoPage)
      cursor += std::max(m.bottom, 0.0);
    // A growing subform is at least its minimum height, however little it holds (an empty one
    // takes just that), as far as its content area reaches.
    if (s->common.min_h && state != State::NoPage && pages.size() == first_page &&
        content_area == first_area) {
      // For example, with top 100, minimum 50 and content ending at 120 the cursor goes on to 150,
      // but not past the bottom of the area.
      const double bottom = std::min(top + *s->common.min_h, area_y + area_h);
      if (bottom > cursor) {
        cursor = bottom;
        state = State::Placed;
      }
    }
  }
  // The new page comes before the parity check, which may add another: after page 3 with Odd
  // wanted, page 4 opens first and then page 5.
  if (s->break_after || s->parity_after != model::Subform::Parity::None)
    if (auto ok = new_page(); !ok)
      return ok;
  return to_parity(s->parity_after);
}

Done Layouter::to_parity(model::Subform::Parity parity) {
  // Pages count from 1: an odd page is one of an odd count so far. The page left between is
  // blank but for its page area's own objects.
  const auto wrong = [&] {
    return (parity == model::Subform::Parity::Odd && pages.size() % 2 == 0) ||
           (parity == model::Subform::Parity::Even && pages.size() % 2 == 1);
  };
  // One page is enough, since adding it turns an odd count even and an even one odd.
  if (parity != model::Subform::Parity::None && state != State::NoPage && wrong())
    return new_page();
  return {};
}

// Draws the block in full at the cursor, even past the bottom of the area, and only then decides
// whether it stands or goes to split_block. The height must come from the same measuring that the
// drawing uses, as the cursor advances by it.
Done Layouter::flow_block(const model::Node &node, const Ctx &ctx, std::uint32_t depth,
                          std::size_t index, double x, double width, double height) {
  height = std::max(height, 0.0);
  if (state == State::NoPage) {
    // Nothing to draw on: the items are counted and dropped by push.
    return draw_node(node, {x, 0, width, height}, ctx, depth, index);
  }
  // Moves on first only if the block would fit an empty area and something is already placed here.
  // With 20 left of an area 100 high, a block of 30 moves on, while one of 130 starts here and is
  // split.
  if (cursor + height > area_y + area_h + flow_slack && height <= area_h + flow_slack &&
      state == State::Placed)
    if (auto ok = next_area(); !ok)
      return ok;
  // Items from this index on belong to this block; what came earlier on the page must not be
  // touched by a split.
  const std::size_t first = pages.back().items.size();
  keeps.clear();
  const double top = cursor;
  if (auto ok = draw_node(node, {x, top, width, height}, ctx, depth, index); !ok)
    return ok;
  auto &items = pages.back().items;
  // An item can reach below the measured height. That is tolerated inside the page, but one that
  // runs off the page's bottom sends the block to be split.
  bool fits = top + height <= area_y + area_h + flow_slack;
  for (std::size_t i = first; fits && i < items.size(); ++i)
    if (item_bottom(items[i]) > pages.back().height + flow_slack)
      fits = false;
  if (fits) {
    keeps.clear();
    cursor += height;
    state = State::Placed;
    return {};
  }
  return split_block(first, top, height);
}

// Takes the block's items back off the page and deals them out area by area. Pending items keep
// the coordinates of one tall uncut block throughout; only when an item is settled is it shifted
// into its area. Each pass picks a cut, settles what lies above it and carries the rest to the
// next area.
Done Layouter::split_block(std::size_t first, double top, double height) {
  auto &page_items = pages.back().items;
  struct Pending {
    Item item;
    std::optional<Extent> extent;
  };
  std::vector<Pending> pending;
  pending.reserve(page_items.size() - first);
  for (std::size_t i = first; i < page_items.size(); ++i) {
    auto extent = own_extent(page_items[i]);
    pending.push_back({std::move(page_items[i]), extent});
  }
  // A kept range gives all its items, rectangles and lines included, one common extent, so they
  // move together. A range taller than the area could not fit anyway and is ignored, leaving its
  // items to be judged singly.
  const double keep_limit = area_h + flow_slack;
  for (const auto &k : keeps)
    if (k.bottom - k.top <= keep_limit)
      for (std::size_t i = std::max(k.first, first); i < k.end && i < page_items.size(); ++i)
        pending[i - first].extent = Extent{k.top, k.bottom};
  keeps.clear();
  page_items.resize(first);

  // The true bottom of the block, including items that reach below its height; it sets the cursor
  // after the last portion.
  double lowest = top + height;
  for (const auto &p : pending)
    lowest = std::max(lowest, item_bottom(p.item));
  const double first_x = area_x;
  double offset = 0;
  double start = top;
  bool first_portion = true;
  const bool had_content = state == State::Placed;
  for (;;) {
    // The area's bottom in the block's own coordinates. With an area from 36 to 756 and a cut at
    // 700, offset becomes 664, and the next limit is 1420 in an area of the same size.
    const double limit = area_y + area_h + offset;
    std::vector<Extent> extents;
    for (const auto &p : pending)
      if (p.extent && p.extent->top < limit - flow_slack)
        extents.push_back(*p.extent);
    // Sorted by top, the first extent that crosses the limit sets the cut, and later ones start no
    // higher. With limit 756, an image from 740 to 800 puts the cut at 740; text from 730 to 742
    // stays whole, as it ends within the area.
    std::sort(extents.begin(), extents.end(),
              [](const Extent &a, const Extent &b) { return a.top < b.top; });
    double cut = limit;
    for (const auto &e : extents)
      if (e.bottom > cut + flow_slack && e.top < cut - flow_slack)
        cut = e.top;
    // The cut made no headway, as when one object fills the whole portion. Either the block moves
    // on once, or the cut returns to the limit; without this the loop could repeat the same cut
    // endlessly.
    if (cut <= start + flow_slack) {
      if (first_portion && had_content && area_y + flow_slack < start)
        cut = start; // the whole block moves on
      else
        cut = limit; // the straddling object is cut
    }
    std::vector<Pending> moving;
    // Content areas may start at different x: from 36 to 320 the items move 284 to the right.
    const double dx = area_x - first_x;
    auto stay = [&](Item item) {
      shift(item, dx, -offset);
      pages.back().items.push_back(std::move(item)); // the page of this portion
    };
    for (auto &p : pending) {
      // The top alone decides, so an item with an extent is placed whole on one side of the cut.
      if (p.extent) {
        if (p.extent->top < cut - flow_slack)
          stay(std::move(p.item));
        else
          moving.push_back(std::move(p));
        continue;
      }
      if (auto *r = std::get_if<FilledRect>(&p.item.kind)) {
        if (r->y + r->h <= cut + flow_slack) {
          stay(std::move(p.item));
        } else if (r->y >= cut - flow_slack) {
          moving.push_back(std::move(p));
        } else {
          // The lower part is worked out while r still has its full height. A rectangle at 700
          // with height 100, cut at 756, leaves 56 above and 44 below.
          FilledRect below = *r;
          below.h = r->y + r->h - cut;
          below.y = cut;
          r->h = cut - r->y;
          stay(std::move(p.item));
          moving.push_back({Item{below}, std::nullopt});
        }
      } else if (auto *l = std::get_if<LineItem>(&p.item.kind)) {
        if (l->y1 <= cut && l->y2 <= cut) {
          stay(std::move(p.item));
        } else if (l->y1 >= cut && l->y2 >= cut) {
          moving.push_back(std::move(p));
        } else {
          // Level lines were settled by the two tests before, so the divisor is not zero. A line
          // from (0, 0) to (10, 100) cut at 40 gives t 0.4 and crosses at x 4.
          const double t = (cut - l->y1) / (l->y2 - l->y1);
          const double cx = l->x1 + (l->x2 - l->x1) * t;
          LineItem above = *l, below = *l;
          // The end nearer the top may be either point; both parts keep the direction of the
          // original line.
          if (l->y1 < l->y2) {
            above.x2 = cx, above.y2 = cut, below.x1 = cx, below.y1 = cut;
          } else {
            above.x1 = cx, above.y1 = cut, below.x2 = cx, below.y2 = cut;
          }
          stay(Item{above});
          moving.push_back({Item{below}, std::nullopt});
        }
      } else {
        stay(std::move(p.item));
      }
    }
    if (moving.empty()) {
      // The bottom is turned back into this area's coordinates and capped at its edge, and the
      // cursor does not move up.
      cursor = std::max(cursor, std::min(lowest - offset, area_y + area_h));
      state = State::Placed;
      return {};
    }
    if (auto ok = next_area(); !ok)
      return ok;
    // Must follow next_area, which sets the new area_y: the cut then lands exactly on the top of
    // the new area.
    offset = cut - area_y;
    start = cut;
    first_portion = false;
    pending = std::move(moving);
  }
}

// Records that the items from first to the current end should stay together if the block is split.
// It must be called while those items are still the last on the page; if none were added, nothing
// is recorded.
void Layouter::keep_whole(std::size_t first, double top, double height) {
  if (pages.empty() || pages.back().items.size() <= first)
    return;
  keeps.push_back({first, pages.back().items.size(), top, top + height});
}

// The one place where items join a page. Limits are charged before the test for a page, so items
// that are dropped for want of one still count towards them.
Done Layouter::push(Item item) {
  if (too_many_steps())
    return std::unexpected(nested_too_deeply());
  if (++item_count > max_items)
    return std::unexpected(too_many_objects());
  if (const auto *t = std::get_if<TextRun>(&item.kind))
    if (auto ok = spend(t->text.size()); !ok)
      return ok;
  if (pages.empty() || state == State::NoPage)
    return {};
  pages.back().items.push_back(std::move(item));
  return {};
}

Done Layouter::push_block(const text::Laid &laid) {
  for (const auto &span : laid.spans) {
    // The underline is drawn before the blank test, so underlined spaces still show their line. At
    // size 10 and y 100 it lies at 101 and is 0.6 thick; below size 5 the thickness stays 0.3.
    if (span.underline) {
      const double w = text::width_of(span.text, span.size, span.family, span.bold);
      const double y = span.y + 0.1 * span.size;
      if (auto ok = push(Item{LineItem{span.x, y, span.x + w, y, std::max(0.06 * span.size, 0.3),
                                       span.color, false}});
          !ok)
        return ok;
    }
    if (trimmed(span.text).empty())
      continue;
    if (auto ok = push(Item{TextRun{span.text, span.size, span.color, span.family, span.bold,
                                    span.italic, span.underline, span.x, span.y}});
        !ok)
      return ok;
  }
  return {};
}

// Lays children from left to right and wraps at the width, returning the places relative to the
// container and the total height. Each child is measured once and that size serves all its
// instances. With single_only a repeating subform counts once.
std::pair<std::vector<Placement>, double>
Layouter::pack_instances(const std::vector<model::Node> &children, const Ctx &ctx,
                         std::uint32_t depth, double width, bool single_only) {
  std::vector<Placement> out;
  double x = 0, line_top = 0, tallest = 0;
  for (std::size_t c = 0; c < children.size(); ++c) {
    const auto &child = children[c];
    if (!takes_space(child.common().presence))
      continue;
    const Size size = size_of(child, ctx, depth + 1, width);
    const std::size_t count =
        single_only ? 1 : instances(child.as<model::Subform>() == nullptr,
                                    child.as<model::Subform>(), ctx.som);
    for (std::size_t i = 0; i < count; ++i) {
      // An object wider than the line is still placed when it comes first, so wrapping cannot go
      // on without end. Three objects of 200 in a width of 500 put the third on a second line.
      if (x > 0 && x + size.w > width + 0.05) {
        line_top += tallest;
        x = 0;
        tallest = 0;
      }
      out.push_back({c, i, x, line_top, size.w, std::max(size.h, 0.0)});
      x += size.w;
      tallest = std::max(tallest, std::max(size.h, 0.0));
    }
  }
  return {std::move(out), line_top + tallest};
}

// The height needed to reach the lowest child: y 20 and height 30 need 50. Each child is measured
// with the width left to the right of its x, at least 1, and no children give 0.
double Layouter::positioned_height(const std::vector<model::Node> &children, const Ctx &ctx,
                                   std::uint32_t depth, double width) {
  double most = 0;
  for (const auto &child : children) {
    const auto &c = child.common();
    if (!takes_space(c.presence))
      continue;
    const Size size = size_of(child, ctx, depth + 1, std::max(width - c.x.value_or(0), 1.0));
    most = std::max(most, c.y.value_or(0) + size.h);
  }
  return most;
}

std::string Layouter::unique_name(std::string_view raw) {
  std::string name;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c < 0x20 || c == 0x7F)
      continue;
    // U+0080 … U+009F are C2 80 … C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(raw[i + 1]) <= 0x9F) {
      ++i;
      continue;
    }
    name.push_back(c == '.' ? '_' : static_cast<char>(c));
  }
  name = trimmed(name);
  if (name.empty())
    name = "field";
  // count is a reference into names and holds the next suffix to try, so repeats need not search
  // from 1. Three fields "a" become "a", "a_1" and "a_2".
  auto &count = names[name];
  std::string out = name;
  if (count > 0 || taken.contains(out)) {
    // Count on past names already handed out, so "a_b_1" and two "a.b" never share a name.
    std::uint64_t n = std::max<std::uint64_t>(count, 1);
    for (;; ++n) {
      out = fmt::format("{}_{}", name, n);
      if (!taken.contains(out))
        break;
    }
    count = n;
  }
  ++count;
  taken.insert(out);
  return out;
}

// The set decides on repeats, not the list, so a text dropped because the list was full is not
// tried again.
void Layouter::warn_once(const std::string &text) {
  if (!warned.insert(text).second)
    return;
  if (warnings.size() < max_listed_warnings)
    warnings.push_back(text);
}

// The total is known only after the last page, so its mark stays in the text until now. The pages
// and warnings are moved out, which leaves the layouter spent.
Form Layouter::finish() && {
  const std::string count = std::to_string(pages.size());
  for (auto &page : pages)
    for (auto &item : page.items)
      if (auto *t = std::get_if<TextRun>(&item.kind))
        for (std::size_t at; (at = t->text.find(page_count_mark)) != std::string::npos;)
          t->text.replace(at, page_count_mark.size(), count);
  return Form{std::move(pages), std::move(warnings), field_count};
}

std::expected<Form, XfaError> layout(const model::Template &form, const data::DataNode *data) {
  std::shared_ptr<const std::vector<model::PageArea>> areas;
  if (form.root.page_set && !form.root.page_set->areas.empty()) {
    areas = std::make_shared<const std::vector<model::PageArea>>(form.root.page_set->areas);
  } else {
    // Without page areas of its own the form gets one with no maximum, so it serves every page,
    // with content from 36 to 576 across and 36 to 756 down.
    model::PageArea standard;
    standard.max = std::nullopt;
    standard.content_areas = {model::Rect{36, 36, 540, 720}};
    areas = std::make_shared<const std::vector<model::PageArea>>(
        std::vector<model::PageArea>{std::move(standard)});
  }
  Layouter l(form, std::move(areas), data);
  // The root's own fields and page areas, as one node list.
  collect_values(form.root.children, l.values, 1);
  if (form.root.page_set)
    for (const auto &area : form.root.page_set->areas)
      collect_values(area.children, l.values, 1);
  // The first page opens before the root is looked at, so a root that takes no space still yields
  // a page with its page area's objects.
  if (auto ok = l.new_page(); !ok)
    return std::unexpected(ok.error());
  if (takes_space(form.root.common.presence)) {
    // A flowing root is flowed where it stands; only a root placed as one block is copied into
    // a node of its own.
    std::optional<model::Node> copy;
    if (!flows(form.root))
      copy.emplace(form.root);
    if (auto ok = l.flow_subform_of(&form.root, copy ? &*copy : nullptr, std::nullopt, Ctx{}, 0, 0);
        !ok)
      return std::unexpected(ok.error());
  }
  // Table rows count their steps without testing the limit at once, so an overrun late in the run
  // is caught here.
  if (l.steps > max_steps)
    return std::unexpected(nested_too_deeply());
  return std::move(l).finish();
}

} // namespace folvex_xfa::layout
