// The dialog hub's frame for the print dialog: the active document's page sizes and labels, the
// preview images handed to the view to render, the body, and what its buttons ask for.
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/print_ui/print_ui.h"
#include "dialogs/page_bodies.h"

namespace folvex_ui::dialogs {

void print_body(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                DialogOutcome& out) {
  if (!app.active_view || *app.active_view >= app.views.size()) {
    out.close = true;
    return;
  }
  canvas::DocView& view = app.views[*app.active_view];
  const folvex_engine::Document* doc = app.session.find(view.doc);
  if (!doc) return;
  app.print_draft.low_resolution = app.session.prints_low_resolution(doc->id);
  const print_ui::LayoutMemo::PagesKey key{doc->id.value, doc->changes, doc->info.pages.size(),
                                           doc->info.pages.data()};
  const print_ui::LayoutMemo::Pages* pages = app.print_layout.pages_for(key);
  if (!pages) {
    print_ui::LayoutMemo::Pages read;
    read.sizes.reserve(doc->info.pages.size());
    read.labels.reserve(doc->info.pages.size());
    for (const auto& p : doc->info.pages) {
      read.sizes.emplace_back(double{p.view_width}, double{p.view_height});
      read.labels.push_back(p.label);
    }
    pages = &app.print_layout.keep_pages(key, std::move(read));
  }
  const auto& sizes = pages->sizes;
  const float ppp = app.display_pixels_per_point.value_or(1.0f);
  const float side = app.texture_maker ? static_cast<float>(app.texture_maker->max_side()) : 4096;
  // One layout for the preview images and the body, made again only when it changes.
  const print_ui::Laid& laid = app.print_layout.get(app.print_draft, key, *pages);
  // With "Print in grayscale" the preview's images are made grey, as the sheets will print.
  const bool grey = app.print_draft.grayscale;
  view.queue_print_previews(
      print_ui::preview_rasters(app.print_draft, laid, sizes, sizes.size(), ppp, side), grey);
  const print_ui::PageImage image = [&view, grey](std::size_t page) {
    view.need_thumbnail(page, true);
    const std::optional<std::uint64_t> id = view.print_image(page, grey);
    return id ? std::optional<std::uintptr_t>(static_cast<std::uintptr_t>(*id)) : std::nullopt;
  };
  const print_ui::BodyResult r =
      print_ui::body(frame, app.print_draft, tokens, sizes, sizes.size(), laid, image,
                     &app.print_kept);
  if (r.properties) app.printer_properties();
  out.confirm.print = r.print;
  out.close = r.print || r.cancel;
}

}  // namespace folvex_ui::dialogs
