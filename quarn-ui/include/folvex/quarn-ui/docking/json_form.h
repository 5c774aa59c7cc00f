/*
 * Turns the docking model into json::Value trees and back, as templates over the panel type. The
 * writers build values bottom-up and have no error path, while the readers return Read<T> and hand
 * the first error outward by moving it up through each caller. Both directions meet in the name
 * tables, where a position in the table is the enumerator's value or the variant's index. A
 * structure reader fills a default-constructed local through a list of Field entries, whose
 * closures refer to that local's members, and returns it only once the whole list has succeeded.
 */
#pragma once
// The docking model's JSON form: enumerations externally tagged, structures as objects with keys
// in ascending order (or, on reading, arrays of their fields), 32-bit floats widened to doubles.
// The panel type supplies its names through PanelNames<P>, in the order of its values.
#include <array>

#include "folvex/quarn-ui/docking/json_reader.h"
#include "folvex/quarn-ui/docking/model.h"

namespace quarn_ui::docking::json_form {

using namespace quarn_ui::docking::model;

// Specialised by each panel type: `static constexpr std::array<std::string_view, N> names`, the
// name of each value in value order.
template <class P>
struct PanelNames;

// Position in each table is the numeric value of the enumerator, used as an index when writing and
// cast back when reading. Zone value 3 is written as "Top", and "Top" is found at index 3 and
// becomes static_cast<Zone>(3). Reordering a table or its enumeration alone would silently change
// meanings.
inline constexpr std::array<std::string_view, 2> axis_names{"Horizontal", "Vertical"};
inline constexpr std::array<std::string_view, 5> zone_names{"Center", "Left", "Right", "Top",
                                                            "Bottom"};
// Follows the values of SplitSize::Kind, since write_split_size indexes with the kind and
// read_split_size casts the index back to it.
inline constexpr std::array<std::string_view, 3> size_names{"Ratio", "FixedFirst", "FixedSecond"};
// Consulted for reading only: write_placement spells the same two tags as literals, so a renamed
// tag has to change in both places. read_placement takes index 0 as the tab case.
inline constexpr std::array<std::string_view, 2> placement_names{"Tab", "Split"};
// read_node branches on these positions: 0 is a split, 1 is tabs, and what remains is a stack.
// write_node repeats the names as literals, so they must stay equal.
inline constexpr std::array<std::string_view, 3> node_names{"Split", "Tabs", "Stack"};
// Must keep the order of the alternatives in Action's variant, because write_action looks the name
// up by `v.index()`. The case numbers in read_action count along the same list, so "ResizeSplit"
// at position 7 is read by case 7.
inline constexpr std::array<std::string_view, 10> action_names{
    "Move",         "Float",       "Close",        "Activate",     "Open",
    "OpenAt",       "MoveFloating", "ResizeSplit", "SetStackOpen", "ResizeStack"};

// ---- writing ----

inline json::Value tagged(std::string_view name, json::Value value) {
  // An object with exactly one member, whose key is the tag: tagged("Ratio", number(0.5f)) gives
  // {"Ratio": 0.5}.
  json::Object o;
  o.emplace(std::string(name), std::move(value));
  return json::Value(std::move(o));
}
// Widening a float to a double is exact, so 0.1f is carried as roughly 0.100000001490116 and not
// as 0.1.
inline json::Value number(float f) { return json::Value(static_cast<double>(f)); }
// An absent number becomes a default-constructed Value, the null that into_optional turns back
// into an empty optional.
inline json::Value number_or_null(const std::optional<float>& f) {
  return f ? number(*f) : json::Value();
}
inline json::Value write_rect(const WindowRect& r) {
  // The numbers have no keys, so their order is the format: read_rect takes x, y, width and height
  // from the same four positions.
  return json::Value(json::Array{number(r.x), number(r.y), number(r.width), number(r.height)});
}
inline json::Value write_split_size(const SplitSize& s) {
  // The tag says how the one number is to be understood, so a size of kind 1 with value 200
  // becomes {"FixedFirst": 200}.
  return tagged(size_names[static_cast<std::size_t>(s.kind)], number(s.value));
}
inline json::Value write_zone(Zone z) {
  // A zone is a bare string without a payload. The table lookup has no range check, so the value
  // must be one of the five enumerators.
  return json::Value(zone_names[static_cast<std::size_t>(z)]);
}

template <class P>
json::Value write_panel(const P& p) {
  // Needs panel values that run from 0 without gaps and have an entry in PanelNames<P>::names,
  // since the value itself is the index.
  return json::Value(PanelNames<P>::names[static_cast<std::size_t>(p)]);
}
template <class P>
json::Value write_panel_or_null(const std::optional<P>& p) {
  return p ? write_panel(*p) : json::Value();
}
template <class P>
json::Value write_panels(const std::vector<P>& panels) {
  json::Array a;
  a.reserve(panels.size());
  for (const auto& p : panels) a.push_back(write_panel(p));
  return json::Value(std::move(a));
}

template <class P>
json::Value write_placement(const Placement<P>& placement) {
  // The two cases differ in payload: a tab placement carries an object, as in {"Tab": {"before":
  // null}}, and a split placement carries just the zone's name, as in {"Split": "Left"}.
  if (const auto* t = placement.tab_placement()) {
    return tagged("Tab", json::Value(json::Object{{"before", write_panel_or_null(t->before)}}));
  }
  // Dereferenced without a test: a placement that is not a tab has to hold a split. A third kind
  // would need its own branch above this line.
  return tagged("Split", write_zone(placement.split_placement()->zone));
}

template <class P>
json::Value write_stack_entry(const StackEntry<P>& e) {
  // The "height" key is written even when no height is set, with null as its value.
  return json::Value(json::Object{{"height", number_or_null(e.height)},
                                  {"open", json::Value(e.open)},
                                  {"panel", write_panel(e.panel)}});
}

template <class P>
json::Value write_node(const Node<P>& node) {
  // Recurses into both children of a split, so `first` and `second` must point to nodes. Tabs and
  // stacks end the recursion, as they hold panels and no further nodes.
  if (const auto* s = node.split()) {
    return tagged("Split", json::Value(json::Object{
                               {"axis", json::Value(axis_names[static_cast<std::size_t>(s->axis)])},
                               {"first", write_node(*s->first)},
                               {"second", write_node(*s->second)},
                               {"size", write_split_size(s->size)}}));
  }
  if (const auto* t = node.tabs()) {
    return tagged("Tabs", json::Value(json::Object{{"active", json::Value(std::uint64_t{t->active})},
                                                   {"panels", write_panels(t->panels)}}));
  }
  // Reached when the node is neither a split nor tabs, which is why `stack()` is dereferenced
  // untested. A new node kind must be handled before this point.
  json::Array entries;
  for (const auto& e : node.stack()->entries) entries.push_back(write_stack_entry(e));
  return tagged("Stack", json::Value(json::Object{{"entries", json::Value(std::move(entries))}}));
}

template <class P>
json::Value write_floating(const Floating<P>& w) {
  // `active` is a position within `panels`, so the array has to keep the vector's order for the
  // number to go on naming the same panel.
  return json::Value(json::Object{{"active", json::Value(std::uint64_t{w.active})},
                                  {"panels", write_panels(w.panels)},
                                  {"rect", write_rect(w.rect)}});
}

template <class P>
json::Value write_layout(const Layout<P>& layout) {
  json::Array floating;
  for (const auto& w : layout.floating) floating.push_back(write_floating(w));
  // A layout with no docked tree still has a "root" key, holding null. Floating windows are
  // independent of it and may be present without a root.
  return json::Value(json::Object{{"floating", json::Value(std::move(floating))},
                                  {"root", layout.root ? write_node(*layout.root) : json::Value()}});
}

template <class P>
json::Value write_location(const Location<P>& loc) {
  // Stays null unless the location remembers a stack. Otherwise it becomes a two-element array of
  // the open flag and the height, for example [true, null] for an open entry with no height set.
  json::Value stack;
  if (loc.stack) {
    stack = json::Value(json::Array{json::Value(loc.stack->first), number_or_null(loc.stack->second)});
  }
  return json::Value(json::Object{
      {"anchor", write_panel_or_null(loc.anchor)},
      {"floating", loc.floating ? write_rect(*loc.floating) : json::Value()},
      {"placement", write_placement(loc.placement)},
      {"sibling", write_panels(loc.sibling)},
      {"size", loc.size ? write_split_size(*loc.size) : json::Value()},
      {"stack", std::move(stack)}});
}

template <class P>
json::Value write_hidden(const std::vector<std::pair<P, Location<P>>>& hidden) {
  json::Array a;
  // Each entry is a two-element array of panel and location, not a member keyed by the panel's
  // name, so the vector's order is kept and a repeated panel would stay repeated.
  for (const auto& [panel, loc] : hidden)
    a.push_back(json::Value(json::Array{write_panel(panel), write_location(loc)}));
  return json::Value(std::move(a));
}

template <class P>
json::Value write_action(const Action<P>& action) {
  using A = Action<P>;
  using O = json::Object;
  // The tag comes from the variant's index while the fields below are chosen by type, so a
  // misplaced name would put the wrong tag on correct fields.
  const std::string_view name = action_names[action.v.index()];
  // At most one get_if matches, so the order of the tests does not affect the result. The keys in
  // each returned object have to be the ones read_action asks for under the same tag.
  auto fields = [&]() -> O {
    if (auto* a = std::get_if<typename A::Move>(&action.v))
      return O{{"anchor", write_panel(a->anchor)},
               {"panel", write_panel(a->panel)},
               {"placement", write_placement(a->placement)}};
    if (auto* a = std::get_if<typename A::Float>(&action.v))
      return O{{"panel", write_panel(a->panel)}, {"rect", write_rect(a->rect)}};
    if (auto* a = std::get_if<typename A::Close>(&action.v)) return O{{"panel", write_panel(a->panel)}};
    if (auto* a = std::get_if<typename A::Activate>(&action.v))
      return O{{"panel", write_panel(a->panel)}};
    if (auto* a = std::get_if<typename A::Open>(&action.v))
      return O{{"anchor", write_panel_or_null(a->anchor)}, {"panel", write_panel(a->panel)}};
    if (auto* a = std::get_if<typename A::OpenAt>(&action.v))
      return O{{"anchor", write_panel(a->anchor)},
               {"panel", write_panel(a->panel)},
               {"placement", write_placement(a->placement)}};
    if (auto* a = std::get_if<typename A::MoveFloating>(&action.v))
      return O{{"panel", write_panel(a->panel)}, {"rect", write_rect(a->rect)}};
    if (auto* a = std::get_if<typename A::ResizeSplit>(&action.v)) {
      json::Array path;
      // Iterating a vector<bool> yields proxy objects. Naming the type bool gives json::Value a
      // real bool to be built from.
      for (const bool b : a->path) path.push_back(json::Value(b));
      return O{{"path", json::Value(std::move(path))}, {"size", write_split_size(a->size)}};
    }
    if (auto* a = std::get_if<typename A::SetStackOpen>(&action.v))
      return O{{"open", json::Value(a->open)}, {"panel", write_panel(a->panel)}};
    // The last alternative is taken by elimination and its pointer is used untested. An
    // alternative added to the variant needs its own branch above, or this pointer would be null
    // for it.
    const auto* a = std::get_if<typename A::ResizeStack>(&action.v);
    return O{{"height", number_or_null(a->height)}, {"panel", write_panel(a->panel)}};
  };
  return tagged(name, json::Value(fields()));
}

// ---- reading ----

// Assigns the read value to `out`, for use in a Field.
template <class T, class F>
auto into(T& out, F reader) {
  // The closure keeps a reference to `out` and its own copy of `reader`, so it must not outlive
  // the target. `out` is assigned only after the reader succeeds and keeps its earlier value on an
  // error.
  return [&out, reader](const json::Value& v) -> Read<void> {
    auto r = reader(v);
    if (!r) return std::unexpected(std::move(r.error()));
    out = std::move(*r);
    return {};
  };
}
// The same for a field that may be null.
template <class T, class F>
auto into_optional(std::optional<T>& out, F reader) {
  // Null is settled here and does not reach `reader`, so the same plain reader serves required and
  // nullable fields. Null also clears a value that `out` already held.
  return [&out, reader](const json::Value& v) -> Read<void> {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    auto r = reader(v);
    if (!r) return std::unexpected(std::move(r.error()));
    out = std::move(*r);
    return {};
  };
}

template <class P>
Read<P> read_panel(const json::Value& v) {
  // The inverse of write_panel: the name's position in the panel type's table is cast straight
  // back to the enumerator.
  auto i = read_unit(v, PanelNames<P>::names);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<P>(*i);
}
template <class P>
Read<std::vector<P>> read_panels(const json::Value& v) {
  return read_seq<P>(v, read_panel<P>);
}

inline Read<Zone> read_zone(const json::Value& v) {
  auto i = read_unit(v, zone_names);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<Zone>(*i);
}
inline Read<SplitAxis> read_axis(const json::Value& v) {
  auto i = read_unit(v, axis_names);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<SplitAxis>(*i);
}
inline Read<SplitSize> read_split_size(const json::Value& v) {
  // Two steps: the tag selects the kind, then its payload must read as a float. In `**payload` the
  // first star unwraps the Read and the second follows the pointer inside it.
  auto tag = read_tag(v, size_names);
  if (!tag) return std::unexpected(std::move(tag.error()));
  auto payload = newtype_value(*tag);
  if (!payload) return std::unexpected(std::move(payload.error()));
  auto f = read_f32(**payload);
  if (!f) return std::unexpected(std::move(f.error()));
  return SplitSize{static_cast<SplitSize::Kind>(tag->index), *f};
}
inline Read<WindowRect> read_rect(const json::Value& v) {
  // Asking for exactly four elements up front is what makes the indexes 0 to 3 in the loop valid.
  auto a = read_exact_array(v, 4, "an array of length 4");
  if (!a) return std::unexpected(std::move(a.error()));
  std::array<float, 4> f{};
  for (std::size_t i = 0; i < 4; ++i) {
    auto r = read_f32((**a)[i]);
    if (!r) return std::unexpected(std::move(r.error()));
    f[i] = *r;
  }
  return WindowRect{f[0], f[1], f[2], f[3]};
}
inline Read<std::vector<bool>> read_path(const json::Value& v) {
  // Counterpart of the "path" array that write_action builds for ResizeSplit, one boolean per step
  // in the same order.
  return read_seq<bool>(v, read_bool);
}

template <class P>
Read<Placement<P>> read_placement(const json::Value& v) {
  auto tag = read_tag(v, placement_names);
  if (!tag) return std::unexpected(std::move(tag.error()));
  // The index decides which payload to expect: fields for "Tab", a single value holding a zone
  // name for "Split".
  if (tag->index == 0) {
    auto fields = struct_variant_fields(*tag);
    if (!fields) return std::unexpected(std::move(fields.error()));
    typename Placement<P>::Tab tab;
    // The closure refers to `tab`, so `tab` is declared first and copied into the result only
    // after read_fields has run.
    const Field fs[] = {{"before", true, into_optional(tab.before, read_panel<P>)}};
    if (auto r = read_fields(**fields, fs); !r) return std::unexpected(std::move(r.error()));
    return Placement<P>(tab);
  }
  auto payload = newtype_value(*tag);
  if (!payload) return std::unexpected(std::move(payload.error()));
  auto zone = read_zone(**payload);
  if (!zone) return std::unexpected(std::move(zone.error()));
  return Placement<P>::split(*zone);
}

template <class P>
Read<StackEntry<P>> read_stack_entry(const json::Value& v) {
  StackEntry<P> e;
  // The entries write straight into `e`. If one of them fails, the partly filled entry is dropped
  // and the caller gets just the error.
  const Field fs[] = {{"panel", false, into(e.panel, read_panel<P>)},
                      {"open", false, into(e.open, read_bool)},
                      {"height", true, into_optional(e.height, read_f32)}};
  if (auto r = read_struct(v, "StackEntry", fs); !r) return std::unexpected(std::move(r.error()));
  return e;
}

// Reads a node; nesting beyond the tree's depth limit is refused before it is read, so a hostile
// text cannot drive the reader's recursion deeper than that.
template <class P>
Read<Node<P>> read_node(const json::Value& v, std::size_t depth = 1) {
  // The root counts as depth 1 and a node at exactly max_depth is still accepted. If the limit
  // were 3, a root, its child and its grandchild would be read, and a node below them refused.
  if (depth > max_depth) return std::unexpected(ReadError{std::string(DockError{DockError::TooLarge}.message())});
  auto tag = read_tag(v, node_names);
  if (!tag) return std::unexpected(std::move(tag.error()));
  auto fields = struct_variant_fields(*tag);
  if (!fields) return std::unexpected(std::move(fields.error()));
  if (tag->index == 0) {
    // Both child pointers are dereferenced below, before anything has been read, so a
    // default-constructed Split must already own two nodes for the children to be assigned into.
    typename Node<P>::Split s;
    // Adapts read_node to the one-argument form `into` calls, and carries the depth along. Without
    // the explicit depth + 1 each child would start again at 1 and the limit would not take
    // effect.
    auto child = [depth](const json::Value& c) { return read_node<P>(c, depth + 1); };
    const Field fs[] = {{"axis", false, into(s.axis, read_axis)},
                        {"size", false, into(s.size, read_split_size)},
                        {"first", false, into(*s.first, child)},
                        {"second", false, into(*s.second, child)}};
    if (auto r = read_fields(**fields, fs); !r) return std::unexpected(std::move(r.error()));
    // Moving `s` out is fine here because read_fields has finished with the closures that refer to
    // it.
    return Node<P>(std::move(s));
  }
  if (tag->index == 1) {
    typename Node<P>::Tabs t;
    const Field fs[] = {{"panels", false, into(t.panels, read_panels<P>)},
                        {"active", false, into(t.active, read_usize)}};
    if (auto r = read_fields(**fields, fs); !r) return std::unexpected(std::move(r.error()));
    return Node<P>(std::move(t));
  }
  typename Node<P>::Stack st;
  // The lambda fixes the element type and element reader, leaving the single json::Value parameter
  // that `into` passes.
  const Field fs[] = {{"entries", false, into(st.entries, [](const json::Value& e) {
                         return read_seq<StackEntry<P>>(e, read_stack_entry<P>);
                       })}};
  if (auto r = read_fields(**fields, fs); !r) return std::unexpected(std::move(r.error()));
  return Node<P>(std::move(st));
}

template <class P>
Read<Floating<P>> read_floating(const json::Value& v) {
  Floating<P> w;
  // Takes the three keys written by write_floating, with `rect` in its positional array form.
  const Field fs[] = {{"panels", false, into(w.panels, read_panels<P>)},
                      {"active", false, into(w.active, read_usize)},
                      {"rect", false, into(w.rect, read_rect)}};
  if (auto r = read_struct(v, "Floating", fs); !r) return std::unexpected(std::move(r.error()));
  return w;
}

template <class P>
Read<Layout<P>> read_layout(const json::Value& v) {
  Layout<P> layout;
  // read_node is wrapped in a lambda because a default argument is lost when a function is passed
  // as a pointer. The wrapper makes the call with `depth` left at 1, which starts the count at the
  // root.
  const Field fs[] = {
      {"root", true,
       into_optional(layout.root, [](const json::Value& n) { return read_node<P>(n); })},
      {"floating", false, into(layout.floating, [](const json::Value& f) {
         return read_seq<Floating<P>>(f, read_floating<P>);
       })}};
  if (auto r = read_struct(v, "Layout", fs); !r) return std::unexpected(std::move(r.error()));
  return layout;
}

template <class P>
Read<Location<P>> read_location(const json::Value& v) {
  Location<P> loc;
  // Reads the [open, height] pair produced by write_location. It runs only for a non-null stack,
  // as into_optional below deals with null first.
  auto stack = [](const json::Value& s) -> Read<std::pair<bool, std::optional<float>>> {
    auto a = read_exact_array(s, 2, "a tuple of size 2");
    if (!a) return std::unexpected(std::move(a.error()));
    auto open = read_bool((**a)[0]);
    if (!open) return std::unexpected(std::move(open.error()));
    std::optional<float> height;
    // The closure from into_optional is called on the spot, so its reference to the local `height`
    // cannot dangle. A null second element leaves `height` empty.
    if (auto r = into_optional(height, read_f32)((**a)[1]); !r)
      return std::unexpected(std::move(r.error()));
    return std::pair{*open, height};
  };
  // `sibling` has the same flag as the nullable fields but goes through `into`: it is a vector,
  // not an optional, so a null is handed to read_panels and not turned into an empty value here.
  const Field fs[] = {{"floating", true, into_optional(loc.floating, read_rect)},
                      {"anchor", true, into_optional(loc.anchor, read_panel<P>)},
                      {"placement", false, into(loc.placement, read_placement<P>)},
                      {"size", true, into_optional(loc.size, read_split_size)},
                      {"stack", true, into_optional(loc.stack, stack)},
                      {"sibling", true, into(loc.sibling, read_panels<P>)}};
  if (auto r = read_struct(v, "Location", fs); !r) return std::unexpected(std::move(r.error()));
  return loc;
}

template <class P>
Read<std::vector<std::pair<P, Location<P>>>> read_hidden(const json::Value& v) {
  // Each element must be a pair, and its panel is read before its location, so when both are bad
  // the panel's error is the one returned.
  return read_seq<std::pair<P, Location<P>>>(
      v, [](const json::Value& e) -> Read<std::pair<P, Location<P>>> {
        auto a = read_exact_array(e, 2, "a tuple of size 2");
        if (!a) return std::unexpected(std::move(a.error()));
        auto panel = read_panel<P>((**a)[0]);
        if (!panel) return std::unexpected(std::move(panel.error()));
        auto loc = read_location<P>((**a)[1]);
        if (!loc) return std::unexpected(std::move(loc.error()));
        return std::pair{*panel, std::move(*loc)};
      });
}

template <class P>
Read<Action<P>> read_action(const json::Value& v) {
  using A = Action<P>;
  auto tag = read_tag(v, action_names);
  if (!tag) return std::unexpected(std::move(tag.error()));
  auto object = struct_variant_fields(*tag);
  if (!object) return std::unexpected(std::move(object.error()));
  const json::Object& o = **object;
  // Reads the fields into the variant's value and wraps it as an action.
  auto read = [&o](auto value, auto fields_of) -> Read<A> {
    // The field list must be built from this `value`, the lambda's own parameter, because its
    // closures refer to that object's members. It is moved into the action only after they have
    // run.
    const auto fs = fields_of(value);
    if (auto r = read_fields(o, fs); !r) return std::unexpected(std::move(r.error()));
    return A(std::move(value));
  };
  // Shared by the actions that have a `panel` member. The argument is taken by reference so that
  // the Field points into the caller's value and not into a copy.
  auto panel = [](auto& a) { return Field{"panel", false, into(a.panel, read_panel<P>)}; };
  switch (tag->index) {
    case 0:
      return read(typename A::Move{}, [&](auto& a) {
        // std::array deduces its length from the entries, so each action can return a list of its
        // own size by value, which a built-in array could not do.
        return std::array{panel(a), Field{"anchor", false, into(a.anchor, read_panel<P>)},
                          Field{"placement", false, into(a.placement, read_placement<P>)}};
      });
    case 1:
      return read(typename A::Float{}, [&](auto& a) {
        return std::array{panel(a), Field{"rect", false, into(a.rect, read_rect)}};
      });
    case 2: return read(typename A::Close{}, [&](auto& a) { return std::array{panel(a)}; });
    case 3: return read(typename A::Activate{}, [&](auto& a) { return std::array{panel(a)}; });
    case 4:
      return read(typename A::Open{}, [&](auto& a) {
        return std::array{panel(a), Field{"anchor", true, into_optional(a.anchor, read_panel<P>)}};
      });
    case 5:
      return read(typename A::OpenAt{}, [&](auto& a) {
        return std::array{panel(a), Field{"anchor", false, into(a.anchor, read_panel<P>)},
                          Field{"placement", false, into(a.placement, read_placement<P>)}};
      });
    case 6:
      return read(typename A::MoveFloating{}, [&](auto& a) {
        return std::array{panel(a), Field{"rect", false, into(a.rect, read_rect)}};
      });
    // The one action without a panel: it finds its split by the path of booleans, as in
    // {"ResizeSplit": {"path": [true], "size": {"Ratio": 0.5}}}.
    case 7:
      return read(typename A::ResizeSplit{}, [&](auto& a) {
        return std::array{Field{"path", false, into(a.path, read_path)},
                          Field{"size", false, into(a.size, read_split_size)}};
      });
    case 8:
      return read(typename A::SetStackOpen{}, [&](auto& a) {
        return std::array{panel(a), Field{"open", false, into(a.open, read_bool)}};
      });
    // Stands for index 9, "ResizeStack", and gives every path a return. A name appended to
    // action_names without a case of its own would land here and be read as a stack resize.
    default:
      return read(typename A::ResizeStack{}, [&](auto& a) {
        return std::array{panel(a), Field{"height", true, into_optional(a.height, read_f32)}};
      });
  }
}

}  // namespace quarn_ui::docking::json_form
