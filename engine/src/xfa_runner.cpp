/*
 * Runs the scripts of an XFA form and writes what they change into the document. Each pass builds
 * a Runner, which gives every script it starts a snapshot of the form tree, applies the returned
 * effects to data in memory and queues them; flush writes the queue out, and lay_out flushes
 * before it renders again. The tree and the field tables are caches that changes drop, so lists
 * are copied before scripts run. A pass runs its event scripts, then calculates, then finish,
 * which must come last because it writes what is still queued. Limits on scripts, time and layouts
 * end the work without failing the pass.
 */
#include "folvex/engine/xfa_runner.h"

#include <algorithm>
#include <atomic>

#include <fmt/core.h>

#include "crash_guard.h"
#include "folvex/engine/xfa_redraw.h"
#include "folvex/forms/read.h"
#include "folvex/forms/scripting.h"
#include "folvex/forms/write.h"
#include "folvex/js/formcalc/run.h"
#include "folvex/js/xfa/run.h"
#include "folvex/xfa/render.h"

namespace folvex_engine::xfa {

namespace {

namespace fs = folvex_xfa::script;
namespace fd = folvex_xfa::data;
namespace jx = folvex_js::xfa;
using Code = jx::XfaEffect::Code;

// The result is a view into text and must not outlive it. Blank text gives an empty view.
std::string_view trimmed_view(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

std::string joined_lines(const std::vector<std::string> &values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i)
      out += '\n';
    out += values[i];
  }
  return out;
}

// Empty segments are left out, so "a..b." gives "a" and "b".
std::vector<std::string> segments_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto dot = text.find('.', start);
    const auto end = dot == std::string_view::npos ? text.size() : dot;
    if (end > start)
      out.emplace_back(text.substr(start, end - start));
    if (dot == std::string_view::npos)
      break;
    start = dot + 1;
  }
  return out;
}

// The click-only effects, with the words their refusal uses.
std::optional<std::string_view> click_only(Code code) {
  switch (code) {
  case Code::Print:
    return "print";
  case Code::Save:
    return "save";
  case Code::GotoUrl:
    return "open a link";
  case Code::SetFocus:
    return "move the focus";
  default:
    return std::nullopt;
  }
}

// Atomic, so that setting the hook on one thread while a pass runs on another is no race on the
// pointer.
std::atomic<PassHook> pass_hook{nullptr};

// These activities get the wider script limits in run; the rest, such as calculate and validate,
// get the narrower ones.
bool button_limits(std::string_view activity) {
  return activity == "click" || activity == "enter" || activity == "exit" ||
         activity == "change";
}

// Depth-first search. A field is passed over even when its SOM matches, and the depth limit bounds
// the recursion, so a node nested deeper is reported as absent.
const fs::FormNode *container_in(const fs::FormNode &node, std::string_view som, int depth) {
  if (depth > max_container_depth)
    return nullptr;
  if (node.som == som && node.kind != fs::FormNode::Kind::Field)
    return &node;
  for (const auto &child : node.children)
    if (const auto *found = container_in(child, som, depth + 1))
      return found;
  return nullptr;
}

} // namespace

std::string Changes::describe() const {
  std::vector<std::string> parts;
  // A zero count adds no phrase, so the text is empty when all three are zero. With values at 2
  // and rows at 1 it reads "2 field values, 1 added or removed row".
  const auto phrase = [&](std::uint64_t count, std::string_view one, std::string_view many) {
    if (count)
      parts.push_back(fmt::format("{} {}", count, count == 1 ? one : many));
  };
  phrase(values, "field value", "field values");
  phrase(rows, "added or removed row", "added or removed rows");
  phrase(objects, "shown, hidden or locked object", "shown, hidden or locked objects");
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i)
    out += (i ? ", " : "") + parts[i];
  return out;
}

// Drops the bracketed parts: "form1[0].Row[2]" becomes "form1.Row". The depth counter takes out
// nested brackets whole, and a "]" without an opening bracket is kept.
std::string plain_som(std::string_view som) {
  std::string out;
  int depth = 0;
  for (const char c : som) {
    if (c == '[')
      ++depth;
    else if (c == ']' && depth > 0)
      --depth;
    else if (depth == 0)
      out += c;
  }
  return out;
}

const fs::FormNode *find_container(const fs::FormNode &root, std::string_view som) {
  // split_instance leaves parent_som empty for an instance with no parent in its SOM, and that
  // stands for the root.
  if (som.empty())
    return &root;
  return container_in(root, som, 0);
}

// Separates a repeated object from its parent, once as a data path and once as text:
// "form1[0].Row[2]" has the parent SOM "form1[0]". A SOM without a dot outside brackets leaves
// parent_som empty.
InstanceSplit split_instance(const folvex_xfa::model::Template &form, std::string_view som) {
  InstanceSplit out;
  auto path = fd::data_path(form, som);
  if (!path.empty()) {
    out.last = path.back();
    path.pop_back();
  }
  out.parent_path = std::move(path);
  // The last "." outside brackets ends the parent.
  int depth = 0;
  std::optional<std::size_t> dot;
  for (std::size_t i = 0; i < som.size(); ++i) {
    if (som[i] == '[')
      ++depth;
    else if (som[i] == ']' && depth > 0)
      --depth;
    else if (som[i] == '.' && depth == 0)
      dot = i;
  }
  if (dot)
    out.parent_som = std::string(som.substr(0, *dot));
  return out;
}

// Copies the whole subtree, so a script works on its own tree and reaches the real form just
// through the effects that apply carries out.
jx::XfaNode to_js(const fs::FormNode &node) {
  jx::XfaNode out;
  // Kinds move up by one, so the enum value 0 is sent as 1; a node without a kind gets
  // jx::no_kind.
  out.kind = node.kind ? static_cast<std::uint8_t>(static_cast<std::uint8_t>(*node.kind) + 1)
                       : jx::no_kind;
  out.name = node.name;
  out.som = node.som;
  out.value = node.value;
  out.presence = node.presence;
  out.access = node.access;
  out.numeric = node.numeric;
  if (node.maximum)
    out.max = *node.maximum;
  out.min = node.minimum;
  out.repeatable = node.repeatable;
  out.index = node.instance;
  out.children.reserve(node.children.size());
  for (const auto &child : node.children)
    out.children.push_back(to_js(child));
  return out;
}

// Data and overrides are read here, and changes to them reach the document through flush. doc,
// form and context are held by pointer and must outlive the Runner.
Runner::Runner(folvex_cos::document::Document &doc, const folvex_xfa::model::Template &form,
               ScriptContext &context, std::chrono::milliseconds budget, Clock::time_point start)
    : data_(fs::data_of(doc)), budget_(budget), start_(start), doc_(&doc), form_(&form),
      context_(&context), overrides_(fs::overrides(doc)) {}

// Renews the time limit alone. The script count and the context's too_long carry over, so after a
// script that ran too long the later ones are still skipped.
void Runner::restart(std::chrono::milliseconds budget, Clock::time_point start) {
  budget_ = budget;
  start_ = start;
}

// The limit is on the context's list, so messages already in it count too. Past the limit a
// message is just counted, and finish reports the number.
void Runner::error(std::string text) {
  if (context_->output.errors.size() < max_pass_errors)
    context_->output.errors.push_back(std::move(text));
  else
    ++dropped_;
}

void Runner::notify(std::string text) { alert(std::move(text)); }

const std::vector<fs::ScriptEvent> &Runner::scripts() {
  live();
  return tree_->second;
}

void Runner::alert(std::string text) {
  if (context_->output.alerts.size() < max_pass_errors)
    context_->output.alerts.push_back(std::move(text));
  else
    ++dropped_;
}

void Runner::console(std::vector<std::string> lines) {
  for (auto &line : lines) {
    if (context_->output.console.size() < max_pass_console)
      context_->output.console.push_back(std::move(line));
    else
      ++dropped_;
  }
}

// Builds the tree on first use after tree_ was reset. The returned reference is good until the
// next reset, which a script's effects can cause.
const fs::FormNode &Runner::live() {
  if (!tree_) {
    auto [root, events, visited, truncated] =
        fs::form_tree(*form_, data_ ? &*data_ : nullptr, overrides_);
    // Too many objects or events, or too much text in them.
    const bool stopped =
        truncated || visited >= fs::max_walk_nodes || events.size() >= fs::max_events;
    // The tree may be rebuilt many times in a pass; the flag keeps this message to one for each
    // Runner.
    if (stopped && !tree_noticed_) {
      tree_noticed_ = true;
      error(fmt::format("The form has more than {} objects or 20000 scripted events; its scripts "
                        "see only the first ones",
                        fs::max_walk_nodes));
    }
    tree_.emplace(std::move(root), std::move(events));
  }
  return tree_->first;
}

// Returns copies, because running an event can drop the tree while the caller is still going
// through the list.
std::vector<fs::ScriptEvent> Runner::events_of(std::string_view som, std::string_view activity) {
  live();
  std::vector<fs::ScriptEvent> out;
  for (const auto &event : tree_->second)
    if (event.som == som && event.activity == activity)
      out.push_back(event);
  return out;
}

// Maps a SOM to the full name of its field. Kept until lay_out, after which the names are looked
// up afresh.
const std::unordered_map<std::string, std::string> &Runner::field_map() {
  if (!field_map_)
    field_map_ = fs::fields_by_som(*doc_);
  return *field_map_;
}

const std::map<std::string, FieldInfo> &Runner::fields() {
  if (!fields_) {
    fields_.emplace();
    for (const auto &field : folvex_forms::fields_with_adopted(*doc_).fields) {
      FieldInfo info;
      info.values = field.values;
      info.kind = field.kind;
      // The on state is taken from the first widget; set_value stores it as the value of a ticked
      // box.
      if (!field.widgets.empty() && field.widgets.front().on_state)
        info.on_state = *field.widgets.front().on_state;
      constexpr std::uint32_t multi_select = 1u << 21; // bit 22
      info.multi_select = field.kind == folvex_forms::FieldKind::List &&
                          (field.flags & multi_select) != 0;
      fields_->emplace(field.name, std::move(info));
    }
  }
  return *fields_;
}

// Changes the copy in memory at once, so the next script sees the new data, and queues the same op
// for flush. The op must be applied before it is moved into the queue. Each op starts with a fresh
// allowance of added nodes, and the tree built from the old data is dropped.
void Runner::data_op(fd::DataOp op) {
  if (!data_)
    data_.emplace();
  std::size_t budget = fd::max_added_nodes;
  fd::DataNode::apply(*data_, op, budget);
  ops_.push_back(std::move(op));
  tree_.reset();
}

void Runner::set_value(std::string_view som, std::string_view value) {
  using folvex_forms::FieldKind;
  auto path = fd::data_path(*form_, som);
  const auto &map = field_map();
  const auto named = map.find(std::string(som));
  // A SOM without a document field has its value in the data alone. Text equal to what is already
  // there is not written again, which keeps the tree cached and the change count true.
  if (named == map.end()) {
    if (data_) {
      const auto text = fd::DataNode::text_at(*data_, path);
      if (text && *text == value)
        return;
    }
    data_op({fd::DataOp::SetText{std::move(path), std::string(value)}});
    ++changes_.values;
    return;
  }
  const std::string name = named->second;
  // Called to fill fields_, which is then searched directly because the entry found is changed in
  // place below.
  fields();
  const auto found = fields_->find(name);
  if (found == fields_->end())
    return;
  FieldInfo &info = found->second;
  std::vector<std::string> next;
  bool changed = false;
  switch (info.kind) {
  case FieldKind::PushButton:
  case FieldKind::Signature:
    return;
  case FieldKind::CheckBox:
    // Whatever way "on" was written, the box's own on state is stored, and other values clear the
    // box. As next holds that state or nothing, comparing emptiness is enough to see a change.
    if (fd::is_on(value, info.on_state) || value == info.on_state)
      next.push_back(info.on_state);
    changed = info.values.empty() != next.empty();
    break;
  case FieldKind::Radio: {
    const auto cut = trimmed_view(value);
    if (!cut.empty())
      next.emplace_back(cut);
    changed = info.values.empty() != next.empty() ||
              (!next.empty() && info.values.front() != next.front());
    break;
  }
  default:
    // One choice per line, trimmed and without blank lines. The comparison includes the order, so
    // the same choices in another order count as a change.
    if (info.multi_select) {
      std::size_t start = 0;
      while (start <= value.size()) {
        const auto nl = value.find('\n', start);
        const auto end = nl == std::string_view::npos ? value.size() : nl;
        const auto line = trimmed_view(value.substr(start, end - start));
        if (!line.empty())
          next.emplace_back(line);
        if (nl == std::string_view::npos)
          break;
        start = nl + 1;
      }
      changed = next != info.values;
    } else {
      next.emplace_back(value);
      // A field without a value counts as empty text, so setting "" on it changes nothing.
      changed = info.values.empty() ? !value.empty() : info.values.front() != value;
    }
  }
  if (!changed)
    return;
  info.values = next;
  // Setting the same field again replaces this entry, so flush writes its last value. The cached
  // info is updated as well, so that a later call compares with the new value and not the one in
  // the document.
  pending_[name] = next;
  const std::string text = info.kind == FieldKind::CheckBox
                               ? (next.empty() ? std::string() : info.on_state)
                               : joined_lines(next);
  data_op({fd::DataOp::SetText{std::move(path), text}});
  ++changes_.values;
}

std::expected<std::optional<jx::XfaOutcome>, std::string>
Runner::run(const fs::ScriptEvent &event, std::string_view value) {
  // A script stopped by one of the limits gives an empty optional, not an error, so the pass goes
  // on and finish still writes what earlier scripts did.
  if (ran_ >= max_pass_scripts || Clock::now() - start_ >= budget_ || context_->too_long) {
    ++skipped_;
    return std::nullopt;
  }
  ++ran_;
  jx::XfaEvent host_event;
  host_event.name = event.activity;
  host_event.target = event.som;
  host_event.new_text = std::string(value);
  // Taken anew for each script, so that it sees the changes made by the scripts before it.
  const auto snapshot = to_js(live());
  const jx::XfaDoc facts{"", 0, context_->page_count};
  const bool wide = button_limits(event.activity);
  const std::uint64_t loops = wide ? 1000000 : 100000;
  const std::uint64_t depth = wide ? 256 : 64;
  const std::chrono::seconds limit{wide ? 3 : 1};
  auto outcome =
      event.formcalc
          ? folvex_js::formcalc::run_formcalc_within(event.script, host_event, facts, snapshot,
                                                     loops, depth, limit)
          : jx::run_xfa_within(event.script, host_event, facts, snapshot, loops, depth, limit);
  // The flag is kept in the context, so no further script starts with this context, whatever time
  // is left.
  if (outcome.timed_out)
    context_->too_long = true;
  console(outcome.console);
  for (const auto &note : outcome.notes)
    error(fmt::format("{} ({}): {}", event.som, event.activity, note));
  if (outcome.error) {
    // The effects of a failed script are dropped, including those from before the error, and the
    // pass goes on. The unexpected result is kept for failures in applying effects to the
    // document.
    error(fmt::format("{} ({}): {}", event.som, event.activity, *outcome.error));
    return outcome;
  }
  if (auto applied = apply(event, outcome); !applied)
    return std::unexpected(applied.error());
  return outcome;
}

std::expected<void, std::string> Runner::apply(const fs::ScriptEvent &event,
                                               const jx::XfaOutcome &outcome) {
  bool layout = false;
  std::map<std::pair<std::string, std::string>, std::uint32_t> counts;
  const bool click = event.activity == "click";
  // Keeps a running count for each parent and row name within this outcome. The tree is counted
  // once, so two adds to a table of 2 rows ask for 3 and then 4 without a rebuild in between. The
  // reference stays valid because std::map does not move its entries.
  const auto instance_count = [&](const InstanceSplit &split) -> std::uint32_t & {
    const auto key = std::pair(split.parent_som, split.last.name);
    const auto found = counts.find(key);
    if (found != counts.end())
      return found->second;
    std::uint32_t count = 0;
    if (const auto *parent = find_container(live(), split.parent_som))
      for (const auto &child : parent->children)
        count += child.name == split.last.name ? 1 : 0;
    return counts.emplace(key, count).first->second;
  };
  for (const auto &effect : outcome.effects) {
    // A click-only effect in another event is noted on the console and skipped; the script's other
    // effects still apply.
    if (const auto word = click_only(effect.code); word && !click) {
      console({fmt::format("{} ({}): a script may only {} when a button is clicked; ignored",
                           event.som, event.activity, *word)});
      continue;
    }
    switch (effect.code) {
    case Code::SetValue:
      set_value(effect.som, effect.text);
      break;
    case Code::Presence:
    case Code::Access: {
      auto &stored = effect.code == Code::Presence ? overrides_.presence : overrides_.access;
      auto &slot = stored[effect.som];
      // Storing the value that is already there leaves the tree and the layout alone.
      if (slot != effect.text) {
        slot = effect.text;
        overrides_changed_ = true;
        ++changes_.objects;
        tree_.reset();
        layout = true;
      }
      break;
    }
    case Code::AddInstance:
    case Code::RemoveInstance: {
      const auto split = split_instance(*form_, effect.som);
      auto &count = instance_count(split);
      if (effect.code == Code::AddInstance) {
        ++count;
        // The op asks for a total, not for one more. Adding the instance with index 4 to a table
        // of 2 rows gives max(3, 5), so 5 instances.
        data_op({fd::DataOp::Instances{split.parent_path, split.last.name,
                                       std::max(count, split.last.index + 1)}});
      } else {
        // The count is unsigned, so it is held at zero instead of wrapping round.
        count = count > 0 ? count - 1 : 0;
        auto path = split.parent_path;
        path.push_back(split.last);
        data_op({fd::DataOp::Remove{std::move(path)}});
      }
      ++changes_.rows;
      layout = true;
      break;
    }
    case Code::Message:
      alert(effect.text);
      break;
    case Code::ResetData:
      if (auto done = reset_data(effect.list); !done)
        return done;
      break;
    case Code::Print:
      context_->output.requests.push_back({folvex_js::Request::Print{}});
      break;
    case Code::Save:
      context_->output.requests.push_back({folvex_js::Request::Save{}});
      break;
    case Code::GotoUrl:
      context_->output.requests.push_back({folvex_js::Request::LaunchUrl{effect.text}});
      break;
    case Code::SetFocus: {
      // A SOM without a document field gives no focus request.
      const auto &map = field_map();
      if (const auto found = map.find(effect.som); found != map.end())
        context_->output.requests.push_back({folvex_js::Request::SetFocus{found->second}});
      break;
    }
    case Code::Beep:
      context_->output.requests.push_back({folvex_js::Request::Beep{}});
      break;
    // Nothing to do at this point: on_event, open_pass and field_pass each run the calculate
    // scripts after their own event scripts.
    case Code::Recalculate:
      break;
    case Code::Relayout:
      layout = true;
      break;
    }
  }
  // One layout serves the whole outcome, after its last effect, so a script that adds ten rows
  // does not ask for ten layouts.
  if (layout)
    return relayout();
  return {};
}

// True when the names of the target form an unbroken run in the field's SOM. With the indexes
// gone, "xfa.form.form1.Table" matches "form1[0].Table[0].Row[3].Qty[0]", and so does "Row" alone:
// a container selects the fields inside it.
bool Runner::reset(std::string_view target, std::string_view field_som) {
  std::string wanted = plain_som(trimmed_view(target));
  for (const std::string_view prefix : {"xfa.form.", "$form."})
    if (wanted.starts_with(prefix)) {
      wanted.erase(0, prefix.size());
      break;
    }
  const auto want = segments_of(wanted);
  const auto have = segments_of(plain_som(field_som));
  // An empty target matches nothing, and the size test keeps the window below within the field's
  // segments.
  if (want.empty() || want.size() > have.size())
    return false;
  for (std::size_t at = 0; at + want.size() <= have.size(); ++at)
    if (std::equal(want.begin(), want.end(), have.begin() + static_cast<std::ptrdiff_t>(at)))
      return true;
  return false;
}

std::expected<void, std::string> Runner::reset_data(const std::vector<std::string> &targets) {
  using folvex_forms::FieldKind;
  // Queued changes go into the document first; left in the queue they would be written after the
  // reset and undo it.
  if (auto flushed = flush(); !flushed)
    return flushed;
  // SOM of each field, by full name.
  std::map<std::string, std::string> som_of;
  for (const auto &[som, name] : field_map())
    som_of.emplace(name, som);
  // Without targets, names stays unset and the loop below takes the fields of all names. Targets
  // that match no field return before anything is reset.
  std::optional<std::vector<std::string>> names;
  if (!targets.empty()) {
    names.emplace();
    for (const auto &[name, som] : som_of)
      if (std::ranges::any_of(targets, [&](const auto &t) { return reset(t, som); }))
        names->push_back(name);
    if (names->empty()) {
      tree_.reset();
      return {};
    }
  }
  if (auto done = folvex_forms::reset(*doc_, names); !done)
    return std::unexpected(done.error().message());
  // The cached values date from before the reset. They are read again so that the loop can bring
  // the data in line with the fields.
  fields_.reset();
  for (const auto &[name, info] : fields()) {
    if (info.kind == FieldKind::PushButton || info.kind == FieldKind::Signature)
      continue;
    if (names && std::ranges::find(*names, name) == names->end())
      continue;
    const auto som = som_of.find(name);
    if (som == som_of.end())
      continue;
    const std::string text = info.kind == FieldKind::CheckBox
                                 ? (info.values.empty() ? std::string() : info.on_state)
                                 : joined_lines(info.values);
    auto path = fd::data_path(*form_, som->second);
    const auto held = data_ ? fd::DataNode::text_at(*data_, path) : std::nullopt;
    // A missing node counts as empty text, so a field reset to nothing does not create one.
    if (held.value_or("") == text)
      continue;
    data_op({fd::DataOp::SetText{std::move(path), text}});
    ++changes_.values;
  }
  tree_.reset();
  return {};
}

std::expected<void, std::string> Runner::calculates() {
  live();
  // Copied out first, since a run can drop the tree. The scripts run once each in tree order: a
  // later one sees the values set by earlier ones, and an earlier one is not run again.
  std::vector<fs::ScriptEvent> scripts;
  for (const auto &event : tree_->second)
    if (event.activity == "calculate")
      scripts.push_back(event);
  for (const auto &event : scripts) {
    auto ran = run(event, "");
    if (!ran)
      return std::unexpected(ran.error());
    if (!*ran || (*ran)->error || !(*ran)->result)
      continue;
    // When the script has set its own field, that value was applied in run; storing the result as
    // well would overwrite it.
    const bool assigned = std::ranges::any_of((*ran)->effects, [&](const auto &effect) {
      return effect.code == Code::SetValue && effect.som == event.som;
    });
    if (!assigned)
      set_value(event.som, *(*ran)->result);
  }
  return {};
}

std::expected<void, std::string> Runner::flush() {
  if (!ops_.empty()) {
    // The queue is emptied before the write, so a later flush does not write the same ops again.
    // Afterwards the data is read back from the document and replaces the copy that data_op
    // changed.
    auto ops = std::exchange(ops_, {});
    auto written = fd::write_data_ops(*doc_, ops, context_->datasets);
    if (!written)
      return std::unexpected(written.error().message());
    // Kept in the context and passed to the next write; when nothing comes back, the earlier one
    // stays.
    if (written->written)
      context_->datasets = written->written;
    console(std::move(written->notes));
    data_ = fs::data_of(*doc_);
    tree_.reset();
  }
  if (!pending_.empty()) {
    std::vector<folvex_forms::scripting::FieldChange> changes;
    for (auto &[name, values] : std::exchange(pending_, {})) {
      folvex_forms::scripting::FieldChange change;
      change.name = name;
      change.value = std::move(values);
      changes.push_back(std::move(change));
    }
    if (auto applied = folvex_forms::scripting::apply_changes(*doc_, changes, ""); !applied)
      return std::unexpected(applied.error().message());
    folvex_forms::scripting::NoScripts none;
    if (auto again = folvex_forms::recalculate_with(*doc_, none); !again)
      return std::unexpected(again.error().message());
    // Applying and recalculating can alter other fields too, so the values are read again on next
    // use.
    fields_.reset();
  }
  if (overrides_changed_) {
    if (auto stored = fs::set_overrides(*doc_, overrides_); !stored)
      return std::unexpected(stored.error().message());
    overrides_changed_ = false;
  }
  return {};
}

std::expected<void, std::string> Runner::relayout() {
  if (layouts_ >= max_pass_layouts) {
    // The flag puts the layout off to finish and also keeps this message from being repeated.
    if (!final_layout_) {
      final_layout_ = true;
      error(fmt::format("The form's scripts asked to lay it out again more than {} times; the "
                        "form is laid out once more when they finish",
                        max_pass_layouts));
    }
    return {};
  }
  // Past the budget no script runs any more, so the layouts asked for now would each be undone
  // by the next: the last one, at the end, is the one that counts.
  if (Clock::now() - start_ >= budget_) {
    final_layout_ = true;
    return {};
  }
  return lay_out();
}

std::expected<void, std::string> Runner::lay_out() {
  // The order matters: queued changes must be in the document before it is rendered, and fields
  // are drawn after they have been laid out. The caches go last, as they describe the fields of
  // the old layout.
  run_pass_hook("layout");
  ++layouts_;
  changes_.laid_out = true;
  if (auto flushed = flush(); !flushed)
    return flushed;
  auto report = fs::rerender(*doc_, *form_);
  if (!report)
    return std::unexpected(report.error().message());
  console(std::move(report->warnings));
  if (auto drawn = xfa_redraw(*doc_); !drawn)
    return std::unexpected(drawn.error());
  field_map_.reset();
  fields_.reset();
  tree_.reset();
  return {};
}

std::expected<Changes, std::string> Runner::finish() {
  // Goes to lay_out directly, since relayout could put it off again for the layout limit or the
  // budget.
  if (final_layout_) {
    final_layout_ = false;
    if (auto laid = lay_out(); !laid)
      return std::unexpected(laid.error());
  }
  // Without a final layout the queues may still hold changes, and this is the last point at which
  // they reach the document. After lay_out there is nothing left to write.
  if (auto flushed = flush(); !flushed)
    return std::unexpected(flushed.error());
  auto &errors = context_->output.errors;
  // These two messages are pushed directly, not through error, so they appear even when the list
  // is full. The reason is found by elimination: one script too long, then time, then the number
  // of scripts.
  if (skipped_) {
    const std::string reason =
        context_->too_long ? std::string("one ran too long")
        : ran_ < max_pass_scripts
            ? fmt::format("the scripts took more than {} seconds",
                          std::chrono::duration_cast<std::chrono::seconds>(budget_).count())
            : fmt::format("more than {} scripts ran", max_pass_scripts);
    errors.push_back(
        fmt::format("The form's scripts were stopped: {}; {} more were skipped", reason, skipped_));
  }
  if (dropped_)
    errors.push_back(fmt::format(
        "The form's scripts produced too much output; {} more messages were left out", dropped_));
  return changes_;
}

// Runs the scripts of one object for one activity, then the calculate scripts. Having no such
// script is an error here, not an empty pass.
std::expected<void, std::string> on_event(folvex_cos::document::Document &doc,
                                          const folvex_xfa::model::Template &form,
                                          std::string_view target, std::string_view activity,
                                          ScriptContext &context) {
  run_pass_hook("event");
  Runner runner(doc, form, context, event_budget);
  const auto events = runner.events_of(target, activity);
  if (events.empty())
    return std::unexpected(fmt::format("{} has no {} script", target, activity));
  for (const auto &event : events)
    if (auto ran = runner.run(event, ""); !ran)
      return std::unexpected(ran.error());
  // The calculate scripts get a budget of their own, so the time spent on the event does not count
  // against them.
  runner.restart(pass_budget);
  if (auto calculated = runner.calculates(); !calculated)
    return calculated;
  if (auto done = runner.finish(); !done)
    return std::unexpected(done.error());
  return {};
}

std::expected<Changes, std::string> open_pass(folvex_cos::document::Document &doc,
                                              const folvex_xfa::model::Template &form,
                                              ScriptContext &context) {
  run_pass_hook("open");
  Runner runner(doc, form, context, pass_budget);
  std::vector<fs::ScriptEvent> scripts;
  // Both activities go into one list and run in tree order, not all initialize scripts first.
  for (const auto &event : runner.scripts())
    if (event.activity == "initialize" || event.activity == "docReady")
      scripts.push_back(event);
  for (const auto &event : scripts)
    if (auto ran = runner.run(event, ""); !ran)
      return std::unexpected(ran.error());
  if (auto calculated = runner.calculates(); !calculated)
    return std::unexpected(calculated.error());
  return runner.finish();
}

// Takes full field names. For each one the change scripts run first, then exit, then validate. A
// name without a SOM is passed over, and the calculate scripts run even for an empty list.
std::expected<Changes, std::string> field_pass(folvex_cos::document::Document &doc,
                                               const folvex_xfa::model::Template &form,
                                               const std::vector<std::string> &changed,
                                               ScriptContext &context) {
  run_pass_hook("fields");
  Runner runner(doc, form, context, pass_budget);
  std::unordered_map<std::string, std::string> som_of;
  for (const auto &[som, name] : fs::fields_by_som(doc))
    som_of.emplace(name, som);
  for (const auto &name : changed) {
    const auto som = som_of.find(name);
    if (som == som_of.end())
      continue;
    const auto &known = runner.fields();
    const auto info = known.find(name);
    // Copied, because a script run below can empty the cache that known refers to.
    const std::string value = info == known.end() ? std::string() : joined_lines(info->second.values);
    for (const std::string_view activity : {"change", "exit"})
      for (const auto &event : runner.events_of(som->second, activity))
        if (auto ran = runner.run(event, value); !ran)
          return std::unexpected(ran.error());
    for (const auto &event : runner.events_of(som->second, "validate")) {
      auto ran = runner.run(event, value);
      if (!ran)
        return std::unexpected(ran.error());
      if (!*ran)
        continue;
      const auto &result = (*ran)->result;
      // A true result or the text "true" or "1" passes; an error or a missing result counts as not
      // valid. A failed check raises an alert and leaves the value in place, and a blank value
      // raises none.
      const bool passed = !(*ran)->error && ((*ran)->bool_result.value_or(false) ||
                                            (result && (*result == "true" || *result == "1")));
      if (!passed && !trimmed_view(value).empty())
        runner.notify(event.message ? *event.message
                                    : fmt::format("{}: the value is not valid", name));
    }
  }
  if (auto calculated = runner.calculates(); !calculated)
    return std::unexpected(calculated.error());
  return runner.finish();
}

namespace {

void collect_changed(const Edit &edit, std::vector<std::string> &names, bool &found, int depth) {
  if (const auto *fill = std::get_if<edits::FillField>(&edit.value)) {
    names.push_back(fill->name);
    found = true;
  } else if (std::holds_alternative<edits::ClearForm>(edit.value)) {
    // Clearing the form names no field but is still a change: changed_fields then returns an empty
    // list and not nullopt, and field_pass given that list runs the calculate scripts.
    found = true;
  } else if (const auto *batch = std::get_if<edits::Batch>(&edit.value);
             batch && depth < max_container_depth) {
    for (const auto &inner : batch->edits)
      collect_changed(inner, names, found, depth + 1);
  }
}

} // namespace

void set_pass_hook_for_testing(PassHook hook) { pass_hook.store(hook); }

void run_pass_hook(std::string_view step) {
  // Loaded once, so the pointer tested is the one called even if another thread replaces it in
  // between.
  if (const PassHook hook = pass_hook.load())
    hook(step);
}

std::optional<std::vector<std::string>> changed_fields(const Edit &edit) {
  std::vector<std::string> names;
  bool found = false;
  collect_changed(edit, names, found, 0);
  if (!found)
    return std::nullopt;
  return names;
}

namespace {

bool carries_click(const folvex_cos::document::Document &doc, folvex_cos::object::ObjRef ref) {
  const auto object = doc.get(ref.num);
  const auto *dict = object ? object->dict_or_stream_dict() : nullptr;
  const auto *flag = dict ? dict->get("QvXfaClick") : nullptr;
  return flag && flag->as_bool().value_or(false);
}

} // namespace

void mark_script_buttons(const folvex_cos::document::Document &doc,
                         std::vector<folvex_forms::Field> &fields) {
  for (auto &field : fields) {
    // A button that already has an action keeps it. The mark may sit on the field or on one of its
    // widgets, and the first one found ends the search.
    if (field.kind != folvex_forms::FieldKind::PushButton || field.button)
      continue;
    bool marked = carries_click(doc, field.id);
    for (std::size_t i = 0; !marked && i < field.widgets.size(); ++i)
      marked = carries_click(doc, field.widgets[i].id);
    if (marked)
      field.button = folvex_forms::af::ButtonAction{folvex_forms::af::ButtonAction::JavaScript{}};
  }
}

std::optional<std::string> click_target(const folvex_cos::document::Document &doc,
                                        const folvex_xfa::model::Template &form,
                                        std::string_view field) {
  std::optional<std::string> som;
  for (const auto &[candidate, name] : fs::fields_by_som(doc))
    if (name == field && (!som || candidate < *som))
      som = candidate;
  if (!som)
    return std::nullopt;
  // Built with the document's own data and overrides, so the events found are those of the form in
  // its present state.
  const auto data = fs::data_of(doc);
  const auto tree = fs::form_tree(form, data ? &*data : nullptr, fs::overrides(doc));
  for (const auto &event : tree.events)
    if (event.som == *som && event.activity == "click")
      return som;
  return std::nullopt;
}

OpenPass open_pass(const folvex_cos::document::Document &doc, std::uint64_t page_count,
                   bool javascript_off) {
  OpenPass out;
  auto form = fs::template_of(doc);
  if (!form || !fs::has_scripts(*form))
    return out;
  auto kept = std::make_shared<const folvex_xfa::model::Template>(std::move(*form));
  // The template is handed back even when scripts are off; it is withdrawn below if a script ran
  // too long.
  out.kept = kept;
  if (javascript_off)
    return out;
  // The scripts work on a clone, so a failure halfway leaves doc as it was.
  auto copy = doc.clone();
  ScriptContext context;
  context.page_count = page_count;
  auto ran = crash_guard([&] { return open_pass(copy, *kept, context); });
  // Taken before the result is looked at, so messages gathered before a failure are still handed
  // back.
  out.output = std::move(context.output);
  out.too_long = context.too_long;
  if (out.too_long)
    out.kept.reset();
  // There are two layers: the outer result fails when crash_guard caught something, the inner one
  // when the pass itself returned an error.
  if (!ran || !*ran) {
    const std::string why =
        ran ? ran->error() : fmt::format("its scripts failed unexpectedly ({})", ran.error());
    out.output.errors.push_back(fmt::format("The form's scripts could not run: {}", why));
    return out;
  }
  const Changes &counts = **ran;
  if (counts.values || counts.rows || counts.objects)
    out.note = fmt::format(
        "This form's scripts changed it on opening ({}); saving keeps those changes",
        counts.describe());
  // The edits are compared entry by entry because the counts are not enough: a script that just
  // asks for a new layout can change the document with all three at zero.
  const bool changed =
      copy.edits.size() != doc.edits.size() ||
      !std::equal(copy.edits.begin(), copy.edits.end(), doc.edits.begin(),
                  [](const auto &a, const auto &b) {
                    return a.first == b.first && a.second.kind == b.second.kind &&
                           a.second.object == b.second.object;
                  });
  if (changed)
    out.changed = std::move(copy);
  return out;
}

} // namespace folvex_engine::xfa
