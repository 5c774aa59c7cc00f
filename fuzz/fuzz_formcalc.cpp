// Runs arbitrary bytes as a FormCalc event script over a small fixed XFA form. The first line
// chooses the event: its activity, the number of the node whose script runs and the text the event
// carries ("click 3 typed"); the rest is the script. The run has short limits, and its promises are
// checked: it ends within its time limit and a bounded grace (its thread too, when the frame gave
// up on it), keeps to the host's effect limit, and every effect names a node of the form or of an
// instance the script added.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "folvex/js/formcalc/run.h"
#include "folvex/js/script_thread.h"
#include "folvex/js/xfa/host.h"
#include "run_watch.h"

namespace {

using folvex_js::xfa::Kind;
using folvex_js::xfa::XfaEffect;
using folvex_js::xfa::XfaNode;

constexpr std::chrono::milliseconds time_limit{200};
// The frame's wait after the limit, the interpreter's own stop a little after it, and slack for
// a machine busy with other fuzzers.
constexpr std::chrono::milliseconds grace{1000};
constexpr std::uint64_t loop_limit = 10'000;
constexpr std::uint64_t recursion_limit = 32;
constexpr std::size_t max_script = 16 * 1024;  // longer scripts only slow the fuzzer down

XfaNode node(Kind kind, std::string name, std::vector<XfaNode> children = {}) {
  XfaNode n;
  n.kind = static_cast<std::uint8_t>(kind);
  n.name = std::move(name);
  n.children = std::move(children);
  return n;
}

XfaNode field(std::string name, std::string value, bool numeric = false) {
  XfaNode n = node(Kind::Field, std::move(name));
  n.value = std::move(value);
  n.numeric = numeric;
  return n;
}

XfaNode row(std::uint64_t index, std::string amount) {
  XfaNode n = node(Kind::Subform, "Row", {field("Amount", std::move(amount), true),
                                          field("Item", "Pen")});
  n.repeatable = true;
  n.index = index;
  n.min = 1;
  n.max = 4;
  return n;
}

// Each node's SOM from its parent's, as the document engine names them.
void name_tree(XfaNode &n, const std::string &parent) {
  n.som = (parent.empty() ? "" : parent + ".") + n.name + "[" + std::to_string(n.index) + "]";
  for (XfaNode &c : n.children)
    name_tree(c, n.som);
}

// form1 { Row[0..2]{Amount, Item}, Totals{Total, Tax}, Note, Paid (exclusion group of Yes and
// No), Title (draw), Footer (area with Page), Address{Street, City} }.
XfaNode the_form() {
  XfaNode paid = node(Kind::ExclGroup, "Paid", {field("Yes", "1"), field("No", "")});
  paid.value = "1";
  XfaNode hidden = node(Kind::Subform, "Address",
                        {field("Street", "Rue d\xc3\xa9j\xc3\xa0 vu 5"), field("City", "")});
  hidden.presence = "hidden";
  XfaNode total = field("Total", "6", true);
  total.access = "readOnly";
  XfaNode root = node(Kind::Subform, "form1",
                      {row(0, "1"), row(1, "2.5"), row(2, "-3"),
                       node(Kind::Subform, "Totals", {total, field("Tax", "0.2", true)}),
                       field("Note", "hello"), paid, node(Kind::Draw, "Title"),
                       node(Kind::Area, "Footer", {field("Page", "1", true)}), hidden});
  name_tree(root, "");
  return root;
}

void collect_soms(const XfaNode &n, std::vector<std::string> &out) {
  out.push_back(n.som);
  for (const XfaNode &c : n.children)
    collect_soms(c, out);
}

bool names_node(const XfaEffect &effect) {
  using Code = XfaEffect::Code;
  switch (effect.code) {
  case Code::SetValue:
  case Code::Presence:
  case Code::Access:
  case Code::AddInstance:
  case Code::RemoveInstance:
    return true;
  default: // a focus that resolves to nothing carries the script's own text, for the engine to
           // look up
    return false;
  }
}

// The SOM is the form's own, the empty one of the root the host adds, or one inside an instance
// an earlier effect added.
bool inside_form(const std::string &som, const std::set<std::string> &form,
                 const std::vector<std::string> &added) {
  if (som.empty() || form.contains(som))
    return true;
  return std::any_of(added.begin(), added.end(), [&](const std::string &instance) {
    return som == instance || (som.starts_with(instance) && som[instance.size()] == '.');
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char *>(data), size);
  const std::size_t eol = bytes.find('\n');
  std::string_view head = bytes.substr(0, std::min<std::size_t>(eol, 256));
  std::string_view script = eol == std::string_view::npos ? std::string_view{} : bytes.substr(eol + 1);
  script = script.substr(0, max_script);

  static const XfaNode form = the_form();
  static const std::vector<std::string> soms = [] {
    std::vector<std::string> out;
    collect_soms(form, out);
    return out;
  }();
  static const std::set<std::string> known(soms.begin(), soms.end());

  folvex_js::xfa::XfaEvent event;
  const std::size_t space = head.find(' ');
  event.name = std::string(head.substr(0, space));
  std::string_view rest = space == std::string_view::npos ? std::string_view{} : head.substr(space + 1);
  std::size_t target = 0, digits = 0;
  while (digits < rest.size() && digits < 4 && rest[digits] >= '0' && rest[digits] <= '9')
    target = target * 10 + static_cast<std::size_t>(rest[digits++] - '0');
  // Past the form's nodes the target names nothing, which the run must take too.
  event.target = target < soms.size() ? soms[target] : "form1[0].Nowhere[0]";
  event.new_text = std::string(rest.substr(std::min(rest.size(), digits + 1)));
  event.prev_text = "before";
  const folvex_js::xfa::XfaDoc doc{"Order form", 1, 3};

  const folvex_fuzz::RunWatch watch(folvex_fuzz::driver_watch, time_limit + grace);
  const auto out = folvex_js::formcalc::run_formcalc_within(script, event, doc, form, loop_limit,
                                                            recursion_limit, time_limit);
  if (!watch.within())
    __builtin_trap(); // the caller waited past the limit
  // A thread the frame gave up on stops itself soon after.
  if (!folvex_fuzz::abandoned_threads_stop(watch))
    __builtin_trap(); // a thread given up on did not stop

  if (out.effects.size() > folvex_js::xfa::max_effects)
    __builtin_trap();
  std::vector<std::string> added;
  for (const XfaEffect &effect : out.effects) {
    std::string_view named = effect.som;
    if (effect.code == XfaEffect::Code::AddInstance) {
      // A new instance is named under its parent, which must be of the form.
      named = named.substr(0, named.rfind('.') == std::string_view::npos ? 0 : named.rfind('.'));
      added.push_back(effect.som);
    }
    if (names_node(effect) && !inside_form(std::string(named), known, added))
      __builtin_trap();
  }
  return 0;
}
