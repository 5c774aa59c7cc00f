// The field object: a script object that holds only a field's full name; every read and write
// goes to the host's copy of that field at the moment of the access.
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "decimal.h"
#include "utf8.h"
#include "folvex/js/objects.h"

namespace folvex_js {
namespace {

using folvex_platform::duktape::Attrs;

// Enumerable, so for-in lists the properties, while the methods below are left out.
constexpr Attrs accessor_attrs{false, true, true};
constexpr Attrs method_attrs{true, false, true};
constexpr Attrs doc_attrs{false, false, true}; // read-only, configurable

// Kinds 1 and 2 are the checkbox and the radio button in the table of get_type.
bool is_box(const FieldState &f) { return f.kind == 1 || f.kind == 2; }

void push_strings(Ctx &ctx, const std::vector<std::string> &texts) {
  ctx.push_array();
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    ctx.push_text(texts[i]);
    ctx.put_index(-2, i);
  }
}

// A number truncated toward zero to an unsigned 64-bit position; negative and NaN give 0.
std::uint64_t position_of(double d) {
  // As a negation this catches NaN too, which must not reach the cast.
  if (!(d > 0))
    return 0;
  if (d >= 18446744073709551616.0)
    return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(d);
}

// The decimal number the whole text spells, if finite.
std::optional<double> decimal_of(std::string_view t) {
  // Only a minus sign is stepped over, so "+5" finds no digits and is refused.
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-')
    ++i;
  std::string lowered;
  for (char c : t.substr(i))
    lowered.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  if (lowered == "inf" || lowered == "infinity" || lowered == "nan")
    return std::nullopt;  // read, but never finite
  // The shape is checked by hand before the conversion: "5.", ".5" and "1.5e3" pass, while "."
  // fails for want of a digit.
  std::size_t digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9')
      ++digits;
    else if (t[i] == '.' && !point)
      point = true;
    else
      break;
  }
  if (digits == 0)
    return std::nullopt;
  // An exponent mark must be followed by at least one digit, so "1e" and "1e+" are not numbers.
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
      ++i;
    std::size_t exp_digits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
      ++exp_digits;
    if (exp_digits == 0)
      return std::nullopt;
  }
  // Anything left over, as in "12px", means the text is not a number as a whole.
  if (i != t.size())
    return std::nullopt;
  // A well-formed text can still be out of range: "1e999" is refused here.
  const auto d = whole_decimal(t);
  if (!d || !std::isfinite(*d))
    return std::nullopt;
  return d;
}

// Scripts get a number where the text plainly is one, so that adding two fields sums them instead
// of joining texts. Boxes always give text, and a list box gives an array only when two or more
// values are selected.
void push_value(Ctx &ctx, const FieldState &f) {
  if (is_box(f)) {
    ctx.push_text(f.values.empty() ? std::string("Off") : f.values.front());
    return;
  }
  if (f.kind == 4 && f.values.size() >= 2) {
    push_strings(ctx, f.values);
    return;
  }
  const std::string first = f.values.empty() ? std::string() : f.values.front();
  const std::string_view trimmed = folvex_cos::utf8::trim_white_space(first);
  // Texts whose form a number would lose stay text: "007" and "+5" do, while "0", "0.5" and "-5"
  // become numbers. Blank text is not turned into 0.
  const bool keep_text = trimmed.empty() || trimmed.front() == '+' ||
                         (trimmed.front() == '0' && trimmed.size() > 1 && !trimmed.starts_with("0."));
  if (!keep_text)
    if (auto d = decimal_of(trimmed)) {
      ctx.push_number(*d);
      return;
    }
  // The untrimmed text is given back, although the number test looked at the trimmed one.
  ctx.push_text(first);
}

// Writes one member of the named field and marks it changed.
template <typename Write> void write_field(Ctx &ctx, const std::string &name, Write write) {
  // The name is looked up at every write, and an unknown one throws before anything is changed.
  // The index is marked even if the new value equals the old, and the run returns every marked
  // field as a change.
  const std::size_t i = field_index(ctx, name);
  Host &h = host(ctx);
  write(h.fields[i]);
  h.changed.insert(i);
}

// Reading is bounded by the output space left, and the total is then charged so that repeated
// assignments add up. Setters call this before write_field, so an assignment over the limit leaves
// the field as it was.
std::vector<std::string> stored_list(Ctx &ctx) {
  std::vector<std::string> list = strings(ctx, 0, host(ctx).output_left());
  std::size_t bytes = 0;
  for (const std::string &t : list)
    bytes += t.size();
  host(ctx).charge(ctx, bytes);
  return list;
}

int get_value(Ctx &ctx) {
  push_value(ctx, read(ctx, ctx.captured()));
  return 1;
}

// Each kind keeps a different part of the assigned list. Null or undefined gives an empty list and
// so clears the field.
int set_value(Ctx &ctx) {
  const std::string name = ctx.captured();
  std::vector<std::string> list = stored_list(ctx);
  write_field(ctx, name, [&](FieldState &f) {
    if (is_box(f)) {
      // The first entry that is neither empty nor "Off" is kept: "Off", "Yes" stores "Yes". If
      // there is none the list stays empty, which push_value reads back as "Off".
      std::vector<std::string> kept;
      for (std::string &t : list)
        if (!t.empty() && t != "Off") {
          kept.push_back(std::move(t));
          break;
        }
      f.values = std::move(kept);
    } else if (f.kind == 4) {
      f.values = std::move(list);
    } else {
      // Kinds other than boxes and list boxes hold a single value, so the first entry stays and
      // the rest are dropped.
      if (list.size() > 1)
        list.resize(1);
      f.values = std::move(list);
    }
  });
  return 0;
}

// Never converts to a number: "12" stays text here though value gives 12. Several values are
// joined with commas.
int get_value_as_string(Ctx &ctx) {
  const FieldState f = read(ctx, ctx.captured());
  if (is_box(f)) {
    ctx.push_text(f.values.empty() ? std::string("Off") : f.values.front());
    return 1;
  }
  std::string joined;
  for (std::size_t i = 0; i < f.values.size(); ++i) {
    if (i)
      joined.push_back(',');
    joined += f.values[i];
  }
  ctx.push_text(joined);
  return 1;
}

int get_default_value(Ctx &ctx) {
  const FieldState f = read(ctx, ctx.captured());
  ctx.push_text(f.defaults.empty() ? std::string() : f.defaults.front());
  return 1;
}

int get_type(Ctx &ctx) {
  static constexpr const char *kinds[] = {"text",    "checkbox", "radiobutton", "combobox",
                                          "listbox", "button",   "signature"};
  const FieldState f = read(ctx, ctx.captured());
  // The bound keeps a kind outside the table from indexing past its end; such a field reports
  // "text".
  ctx.push_text(f.kind < 7 ? kinds[f.kind] : "text");
  return 1;
}

int get_name(Ctx &ctx) {
  ctx.push_text(read(ctx, ctx.captured()).name);
  return 1;
}

int get_readonly(Ctx &ctx) {
  ctx.push_bool(read(ctx, ctx.captured()).readonly);
  return 1;
}

int set_readonly(Ctx &ctx) {
  const bool on = ctx.to_boolean(0);
  write_field(ctx, ctx.captured(), [&](FieldState &f) { f.readonly = on; });
  return 0;
}

int get_required(Ctx &ctx) {
  ctx.push_bool(read(ctx, ctx.captured()).required);
  return 1;
}

int set_required(Ctx &ctx) {
  const bool on = ctx.to_boolean(0);
  write_field(ctx, ctx.captured(), [&](FieldState &f) { f.required = on; });
  return 0;
}

int get_display(Ctx &ctx) {
  ctx.push_number(read(ctx, ctx.captured()).display);
  return 1;
}

int set_display(Ctx &ctx) {
  // Converted before the field is looked up, since converting an object can run the script's own
  // code.
  const double d = ctx.to_number(0);
  // Truncated to a signed 32-bit number (NaN 0, saturating), then one of the four.
  const double t = std::isnan(d) ? 0 : std::trunc(d);
  // 2.7 gives 2, -1 gives 0 and 9 gives 3, so the stored number is one the display object names.
  const std::uint32_t v = t <= 0 ? 0 : t >= 3 ? 3 : static_cast<std::uint32_t>(t);
  write_field(ctx, ctx.captured(), [&](FieldState &f) { f.display = v; });
  return 0;
}

int get_hidden(Ctx &ctx) {
  // Only display 1 counts as hidden; noPrint and noView read as false.
  ctx.push_bool(read(ctx, ctx.captured()).display == 1);
  return 1;
}

int set_hidden(Ctx &ctx) {
  const bool on = ctx.to_boolean(0);
  // Setting false stores 0, visible, and so also replaces a noPrint or noView set earlier.
  write_field(ctx, ctx.captured(), [&](FieldState &f) { f.display = on ? 1 : 0; });
  return 0;
}

int get_num_items(Ctx &ctx) {
  ctx.push_number(static_cast<double>(read(ctx, ctx.captured()).items.size()));
  return 1;
}

int get_char_limit(Ctx &ctx) {
  const FieldState f = read(ctx, ctx.captured());
  // A field without a limit reads as 0.
  ctx.push_number(f.char_limit ? static_cast<double>(*f.char_limit) : 0);
  return 1;
}

int get_export_values(Ctx &ctx) {
  const FieldState f = read(ctx, ctx.captured());
  std::vector<std::string> exports;
  for (const auto &item : f.items)
    exports.push_back(item.first);
  push_strings(ctx, exports);
  return 1;
}

// One match gives a plain number; none or several give an array. Order follows the items, not the
// values: with items a, b, c and values c, a the result is 0, 2.
int get_current_value_indices(Ctx &ctx) {
  const FieldState f = read(ctx, ctx.captured());
  std::vector<std::size_t> matches;
  for (std::size_t i = 0; i < f.items.size(); ++i)
    for (const std::string &v : f.values)
      if (f.items[i].first == v) {
        matches.push_back(i);
        // Stops at the first equal value so that an item is listed once even if the values repeat.
        break;
      }
  if (matches.size() == 1) {
    ctx.push_number(static_cast<double>(matches.front()));
    return 1;
  }
  ctx.push_array();
  for (std::uint32_t i = 0; i < matches.size(); ++i) {
    ctx.push_number(static_cast<double>(matches[i]));
    ctx.put_index(-2, i);
  }
  return 1;
}

int get_text_color(Ctx &ctx) {
  colour(ctx, read(ctx, ctx.captured()).text_color);
  return 1;
}

// Components are stored as texts and turned back into numbers when read. Assigning null stores an
// empty list, which reads back as an empty array, unlike a colour that was never set, which reads
// as "T".
int set_text_color(Ctx &ctx) {
  std::vector<std::string> list = stored_list(ctx);
  write_field(ctx, ctx.captured(), [&](FieldState &f) { f.text_color = std::move(list); });
  return 0;
}

int get_fill_color(Ctx &ctx) {
  colour(ctx, read(ctx, ctx.captured()).fill_color);
  return 1;
}

int set_fill_color(Ctx &ctx) {
  std::vector<std::string> list = stored_list(ctx);
  write_field(ctx, ctx.captured(), [&](FieldState &f) { f.fill_color = std::move(list); });
  return 0;
}

int get_item_at(Ctx &ctx) {
  const double d = ctx.to_number(0);
  // The argument count tells a missing second argument, which means the export value, from an
  // explicit false.
  const bool export_value = ctx.args() < 2 ? true : ctx.to_boolean(1);
  const FieldState f = read(ctx, ctx.captured());
  // Any negative number means the last item. With no items the position is 0, which the check
  // below then refuses.
  const std::uint64_t at =
      d < 0 ? (f.items.empty() ? 0 : f.items.size() - 1) : position_of(d);
  if (at >= f.items.size())
    error(ctx, fmt::format("{} has no item {}", f.name, at));
  ctx.push_text(export_value ? f.items[at].first : f.items[at].second);
  return 1;
}

// A position past the end is simply not checked, where check_this_box throws.
int is_box_checked(Ctx &ctx) {
  const std::uint64_t at = position_of(ctx.to_number(0));
  const FieldState f = read(ctx, ctx.captured());
  ctx.push_bool(at < f.items.size() && !f.values.empty() && f.values.front() == f.items[at].first);
  return 1;
}

int check_this_box(Ctx &ctx) {
  const std::uint64_t at = position_of(ctx.to_number(0));
  const bool check = ctx.args() < 2 ? true : ctx.to_boolean(1);
  const std::string name = ctx.captured();
  const std::size_t i = field_index(ctx, name);
  Host &h = host(ctx);
  FieldState &f = h.fields[i];
  if (at >= f.items.size())
    error(ctx, fmt::format("{} has no widget {}", f.name, at));
  // Checking replaces all values with this widget's export value. Unchecking clears only if this
  // widget is the one that is on, so another choice in the group is kept.
  if (check)
    f.values = {f.items[at].first};
  else if (!f.values.empty() && f.values.front() == f.items[at].first)
    f.values.clear();
  h.changed.insert(i);
  return 0;
}

int set_focus(Ctx &ctx) {
  std::string name = ctx.captured();
  Host &h = host(ctx);
  h.charge(ctx, name.size());
  h.requests.push_back(Request{Request::SetFocus{std::move(name)}});
  return 0;
}

// A null setter marks a read-only property, which field_object defines with a getter alone.
struct Accessor {
  const char *name;
  folvex_platform::duktape::Native get;
  folvex_platform::duktape::Native set;
};

constexpr Accessor accessors[] = {
    {"value", get_value, set_value},
    {"valueAsString", get_value_as_string, nullptr},
    {"defaultValue", get_default_value, nullptr},
    {"type", get_type, nullptr},
    {"name", get_name, nullptr},
    {"readonly", get_readonly, set_readonly},
    {"required", get_required, set_required},
    {"display", get_display, set_display},
    {"hidden", get_hidden, set_hidden},
    {"numItems", get_num_items, nullptr},
    {"charLimit", get_char_limit, nullptr},
    {"exportValues", get_export_values, nullptr},
    {"currentValueIndices", get_current_value_indices, nullptr},
    {"textColor", get_text_color, set_text_color},
    {"fillColor", get_fill_color, set_fill_color},
};

struct Method {
  const char *name;
  folvex_platform::duktape::Native fn;
  int length;
  int nargs;  // -1: the method reads how many arguments it was given
};

// The two methods with an optional second argument take -1, because a fixed count would hide
// whether it was given.
constexpr Method methods[] = {
    {"getItemAt", get_item_at, 2, -1},
    {"isBoxChecked", is_box_checked, 1, 1},
    {"checkThisBox", check_this_box, 2, -1},
    {"setFocus", set_focus, 0, 0},
};

} // namespace

// Leaves one new object on the stack, so two calls for the same field give distinct objects that
// see each other's writes. The name is not checked here; an unknown one throws when a property is
// used.
void field_object(Ctx &ctx, std::string_view name) {
  ctx.push_object();
  for (const Accessor &a : accessors) {
    ctx.push_native(a.get, 0, 0, name);
    if (a.set)
      ctx.push_native(a.set, 1, 1, name);
    // The object is at -2 under a getter alone and at -3 when a setter was pushed as well.
    ctx.def_accessor(-2 - (a.set ? 1 : 0), a.name, a.set != nullptr, accessor_attrs);
  }
  for (const Method &m : methods) {
    ctx.push_native(m.fn, m.nargs, m.length, name);
    ctx.def_value(-2, m.name, method_attrs);
  }
  // Forms reach the document through a field (`event.target.doc.resetForm()`): the run's
  // global object, which holds the document's functions. Left out of for-in, as methods are.
  ctx.push_global();
  ctx.def_value(-2, "doc", doc_attrs);
}

} // namespace folvex_js
