#pragma once
// The command palette: a search box over the workspace that ranks the commands of the command
// table and the sections and items of the tools catalogue against a typed query, and runs or
// opens the chosen one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::palette {

// The palette lists at most this many entries.
constexpr std::size_t max_hits = 12;
// Score of a match of the query's characters in order but not together.
constexpr std::uint32_t subsequence_score = 100;
// Added to the score of a match found only in a command or item id.
constexpr std::uint32_t id_penalty = 50;

// One listed entry.
struct Hit {
  std::string label;                      // translated
  std::string detail;                     // shortcut, menu or section shown at the row's end
  std::string_view icon;                  // icon name of the icon set
  std::optional<std::string_view> tool;   // catalogue section key to open in the tools pane
  std::optional<std::string_view> command; // command id or catalogue item id to run
  bool enabled = true;
};

struct Ranked {
  Hit hit;
  std::uint32_t score = 0;
};

// The score of a label for a query already trimmed and folded with fold_case; lower is better,
// none when the label does not match.
std::optional<std::uint32_t> score(std::string_view label, std::string_view query);

// The ranked entries for a query as typed (trimmed and folded here) against the application's
// active document: commands, then catalogue sections each followed by its items, sorted by
// (score, disabled) with the gathering order kept at equal keys, cut to max_hits.
std::vector<Ranked> gather(std::string_view query, const FolvexApp &app);

// gather() kept between frames, giving the same entries. The matching is redone only when the
// query (trimmed and folded), the interface language or a shown undo or redo label changes; the
// ranking only when, in addition, an entry found changes between enabled and disabled.
class Ranking {
 public:
  Ranking();
  ~Ranking();
  Ranking(const Ranking &) = delete;
  Ranking &operator=(const Ranking &) = delete;

  // The entries for the query against the application's active document, valid until the
  // next call.
  const std::vector<Ranked> &get(std::string_view query, const FolvexApp &app);
  // How many times the entries were matched afresh and ranked afresh.
  std::size_t matchings() const;
  std::size_t rankings() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Draws the palette for one frame while app.palette_open is set: Escape closes it keeping the
// query, a click outside closes it and clears the query, and choosing an entry closes it, clears
// the query, opens the entry's tools section and runs its command through app.run_command.
void show(FolvexApp &app, folvex_platform::window::Frame &frame);

} // namespace folvex_ui::palette
