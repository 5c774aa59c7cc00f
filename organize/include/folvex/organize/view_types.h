#pragma once
// The initial view as a value: light enough for the engine's edit records to carry it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace folvex_organize::view {

constexpr double min_zoom = 0.01; // an open action's zoom is written within these
constexpr double max_zoom = 64;

struct Magnification {
  enum Kind : std::uint8_t { Default, ActualSize, FitPage, FitWidth, FitHeight, FitVisible, Percent };
  Kind kind = Default;
  double percent = 0; // Percent
  bool operator==(const Magnification &) const = default;
};

enum class Navigation : std::uint8_t { PageOnly, Bookmarks, Pages, Attachments, Layers };

enum class InitialLayout : std::uint8_t {
  Default,
  SinglePage,
  OneColumn,
  TwoPageLeft,
  TwoColumnLeft,
  TwoPageRight,
  TwoColumnRight,
};

struct InitialView {
  Magnification magnification;
  std::size_t page = 0;
  std::optional<std::string> lang;
  bool fit_window = false;
  bool center_window = false;
  bool full_screen = false;
  bool display_doc_title = false;
  bool hide_menubar = false;
  bool hide_toolbar = false;
  bool hide_window_ui = false;
  bool right_to_left = false;
  Navigation navigation = Navigation::PageOnly;
  InitialLayout layout = InitialLayout::Default;
  bool operator==(const InitialView &) const = default;
};

} // namespace folvex_organize::view
