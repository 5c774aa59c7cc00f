// A field's draft in its properties dialog and the properties its changes make.
#include "folvex/ui/prepare/field_draft.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/text_util.h"

namespace folvex_ui::prepare {

namespace {

namespace fa = folvex_forms::actions;
namespace af = folvex_forms::af;
using folvex_forms::author::FieldProps;

// Tested on its own when a draft is loaded. It is absent from the sent flags below because a
// changed multi-line setting already travels in its own property.
constexpr std::uint32_t bit_multiline = 4096;
constexpr double size_tolerance = 0.000001;  // closer sizes are the same size typed again

// The flag bits a draft sends, in the order they travel; read only, required and multi-line
// have members of their own.
constexpr std::array<std::uint32_t, 10> sent_flags{
    8388608, 33554432, 8192, 1048576, 4194304, 16777216, 524288, 262144, 2097152, 67108864};

// Splits at runs of white space. The views point into the given text, so they must not be used
// after it is gone.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text::is_space(text[i])) ++i;
    // Skipping white space may have reached the end of the text. The word is then empty, and the
    // length test below keeps it out of the result.
    const std::size_t start = i;
    while (i < text.size() && !text::is_space(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// The names of a comma-separated list, each trimmed, empty ones dropped.
std::vector<std::string> name_list(std::string_view text) {
  // Cuts one piece off the front per pass, so "a, ,b" gives "a" and "b", while empty text gives an
  // empty list.
  std::vector<std::string> out;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma the position is npos, and substr then takes the whole rest, so the last name
    // needs no separate step.
    const std::string_view piece = text::trim(text.substr(0, comma));
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) return out;
    text.remove_prefix(comma + 1);
  }
}

// A page number counted from 1, as typed with an optional "+".
std::optional<std::uint64_t> page_number(std::string_view text) {
  // std::from_chars does not accept a leading plus, so one is removed here. A second one is left
  // in place and makes the parse fail.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be digits: "3a" stops early and is refused, as are a number too large for
  // 64 bits and page 0. Callers can therefore subtract 1 without wrapping round.
  if (error != std::errc() || end != text.data() + text.size() || n == 0) return std::nullopt;
  return n;
}

// Widths and heights under the smallest side (or not numbers) become it.
double at_least_min(double side) {
  // NaN needs its own test because it compares false with everything and would otherwise pass as
  // large enough.
  const double least = folvex_forms::author::min_field_side;
  return std::isnan(side) || side < least ? least : side;
}

}  // namespace

// Finds the size as the word before "Tf", so "0 g /Helv 12 Tf" gives 12. With several "Tf" words
// the last one wins, and with none the size is 0.
double da_size(std::string_view da) {
  const auto tokens = words(da);
  double size = 0;
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    if (tokens[i] != "Tf") continue;
    const std::string_view t = tokens[i - 1];
    double v = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
    // A size that is not fully a number, or is negative or infinite, counts as 0 and also replaces
    // a good size from an earlier "Tf".
    size = error == std::errc() && end == t.data() + t.size() && std::isfinite(v) && v >= 0 ? v : 0;
  }
  return size;
}

// Takes the word two places before the last "Tf", without its leading slashes: "/Helv 12 Tf" gives
// "Helv". Text with no "Tf" also gives "Helv", but a "Tf" lacking two words before it gives an
// empty name.
std::string da_font(std::string_view da) {
  const auto tokens = words(da);
  std::string font = "Helv";
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] != "Tf") continue;
    if (i < 2) {
      font.clear();
      continue;
    }
    std::string_view name = tokens[i - 2];
    while (name.starts_with('/')) name.remove_prefix(1);
    font = name;
  }
  return font;
}

// Turns the typed value into an action, or into the message to show the user when the value
// doesn't fit the kind.
std::expected<fa::FieldAction, std::string> ActionDraft::action() const {
  // A script is returned before trimming, so it keeps its white space exactly as typed, and an
  // empty one is accepted.
  if (kind == Script) return fa::FieldAction{fa::FieldAction::JavaScript{value}};
  const std::string trimmed(text::trim(value));
  switch (kind) {
    case Link:
      if (trimmed.empty()) return std::unexpected(std::string("Enter a URL"));
      return fa::FieldAction{fa::FieldAction::Uri{trimmed}};
    case Submit:
      if (trimmed.empty()) return std::unexpected(std::string("Enter a URL"));
      return fa::FieldAction{fa::FieldAction::SubmitForm{trimmed}};
    // Empty text is allowed here, unlike for showing and hiding, and gives an action with no field
    // names.
    case Reset: return fa::FieldAction{fa::FieldAction::ResetForm{name_list(trimmed)}};
    case Menu: return fa::FieldAction{fa::FieldAction::Named{trimmed.empty() ? "Print" : trimmed}};
    case Page: {
      // The user counts pages from 1 and the action from 0, so "1" becomes 0. The limit test
      // matters where std::size_t is narrower than 64 bits.
      const auto n = page_number(trimmed);
      if (!n || *n - 1 > std::numeric_limits<std::size_t>::max())
        return std::unexpected(std::string("Enter a page number"));
      return fa::FieldAction{fa::FieldAction::GoToPage{static_cast<std::size_t>(*n - 1)}};
    }
    // Showing and hiding share this branch, and the action's second member is true for hiding.
    default:
      if (trimmed.empty()) return std::unexpected(std::string("Enter the field names"));
      return fa::FieldAction{fa::FieldAction::ShowHide{name_list(trimmed), kind == Hide}};
  }
}

// Copies the field and one of its widgets into a draft, then remembers that state as the one later
// changes are measured against.
FieldDraft FieldDraft::make(const folvex_forms::Field& field, std::size_t widget) {
  FieldDraft d;
  if (const auto* r = std::get_if<af::Validate::Range>(&field.actions.validate.value)) d.range = *r;
  d.full_name = field.name;
  const std::size_t dot = field.name.rfind('.');
  // Only the part after the last dot is edited: "form.address.city" gives "city", while the full
  // name is kept separately.
  d.name = dot == std::string::npos ? field.name : field.name.substr(dot + 1);
  d.tooltip = field.tooltip.value_or("");
  // The draft keeps the shown text of each option and leaves its paired value behind.
  for (const auto& [value, shown] : field.options) d.options.push_back(shown);
  d.default_value = field.defaults.empty() ? std::string() : field.defaults.front();
  if (!field.actions.calculate.is_none()) d.calculate = field.actions.calculate;
  d.format = field.actions.format;
  d.widget = widget;
  // With an index past the last widget the export value, position, size and rotation keep their
  // initial values.
  if (widget < field.widgets.size()) {
    const folvex_forms::Widget& w = field.widgets[widget];
    d.export_value = w.on_state.value_or("");
    d.left = w.rect[0];
    d.bottom = w.rect[1];
    // The widget's rectangle holds two opposite corners, while the draft holds one corner and a
    // size: 100 to 244 becomes left 100 and width 144. The way back is in props().
    d.width = w.rect[2] - w.rect[0];
    d.height = w.rect[3] - w.rect[1];
    d.rotation = w.rotation;
  }
  d.max_len = field.max_len.value_or(0);
  d.limit_on = field.max_len.has_value();
  d.alignment = field.quadding;
  d.font_size = da_size(field.da);
  d.flags = field.flags;
  d.read_only = (field.flags & folvex_forms::flag_read_only) != 0;
  d.required = (field.flags & folvex_forms::flag_required) != 0;
  d.multiline = (field.flags & bit_multiline) != 0;
  // One locked widget is enough to make the whole draft count as locked.
  for (const auto& w : field.widgets) d.locked = d.locked || w.locked;
  d.kind = field.kind;
  // This must come last: anything set after it would look like a change made by the user.
  d.remember();
  return d;
}

void FieldDraft::remember() {
  FieldDraft copy = *this;
  // The copy drops its own snapshot, otherwise each call would keep the previous one alive in a
  // growing chain.
  copy.snapshot.reset();
  snapshot = std::make_shared<const FieldDraft>(std::move(copy));
}

// Compares the draft with its snapshot and fills in just the properties that differ. Without a
// snapshot or a difference there is nothing to send.
std::optional<FieldProps> FieldDraft::props() const {
  if (!snapshot) return std::nullopt;
  const FieldDraft& s = *snapshot;
  FieldProps p;
  const std::string trimmed(text::trim(name));
  if (trimmed != s.name) p.name = trimmed;
  if (tooltip != s.tooltip) p.tooltip = tooltip;
  if (read_only != s.read_only) p.read_only = read_only;
  if (required != s.required) p.required = required;
  if (multiline != s.multiline) p.multiline = multiline;
  // The outer optional says that the limit changed, and an empty inner one removes it. A limit
  // that is on but 0 is also sent as a removal.
  if (limit_on != s.limit_on || max_len != s.max_len) {
    if (limit_on && max_len != 0) p.max_len.emplace(static_cast<std::size_t>(max_len));
    else p.max_len.emplace(std::nullopt);
  }
  if (options != s.options) p.options = options;
  if (std::abs(font_size - s.font_size) > size_tolerance) p.font_size = font_size;
  // One changed number sends the whole rectangle, since it travels as corners. The smallest side
  // is applied only here, so the draft itself keeps what was typed.
  if (left != s.left || bottom != s.bottom || width != s.width || height != s.height)
    p.rect = std::pair{widget, std::array<double, 4>{left, bottom, left + at_least_min(width),
                                                      bottom + at_least_min(height)}};
  if (alignment != s.alignment) p.alignment = static_cast<std::uint32_t>(alignment);
  if (rotation != s.rotation) p.rotation = std::pair{widget, rotation};
  if (look && look != s.look) p.look = *look;
  if (check_style && check_style != s.check_style) p.check_style = *check_style;
  if (format != s.format) p.format = format;
  // A range that was switched off is sent as an empty rule, which differs from leaving the
  // property unset, meaning no change.
  if (range != s.range) p.validate = range ? af::Validate{*range} : af::Validate{};
  if (calculate != s.calculate) p.calculate = calculate ? *calculate : af::Calculate{};
  // Each differing bit goes out with its new state, so other bits that differ from the snapshot
  // are not sent from here.
  for (const std::uint32_t mask : sent_flags)
    if ((flags & mask) != (s.flags & mask)) p.flags.emplace_back(mask, (flags & mask) != 0);
  if (locked != s.locked) p.locked = locked;
  if (actions != s.actions) p.actions = actions;
  if (default_value != s.default_value) {
    if (default_value.empty()) p.default_value.emplace(std::nullopt);
    else p.default_value.emplace(default_value);
  }
  if (p == FieldProps{}) return std::nullopt;
  return p;
}

}  // namespace folvex_ui::prepare
