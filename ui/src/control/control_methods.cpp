// The automation methods: each request's name and params become an immediate reply, a reply
// after some frames (injected input must first reach the widgets and be drawn), or a
// screenshot. Parameter errors are found before anything is injected or asked of the app.
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_tree.h"
#include "folvex/ui/app.h"
#include "folvex/ui/control/control_channel.h"
#include "folvex/ui/docking/command.h"
#include "control/control_params.h"

namespace folvex_ui::control {

namespace w = folvex_platform::window;

namespace {

// Errors and successes both leave through here, since Reply holds either a value or an error text.
// The outcome's kind keeps its default, so nothing waits for a frame.
Outcome reply(Reply r) {
  Outcome out;
  out.reply = std::move(r);
  return out;
}
Outcome fail(std::string text) { return reply(std::unexpected(std::move(text))); }
// The answer is fixed here, before any of the awaited frames has run. It can therefore only repeat
// what was asked for, not what the widgets made of it; a client that wants the effect has to look
// again, for example with ui.inspect.
Outcome after(std::uint32_t frames, json::Value value) {
  Outcome out;
  out.kind = Outcome::Kind::WaitInput;
  out.passes = frames;
  out.reply = std::move(value);
  return out;
}

// Ids travel as decimal text, so a client that reads JSON numbers as floating point cannot round
// one and then send back a different id.
json::Value id_text(w::WidgetId id) { return json::Value(std::to_string(id)); }
// Lives as long as the program, because param hands out references to it.
const json::Value null_value;

// A missing key and an explicit null look the same to the caller. Code that must tell them apart,
// such as the id in click or the value in ui.set, calls params.find itself.
const json::Value& param(const json::Value& params, std::string_view key) {
  const json::Value* v = params.find(key);
  return v ? *v : null_value;
}

// These names are what clients see and what the role filter of inspect is compared with, so
// changing one changes the protocol. ScrollArea goes out as "ScrollView", and a filter has to use
// that spelling, in upper or lower case.
std::string_view role_name(w::Role role) {
  switch (role) {
    case w::Role::Unknown: return "Unknown";
    case w::Role::Window: return "Window";
    case w::Role::Button: return "Button";
    case w::Role::CheckBox: return "CheckBox";
    case w::Role::TextInput: return "TextInput";
    case w::Role::PasswordInput: return "PasswordInput";
    case w::Role::Label: return "Label";
    case w::Role::Slider: return "Slider";
    case w::Role::Tab: return "Tab";
    case w::Role::MenuItem: return "MenuItem";
    case w::Role::Group: return "Group";
    case w::Role::ScrollArea: return "ScrollView";
    case w::Role::Splitter: return "Splitter";
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return "Unknown";
}

// Only A to Z change. The bytes of other UTF-8 characters pass through untouched, so the text
// stays valid, but "É" and "é" remain different in a search.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The text a node shows as its value; never a password field's (the tree leaves it out too).
std::optional<std::string> value_text(const w::WidgetNode& node) {
  // entry and the query filter of inspect both get their value from here, so this one return keeps
  // a password out of the listing and also stops a query from confirming its content by matching.
  if (node.role == w::Role::PasswordInput) return std::nullopt;
  // An empty text field yields an empty string, not nullopt, so its entry still has a "value" key.
  if (node.role == w::Role::TextInput) return node.text;
  if (node.value) return fmt::format("{}", node.value->value);
  return std::nullopt;
}

// Builds the JSON object for one widget. Keys with nothing to say (label, value, hover, focused)
// are left out instead of being sent as null, so a client has to test for their presence.
json::Value entry(const w::WidgetNode& node, int depth, bool focused) {
  json::Object e;
  e["id"] = id_text(node.id);
  e["role"] = json::Value(role_name(node.role));
  e["depth"] = json::Value(depth);
  e["enabled"] = json::Value(!node.states.disabled);
  e["clickable"] = json::Value((node.actions & w::action_bit(w::AccessAction::Click)) != 0);
  e["focusable"] = json::Value((node.actions & w::action_bit(w::AccessAction::Focus)) != 0);
  if (!node.label.empty()) e["label"] = json::Value(node.label);
  if (auto v = value_text(node)) e["value"] = json::Value(std::move(*v));
  // Buttons and tabs carry their hover text, menu items their shortcut, where text fields carry
  // their content.
  const bool field = node.role == w::Role::TextInput || node.role == w::Role::PasswordInput;
  // The password role counts as a field here as well; without it, any text on such a node would go
  // out under "hover".
  if (!field && !node.text.empty())
    e[node.role == w::Role::MenuItem ? "shortcut" : "hover"] = json::Value(node.text);
  // Two corners, not a position and a size: a widget at (10, 20) that is 100 wide and 30 high
  // gives [10, 20, 110, 50].
  e["rect"] = json::Value(json::Array{number(node.rect.min.x), number(node.rect.min.y),
                                      number(node.rect.max.x), number(node.rect.max.y)});
  // The state goes out as the text "true" or "false", unlike "enabled" or "selected", which are
  // JSON booleans.
  if (node.role == w::Role::CheckBox)
    e["toggled"] = json::Value(node.states.toggled ? "true" : "false");
  // Tabs and menu items report the state either way; for other roles the key appears only when it
  // is true.
  if (node.role == w::Role::Tab || node.role == w::Role::MenuItem)
    e["selected"] = json::Value(node.states.selected);
  else if (node.states.selected)
    e["selected"] = json::Value(true);  // a chosen row of a list
  if (focused) e["focused"] = json::Value(true);
  return json::Value(std::move(e));
}

// Lists the recorded widgets in tree order, parents before their children. The filters are
// combined, so a widget has to pass each one given. A filter of the wrong type is ignored, not
// refused: "focused": "yes" filters nothing.
Outcome inspect(Shared& shared, const json::Value& params) {
  std::optional<std::string> query, role;
  std::optional<bool> focused;
  std::size_t limit = 500;
  if (params.object()) {
    if (const auto* q = param(params, "query").string()) query = lower_ascii(*q);
    if (const auto* r = param(params, "role").string()) role = lower_ascii(*r);
    if (const auto* f = param(params, "focused").boolean()) focused = *f;
    const json::Value& l = param(params, "limit");
    // An integer may be held as signed or unsigned, so both forms are read. A negative limit
    // leaves the default of 500, and 0 lists nothing but still counts the matches.
    if (const auto* i = l.integer(); i && *i >= 0) limit = static_cast<std::size_t>(*i);
    if (const auto* u = l.unsigned_integer()) limit = static_cast<std::size_t>(*u);
  }
  // Held until the reply is built, because snap is a reference into the shared state and the walk
  // reads it throughout.
  std::lock_guard lock(shared.mutex);
  if (shared.poisoned) return reply(json::Value(json::Object{{"widgets", json::Array{}}}));
  const Snapshot& snap = shared.snapshot;
  std::size_t count = 0;
  json::Array widgets;
  if (snap.has_root) {
    // Children by parent, in recording order; a node whose parent is not a recorded node
    // hangs from the root.
    std::map<w::WidgetId, std::vector<w::WidgetId>> children;
    std::vector<w::WidgetId> top;
    for (const w::WidgetId id : snap.order) {
      // Every id in order must have a node: at throws if one is absent.
      const auto& node = snap.nodes.at(id);
      // A node that names itself as parent goes to the top level too; as its own child it would
      // never be reached from there.
      if (node.parent != id && snap.nodes.contains(node.parent))
        children[node.parent].push_back(id);
      else
        top.push_back(id);
    }
    // An id recorded twice in order is also queued twice, and this set lets only its first visit
    // through. It also ends the recursion should a walk come back to a node.
    std::set<w::WidgetId> seen;
    std::function<void(w::WidgetId, int)> walk = [&](w::WidgetId id, int depth) {
      if (!seen.insert(id).second) return;
      const auto found = snap.nodes.find(id);
      if (found == snap.nodes.end()) return;
      const w::WidgetNode& node = found->second;
      const bool is_focused = snap.focus == id;
      bool pass = true;
      if (role && lower_ascii(role_name(node.role)) != *role) pass = false;
      if (pass && query) {
        // Label and value are joined by a space, so a query may span them: label "Width" with
        // value "320" becomes "width 320 " and is found by "width 320". An empty query matches
        // every widget.
        const std::string text =
            lower_ascii(node.label + " " + value_text(node).value_or("") + " ");
        if (text.find(*query) == std::string::npos) pass = false;
      }
      if (pass && focused && *focused != is_focused) pass = false;
      if (pass) {
        // Counting goes on after the list is full, so the client learns the real total: 700
        // matches under a limit of 500 give count 700, 500 entries and truncated true.
        ++count;
        if (widgets.size() < limit) widgets.push_back(entry(node, depth, is_focused));
      }
      // Children are visited even when their parent failed the filters. The depth is therefore the
      // place in the whole tree, and a listed widget may have no listed parent.
      if (auto c = children.find(id); c != children.end())
        for (const w::WidgetId child : c->second) walk(child, depth + 1);
    };
    for (const w::WidgetId id : top) walk(id, 1);
  }
  const bool truncated = count > widgets.size();
  return reply(json::Value(json::Object{{"count", json::Value(static_cast<std::uint64_t>(count))},
                                        {"truncated", json::Value(truncated)},
                                        {"widgets", json::Value(std::move(widgets))}}));
}

// Clicks either at a position or on a widget. Numeric x and y win over id and label, and that way
// never looks at the snapshot: whatever lies under the pointer gets the click.
Outcome click(Shared& shared, const json::Value& params) {
  const json::Value& x = param(params, "x");
  const json::Value& y = param(params, "y");
  if (x.is_number() && y.is_number()) {
    const auto button = pointer_button(params, "ui.click");
    if (!button) return fail(button.error());
    const w::Vec2 at{static_cast<float>(x.number()), static_cast<float>(y.number())};
    // "count" 2 or 3: a double or triple click, its presses in successive frames.
    std::uint64_t count = 1;
    const json::Value& n = param(params, "count");
    if (const auto* u = n.unsigned_integer()) count = *u;
    if (const auto* i = n.integer(); i && *i > 0) count = static_cast<std::uint64_t>(*i);
    if (!n.is_null() && (count < 1 || count > 3)) return fail("ui.click: count must be 1, 2 or 3");
    // The move comes first, in a batch of its own, so the pointer is already at the spot when the
    // button goes down. A count of 2 makes five batches: move, down, up, down, up.
    std::vector<std::vector<w::InputEvent>> batches{{w::InputEvent::pointer_moved(at)}};
    for (std::uint64_t k = 0; k < count; ++k) {
      batches.push_back({w::InputEvent::pointer_button(at, *button, true)});
      batches.push_back({w::InputEvent::pointer_button(at, *button, false)});
    }
    const auto frames = inject(shared, std::move(batches));
    return after(frames, json::Value(json::Object{
                             {"clicked", json::Value(json::Array{number(x.number()),
                                                                 number(y.number())})}}));
  }
  w::WidgetId id = 0;
  std::string label;
  bool has_label = false;
  {
    // The lock covers only the lookup and ends before inject is called. The label is copied out
    // for the reply, since nothing in the snapshot may be read after that.
    std::lock_guard lock(shared.mutex);
    if (shared.poisoned) return fail("control state poisoned");
    const Snapshot& snap = shared.snapshot;
    // With both id and label given, the id decides and the label is not read; ui.focus refuses
    // that pair.
    if (const json::Value* given = params.find("id")) {
      const auto parsed = widget_id(*given);
      if (!parsed) return fail("ui.click: id must be a widget id from ui.inspect");
      id = *parsed;
    } else if (const auto* wanted = param(params, "label").string()) {
      const auto found = click_lookup(snap, *wanted);
      if (found.empty())
        return fail(fmt::format(
            "ui.click: no enabled clickable widget labelled {} (try ui.inspect with query)",
            in_quotes(*wanted)));
      // A label shared by several widgets is refused with their number, because picking the first
      // would click an arbitrary one.
      if (found.size() > 1)
        return fail(fmt::format("ui.click: {} widgets are labelled {}; click one by id",
                                found.size(), in_quotes(*wanted)));
      id = found.front();
    } else {
      return fail("ui.click: pass id, label, or x and y");
    }
    // An id may come from an earlier ui.inspect, and its widget may have gone since, so it is
    // looked up in the current snapshot.
    const auto node = snap.nodes.find(id);
    if (node == snap.nodes.end())
      return fail(fmt::format("ui.click: no widget with id {} on screen (run ui.inspect again)", id));
    has_label = !node->second.label.empty();
    label = node->second.label;
    if (node->second.states.disabled)
      return fail(fmt::format("ui.click: widget {} ({}) is disabled", id,
                              has_label ? label : std::string("unlabelled")));
  }
  // The event names the widget by id and carries no position, so this path needs no pointer move
  // and no press and release pair.
  const auto frames = inject(shared, {{w::InputEvent::access(id, w::AccessAction::Click)}});
  return after(frames, json::Value(json::Object{
                           {"clicked", id_text(id)},
                           {"label", has_label ? json::Value(label) : json::Value(nullptr)}}));
}

Outcome focus(Shared& shared, const json::Value& params) {
  if (auto ok = only_params(params, "ui.focus", {"id", "label"}); !ok) return fail(ok.error());
  w::WidgetId id = 0;
  {
    std::lock_guard lock(shared.mutex);
    if (shared.poisoned) return fail("control state poisoned");
    const Snapshot& snap = shared.snapshot;
    const json::Value* given = params.find("id");
    const json::Value* label = params.find("label");
    // Past this check, a missing id means that label exists and is a string; the two dereferences
    // of label->string() below depend on it.
    if ((given && label) || (!given && !(label && label->string())))
      return fail("ui.focus: pass exactly one widget id or label");
    if (given) {
      const auto parsed = widget_id(*given);
      if (!parsed) return fail("ui.focus: id must be a widget id from ui.inspect");
      id = *parsed;
    } else {
      const auto found = focus_lookup(snap, *label->string());
      if (found.empty())
        return fail(fmt::format("ui.focus: no enabled focusable widget labelled {}",
                                in_quotes(*label->string())));
      if (found.size() > 1)
        return fail(fmt::format("ui.focus: {} widgets are labelled {}; use a widget id",
                                found.size(), in_quotes(*label->string())));
      id = found.front();
    }
    const auto node = snap.nodes.find(id);
    if (node == snap.nodes.end())
      return fail(fmt::format("ui.focus: no widget with id {} on screen (run ui.inspect again)", id));
    // This matters for a widget given by id, which may be of any kind and state.
    if (node->second.states.disabled ||
        !(node->second.actions & w::action_bit(w::AccessAction::Focus)))
      return fail(fmt::format("ui.focus: widget {} is disabled or not focusable", id));
  }
  const auto frames = inject(shared, {{w::InputEvent::access(id, w::AccessAction::Focus)}});
  return after(frames, json::Value(json::Object{{"focus_requested", id_text(id)}}));
}

// Both bounds are allowed: 320 passes and 319.5 does not. A missing or non-numeric value becomes
// NaN and fails the same test, so one message covers all cases.
Read<float> size_param(const json::Value& params, std::string_view key) {
  const json::Value& v = param(params, key);
  const double d = v.is_number() ? v.number() : NAN;
  if (!(std::isfinite(d) && d >= 320 && d <= 8192))
    return std::unexpected(
        fmt::format("ui.resize: {} must be between 320 and 8192 logical points", key));
  return static_cast<float>(d);
}

Read<float> coordinate(const json::Value& params, std::string_view key) {
  const json::Value& v = param(params, key);
  // The test follows the conversion to float, so 1e39, finite as a double but beyond the range of
  // a float, is refused as well.
  const float f = v.is_number() ? static_cast<float>(v.number()) : NAN;
  if (!std::isfinite(f))
    return std::unexpected(fmt::format("ui.move: {} must be a finite coordinate in points", key));
  return f;
}

Read<w::Vec2> point(const json::Value& params, std::string_view key) {
  const std::string error = fmt::format("ui.drag: {} must be [x, y] in points", key);
  const json::Value* v = params.object() ? params.find(key) : nullptr;
  if (!v || !v->array()) return std::unexpected(error);
  std::vector<float> numbers;
  // Elements that are not numbers are skipped and exactly two numbers must remain, so [10] and [1,
  // 2, 3] both fail.
  for (const json::Value& e : *v->array())
    if (e.is_number()) numbers.push_back(static_cast<float>(e.number()));
  if (numbers.size() != 2) return std::unexpected(error);
  return w::Vec2{numbers[0], numbers[1]};
}

// The modifiers still held once `key` is up: a modifier key takes its own modifier with it.
w::Modifiers without(w::Modifiers held, w::Key key) {
  // Each key clears two flags, the same pairs that modifier_keys reads. The two functions must
  // agree: a flag left behind here would be reported as held after its key went up. Key::None
  // clears nothing.
  if (key == w::Key::Ctrl) held.ctrl = held.command = false;
  if (key == w::Key::Shift) held.shift = false;
  if (key == w::Key::Alt) held.alt = held.option = false;
  if (key == w::Key::Super) held.super = held.control = false;
  return held;
}

// The keys of the held modifiers, in the order a hand presses them; `pressed` is left out (a
// modifier key sent with its own modifier is pressed once).
std::vector<w::Key> modifier_keys(const w::Modifiers& held, w::Key pressed) {
  std::vector<w::Key> keys;
  if (held.ctrl || held.command) keys.push_back(w::Key::Ctrl);
  if (held.shift) keys.push_back(w::Key::Shift);
  if (held.alt || held.option) keys.push_back(w::Key::Alt);
  if (held.super || held.control) keys.push_back(w::Key::Super);
  // With Key::None nothing is removed, which is what drag relies on.
  std::erase(keys, pressed);
  return keys;
}

// Input with modifiers is wrapped as a hand makes it: the modifiers' own keys go down before
// (at the start of `first`) and up after (at the end of `last`, in reverse order, each release
// reporting what is still held). The toolkit takes the modifier state from every key event,
// so without the releases it stays held and, with Ctrl held, the next typed text is dropped.
void hold_modifiers(const w::Modifiers& held, std::vector<w::InputEvent>& first,
                    std::vector<w::InputEvent>& last, w::Key pressed = w::Key::None) {
  const std::vector<w::Key> keys = modifier_keys(held, pressed);
  if (keys.empty()) return;
  std::vector<w::InputEvent> presses;
  // Each press reports the full set of modifiers, including those whose key comes later in the
  // list; only the releases count down.
  for (const w::Key key : keys) presses.push_back(w::InputEvent::key_event(key, true, held));
  first.insert(first.begin(), presses.begin(), presses.end());
  // The main key is up before the modifiers are released, so its own flag goes first. For Ctrl
  // sent with ctrl and shift, only Shift is wrapped, and its release reports nothing held;
  // starting from held, it would still report Ctrl.
  w::Modifiers left = without(held, pressed);
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    left = without(left, *key);
    last.push_back(w::InputEvent::key_event(*key, false, left));
  }
}

}  // namespace

// Turns a drag into batches: a move to the start, the press, the steps and the release. With the
// defaults that is 1 + 1 + 8 + 1 = 11 batches. All parameters are read before the first batch is
// built.
Outcome drag(Shared& shared, const json::Value& params) {
  const auto from = point(params, "from");
  if (!from) return fail(from.error());
  const auto to = point(params, "to");
  if (!to) return fail(to.error());
  std::uint32_t steps = 8;
  const json::Value& s = param(params, "steps");
  std::optional<std::uint64_t> k;
  if (const auto* i = s.integer(); i && *i >= 0) k = static_cast<std::uint64_t>(*i);
  if (const auto* u = s.unsigned_integer()) k = *u;
  // 0 becomes 1, which keeps the division by steps below valid and gives at least one move, and
  // 500 becomes 200. The cap is applied before the narrowing, so a huge number cannot wrap round
  // to a small one.
  if (k) steps = *k == 0 ? 1 : static_cast<std::uint32_t>(std::min<std::uint64_t>(*k, 200));
  const auto held = modifiers(params.find("modifiers"), "ui.drag");
  if (!held) return fail(held.error());
  const auto button = pointer_button(params, "ui.drag");
  if (!button) return fail(button.error());
  // "press": false continues a drag whose button is already down; "release": false leaves it
  // down, so that what a drag shows on its way can be looked at (or a key pressed) before the
  // drag that finishes it.
  const auto flag = [&](const char* name) {
    // Only an explicit false turns a flag off; a missing value or one of another type counts as
    // true.
    const bool* b = param(params, name).boolean();
    return !b || *b;
  };
  const bool press = flag("press"), release = flag("release");
  std::vector<std::vector<w::InputEvent>> batches;
  // Sent even when press is false, so a continued drag first takes the pointer to its own "from".
  // Giving the point where the previous part ended avoids a jump.
  batches.push_back({w::InputEvent::pointer_moved(*from)});
  if (press) batches.push_back({w::InputEvent::pointer_button(*from, *button, true, *held)});
  for (std::uint32_t i = 1; i <= steps; ++i) {
    // Starts at i = 1 because the pointer is already at the start. From x 100 to 200 in 4 steps it
    // visits 125, 150, 175 and 200.
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    batches.push_back({w::InputEvent::pointer_moved(
        {from->x + (to->x - from->x) * t, from->y + (to->y - from->y) * t})});
  }
  if (release) batches.push_back({w::InputEvent::pointer_button(*to, *button, false, *held)});
  // The modifier keys go up at the end of this call even if the button stays down, so each part of
  // a drag split over several requests has to name its modifiers again.
  hold_modifiers(*held, batches.front(), batches.back());
  const auto frames = inject(shared, std::move(batches));
  return after(frames,
               json::Value(json::Object{
                   {"dragged", json::Value(json::Array{
                                   json::Value(json::Array{number(from->x), number(from->y)}),
                                   json::Value(json::Array{number(to->x), number(to->y)})})}}));
}

// Picks the method by exact name. Branches that refuse unknown keys or pass the params on whole
// use given; the others use params, which is always an object.
Outcome handle_method(Shared& shared, Host& host, FolvexApp& app, w::Frame& frame,
                      const std::string& method, const json::Value& given) {
  // Params that are not an object count as none, except where a method checks them strictly.
  const json::Value none = json::Value(json::Object{});
  const json::Value& params = given.object() ? given : none;
  if (method == "ui.state") {
    json::Value state = host.state();
    const w::FrameInput& input = frame.input();
    // The window's size and scale are added to the host's own state, replacing any "window" entry
    // there; a state that is not an object is returned unchanged.
    if (json::Object* object = state.object())
      (*object)["window"] = json::Value(json::Object{
          {"height", number(input.inner_rect.height())},
          {"pixels_per_point", number(input.pixels_per_point)},
          {"width", number(input.inner_rect.width())}});
    return reply(std::move(state));
  }
  if (method == "ui.inspect") return inspect(shared, params);
  if (method == "ui.click") return click(shared, params);
  if (method == "ui.focus") return focus(shared, given);
  if (method == "ui.resize") {
    if (auto ok = only_params(given, "ui.resize", {"width", "height"}); !ok)
      return fail(ok.error());
    const auto width = size_param(given, "width");
    if (!width) return fail(width.error());
    const auto height = size_param(given, "height");
    if (!height) return fail(height.error());
    // Sent only once both sizes have passed, so a bad height cannot leave the width changed. No
    // input is injected here, so the wait is a fixed two frames, and the redraw asks for a frame
    // even when the app is idle.
    frame.send(w::ViewportCommand::inner_size({*width, *height}));
    frame.request_redraw();
    return after(2, json::Value(json::Object{
                        {"requested", json::Value(json::Array{number(*width), number(*height)})}}));
  }
  if (method == "ui.quit") {
    if (auto ok = only_params(given, "ui.quit", {}); !ok) return fail(ok.error());
    // The two reply fields are always opposites: a false result means the host did not go ahead
    // and a confirmation is needed.
    const bool quitting = host.quit(frame);
    return reply(json::Value(json::Object{{"needs_confirmation", json::Value(!quitting)},
                                          {"quitting", json::Value(quitting)}}));
  }
  if (method == "ui.move") {
    const auto x = coordinate(params, "x");
    if (!x) return fail(x.error());
    const auto y = coordinate(params, "y");
    if (!y) return fail(y.error());
    const auto frames = inject(shared, {{w::InputEvent::pointer_moved({*x, *y})}});
    return after(frames, json::Value(json::Object{
                             {"moved", json::Value(json::Array{number(*x), number(*y)})}}));
  }
  if (method == "ui.drag") return drag(shared, params);
  if (method == "ui.type") {
    const auto text = required_string(params, "ui.type", "text");
    if (!text) return fail(text.error());
    // The event has no target, so a client chooses the field beforehand, for example with
    // ui.focus. "typed" says that the text was sent, not that a widget took it.
    const auto frames = inject(shared, {{w::InputEvent::text_input(*text)}});
    return after(frames, json::Value(json::Object{{"typed", json::Value(true)}}));
  }
  if (method == "ui.key") {
    const auto name = required_string(params, "ui.key", "key");
    if (!name) return fail(name.error());
    const auto key = key_named(*name);
    if (!key)
      return fail(fmt::format("ui.key: unknown key {} (key names such as A, Enter, Escape, "
                              "ArrowDown, F5, …)",
                              in_quotes(*name)));
    const auto held = modifiers(params.find("modifiers"), "ui.key");
    if (!held) return fail(held.error());
    std::vector<w::InputEvent> press{w::InputEvent::key_event(*key, true, *held)};
    std::vector<w::InputEvent> release{w::InputEvent::key_event(*key, false, without(*held, *key))};
    // For A with ctrl and shift, press becomes Ctrl down, Shift down, A down, and release becomes
    // A up, Shift up with Ctrl still held, Ctrl up with nothing held. The two lists go in as
    // separate batches.
    hold_modifiers(*held, press, release, *key);
    const auto frames = inject(shared, {std::move(press), std::move(release)});
    return after(frames, json::Value(json::Object{{"key", json::Value(*name)}}));
  }
  if (method == "ui.command") {
    const auto id = required_string(params, "ui.command", "id");
    if (!id) return fail(id.error());
    // Docking is reachable as a command too. Its arguments come from a nested "params" if there is
    // one, otherwise from the request's own params, and the false means that this route never asks
    // for a reset.
    if (*id == "ui.dock") {
      const json::Value* inner = params.find("params");
      auto result = docking::command(app.panels, app.workspace, false, inner ? *inner : params);
      if (!result) return fail(result.error().message());
      return reply(std::move(*result));
    }
    return reply(host.command(*id));
  }
  if (method == "ui.commands") return reply(host.commands());
  if (method == "ui.set") {
    const json::Value* value = params.find("value");
    if (!value) return fail("ui.set: missing parameter value");
    // The host takes text. A string is passed without quotes and anything else as its JSON form:
    // true becomes "true", 12 becomes "12", and an explicit null becomes "null" instead of
    // counting as missing.
    const std::string text = value->string() ? *value->string() : json::write(*value);
    const auto key = required_string(params, "ui.set", "key");
    if (!key) return fail(key.error());
    return reply(host.set(*key, text));
  }
  if (method == "ui.open") {
    const auto path = required_string(params, "ui.open", "path");
    if (!path) return fail(path.error());
    // The file interface stops at a NUL and would open a shorter path.
    if (path->find('\0') != std::string::npos) return fail("ui.open: path holds a NUL character");
    return reply(host.open(*path));
  }
  if (method == "ui.screenshot") {
    Outcome out;
    out.kind = Outcome::Kind::Screenshot;
    // A null region counts as none given and leaves out.region unset, while a malformed one fails
    // the request and no screenshot is taken.
    if (const json::Value* region = params.find("region"); region && !region->is_null()) {
      const auto rect = rect_param(*region);
      if (!rect) return fail(rect.error());
      out.region = *rect;
    }
    // The window reads this frame back once it is drawn; no further frame is needed.
    return out;
  }
  if (method == "ui.dock" || method == "ui.dock.reset") {
    auto result = docking::command(app.panels, app.workspace, method == "ui.dock.reset", given);
    if (!result) return fail(result.error().message());
    return reply(std::move(*result));
  }
  // The names are plain text, separate from the branches above, so a new method appears in this
  // message only if it is added by hand.
  return fail(fmt::format(
      "unknown method {} (ui.state, ui.inspect, ui.click, ui.focus, ui.resize, ui.quit, ui.move, "
      "ui.drag, ui.type, ui.key, ui.command, ui.commands, ui.set, ui.open, ui.screenshot)",
      in_quotes(method)));
}

}  // namespace folvex_ui::control
