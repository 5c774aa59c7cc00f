// Drawing template objects into page items: borders, texts, pictures, fields as widgets or as
// page content, exclusion groups as radio buttons, and the actions of push buttons.
#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "folvex/cos/base64.h"
#include "folvex/xfa/image.h"
#include "layouter.h"

namespace folvex_xfa::layout {
namespace {

constexpr std::size_t max_data_picture_chars = 44739245; // Base64 of more than 32 MB
constexpr double draw_slack = 0.01;

bool dashed(model::Stroke s) { return s == model::Stroke::Dashed || s == model::Stroke::Dotted; }

std::string field_label(const model::Common &c, std::string_view fallback) {
  return c.name ? *c.name : std::string(fallback);
}

bool picture_signature(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8)
    return true;
  if (b.size() >= 8 && std::equal(std::begin(png), std::end(png), b.begin()))
    return true;
  return b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 ||
                           std::memcmp(b.data(), "GIF89a", 6) == 0);
}

} // namespace

// What a push button's click script does, when it is one statement the viewer can do itself.
std::optional<Action> click_action(const std::vector<model::Script> &events) {
  const model::Script *click = nullptr;
  for (const auto &e : events)
    if (e.activity == "click") {
      click = &e;
      break;
    }
  if (!click)
    return std::nullopt;
  std::string s = trimmed(click->source);
  while (!s.empty() && s.back() == ';')
    s.pop_back();
  s = trimmed(s);
  if (s.empty())
    return std::nullopt;
  if (s.find(';') != std::string::npos || s.find('\n') != std::string::npos)
    return Action{ActionKind::Click, {}};
  const auto has = [&](std::string_view w) { return s.find(w) != std::string::npos; };
  if (has("resetData"))
    return Action{ActionKind::Reset, {}};
  if (has("host.print") || has("execMenuItem(\"Print\")"))
    return Action{ActionKind::Print, {}};
  if (has("SaveAs") || has("execMenuItem(\"Save\")"))
    return Action{ActionKind::SaveAs, {}};
  if (const auto at = s.find("launchURL("); at != std::string::npos) {
    std::size_t p = at + 10;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
      ++p;
    if (p < s.size() && (s[p] == '"' || s[p] == '\'')) {
      const auto close = s.find(s[p], p + 1);
      if (close != std::string::npos)
        return Action{ActionKind::Url, s.substr(p + 1, close - p - 1)};
    }
    return std::nullopt;
  }
  return Action{ActionKind::Click, {}};
}

Done Layouter::draw_border(const model::Border &border, const model::Rect &r) {
  if (border.presence != model::Presence::Visible)
    return {};
  if (border.fill)
    if (auto ok = push(Item{FilledRect{r.x, r.y, r.w, r.h, *border.fill}}); !ok)
      return ok;
  for (int side = 0; side < 4; ++side) {
    const auto &e = border.edges[side];
    if (e.presence != model::Presence::Visible || e.thickness <= 0)
      continue;
    const double t = std::clamp(e.thickness, 0.1, 20.0), half = t / 2;
    const model::Color color =
        e.stroke == model::Stroke::Relief ? model::Color{0.55, 0.55, 0.55} : e.color;
    LineItem line{0, 0, 0, 0, t, color, dashed(e.stroke)};
    switch (side) {
    case 0:
      line.x1 = r.x, line.y1 = r.y + half, line.x2 = r.x + r.w, line.y2 = r.y + half;
      break;
    case 1:
      line.x1 = r.x + r.w - half, line.y1 = r.y, line.x2 = r.x + r.w - half, line.y2 = r.y + r.h;
      break;
    case 2:
      line.x1 = r.x, line.y1 = r.y + r.h - half, line.x2 = r.x + r.w, line.y2 = r.y + r.h - half;
      break;
    default:
      line.x1 = r.x + half, line.y1 = r.y, line.x2 = r.x + half, line.y2 = r.y + r.h;
      break;
    }
    if (auto ok = push(Item{line}); !ok)
      return ok;
  }
  return {};
}

Done Layouter::draw_arc(const model::Value::Arc &arc, const model::Rect &r) {
  const auto &e = arc.edge;
  const bool stroked = e.presence == model::Presence::Visible && e.thickness > 0;
  if ((!stroked && !arc.fill) || arc.sweep == 0 || r.w <= 0 || r.h <= 0)
    return {};
  ArcItem item;
  item.x = r.x + r.w / 2, item.y = r.y + r.h / 2;
  item.rx = r.w / 2, item.ry = r.h / 2;
  if (arc.circular)
    item.rx = item.ry = std::min(item.rx, item.ry);
  item.start = arc.start, item.sweep = arc.sweep;
  if (stroked) {
    item.stroke = e.color;
    item.width = std::clamp(e.thickness, 0.1, 20.0);
    item.dashed = dashed(e.stroke);
    // The stroke is centred on the outline: the outline lies half its width inside the box.
    item.rx = std::max(item.rx - item.width / 2, 0.0);
    item.ry = std::max(item.ry - item.width / 2, 0.0);
  }
  item.fill = arc.fill;
  return push(Item{item});
}

Done Layouter::draw_value_text(const model::Value &value, const model::Rect &r, const Ctx &ctx) {
  std::vector<model::Paragraph> paragraphs;
  if (const auto *t = std::get_if<model::Value::Text>(&value.content))
    paragraphs = text::plain(t->text);
  else if (const auto *rich = std::get_if<model::Value::Rich>(&value.content))
    paragraphs = rich->rich.paragraphs;
  else
    return {};
  const text::Style style = ctx.style();
  const text::ParaFormat format = ctx.format();
  const auto embedder = [this](std::string_view s) { return embed(s); };
  double scale = 1;
  if (r.h >= 4 &&
      text::measure_height(paragraphs, format, style, embedder, r.w) > r.h + 1) {
    scale = 0.7;
    for (double s : {0.95, 0.9, 0.85, 0.8, 0.75})
      if (text::measure_height(paragraphs, format, style, embedder, r.w / s) <= r.h / s + 1) {
        scale = s;
        break;
      }
  }
  auto laid = text::layout(paragraphs, {r.x, r.y, r.w / scale, std::max(r.h / scale, 0.0)},
                           format, style, embedder);
  if (scale < 1)
    for (auto &span : laid.spans) {
      span.x = r.x + (span.x - r.x) * scale;
      span.y = r.y + (span.y - r.y) * scale;
      span.size *= scale;
    }
  return push_block(laid);
}

Done Layouter::draw_image(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                          const std::string &name, const model::Rect &rect) {
  model::Rect r = rect;
  if (const auto px = image::header_size(*bytes);
      px && px->width < 65536 && px->height < 65536 &&
      std::uint64_t{px->width} * px->height <= 20000000 && r.w > 0 && r.h > 0) {
    const double scale = std::min(r.w / px->width, r.h / px->height);
    r.w = scale * px->width;
    r.h = scale * px->height;
  }
  return push(Item{ImageItem{name, std::move(bytes), r.x, r.y, r.w, r.h}});
}

std::string Layouter::embed(std::string_view som) {
  for (const auto &[id, role] : form.page_roles)
    if (id == som)
      return role == model::PageRole::PageCount ? std::string(page_count_mark)
                                                : std::to_string(pages.size());
  if (auto it = values.find(std::string(som)); it != values.end())
    return it->second;
  return {};
}

Done Layouter::draw_node(const model::Node &node, const model::Rect &rect, const Ctx &ctx,
                         std::uint32_t depth, std::size_t index) {
  const auto &c = node.common();
  if (depth > max_layout_depth || c.presence != model::Presence::Visible)
    return {};
  if (const auto *s = node.as<model::Subform>()) {
    if (c.border)
      if (auto ok = draw_border(*c.border, rect); !ok)
        return ok;
    const Ctx here = Ctx::with_som(ctx, c, index);
    const model::Rect in = inset(rect, c.margin);
    const auto indexes = sibling_indexes(s->children);
    switch (s->layout.value) {
    case model::Layout::Position:
      for (std::size_t i = 0; i < s->children.size(); ++i) {
        const auto &child = s->children[i];
        const auto &cc = child.common();
        if (!takes_space(cc.presence))
          continue;
        const double x = cc.x.value_or(0), y = cc.y.value_or(0);
        const Size size = size_of(child, here, depth + 2, std::max(in.w - x, 1.0));
        if (auto ok = draw_node(child,
                                {in.x + x, in.y + y, std::max(size.w, 0.0), std::max(size.h, 0.0)},
                                here, depth + 2, indexes[i]);
            !ok)
          return ok;
      }
      break;
    case model::Layout::Tb: {
      double y = in.y;
      for (std::size_t i = 0; i < s->children.size(); ++i) {
        const auto &child = s->children[i];
        if (!takes_space(child.common().presence))
          continue;
        const Size size = size_of(child, here, depth + 1, in.w);
        const std::size_t count = instances(child.as<model::Subform>() == nullptr,
                                            child.as<model::Subform>(), here.som);
        for (std::size_t k = 0; k < count; ++k) {
          if (auto ok = draw_node(child, {in.x, y, size.w, std::max(size.h, 0.0)}, here, depth + 1,
                                  indexes[i] + k);
              !ok)
            return ok;
          y += size.h;
        }
      }
      break;
    }
    case model::Layout::LrTb:
    case model::Layout::RlTb: {
      const auto [placed, height] = pack_instances(s->children, here, depth, in.w, false);
      for (const auto &p : placed) {
        const double x = s->layout.value == model::Layout::RlTb ? in.x + in.w - p.x - p.w
                                                                : in.x + p.x;
        if (auto ok = draw_node(s->children[p.child], {x, in.y + p.y, p.w, p.h}, here, depth + 1,
                                indexes[p.child] + p.instance);
            !ok)
          return ok;
      }
      break;
    }
    case model::Layout::Table: {
      const auto cols = columns(*s, in.w);
      double y = in.y;
      for (std::size_t i = 0; i < s->children.size(); ++i) {
        const auto &child = s->children[i];
        if (!takes_space(child.common().presence))
          continue;
        const auto *row = child.as<model::Subform>();
        if (row && row->layout.value == model::Layout::Row) {
          const double h = std::max(row_height(*row, cols, here, depth + 1, in.w), 0.0);
          if (auto ok = draw_row(*row, cols, {in.x, y, in.w, h}, here, depth + 1, indexes[i]); !ok)
            return ok;
          y += h;
        } else {
          const Size size = size_of(child, here, depth + 1, in.w);
          if (auto ok = draw_node(child, {in.x, y, size.w, std::max(size.h, 0.0)}, here,
                                  depth + 1, indexes[i]);
              !ok)
            return ok;
          y += size.h;
        }
      }
      break;
    }
    case model::Layout::Row:
      return draw_row(*s, columns(*s, rect.w), rect, ctx, depth, index);
    }
    return {};
  }
  if (const auto *a = node.as<model::Area>()) {
    const Ctx here = Ctx::with_som(ctx, c, index);
    const auto indexes = sibling_indexes(a->children);
    for (std::size_t i = 0; i < a->children.size(); ++i) {
      const auto &child = a->children[i];
      const auto &cc = child.common();
      if (!takes_space(cc.presence))
        continue;
      const double x = cc.x.value_or(0), y = cc.y.value_or(0);
      const Size size = size_of(child, here, depth + 2, std::max(rect.w - x, 1.0));
      if (auto ok = draw_node(child, {rect.x + x, rect.y + y, std::max(size.w, 0.0),
                                      std::max(size.h, 0.0)},
                              here, depth + 2, indexes[i]);
          !ok)
        return ok;
    }
    return {};
  }
  const std::size_t first = pages.empty() ? 0 : pages.back().items.size();
  if (const auto *f = node.as<model::Field>()) {
    if (auto ok = draw_field(*f, rect, ctx, nullptr, index); !ok)
      return ok;
    keep_whole(first, rect.y, rect.h);
    return {};
  }
  if (const auto *d = node.as<model::Draw>()) {
    if (c.border)
      if (auto ok = draw_border(*c.border, rect); !ok)
        return ok;
    const Ctx here = Ctx::child(ctx, c);
    const model::Rect in = inset(rect, c.margin);
    const auto &v = d->value.content;
    if (std::holds_alternative<model::Value::Text>(v) ||
        std::holds_alternative<model::Value::Rich>(v)) {
      if (auto ok = draw_value_text(d->value, in, here); !ok)
        return ok;
      keep_whole(first, rect.y, rect.h);
    } else if (const auto *img = std::get_if<model::Value::Image>(&v)) {
      if (auto ok = draw_image(img->data, c.name.value_or(""), in); !ok)
        return ok;
      keep_whole(first, rect.y, rect.h);
    } else if (const auto *line = std::get_if<model::Value::Line>(&v)) {
      const auto &e = line->edge;
      if (e.presence == model::Presence::Visible && e.thickness > 0) {
        const bool dash = e.stroke == model::Stroke::Dashed;
        LineItem item{in.x, in.y, in.x + in.w, in.y + in.h, std::clamp(e.thickness, 0.1, 20.0),
                      e.color, dash};
        if (line->slope_up)
          item = {in.x, in.y + in.h, in.x + in.w, in.y, item.width, e.color, dash};
        if (auto ok = push(Item{item}); !ok)
          return ok;
      }
    } else if (const auto *box = std::get_if<model::Value::Rectangle>(&v)) {
      return draw_border(*box->border, in);
    } else if (const auto *arc = std::get_if<model::Value::Arc>(&v)) {
      return draw_arc(*arc, in);
    }
    return {};
  }
  if (const auto *g = node.as<model::ExclGroup>())
    return draw_group(*g, rect, ctx, depth, index);
  return {};
}

Done Layouter::draw_group(const model::ExclGroup &group, const model::Rect &rect, const Ctx &ctx,
                          std::uint32_t depth, std::size_t index) {
  if (group.common.border)
    if (auto ok = draw_border(*group.common.border, rect); !ok)
      return ok;
  const Ctx here = Ctx::with_som(ctx, group.common, index);
  std::optional<std::string> chosen;
  if (auto bound = data_value(here.som); bound && !trimmed(*bound).empty())
    chosen = trimmed(*bound);
  const std::string name = unique_name(group.common.name.value_or("group"));
  const model::Rect in = inset(rect, group.common.margin);
  std::vector<model::Node> members;
  std::vector<const model::Field *> fields;
  for (const auto &f : group.fields)
    if (takes_space(f.common.presence)) {
      members.emplace_back(f);
      fields.push_back(&f);
    }
  std::vector<Placement> placed;
  if (group.layout.value == model::Layout::Position || group.layout.value == model::Layout::Tb) {
    double y = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const auto &cc = members[i].common();
      const double fx = group.layout.value == model::Layout::Position ? cc.x.value_or(0) : 0;
      const Size size = size_of(members[i], here, depth + 1, std::max(in.w - fx, 1.0));
      const double fy = group.layout.value == model::Layout::Position ? cc.y.value_or(0) : y;
      placed.push_back({i, 0, fx, fy, size.w, size.h});
      y += size.h;
    }
  } else {
    placed = pack_instances(members, here, depth, in.w, true).first;
  }
  const auto indexes = sibling_indexes(members);
  for (const auto &p : placed) {
    const model::Field &f = *fields[p.child];
    GroupMember member{name, {}, false, f.tool_tip ? f.tool_tip : group.tool_tip};
    member.on = !f.items.empty() && !trimmed(f.items.front()).empty()
                    ? f.items.front()
                    : std::to_string(p.child + 1);
    member.is_on = chosen && *chosen == member.on;
    if (auto ok = draw_field(f, {in.x + p.x, in.y + p.y, std::max(p.w, 0.0), std::max(p.h, 0.0)},
                             here, &member, indexes[p.child]);
        !ok)
      return ok;
  }
  return {};
}

Done Layouter::draw_field(const model::Field &field, const model::Rect &rect, const Ctx &ctx,
                          const GroupMember *group, std::size_t index) {
  const auto &c = field.common;
  if (c.border && field.ui != model::UiKind::Button)
    if (auto ok = draw_border(*c.border, rect); !ok)
      return ok;
  const Ctx fctx = Ctx::child(ctx, c);
  model::Rect r = inset(rect, c.margin);
  const auto [side, reserve_raw] = caption_reserve(field, ctx, r.w);
  const double reserve = std::max(reserve_raw, 0.0);
  model::Rect cap{};
  switch (side) {
  case CaptionSide::Left:
    cap = {r.x, r.y, std::min(reserve, r.w), r.h};
    r.x += reserve;
    r.w -= reserve;
    break;
  case CaptionSide::Right:
    cap = {r.x + r.w - std::min(reserve, r.w), r.y, std::min(reserve, r.w), r.h};
    r.w -= reserve;
    break;
  case CaptionSide::Top:
    cap = {r.x, r.y, r.w, std::min(reserve, r.h)};
    r.y += reserve;
    r.h = std::max(r.h - reserve, 0.0);
    break;
  case CaptionSide::Bottom:
    cap = {r.x, r.y + r.h - std::min(reserve, r.h), r.w, std::min(reserve, r.h)};
    r.h = std::max(r.h - reserve, 0.0);
    break;
  case CaptionSide::None:
    break;
  }
  if (side != CaptionSide::None && field.caption->presence == model::Presence::Visible)
    if (auto ok = draw_value_text(field.caption->value, cap,
                                  Ctx::over(fctx, field.caption->font, field.caption->para.or_default()));
        !ok)
      return ok;
  const std::string label = c.name.value_or("field");
  const std::string som = ctx.som.empty() ? fmt::format("{}[{}]", label, index)
                                          : fmt::format("{}.{}[{}]", ctx.som, label, index);
  std::optional<std::string> bound;
  if (!group && field.ui != model::UiKind::ImageEdit)
    if (auto v = data_value(som); v && !trimmed(*v).empty())
      bound = std::move(v);
  const model::Rect ui = inset(r, field.widget_margin);
  // Trimmed straight from the template's text: values can be large and are copied only once.
  const auto *plain_value = std::get_if<model::Value::Text>(&field.value.content);
  const std::string template_text =
      plain_value ? trimmed(plain_value->text) : trimmed(value_plain(field.value));

  switch (field.ui) {
  case model::UiKind::ImageEdit: {
    std::shared_ptr<const std::vector<std::uint8_t>> picture;
    const std::string who = field_label(c, "an image field");
    const data::DataNode *node = data_node(som);
    if (node && !trimmed(node->text).empty()) {
      const void *key = node;
      if (auto hit = pictures.find(key); hit != pictures.end()) {
        picture = hit->second;
      } else {
        std::string clean;
        for (char ch : node->text)
          if (std::string_view(" \t\n\f\r").find(ch) == std::string_view::npos)
            clean.push_back(ch);
        if (clean.size() >= max_data_picture_chars) {
          warn_once(fmt::format("{}: the picture in the data is larger than 32 MB and is left out",
                                who));
        } else if (auto decoded = folvex_cos::base64::decode(clean); !decoded) {
          warn_once(fmt::format(
              "{}: the data holds no readable picture (not base64) and is left out", who));
        } else if (!picture_signature(*decoded)) {
          warn_once(fmt::format(
              "{}: the picture in the data is not a JPEG, PNG or GIF and is left out", who));
        } else {
          if (auto ok = spend(decoded->size()); !ok)
            return ok;
          picture = std::make_shared<const std::vector<std::uint8_t>>(std::move(*decoded));
        }
        pictures.emplace(key, picture);
      }
    }
    if (!picture)
      if (const auto *img = std::get_if<model::Value::Image>(&field.value.content))
        picture = img->data;
    if (picture)
      if (auto ok = draw_image(picture, c.name.value_or(""), ui); !ok)
        return ok;
    warn_once("image fields show their picture; a new picture can't be chosen yet");
    return {};
  }
  case model::UiKind::Barcode: {
    warn_once("barcode fields show their value as text, not as bars");
    const std::string shown = bound ? trimmed(*bound) : template_text;
    if (shown.empty())
      return {};
    Ctx centred = fctx;
    centred.h_align = model::HAlign{model::HAlign::Center};
    return draw_value_text(model::Value{model::Value::Text{shown}}, ui, centred);
  }
  case model::UiKind::Other:
    warn_once("a field of an unknown kind is left blank");
    return {};
  default:
    break;
  }
  if (field.access == model::Access::NonInteractive && field.ui != model::UiKind::Button)
    return draw_value_text(field.value, ui, fctx);
  const double area_height = state == State::NoPage ? 792 : area_h;
  const bool long_text = field.ui == model::UiKind::TextEdit && field.multi_line && !c.h &&
                         rect.h > area_height + draw_slack;
  const std::string long_value =
      !long_text ? std::string() : bound ? std::string(*bound) : value_plain(field.value);
  if (long_text && !trimmed(long_value).empty()) {
    warn_once(fmt::format(
        "{}: its text is longer than a page; it is shown across pages and can't be edited here",
        field_label(c, "a text field")));
    std::string text = long_value;
    while (!text.empty() && std::string_view(" \t\r\n\f\v").find(text.back()) !=
                                std::string_view::npos)
      text.pop_back();
    const model::Rect box{ui.x + 2, ui.y + 2, std::max(ui.w - 4, 0.0), std::max(ui.h - 4, 0.0)};
    if (auto ok = spend(text.size()); !ok)
      return ok;
    return push_block(text::layout(text::plain(text), box, fctx.format(), fctx.style(),
                                   [](std::string_view) { return std::string(); }));
  }

  Widget w;
  w.x = r.x, w.y = r.y, w.width = r.w, w.height = r.h;
  w.name = unique_name(label);
  w.som = som;
  w.style = fctx.style();
  if (field.ui == model::UiKind::Button && field.caption)
    w.style = Ctx::over(fctx, field.caption->font, field.caption->para.or_default()).style();
  if (bound)
    w.value = trimmed(*bound);
  else if (std::string saved = template_text.empty()
                                   ? std::string()
                                   : model::Field::saved_value(field, template_text);
           !saved.empty())
    w.value = std::move(saved);
  if (!template_text.empty())
    w.default_value = template_text;
  w.tooltip = group ? group->tooltip : field.tool_tip;
  w.max_chars = field.max_chars;
  w.multiline = field.multi_line;
  w.read_only = field.access == model::Access::ReadOnly || field.access == model::Access::Protected;
  w.quadding = fctx.h_align.value;
  const bool mark = field.ui == model::UiKind::CheckButton;
  const WidgetBorder border = widget_border(field.widget_border, mark);
  w.border_color = border.stroke;
  w.border_width = border.width;
  w.border_style = border.style == WidgetBorder::Box         ? BorderStyle::Solid
                   : border.style == WidgetBorder::Underline ? BorderStyle::Underline
                                                             : BorderStyle::None;
  w.fill_color = border.fill;
  if (mark) {
    const double side_len = std::min({field.check_size.value_or(10), std::max(r.w, 1.0),
                                      std::max(r.h, 1.0)});
    w.x = r.x + field.widget_margin.left;
    w.y = fctx.v_align == model::VAlign::Top      ? r.y + field.widget_margin.top
          : fctx.v_align == model::VAlign::Middle ? r.y + (r.h - side_len) / 2
                                                  : r.y + r.h - side_len - field.widget_margin.bottom;
    w.width = w.height = side_len;
  }
  switch (field.ui) {
  case model::UiKind::PasswordEdit:
    w.kind.value = WidgetKind::Password{};
    break;
  case model::UiKind::DateTimeEdit: {
    const std::string pattern = date_pattern(field.picture);
    if (bound)
      w.value = data_date(trimmed(*bound), pattern);
    w.kind.value = WidgetKind::Date{pattern};
    break;
  }
  case model::UiKind::ChoiceList: {
    WidgetKind::Choice choice;
    for (std::size_t i = 0; i < field.items.size(); ++i)
      choice.options.emplace_back(i < field.save_items.size() ? field.save_items[i]
                                                              : field.items[i],
                                  field.items[i]);
    choice.list_box = field.list_open;
    choice.multiple = field.multi_select;
    choice.editable = field.text_entry;
    if (bound)
      w.value = model::Field::saved_value(field, trimmed(*bound));
    w.kind.value = std::move(choice);
    break;
  }
  case model::UiKind::Signature:
    w.value.reset();
    w.kind.value = WidgetKind::Signature{};
    break;
  case model::UiKind::CheckButton: {
    if (group) {
      w.items = {group->on};
      w.value = group->is_on ? std::optional<std::string>(group->on) : std::nullopt;
      w.kind.value = WidgetKind::Radio{group->group, group->on};
      break;
    }
    const std::string on =
        !field.items.empty() && !trimmed(field.items.front()).empty() ? field.items.front() : "1";
    w.items = {on, field.items.size() > 1 ? field.items[1] : std::string()};
    const std::string current = w.value.value_or("");
    w.value = on_for(current, on) ? std::optional<std::string>(on) : std::nullopt;
    w.kind.value = WidgetKind::CheckBox{on};
    break;
  }
  case model::UiKind::Button: {
    w.value.reset();
    w.default_value.reset();
    const std::string caption = field.caption ? trimmed(value_plain(field.caption->value)) : "";
    const WidgetBorder own = widget_border(c.border, false);
    w.border_color = own.stroke;
    w.border_width = own.width;
    w.border_style = own.style == WidgetBorder::Box         ? BorderStyle::Solid
                     : own.style == WidgetBorder::Underline ? BorderStyle::Underline
                                                            : BorderStyle::None;
    w.fill_color = own.fill;
    w.action = click_action(field.events);
    w.kind.value = WidgetKind::PushButton{caption};
    break;
  }
  default:
    w.kind.value = WidgetKind::Text{};
    break;
  }
  if (w.width < 1 || w.height < 1)
    return {};
  if (auto ok = spend((w.value ? w.value->size() : 0) + (w.default_value ? w.default_value->size() : 0));
      !ok)
    return ok;
  if (auto ok = push(Item{std::move(w)}); !ok)
    return ok;
  ++field_count;
  return {};
}

} // namespace folvex_xfa::layout
