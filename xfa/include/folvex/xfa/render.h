#pragma once
// The engine's entry to a dynamic XFA form: whether a document is one that has not been laid out
// yet, and laying it out into ordinary pages with fillable widgets. Also what the script runner
// needs after scripts ran: their queued data changes written into the datasets, and the form
// laid out again in place of its previous rendering.
#include <expected>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/xfa/data.h"
#include "folvex/xfa/data_write.h"
#include "folvex/xfa/error.h"
#include "folvex/xfa/form_writer.h"
#include "folvex/xfa/model.h"

namespace folvex_xfa {

// True for an XFA form never laid out here that asks to be (NeedsRendering, the catalog's
// boolean before the form dictionary's) or has no AcroForm fields of its own. Reads only.
bool is_dynamic(const folvex_cos::document::Document &doc);

// Lays the form out from its template, data and stored overrides and writes the pages, widgets
// and the rendering record into the document. On error the document may be partly changed:
// callers pass a copy and drop it.
std::expected<Report, XfaError> render_into(folvex_cos::document::Document &doc);

} // namespace folvex_xfa

namespace folvex_xfa::data {

constexpr std::uint32_t max_instance_wants = 10000; // instances one operation asks for

// Writes queued script changes into the datasets in one pass: sets and instance counts become
// wants, removals are applied between them in the order queued. `keep` as for the write-back.
std::expected<DatasetsWrite, XfaError>
write_data_ops(folvex_cos::document::Document &doc, const std::vector<DataOp> &ops,
               std::optional<folvex_cos::object::ObjRef> keep);

} // namespace folvex_xfa::data

namespace folvex_xfa::script {

// Lays the form out again from this template, the current data and the stored overrides, in
// place of its previous rendering: the fields that rendering generated leave /Fields, the new
// pages and fields come in. The work is done on a copy that replaces the document only when
// every step succeeded, so an error leaves the document as it was.
std::expected<Report, XfaError> rerender(folvex_cos::document::Document &doc,
                                         const model::Template &form);

} // namespace folvex_xfa::script
