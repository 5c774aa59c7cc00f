// Crash recovery in the application state: the periodic autosave of unsaved documents, the
// copies offered after a crash, and their removal once nothing can be lost.
#include <unistd.h>

#include <chrono>

#include <fmt/format.h>

#include "folvex/ui/app.h"
#include "folvex/ui/base/log.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

namespace {
// Saves unsaved documents under stable keys, offers the copies an earlier run left, and deletes
// copies on request or at a shutdown with nothing unsaved. enable_recovery has to succeed first:
// until it sets recovery_store, the other functions read and write no files. recovery_keys ties
// open documents to their copies: autosave_now fills it, finish_recovery puts a recovered copy's
// old key there, and forget_recovery and shutdown_recovery delete by it. The separate list in
// recovered holds what can still be offered.
std::uint64_t seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives a negative count, which would become a huge unsigned time if it
  // were cast.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}
}  // namespace

void FolvexApp::enable_recovery(std::filesystem::path folder) {
  recovery::RecoveryStore store(std::move(folder));
  if (auto locked = store.hold_lock(); !locked) {
    // Without the lock another instance could take this run's copies for a crash's.
    log::warn("folvex_ui::recovery",
              fmt::format("crash recovery is off: {}: {}", store.folder().string(), locked.error()));
    return;
  }
  // Listing also deletes leftovers from the folder, so it runs only once the lock is held.
  recovered = store.list();
  if (!recovered.empty()) dialog = Dialog::plain(Dialog::Kind::Recovery);
  // The move takes the lock along, so the local store's destructor finds no descriptor and leaves
  // the lock file in place.
  recovery_store = std::move(store);
}

void FolvexApp::autosave_now() {
  ++autosaves;
  if (!recovery_store) return;
  const std::uint64_t now = wall_clock ? wall_clock() : seconds_now();
  for (const auto& snapshot : session.autosave_snapshots()) {
    // A document keeps its first key, so later autosaves replace the same two files. Document 3,
    // first saved at 1000 by process 42, stays 1000-42-3 at 1060; only saved_at moves on.
    auto [entry, made] = recovery_keys.try_emplace(snapshot.id.value);
    if (made)
      entry->second = recovery::make_key(now, static_cast<std::uint64_t>(::getpid()), snapshot.id.value);
    recovery::RecoveryMeta meta{entry->second, snapshot.name, snapshot.path, now,
                                snapshot.encrypted};
    auto written = recovery_store->write(meta, *snapshot.bytes);
    if (!written) {
      // Not confirmed to the engine: the document is offered again at the next autosave.
      log::warn("folvex_ui::recovery", fmt::format("autosave failed: {}", written.error().text));
      continue;
    }
    session.autosave_stored(snapshot.id, snapshot.changes);
  }
}

void FolvexApp::recover(const std::vector<std::string>& keys) {
  if (!recovery_store) return;
  for (const auto& key : keys) {
    const auto found = std::find_if(recovered.begin(), recovered.end(),
                                    [&](const recovery::RecoveryMeta& m) { return m.key == key; });
    if (found == recovered.end()) continue;
    const recovery::RecoveryMeta meta = *found;
    auto bytes = recovery_store->read(key);
    if (!bytes) {
      notify_fmt("Couldn't recover {name}: {e}", {{"name", meta.name}, {"e", bytes.error()}});
      continue;
    }
    // Success can also mean that a password is still needed, so the outcome is read from what
    // changed: one more view is an opened document, a prompt that wasn't there before belongs to
    // this one, and otherwise the last waiting prompt gets the description.
    const auto tabs = views.size();
    const bool prompt_before = password_prompt.has_value();
    auto opened = open_bytes_with_focus(meta.name, std::move(*bytes), std::nullopt, true);
    if (!opened) {
      notify_fmt("Couldn't recover {name}: {e}", {{"name", meta.name}, {"e", opened.error()}});
    } else if (views.size() > tabs) {
      finish_recovery(meta);
    } else if (password_prompt && !prompt_before) {
      password_prompt->recovery = meta;
    } else if (!waiting_prompts.empty()) {
      waiting_prompts.back().recovery = meta;
    }
  }
  // Requested keys leave the list even when reading or opening failed; the files of those copies
  // stay in the folder.
  std::erase_if(recovered, [&](const recovery::RecoveryMeta& m) {
    return std::find(keys.begin(), keys.end(), m.key) != keys.end();
  });
}

void FolvexApp::finish_recovery(const recovery::RecoveryMeta& meta) {
  // Works on the last view, so it has to run before another view is added.
  if (views.empty()) return;
  auto* record = session.find(views.back().doc);
  if (!record) return;
  record->path = meta.path;
  record->unsaved = true;
  ++record->changes;
  // The copy on disk already holds this state: it is written again only after a change.
  record->autosaved_changes = record->changes;
  // Taking over the old key makes the next autosave overwrite the recovered copy instead of
  // leaving it beside a new one.
  recovery_keys[record->id.value] = meta.key;
}

void FolvexApp::discard_recovered(const std::vector<std::string>& keys) {
  if (recovery_store) {
    for (const auto& key : keys) recovery_store->remove(key);
  }
  std::erase_if(recovered, [&](const recovery::RecoveryMeta& m) {
    return std::find(keys.begin(), keys.end(), m.key) != keys.end();
  });
}

void FolvexApp::forget_recovery(folvex_engine::DocId id) {
  const auto found = recovery_keys.find(id.value);
  if (found == recovery_keys.end()) return;
  if (recovery_store) recovery_store->remove(found->second);
  recovery_keys.erase(found);
}

void FolvexApp::shutdown_recovery() {
  if (any_unsaved_work()) return;
  if (!recovery_store) return;
  // Copies that were offered but never opened aren't in this map, so they survive.
  for (const auto& [doc, key] : recovery_keys) recovery_store->remove(key);
  recovery_keys.clear();
}

}  // namespace folvex_ui
