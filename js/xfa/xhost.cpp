// The host state of an XFA run: the node store made from the snapshot, the effects with their
// folding and limits, console lines, and the notes that tell what the limits did.
#include <fmt/format.h>

#include "folvex/js/run.h"
#include "folvex/js/xfa/host.h"
#include "utf8.h"

namespace folvex_js::xfa {
namespace {

// The byte length of the first n characters of s (all of s when it has fewer).
std::size_t prefix_bytes(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < s.size() && count < n; ++count) {
    std::size_t len = 0;
    utf8_at(s, i, len);
    // A length of 0 still moves on by one byte, so the loop ends on any input.
    i += len == 0 ? 1 : len;
  }
  return i;
}

// For these codes just the last state of a node matters, so a newer effect may replace an older
// one with the same code and path.
bool folds(XfaEffect::Code code) {
  using enum XfaEffect::Code;
  return code == SetValue || code == Presence || code == Access;
}

// After these changes a path may mean another node. If row[0] is removed, a later value for row[1]
// belongs to a different row than an earlier one, so the two must not be folded.
bool is_instance_change(XfaEffect::Code code) {
  using enum XfaEffect::Code;
  return code == AddInstance || code == RemoveInstance || code == ResetData;
}

std::size_t text_bytes(const XfaEffect &e) {
  std::size_t n = e.som.size() + e.text.size();
  for (const std::string &s : e.list)
    n += s.size();
  return n;
}

} // namespace

// The mark comes on top of the limit, so a cut text has max_line_chars characters plus one.
std::string clip(std::string_view text) {
  const std::size_t keep = prefix_bytes(text, max_line_chars);
  if (keep == text.size())
    return std::string(text);
  return fmt::format("{}…", text.substr(0, keep));
}

// Values get no mark, since it would become part of the data; the flag tells the caller about the
// cut instead.
std::pair<std::string, bool> clip_value(std::string_view text) {
  const std::size_t keep = prefix_bytes(text, max_value_chars);
  return {std::string(text.substr(0, keep)), keep != text.size()};
}

// Adds to the notes, so run_here calls it after it has assigned them from the host.
void clip_result(XfaOutcome &outcome) {
  if (!outcome.result)
    return;
  auto [kept, cut] = clip_value(*outcome.result);
  if (!cut)
    return;
  outcome.result = std::move(kept);
  outcome.notes.push_back(fmt::format(
      "the script's result was longer than {} characters; it was cut", max_value_chars));
}

// Stores a node before its children, so a parent's index is lower than theirs. A subtree beyond
// the depth or store limit is left out while the rest is kept.
std::optional<std::size_t> flatten(const XfaNode &node, std::optional<std::size_t> parent,
                                   std::vector<HNode> &store, std::size_t depth) {
  if (depth > max_tree_depth || store.size() >= max_store_nodes)
    return std::nullopt;
  const std::size_t at = store.size();
  HNode &h = store.emplace_back();
  h.max = node.max;
  h.parent = parent;
  h.name = node.name;
  h.som = node.som;
  h.value = node.value;
  h.presence = node.presence.empty() ? std::string("visible") : node.presence;
  h.access = node.access.empty() ? std::string("open") : node.access;
  h.min = node.min;
  h.index = node.index;
  h.numeric = node.numeric;
  h.repeatable = node.repeatable;
  h.kind = node.kind;
  std::vector<std::size_t> children;
  children.reserve(node.children.size());
  for (const XfaNode &child : node.children)
    if (auto c = flatten(child, at, store, depth + 1))
      children.push_back(*c);
  // The node is reached by index again because the recursion adds to the store, which may move it
  // and invalidate h.
  store[at].children = std::move(children);
  return at;
}

namespace {

// How many nodes flatten would store at most, so that the store is sized once.
std::size_t tree_size(const XfaNode &node, std::size_t depth) {
  if (depth > max_tree_depth)
    return 0;
  std::size_t n = 1;
  for (const XfaNode &child : node.children) {
    n += tree_size(child, depth + 1);
    // Stopping at the cap keeps the count from growing further on a huge snapshot.
    if (n >= max_store_nodes)
      return max_store_nodes;
  }
  return n;
}

} // namespace

XHost XHost::make(const XfaNode &root, std::string_view target, const XfaDoc &doc) {
  XHost host;
  host.nodes.reserve(std::min(max_store_nodes, 1 + tree_size(root, 1)));
  // The host's own "form" node above the root.
  HNode &form = host.nodes.emplace_back();
  form.name = "form";
  form.presence = "visible";
  form.access = "open";
  form.kind = static_cast<std::uint8_t>(Kind::Form);
  // The root becomes node 1 under the form node. The form reference is not used past this point,
  // as flatten adds to the same vector.
  if (auto r = flatten(root, 0, host.nodes, 1))
    host.nodes[0].children.push_back(*r);
  // The root stands in when no node has the target's path; the loop below starts at 1 and takes
  // the first match.
  host.this_node = host.nodes.size() > 1 ? 1 : 0;
  for (std::size_t i = 1; i < host.nodes.size(); ++i)
    if (host.nodes[i].som == target) {
      host.this_node = i;
      break;
    }
  host.title = doc.title;
  host.current_page = doc.current_page;
  host.page_count = doc.page_count;
  return host;
}

bool XHost::take_bytes(std::size_t bytes) {
  // Subtracting on the right side avoids an overflow of the sum. It relies on output_bytes staying
  // within the maximum, which a refused request leaves untouched.
  if (bytes > max_output_bytes - output_bytes)
    return false;
  output_bytes += bytes;
  return true;
}

void XHost::append(XfaEffect effect) {
  // The count is tested first, so an effect dropped for it uses up no bytes.
  if (effects.size() >= max_effects || !take_bytes(text_bytes(effect))) {
    ++dropped_changes;
    return;
  }
  // Read before the effect is moved away, as is the slot key below.
  const bool moves_barrier = is_instance_change(effect.code);
  if (folds(effect.code))
    slots[{effect.code, effect.som}] = effects.size();
  effects.push_back(std::move(effect));
  // The barrier is the index after the instance change. With a value at 0 and an AddInstance at 1
  // it becomes 2, so the slot at 0 no longer qualifies and the next value for that path is
  // appended at 2.
  if (moves_barrier)
    barrier = effects.size();
}

void XHost::push(XfaEffect effect) {
  using enum XfaEffect::Code;
  // Messages are not folded and have their own count and drop counter, but they share the effect
  // and byte limits with the changes.
  if (effect.code == Message) {
    effect.text = clip(effect.text);
    if (messages >= max_messages || effects.size() >= max_effects ||
        !take_bytes(effect.text.size())) {
      ++dropped_messages;
      return;
    }
    ++messages;
    effects.push_back(std::move(effect));
    return;
  }
  if (effect.code == SetValue) {
    // A value from set_value arrives already cut, so it is not counted a second time here.
    auto [kept, cut] = clip_value(effect.text);
    if (cut)
      ++cut_values;
    effect.text = std::move(kept);
  }
  if (folds(effect.code)) {
    auto slot = slots.find({effect.code, effect.som});
    if (slot != slots.end() && slot->second >= barrier && slot->second < effects.size()) {
      XfaEffect &old = effects[slot->second];
      // The replaced text is given back, so folding never wears down the bound.
      const std::size_t freed = text_bytes(old);
      // Just the difference is charged: 10 bytes replaced by 14 take 4 more, and 14 replaced by 10
      // give 4 back. When the extra does not fit, the older effect stays as it was.
      if (text_bytes(effect) > freed &&
          !take_bytes(text_bytes(effect) - freed)) {
        ++dropped_changes;
        return;
      }
      if (text_bytes(effect) <= freed)
        output_bytes -= freed - text_bytes(effect);
      // The new effect takes the old one's place in the order, and the slot stays valid.
      old = std::move(effect);
      return;
    }
  }
  append(std::move(effect));
}

bool XHost::set_value(std::size_t node, std::string_view value) {
  if (node >= nodes.size() || nodes[node].removed)
    return false;
  const auto kind = static_cast<Kind>(nodes[node].kind);
  // Other kinds of node hold no value a script can set; the false tells the caller that nothing
  // changed.
  if (kind != Kind::Field && kind != Kind::ExclGroup)
    return false;
  auto [kept, cut] = clip_value(value);
  if (cut)
    ++cut_values;
  // The store gets the cut text too, so a later read in the script agrees with the recorded
  // effect.
  nodes[node].value = kept;
  push(XfaEffect::of(XfaEffect::Code::SetValue, nodes[node].som, std::move(kept)));
  return true;
}

void XHost::print(std::string_view line) {
  std::string kept = clip(line);
  // The line is charged after clipping, against the same byte budget as the effects, so heavy
  // printing leaves less room for changes.
  if (console.size() >= max_console_lines || !take_bytes(kept.size())) {
    ++dropped_console;
    return;
  }
  console.push_back(std::move(kept));
}

// Reads just the counters, so run_here can call it after moving effects and console out. Limits
// that were not hit leave no note.
std::vector<std::string> XHost::notes() const {
  std::vector<std::string> out;
  if (dropped_changes != 0)
    out.push_back(fmt::format("the script made more than {} changes; {} more were left out",
                              max_effects, dropped_changes));
  if (dropped_messages != 0)
    out.push_back(fmt::format("the script showed more than {} messages; {} more were left out",
                              max_messages, dropped_messages));
  if (dropped_console != 0)
    out.push_back(fmt::format(
        "the script printed more than {} console lines; {} more were left out",
        max_console_lines, dropped_console));
  if (cut_values != 0)
    out.push_back(fmt::format("the script set {} value(s) longer than {} characters; they were cut",
                              cut_values, max_value_chars));
  return out;
}

} // namespace folvex_js::xfa
