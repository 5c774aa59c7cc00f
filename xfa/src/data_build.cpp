// The builder of new data elements, the escaping of their text and the grouped notes that name
// the fields a write-back had to leave out.
#include "folvex/cos/utf8.h"
#include "folvex/xfa/data_write.h"

namespace folvex_xfa::data {

namespace {

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// Turns a name into one that can stand in a tag: "due date" becomes "due_date", "2nd" becomes
// "_2nd" and an empty name becomes "_". Different names can end up equal, and Build::at then
// counts them as one.
std::string safe_name(std::string_view name) {
  std::string out;
  // Character by character, so a multi-byte character becomes one "_".
  folvex_cos::utf8::for_each(name, [&](char32_t c, std::size_t, std::size_t) {
    out.push_back(c < 0x80 && name_char(static_cast<char>(c)) ? static_cast<char>(c) : '_');
  });
  const char first = out.empty() ? '\0' : out.front();
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_'))
    out.insert(out.begin(), '_');
  return out;
}

} // namespace

// Finds or creates the node at the path in two passes: the first only counts the missing nodes,
// the second creates them. The budget is charged only on success. The pointer goes into a children
// vector that a later call may grow, so use it before calling again.
Build *Build::at(Build &build, const Path &path, std::size_t &budget) {
  if (path.size() > max_path_steps)
    return nullptr;
  std::vector<std::string> names;
  names.reserve(path.size());
  // Counted first: a refused path leaves no empty elements behind to be written.
  std::size_t needed = 0;
  const Build *at = &build;
  for (const Step &step : path) {
    if (step.index > max_build_index)
      return nullptr;
    names.push_back(safe_name(step.name));
    if (!at) {
      // Below a missing node nothing exists yet, so the step needs all of its positions: index 2
      // costs 3 nodes.
      needed += std::size_t(step.index) + 1;
      continue;
    }
    const auto it = at->by_name.find(names.back());
    const std::size_t have = it == at->by_name.end() ? 0 : it->second.size();
    if (step.index >= have) {
      // With 2 nodes present, index 4 costs 4 - 2 + 1 = 3 new ones.
      needed += step.index - have + 1;
      at = nullptr;
    } else {
      at = &at->children[it->second[step.index]];
    }
  }
  if (needed > budget)
    return nullptr;
  budget -= needed;
  Build *node = &build;
  for (std::size_t i = 0; i < path.size(); ++i) {
    std::vector<std::size_t> &positions = node->by_name[names[i]];
    // The gap up to the index is filled with empty siblings, since in the written XML only an
    // element's position tells its index.
    while (positions.size() <= path[i].index) {
      positions.push_back(node->children.size());
      node->children.push_back(Build{names[i], {}, {}, {}});
    }
    node = &node->children[positions[path[i].index]];
  }
  return node;
}

void Build::write_children(const Build &build, std::string &out) {
  for (const Build &child : build.children) {
    out += "<" + child.name + ">";
    if (child.children.empty())
      out += escape(child.text).first;
    else
      write_children(child, out);
    out += "</" + child.name + ">";
  }
}

std::pair<std::string, bool> escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool dropped = false;
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t at, std::size_t length) {
    switch (c) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '"': out += "&quot;"; return;
    // An XML reader turns a raw carriage return into a line feed; the character reference keeps
    // it.
    case '\r': out += "&#xD;"; return;
    case '\t':
    case '\n': out.push_back(static_cast<char>(c)); return;
    default: break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF) {
      dropped = true;
      return;
    }
    out.append(text.substr(at, length));
  });
  return {std::move(out), dropped};
}

// Adds the field to the note that begins with the message, or starts one. Names are parted by ",
// ": the fifth name brings the fourth separator, the sixth call adds only an ellipsis and later
// calls change nothing.
void skipped(std::vector<std::string> &notes, std::string_view message, std::string_view som) {
  for (std::string &note : notes) {
    if (!note.starts_with(message))
      continue;
    std::size_t separators = 0;
    for (std::size_t at = note.find(", "); at != std::string::npos; at = note.find(", ", at + 2))
      ++separators;
    if (separators > 3) {
      if (!note.ends_with("\u2026"))
        note += ", \u2026";
    } else {
      note += ", " + std::string(som);
    }
    return;
  }
  if (notes.size() < max_notes)
    notes.push_back(std::string(message) + ": " + std::string(som));
}

std::string build_children(const std::vector<Want> &wants, std::vector<std::string> &notes) {
  Build tree;
  // One budget for all wants, so together they can't add more than max_new_nodes elements.
  std::size_t budget = max_new_nodes;
  for (const Want &want : wants) {
    if (Build *leaf = Build::at(tree, want.path, budget))
      leaf->text = want.value;
    else
      skipped(notes, "XFA data not written for fields whose data path is too deep or repeats too often",
              want.som);
    // Escaped here just for the flag; the tree holds the raw text and write_children escapes it.
    if (escape(want.value).second)
      skipped(notes, "Characters XML can't hold were left out of the XFA data of", want.som);
  }
  std::string out;
  Build::write_children(tree, out);
  return out;
}

} // namespace folvex_xfa::data
