#pragma once
// The tools catalogue: the sections of the tool pane and of the Home page, each with groups of
// tool items that point at command ids, and the tools that are planned but not yet available.
// Immutable program data, readable from any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace folvex_engine::catalog {

// Whether a tool or section exists: Available; Planned with the milestone that brings it
// ("M10"); Optional, needing a provider that the user configures (off by default).
class ToolStatus {
public:
  enum class Kind : std::uint8_t { Available, Planned, Optional };

  static const ToolStatus Available;
  static const ToolStatus Optional;
  static constexpr ToolStatus Planned(std::string_view milestone) {
    return {Kind::Planned, milestone};
  }

  constexpr Kind kind() const { return kind_; }
  // The milestone of Planned; empty for the other kinds.
  constexpr std::string_view milestone() const { return milestone_; }

  friend constexpr bool operator==(const ToolStatus &, const ToolStatus &) = default;

private:
  constexpr ToolStatus(Kind kind, std::string_view milestone = {})
      : kind_(kind), milestone_(milestone) {}

  Kind kind_;
  std::string_view milestone_;
};

inline constexpr ToolStatus ToolStatus::Available{Kind::Available};
inline constexpr ToolStatus ToolStatus::Optional{Kind::Optional};

// One tool. An Available item's id is a command id that the tools pane dispatches; the ids of
// other items name tools that don't exist yet (two of them, comment.cloud and comment.stamp,
// are commands all the same).
struct ToolItem {
  ToolStatus status;
  std::string_view label; // English
  std::string_view icon;
  std::string_view id;
};

struct ToolGroup {
  std::string_view title; // English
  std::span<const ToolItem> items;
};

// One section. Its status is its own, independent of its items' statuses.
struct ToolSection {
  ToolStatus status;
  std::string_view key;   // unique, lower case: "fill_sign"
  std::string_view title; // English
  std::string_view icon;
  std::span<const ToolGroup> groups;
  std::optional<std::string_view> badge; // shown beside the title
  std::array<std::uint8_t, 3> colour;    // accent colour, red, green, blue; drawn fully opaque
};

constexpr std::size_t section_count = 23;
// The tool pane shows this many sections until the user asks to see more.
constexpr std::size_t pane_sections = 14;

// Every section, in the order the tool pane and the Home page show them.
extern const std::array<ToolSection, section_count> SECTIONS;

// The section whose key equals key exactly (case and length), or null.
const ToolSection *group(std::string_view key);

} // namespace folvex_engine::catalog
