// Measuring template objects for the layout: the size an object takes at an available width,
// field heights and caption reserves, and the column and cell machinery of tables.
#include <algorithm>
#include <bit>

#include "folvex/xfa/image.h"
#include "layouter.h"

namespace folvex_xfa::layout {
namespace {

// Children whose widths add up to at most this much over the inner width still count as fitting,
// so rounding in the sum does not force a container to the full width.
constexpr double pack_slack = 0.05;
constexpr std::uint64_t max_picture_pixels = 20000000;
constexpr std::uint32_t max_picture_side = 65536;

// The maximum is applied after the minimum, so it wins when the two conflict: min 80 and max 50
// give 50. A maximum of zero or less means no limit, and the result is never negative.
double limit_width(const model::Common &c, double w) {
  if (c.min_w)
    w = std::max(w, *c.min_w);
  if (c.max_w && *c.max_w > 0)
    w = std::min(w, *c.max_w);
  return std::max(w, 0.0);
}

// Gives a pointer into the value itself, or null when the content is not rich text, so the value
// must outlive the use of the result.
const std::vector<model::Paragraph> *rich_of(const model::Value &v) {
  const auto *rich = std::get_if<model::Value::Rich>(&v.content);
  return rich ? &rich->rich.paragraphs : nullptr;
}

} // namespace

// Returns the side the caption stands on and the space it takes there: a width for left and right,
// a height for top and bottom. The order of the checks matters, since an explicit reserve ends the
// search before any text is measured.
std::pair<CaptionSide, double> Layouter::caption_reserve(const model::Field &field, const Ctx &ctx,
                                                         double width) {
  if (!field.caption || !takes_space(field.caption->presence) ||
      field.ui == model::UiKind::Button)
    return {CaptionSide::None, 0};
  const auto &cap = *field.caption;
  const std::string plain = value_plain(cap.value);
  // A blank caption takes no space unless the template reserves some; an explicit reserve keeps
  // its gap even without text.
  if (trimmed(plain).empty() && !cap.reserve)
    return {CaptionSide::None, 0};
  CaptionSide side = CaptionSide::Left;
  if (cap.placement == model::Placement::Right)
    side = CaptionSide::Right;
  else if (cap.placement == model::Placement::Top)
    side = CaptionSide::Top;
  else if (cap.placement == model::Placement::Bottom)
    side = CaptionSide::Bottom;
  // The declared reserve is returned as it stands, without comparing it to the width, so callers
  // must bound what remains themselves.
  if (cap.reserve)
    return {side, *cap.reserve};
  const Ctx cctx = Ctx::over(ctx, cap.font, cap.para.or_default());
  const text::Style style = cctx.style();
  // A side caption gets its unwrapped text width plus 2, but at most 60% of the field so the
  // widget keeps room. At width 100, a text of 50 reserves 52 and a text of 80 reserves 60.
  if (side == CaptionSide::Left || side == CaptionSide::Right)
    return {side, std::min(text::width_of(plain, style.size, style.family, style.bold) + 2,
                           0.6 * width)};
  const auto paragraphs = rich_of(cap.value) ? *rich_of(cap.value) : text::plain(plain);
  // The box is practically unlimited in height, so the text wraps at the field width and the
  // height that comes back is all it needs.
  const auto laid = text::layout(paragraphs, {0, 0, std::max(width, 1.0), 1e9}, cctx.format(),
                                 style, [this](std::string_view s) { return embed(s); });
  return {side, laid.height};
}

// Expects the context of the field's parent, because the field's own context is derived here.
// Passing an already derived one would apply the field's settings twice.
double Layouter::field_height(const model::Field &field, const Ctx &ctx, double width) {
  const Ctx fctx = Ctx::child(ctx, field.common);
  const double size = field.common.font.size.value_or(ctx.size);
  double h = 0;
  if (field.ui == model::UiKind::CheckButton) {
    h = std::max(field.check_size.value_or(10), 1.15 * size);
  } else {
    // A multi-line field is at least three lines tall even when empty: at size 10 that is 34.5,
    // and 38.5 with the 4 added below, before widget margins.
    const double base = 1.15 * size * (field.multi_line ? 3 : 1);
    double text_h = 0;
    const auto [side, reserve] = caption_reserve(field, ctx, width);
    if (field.ui == model::UiKind::TextEdit && field.multi_line && field.common.name) {
      std::string value;
      const std::string som = ctx.som.empty()
                                  ? *field.common.name + "[0]"
                                  : ctx.som + "." + *field.common.name + "[0]";
      // Bound data wins over the template's value, but blank data counts as absent. The height
      // then follows the text that the data supplies.
      if (auto bound = data_value(som); bound && !trimmed(*bound).empty())
        value = std::move(*bound);
      else
        value = value_plain(field.value);
      if (!trimmed(value).empty()) {
        // Trailing line breaks and spaces are cut so that they do not add empty lines to the
        // measured height.
        while (!value.empty() && std::string_view(" \t\r\n\f\v").find(value.back()) !=
                                     std::string_view::npos)
          value.pop_back();
        const double side_reserve =
            (side == CaptionSide::Left || side == CaptionSide::Right) ? reserve : 0;
        // Only a side caption narrows the text; one above or below leaves the full width. With
        // width 200, a left reserve of 60 and no margins, the text wraps at 136. The lower bound
        // of 1 keeps the width positive in very narrow fields.
        const double w = std::max(width - side_reserve - field.widget_margin.left -
                                      field.widget_margin.right - 4,
                                  1.0);
        text_h = text::measure_height(text::plain(value), fctx.format(), fctx.style(),
                                      [](std::string_view) { return std::string(); }, w);
      }
    }
    h = std::max(base, text_h) + 4 + field.widget_margin.top + field.widget_margin.bottom;
  }
  const auto [side, reserve] = caption_reserve(field, ctx, width);
  // A caption above or below stacks with the widget, so its height is added. One at the side
  // shares the same band, so the taller of the two decides.
  if (side == CaptionSide::Top || side == CaptionSide::Bottom) {
    h += reserve;
  } else if (side != CaptionSide::None) {
    const auto &cap = *field.caption;
    const Ctx cctx = Ctx::over(fctx, cap.font, cap.para.or_default());
    const auto paragraphs =
        rich_of(cap.value) ? *rich_of(cap.value) : text::plain(value_plain(cap.value));
    h = std::max(h, text::measure_height(paragraphs, cctx.format(), cctx.style(),
                                         [this](std::string_view s) { return embed(s); },
                                         std::max(width - reserve, 1.0)));
  }
  return h;
}

// Settles the width first and then measures the height at that final width, because wrapped
// content gets taller as it gets narrower. It recurses through the children, row_height and
// field_height, and the result includes the object's margins.
Size Layouter::size_of(const model::Node &node, const Ctx &ctx, std::uint32_t depth,
                       double width) {
  const auto &c = node.common();
  step();
  // Bounds the work on huge or deeply nested templates. The declared size, or the offered width
  // and zero height, stands in for a measurement, and this early result is not cached.
  if (too_many_steps() || depth > max_layout_depth)
    return {c.w.value_or(width), c.h.value_or(0)};
  const auto *subform = node.as<model::Subform>();
  const auto *area = node.as<model::Area>();
  const auto *group = node.as<model::ExclGroup>();
  // The width is keyed by its exact bits, so nearly equal widths are measured separately. Depth
  // belongs to the key because the depth limit can change the result.
  const CacheKey key{subform ? static_cast<const void *>(subform) : area,
                     std::bit_cast<std::uint64_t>(width), depth};
  // A matching key is not enough, as inherited settings such as the font also affect the size. An
  // entry with other settings is measured again and then overwritten.
  if (subform || area)
    if (auto hit = measured.find(key);
        hit != measured.end() && hit->second.ctx.same_settings(ctx))
      return hit->second.size;
  const Ctx own = Ctx::with_som(ctx, c, 0);
  const auto &m = c.margin;
  const double given_inner = std::max(width - m.left - m.right, 1.0);
  double w = 0;
  if (c.w) {
    w = *c.w;
  } else if (!subform && !area && !group) {
    // Fields, draws and other leaves take the whole offered width; containers without a declared
    // width shrink to their content instead.
    w = width;
  } else {
    double natural = 0;
    const auto lay = subform ? subform->layout.value
                             : (group ? group->layout.value : model::Layout::Position);
    // Calls the visitor with the size and common data of each child that takes space. Group fields
    // report height 0 because this pass reads widths alone.
    auto each = [&](auto &&visit) {
      if (subform || area) {
        for (const auto &child : subform ? subform->children : area->children)
          if (takes_space(child.common().presence))
            visit(size_of(child, own, depth + 1, given_inner), child.common());
      } else {
        for (const auto &f : group->fields)
          if (takes_space(f.common.presence))
            visit(Size{f.common.w.value_or(given_inner), 0}, f.common);
      }
    };
    if (lay == model::Layout::LrTb || lay == model::Layout::RlTb || lay == model::Layout::Row) {
      double sum = 0;
      each([&](Size s, const model::Common &) { sum += s.w; });
      // Children that do not fit on one line will wrap, so the container takes the full inner
      // width. With 200 available, 120 + 60 gives 180, while 120 + 100 gives 200.
      natural = sum <= given_inner + pack_slack ? sum : given_inner;
    } else if (lay == model::Layout::Tb || lay == model::Layout::Table) {
      each([&](Size s, const model::Common &) { natural = std::max(natural, s.w); });
      // Declared column widths replace the widths measured from the children.
      if (subform && lay == model::Layout::Table && !subform->column_widths.empty()) {
        natural = 0;
        for (double cw : subform->column_widths)
          natural += cw;
      }
      natural = std::min(natural, given_inner);
    } else {
      // A positioned container reaches to its furthest right edge, so the child's x counts as well
      // as its width: x 30 and width 50 need 80.
      each([&](Size s, const model::Common &cc) {
        natural = std::max(natural, cc.x.value_or(0) + s.w);
      });
      natural = std::min(natural, given_inner);
    }
    w = std::min(natural + m.left + m.right, width);
  }
  // The limits come after the cap at the offered width, so a minimum width can make the object
  // wider than the space it was given.
  w = limit_width(c, w);
  double h = 0;
  if (c.h) {
    h = *c.h;
  } else {
    // Based on the final width, which may differ from the one the children were first measured at.
    const double inner = std::max(w - m.left - m.right, 1.0);
    if (subform) {
      switch (subform->layout.value) {
      case model::Layout::LrTb:
      case model::Layout::RlTb:
        h = pack_instances(subform->children, own, depth, inner, false).second;
        break;
      case model::Layout::Table: {
        const auto cols = columns(*subform, inner);
        for (const auto &child : subform->children) {
          if (!takes_space(child.common().presence))
            continue;
          const auto *row = child.as<model::Subform>();
          // Rows share the table's column widths; a child that is not a row is measured at the
          // full inner width.
          h += row && row->layout.value == model::Layout::Row
                   ? row_height(*row, cols, own, depth + 1, inner)
                   : size_of(child, own, depth + 1, inner).h;
        }
        break;
      }
      case model::Layout::Row:
        // As for rows inside a table, the context passed is the one the row sits in, not the row's
        // own.
        h = row_height(*subform, columns(*subform, inner), ctx, depth, inner);
        break;
      case model::Layout::Tb:
        // Each child is measured once and multiplied by its instance count: a height of 20 with
        // three instances adds 60.
        for (const auto &child : subform->children)
          if (takes_space(child.common().presence))
            h += size_of(child, own, depth + 1, inner).h *
                 static_cast<double>(instances(child.as<model::Subform>() == nullptr,
                                               child.as<model::Subform>(), own.som));
        break;
      case model::Layout::Position:
        h = positioned_height(subform->children, own, depth, inner);
        break;
      }
    } else if (area) {
      h = positioned_height(area->children, own, depth, inner);
    } else if (group) {
      const auto lay = group->layout.value;
      double pos = 0, sum = 0;
      std::vector<model::Node> members;
      for (const auto &f : group->fields) {
        if (!takes_space(f.common.presence))
          continue;
        const double fw = f.common.w.value_or(inner);
        const double fh = f.common.h.value_or(field_height(f, own, fw));
        // Keeps the lowest bottom edge for positioned groups beside the plain sum for stacked
        // ones. Two fields 15 high at y 0 and 20 give 35 and 30.
        pos = std::max(pos, f.common.y.value_or(0) + fh);
        sum += fh;
        // Other layouts need packing into lines, which works on nodes, so the fields are wrapped
        // as nodes for pack_instances.
        if (lay != model::Layout::Position && lay != model::Layout::Tb)
          members.emplace_back(f);
      }
      h = lay == model::Layout::Position ? pos
          : lay == model::Layout::Tb     ? sum
                                     : pack_instances(members, own, depth, inner, true).second;
    } else if (const auto *field = node.as<model::Field>()) {
      h = field_height(*field, ctx, inner);
    } else if (const auto *draw = node.as<model::Draw>()) {
      const auto &v = draw->value.content;
      const auto embedder = [this](std::string_view s) { return embed(s); };
      if (const auto *t = std::get_if<model::Value::Text>(&v)) {
        h = text::measure_height(text::plain(t->text), own.format(), own.style(), embedder, inner);
      } else if (const auto *r = std::get_if<model::Value::Rich>(&v)) {
        h = text::measure_height(r->rich.paragraphs, own.format(), own.style(), embedder, inner);
      } else if (const auto *img = std::get_if<model::Value::Image>(&v)) {
        const auto px = image::header_size(*img->data);
        // The product is taken in 64 bits so that large header sizes cannot wrap round below the
        // limit. The picture keeps its aspect ratio: 400 by 200 pixels at width 100 gives height
        // 50. An unreadable, oversized or zero-width picture is measured as a square.
        if (px && std::uint64_t{px->width} * px->height <= max_picture_pixels &&
            px->width < max_picture_side && px->height < max_picture_side && px->width != 0)
          h = inner * px->height / px->width;
        else
          h = inner;
      }
    }
    // Margins are added to a measured height alone; a declared height already includes them.
    h += m.top + m.bottom;
  }
  if (c.min_h)
    h = std::max(h, *c.min_h);
  if (c.max_h && *c.max_h > 0)
    h = std::min(h, *c.max_h);
  h = std::max(h, 0.0);
  const Size out{w, h};
  if (subform || area)
    measured[key] = Measured{ctx, out};
  return out;
}

// Declared widths are returned unchanged, even if they do not add up to the given width. Otherwise
// the width is split evenly by the longest row: rows of 2 and 3 children at width 300 give three
// columns of 100.
std::vector<double> Layouter::columns(const model::Subform &subform, double width) const {
  if (!subform.column_widths.empty())
    return subform.column_widths;
  std::size_t count = 1;
  for (const auto &child : subform.children)
    if (const auto *s = child.as<model::Subform>())
      count = std::max(count, s->children.size());
  return std::vector<double>(count, width / static_cast<double>(count));
}

// Walks the row with a column cursor and returns the cells with the row height. A cell's x counts
// from the inside of the row's left margin, and its child index refers back to row.children, since
// children that take no space are left out and use up no column.
std::pair<std::vector<Cell>, double> Layouter::cells(const model::Subform &row,
                                                     const std::vector<double> &cols,
                                                     const Ctx &ctx, std::uint32_t depth,
                                                     double width) {
  const Ctx cctx = Ctx::child(ctx, row.common);
  std::vector<Cell> out;
  std::size_t cursor = 0;
  double x = 0, tallest = 0;
  for (std::size_t i = 0; i < row.children.size(); ++i) {
    const auto &child = row.children[i];
    const auto &c = child.common();
    if (!takes_space(c.presence))
      continue;
    const std::size_t span = std::max<std::uint32_t>(c.col_span, 1);
    double w = 0;
    if (cursor < cols.size()) {
      // A span adds up its columns and stops at the last one. With columns 50, 60 and 70, a first
      // cell spanning 2 is 110 wide and the next starts at x 110 with width 70.
      for (std::size_t k = cursor; k < cursor + span && k < cols.size(); ++k)
        w += cols[k];
    } else {
      // Cells beyond the last column use their declared width, or else what is left of the row.
      w = c.w.value_or(std::max(width - x, 1.0));
    }
    const Size size = size_of(child, cctx, depth + 1, w);
    out.push_back({i, x, w, std::max(size.h, 0.0)});
    tallest = std::max(tallest, std::max(size.h, 0.0));
    x += w;
    cursor += span;
  }
  double h = row.common.h.value_or(tallest + row.common.margin.top + row.common.margin.bottom);
  if (row.common.min_h)
    h = std::max(h, *row.common.min_h);
  if (row.common.max_h && *row.common.max_h > 0)
    h = std::min(h, *row.common.max_h);
  return {std::move(out), std::max(h, 0.0)};
}

// The border is drawn before the cells so that they lie on top of it, and the first failure ends
// the row and is passed on.
Done Layouter::draw_row(const model::Subform &row, const std::vector<double> &cols,
                        const model::Rect &rect, const Ctx &ctx, std::uint32_t depth,
                        std::size_t index) {
  if (depth > max_layout_depth)
    return {};
  if (row.common.border)
    if (auto ok = draw_border(*row.common.border, rect); !ok)
      return ok;
  const Ctx here = Ctx::with_som(ctx, row.common, index);
  const auto &m = row.common.margin;
  // Takes the outer context because cells derives the row's own; the drawing below uses the
  // indexed one.
  const auto [list, height] =
      cells(row, cols, ctx, depth, std::max(rect.w - m.left - m.right, 0.0));
  const auto indexes = sibling_indexes(row.children);
  for (const auto &cell : list)
    if (auto ok = draw_node(row.children[cell.child],
                            {rect.x + m.left + cell.x, rect.y + m.top, cell.w,
                             std::max(rect.h - m.top - m.bottom, 0.0)},
                            here, depth + 1, indexes[cell.child]);
        !ok)
      return ok;
  return {};
}

} // namespace folvex_xfa::layout
