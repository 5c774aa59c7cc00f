// Signatures and Fill & Sign.
#include <array>

#include "actions.h"

namespace folvex_ui::actions {

namespace sign_actions {

using K = Dialog::Kind;

void signature_box(FolvexApp& app, Call& call) {
  PageTool tool = PageTool::plain(PageTool::Kind::Sign);
  tool.certify = call.id == "sign.certify";
  set_tool(app, tool);
  app.notify_tr("Drag to draw the area where the signature should appear.");
}

// The settings that hold a saved signature or saved initials.
constexpr std::array<std::string_view, 3> signature_keys = {"signature", "signature_text",
                                                            "signature_image"};
constexpr std::array<std::string_view, 1> initials_keys = {"initials"};

std::span<const std::string_view> saved_keys(bool initials) {
  if (initials) return initials_keys;
  return signature_keys;
}

bool saved(const FolvexApp& app, bool initials) {
  for (const auto key : saved_keys(initials)) {
    const auto found = app.kept_settings.find(key);
    if (found != app.kept_settings.end() && !found->second.is_null()) return true;
  }
  return false;
}

void fill_tool(FolvexApp& app, Call& call) {
  const auto fill = fill_sign::fill_tool_from_command(call.id);
  if (!fill) return;
  PageTool tool = PageTool::plain(PageTool::Kind::FillSign);
  tool.fill = *fill;
  set_tool(app, tool);
  const bool initials = *fill == fill_sign::FillTool::Initials;
  if (*fill != fill_sign::FillTool::Signature && !initials) return;
  if (saved(app, initials)) return;
  app.drafts.signature = fill_sign::SigDraft::make(initials, app.comment_prefs.author);
  app.dialog = Dialog::plain(K::Signature);
}

void change(FolvexApp& app, Call& call) {
  const bool initials = call.id.starts_with("sign.fill.initials");
  // Reading a saved signature back into a draft arrives with the signature dialog; until then
  // the draft starts from the author's name.
  app.drafts.signature = fill_sign::SigDraft::make(initials, app.comment_prefs.author);
  app.dialog = Dialog::plain(K::Signature);
}

void remove(FolvexApp& app, Call& call) {
  for (const auto key : saved_keys(call.id.starts_with("sign.fill.initials"))) {
    if (const auto found = app.kept_settings.find(key); found != app.kept_settings.end())
      app.kept_settings.erase(found);
  }
}

constexpr Row rows[] = {
    {"sign.digital", signature_box},
    {"sign.certify", signature_box},
    // The signing flow and the trust store arrive with the digital signatures work.
    {"sign.certify_invisible", unavailable},
    {"sign.validate", unavailable},
    {"sign.fill.text", fill_tool},
    {"sign.fill.check", fill_tool},
    {"sign.fill.cross", fill_tool},
    {"sign.fill.dot", fill_tool},
    {"sign.fill.line", fill_tool},
    {"sign.fill.date", fill_tool},
    {"sign.fill.signature", fill_tool},
    {"sign.fill.initials", fill_tool},
    {"sign.fill.signature.change", change},
    {"sign.fill.initials.change", change},
    {"sign.fill.signature.remove", remove},
    {"sign.fill.initials.remove", remove},
};

}  // namespace sign_actions

std::span<const Row> sign_rows() { return sign_actions::rows; }

}  // namespace folvex_ui::actions

namespace folvex_ui::fill_sign {

SigDraft SigDraft::make(bool initials, std::string_view author) {
  SigDraft draft{initials, {}};
  if (!initials) {
    draft.text = std::string(author);
    return draft;
  }
  bool word_start = true;
  for (std::size_t i = 0; i < author.size(); ++i) {
    const auto c = static_cast<unsigned char>(author[i]);
    if (c == ' ' || c == '\t') {
      word_start = true;
      continue;
    }
    if (word_start) {
      // A whole UTF-8 character: the lead byte and its continuation bytes.
      std::size_t end = i + 1;
      while (end < author.size() && (static_cast<unsigned char>(author[end]) & 0xC0) == 0x80) ++end;
      draft.text.append(author.substr(i, end - i));
    }
    word_start = false;
  }
  return draft;
}

}  // namespace folvex_ui::fill_sign
