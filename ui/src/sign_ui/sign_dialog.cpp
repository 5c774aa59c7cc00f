// The sign dialog's pages. Each frame works on a copy of the ID list taken at its start; what
// the pages' actions change in the list shows from the next frame.
#include "folvex/ui/sign_ui/sign_dialog.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>
#include <vector>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"
#include "sign_ui/sign_dialog_parts.h"

namespace folvex_ui::sign_ui {

namespace {

namespace w = folvex_platform::window;

constexpr float row_height = 52;
constexpr float list_height = 260;
constexpr float name_width = 260;
constexpr float country_width = 60;
constexpr float password_width = 200;
constexpr float file_width = 220;
constexpr float level_width = 300;

// The list's detail line of an entry.
std::string detail_line(const DigitalIdEntry& e) {
  // The "keychain:" prefix of the path tells an entry in the Keychain from one in a file;
  // sign_page tests the same prefix to decide whether to ask for a password.
  std::string out = e.path.starts_with("keychain:") ? "Keychain  ·  " : "";
  // The reason an ID can't be used takes the place of email, issuer and expiry.
  if (e.unusable) return out + *e.unusable;
  if (!e.email.empty()) out += e.email + "  ·  ";
  return out + std::string(i18n::t("Issued by: ")) + e.issuer + std::string(i18n::t(", Expires: ")) +
         e.expires;
}

void choose_page(w::Frame& frame, FolvexApp& app, SignDraft& d,
                 const std::vector<DigitalIdEntry>& ids, bool& close) {
  const theme::Tokens t = theme::Tokens::get();
  dialog_title(frame, "Sign with a Digital ID");
  home::draw::space(6);
  home::draw::label(frame, i18n::t("Choose the digital ID that you want to use for signing:"),
                    theme::body_font, t.text);
  home::draw::space(4);
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::BeginChild("##digital-ids", ImVec2(width, list_height), true);
  if (ids.empty())
    home::draw::label(frame, i18n::t("No digital IDs yet."), theme::body_font, t.text_secondary);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const DigitalIdEntry& e = ids[i];
    const float row_w = ImGui::GetContentRegionAvail().x;
    // Taken before the row's item is submitted, because that moves the cursor; the highlight, icon
    // and texts below are all placed from this corner.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const std::string detail = detail_line(e);
    // The index serves as the row's key, since two IDs may have the same name.
    const auto r = widgets::clickable(frame, "digital-id", std::to_string(i), e.name,
                                      {row_w, row_height}, w::Role::Button);
    auto* draw = ImGui::GetWindowDrawList();
    const bool selected = d.selected == i;
    if (selected)
      draw->AddRectFilled(at, ImVec2(at.x + row_w, at.y + row_height), theme::packed(t.selection), 6);
    else if (r.hovered && !e.unusable)
      draw->AddRectFilled(at, ImVec2(at.x + row_w, at.y + row_height), theme::packed(t.hover), 6);
    const theme::Color ink = e.unusable ? t.text_muted : t.text;
    // The icon is 18 high and starts at 17, so its middle is 17 + 9 = 26, half of the 52 row
    // height.
    icons::paint(frame, w::Rect{{at.x + 12, at.y + 17}, {at.x + 30, at.y + 35}}, "badge-check", ink, 18);
    widgets::row_text(e.name, theme::semibold(13), ink, at.x + 40, at.y + 9 + 8, row_w - 50);
    widgets::row_text(detail, theme::FontId{theme::Family::Proportional, 11.5f}, t.text_secondary,
                      at.x + 40, at.y + 28 + 7, row_w - 50);
    // The name and detail go in as arguments, not as the format, so a percent sign in a name is
    // shown as it is.
    if (r.hovered) ImGui::SetTooltip("%s\n%s", e.name.c_str(), detail.c_str());
    // An unusable row still shows its tooltip with the reason, but a click can't select it or move
    // on to step 2.
    if (r.clicked && !e.unusable) {
      d.selected = i;
      if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        d.step = 2;
        d.error.reset();
      }
    }
  }
  // ImGui wants EndChild after each BeginChild, whatever that returned. Tables differ: EndTable
  // belongs only to a BeginTable that returned true.
  ImGui::EndChild();
  home::draw::space(12);
  if (widgets::pill_button(frame, i18n::t("Configure New Digital ID"), false).clicked) {
    d.step = 1;
    d.error.reset();
  }
  // Continue needs some selection. Whether the selected entry is still usable is tested in dialog,
  // before the next frame draws step 2.
  parts::right_buttons(frame, "Continue", d.selected.has_value(), close, [&] {
    d.step = 2;
    d.error.reset();
  });
  (void)app;
}

void create_grid(w::Frame& frame, NewIdDraft& n) {
  const theme::Tokens t = theme::Tokens::get();
  if (!ImGui::BeginTable("##new-id", 2, ImGuiTableFlags_SizingFixedFit)) return;
  // The pointers let the fields edit the draft in place, so what was typed is kept from frame to
  // frame.
  const std::pair<std::string_view, std::string*> texts[] = {{"Name", &n.name},
                                                             {"Organizational Unit", &n.org_unit},
                                                             {"Organization Name", &n.org_name},
                                                             {"Email Address", &n.email}};
  for (const auto& [label, value] : texts) {
    dialogs::grid_label(frame, t, label);
    parts::field(frame, label, *value, name_width, {}, false);
  }
  dialogs::grid_label(frame, t, "Country/Region");
  parts::field(frame, "Country/Region", n.country, country_width, "US", false, 2);
  dialogs::grid_label(frame, t, "Key Algorithm");
  // An index past the table is shown as the last entry: with three entries, 7 becomes 2. The draft
  // keeps its value until the user picks another. The table must not be empty, or size() - 1 would
  // wrap around.
  const std::size_t chosen = std::min(n.key_algorithm, key_table.size() - 1);
  if (prefs::begin_choice(frame, i18n::t("Key Algorithm"), std::string(key_table[chosen].label),
                          name_width)) {
    // The mark follows chosen, which was fixed before the loop, so a new pick is marked from the
    // next frame.
    for (std::size_t i = 0; i < key_table.size(); ++i)
      if (prefs::choice_entry(frame, key_table[i].label, i == chosen)) n.key_algorithm = i;
    prefs::end_choice();
  }
  dialogs::grid_label(frame, t, "Password");
  parts::field(frame, "Password", n.password, password_width, {}, true);
  dialogs::grid_label(frame, t, "Confirm Password");
  parts::field(frame, "Confirm Password", n.confirm, password_width, {}, true);
  ImGui::EndTable();
  home::draw::space(4);
  home::draw::label(frame,
                    i18n::t("Valid for 5 years, for digital signatures. Self-signed IDs are usually "
                            "not trusted by others."),
                    theme::small_font, t.text_secondary, ImGui::GetCursorScreenPos().x +
                                                             ImGui::GetContentRegionAvail().x);
}

// The opening number goes along with the browse request. It tells one opening of the dialog from
// another, as the comparison at the end of dialog shows.
void file_grid(w::Frame& frame, FolvexApp& app, NewIdDraft& n, std::uint64_t opening) {
  const theme::Tokens t = theme::Tokens::get();
  if (!ImGui::BeginTable("##id-file", 2, ImGuiTableFlags_SizingFixedFit)) return;
  dialogs::grid_label(frame, t, "File (.p12, .pfx)");
  parts::field(frame, "File (.p12, .pfx)", n.file_path, file_width, {}, false);
  ImGui::SameLine();
  if (w::widgets::button(frame, std::string(i18n::t("Browse…")).c_str())) parts::browse(app, opening);
  dialogs::grid_label(frame, t, "Password");
  parts::field(frame, "Password", n.file_password, password_width, {}, true);
  ImGui::EndTable();
}

void configure_page(w::Frame& frame, FolvexApp& app, SignDraft& d,
                    const std::vector<DigitalIdEntry>& ids, bool& close) {
  dialog_title(frame, "Configure a Digital ID for Signing");
  home::draw::space(8);
  // The radio buttons work on an int, so the flag is turned into 0 or 1 here and back again below.
  int choice = d.new_id.create_new ? 1 : 0;
  dialogs::radio(frame, i18n::t("Use a Digital ID from a file"), choice, 0);
  dialogs::radio(frame,
                 i18n::t("Create a new Digital ID (self-signed, saved to a password-protected file)"),
                 choice, 1);
  // Written back before the forms are drawn, so a changed choice shows its form in the same frame.
  // Each form has its own members in new_id, and switching doesn't clear the other's input.
  d.new_id.create_new = choice == 1;
  home::draw::space(6);
  if (d.new_id.create_new) create_grid(frame, d.new_id);
  else file_grid(frame, app, d.new_id, d.opening);
  parts::error_line(frame, d);
  home::draw::space(12);
  // With an empty list, step 0 would have nothing to choose from, so Back is left out.
  if (!ids.empty() && widgets::pill_button(frame, i18n::t("Back"), false).clicked) {
    d.step = 0;
    d.error.reset();
  }
  // Both forms end in the same call; only the button's text depends on the choice.
  parts::right_buttons(frame, d.new_id.create_new ? "Save" : "Continue", true, close,
                       [&] { app.create_digital_id(); });
}

void preview(w::Frame& frame, const SignDraft& d, const DigitalIdEntry& e) {
  const theme::Tokens t = theme::Tokens::get();
  home::draw::label(frame, i18n::t("Appearance"), theme::semibold(12.5f), t.text);
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 end(at.x + width, at.y + parts::preview_height);
  auto* draw = ImGui::GetWindowDrawList();
  // The box is light in both themes, slightly greyer in the dark one, which is why the texts use a
  // fixed dark ink instead of the theme's text colour.
  const theme::Color fill = t.kind == theme::ThemeKind::Dark ? theme::Color::opaque(0xF4F4F4)
                                                             : theme::Color::opaque(0xFFFFFF);
  draw->AddRectFilled(at, end, theme::packed(fill), 4);
  draw->AddRect(at, end, theme::packed(t.border), 4, 0, 1);
  const auto lines = parts::preview_lines(d, e.name);
  const float inner = 10, mid = at.x + width / 2;
  const float centre = at.y + parts::preview_height / 2;
  float text_x = at.x + inner;
  // With the name shown, it takes the left half and the lines start 6 past the middle; without it
  // the lines get the whole width. For a box 300 wide at x = 0 the lines start at 156 with 134 of
  // room, or at 10 with 280.
  if (d.show_name) {
    widgets::row_text(e.name, theme::FontId{theme::Family::Proportional, 22}, theme::Color::opaque(0x202020),
                      at.x + inner, centre, width / 2 - inner);
    text_x = mid + 6;
  }
  const float line_h = 14;
  // Centres the block of lines: three lines land at centre - 14, centre and centre + 14, a single
  // one at centre. The count becomes a float before 1 is taken away, so an empty list can't wrap
  // around.
  float y = centre - line_h * (static_cast<float>(lines.size()) - 1) / 2;
  for (const auto& line : lines) {
    widgets::row_text(line, theme::FontId{theme::Family::Proportional, 11},
                      theme::Color::opaque(0x202020), text_x, y, end.x - inner - text_x);
    y += line_h;
  }
  // Drawing through the draw list doesn't move the layout cursor. This item reserves the box's
  // space; without it the switches would be laid over the preview.
  ImGui::Dummy(ImVec2(width, parts::preview_height));
  home::draw::space(4);
  // The switches below write to the draft through this reference, so the object passed in must not
  // itself be const; dialog passes the app's mutable draft. The box above was already drawn, so a
  // switch changes the preview from the next frame.
  SignDraft& m = const_cast<SignDraft&>(d);
  const std::pair<std::string_view, bool*> switches[] = {
      {"Name", &m.show_name},         {"Date", &m.show_date},
      {"Reason", &m.show_reason},     {"Location", &m.show_location},
      {"Distinguished name", &m.show_distinguished_name}, {"Labels", &m.show_labels}};
  const float right = at.x + width;
  bool first = true;
  for (const auto& [label, value] : switches) {
    const std::string text(i18n::t(label));
    // The label's width, plus the square box, which is as wide as a frame is high, plus 16 for the
    // gaps.
    const float need = ImGui::CalcTextSize(text.c_str()).x + ImGui::GetFrameHeight() + 16;
    if (!first) {
      ImGui::SameLine();
      // SameLine first puts the cursor where the switch would go. With the cursor at 330, a need
      // of 90 and a right edge of 400, 420 is too far and NewLine moves the switch down.
      if (ImGui::GetCursorScreenPos().x + need > right) ImGui::NewLine();
    }
    first = false;
    w::widgets::checkbox(frame, text.c_str(), *value);
  }
}

void sign_page(w::Frame& frame, FolvexApp& app, SignDraft& d, const DigitalIdEntry& e,
               bool& close) {
  const theme::Tokens t = theme::Tokens::get();
  dialog_title(frame, i18n::fmt(i18n::t("{verb} as \"{name}\""),
                         {{"verb", std::string(i18n::t(d.certify ? "Certify" : "Sign"))},
                          {"name", e.name}}));
  home::draw::space(8);
  // A signature has something to preview when it has a placement on a page or goes into a named
  // field.
  if (d.placement || d.field_name) preview(frame, d, e);
  else home::draw::label(frame, i18n::t("The signature will be invisible."), theme::body_font, t.text);
  home::draw::space(8);
  // Stays false when the table isn't drawn or when the key is in the Keychain, where there is no
  // password field; then the Sign button is the one way to sign.
  bool enter_signs = false;
  if (ImGui::BeginTable("##sign-as", 2, ImGuiTableFlags_SizingFixedFit)) {
    // Certifying and its permission level are one optional value: if it is set the signature
    // certifies, and the number in it is the level chosen here.
    if (d.certify) {
      dialogs::grid_label(frame, t, "Permitted actions after certifying");
      const std::string shown(i18n::t(level_label(*d.certify)));
      if (prefs::begin_choice(frame, i18n::t("Permitted actions after certifying"), shown,
                              level_width)) {
        for (std::uint8_t level = level_no_changes; level <= level_annotations; ++level)
          if (prefs::choice_entry(frame, i18n::t(level_label(level)), level == *d.certify))
            d.certify = level;
        prefs::end_choice();
      }
    }
    dialogs::grid_label(frame, t, "Reason");
    parts::field(frame, "Reason", d.reason, name_width, i18n::t("Optional"), false);
    dialogs::grid_label(frame, t, "Location");
    parts::field(frame, "Location", d.location, name_width, i18n::t("Optional"), false);
    if (e.path.starts_with("keychain:")) {
      dialogs::grid_label(frame, t, "");
      home::draw::label(frame,
                        i18n::t("The key is in the macOS Keychain, which may ask to allow Folvex "
                                "to use it."),
                        theme::small_font, t.text_muted);
    } else {
      dialogs::grid_label(frame, t, "Digital ID password");
      enter_signs =
          parts::field(frame, "Digital ID password", d.password, password_width, {}, true);
    }
    ImGui::EndTable();
  }
  parts::error_line(frame, d);
  home::draw::space(12);
  // Returns before the Sign and close buttons are drawn, so going back can't also sign or close in
  // the same frame.
  if (widgets::pill_button(frame, i18n::t("Back"), false).clicked) {
    d.step = 0;
    d.error.reset();
    return;
  }
  bool sign = enter_signs;
  parts::right_buttons(frame, "Sign", true, close, [&] { sign = true; });
  // Closing wins if both come in one frame. This call stays last because it can drop the draft,
  // after which d and everything read through it is gone.
  if (sign && !close) app.sign_action();
}

}  // namespace

void dialog_title(w::Frame& frame, std::string_view text) {
  home::draw::label(frame, i18n::t(text), theme::semibold(18), theme::Tokens::get().text);
}

// Returns true when the dialog should close. The pages don't close it themselves: they set close
// or change the draft, and the result is worked out at the end.
bool dialog(w::Frame& frame, FolvexApp& app) {
  // Has to come first: the answer can change both the list and the draft, and the references taken
  // below would otherwise be made too early.
  app.take_id_answer();
  if (!app.sign_draft) return true;
  // Read in place, not copied each frame: only the worker's answer (taken above) and the
  // dialog's opening change the list, never a page.
  const std::vector<DigitalIdEntry>& ids = app.digital_ids;
  SignDraft& d = *app.sign_draft;
  // Step 2 indexes the list with *d.selected, so the selection is tested in each frame before that
  // page is drawn. If the ID is no longer usable, the user lands on the list again.
  if (d.step == 2 && !usable_selection(ids, d.selected)) d.step = 0;
  bool close = false;
  const bool busy = d.waiting != IdWork::None;
  // While the worker has a request, the page is drawn but takes no input. BeginDisabled(false)
  // also opens a scope, so EndDisabled below is called in either case.
  ImGui::BeginDisabled(busy);
  // Copied out because a page's action may drop or replace the draft, and d must not be read after
  // the switch.
  const std::uint64_t opening = d.opening;
  switch (d.step) {
    case 0: choose_page(frame, app, d, ids, close); break;
    case 1: configure_page(frame, app, d, ids, close); break;
    default: sign_page(frame, app, d, ids[*d.selected], close); break;
  }
  ImGui::EndDisabled();
  // "Sign" that started the save dialog dropped the state: the dialog closes.
  if (!app.sign_draft || app.sign_draft->opening != opening) return !app.sign_draft;
  return close;
}

}  // namespace folvex_ui::sign_ui
