// A new custom stamp from a file: the dialog, the bounded read, the trial of the file and the
// draft.
#include <fmt/format.h>

#include "folvex/engine/sources.h"
#include "folvex/ui/app.h"

namespace folvex_ui {

void FolvexApp::choose_stamp_file() {
  ask(pickers::request_for(pickers::Use::StampFile), std::nullopt,
      ask_one([](FolvexApp &app, std::filesystem::path path) { app.pick_stamp_file(path); }));
}

void FolvexApp::pick_stamp_file(const std::filesystem::path &path) {
  // Regular files only, opened without blocking (a FIFO would hang the window), and no more read
  // than tells a file too large.
  auto bytes = read_regular_file(path, stamps_ui::max_stamp_bytes + 1, true);
  const std::string file = path.has_filename() ? display_name(path) : std::string();
  if (!bytes && bytes.error().starts_with("the file is larger")) {
    notify_fmt("{file} is too large for a stamp (at most {n} MB)", {{"file", file}, {"n", "4"}});
    return;
  }
  if (!bytes) {
    notify_fmt("Couldn't read {name}: {e}", {{"name", path.string()}, {"e", bytes.error()}});
    return;
  }
  start_custom_stamp(file, std::move(*bytes));
}

void FolvexApp::start_custom_stamp(std::string file, folvex_cos::bytes::SharedBuffer bytes) {
  if (!bytes || bytes->size() > stamps_ui::max_stamp_bytes) {
    notify_fmt("{file} is too large for a stamp (at most {n} MB)", {{"file", file}, {"n", "4"}});
    return;
  }
  // The file is tried as placing the stamp will use it, so that a damaged one is refused now,
  // with its reason, rather than each time the stamp is placed.
  if (auto usable = folvex_engine::check_stamp_source(file, bytes, 0); !usable) {
    notify_fmt("Couldn't make a stamp: {e}", {{"e", usable.error().message()}});
    return;
  }
  stamp_draft = stamps_ui::draft_for(std::move(file), std::move(bytes), custom_stamps);
  dialog = Dialog::plain(Dialog::Kind::CreateStamp);
}

} // namespace folvex_ui
