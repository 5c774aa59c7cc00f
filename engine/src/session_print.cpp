// The print copy: the open document, or its file read again when it has no editable copy, laid
// out on sheets once its security settings allow printing, and drawn as pictures when they allow
// printing at low resolution only.
#include <memory>

#include "folvex/crypt/handler.h"
#include "folvex/engine/commands.h"
#include "folvex/engine/session.h"
#include "folvex/print/impose.h"
#include "folvex/print/pictures.h"

namespace folvex_engine {

bool Session::prints_low_resolution(DocId id) const {
  const Document *record = find(id);
  return record && record->editor && commands::low_resolution_only(record->editor->doc.security.get());
}

std::expected<PrintJob, EditError> Session::print_job(DocId id,
                                                    folvex_print::Settings settings) const {
  const Document *record = find(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  PrintJob job;
  if (record->editor)
    job.doc = record->editor->doc.clone();
  job.bytes = record->bytes;
  job.password = record->password;
  job.settings = std::move(settings);
  return job;
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError> PrintJob::work(PrintJob job) {
  std::optional<folvex_cos::document::Document> &copy = job.doc;
  if (!copy) {
    auto reopened = folvex_cos::document::Document::open_with_stream_limit(
        job.bytes, job.password, folvex_print::max_stream_decode);
    if (!reopened)
      return std::unexpected(EditError::write_failed(reopened.error().message()));
    copy = std::move(*reopened);
  }
  if (copy->security && copy->security->restricted &&
      (static_cast<std::uint32_t>(copy->security->encrypt_dict.p) & commands::permission::print) == 0)
    return std::unexpected(EditError::not_permitted("printing"));
  auto imposed = folvex_print::impose(*copy, job.settings);
  if (!imposed)
    return std::unexpected(EditError::of(EditError::Kind::Compose, imposed.error().message()));
  // Every print path (a printer, Save as PDF) takes these bytes, so the pictures are made here.
  if (commands::low_resolution_only(copy->security.get())) {
    imposed = folvex_print::as_pictures(std::move(*imposed), folvex_print::low_resolution_dpi);
    if (!imposed)
      return std::unexpected(EditError::of(EditError::Kind::Compose, imposed.error().message()));
  }
  return std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*imposed));
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError>
Session::print_pdf(DocId id, const folvex_print::Settings &settings) const {
  auto job = print_job(id, settings);
  if (!job)
    return std::unexpected(job.error());
  return PrintJob::work(std::move(*job));
}

} // namespace folvex_engine
