// Files, tabs, creation and help.
#include <array>

#include "actions.h"

namespace folvex_ui::actions {

namespace files_actions {

using K = Dialog::Kind;

void open(FolvexApp& app, Call&) { app.open_dialog(); }

void open_recent(FolvexApp& app, Call&) {
  // An empty list ends here with a notice, so front() below is only reached when there is an entry
  // to read.
  if (app.recent.empty()) return app.notify_tr("No recent files");
  app.open_recent(app.recent.front().path);
}

void clear_recent(FolvexApp& app, Call&) {
  // The same notice as in open_recent tells the user why nothing happened; clearing an empty list
  // would otherwise pass in silence.
  if (app.recent.empty()) return app.notify_tr("No recent files");
  app.recent.clear();
}

void pin_folder(FolvexApp& app, Call&) { app.pin_folder_dialog(); }

void save(FolvexApp& app, Call& call) {
  // Serves both file.save and file.save_as: the flag is true for file.save_as alone. Without an
  // active view nothing happens, and the test has to come first because active_view is
  // dereferenced in the same call.
  if (app.active()) app.save_view(*app.active_view, call.id == "file.save_as");
}

void close(FolvexApp& app, Call&) {
  if (app.active()) app.request_close_tab(*app.active_view);
}

void close_all(FolvexApp& app, Call&) { app.close_all(); }
// Only opens the Revert dialog; the document is not touched by this command itself.
void revert(FolvexApp& app, Call&) { app.dialog = Dialog::plain(K::Revert); }
void properties(FolvexApp& app, Call&) { app.dialog = Dialog::properties(PropsTab::Description); }

void combine(FolvexApp& app, Call&) { app.show_combine(); }

void create_multiple(FolvexApp& app, Call&) { app.pick_files(pickers::Purpose::CreatePdf, true); }
void create_blank(FolvexApp& app, Call&) { app.create_blank(); }
void create_images(FolvexApp& app, Call&) { app.create_from_images_dialog(); }
void create_clipboard(FolvexApp& app, Call&) { app.create_from_clipboard(); }

void shortcuts(FolvexApp& app, Call&) { app.dialog = Dialog::plain(K::Shortcuts); }
void about(FolvexApp& app, Call&) { app.dialog = Dialog::plain(K::About); }
void print_dialog(FolvexApp& app, Call&) { app.open_print(); }
void preferences(FolvexApp& app, Call&) { app.dialog = Dialog::plain(K::Preferences); }
void check_updates(FolvexApp& app, Call&) { app.check_for_updates(); }

// The three help links: the maker's contact page, the product's page, the maker's site.
struct HelpLink {
  // id is compared with the command's id and address is what gets opened. All three are views into
  // string literals, which is what lets the table below be constexpr with nothing to own or free.
  std::string_view id, label, address;
};
constexpr std::array<HelpLink, 3> help_links = {{
    {"help.discord", "Contact Kestrin Labs", "https://folvex.org/contact"},
    {"help.app_page", "Folvex web page", "https://folvex.org"},
    {"help.website", "Kestrin Labs website", "https://kestrinlabs.org"},
}};

void help_link(FolvexApp& app, Call& call) {
  // The ids in help_links differ, so at most one address is opened per call, even though the loop
  // runs on to the end. An id that is not in the table opens nothing and shows no message.
  for (const HelpLink& link : help_links) {
    if (link.id != call.id) continue;
    // open_url hands back a result that tests false on failure, and its error is then shown to the
    // user; a successful opening stays quiet.
    if (auto opened = app.open_url(link.address); !opened) app.notify_error(opened.error());
  }
}

// Ids that share a handler are told apart inside it by call.id, as with save and help_link. find()
// in table.cpp keeps the first row it meets for an id and reads this group first, so an id
// repeated in a later group would still run the handler given here.
constexpr Row rows[] = {
    {"file.open", open},
    {"create.file", open},
    {"file.open_recent", open_recent},
    {"file.clear_recent", clear_recent},
    {"file.pin_folder", pin_folder},
    {"file.save", save},
    {"file.save_as", save},
    {"file.close", close},
    {"file.close_all", close_all},
    {"file.revert", revert},
    {"file.properties", properties},
    {"print.dialog", print_dialog},
    // New blank documents, images and the clipboard arrive with the documents work.
    {"create.blank", create_blank},
    {"create.multiple", create_multiple},
    {"create.images", create_images},
    {"create.clipboard", create_clipboard},
    {"page.combine", combine},
    {"help.shortcuts", shortcuts},
    {"help.about", about},
    {"help.discord", help_link},
    {"help.app_page", help_link},
    {"help.website", help_link},
    {"help.check_updates", check_updates},
    {"app.preferences", preferences},
};

}  // namespace files_actions

// The span and the row pointers that find() keeps in its index stay valid because the array has
// static storage; rows built at run time in a local container would leave that index dangling.
std::span<const Row> file_rows() { return files_actions::rows; }

}  // namespace folvex_ui::actions
