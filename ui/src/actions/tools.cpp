// Text recognition, the camera corners, accessibility and measuring.
#include <algorithm>
#include <tuple>

#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/measure_ui/app/measure_app.h"
#include "actions.h"

namespace folvex_ui::actions {

namespace tools_actions {

using K = Dialog::Kind;

void recognize(FolvexApp& app, Call&) { app.dialog = Dialog::plain(K::RecognizeText); }

void recognize_batch(FolvexApp& app, Call&) { app.pick_files(pickers::Purpose::OcrFiles, true); }

void enhance_camera(FolvexApp& app, Call&) {
  // The tool is chosen and the closing notice shown in every case, even when there is no document
  // or no corners are found.
  set_tool(app, PageTool::plain(PageTool::Kind::EnhanceCamera));
  auto* view = app.active();
  const auto* record = active_record(app);
  // view->page indexes the record's pages below, so it is checked against their number first.
  if (view && record && view->page < record->info.pages.size()) {
    // Cleared before detection runs, so that if no corners are found the view holds none, rather
    // than those of an earlier run or another page.
    view->camera.reset();
    const auto& page = record->info.pages[view->page];
    if (const auto corners = app.session.detect_camera_corners(view->doc, view->page)) {
      // The handles carry the page they were found on. Each detected corner is turned by
      // camera_handle, at the end of these sources, from page coordinates into a position on the
      // page as displayed.
      canvas::CameraCorners handles{view->page, {}};
      for (std::size_t i = 0; i < corners->size(); ++i)
        handles.handles[i] = canvas::camera_handle((*corners)[i], page.bounds, page.view_width,
                                                   page.view_height, page.rotation);
      view->camera = handles;
    }
  }
  app.notify_tr("Drag the corners onto the document's edges, then choose Enhance page.");
}

void a11y_check(FolvexApp& app, Call&) {
  // With show_options set, the command stops at the options dialog and does not start the check
  // here.
  if (app.a11y_options.show_options) {
    app.dialog = Dialog::plain(K::AccessibilityOptions);
    return;
  }
  app.run_accessibility_check();
}

void a11y_report(FolvexApp& app, Call&) { app.show_accessibility_report(); }

void a11y_alt_text(FolvexApp& app, Call&) { app.start_alt_text(); }

// All the measure ids share this handler, and the id passed on is what tells them apart.
void measure(FolvexApp& app, Call& call) { measure_ui::command(app, call.id); }

void reading_options(FolvexApp& app, Call&) {
  app.dialog = Dialog::properties(PropsTab::Advanced);
}

constexpr Row rows[] = {
    {"ocr.recognize", recognize},
    {"ocr.recognize_batch", recognize_batch},
    {"ocr.enhance_camera", enhance_camera},
    {"a11y.check", a11y_check},
    {"a11y.report", a11y_report},
    {"a11y.reading_options", reading_options},
    {"a11y.alt_text", a11y_alt_text},
    // Every "measure." command goes to the measure tool and its panel.
    {"measure.distance", measure},
    {"measure.perimeter", measure},
    {"measure.area", measure},
    {"measure.scale", measure},
    {"measure.info", measure},
    {"measure.snap", measure},
    {"measure.export", measure},
};

}  // namespace tools_actions

std::span<const Row> tool_rows() { return tools_actions::rows; }

}  // namespace folvex_ui::actions

namespace folvex_ui::canvas {

// Turns a page point, with y upwards, into a view point with y downwards. width and height are
// those of the page as displayed, after rotation. With box 0, 0, 600, 800 and corner (150, 600), u
// and v are both 0.25: unrotated at 300 by 400 this gives (75, 100), and at rotation 90, shown 400
// by 300, it gives (300, 75).
Vec2 camera_handle(std::array<double, 2> corner, std::array<float, 4> box, float width,
                   float height, std::uint16_t rotation) {
  const double x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
  // u and v are fractions of the box, measured from its left and top edges. The floor of 0.001
  // prevents a division by zero for a box without width or height.
  double u = (corner[0] - x0) / std::max(x1 - x0, 0.001);
  double v = (y1 - corner[1]) / std::max(y1 - y0, 0.001);
  switch (rotation) {
    // The pair is built from the old u and v before either is assigned, so the swap needs no
    // temporary. Any rotation other than 90, 180 or 270 counts as upright.
    case 90: std::tie(u, v) = std::pair{1 - v, u}; break;
    case 180: std::tie(u, v) = std::pair{1 - u, 1 - v}; break;
    case 270: std::tie(u, v) = std::pair{v, 1 - u}; break;
    default: break;
  }
  // Nothing is clamped: a corner outside the box gives a point outside the displayed page.
  return {static_cast<float>(u * width), static_cast<float>(v * height)};
}

}  // namespace folvex_ui::canvas
