// The title-bar requests ride in the frame's per-widget memory under ids no toolkit widget has
// (toolkit ids are 32 bits), so that neither the frame's header nor its state needs to change.
#include "folvex/platform/window_requests.h"

namespace folvex_platform::window {
namespace {
constexpr WidgetId move_id = 0x1'0000'0001;
constexpr WidgetId maximize_id = 0x1'0000'0002;
constexpr WidgetId maximized_state_id = 0x1'0000'0003;
} // namespace

void request_move(Frame &frame) { frame.set_temp_memory(move_id, "1"); }

void request_maximized(Frame &frame, bool on) {
  frame.set_temp_memory(maximize_id, on ? "1" : "0");
}

bool is_maximized(Frame &frame) {
  const std::string *state = frame.temp_memory(maximized_state_id);
  return state && *state == "1";
}

WindowRequests take_window_requests(Frame &frame) {
  WindowRequests out;
  out.move = frame.temp_memory(move_id) != nullptr;
  if (const std::string *m = frame.temp_memory(maximize_id))
    out.maximized = *m == "1";
  frame.clear_temp_memory(move_id);
  frame.clear_temp_memory(maximize_id);
  return out;
}

void set_maximized_state(Frame &frame, bool maximized) {
  frame.set_temp_memory(maximized_state_id, maximized ? "1" : "0");
}

} // namespace folvex_platform::window
