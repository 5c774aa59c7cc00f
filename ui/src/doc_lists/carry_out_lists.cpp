// What the document lists asked for, carried out after the frame: a comparison's selection,
// marking, report and clearing; a signature row's request; a layer shown or hidden (view state,
// no edit).
#include <string>

#include "folvex/engine/document.h"
#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/compare_ui/compare.h"
#include "folvex/ui/doc_lists/doc_lists.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::doc_lists {

namespace {

// Applies requests recorded by the document lists to the app's session, panels and views.
// Comparison requests work from app.comparison, a layer request works from the document's record,
// and signature requests mostly pass on to the app's commands and its certificate dialog. The
// active view may be null, so it is tested before each use, and a request that needs it is dropped
// or cut short without it. Changes go to the session or record first and to the view afterwards,
// so the view redraws from the new state.
std::array<float, 4> narrowed(const std::array<double, 4> &r) {
  return {static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]),
          static_cast<float>(r[3])};
}

} // namespace

void carry_out_comparison(FolvexApp &app, const compare_ui::CompareAction &action) {
  if (!app.comparison)
    return;
  const auto older = app.comparison->older, newer = app.comparison->newer;
  using Kind = compare_ui::CompareAction::Kind;
  canvas::DocView *view = app.active();
  switch (action.kind) {
  case Kind::Select: {
    // The selection is stored before any check, so the row stays selected even when no view is
    // there to jump.
    app.comparison->selected = action.index;
    const auto &changes = app.comparison->result.changes;
    const auto &places = app.comparison->regions;
    // One index runs through both lists, the changes first and the regions after them. With 5
    // changes and 3 regions, 0 to 4 are changes, 5 to 7 are regions, and 8 or more returns here.
    if (!view || action.index >= changes.size() + places.size())
      return;
    std::size_t page = 0;
    std::array<float, 4> rect{};
    if (action.index < changes.size()) {
      // A change is located by its side in the newer document: its first rectangle, else its
      // single position. With neither, the rectangle stays all zero and only the page is known.
      const folvex_compare::Side &side = changes[action.index].new_side;
      page = side.page;
      if (!side.rects.empty())
        rect = narrowed(side.rects.front());
      else if (side.at)
        rect = narrowed(*side.at);
    } else {
      // Index 6 with 5 changes reads places[1]. The branch above took the smaller indices, so the
      // subtraction cannot wrap.
      const folvex_engine::VisualDifference &place = places[action.index - changes.size()];
      page = place.page;
      rect = narrowed(place.rect);
    }
    view->go_to_page(page);
    view->rect_mark = canvas::RectMark{page, rect};
    return;
  }
  case Kind::MarkAsComments: {
    // On success this holds the number of comments added. On failure the user gets the message,
    // and the view is not told of a change.
    auto added = app.session.mark_differences(older, newer);
    if (!added) {
      app.notify_error(added.error().message());
      return;
    }
    if (const auto *record = app.session.find(newer); record && view)
      view->document_changed(record->info);
    // The singular has a text of its own. Zero goes through the counted form and reads "Added 0
    // comments".
    if (*added == 1)
      app.notify_tr("Added 1 comment");
    else
      app.notify_fmt("Added {n} comments", {{"n", std::to_string(*added)}});
    return;
  }
  case Kind::Report: {
    auto report = app.session.compare_report(older, newer);
    if (!report) {
      app.notify_error(report.error().message());
      return;
    }
    // The report's bytes are moved into the new tab, so report must not be read after this call.
    if (auto opened =
            app.open_bytes_with_focus("Compare Report.pdf", std::move(*report), std::nullopt, true);
        !opened) {
      app.notify_error(opened.error());
    }
    return;
  }
  case Kind::Clear:
    // From here on app.comparison is empty and must not be dereferenced.
    app.comparison.reset();
    // No page shows anything of a comparison: the highlights and the flash of a difference.
    for (canvas::DocView &v : app.views)
      v.compare_marks.clear();
    if (view)
      view->rect_mark.reset();
    // The tab closes for every document, and no mode change brings it back.
    if (app.panels.saved_right == RightPanel::Compare)
      app.panels.saved_right.reset();
    app.panels.right.reset();
    return;
  }
}

// Carries out one request from the signatures tab. The certificate dialog is opened with only its
// kind, so its contents travel in app.cert_viewer, which each such case sets just before
// app.dialog.
void carry_out_signature(FolvexApp &app, const sign_ui::PanelAction &action) {
  using Kind = sign_ui::PanelAction::Kind;
  canvas::DocView *view = app.active();
  switch (action.kind) {
  case Kind::ValidateAll:
    app.run_command("sign.validate");
    return;
  case Kind::GoToPage:
    if (view)
      view->go_to_page(action.page);
    return;
  case Kind::SignField:
    if (view)
      app.start_signing(view->page, std::nullopt, action.field, false);
    return;
  case Kind::AddToTrusted:
    // Trusting is the user's decision about one certificate, taken where its subject, issuer
    // and digest are shown: the viewer opens on that certificate's Trust tab.
    app.cert_viewer = sign_ui::CertViewer{action.certificates, action.selected, sign_ui::trust_tab};
    app.dialog = Dialog::plain(Dialog::Kind::CertificateViewer);
    return;
  case Kind::ViewSignedVersion:
    app.view_signed_version(action.length);
    return;
  case Kind::ExportCertificate:
    // Only the first certificate of the list is exported. An empty list does nothing, since
    // front() on it would be undefined.
    if (!action.certificates.empty())
      app.export_certificate(action.certificates.front());
    return;
  case Kind::ShowCertificate:
    app.cert_viewer = sign_ui::CertViewer{action.certificates, 0, sign_ui::summary_tab};
    app.dialog = Dialog::plain(Dialog::Kind::CertificateViewer);
    return;
  case Kind::ShowTrusted:
    // This list comes from the session's trust and not from the action, so it is the one held when
    // the request is carried out.
    app.cert_viewer = sign_ui::CertViewer{app.session.trust->certificates, 0, sign_ui::summary_tab,
                                          true};
    app.dialog = Dialog::plain(Dialog::Kind::CertificateViewer);
    return;
  }
}

// The request pairs a layer's index with the visibility wanted, so {2, false} hides the third
// layer. A document no longer found, or an index past its layers, is ignored.
void carry_out_layer(FolvexApp &app, folvex_engine::DocId doc, IndexFlag request) {
  folvex_engine::Document *record = app.session.find(doc);
  if (!record || request.first >= record->info.layers.size())
    return;
  auto &layer = record->info.layers[request.first];
  // A request for the state the layer already has ends here, which spares the engine call and the
  // redraw.
  if (layer.visible == request.second)
    return;
  // The flag must be set before use_layer_choices, which is given nothing but the record to work
  // from.
  layer.visible = request.second;
  folvex_engine::use_layer_choices(*record);
  if (canvas::DocView *view = app.active(); view && view->doc == doc)
    view->invalidate_content();
}

} // namespace folvex_ui::doc_lists
