// What the tools pane's rows say, worked out from the catalogue data: the rows shown, their
// tooltips and hover texts, the planned notice, the item pills and the redaction count.
#include <fmt/format.h>

#include <cmath>

#include "folvex/ui/app/action_drafts.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/panels/left_panel.h"

namespace folvex_ui::panels {

namespace {

using Kind = catalog::ToolStatus::Kind;

// Ready pills keep their green in both themes.
constexpr theme::Color ready_fill = theme::Color::opaque(0xDDF3E4);
constexpr theme::Color ready_ink = theme::Color::opaque(0x1E7B43);
constexpr float label_gap = 6;  // between a cut label and what sits right of it

}  // namespace

std::span<const catalog::ToolSection> shown_tools(bool expanded) {
  const std::span<const catalog::ToolSection> all(catalog::SECTIONS);
  // The collapsed pane shows the start of the table, so the order of SECTIONS decides which tools
  // are in it. `first` requires `pane_sections` to be no larger than the table.
  return expanded ? all : all.first(catalog::pane_sections);
}

Readiness item_readiness(const catalog::ToolItem& item) {
  // The optional status is tested first, so such an item stays Optional even when its command
  // works.
  if (item.status.kind() == Kind::Optional) return Readiness::Optional;
  return command_works(item.id) ? Readiness::Ready : Readiness::Planned;
}

Readiness tool_readiness(const catalog::ToolSection& tool) {
  if (tool.status.kind() == Kind::Optional) return Readiness::Optional;
  std::size_t items = 0, ready = 0;
  for (const catalog::ToolGroup& group : tool.groups)
    for (const catalog::ToolItem& item : group.items) {
      ++items;
      if (item_readiness(item) == Readiness::Ready) ++ready;
    }
  // Optional items count towards `items` but not `ready`: two ready items and an optional one make
  // the tool Partly, and a tool whose items are all optional is Planned unless its own status is
  // Optional. This test comes before the one for zero, so a tool without items is Ready.
  if (ready == items) return Readiness::Ready;
  return ready == 0 ? Readiness::Planned : Readiness::Partly;
}

std::string tool_tooltip(const catalog::ToolSection& tool) {
  switch (tool_readiness(tool)) {
    case Readiness::Ready: return std::string(i18n::t("Available"));
    case Readiness::Partly:
      return std::string(i18n::t("Partly available \u2014 items marked Ready work today"));
    case Readiness::Planned:
      return std::string(i18n::t("Not in this version yet \u2014 open to see what it will include"));
    case Readiness::Optional:
      return std::string(i18n::t("Optional: needs an AI provider you configure"));
  }
  return {};
}

std::optional<std::string> tool_hover_text(const catalog::ToolSection& tool) {
  // A tool with a badge gets no hover text, whatever its readiness.
  if (tool.badge || tool_readiness(tool) != Readiness::Planned) return std::nullopt;
  return std::string(i18n::t("Planned"));
}

std::optional<std::string> planned_notice(const catalog::ToolSection& tool) {
  switch (tool_readiness(tool)) {
    case Readiness::Partly: return std::string(i18n::t("Items marked Ready work today."));
    case Readiness::Planned: return std::string(i18n::t("This tool isn't available in this version yet."));
    // Ready and Optional tools show no notice box.
    default: return std::nullopt;
  }
}

std::string item_tooltip(const catalog::ToolItem& item) {
  const std::string label(i18n::t(item.label));
  switch (item_readiness(item)) {
    case Readiness::Ready: return label;
    case Readiness::Optional:
      return i18n::fmt(i18n::t("{label} needs an AI provider (off by default)"), {{"label", label}});
    // This is the Planned case: `item_readiness` does not return Partly, which only a whole tool
    // can be.
    default:
      return i18n::fmt(i18n::t("{label} isn't available in this version"), {{"label", label}});
  }
}

bool listed_item(std::string_view tool_key, const catalog::ToolItem& item) {
  if (tool_key == "stamp" || tool_key == "measure") return false;
  // The ids are matched by prefix, so any longer id that begins this way is left out too.
  if (tool_key == "fill_sign")
    return !item.id.starts_with("sign.fill.signature") && !item.id.starts_with("sign.fill.initials");
  return true;
}

Pill item_pill(Readiness readiness, const theme::Tokens& t) {
  switch (readiness) {
    case Readiness::Ready: return {std::string(i18n::t("Ready")), ready_fill, ready_ink};
    // The text is used as it stands, without a translation lookup.
    case Readiness::Optional: return {"AI", t.pressed, t.text_secondary};
    default: return {std::string(i18n::t("Planned")), t.pressed, t.text_secondary};
  }
}

std::string redaction_count_text(std::size_t marks) {
  // The redaction block draws no count line for an empty string.
  if (marks == 0) return {};
  if (marks == 1) return std::string(i18n::t("1 mark"));
  return i18n::fmt(i18n::t("{n} marks"), {{"n", std::to_string(marks)}});
}

std::string redaction_mark_text(const std::optional<std::string>& contents) {
  if (!contents || contents->find_first_not_of(" \t\r\n") == std::string::npos)
    return std::string(i18n::t("Area"));
  // The line ends of text over two lines read as spaces.
  std::string line;
  // Each run of blanks becomes one space and leading blanks are dropped: " Foo\r\n bar " gives
  // "Foo bar " here, and the loop below removes the last space. Only four ASCII characters are
  // compared, so the bytes of multi-byte UTF-8 characters pass through unchanged.
  for (const char c : *contents) {
    const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string redaction_row_text(std::uint64_t page, const std::optional<std::string>& contents) {
  // Pages are counted from 0 and shown from 1: page 0 reads "Page 1".
  return i18n::fmt(i18n::t("Page {n}: {text}"),
                   {{"n", std::to_string(page + 1)}, {"text", redaction_mark_text(contents)}});
}

float label_right(float row_right, std::optional<float> right_text_left) {
  // For a row ending at 260 the label may reach 254, or 199 when a pill starts at 205.
  return (right_text_left ? *right_text_left : row_right) - label_gap;
}

float crop_percent(double fraction) {
  // A fraction of 0.125 is shown as 13, so the shown value can differ from the stored one;
  // `crop_after_change` has to allow for that.
  return static_cast<float>(std::round(fraction * 100));  // std::round: halves away from zero
}

std::optional<std::array<double, 4>> crop_after_change(const std::array<double, 4>& current,
                                                       const std::array<float, 4>& before,
                                                       const std::array<float, 4>& after) {
  std::array<double, 4> out = current;
  bool differs = false;
  for (std::size_t side = 0; side < 4; ++side) {
    // Shown values are compared with shown values, so an untouched side keeps its exact fraction.
    // With 0.125 stored and 13 shown, editing another side leaves 0.125 and does not turn it into
    // 0.13.
    if (after[side] == before[side]) continue;
    // Widened before the division, so that 5 becomes the double nearest 0.05 and not a float's
    // approximation of it, which would fail the exact comparison below.
    out[side] = static_cast<double>(after[side]) / 100;
    // An edited side may still come out at the stored fraction, such as 25 typed where 0.25 is
    // stored. If no side differs the result is empty and there is no change to apply.
    differs = differs || out[side] != current[side];
  }
  if (!differs) return std::nullopt;
  return out;
}

}  // namespace folvex_ui::panels
