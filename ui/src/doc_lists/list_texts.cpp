// The texts and orders of the document lists: attachment sizes and detail lines, the signature
// order, titles and status colours, and a difference's row text.
#include <algorithm>
#include <numeric>
#include <variant>

#include <fmt/format.h>

#include "folvex/ui/doc_lists/doc_lists.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::doc_lists {

namespace ri = folvex_render::inspect;
using Validity = folvex_sign::pdf::SignatureStatus;

// Turns sizes, attachments, signatures and differences into the texts, icons and order that the
// lists show, without drawing or changing anything. The attachment line builds on the size text,
// and a difference's row builds on the text of its change. Signatures are ordered through a list
// of indices, so the caller's list is never moved.
std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kb = 1024, mb = 1024 * 1024;
  // The largest unit that fits wins: 1536 gives "1.5 KB" and 1023 gives "1023 bytes". Rounding
  // happens after the choice, so 1048575, one byte short of a megabyte, reads "1024.0 KB".
  if (bytes >= mb)
    return fmt::format("{:.1f} MB", static_cast<double>(bytes) / static_cast<double>(mb));
  if (bytes >= kb)
    return fmt::format("{:.1f} KB", static_cast<double>(bytes) / static_cast<double>(kb));
  return fmt::format("{} bytes", bytes);
}

// Joins the known parts in a fixed order: size, page, description. An attachment of 2048 bytes on
// the page labelled iv gives "2.0 KB  ·  on page iv", and one with no known part gives an empty
// string.
std::string detail_line(const ri::Attachment &attachment, const std::vector<ri::PageInfo> &pages) {
  std::vector<std::string> parts;
  if (attachment.size)
    parts.push_back(size_text(*attachment.size));
  if (const auto *on = std::get_if<ri::AttachmentOrigin::Annotation>(&attachment.origin.value)) {
    // Shows the page's own label, which need not be its number. An index outside the document's
    // pages gives "?" instead of an invalid read.
    const std::string label = on->page < pages.size() ? pages[on->page].label : "?";
    parts.push_back(i18n::fmt(i18n::t("on page {label}"), {{"label", label}}));
  }
  if (attachment.description)
    parts.push_back(*attachment.description);
  std::string out;
  for (const std::string &part : parts) {
    if (!out.empty())
      out += "  \u00B7  ";
    out += part;
  }
  return out;
}

// Compares the last four characters and folds only ASCII capitals, so the result does not depend
// on the locale: "Report.PDF" passes and "report.pdf.zip" does not.
bool opens_as_pdf(std::string_view name) {
  // Without this check the unsigned size - 4 would wrap for a shorter name and substr would throw.
  if (name.size() < 4)
    return false;
  const std::string_view end = name.substr(name.size() - 4);
  return std::ranges::equal(end, std::string_view(".pdf"), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

// Puts signed entries before unsigned ones and sorts by revision within each group. An unsigned
// field followed by signatures of revisions 3 and 1 gives 2, 1, 0; ties keep the order of the
// list.
std::vector<std::size_t> signature_order(const std::vector<folvex_engine::SignatureInfo> &list) {
  std::vector<std::size_t> order(list.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    if (list[a].is_signed != list[b].is_signed)
      return list[a].is_signed;
    return list[a].revision < list[b].revision;
  });
  return order;
}

std::string signature_title(const folvex_engine::SignatureInfo &entry) {
  if (!entry.is_signed)
    return "Unsigned signature field: " + entry.field_name;
  return fmt::format("Rev. {}: {} by {}", entry.revision, entry.certified ? "Certified" : "Signed",
                     entry.signer_name ? *entry.signer_name : "an unknown signer");
}

std::pair<std::string_view, theme::Color>
signature_icon(const folvex_engine::SignatureInfo &entry) {
  // An unsigned field returns before its status is read, so the status counts for signed entries
  // only.
  if (!entry.is_signed)
    return {"pen-line", theme::Color::opaque(0x808080)};
  switch (entry.status) {
  case Validity::Valid:
    return {"circle-check", theme::Color::opaque(0x2D9D78)};
  case Validity::Unknown:
    return {"triangle-alert", theme::Color::opaque(0xE68619)};
  case Validity::Invalid:
    return {"circle-x", theme::Color::opaque(0xD7373F)};
  }
  // A status outside the three cases gets the face of Unknown, never that of a valid signature.
  return {"triangle-alert", theme::Color::opaque(0xE68619)};
}

// Uses the same numbering as the Select request: changes first, then regions. With 5 changes and 3
// regions, index 6 is the second region and index 8 gives nullopt.
std::optional<compare_ui::RowFace> difference_row(const compare_ui::CompareState &state,
                                                  std::size_t index) {
  const auto &changes = state.result.changes;
  if (index < changes.size()) {
    const folvex_compare::Change &change = changes[index];
    return compare_ui::RowFace{compare_ui::kind_name(change.kind),
                               compare_ui::kind_colour(change.kind), change.new_side.page,
                               difference_text(change)};
  }
  index -= changes.size();
  if (index >= state.regions.size())
    return std::nullopt;
  // What the comparison knows of such a place: the rendered page differs there while no word
  // does. A moved line or drawing gives one as well as a changed picture.
  return compare_ui::RowFace{
      "Visual", compare_ui::visual_colour, state.regions[index].page,
      std::string(i18n::t("The page looks different here; the words are the same"))};
}

std::string difference_text(const folvex_compare::Change &change) {
  using Kind = folvex_compare::Change::Kind;
  const auto quoted = [](const std::string &s) { return "\"" + s + "\""; };
  switch (change.kind) {
  case Kind::Inserted:
    return "+ " + quoted(change.new_side.text);
  case Kind::Deleted:
    return "\u2212 " + quoted(change.old_side.text);
  case Kind::Replaced:
    return quoted(change.old_side.text) + " \u2192 " + quoted(change.new_side.text);
  }
  // A kind outside the three cases gives an empty text.
  return {};
}

} // namespace folvex_ui::doc_lists
