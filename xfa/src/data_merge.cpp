// Merging one group of changes into the packet text: the data nodes are found through the XML
// reader's byte ranges and only their content changes; missing nodes are appended inside their
// nearest existing ancestor and removed nodes are cut out.
#include <algorithm>
#include <unordered_map>

#include <fmt/core.h>

#include "folvex/cos/utf8.h"
#include "folvex/platform/xml_view.h"
#include "folvex/xfa/data_write.h"

namespace folvex_xfa::data {

namespace {

// Read as a view: the packet can be large and only the nodes on the wanted paths are visited.
using DataRef = folvex_platform::xml::NodeRef;

constexpr std::string_view note_structured =
    "XFA data not written for fields whose data node holds structured content";
// The same words as in build_children, so skipped puts the fields of both into one note;
// note_dropped matches the other message there in the same way.
constexpr std::string_view note_deep =
    "XFA data not written for fields whose data path is too deep or repeats too often";
constexpr std::string_view note_dropped = "Characters XML can't hold were left out of the XFA data of";
constexpr std::string_view note_same = "XFA data not written for fields bound to the same data node as another field";

void note_once(std::vector<std::string> &notes, std::string_view text) {
  if (std::find(notes.begin(), notes.end(), text) == notes.end())
    notes.emplace_back(text);
}

// The children go in as ready XML and must be escaped already. The xfa prefix is declared right
// here, so nothing is needed from the element around it.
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

// Bytes of the form 10xxxxxx continue a UTF-8 character; a cut before one would split it. The end
// of the text is a boundary, a position past it is not.
bool on_boundary(std::string_view text, std::size_t at) {
  return at == text.size() ||
         (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

std::string text_children(DataRef e) {
  std::string out;
  for (DataRef child = e.first_child(); child; child = child.next_sibling())
    if (!child.is_element())
      out += child.text();
  return out;
}

bool has_elements(DataRef e) {
  for (DataRef child = e.first_child(); child; child = child.next_sibling())
    if (child.is_element())
      return true;
  return false;
}

// Namespaces in scope while looking for the datasets element.
struct NamespaceScope {
  std::vector<std::pair<std::string_view, std::string_view>> declared;
  std::string_view of(std::string_view qualified) const {
    const std::size_t colon = qualified.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? "" : qualified.substr(0, colon);
    // Searched from the back so the innermost declaration wins; the empty prefix stands for a
    // plain xmlns.
    for (auto it = declared.rbegin(); it != declared.rend(); ++it)
      if (it->first == prefix)
        return it->second;
    return {};
  }
};

// Walks the tree depth first. in_namespace gets the first datasets element in the data namespace
// and ends the search; any gets the first by local name alone, for the caller to fall back on.
void find_datasets(DataRef first, NamespaceScope &scope, DataRef &in_namespace, DataRef &any) {
  for (DataRef node = first; node; node = node.next_sibling()) {
    if (!node.is_element() || in_namespace)
      continue;
    const std::size_t mark = scope.declared.size();
    // Declared before the name is tested, since an element's own xmlns attributes apply to itself.
    for (const auto &[key, value] : node.attributes())
      if (key == "xmlns")
        scope.declared.emplace_back("", value);
      else if (key.starts_with("xmlns:"))
        scope.declared.emplace_back(key.substr(6), value);
    if (node.local_name() == "datasets") {
      if (!any)
        any = node;
      if (scope.of(node.name()) == data_namespace)
        in_namespace = node;
    }
    find_datasets(node.first_child(), scope, in_namespace, any);
    // Takes back this element's declarations, which don't reach its siblings.
    scope.declared.resize(mark);
  }
}

// Child elements by local name, built for the elements a path visits and kept for the merge.
class ChildIndex {
public:
  DataRef child(DataRef parent, const Step &step) {
    const auto *list = named(parent, step.name);
    return list && step.index < list->size() ? (*list)[step.index] : DataRef{};
  }
  std::size_t count(DataRef parent, const std::string &name) {
    const auto *list = named(parent, name);
    return list ? list->size() : 0;
  }

private:
  // Keyed by views of the names in the read text, which outlives the index.
  using Map = std::unordered_map<std::string_view, std::vector<DataRef>>;
  Map &of(DataRef parent) {
    // Filled on the first visit only, so many wants under one parent scan its children once. The
    // entries belong to one parse and can't be used for the text a merge has produced.
    auto [it, fresh] = maps_.try_emplace(parent.key());
    if (fresh)
      for (DataRef c = parent.first_child(); c; c = c.next_sibling())
        if (c.is_element())
          it->second[c.local_name()].push_back(c);
    return it->second;
  }
  // Looked up, never inserted: a key must stay a view of the read text.
  const std::vector<DataRef> *named(DataRef parent, std::string_view name) {
    const Map &map = of(parent);
    const auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
  }
  std::unordered_map<const void *, Map> maps_;
};

// The edit that gives element e the content `escaped`, or nothing when its tags are not found.
std::optional<Edit> content_edit(std::string_view text, DataRef e, std::string_view escaped) {
  const std::size_t begin = e.begin(), end = e.end();
  const auto gt = start_tag_end(text, begin, end);
  if (!gt)
    return std::nullopt;
  // A self-closing tag has no room for content, so it is opened: for a four-byte tag at 0 with the
  // name a, gt is 3 and bytes 2 to 4 become ">", the content and a closing tag.
  if (*gt + 1 == end && *gt > begin && text[*gt - 1] == '/') {
    const auto name = qname(text, begin, end);
    if (!name)
      return std::nullopt;
    return Edit{*gt - 1, end, fmt::format(">{}</{}>", escaped, *name)};
  }
  // The element stops at end, so the last "</" before it starts its own closing tag. All between
  // the tags is replaced, which is why wants_edits comes here only for nodes without child
  // elements.
  const std::string_view inside = text.substr(0, end);
  const std::size_t close = inside.rfind("</");
  if (close == std::string_view::npos || close <= *gt || close < begin)
    return std::nullopt;
  return Edit{*gt + 1, close, std::string(escaped)};
}

// Checks all edits, then joins them in one pass over the text. Nothing is returned when there is
// no edit or when one has a bad range: then none is applied.
std::optional<std::string> apply_edits(std::string_view text, std::vector<Edit> edits,
                                       std::vector<std::string> &notes) {
  if (edits.empty())
    return std::nullopt;
  // Sorting lets each edit be compared with the last kept one alone. It is stable, so of two edits
  // with the same range the one added first stays.
  std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  std::vector<Edit> kept;
  for (Edit &edit : edits) {
    // Two edits of one place (an insertion has an empty range) are one node written twice.
    if (!kept.empty() && (edit.start < kept.back().end ||
                          (edit.start == kept.back().start && edit.end == kept.back().end))) {
      // Two fields that write the same text to one node agree, so no note is needed.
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

// Each want first walks down the nodes that exist. A path found to its end may give an edit of
// that node's content; otherwise the missing rest goes into a tree for the deepest node found. The
// trees become edits after all wants are read.
void wants_edits(std::string_view text, DataRef data, const std::vector<Want> &wants,
                 std::vector<Edit> &edits, std::vector<std::string> &notes) {
  ChildIndex index;
  std::size_t budget = max_new_nodes;
  // One tree per parent: wants that share a missing ancestor must share the new element, and a
  // second insertion at the same place would be dropped by apply_edits.
  std::vector<std::pair<DataRef, Build>> trees; // in the order first used
  std::unordered_map<const void *, std::size_t> tree_of;
  for (const Want &want : wants) {
    const auto [escaped, dropped] = escape(want.value);
    DataRef at = data;
    std::size_t k = 0;
    for (; k < want.path.size(); ++k) {
      const DataRef next = index.child(at, want.path[k]);
      if (!next)
        break;
      at = next;
    }
    if (k == want.path.size()) {
      if (has_elements(at)) {
        // An ensure want without a value asks only that the node exists. For a structured node,
        // text that matches apart from outer white space counts as already written and gives no
        // note.
        if (!(want.ensure && want.value.empty()) &&
            folvex_cos::utf8::trim_white_space(text_children(at)) !=
                folvex_cos::utf8::trim_white_space(want.value))
          skipped(notes, note_structured, want.som);
      } else if (!(want.ensure && want.value.empty()) && text_children(at) != want.value) {
        if (auto edit = content_edit(text, at, escaped))
          edits.push_back(std::move(*edit));
        else
          skipped(notes, note_structured, want.som);
      }
    } else if (!want.value.empty() || want.ensure) {
      // Only the missing part of the path is built; a plain want with an empty value never gets
      // here and adds no node.
      Path rest(want.path.begin() + k, want.path.end());
      const std::size_t have = index.count(at, rest.front().name);
      // Indexes in the new tree start after the existing nodes: with 2 present, index 4 becomes 2
      // and Build::at makes 3 elements, which end up at 2, 3 and 4.
      rest.front().index = rest.front().index > have ? rest.front().index - have : 0;
      const auto [slot, fresh] = tree_of.try_emplace(at.key(), trees.size());
      if (fresh)
        trees.emplace_back(at, Build{});
      // The raw value goes in, since write_children escapes it; the escaped copy would be escaped
      // twice.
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
    if (auto edit = append_edit(text, parent.begin(), parent.end(), xml))
      edits.push_back(std::move(*edit));
    else
      notes.emplace_back("Some XFA data nodes could not be added; their field values were not written");
  }
}

} // namespace

// Returns the name as written, prefix included, because a closing tag must repeat it exactly. It
// ends at white space, "/" or ">"; an empty name gives nothing.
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

// Adds content after what the element already holds: an empty range right before its closing tag,
// or a self-closing tag opened up. start and end must be the element's own range, as the last "</"
// before end is taken for its closing tag.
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

// Parses the text, finds datasets and data in it and returns the changed text, or nothing when the
// text stays as it is. Wants create missing levels; a removal never does and ends quietly when its
// node isn't there.
std::optional<std::string> merge(std::string_view text, bool whole, const Group &group,
                                 std::vector<std::string> &notes) {
  folvex_platform::xml::Options options;
  options.max_nodes = max_data_nodes;
  options.refuse_nul = true;
  options.ranges = true;
  std::string wrapped;
  std::string_view source = text;
  auto doc = folvex_platform::xml::read_view(text, options);
  std::size_t cut_begin = 0;
  if (!doc && !whole) {
    // A datasets packet alone may use the xfa and xdp prefixes the XDP document declared.
    const std::string open = fmt::format("<folvex-wrap xmlns:xfa=\"{}\" xmlns:xdp=\"{}\">",
                                         data_namespace, xdp_namespace);
    wrapped = open + std::string(text) + "</folvex-wrap>";
    auto again = folvex_platform::xml::read_view(wrapped, options);
    // If this read fails too, doc keeps the error of the unwrapped text for the note.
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
  // Edits fall inside the wrapper, so its start and end are intact and can be cut off by length.
  // cut_begin stays 0 for unwrapped text.
  const auto cut = [&](std::optional<std::string> out) -> std::optional<std::string> {
    if (out && cut_begin)
      return out->substr(cut_begin, out->size() - cut_begin - std::string_view("</folvex-wrap>").size());
    return out;
  };

  NamespaceScope scope;
  DataRef in_namespace, any;
  find_datasets(doc->first_child(), scope, in_namespace, any);
  const DataRef datasets = in_namespace ? in_namespace : any;
  const auto *wants = std::get_if<std::vector<Want>>(&group);
  std::vector<Edit> edits;

  if (!datasets) {
    if (!wants)
      return std::nullopt;
    // A lone packet must bring its own datasets element; only a whole document can get a new one,
    // appended inside its root.
    if (!whole) {
      notes.emplace_back(
          "The XFA datasets packet holds no datasets element; the field values were not written to it");
      return std::nullopt;
    }
    const DataRef root = doc->root();
    auto edit = root ? append_edit(source, root.begin(), root.end(),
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

  DataRef data;
  for (DataRef child = datasets.first_child(); child; child = child.next_sibling())
    if (child.is_element() && child.local_name() == "data") {
      data = child;
      break;
    }
  if (!data) {
    if (!wants)
      return std::nullopt;
    const std::string_view name = datasets.name();
    // The new element takes the prefix of datasets, colon included: "xfa:datasets" gives "xfa:", a
    // name without a colon gives an empty prefix.
    const std::string_view prefix = name.substr(0, name.find(':') == std::string_view::npos
                                                       ? 0
                                                       : name.find(':') + 1);
    auto edit = append_edit(source, datasets.begin(), datasets.end(),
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
    DataRef at = data;
    for (const Step &step : path)
      if (!(at = index.child(at, step)))
        return std::nullopt;
    // An empty path ends at data itself, which is never cut out.
    if (at == data)
      return std::nullopt;
    // The white space before the node goes with it, so no blank line stays behind.
    std::size_t start = at.begin();
    while (start > 0 && (source[start - 1] == ' ' || source[start - 1] == '\t' ||
                         source[start - 1] == '\n' || source[start - 1] == '\r'))
      --start;
    edits.push_back(Edit{start, at.end(), {}});
    return cut(apply_edits(source, std::move(edits), notes));
  }

  wants_edits(source, data, *wants, edits, notes);
  return cut(apply_edits(source, std::move(edits), notes));
}

// Each group is merged into the result of the one before, and the text is read again each time
// because byte ranges and indexes may have moved. A group that changes nothing leaves out as it
// was; if none changes anything, nothing is returned.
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
