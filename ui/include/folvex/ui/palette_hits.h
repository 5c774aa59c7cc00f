#pragma once
// The command palette's results: every command-table entry and catalogue tool that matches the
// query, ranked, at most twelve.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::palette {

inline constexpr std::size_t max_results = 12;

struct Hit {
  unsigned rank = 0;  // lower first
  std::string label;
  std::string detail;  // shortcut, menu group or tool group
  std::optional<std::string_view> icon;
  std::optional<std::string_view> group;    // a tool group's key
  std::optional<std::string_view> command;  // a command id
  bool enabled = true;
};

// The results for the query (trimmed and case-folded here), sorted stably by rank with enabled
// before disabled on equal rank, cut to max_results.
std::vector<Hit> results(const FolvexApp& app, std::string_view query);

}  // namespace folvex_ui::palette
