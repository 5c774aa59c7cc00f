// Producing the bytes of a save (an incremental update, a whole-file rewrite, a new document),
// taking saved bytes as the new base, crash-recovery snapshots, earlier revisions, and the files
// about to be inserted. The engine never writes files itself.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>

#include "empty_owner_view.h"
#include "folvex/cos/utf8.h"
#include "folvex/cos/writer.h"
#include "folvex/crypt/handler.h"
#include "folvex/engine/commands.h"
#include "folvex/engine/dates.h"
#include "folvex/engine/save_parts.h"
#include "folvex/engine/session.h"
#include "folvex/organize/page_tree.h"
#include "folvex/preflight/xmp_edit.h"
#include "page_appearances.h"
#include "save_options.h"
#include "signatures.h"

namespace folvex_engine {

namespace {

using folvex_cos::bytes::SharedBuffer;
using CosDocument = folvex_cos::document::Document;

// Changed security or a pending rewrite needs a write even when no object changed.
bool has_local_changes(const CosDocument &doc) {
  return !doc.edits.empty() || doc.security_changed || doc.full_rewrite;
}

// Whether a write of the document's changes is the whole file rather than an appended update.
bool writes_whole_file(const CosDocument &doc) {
  return has_local_changes(doc) &&
         (doc.security_changed || doc.full_rewrite || !doc.sections || doc.sections->empty());
}

using detail::is_signed_record;

SharedBuffer share(folvex_cos::bytes::Buffer bytes) {
  return std::make_shared<const folvex_cos::bytes::Buffer>(std::move(bytes));
}

// The file name shown for a saved path: its last component when that is an ordinary name,
// else the whole path text.
std::string name_of_path(const std::string &path) {
  const std::filesystem::path p(path);
  const std::filesystem::path last = p.filename();
  if (last.empty() || last == "." || last == "..")
    return path;
  return folvex_cos::utf8::lossy(last.string());
}

// A save moves the document's objects into the file without changing them: the summary, the
// fields and the other lists stay (but for the file size), and the pages are drawn from the
// saved file from now on.
void take_saved_update(const std::shared_ptr<const Neighbours> &neighbours, Document &record,
                       CosDocument adopted, const SharedBuffer &saved) {
  record.editor->doc = std::move(adopted);
  const CosDocument &doc = record.editor->doc;
  if (!record.signatures->empty())
    record.signatures =
        detail::list_signatures(doc, saved, record.trust, record.digests, record.field_memo);
  record.info.file_size = saved->size();
  record.display_bytes = detail::for_interpreter(record.empty_owner_view, saved);
  record.display_appended = record.display_bytes != saved;
  record.render.page_updates = detail::page_appearances(neighbours, doc);
  // The old pool withdraws its requests and lets its workers stop on their own.
  record.pool = make_pool(record.display_bytes, record.render);
  record.bytes = saved;
  record.unjoined.reset();
}

using folvex_cos::writer::Prefix;

// The saved bytes become the record's base: an appended update of its own is taken from the
// section it wrote, anything else (a rewrite, bytes from elsewhere) is read whole.
std::expected<void, EditError> take_saved(Session &session, DocId id, SharedBuffer saved,
                                          Prefix prefix, std::optional<std::string> new_path) {
  Document *record = session.find_settled(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  if (record->editor) {
    if (auto adopted =
            folvex_cos::writer::after_appended_update(record->editor->doc, saved, prefix)) {
      take_saved_update(session.neighbours, *record, std::move(*adopted), saved);
    } else {
      auto reopened = CosDocument::open_with_stream_limit(
          saved, record->editor->keys.permissions_password, open_stream_limit);
      if (!reopened)
        return std::unexpected(EditError::reopen_failed(reopened.error().message()));
      // The refresh reads the new base; when it fails the old one goes back, so that the record
      // never pairs a saved state with a summary, name or path it does not have.
      std::swap(record->editor->doc, *reopened);
      auto refreshed = session.refresh(*record);
      if (!refreshed) {
        std::swap(record->editor->doc, *reopened);
        return std::unexpected(refreshed.error());
      }
    }
    record->editor->saved_state = record->editor->state;
    record->editor->saved_bytes = saved;
    record->editor->saved_keys = record->editor->keys;
  }
  if (new_path) {
    record->name = name_of_path(*new_path);
    record->path = std::move(new_path);
  }
  record->unsaved = false;
  ++record->changes;
  return {};
}

} // namespace

folvex_cos::writer::WriteOptions detail::save_options_at(std::chrono::system_clock::time_point now) {
  folvex_cos::writer::WriteOptions options;
  const auto since = now.time_since_epoch();
  if (since.count() >= 0)
    options.mod_date = folvex_cos::writer::pdf_date(
        std::chrono::duration_cast<std::chrono::seconds>(since).count());
  options.stamp_metadata = folvex_preflight::xmp::stamp_dates;
  options.id_seed = folvex_cos::writer::standard_id_seed;
  options.object_streams = true;
  return options;
}

folvex_cos::writer::WriteOptions detail::save_options_now() {
  return save_options_at(
      std::chrono::system_clock::time_point(std::chrono::seconds(dates::clock_secs())));
}

bool detail::is_signed_record(const Document &record) {
  return std::any_of(record.signatures->begin(), record.signatures->end(),
                     [](const SignatureInfo &s) { return s.is_signed; });
}

std::size_t SaveParts::size() const {
  return (head ? head->size() : 0) + (update ? update->size() : 0);
}

std::vector<std::span<const std::uint8_t>> SaveParts::pieces() const {
  std::vector<std::span<const std::uint8_t>> out;
  for (const auto &piece : {head, update})
    if (piece)
      out.emplace_back(*piece);
  return out;
}

SharedBuffer SaveParts::joined() const {
  if (!update)
    return head;
  return share(folvex_cos::writer::with_update(
      head ? std::span<const std::uint8_t>(*head) : std::span<const std::uint8_t>(), *update));
}

std::expected<SharedBuffer, EditError> Session::save_bytes(DocId id) {
  auto parts = save_parts(*this, id);
  if (!parts)
    return std::unexpected(std::move(parts.error()));
  return parts->joined();
}

std::expected<SaveParts, EditError> save_parts(Session &session, DocId id) {
  const Document *record = session.find_settled(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  if (!record->editor)
    return SaveParts{record->bytes, nullptr};
  const CosDocument &doc = record->editor->doc;
  if (!has_local_changes(doc))
    return SaveParts{doc.bytes, nullptr};
  // The update would become a rewrite: refused for signed documents as a rewrite is.
  if (is_signed_record(*record) && writes_whole_file(doc))
    return std::unexpected(EditError::of(EditError::Kind::SignedRewrite));
  const auto options = detail::save_options_now();
  auto update = folvex_cos::writer::write_update(doc, options);
  if (!update)
    return std::unexpected(EditError::write_failed(update.error().message()));
  if (*update)
    return SaveParts{doc.bytes, share(std::move(**update))};
  auto whole = folvex_cos::writer::write_full(doc, options);
  if (!whole)
    return std::unexpected(EditError::write_failed(whole.error().message()));
  return SaveParts{share(std::move(*whole)), nullptr};
}

std::expected<SharedBuffer, EditError> Session::sign(DocId id,
                                                     const folvex_sign::pkcs12::DigitalId &identity,
                                                     folvex_sign::pdf::SignOptions options) {
  const Document *record = find_settled(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  if (!record->editor)
    return std::unexpected(EditError::not_editable(record->read_only_reason.value_or("")));
  const CosDocument &doc = record->editor->doc;
  // The engine's own guards first, as for every other change: the permission record, and no
  // whole rewrite of a signed file (a rebuilt index cannot take an update).
  if (const auto &handler = doc.security; handler && handler->restricted) {
    if (auto allowed = folvex_sign::pdf::permits_signing(
            static_cast<std::uint32_t>(handler->encrypt_dict.p), options);
        !allowed)
      return std::unexpected(EditError::of(EditError::Kind::Signature, allowed.error().message()));
  }
  if (const auto refused = commands::certification_refuses_signing(*record))
    return std::unexpected(EditError::of(EditError::Kind::Signature, std::string(*refused)));
  if (is_signed_record(*record) &&
      (doc.security_changed || doc.full_rewrite || !doc.sections || doc.sections->empty()))
    return std::unexpected(EditError::of(EditError::Kind::SignedRewrite));
  if (options.date.empty())
    options.date = signing_date();
  // The window's listing of this very document state says whether the pages hold widgets that
  // /Fields misses: when they hold none, signing reads the form, not every page again.
  auto signed_bytes = folvex_sign::pdf::sign_inner(doc, identity, options, nullptr,
                                                   detail::page_widgets(record->field_memo, doc));
  if (!signed_bytes)
    return std::unexpected(
        EditError::of(EditError::Kind::Signature, signed_bytes.error().message()));
  return share(std::move(*signed_bytes));
}

bool Session::save_rewrites_whole_file(DocId id) const {
  const Document *record = find(id);
  return record && record->editor && writes_whole_file(record->editor->doc);
}

std::expected<SharedBuffer, EditError> Session::save_full_bytes(DocId id) {
  auto pieces = save_full_pieces(*this, id);
  if (!pieces)
    return std::unexpected(std::move(pieces.error()));
  return share(std::move(*pieces).joined());
}

std::expected<folvex_cos::writer::FilePieces, EditError> save_full_pieces(Session &session,
                                                                         DocId id) {
  // The whole file is written from the parsed document: an update left apart is not needed.
  const Document *record = session.find_summarised(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  if (is_signed_record(*record))
    return std::unexpected(EditError::of(EditError::Kind::SignedRewrite));
  if (!record->editor)
    return std::unexpected(EditError::not_editable(record->read_only_reason.value_or("")));
  auto written =
      folvex_cos::writer::write_full_pieces(record->editor->doc, detail::save_options_now());
  if (!written)
    return std::unexpected(EditError::write_failed(written.error().message()));
  return std::move(*written);
}

std::expected<SharedBuffer, EditError> Session::write_new(const CosDocument &doc) {
  auto written = folvex_cos::writer::write_full(doc, detail::save_options_now());
  if (!written)
    return std::unexpected(EditError::write_failed(written.error().message()));
  return share(std::move(*written));
}

std::expected<void, EditError> Session::mark_saved(DocId id, SharedBuffer saved,
                                                   std::optional<std::string> new_path) {
  return take_saved(*this, id, std::move(saved), Prefix::Compare, std::move(new_path));
}

std::expected<void, EditError> mark_saved(Session &session, DocId id, const SaveParts &parts,
                                          SharedBuffer saved, std::optional<std::string> new_path) {
  // Joined from the document's own file and its update: only the update is read and checked.
  const Document *record = session.find_settled(id);
  const bool own_file =
      record && record->editor && parts.update && saved &&
      parts.head == record->editor->doc.bytes && saved->size() == parts.size() &&
      std::equal(parts.update->begin(), parts.update->end(),
                 saved->end() - static_cast<std::ptrdiff_t>(parts.update->size()));
  return take_saved(session, id, std::move(saved), own_file ? Prefix::Known : Prefix::Compare,
                    std::move(new_path));
}

std::vector<RecoverySnapshot> Session::autosave_snapshots() const {
  std::vector<RecoverySnapshot> out;
  for (const auto &record : documents) {
    if (!record.unsaved || record.changes == record.autosaved_changes)
      continue;
    const bool encrypted =
        record.info.encrypted || (record.editor && record.editor->doc.security != nullptr);
    out.push_back(RecoverySnapshot{record.name, record.path, record.bytes, record.id, encrypted,
                                   record.changes});
  }
  return out;
}

void Session::autosave_stored(DocId id, std::uint64_t changes) {
  if (Document *record = find_settled(id))
    record->autosaved_changes = changes;
}

std::expected<DocId, std::string> Session::open_revision(DocId id, std::size_t revision) {
  const Document *record = find_settled(id);
  if (!record)
    return std::unexpected(std::string("no such document"));
  const std::vector<std::uint64_t> ends =
      record->editor ? record->editor->doc.revision_ends() : std::vector<std::uint64_t>{};
  if (revision == 0 || revision > ends.size())
    return std::unexpected(fmt::format("the document has {} revision(s)", ends.size()));
  const auto &all = *record->bytes;
  const std::uint64_t end = std::min<std::uint64_t>(ends[revision - 1], all.size());
  auto bytes =
      share(folvex_cos::bytes::Buffer(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(end)));

  std::string_view stem = record->name;
  constexpr std::string_view ext = ".pdf";
  while (stem.ends_with(ext))
    stem.remove_suffix(ext.size());
  std::string name = fmt::format("{} (revision {}).pdf", stem, revision);
  // Opening appends a record: nothing of this one may be used afterwards.
  std::optional<std::string> password = record->password;
  auto opened = open(std::move(name), std::nullopt, std::move(bytes), std::move(password));
  if (!opened)
    return std::unexpected(opened.error().message());
  return *opened;
}

std::expected<std::size_t, EditError> Session::page_count_of(std::string_view name,
                                                             const SharedBuffer &bytes) {
  auto source = CosDocument::open_with_stream_limit(bytes, std::nullopt, open_stream_limit);
  if (!source)
    return std::unexpected(EditError::of(EditError::Kind::SourceUnusable,
                                         fmt::format("{}: {}", name, source.error().message())));
  auto count = folvex_organize::page_count(*source);
  if (!count)
    return std::unexpected(EditError::of(EditError::Kind::Organize, count.error().message()));
  return *count;
}

} // namespace folvex_engine
