// The settings document: every user preference as one compact JSON object.
#include <fmt/format.h>

#include "folvex/ui/app.h"
#include "app/settings_names.h"

namespace folvex_ui {

namespace json = folvex_platform::json;

std::size_t FolvexApp::custom_stamp_count() const { return custom_stamps.size(); }

// Builds the text from the present state and writes no file itself. restore() looks the same keys
// up again, so a key or a spelling changed here must change there too.
std::string FolvexApp::persist() const {
  using namespace settings_names;
  json::Object doc;
  doc["docking"] = docking::write_workspace(workspace);
  doc["docking_left_open"] = panels.left_open;
  // A comparison lives for one run: its tab is not kept for the next, where it would be empty.
  const bool kept_right = panels.right && *panels.right != RightPanel::Compare;
  // Null stands for no right panel, which restore() also makes of a name it doesn't know.
  doc["docking_right"] = kept_right ? json::Value(right_panel_name(*panels.right)) : json::Value();
  json::Array recent_out;
  for (const auto& r : recent) {
    recent_out.push_back(json::Object{{"name", json::Value(r.name)},
                                      {"pages", json::Value(r.pages)},
                                      {"path", json::Value(r.path)},
                                      {"size", json::Value(r.size)}});
  }
  doc["recent"] = std::move(recent_out);
  doc["reopen_last_session"] = reopen_last_session;
  // Three cases: null when reopening is off, the session already held once quitting is confirmed,
  // and otherwise the session as open_session() gives it now.
  if (!reopen_last_session) {
    doc["last_session"] = nullptr;
  } else if (quit_confirmed && pending_last_session) {
    doc["last_session"] = pending_last_session->to_json();
  } else {
    doc["last_session"] = open_session().to_json();
  }
  json::Array pinned_out;
  for (const auto& folder : pinned.folders) pinned_out.emplace_back(folder);
  doc["pinned_folders"] = std::move(pinned_out);
  // The enumerator is the index into the table and restore() casts the index back, so "Dark"
  // stands for value 2 both ways.
  doc["theme"] = THEMES[static_cast<std::size_t>(theme_preference)];
  doc["scroll_speed"] = SCROLL_SPEEDS[static_cast<std::size_t>(scroll_speed)];
  doc["default_mode"] = mode_name(default_mode);
  doc["default_layout"] = canvas::layout_name(view_defaults.layout);
  doc["default_zoom"] = canvas::ViewDefaults::zoom_name(view_defaults);
  doc["highlight_fields"] = view_defaults.highlight_fields;
  doc["language"] = language;
  doc["ui_scale"] = ui_scale ? json::Value(double{*ui_scale}) : json::Value();
  doc["flatten_fill_sign"] = flatten_fill_sign;
  // An unset format is written as "m/d/yyyy", so the next restore() passes it to the session like
  // a chosen one.
  doc["date_format"] = session.date_format.value_or("m/d/yyyy");
  doc["date_language"] = session.date_language ? json::Value(*session.date_language) : json::Value();
  doc["author"] = comment_prefs.author;
  doc["comment_styles"] = comments::stored_styles(comment_prefs.styles);
  fill_sign::write_slots(doc, {saved_signature, saved_initials});
  json::Array ids;
  for (const auto& id : digital_ids) {
    // Identities held in a system key store are found again there, not through this list.
    if (id.path.starts_with("keychain:") || id.path.starts_with("windows:")) continue;
    json::Object entry{{"email", json::Value(id.email)},   {"expires", json::Value(id.expires)},
                       {"issuer", json::Value(id.issuer)}, {"name", json::Value(id.name)},
                       {"path", json::Value(id.path)}};
    // The key is present only when the identity has such a value; it is never written as null.
    if (id.unusable) entry["unusable"] = *id.unusable;
    ids.emplace_back(std::move(entry));
  }
  doc["digital_ids"] = std::move(ids);
  json::Array trusted;
  for (const auto& certificate : session.trust->certificates)
    trusted.emplace_back(folvex_sign::x509::to_pem(certificate));
  doc["trusted"] = std::move(trusted);
  doc["custom_stamps"] = stamps_ui::encode(custom_stamps);
  // Stored the other way round from the state: true means JavaScript is on, and restore() negates
  // it again.
  doc["javascript"] = !session.javascript_off;
  doc["actions"] = actions_ui::encode(user_actions);
  json::Array order;
  // restore() takes the order only if it holds five known names, none repeated; otherwise it falls
  // back to name, pages, size, modified, warnings.
  for (const auto key : combine_order) order.emplace_back(COLUMNS[static_cast<std::size_t>(key)]);
  json::Value widths;
  // Without widths of the user's own the value stays null, and restore() then leaves them unset.
  // Stored widths are clamped when read, so a first column of 50 comes back as 120.
  if (combine_widths) {
    json::Array w;
    for (const float f : *combine_widths) w.emplace_back(double{f});
    widths = std::move(w);
  }
  doc["combine_columns"] = json::Object{{"order", json::Value(std::move(order))},
                                        {"widths", std::move(widths)}};
  doc["combine_view"] = combine_view == combine_ui::View::List ? "list" : "grid";
  // Widened to double for JSON; restore() narrows it again and clamps it to 0.6 to 2.0.
  doc["combine_zoom"] = double{combine_zoom};
  doc["comments_panel_closed"] = panels.comments_closed;
  return json::write(json::Value(std::move(doc)));
}

}  // namespace folvex_ui
