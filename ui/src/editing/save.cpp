// Saving a document to its file or a chosen one, and reverting it to its saved state.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <utility>

#include "folvex/engine/save_parts.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/editing/editing.h"

namespace folvex_ui {

namespace {
canvas::DocView* view_of(std::vector<canvas::DocView>& views, folvex_engine::DocId id) {
  const auto found = std::find_if(views.begin(), views.end(),
                                  [&](const canvas::DocView& v) { return v.doc == id; });
  return found == views.end() ? nullptr : &*found;
}

// The parts joined into one buffer, on a helper thread when there is more than one piece (on
// this thread when none can be started); null when memory ran out. The parts must outlive the
// result's wait.
std::future<folvex_cos::bytes::SharedBuffer> joined_meanwhile(const folvex_engine::SaveParts& parts) {
  const auto join = [&parts]() noexcept -> folvex_cos::bytes::SharedBuffer {
    try {
      return parts.joined();
    } catch (...) {
      return nullptr;
    }
  };
  if (parts.update) {
    try {
      return std::async(std::launch::async, join);
    } catch (...) {
      // no thread: joined below
    }
  }
  return std::async(std::launch::deferred, join);
}

// Whether the path is the file the document's tab read or last wrote and that file has changed
// on disk since: another program or another tab of it saved over it.
bool changed_since_read(const FolvexApp& app, folvex_engine::DocId id, const std::string& path) {
  const auto kept = app.file_stamps.find(id.value);
  const auto* record = app.session.find(id);
  if (kept == app.file_stamps.end() || !record || record->path != path || kept->second.path != path)
    return false;
  const auto now = editing::stamp_of(path);
  return now && *now != kept->second.stamp;
}
}  // namespace

bool FolvexApp::save_view(std::size_t index, bool save_as) {
  if (index >= views.size()) return false;
  const auto id = views[index].doc;
  if (!commit_typing_in(id)) return false;
  const auto* record = session.find(id);
  if (!record) return false;
  if (record->path && !save_as) return save_doc_to(id, *record->path);
  save_then(id, nullptr);
  return false;
}

void FolvexApp::save_then(folvex_engine::DocId id, std::function<void(FolvexApp&)> then) {
  const auto* record = session.find(id);
  if (!record) return;
  pickers::UseArgs args;
  args.name = record->name;
  // A file chosen for saving is never tied to the document's change count: the save itself
  // takes the document as it is when the answer arrives.
  ask(pickers::request_for(then ? pickers::Use::SaveBeforeClose : pickers::Use::SaveDocument, args),
      std::nullopt,
      ask_one_text([id, then = std::move(then)](FolvexApp& app, std::string path) mutable {
        if (app.save_doc_to(id, path) && then) then(app);
      }));
}

bool FolvexApp::save_doc_to(folvex_engine::DocId id, const std::string& path) {
  if (!commit_typing_in(id)) return false;
  if (changed_since_read(*this, id, path)) {
    save_over = SaveOver{id, path};
    dialog = Dialog::plain(Dialog::Kind::SaveOverChanged);
    return false;
  }
  if (flatten_fill_sign && session.find(id)) {
    const auto before = session.find(id)->changes;
    if (auto flat = session.apply(id, folvex_engine::edits::FlattenFillSign{}); !flat) {
      notify_error(flat.error().message());
      return false;
    }
    const auto* record = session.find(id);
    if (auto* view = view_of(views, id); view && record && record->changes != before)
      view->document_changed(record->info);
  }
  const auto* record = session.find(id);
  if (!record) {
    notify_tr("The document was closed before it could be saved.");
    return false;
  }
  auto parts = folvex_engine::save_parts(session, id);
  if (!parts) {
    notify_fmt("Couldn't save {name}: {e}", {{"name", record->name}, {"e", parts.error().message()}});
    return false;
  }
  // The document takes the saved file as one buffer; it is joined while the pieces go to disk.
  auto joined = joined_meanwhile(*parts);
  if (auto written = editing::write_atomically(path, parts->pieces()); !written) {
    notify_fmt("Couldn't save {name}: {e}", {{"name", path}, {"e", written.error().text}});
    return false;
  }
  const auto saved = joined.get();
  if (!saved) {
    notify_fmt("Saved, but reopening failed: {e}", {{"e", std::strerror(ENOMEM)}});
    return false;
  }
  if (auto marked = folvex_engine::mark_saved(session, id, *parts, saved, path); !marked) {
    notify_fmt("Saved, but reopening failed: {e}", {{"e", marked.error().message()}});
    return false;
  }
  forget_recovery(id);
  note_file_of(id, path);
  if (auto* view = view_of(views, id); view && session.find(id))
    view->document_changed(session.find(id)->info);
  notify_fmt("Saved {name}", {{"name", editing::short_name(path)}});
  return true;
}

void FolvexApp::note_file_of(folvex_engine::DocId id, const std::string& path) {
  if (const auto stamp = editing::stamp_of(path)) {
    file_stamps[id.value] = ReadFile{path, *stamp};
  } else {
    file_stamps.erase(id.value);
  }
}

void FolvexApp::confirm_save_over() {
  const auto asked = std::exchange(save_over, std::nullopt);
  if (!asked) return;
  // The user chose this tab's version over the file on disk.
  file_stamps.erase(asked->doc.value);
  save_doc_to(asked->doc, asked->path);
}

void FolvexApp::revert_active() {
  canvas::DocView* view = active();
  if (!view) return;
  if (auto reverted = session.revert(view->doc); !reverted) {
    notify_error(reverted.error().message());
    return;
  }
  if (const auto* record = session.find(view->doc)) view->document_changed(record->info);
  queued_edits.erase(view->doc.value);
  view->form.focus.reset();
  view->form.committed.reset();
  notify_tr("Reverted to the last saved version");
}

}  // namespace folvex_ui
