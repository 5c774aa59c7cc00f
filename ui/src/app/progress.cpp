// The progress notice of the long jobs (optimising, combining, checking, a print copy).
#include <chrono>

#include "combine/stage_job.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/notices.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui {

bool FolvexApp::show_progress(folvex_platform::window::Frame& frame) {
  if (!optimize_notice) {
    auto notice = combine_notice();
    if (!notice) {
      auto checking = accessibility_notice();
      if (!checking) checking = print_notice();
      if (!checking) {
        widgets::progress_notice_gone();
        return false;
      }
      widgets::progress_notice(frame, theme::Tokens::get(), *checking);
      frame.request_redraw_after(widgets::progress_step);
      return true;
    }
    // Cancel drops what is still being added; combining runs to its end.
    if (widgets::progress_notice(frame, theme::Tokens::get(), *notice) && combine_job)
      combine_job->drop();
    frame.request_redraw_after(widgets::progress_step);
    return true;
  }
  if (widgets::progress_notice(frame, theme::Tokens::get(), *optimize_notice)) cancel_optimize();
  // The bar keeps moving while the job runs.
  frame.request_redraw_after(widgets::progress_step);
  return true;
}

}  // namespace folvex_ui
