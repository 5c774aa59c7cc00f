// The widget writer: one laid-out widget becomes a merged field and widget annotation, or a kid
// of its radio group's field, with empty appearances sized to it (the page content shows it).
#include <algorithm>

#include <fmt/format.h>

#include "folvex/xfa/data.h"
#include "folvex/xfa/form_writer.h"

namespace folvex_xfa::pdf {
namespace {

namespace cos = folvex_cos::object;
namespace lay = folvex_xfa::layout;

// Turns a laid-out widget into PDF objects in three stages: entries common to all kinds, entries
// of its own kind, and a shared ending that writes /MK, /Ff and /T and registers the field. Radio
// buttons leave before that ending, because their group is the field and each button only a kid of
// it. The border and colour entries and the flags are therefore collected in locals and written
// once the kind has had its say. Emitter::widget adds to radio_groups, radio_on, fields and
// field_count, which last across pages, so a group may spread over several.
constexpr std::int64_t flag_read_only = 1;
constexpr std::int64_t flag_multiline = 4096;
constexpr std::int64_t flag_password = 8192;
// Two bits together, 32768 + 16384: the field is a radio group, and clicking the chosen button
// does not switch it off.
constexpr std::int64_t flag_radio_group = 49152;
constexpr std::int64_t flag_push_button = 65536;
constexpr std::int64_t flag_combo = 131072;
constexpr std::int64_t flag_edit = 262144;
constexpr std::int64_t flag_multi_select = 2097152;
constexpr std::uint32_t max_length = 100000;

cos::Object text_string(std::string_view s) { return cos::Object(cos::PdfString::text(s)); }

// PDF colour components must lie between 0 and 1, so values outside are pulled to the nearer end.
cos::Object colour(const model::Color &c) {
  return cos::Object(cos::Array{cos::Object(std::clamp(c.r, 0.0, 1.0)),
                                cos::Object(std::clamp(c.g, 0.0, 1.0)),
                                cos::Object(std::clamp(c.b, 0.0, 1.0))});
}

// Empty lines are dropped and a carriage return before the line feed is cut: "a\r\n\nb" gives "a"
// and "b". Empty text gives no lines.
std::vector<std::string> value_lines(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos)
      lf = text.size();
    std::string_view line = text.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (!line.empty())
      out.emplace_back(line);
    // When no line feed is left, this moves start past the end of the text and so ends the loop.
    start = lf + 1;
  }
  return out;
}

// A choice list's /V or /DV: one text, or for a multiple selection its lines.
cos::Object choice_value(std::string_view text, bool multiple) {
  if (!multiple)
    return text_string(text);
  const auto lines = value_lines(text);
  // A single selection is stored as plain text. None at all gives an empty array.
  if (lines.size() == 1)
    return text_string(lines.front());
  cos::Array out;
  for (const auto &l : lines)
    out.push_back(text_string(l));
  return cos::Object(std::move(out));
}

// The state keys must be the same names that /AS uses. The state cannot clash with "Off", since
// state_name turns that into "Yes".
cos::Dict appearances(folvex_cos::document::Document &doc, const std::string &state, double w, double h) {
  cos::Dict normal;
  normal.set(state, cos::Object(empty_form(doc, w, h)));
  normal.set("Off", cos::Object(empty_form(doc, w, h)));
  cos::Dict ap;
  ap.set("N", cos::Object(std::move(normal)));
  return ap;
}

} // namespace

// Writes the widget and returns its reference for the page's /Annots. The page is given by number
// because its object is still empty at this point.
cos::ObjRef Emitter::widget(const lay::Widget &w, std::uint32_t page, double page_height) {
  cos::Dict d;
  d.set("Type", cos::Object::name("Annot"));
  d.set("Subtype", cos::Object::name("Widget"));
  d.set("F", cos::Object(4));
  d.set("P", cos::Object(cos::ObjRef{page, 0}));
  // Lower edge first, with y flipped: on a page 792 high, y 100 and height 20 give 672 to 692.
  d.set("Rect", cos::Object(cos::Array{cos::Object(w.x), cos::Object(page_height - (w.y + w.height)),
                                       cos::Object(w.x + w.width),
                                       cos::Object(page_height - w.y)}));
  d.set("DA", cos::Object(cos::PdfString{da(w.style), false}));
  if (w.tooltip)
    d.set("TU", text_string(*w.tooltip));
  d.set("QvSom", text_string(w.som));
  cos::Dict mk;
  if (w.border_color && w.border_style != lay::BorderStyle::None)
    mk.set("BC", colour(*w.border_color));
  if (w.fill_color)
    mk.set("BG", colour(*w.fill_color));
  cos::Dict bs;
  // A visible border keeps a width of at least 0.1, because 0 would mean no border; a layout width
  // of 0 is thus written as 0.1.
  bs.set("W", cos::Object(w.border_style != lay::BorderStyle::None
                              ? std::clamp(w.border_width, 0.1, 12.0)
                              : 0.0));
  bs.set("S", cos::Object::name(w.border_style == lay::BorderStyle::Underline ? "U" : "S"));
  d.set("BS", cos::Object(std::move(bs)));
  std::int64_t flags = w.read_only ? flag_read_only : 0;
  const auto quadding = [&] {
    // Only 1 (centred) and 2 (right) are written; left is what PDF assumes without /Q.
    if (w.quadding == 1 || w.quadding == 2)
      d.set("Q", cos::Object(w.quadding));
  };

  const auto &kind = w.kind.value;
  if (const auto *radio = std::get_if<lay::WidgetKind::Radio>(&kind)) {
    // The first button of a group creates the group's field, and later ones find it here. Only
    // that first button adds to fields and field_count.
    auto group = radio_groups.find(radio->group);
    if (group == radio_groups.end()) {
      cos::Dict g;
      g.set("FT", cos::Object::name("Btn"));
      g.set("Ff", cos::Object(flag_radio_group));
      g.set("T", text_string(radio->group));
      // This method leaves /V and /Kids as they start out. The chosen state is gathered in
      // radio_on and the kids' references in the vector beside the group's own.
      g.set("V", cos::Object::name("Off"));
      g.set("DA", cos::Object(cos::PdfString{da(w.style), false}));
      g.set("Kids", cos::Object(cos::Array{}));
      const auto dot = w.som.rfind('.');
      // The group takes the button's path without its last step: form1[0].g[0].a[0] gives
      // form1[0].g[0]. A path with no dot is used whole.
      g.set("QvSom", text_string(dot == std::string::npos ? w.som : w.som.substr(0, dot)));
      const cos::ObjRef ref = doc.add(cos::Object(std::move(g)));
      group = radio_groups.emplace(radio->group, std::pair{ref, std::vector<cos::ObjRef>{}}).first;
      fields.push_back(ref);
      ++field_count;
    }
    // The kid inherits /DA from the group, where it was made from the first button's style.
    d.remove("DA");
    d.set("Parent", cos::Object(group->second.first));
    const std::string state = state_name(radio->on);
    // Having a value at all means on; its text is not looked at. If several buttons of a group are
    // on, the last one written stays in radio_on.
    d.set("AS", cos::Object::name(w.value ? state : "Off"));
    if (w.value)
      radio_on[radio->group] = state;
    d.set("AP", cos::Object(appearances(doc, state, w.width, w.height)));
    if (!mk.empty())
      d.set("MK", cos::Object(std::move(mk)));
    if (flags != 0)
      d.set("Ff", cos::Object(flags));
    const cos::ObjRef ref = doc.add(cos::Object(std::move(d)));
    group->second.second.push_back(ref);
    return ref;
  }

  const bool text_like = std::holds_alternative<lay::WidgetKind::Text>(kind) ||
                         std::holds_alternative<lay::WidgetKind::Password>(kind) ||
                         std::holds_alternative<lay::WidgetKind::Date>(kind);
  if (text_like) {
    d.set("FT", cos::Object::name("Tx"));
    if (w.max_chars)
      d.set("MaxLen", cos::Object(static_cast<std::int64_t>(std::min(*w.max_chars, max_length))));
    quadding();
    if (w.value)
      d.set("V", text_string(*w.value));
    if (w.default_value)
      d.set("DV", text_string(*w.default_value));
    if (w.multiline)
      flags |= flag_multiline;
    if (std::holds_alternative<lay::WidgetKind::Password>(kind))
      flags |= flag_password;
    if (const auto *date = std::get_if<lay::WidgetKind::Date>(&kind)) {
      cos::Dict aa;
      // /F holds the script that formats the value for display, /K the one that runs at each
      // keystroke; both get the same pattern.
      aa.set("F", cos::Object(js_action(fmt::format("AFDate_FormatEx(\"{}\");", date->pattern))));
      aa.set("K",
             cos::Object(js_action(fmt::format("AFDate_KeystrokeEx(\"{}\");", date->pattern))));
      d.set("AA", cos::Object(std::move(aa)));
    }
  } else if (const auto *choice = std::get_if<lay::WidgetKind::Choice>(&kind)) {
    d.set("FT", cos::Object::name("Ch"));
    if (!choice->list_box) {
      flags |= flag_combo;
      // Typing in one's own value exists only for combo boxes, so a list box ignores the editable
      // setting.
      if (choice->editable)
        flags |= flag_edit;
    }
    if (choice->multiple)
      flags |= flag_multi_select;
    cos::Array opt;
    for (const auto &[saved, shown] : choice->options)
      opt.push_back(saved == shown ? text_string(saved)
                                   : cos::Object(cos::Array{text_string(saved), text_string(shown)}));
    d.set("Opt", cos::Object(std::move(opt)));
    quadding();
    if (w.value) {
      d.set("V", choice_value(*w.value, choice->multiple));
      if (choice->multiple) {
        std::vector<std::int64_t> picked;
        // Finds the index of each selected line among the saved values, where the first match
        // wins. A line that matches no option gets no index but stays in /V.
        for (const auto &line : value_lines(*w.value))
          for (std::size_t i = 0; i < choice->options.size(); ++i)
            if (choice->options[i].first == line) {
              picked.push_back(static_cast<std::int64_t>(i));
              break;
            }
        // /I must be in ascending order without repeats: with options a, b, c, a value of "c" then
        // "a" gives 0 and 2.
        std::sort(picked.begin(), picked.end());
        picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        if (!picked.empty()) {
          cos::Array indexes;
          for (auto i : picked)
            indexes.emplace_back(i);
          d.set("I", cos::Object(std::move(indexes)));
        }
      }
    }
    if (w.default_value)
      d.set("DV", choice_value(*w.default_value, choice->multiple));
  } else if (std::holds_alternative<lay::WidgetKind::Signature>(kind)) {
    d.set("FT", cos::Object::name("Sig"));
    // Kept signatures are known by their full field name, which spells a SOM expression
    // without its first-occurrence indexes: form1.sig is form1[0].sig[0].
    auto kept = signed_fields.find(w.som);
    // The exact path is tried first. Only zero indexes are stripped after that, so form1[0].sig[1]
    // is looked up as form1.sig[1].
    if (kept == signed_fields.end()) {
      std::string plain = w.som;
      for (std::size_t at; (at = plain.find("[0]")) != std::string::npos;)
        plain.erase(at, 3);
      kept = signed_fields.find(plain);
    }
    // A kept signature brings back its value, and its appearance if it had one, and makes the
    // field read-only whatever the layout says.
    if (kept != signed_fields.end()) {
      d.set("V", kept->second.value);
      if (kept->second.appearance)
        d.set("AP", *kept->second.appearance);
      flags = flag_read_only;
    }
  } else if (const auto *box = std::get_if<lay::WidgetKind::CheckBox>(&kind)) {
    d.set("FT", cos::Object::name("Btn"));
    const std::string state = state_name(box->on);
    // /V and /AS must agree, and both must name a key of the /AP dictionary written below, or the
    // box would show the wrong state.
    d.set("V", cos::Object::name(w.value ? state : "Off"));
    d.set("AS", cos::Object::name(w.value ? state : "Off"));
    if (w.default_value && w.default_value->size() > 0 &&
        data::is_on(*w.default_value, state))
      d.set("DV", cos::Object::name(state));
    d.set("AP", cos::Object(appearances(doc, state, w.width, w.height)));
    cos::Array items;
    for (const auto &i : w.items)
      items.push_back(text_string(i));
    d.set("QvItems", cos::Object(std::move(items)));
  } else if (const auto *button = std::get_if<lay::WidgetKind::PushButton>(&kind)) {
    d.set("FT", cos::Object::name("Btn"));
    // The caption belongs in /MK, which is why that dictionary is written only after the kinds are
    // dealt with.
    mk.set("CA", text_string(button->caption));
    flags |= flag_push_button;
    if (w.action) {
      cos::Dict a;
      switch (w.action->kind) {
      case lay::ActionKind::Reset:
        a.set("S", cos::Object::name("ResetForm"));
        break;
      case lay::ActionKind::Print:
        a.set("S", cos::Object::name("Named"));
        a.set("N", cos::Object::name("Print"));
        break;
      case lay::ActionKind::SaveAs:
        a.set("S", cos::Object::name("Named"));
        a.set("N", cos::Object::name("SaveAs"));
        break;
      case lay::ActionKind::Url:
        a.set("S", cos::Object::name("URI"));
        a.set("URI", cos::Object::string(w.action->url));
        break;
      case lay::ActionKind::Click:
        // A click leaves the action dictionary empty, so the button gets this mark and no /A.
        d.set("QvXfaClick", cos::Object(true));
        break;
      }
      if (!a.empty())
        d.set("A", cos::Object(std::move(a)));
    }
  }
  if (!mk.empty())
    d.set("MK", cos::Object(std::move(mk)));
  if (flags != 0)
    d.set("Ff", cos::Object(flags));
  d.set("T", text_string(w.name));
  const cos::ObjRef ref = doc.add(cos::Object(std::move(d)));
  // Every kind except radio ends here as a field of its own; the list and the count must grow
  // together.
  fields.push_back(ref);
  ++field_count;
  return ref;
}

} // namespace folvex_xfa::pdf
