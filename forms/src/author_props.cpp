// Field properties: one request of optional settings, each checked before anything is written,
// then written into the field, its widgets, its scripts and the form's calculation order.
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <string>

#include "author_support.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"
#include "folvex/forms/write.h"
#include "folvex/platform/icu.h"

namespace folvex_forms::author {

namespace {

namespace props_detail {

using folvex_cos::object::PdfString;
using support::Array;
using support::Dict;
using support::Document;
using support::Object;
using support::ObjRef;

// These are bits of /Ff, except annot_locked, which belongs to a widget's /F. The two sets of
// flags must not be mixed.
constexpr std::uint32_t flag_multiline = 4096;
constexpr std::uint32_t flag_password = 8192;
constexpr std::uint32_t flag_file_select = 1048576;
constexpr std::uint32_t flag_sort = 524288;
constexpr std::uint32_t flag_comb = 16777216;
constexpr std::int64_t annot_locked = 128;
constexpr std::uint32_t max_alignment = 2;

// True for 0 and 180, false for 90 and 270. When the answer differs between the old and the new
// rotation, the box has to swap its sides.
bool upright(std::int64_t degrees) { return degrees % 180 == 0; }

// Nothing but the lock is asked for (an empty request too).
bool lock_only(const FieldProps &props) {
  // Clears the lock in a copy and compares the rest with an empty request, so the properties need
  // not be named one by one here.
  FieldProps rest = props;
  rest.locked.reset();
  return rest == FieldProps{};
}

bool unit(double c) { return std::isfinite(c) && c >= 0 && c <= 1; }
bool unit_rgb(const Rgb &c) { return unit(c[0]) && unit(c[1]) && unit(c[2]); }

// The checks that look at the request alone.
std::expected<void, FormError> check_request(const FieldProps &props) {
  // Zero passes, since it stands for a size fitted to the box.
  if (props.font_size && !(std::isfinite(*props.font_size) && *props.font_size >= 0))
    return invalid("font size must be a finite, non-negative number");
  // A patch changes single settings and a look replaces them all, so having both would leave open
  // which one wins.
  if (const auto &patch = props.look_patch) {
    if (props.look)
      return invalid("give an appearance patch or a complete look, not both");
    // Unset colours arrive as null pointers and are skipped; a border or background that is to be
    // removed has no value to test either.
    for (const Rgb *c : {patch->border.set(), patch->background.set(),
                         patch->text_color ? &*patch->text_color : nullptr})
      if (c && !unit_rgb(*c))
        return invalid("appearance colours must be finite RGB values between 0 and 1");
    if (patch->border_width && !(std::isfinite(*patch->border_width) && *patch->border_width >= 0 &&
                                 *patch->border_width <= max_border_width))
      return invalid("border width must be between 0 and 12 points");
  }
  // The expression is written inside a comment that other programs read back: a comment end
  // would turn the rest into live script, the end mark would cut it short.
  if (props.calculate)
    if (const auto *notation = std::get_if<af::Calculate::Notation>(&props.calculate->value))
      if (notation->expression.find("*/") != std::string::npos ||
          notation->expression.find("EVCALC") != std::string::npos)
        return invalid("a calculation can't contain */ or EVCALC");
  return {};
}

// Puts the corners in order and refuses values that aren't finite or boxes below the minimum side,
// the same rule add_to applies to new fields.
std::optional<std::array<double, 4>> normalised(const std::array<double, 4> &r) {
  if (!std::all_of(r.begin(), r.end(), [](double v) { return std::isfinite(v); }))
    return std::nullopt;
  std::array<double, 4> out = {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]),
                               std::max(r[1], r[3])};
  if (out[2] - out[0] < min_field_side || out[3] - out[1] < min_field_side)
    return std::nullopt;
  return out;
}

Object rect_object(const std::array<double, 4> &r) {
  return Object(Array{Object(r[0]), Object(r[1]), Object(r[2]), Object(r[3])});
}

Object text(std::string_view s) { return Object(PdfString::text(s)); }

// The options as /Opt writes them, sorted by their lower-cased display text.
Array sorted_options(std::vector<std::pair<std::string, std::string>> entries) {
  // The keys pair the lower-cased display text with the original index, so the entries themselves
  // never move. If lower-casing fails, the text is used as it is. The sort is stable, so entries
  // that differ only in case keep their order: b, A, a becomes A, a, b.
  std::vector<std::pair<std::string, std::size_t>> keys;
  for (std::size_t i = 0; i < entries.size(); ++i)
    keys.emplace_back(folvex_platform::icu::to_lower(entries[i].second).value_or(entries[i].second),
                      i);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  Array out;
  for (const auto &[key, i] : keys) {
    const auto &[value, display] = entries[i];
    // One string is enough when value and display agree; otherwise the pair keeps the export value
    // from being lost.
    if (value == display)
      out.push_back(text(value));
    else
      out.emplace_back(Array{text(value), text(display)});
  }
  return out;
}

// A widget's /F with the lock bit set or cleared.
std::expected<void, FormError> set_lock(Document &doc, ObjRef widget, bool locked) {
  // Whole numbers written as reals count too; the limit of 9.0e18 keeps the cast within 64 bits.
  // Anything else reads as 0. The other bits survive: 4 becomes 132 when locked, and 132 becomes 4
  // again when unlocked.
  const Dict wd = support::dict_at(doc, widget);
  std::int64_t f = 0;
  if (const Object *entry = wd.get("F")) {
    const auto v = doc.resolve(*entry);
    if (v->kind() == Object::Kind::Integer)
      f = *v->as_int();
    else if (v->kind() == Object::Kind::Real && std::isfinite(*v->as_f64()) &&
             std::trunc(*v->as_f64()) == *v->as_f64() && std::fabs(*v->as_f64()) < 9.0e18)
      f = static_cast<std::int64_t>(*v->as_f64());
  }
  f = locked ? (f | annot_locked) : (f & ~annot_locked);
  return support::rewrite(doc, widget, [&](Dict &d) { d.set("F", Object(f)); });
}

// The field's new format, validate and calculate actions, and its place in /CO.
std::expected<void, FormError> write_scripts(Document &doc, const Field &field,
                                             const FieldProps &props) {
  if (field.kind != FieldKind::Text && field.kind != FieldKind::Combo)
    return invalid("only text fields and drop-down lists have format, validate and calculate "
                   "scripts");
  // Works on a copy with references followed and writes it back at the end, so actions for other
  // events stay as they were.
  Dict aa = support::resolved_dict(doc, support::dict_at(doc, field.id).get("AA"));
  if (props.format) {
    // Formatting and keystroke scripts belong together, so both go before new ones are set. A
    // format that yields no scripts leaves both removed, and an empty first script leaves just the
    // keystroke one.
    aa.remove("F");
    aa.remove("K");
    if (auto scripts = af::format_js(*props.format)) {
      if (!scripts->first.empty())
        aa.set("F", Object(js_action(scripts->first)));
      aa.set("K", Object(js_action(scripts->second)));
    }
  }
  if (props.validate) {
    aa.remove("V");
    if (auto script = af::validate_js(*props.validate))
      aa.set("V", Object(js_action(*script)));
  }
  if (props.calculate) {
    aa.remove("C");
    if (auto script = af::calculate_js(*props.calculate))
      aa.set("C", Object(js_action(*script)));
    const auto form = ensure_form(doc);
    if (!form)
      return std::unexpected(form.error());
    Dict fd = support::dict_at(doc, *form);
    Array order = support::resolved_array(doc, fd.get("CO"));
    // Every old mention goes before the field is appended, so it stands in the order at most once
    // and moves to the end. With A, B, C in the order, a new calculation on B gives A, C, B, and
    // removing it gives A, C.
    std::erase_if(order, [&](const Object &o) { return support::refers_to(o, field.id); });
    if (!props.calculate->is_none())
      order.emplace_back(field.id);
    if (auto done = support::rewrite(doc, *form,
                                     [&](Dict &d) {
                                       // An empty order is removed and not stored as an empty
                                       // array; /AA below is treated the same way.
                                       if (order.empty())
                                         d.remove("CO");
                                       else
                                         d.set("CO", Object(order));
                                     });
        !done)
      return done;
  }
  return support::rewrite(doc, field.id, [&](Dict &d) {
    if (aa.empty())
      d.remove("AA");
    else
      d.set("AA", Object(aa));
  });
}

// The complete look written into one widget's /MK and /BS.
std::expected<void, FormError> write_look(Document &doc, ObjRef widget, const Look &look) {
  // A directly written /MK is the starting point, so entries such as the caption and rotation
  // survive a new look. A colour absent from the look is removed, which means no border or no
  // background.
  const Dict wd = support::dict_at(doc, widget);
  Dict mk;
  if (const Object *entry = wd.get("MK"))
    if (const Dict *direct = entry->dict_or_stream_dict())
      mk = *direct;
  if (look.border)
    mk.set("BC", rgb(*look.border));
  else
    mk.remove("BC");
  if (look.background)
    mk.set("BG", rgb(*look.background));
  else
    mk.remove("BG");
  // The border style is built from nothing, so the dash pattern of an earlier style can't linger.
  Dict bs;
  // check_request tests only the patch, so the width of a complete look is tamed here: NaN becomes
  // 0, because clamping would let it through, and other values are pulled into the range.
  const double width =
      std::isnan(look.border_width) ? 0 : std::clamp(look.border_width, 0.0, max_border_width);
  bs.set("W", Object(width));
  bs.set("S", Object::name(style_name(look.border_style)));
  if (look.border_style == BorderStyle::Dashed)
    bs.set("D", Object(Array{Object(3)}));
  return support::rewrite(doc, widget, [&](Dict &d) {
    d.set("MK", Object(mk));
    d.set("BS", Object(bs));
  });
}

// Changes /MK of the widget, read resolved and written back directly (removed when empty).
std::expected<void, FormError> change_mk(Document &doc, ObjRef widget,
                                         const std::function<void(Dict &)> &change,
                                         bool drop_empty) {
  // Changing a local copy and storing it directly in this widget keeps the change from other
  // widgets that refer to the same /MK object.
  Dict mk = support::resolved_dict(doc, support::dict_at(doc, widget).get("MK"));
  change(mk);
  return support::rewrite(doc, widget, [&](Dict &d) {
    if (drop_empty && mk.empty())
      d.remove("MK");
    else
      d.set("MK", Object(mk));
  });
}

} // namespace props_detail

} // namespace

std::expected<std::string, FormError> set_props(folvex_cos::document::Document &doc,
                                                std::string_view name, const FieldProps &props) {
  using namespace props_detail;
  if (auto checked = check_request(props); !checked)
    return std::unexpected(checked.error());
  // This listing is taken once and does not follow the writes below. Wherever the code later uses
  // the field's flags, appearance string, limit or boxes, it means the values from before the
  // request.
  const Fields listed = fields_with_adopted(doc);
  const auto found = support::find_field(listed, name);
  if (!found)
    return std::unexpected(FormError::no_field(std::string(name)));
  const Field &field = *found;

  // The turned box is worked out here, where a failure can still end the request early, but it is
  // stored near the end together with the rotation.
  std::optional<std::array<double, 4>> turned;
  if (props.rotation) {
    const auto [index, degrees] = *props.rotation;
    if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)
      return invalid("rotation must be 0, 90, 180 or 270 degrees");
    if (index >= field.widgets.size())
      return invalid(fmt::format("{} has no widget {}", name, index + 1));
    const Widget &w = field.widgets[index];
    // Sides swap only between upright and sideways: 0 to 90 turns the box, 0 to 180 and 90 to 270
    // do not. A rectangle given in the request takes precedence.
    if (!props.rect && upright(degrees) != upright(w.rotation)) {
      const auto &r = w.rect;
      // The box turns about its centre. {100, 200, 200, 220} has centre 150, 210 and half sides 50
      // and 10, so it becomes {140, 160, 160, 260}.
      const double cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2;
      const double hw = (r[2] - r[0]) / 2, hh = (r[3] - r[1]) / 2;
      const std::array<double, 4> t = {cx - hh, cy - hw, cx + hh, cy + hw};
      // The result is tested as well as the source, because sums of very large finite corners can
      // overflow to infinity.
      const bool finite =
          std::all_of(r.begin(), r.end(), [](double v) { return std::isfinite(v); }) &&
          std::all_of(t.begin(), t.end(), [](double v) { return std::isfinite(v); });
      if (!finite || t[2] - t[0] < min_field_side || t[3] - t[1] < min_field_side)
        return invalid("the field is too small");
      turned = t;
    }
  }
  // True for an empty request and for one that merely locks, both harmless on a locked field.
  const bool only_lock = lock_only(props) && props.locked.value_or(true);
  // One locked widget blocks the whole field. An unset lock also differs from false, so other
  // changes get through only if the same request unlocks the field.
  if (std::any_of(field.widgets.begin(), field.widgets.end(),
                  [](const Widget &w) { return w.locked; }) &&
      props.locked != false && !only_lock)
    return invalid(fmt::format("{} is locked: unlock it first", name));

  // Goes through all widgets, since the lock belongs to each widget and not to the field. A
  // request that locks and changes other things carries on, because the test above used the state
  // before this write.
  if (props.locked)
    for (const Widget &w : field.widgets)
      if (auto done = set_lock(doc, w.id, *props.locked); !done)
        return std::unexpected(done.error());
  // The lock has no part in the drawing, so nothing is redrawn.
  if (lock_only(props))
    return std::string(name);

  // The field is passed by its old name, so this has to come before the rename.
  if (props.actions)
    if (auto done = actions::set_field_actions(doc, field.name, *props.actions); !done)
      return std::unexpected(done.error());

  std::string full = field.name;
  if (props.name) {
    const std::string fresh = support::trimmed(*props.name);
    const std::size_t dot = field.name.rfind('.');
    // Only the last level changes: renaming order.total to sum gives order.sum, while /T stores
    // just sum. The same name again counts as no change and skips the tests.
    const std::string renamed =
        dot == std::string::npos ? fresh : field.name.substr(0, dot) + "." + fresh;
    if (renamed != field.name) {
      if (fresh.empty() || fresh.find('.') != std::string::npos)
        return invalid("field names can't be empty or contain a period");
      if (support::find_field(listed, renamed))
        return invalid(fmt::format("a field named {} already exists", quoted_name(renamed)));
      if (auto done = support::rewrite(doc, field.id, [&](Dict &d) { d.set("T", text(fresh)); });
          !done)
        return std::unexpected(done.error());
      // The listing still holds the old name, so the redraw at the end and the returned value use
      // this one.
      full = renamed;
    }
  }

  const LookPatch patch = props.look_patch.value_or(LookPatch{});
  std::string da;
  if (props.look) {
    // A complete look carries no size, so an unset size is taken over from the present appearance
    // string.
    const double size = props.font_size.value_or(appearance::parse_da(field.da).size);
    da = da_string(props.look->font, props.look->text_color, size);
  } else {
    da = patch_da(field.da, props.font_size, patch);
  }
  // The new string may name one of the standard fonts, which must then be in the form's resources.
  if (props.look || patch.font)
    if (auto form = ensure_form(doc); !form)
      return std::unexpected(form.error());
  // Without one of these the computed string is dropped, and a field that inherits its /DA goes on
  // inheriting it.
  const bool writes_da = props.font_size || props.look || patch.font || patch.text_color;

  // Starts from the listed flags, applies the named switches, then the mask list in its order.
  // Where both touch the same bit, the last one wins.
  std::uint32_t flags = field.flags;
  const auto switch_bits = [&](std::uint32_t mask, bool on) {
    flags = on ? (flags | mask) : (flags & ~mask);
  };
  if (props.read_only)
    switch_bits(flag_read_only, *props.read_only);
  if (props.required)
    switch_bits(flag_required, *props.required);
  if (props.multiline && field.kind == FieldKind::Text)
    switch_bits(flag_multiline, *props.multiline);
  for (const auto &[mask, on] : props.flags)
    switch_bits(mask, on);
  // Tests the resulting flags, so dropping the limit of a field that is already a comb is refused
  // too. A limit in the request, even its removal, counts before the listed one. The three bits
  // cleared below would otherwise switch the comb off.
  if (field.kind == FieldKind::Text && (flags & flag_comb)) {
    const std::optional<std::size_t> limit = props.max_len ? *props.max_len : field.max_len;
    if (!limit || *limit == 0)
      return invalid("a comb of characters needs a character limit");
    flags &= ~(flag_multiline | flag_password | flag_file_select);
  }
  if (props.alignment && *props.alignment > max_alignment)
    return invalid("alignment is 0 (left), 1 (centre) or 2 (right)");
  const bool is_list = field.kind == FieldKind::Combo || field.kind == FieldKind::List;
  if (props.options && props.options->empty() && is_list)
    return invalid("a list needs at least one option");
  const bool is_mark = field.kind == FieldKind::CheckBox || field.kind == FieldKind::Radio;
  if (props.check_style && !is_mark)
    return invalid("only check boxes and radio buttons have a check style");

  // All entries of the field itself go in with one rewrite, after the tests on flags, alignment,
  // options and check style have passed.
  if (auto done = support::rewrite(
          doc, field.id,
          [&](Dict &d) {
            d.set("Ff", Object(static_cast<std::int64_t>(flags)));
            if (props.tooltip) {
              if (props.tooltip->empty())
                d.remove("TU");
              else
                d.set("TU", text(*props.tooltip));
            }
            if (props.max_len) {
              // The outer optional says whether the limit is to change, the inner one whether
              // there is to be a limit. The default value below works the same way.
              if (*props.max_len)
                d.set("MaxLen", Object(static_cast<std::int64_t>(**props.max_len)));
              else
                d.remove("MaxLen");
            }
            if (props.options) {
              Array opt;
              for (const auto &o : *props.options)
                opt.push_back(text(o));
              d.set("Opt", Object(std::move(opt)));
            }
            // As long as the sort flag stands, the list is sorted again on any request that gets
            // here, even one that leaves the options alone. Then the listed pairs are used, so
            // export values stay with their display texts.
            if ((flags & flag_sort) && is_list) {
              std::vector<std::pair<std::string, std::string>> entries;
              if (props.options)
                for (const auto &o : *props.options)
                  entries.emplace_back(o, o);
              else
                entries = field.options;
              d.set("Opt", Object(sorted_options(std::move(entries))));
            }
            if (props.alignment)
              d.set("Q", Object(static_cast<std::int64_t>(*props.alignment)));
            if (props.default_value) {
              // Check boxes and radio buttons name a state, so their default is a name object;
              // other kinds store text.
              if (!*props.default_value)
                d.remove("DV");
              else if (is_mark)
                d.set("DV", Object::name(name_bytes(**props.default_value)));
              else
                d.set("DV", text(**props.default_value));
            }
            if (writes_da)
              d.set("DA", Object::string(da));
          });
      !done)
    return std::unexpected(done.error());

  // False when field and widget are one dictionary; its /DA has then already been written above.
  const auto separate = [&](const Widget &w) { return w.id != field.id; };
  // A bare font size also comes through here, with an empty patch.
  if (props.look_patch || (!props.look && props.font_size)) {
    for (const Widget &w : field.widgets) {
      if (auto done = patch_widget_look(doc, w.id, patch); !done)
        return std::unexpected(done.error());
      if (!separate(w) || !(props.font_size || patch.font || patch.text_color))
        continue;
      // A widget's own /DA overrides the inherited one, so it has to be patched as well. The patch
      // starts from the widget's own string and keeps what the request leaves alone; widgets
      // without one simply inherit.
      const Dict wd = support::dict_at(doc, w.id);
      const Object *own = wd.get("DA");
      if (!own)
        continue;
      const auto resolved = doc.resolve(*own);
      if (const auto *s = resolved->as_string()) {
        const std::string patched = patch_da(s->to_text(), props.font_size, patch);
        if (auto done =
                support::rewrite(doc, w.id, [&](Dict &d) { d.set("DA", Object::string(patched)); });
            !done)
          return std::unexpected(done.error());
      }
    }
  }
  if (props.look)
    for (const Widget &w : field.widgets)
      if (auto done = write_look(doc, w.id, *props.look); !done)
        return std::unexpected(done.error());
  if (props.check_style)
    for (const Widget &w : field.widgets) {
      const std::string code(CheckStyle::code(*props.check_style));
      // The mark is chosen by the caption character in /MK. Setting it means the dictionary can't
      // end up empty, so there is nothing to drop.
      if (auto done = change_mk(
              doc, w.id, [&](Dict &mk) { mk.set("CA", text(code)); }, false);
          !done)
        return std::unexpected(done.error());
    }
  if (props.rect) {
    const auto &[index, corners] = *props.rect;
    if (index >= field.widgets.size())
      return invalid(fmt::format("{} has no widget {}", name, index + 1));
    const auto r = normalised(corners);
    if (!r)
      return invalid("the field is too small");
    if (auto done = support::rewrite(doc, field.widgets[index].id,
                                     [&](Dict &d) { d.set("Rect", rect_object(*r)); });
        !done)
      return std::unexpected(done.error());
  }
  // The kind of field is tested inside, so scripts for anything but text fields and drop-down
  // lists end in an error here.
  if (props.format || props.validate || props.calculate)
    if (auto done = write_scripts(doc, field, props); !done)
      return std::unexpected(done.error());
  // Unlike a patch, a complete look replaces a widget's own string outright. Widgets without one
  // are left to inherit the field's.
  if (props.look)
    for (const Widget &w : field.widgets)
      if (separate(w) && support::dict_at(doc, w.id).contains("DA"))
        if (auto done =
                support::rewrite(doc, w.id, [&](Dict &d) { d.set("DA", Object::string(da)); });
            !done)
          return std::unexpected(done.error());
  if (props.rotation) {
    const auto [index, degrees] = *props.rotation;
    const ObjRef widget = field.widgets[index].id;
    // Set only when the request gives no rectangle, so it can't overwrite one written above.
    if (turned)
      if (auto done =
              support::rewrite(doc, widget, [&](Dict &d) { d.set("Rect", rect_object(*turned)); });
          !done)
        return std::unexpected(done.error());
    // Comes after the look, so the rotation goes into the /MK that look left. Upright is the
    // default, so 0 removes the entry, and /MK too if nothing else is in it.
    if (auto done = change_mk(
            doc, widget,
            [&](Dict &mk) {
              if (degrees == 0)
                mk.remove("R");
              else
                mk.set("R", Object(degrees));
            },
            true);
        !done)
      return std::unexpected(done.error());
  }
  // Everything the drawing depends on must be stored by now, because the field is looked up again
  // under its new name.
  if (auto done = redraw_field(doc, full); !done)
    return std::unexpected(done.error());
  // Has to follow write_scripts, since the calculation and its place in the order are read from
  // the document. The handler passed in is the one that runs no scripts.
  if (props.calculate) {
    scripting::NoScripts none;
    if (auto done = recalculate_with(doc, none); !done)
      return std::unexpected(done.error());
  }
  return full;
}

} // namespace folvex_forms::author
