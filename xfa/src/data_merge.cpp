// Merging one group of changes into the packet text: the data nodes are found through the XML
// reader's byte ranges and only their content changes; missing nodes are appended inside their
// nearest existing ancestor and removed nodes are cut out.
#include <algorithm>
#include <unordered_map>

#include <fmt/core.h>

#include "folvex/cos/utf8.h"
#include "folvex/xfa/data_write.h"

namespace folvex_xfa::data {

namespace {

using Element = folvex_platform::xml::Node;

constexpr std::string_view note_structured =
    "XFA data not written for fields whose data node holds structured content";
constexpr std::string_view note_deep =
    "XFA data not written for fields whose data path is too deep or repeats too often";
constexpr std::string_view note_dropped = "Characters XML can't hold were left out of the XFA data of";
constexpr std::string_view note_same = "XFA data not written for fields bound to the same data node as another field";

void note_once(std::vector<std::string> &notes, std::string_view text) {
  if (std::find(notes.begin(), notes.end(), text) == notes.end())
    notes.emplace_back(text);
}

std::string new_datasets(std::string_view children) {
  return fmt::format("<xfa:datasets xmlns:xfa=\"{}\"><xfa:data>{}</xfa:data></xfa:datasets>",
                     data_namespace, children);
}

// The ">" ending the start tag of the element at `start`, quoted attribute values skipped.
std::optional<std::size_t> start_tag_end(std::string_view text, std::size_t start,
                                         std::size_t end) {
  char quote = 0;
  for (std::size_t i = start; i < end && i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::nullopt;
}

bool on_boundary(std::string_view text, std::size_t at) {
  return at == text.size() ||
         (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

std::string text_children(const Element &e) {
  std::string out;
  for (const Element &child : e.children)
    if (!child.is_element())
      out += child.text;
  return out;
}

bool has_elements(const Element &e) {
  return std::any_of(e.children.begin(), e.children.end(),
                     [](const Element &c) { return c.is_element(); });
}

// Namespaces in scope while looking for the datasets element.
struct NamespaceScope {
  std::vector<std::pair<std::string_view, std::string_view>> declared;
  std::string_view of(std::string_view qualified) const {
    const std::size_t colon = qualified.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? "" : qualified.substr(0, colon);
    for (auto it = declared.rbegin(); it != declared.rend(); ++it)
      if (it->first == prefix)
        return it->second;
    return {};
  }
};

void find_datasets(const std::vector<Element> &nodes, NamespaceScope &scope,
                   const Element *&in_namespace, const Element *&any) {
  for (const Element &node : nodes) {
    if (!node.is_element() || in_namespace)
      continue;
    const std::size_t mark = scope.declared.size();
    for (const auto &[key, value] : node.attributes)
      if (key == "xmlns")
        scope.declared.emplace_back("", value);
      else if (std::string_view(key).starts_with("xmlns:"))
        scope.declared.emplace_back(std::string_view(key).substr(6), value);
    if (node.local_name() == "datasets") {
      if (!any)
        any = &node;
      if (scope.of(node.name) == data_namespace)
        in_namespace = &node;
    }
    find_datasets(node.children, scope, in_namespace, any);
    scope.declared.resize(mark);
  }
}

// Child elements by local name, built for the elements a path visits and kept for the merge.
class ChildIndex {
public:
  const Element *child(const Element &parent, const Step &step) {
    const auto &list = of(parent)[step.name];
    return step.index < list.size() ? list[step.index] : nullptr;
  }
  std::size_t count(const Element &parent, const std::string &name) {
    return of(parent)[name].size();
  }

private:
  using Map = std::unordered_map<std::string, std::vector<const Element *>>;
  Map &of(const Element &parent) {
    auto [it, fresh] = maps_.try_emplace(&parent);
    if (fresh)
      for (const Element &c : parent.children)
        if (c.is_element())
          it->second[std::string(c.local_name())].push_back(&c);
    return it->second;
  }
  std::unordered_map<const Element *, Map> maps_;
};

// The edit that gives element e the content `escaped`, or nothing when its tags are not found.
std::optional<Edit> content_edit(std::string_view text, const Element &e, std::string_view escaped) {
  const auto gt = start_tag_end(text, e.begin, e.end);
  if (!gt)
    return std::nullopt;
  if (*gt + 1 == e.end && *gt > e.begin && text[*gt - 1] == '/') {
    const auto name = qname(text, e.begin, e.end);
    if (!name)
      return std::nullopt;
    return Edit{*gt - 1, e.end, fmt::format(">{}</{}>", escaped, *name)};
  }
  const std::string_view inside = text.substr(0, e.end);
  const std::size_t close = inside.rfind("</");
  if (close == std::string_view::npos || close <= *gt || close < e.begin)
    return std::nullopt;
  return Edit{*gt + 1, close, std::string(escaped)};
}

std::optional<std::string> apply_edits(std::string_view text, std::vector<Edit> edits,
                                       std::vector<std::string> &notes) {
  if (edits.empty())
    return std::nullopt;
  std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  std::vector<Edit> kept;
  for (Edit &edit : edits) {
    // Two edits of one place (an insertion has an empty range) are one node written twice.
    if (!kept.empty() && (edit.start < kept.back().end ||
                          (edit.start == kept.back().start && edit.end == kept.back().end))) {
      if (edit.text != kept.back().text)
        note_once(notes, note_same);
      continue;
    }
    kept.push_back(std::move(edit));
  }
  std::size_t size = text.size();
  for (const Edit &edit : kept) {
    if (edit.start > edit.end || edit.end > text.size() || !on_boundary(text, edit.start) ||
        !on_boundary(text, edit.end)) {
      notes.emplace_back("The XFA data could not be updated; the field values were not written to it");
      return std::nullopt;
    }
    size = size - (edit.end - edit.start) + edit.text.size();
  }
  // Built front to back in one pass: replacing in place would move the rest of a large packet
  // once for every edit.
  std::string out;
  out.reserve(size);
  std::size_t at = 0;
  for (const Edit &edit : kept) {
    out.append(text.substr(at, edit.start - at));
    out += edit.text;
    at = edit.end;
  }
  out.append(text.substr(at));
  return out;
}

void wants_edits(std::string_view text, const Element &data, const std::vector<Want> &wants,
                 std::vector<Edit> &edits, std::vector<std::string> &notes) {
  ChildIndex index;
  std::size_t budget = max_new_nodes;
  std::vector<std::pair<const Element *, Build>> trees; // in the order first used
  std::unordered_map<const Element *, std::size_t> tree_of;
  for (const Want &want : wants) {
    const auto [escaped, dropped] = escape(want.value);
    const Element *at = &data;
    std::size_t k = 0;
    for (; k < want.path.size(); ++k) {
      const Element *next = index.child(*at, want.path[k]);
      if (!next)
        break;
      at = next;
    }
    if (k == want.path.size()) {
      if (has_elements(*at)) {
        if (!(want.ensure && want.value.empty()) &&
            folvex_cos::utf8::trim_white_space(text_children(*at)) !=
                folvex_cos::utf8::trim_white_space(want.value))
          skipped(notes, note_structured, want.som);
      } else if (!(want.ensure && want.value.empty()) && text_children(*at) != want.value) {
        if (auto edit = content_edit(text, *at, escaped))
          edits.push_back(std::move(*edit));
        else
          skipped(notes, note_structured, want.som);
      }
    } else if (!want.value.empty() || want.ensure) {
      Path rest(want.path.begin() + k, want.path.end());
      const std::size_t have = index.count(*at, rest.front().name);
      rest.front().index = rest.front().index > have ? rest.front().index - have : 0;
      const auto [slot, fresh] = tree_of.try_emplace(at, trees.size());
      if (fresh)
        trees.emplace_back(at, Build{});
      if (Build *leaf = Build::at(trees[slot->second].second, rest, budget))
        leaf->text = want.value;
      else
        skipped(notes, note_deep, want.som);
    }
    if (dropped)
      skipped(notes, note_dropped, want.som);
  }
  for (const auto &[parent, tree] : trees) {
    std::string xml;
    Build::write_children(tree, xml);
    if (xml.empty())
      continue;
    if (auto edit = append_edit(text, parent->begin, parent->end, xml))
      edits.push_back(std::move(*edit));
    else
      notes.emplace_back("Some XFA data nodes could not be added; their field values were not written");
  }
}

} // namespace

std::optional<std::string> qname(std::string_view text, std::size_t start, std::size_t end) {
  if (start >= text.size() || text[start] != '<')
    return std::nullopt;
  end = std::min(end, text.size());
  std::size_t i = start + 1;
  while (i < end) {
    const auto d = folvex_cos::utf8::decode_at(text, i);
    if (folvex_cos::utf8::is_white_space(d.c) || d.c == '/' || d.c == '>')
      break;
    i += d.length;
  }
  if (i == start + 1)
    return std::nullopt;
  return std::string(text.substr(start + 1, i - start - 1));
}

std::optional<Edit> append_edit(std::string_view text, std::size_t start, std::size_t end,
                                std::string_view insert) {
  if (end > text.size() || start >= end || !on_boundary(text, start) || !on_boundary(text, end))
    return std::nullopt;
  const auto gt = start_tag_end(text, start, end);
  if (!gt)
    return std::nullopt;
  if (*gt + 1 == end && *gt > start && text[*gt - 1] == '/') {
    const auto name = qname(text, start, end);
    if (!name)
      return std::nullopt;
    return Edit{*gt - 1, end, fmt::format(">{}</{}>", insert, *name)};
  }
  const std::size_t close = text.substr(0, end).rfind("</");
  if (close == std::string_view::npos || close <= *gt)
    return std::nullopt;
  return Edit{close, close, std::string(insert)};
}

std::optional<std::string> merge(std::string_view text, bool whole, const Group &group,
                                 std::vector<std::string> &notes) {
  folvex_platform::xml::Options options;
  options.max_nodes = max_data_nodes;
  options.refuse_nul = true;
  options.ranges = true;
  std::string wrapped;
  std::string_view source = text;
  auto doc = folvex_platform::xml::parse(text, options);
  std::size_t cut_begin = 0;
  if (!doc && !whole) {
    // A datasets packet alone may use the xfa and xdp prefixes the XDP document declared.
    const std::string open = fmt::format("<folvex-wrap xmlns:xfa=\"{}\" xmlns:xdp=\"{}\">",
                                         data_namespace, xdp_namespace);
    wrapped = open + std::string(text) + "</folvex-wrap>";
    auto again = folvex_platform::xml::parse(wrapped, options);
    if (again) {
      doc = std::move(again);
      source = wrapped;
      cut_begin = open.size();
    }
  }
  if (!doc) {
    notes.push_back(fmt::format(
        "The XFA data could not be read ({}); the field values were not written to it",
        doc.error()));
    return std::nullopt;
  }
  const auto cut = [&](std::optional<std::string> out) -> std::optional<std::string> {
    if (out && cut_begin)
      return out->substr(cut_begin, out->size() - cut_begin - std::string_view("</folvex-wrap>").size());
    return out;
  };

  NamespaceScope scope;
  const Element *in_namespace = nullptr, *any = nullptr;
  find_datasets(doc->children, scope, in_namespace, any);
  const Element *datasets = in_namespace ? in_namespace : any;
  const auto *wants = std::get_if<std::vector<Want>>(&group);
  std::vector<Edit> edits;

  if (!datasets) {
    if (!wants)
      return std::nullopt;
    if (!whole) {
      notes.emplace_back(
          "The XFA datasets packet holds no datasets element; the field values were not written to it");
      return std::nullopt;
    }
    const Element *root = doc->root();
    auto edit = root ? append_edit(source, root->begin, root->end,
                                   new_datasets(build_children(*wants, notes)))
                     : std::nullopt;
    if (!edit) {
      notes.emplace_back(
          "The XFA packets could not be extended with data; the field values were not written");
      return std::nullopt;
    }
    edits.push_back(std::move(*edit));
    return cut(apply_edits(source, std::move(edits), notes));
  }

  const Element *data = nullptr;
  for (const Element &child : datasets->children)
    if (child.is_element() && child.local_name() == "data") {
      data = &child;
      break;
    }
  if (!data) {
    if (!wants)
      return std::nullopt;
    const std::string_view name = datasets->name;
    const std::string_view prefix = name.substr(0, name.find(':') == std::string_view::npos
                                                       ? 0
                                                       : name.find(':') + 1);
    auto edit = append_edit(source, datasets->begin, datasets->end,
                            fmt::format("<{}data>{}</{}data>", prefix,
                                        build_children(*wants, notes), prefix));
    if (!edit) {
      notes.emplace_back(
          "The XFA datasets could not be extended with data; the field values were not written");
      return std::nullopt;
    }
    edits.push_back(std::move(*edit));
    return cut(apply_edits(source, std::move(edits), notes));
  }

  if (!wants) {
    const Path &path = std::get<Path>(group);
    ChildIndex index;
    const Element *at = data;
    for (const Step &step : path)
      if (!(at = index.child(*at, step)))
        return std::nullopt;
    if (at == data)
      return std::nullopt;
    std::size_t start = at->begin;
    while (start > 0 && (source[start - 1] == ' ' || source[start - 1] == '\t' ||
                         source[start - 1] == '\n' || source[start - 1] == '\r'))
      --start;
    edits.push_back(Edit{start, at->end, {}});
    return cut(apply_edits(source, std::move(edits), notes));
  }

  wants_edits(source, *data, *wants, edits, notes);
  return cut(apply_edits(source, std::move(edits), notes));
}

std::optional<std::string> merge_all(std::string_view text, bool whole,
                                     const std::vector<Group> &groups,
                                     std::vector<std::string> &notes) {
  std::optional<std::string> out;
  for (const Group &group : groups)
    if (auto merged = merge(out ? std::string_view(*out) : text, whole, group, notes))
      out = std::move(merged);
  return out;
}

} // namespace folvex_xfa::data
