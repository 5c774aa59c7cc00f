// An unseen session's update joined to the file bytes it follows: the record's bytes, display
// bytes, pool and signatures as a refresh would have left them.
#include "join_update.h"

#include "folvex/cos/writer.h"
#include "page_appearances.h"
#include "signatures.h"

namespace folvex_engine::detail {

using folvex_cos::bytes::SharedBuffer;

void join_update(Session &session, Document &record) {
  if (!record.unjoined)
    return;
  Document::Unjoined unjoined = std::move(*record.unjoined);
  record.unjoined.reset();
  SharedBuffer bytes = std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_cos::writer::with_update(*unjoined.file, *unjoined.update));
  // Only a record with no signatures, no appearances of its own making and the file's own
  // password is left unjoined: its display bytes are its file bytes.
  if (record.editor) {
    const auto &doc = record.editor->doc;
    record.signatures = list_signatures(doc, bytes, record.trust, record.digests, record.field_memo);
    record.render.page_updates = page_appearances(session.neighbours, doc);
  }
  record.display_bytes = bytes;
  record.display_appended = false;
  // The old pool withdraws its requests and lets its workers stop on their own.
  record.pool = make_pool(record.display_bytes, record.render);
  record.bytes = std::move(bytes);
}

} // namespace folvex_engine::detail
