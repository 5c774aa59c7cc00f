// The session's records: identities, warnings, display bytes, render pools, repair and security
// summaries.
#include "folvex/engine/session.h"

#include <unistd.h>

#include <algorithm>
#include <fmt/format.h>

#include "display_update.h"
#include "join_update.h"
#include "summary_rest.h"
#include "folvex/annot/lists.h"
#include "folvex/crypt/handler.h"
#include "folvex/organize/boxes.h"

namespace folvex_engine {

std::string DocId::debug_text() const { return fmt::format("DocId({})", value); }

// Scopes are compared for equality only, with no order between them: Pages and Pages give Pages,
// Pages and Info give All. An empty list says nothing about what changed, so it also gives All.
Scope common_scope(std::span<const Scope> scopes) {
  if (scopes.empty())
    return Scope::All;
  const Scope first = scopes.front();
  for (const Scope s : scopes)
    if (s != first)
      return Scope::All;
  return first;
}

// Keeps the earliest distinct notes in order of arrival. A repeat is skipped, and once the list
// holds max_warnings entries later notes are dropped without a trace.
void note_warnings(std::vector<std::string> &list, std::span<const std::string> notes) {
  for (const auto &note : notes) {
    if (std::find(list.begin(), list.end(), note) != list.end())
      continue;
    if (list.size() >= max_warnings)
      continue;
    list.push_back(note);
  }
}

// Each step that can't be done falls back to the bytes as given, so a document without a readable
// page list or without appearances to add is still displayed, and the caller has no error to
// handle.
folvex_cos::bytes::SharedBuffer display_bytes(const Neighbours &neighbours,
                                              const folvex_cos::document::Document *doc,
                                              const folvex_cos::bytes::SharedBuffer &bytes) {
  if (!doc)
    return bytes;
  const auto pages = folvex_annot::page_refs(*doc);
  if (!pages)
    return bytes;
  auto with_appearances = neighbours.with_missing_appearances(*doc, *pages);
  if (!with_appearances)
    return bytes;
  return detail::display_update(*with_appearances).value_or(bytes);
}

std::size_t worker_count_for(long online) {
  // sysconf gives -1 when it can't tell the number of processors; a fixed three workers are used
  // then.
  if (online <= 0)
    return 3;
  // Leaves one processor free, within limits: 1 online is raised to 2 and gives 1 worker, 4 give
  // 3, and 16 are cut to 8 and give 7. The result is never 0.
  return static_cast<std::size_t>(std::clamp(online, 2L, 8L) - 1);
}

std::size_t render_worker_count() { return worker_count_for(sysconf(_SC_NPROCESSORS_ONLN)); }

folvex_render::raster::RenderPool make_pool(const folvex_cos::bytes::SharedBuffer &display,
                                            const folvex_render::raster::RenderConfig &render) {
  return folvex_render::raster::RenderPool::with_mode(display, render_worker_count(), render,
                                                      /*single_thread=*/false);
}

// The pointer refers to the record inside the session's list, so it is good only while that record
// stays in place there. An unknown identity gives null.
Document *Session::find(DocId id) {
  for (auto &record : documents)
    if (record.id == id)
      return &record;
  return nullptr;
}

// The summary is settled before the update is joined. Use this lookup, not plain find, where both
// have to be done; find leaves the record as it is.
Document *Session::find_settled(DocId id) {
  Document *record = find_summarised(id);
  if (record)
    detail::join_update(*this, *record);
  return record;
}

Document *Session::find_summarised(DocId id) {
  Document *record = find(id);
  if (record)
    detail::settle(*record, true);
  return record;
}

void Session::settle(DocId id) { find_settled(id); }

// Only looks, so it works on a const session; take_summaries is what brings the news into the
// records.
bool Session::summaries_arrived() const {
  return std::ranges::any_of(documents, [](const Document &record) {
    return record.pending_summary && record.pending_summary->has_news();
  });
}

bool Session::take_summaries() {
  bool changed = false;
  // The call stands left of the "or" on purpose: the other way round, the first changed record
  // would stop the later ones from being settled in this pass.
  for (auto &record : documents)
    changed = detail::settle(record, false) || changed;
  return changed;
}

const Document *Session::find(DocId id) const {
  for (const auto &record : documents)
    if (record.id == id)
      return &record;
  return nullptr;
}

std::vector<std::string> Document::repair_log() const {
  if (!editor)
    return {};
  std::vector<std::string> log;
  if (editor->doc.notes)
    log = *editor->doc.notes;
  // Objects read since the opening (a page drawn, an edit) may have needed repair too.
  for (std::string &note : editor->doc.object_notes())
    log.push_back(std::move(note));
  return log;
}

// An empty list stands both for a document without an editor and for boxes that could not be read.
std::vector<PageBoxSet> Document::page_boxes() const {
  if (!editor)
    return {};
  auto read = folvex_organize::boxes::page_boxes(editor->doc);
  if (!read)
    return {};
  std::vector<PageBoxSet> out;
  out.reserve(read->size());
  for (const auto &page : *read)
    out.push_back({page.media, page.crop, page.bleed, page.trim, page.art});
  return out;
}

namespace {

std::string method_text(const folvex_crypt::SecurityHandler &handler) {
  const auto &dict = handler.encrypt_dict;
  if (!dict.crypt_filters.empty()) {
    // The filter named for streams decides the text. A name that isn't in the list, such as the
    // predefined Identity filter, means that page content is not encrypted.
    const auto filter = std::find_if(dict.crypt_filters.begin(), dict.crypt_filters.end(),
                                     [&](const auto &entry) { return entry.first == dict.stmf; });
    if (filter == dict.crypt_filters.end())
      return "Attachments only";
    switch (filter->second) {
    case folvex_crypt::Method::Identity:
      return "Attachments only";
    case folvex_crypt::Method::Rc4:
      return "RC4, 128-bit";
    case folvex_crypt::Method::AesV2:
      return "AES, 128-bit";
    case folvex_crypt::Method::AesV3:
      return "AES, 256-bit";
    }
    // Reached only if the method holds a value outside the enumeration; without it the function
    // could end without returning a string.
    return "Attachments only";
  }
  // Without crypt filters the key length decides; no length means the 40-bit default.
  return dict.length <= 40 ? "RC4, 40-bit" : "RC4, 128-bit";
}

} // namespace

std::optional<SecuritySummary> Document::security_summary() const {
  if (!editor)
    return std::nullopt;
  const auto &doc = editor->doc;
  // Once security has changed, the new handler counts even when it is null. That is how a removed
  // protection gives no summary instead of showing the file's old one.
  const auto &handler = doc.security_changed ? doc.new_security : doc.security;
  if (!handler)
    return std::nullopt;
  SecuritySummary summary;
  summary.method = method_text(*handler);
  summary.permissions = handler->encrypt_dict.p;
  // Full rights are reported only for the file's own, unrestricted handler. Protection set in this
  // session reports neither full rights nor ownership until then.
  const bool full = !doc.security_changed && !handler->restricted;
  summary.full_rights = full;
  summary.owner = full;
  summary.changed_unsaved = doc.security_changed;
  return summary;
}

} // namespace folvex_engine
