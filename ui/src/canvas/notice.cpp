// Choosing the document notice: the first rule that applies wins; only the signature notice
// ignores the dismissed flag.
#include "folvex/ui/canvas/notice.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::canvas {

namespace {

constexpr theme::Color notice_accent{20, 115, 230, 255};

Notice general(std::string_view english, std::string icon) {
  return {std::string(i18n::t(english)), std::move(icon), theme::Tokens::get().accent_strong};
}

// The notes joined into one sentence after the notice's own: "A; b." (the notes are written to
// stand inside a sentence, so the first is given its capital here).
std::string notes_sentence(const std::vector<std::string>& notes) {
  std::string text = fmt::format("{}.", fmt::join(notes, "; "));
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string certified_by(const NoticeSignature& s) {
  if (!s.subject || !s.issuer) return {};
  std::string who = s.subject->display;
  if (s.subject->organisation) who += fmt::format(fmt::runtime(i18n::t(", {}")), *s.subject->organisation);
  const std::string issuer =
      s.issuer->common_name ? *s.issuer->common_name : std::string(i18n::t("an unknown issuer"));
  return fmt::format(fmt::runtime(i18n::t("{}{}, certificate issued by {}.")), s.subject->display,
                     who.substr(s.subject->display.size()), issuer);
}

std::optional<Notice> pick(const NoticeInputs& in) {
  std::vector<const NoticeSignature*> signed_fields;
  for (const auto& s : in.signatures) {
    if (s.is_signed) signed_fields.push_back(&s);
  }
  if (!signed_fields.empty()) {
    Notice n;
    n.signature = true;
    const NoticeSignature* cert = nullptr;
    for (const auto* s : signed_fields) {
      if (s->certification) {
        cert = s;
        break;
      }
    }
    const auto any = [&](auto pred) { return std::ranges::any_of(signed_fields, pred); };
    if (cert && cert->status == 0) {
      n.icon = "badge-check";
      n.colour = notice_accent;
      n.text = i18n::fmt(i18n::t("Certified by {by}"), {{"by", certified_by(*cert)}});
    } else if (any([](const NoticeSignature* s) { return s->status == 2; })) {
      n.icon = "circle-x";
      n.colour = {215, 55, 63, 255};
      n.text = i18n::t("At least one signature is invalid.");
    } else if (any([](const NoticeSignature* s) { return s->status != 0; })) {
      n.icon = "triangle-alert";
      n.colour = {230, 134, 25, 255};
      n.text = i18n::t("At least one signature has problems.");
    } else {
      n.icon = "circle-check";
      n.colour = {45, 157, 120, 255};
      n.text = i18n::t("Signed and all signatures are valid.");
    }
    return n;
  }
  if (in.dismissed) return std::nullopt;
  if (in.secured && (in.permissions & 8u) == 0 && !in.open_without_restrictions) {
    Notice n = general("This document is secured. Some changes are restricted by its security settings.", "lock");
    n.security_button = true;
    return n;
  }
  if (in.xfa_laying_out)
    return general("Laying out this dynamic XFA form from its template…", "text-cursor-input");
  if (in.xfa_layout) {
    const auto& r = *in.xfa_layout;
    const std::string pages = i18n::trn(i18n::CURRENT, r.pages, "{n} page", "{n} pages");
    const std::string fields = i18n::trn(i18n::CURRENT, r.fields, "{n} field", "{n} fields");
    Notice n = general("", "text-cursor-input");
    n.text = i18n::fmt(i18n::t("Dynamic XFA form laid out from its template: {pages}, {fields}."),
                       {{"pages", pages}, {"fields", fields}});
    if (!r.warnings.empty()) n.text += " " + notes_sentence(r.warnings);
    // A form of drawn content only has no fields to highlight.
    n.field_button = r.fields > 0;
    return n;
  }
  if (in.xfa == NoticeInputs::Xfa::Dynamic) {
    Notice n = general("This is a dynamic XFA form, which Folvex can't display yet. What you see is the file's placeholder page.",
                       "triangle-alert");
    // The reason the layout failed is said here, since this notice hides the summary's warning.
    if (in.xfa_failure) n.text += " " + *in.xfa_failure;
    return n;
  }
  if (in.xfa == NoticeInputs::Xfa::Static) {
    Notice n = general("XFA form: its fields and its XFA data are kept in step, so other viewers show what you fill in.",
                       "text-cursor-input");
    // Whatever the last write could not put into the data is said beside the claim.
    if (!in.xfa_notes.empty()) n.text += " " + notes_sentence(in.xfa_notes);
    n.field_button = true;
    return n;
  }
  if (in.field_count > 0 && !in.only_push_buttons) {
    Notice n = general("", "text-cursor-input");
    n.text = i18n::fmt(i18n::t("This document contains {n} interactive form fields."),
                       {{"n", std::to_string(in.field_count)}});
    n.field_button = true;
    return n;
  }
  if (!in.repair_log.empty()) {
    Notice n = general("This file was damaged and has been repaired. Saving keeps the repaired version.", "bandage");
    return n;
  }
  if (in.warning) {
    Notice n = general("", "triangle-alert");
    n.text = *in.warning;
    return n;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Notice> notices(const NoticeInputs& in) {
  std::optional<Notice> n = pick(in);
  // The general notices offer the repair details when the summary lists no field at all.
  if (n && !n->signature && !n->security_button) {
    n->details_button = !in.repair_log.empty() && in.field_count == 0;
  }
  return n;
}

}  // namespace folvex_ui::canvas
