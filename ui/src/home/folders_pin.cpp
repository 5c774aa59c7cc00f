// Pinning and unpinning folders, and the background listing of the pinned ones: started and
// collected by the Home page's frames, run on one "folvex-folders" worker at a time.
#include <algorithm>

#include "folvex/platform/thread_name.h"
#include "folvex/ui/app.h"
#include "base/utf8.h"

namespace folvex_ui {

namespace fu = folders_ui;

// Keeps the pinned folders and refreshes their listings without making a frame wait for the disk.
// refresh_pinned collects a finished result through poll_pinned, gives up on a worker that takes
// too long, and starts a new one when the pins changed or the listings are old. Worker and UI meet
// in a ListingSlot guarded by its mutex, and the worker has its own copy of the folders. Results
// are checked against the current pins on arrival, so pinning and unpinning may happen while a
// listing runs.
void FolvexApp::pin_folder(std::string_view path) {
  const auto cleaned = fu::clean(path);
  if (!cleaned) {
    notify_tr("Choose a folder on this computer to pin");
    return;
  }
  const std::string name = fu::folder_name(*cleaned);
  if (std::ranges::find(pinned.folders, *cleaned) != pinned.folders.end()) {
    notify_fmt("{folder} is already pinned to Home", {{"folder", name}});
    return;
  }
  if (pinned.folders.size() >= fu::max_pinned) {
    notify_fmt("You can pin up to {n} folders. Unpin one first.", {{"n", "8"}});
    return;
  }
  pinned.folders.push_back(*cleaned);
  pinned.dirty = true;
  notify_fmt("Pinned {folder} to Home", {{"folder", name}});
}

// A running worker may still be listing this folder; poll_pinned drops that part of its result
// later, so no cancelling is needed here.
void FolvexApp::unpin_folder(std::string_view path) {
  std::erase(pinned.folders, path);
  std::erase_if(pinned.listings, [&](const fu::FolderListing& l) { return l.path == path; });
  std::erase(pinned.expanded, path);
}

void FolvexApp::pin_folder_dialog() {
  pickers::Request request;
  request.kind = pickers::Kind::Folder;
  request.title = std::string(i18n::t("Pin a folder to Home"));
  ask(std::move(request), std::nullopt,
      ask_one([](FolvexApp& app, std::filesystem::path chosen) {
        app.pin_folder(utf8::lossy(chosen.string()));
      }));
}

void FolvexApp::poll_pinned() {
  if (!pinned.pending) return;
  std::optional<std::vector<fu::FolderListing>> result;
  {
    std::lock_guard lock(pinned.pending->mutex);
    // The result is moved out under the lock, which is held no longer than that; filtering happens
    // afterwards.
    result = std::exchange(pinned.pending->result, std::nullopt);
  }
  if (!result) {
    // The worker ended without delivering: nothing will come.
    if (pinned.pending.use_count() == 1) pinned.pending.reset();
    return;
  }
  pinned.pending.reset();
  std::erase_if(*result, [&](const fu::FolderListing& l) {
    return std::ranges::find(pinned.folders, l.path) == pinned.folders.end();
  });
  // Replaces all listings at once. A folder pinned after the worker started has no entry yet, but
  // it set dirty, so the next refresh lists it.
  pinned.listings = std::move(*result);
}

void FolvexApp::abandon_listing() {
  std::size_t stuck = 0;
  {
    std::lock_guard lock(pinned.pending->mutex);
    // The worker writes this index before it reads each folder, so it tells which one is holding
    // things up.
    stuck = pinned.pending->current;
  }
  pinned.pending.reset();  // the worker's late result lands in a slot nobody reads
  if (stuck >= pinned.pending_folders.size()) return;
  // The index belongs to the snapshot the worker was given. pinned.folders may have changed since,
  // so it is used just to check that the folder is still pinned.
  const std::string& path = pinned.pending_folders[stuck];
  if (std::ranges::find(pinned.folders, path) == pinned.folders.end()) return;
  fu::FolderListing gone{path, {}, 0, true};
  const auto it = std::ranges::find(pinned.listings, path, &fu::FolderListing::path);
  if (it != pinned.listings.end()) {
    *it = std::move(gone);
  } else {
    pinned.listings.push_back(std::move(gone));
  }
}

void FolvexApp::refresh_pinned(double now) {
  poll_pinned();
  if (pinned.pending) {
    if (!(now - pinned.pending_since > fu::abandon_seconds)) return;
    abandon_listing();
  }
  if (pinned.folders.empty()) {
    pinned.listings.clear();
    return;
  }
  // A clock value below last_refresh counts as stale, so a time that jumps back can't hold up
  // refreshing.
  if (!pinned.dirty && pinned.last_refresh && now >= *pinned.last_refresh &&
      now - *pinned.last_refresh < fu::refresh_seconds) {
    return;
  }
  // Both are set before the start, so a refused thread is tried again after refresh_seconds and
  // not on the next frame.
  pinned.dirty = false;
  pinned.last_refresh = now;
  auto slot = std::make_shared<fu::ListingSlot>();
  // Everything is captured by value, so an abandoned worker can go on without touching the app's
  // pinned state.
  auto body = [folders = pinned.folders, slot, redraw = wake] {
    try {
      folvex_platform::thread_name::set("folvex-folders");
      std::vector<fu::FolderListing> out;
      out.reserve(folders.size());
      for (std::size_t i = 0; i < folders.size(); ++i) {
        {
          std::lock_guard lock(slot->mutex);
          slot->current = i;
        }
        out.push_back(fu::list(folders[i]));
      }
      {
        std::lock_guard lock(slot->mutex);
        slot->result = std::move(out);
      }
      if (redraw) redraw();
    } catch (...) {
      // Nothing delivered: poll_pinned notices the slot is no longer shared and forgets it.
    }
  };
  const bool started = folder_thread_starter ? folder_thread_starter(std::move(body))
                                             : fu::start_named_thread(std::move(body));
  if (!started) return;
  pinned.pending = std::move(slot);
  pinned.pending_folders = pinned.folders;
  pinned.pending_since = now;
  // Picks up the result at once if the starter ran body to its end before returning.
  poll_pinned();
}

}  // namespace folvex_ui
