// The model's deep copies and its attribute readers.
#include "folvex/xfa/model.h"

#include <algorithm>
#include <unordered_set>

#include "text_readers.h"

namespace folvex_xfa::model {

template class Box<Subform>;
template class Box<Area>;
template class Box<Field>;
template class Box<Draw>;
template class Box<ExclGroup>;

Node::Node(Subform s) : kind(Box<Subform>(std::move(s))) {}
Node::Node(Area a) : kind(Box<Area>(std::move(a))) {}
Node::Node(Field f) : kind(Box<Field>(std::move(f))) {}
Node::Node(Draw d) : kind(Box<Draw>(std::move(d))) {}
Node::Node(ExclGroup g) : kind(Box<ExclGroup>(std::move(g))) {}
Node::Node(const Node &) = default;
Node::Node(Node &&) noexcept = default;
Node &Node::operator=(const Node &) = default;
Node &Node::operator=(Node &&) noexcept = default;
Node::~Node() = default;

const Common &Node::common() const {
  return std::visit([](const auto &box) -> const Common & { return box->common; }, kind);
}
Common &Node::common() {
  return std::visit([](auto &box) -> Common & { return box->common; }, kind);
}

std::vector<Node> clone_nodes(const std::vector<Node> &nodes) { return nodes; }

std::optional<Color> Color::parse(std::string_view text) {
  double parts[3];
  for (double &part : parts) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = detail::trim(text.substr(0, comma));
    const auto v = detail::finite_number(piece);
    if (!v)
      return std::nullopt;
    part = std::clamp(*v / 255.0, 0.0, 1.0);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (comma == std::string_view::npos && &part != &parts[2])
      return std::nullopt;
  }
  return Color{parts[0], parts[1], parts[2]};
}

std::optional<HAlign> HAlign::parse(std::optional<std::string_view> text) {
  if (!text)
    return std::nullopt;
  const std::string_view t = detail::trim(*text);
  if (t == "left")
    return HAlign{Left};
  if (t == "center")
    return HAlign{Center};
  if (t == "right")
    return HAlign{Right};
  if (t == "justify" || t == "justifyAll")
    return HAlign{Justify};
  return std::nullopt;
}

Layout Layout::parse(std::optional<std::string_view> text) {
  if (!text)
    return {};
  const std::string_view t = detail::trim(*text);
  if (t == "tb")
    return {Tb};
  if (t == "lr-tb")
    return {LrTb};
  if (t == "rl-tb")
    return {RlTb};
  if (t == "table")
    return {Table};
  if (t == "row")
    return {Row};
  return {};
}

std::string RichText::plain() const {
  std::string out;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0)
      out.push_back('\n');
    for (const Run &run : paragraphs[i].runs)
      out += run.text;
  }
  return out;
}

namespace {

// A display text becomes the export value at its place; a text that already is an export value,
// or has none, stays.
std::string export_value_of(const Field &field, std::string_view text) {
  if (field.save_items.empty())
    return std::string(text);
  if (std::find(field.save_items.begin(), field.save_items.end(), text) != field.save_items.end())
    return std::string(text);
  for (std::size_t i = 0; i < field.items.size() && i < field.save_items.size(); ++i)
    if (field.items[i] == text)
      return field.save_items[i];
  return std::string(text);
}

} // namespace

std::string Field::saved_value(const Field &field, std::string_view text) {
  if (field.ui != UiKind::ChoiceList)
    return std::string(text);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos)
      lf = text.size();
    const std::string_view line = detail::trim(text.substr(start, lf - start));
    if (!line.empty())
      lines.push_back(line);
    start = lf + 1;
  }
  if (!field.multi_select)
    return lines.empty() ? std::string() : export_value_of(field, lines.front());
  const std::size_t most = std::max<std::size_t>(1, field.items.size());
  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (std::string_view line : lines) {
    if (kept.size() >= most)
      break;
    std::string value = export_value_of(field, line);
    if (seen.insert(value).second)
      kept.push_back(std::move(value));
  }
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0)
      out.push_back('\n');
    out += kept[i];
  }
  return out;
}

} // namespace folvex_xfa::model
