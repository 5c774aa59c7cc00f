// The open-link prompt: who in the document asks, the kind of address, the host line with its
// warnings, the whole address in a scroll area, and Cancel (the safe, primary answer) / open.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "folvex/engine/links.h"
#include "folvex/platform/icu_idna.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"
#include "dialogs/modal.h"
#include "dialogs/prompts.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

namespace {

constexpr float address_most_height = 120;  // taller addresses scroll
constexpr theme::Color warning_red{209, 59, 59, 255};

std::string_view origin_name(UrlRequester who) {
  switch (who) {
    case UrlRequester::Link: return "A link";
    case UrlRequester::Button: return "A button";
    case UrlRequester::Script: return "A script";
  }
  return "A link";
}

// The address, wrapped inside a scroll area no taller than address_most_height; a right click
// copies it.
void address_area(w::Frame& frame, const std::string& address, const theme::Tokens& t) {
  const float wide = modal::content_right() - ImGui::GetCursorScreenPos().x;
  const float inner = std::max(wide - ImGui::GetStyle().ScrollbarSize - 4, 40.0f);
  ImGui::PushFont(theme::font(theme::body_font));
  const float tall =
      ImGui::CalcTextSize(address.data(), address.data() + address.size(), false, inner).y;
  ImGui::PopFont();
  const float shown = std::min(tall + 2, address_most_height);
  if (w::widgets::begin_scroll_area(frame, "Address", {wide, shown}, 20)) {
    label(frame, address, theme::body_font, t.text, ImGui::GetWindowPos().x + inner);
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) ImGui::SetClipboardText(address.c_str());
  }
  w::widgets::end_scroll_area(frame, "Address", 20);
}

}  // namespace

bool is_mail_address(std::string_view address) {
  constexpr std::string_view scheme = "mailto:";
  if (address.size() < scheme.size()) return false;
  // The eighth byte, when there is one, must start a character: a cut inside one is no address.
  if (address.size() > scheme.size() &&
      (static_cast<unsigned char>(address[scheme.size()]) & 0xC0) == 0x80)
    return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = address[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

std::optional<ShownHost> shown_host(std::string_view address) {
  const auto host = folvex_engine::links::display_host(address);
  if (!host) return std::nullopt;
  ShownHost shown{host->host, host->international, host->mixed};
  // An international name is shown as its letters; one that does not decode stays as written.
  if (host->international) {
    const auto unicode = folvex_platform::icu::domain_to_unicode(host->host);
    if (unicode && !unicode->errors) shown.host = unicode->text;
  }
  return shown;
}

namespace prompts {

Drawn link(FolvexApp& app, w::Frame& frame, bool topmost) {
  const theme::Tokens t = theme::Tokens::get();
  const auto& [address, who] = *app.link_prompt;
  const bool mail = is_mail_address(address);
  const float right = modal::content_right();
  modal::icon_heading(frame, "external-link",
                      i18n::t(mail ? "Write this email?" : "Open this web page?"), 16, right);
  space(6);
  label(frame,
        i18n::fmt(i18n::t(mail ? "{who} in this document wants to open your email app with this "
                                 "address:"
                               : "{who} in this document wants to open this address in your "
                                 "browser:"),
                  {{"who", i18n::t(origin_name(who))}}),
        theme::body_font, t.text, right);
  space(6);
  if (const auto host = shown_host(address)) {
    label(frame, host->host, theme::semibold(14), t.text, right);
    if (host->mixed_alphabets) {
      label(frame,
            i18n::t("This web address mixes letters from different alphabets, a common way to "
                    "imitate another site's name."),
            theme::body_font, warning_red, right);
    } else if (host->other_alphabet) {
      label(frame,
            i18n::t("This web address uses letters from another alphabet, which can look like "
                    "familiar ones."),
            theme::body_font, t.text, right);
    }
  }
  address_area(frame, address, t);
  space(8);
  label(frame,
        i18n::t("Only continue if you trust this document. An address can carry information "
                "from the document, such as what you typed into its form."),
        theme::body_font, t.text_secondary, right);
  space(14);
  // Laid out from the right: Cancel, the safe answer, is primary and stands at the right end.
  const std::string cancel(i18n::t("Cancel")),
      confirm(i18n::t(mail ? "Open email app" : "Open link"));
  const float row = widgets::pill_width(confirm) + 8 + widgets::pill_width(cancel);
  ImGui::SetCursorScreenPos(ImVec2(right - row, ImGui::GetCursorScreenPos().y));
  const bool open = widgets::pill_button(frame, confirm, false).clicked;
  ImGui::SameLine(0, 8);
  const bool cancelled = widgets::pill_button(frame, cancel, true).clicked;
  const bool asked = topmost && !open && !cancelled && modal::asked_to_close(frame);
  Drawn drawn;
  drawn.close = open || cancelled || asked;
  if (drawn.close) {
    drawn.after = [&app, open] {
      if (!app.link_prompt) return;
      const std::string chosen = std::move(app.link_prompt->first);
      app.link_prompt.reset();
      if (open) {
        if (auto opened = app.open_url(chosen); !opened)
          app.notify_fmt("Couldn't open the link: {e}", {{"e", opened.error()}});
      }
    };
  }
  return drawn;
}

}  // namespace prompts

}  // namespace folvex_ui::dialogs
