// The view's keys, tested in a fixed order: of two shortcuts on one key the one with more
// modifiers comes first and consumes the press.
#include "folvex/ui/canvas/shortcuts.h"

#include <algorithm>
#include <limits>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui::canvas {

namespace {

namespace w = folvex_platform::window;

w::Modifiers mods(bool shift) {
  w::Modifiers m;
  m.command = true;
  m.shift = shift;
  return m;
}

bool held_command(const w::Frame& frame) {
  return std::ranges::any_of(frame.input().events, [](const w::InputEvent& e) {
    return e.kind == w::InputEvent::Kind::Key && e.pressed && e.modifiers.command;
  });
}

// A press of the key this frame, repeats included, whatever modifiers are held; not consumed.
bool plain(const w::Frame& frame, w::Key key) {
  return std::ranges::any_of(frame.input().events, [&](const w::InputEvent& e) {
    return e.kind == w::InputEvent::Kind::Key && e.pressed && e.key == key;
  });
}

bool consumed(w::Frame& frame, w::Key key, bool shift = false) {
  bool any = false;
  while (frame.consume_key(key, mods(shift))) any = true;
  return any;
}

void zoom_around_centre(DocView& view, float factor) { view.zoom_at(factor, view.canvas_rect.centre()); }

}  // namespace

void open_find(DocView& view) {
  if (!view.find) view.find.emplace();
  view.find->focus_query = true;
}

void step_match(DocView& view, bool next) {
  if (!view.find || view.find->matches.empty()) return;
  const std::size_t n = view.find->matches.size();
  const std::size_t c = view.find->current.value_or(0) % n;
  const std::size_t to = next ? (c + 1) % n : (c + n - 1) % n;
  view.find->current = to;
  view.flash_match(view.find->matches[to].page);
}

std::optional<std::string> shortcuts(DocView& view, w::Frame& frame, bool text_focus) {
  if (consumed(frame, w::Key::F)) open_find(view);
  // Stepping works from the find field too, where the query was just typed; no text field
  // has a use of its own for these keys.
  if (consumed(frame, w::Key::G, true)) {
    step_match(view, false);
  } else if (consumed(frame, w::Key::G)) {
    step_match(view, true);
  }
  if (text_focus) return std::nullopt;

  // Rotation first: Command+Plus also matches Command+Shift+Plus. Equals counts only when Plus
  // did not match (on layouts where "+" is Shift and "=").
  if (consumed(frame, w::Key::Plus, true) || consumed(frame, w::Key::Equals, true)) {
    view.rotation = static_cast<std::uint16_t>((view.rotation + 90) % 360);
    view.scroll_request = ScrollRequest{view.page, 0.0f};
  }
  if (consumed(frame, w::Key::Minus, true)) {
    view.rotation = static_cast<std::uint16_t>((view.rotation + 270) % 360);
    view.scroll_request = ScrollRequest{view.page, 0.0f};
  }
  const bool zoom_in = consumed(frame, w::Key::Plus) || consumed(frame, w::Key::Equals);
  const bool zoom_out = consumed(frame, w::Key::Minus);
  const bool reset = consumed(frame, w::Key::Num0);
  if (view.organize) {
    if (zoom_in) view.pending_grid_zoom = view.grid_zoom * 1.25f;
    if (zoom_out) view.pending_grid_zoom = view.grid_zoom / 1.25f;
    if (reset) view.pending_grid_zoom = 1.0f;
  } else {
    if (zoom_in && view.zoom * 1.01f < 32.0f) {
      const auto it = std::ranges::find_if(zoom_presets, [&](float z) { return z > view.zoom * 1.01f; });
      if (it != zoom_presets.end()) zoom_around_centre(view, *it);
    }
    if (zoom_out && view.zoom * 0.99f > 0.10f) {
      const auto it = std::find_if(zoom_presets.rbegin(), zoom_presets.rend(),
                                   [&](float z) { return z < view.zoom * 0.99f; });
      if (it != zoom_presets.rend()) zoom_around_centre(view, *it);
    }
    if (reset) {
      view.fit = Fit::Page;
      view.scroll_request = ScrollRequest{view.page, 0.0f};
    }
  }
  if (consumed(frame, w::Key::Num1)) zoom_around_centre(view, 1.0f);
  if (consumed(frame, w::Key::Num2)) {
    view.fit = Fit::Width;
    view.scroll_request = ScrollRequest{view.page, 0.0f};
  }
  if (consumed(frame, w::Key::LeftBracket)) view.view_history(false);
  if (consumed(frame, w::Key::RightBracket)) view.view_history(true);

  // The binding delivers the platform's copy shortcut as a copy event when no text field is
  // active.
  std::optional<std::string> copied;
  if (std::ranges::any_of(frame.input().events,
                          [](const w::InputEvent& e) { return e.kind == w::InputEvent::Kind::Copy; }))
    copied = view.selected_text();

  // In the page organiser the clipboard events act on whole pages; a paste of the same frame
  // wins.
  if (view.organize) {
    for (const w::InputEvent& e : frame.input().events) {
      using E = w::InputEvent::Kind;
      if (e.kind == E::Paste) {
        view.pending_request = ViewRequest::of(ViewRequest::Kind::PastePages);
      } else if ((e.kind == E::Copy || e.kind == E::Cut) &&
                 !(view.pending_request && view.pending_request->kind == ViewRequest::Kind::PastePages)) {
        view.pending_request = ViewRequest::of(ViewRequest::Kind::CopyPages, e.kind == E::Cut);
      }
    }
  }

  if (plain(frame, w::Key::Escape)) {
    if (view.camera || view.camera_review) {
      // Finish: leave the photographed-page tool.
      view.pending_request = ViewRequest::of(ViewRequest::Kind::EndCamera);
    } else if (view.selection) {
      view.selection.reset();
    } else if (view.find) {
      view.find.reset();
    }
  }
  if (plain(frame, w::Key::Home)) view.go_to_page(0);
  if (plain(frame, w::Key::End)) view.go_to_page(std::numeric_limits<std::size_t>::max());

  const bool command = held_command(frame);
  const bool single = view.layout == PageLayout::Single;
  const bool right = plain(frame, w::Key::Right);
  if (right || (plain(frame, w::Key::PageDown) && (single || command))) view.step_page(true);
  if (plain(frame, w::Key::Left)) {
    view.step_page(false);
  } else if (plain(frame, w::Key::PageUp)) {
    if (command) {
      view.step_page(false);
      return copied;
    }
    if (single) view.step_page(false);
  }
  if (command) return copied;

  const float page_step = std::max(view.canvas_size.y - 40.0f, 40.0f);
  const bool down = plain(frame, w::Key::Down), up = plain(frame, w::Key::Up);
  if (!single) {
    if (down) view.scroll_delta += 40;
    if (up) view.scroll_delta -= 40;
    if (plain(frame, w::Key::PageDown)) view.scroll_delta += page_step;
    if (plain(frame, w::Key::PageUp)) view.scroll_delta -= page_step;
    return copied;
  }
  const bool at_edge_of_current = !view.scroll_request && view.scroll_edge &&
                                  view.scroll_edge->page == view.page;
  if (down) {
    if (at_edge_of_current && view.scroll_edge->at_bottom) {
      view.step_page(true);
      view.scroll_edge.reset();
    } else {
      view.scroll_delta += 40;
    }
  }
  if (up) {
    if (at_edge_of_current && view.scroll_edge->at_top) {
      const std::size_t before = view.page;
      view.step_page(false);
      if (view.page != before) view.scroll_request = ScrollRequest{view.page, 1.0f};
      view.scroll_edge.reset();
    } else {
      view.scroll_delta -= 40;
    }
  }
  return copied;
}

}  // namespace folvex_ui::canvas
