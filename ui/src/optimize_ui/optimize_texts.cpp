// What the optimisation job shows: sizes, the overlay of each stage, the detail of a dialog's
// job, the copy's name and message; the optimizer's choice rules and the audit's lines.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/optimize_ui/optimize_ui.h"

namespace folvex_ui::optimize_ui {

namespace {

using Kind = folvex_engine::optimizer::OptimizeStage::Kind;

// Turns the optimizer's numbers and enum values into the strings the window shows, and holds the
// small rules by which its controls change the draft. The functions keep no state: the job's poll
// calls stage_notice while work runs, then detail_text, whose result saved_text appends to its
// message. The dialog's controls go through quality_label, choose_compression and set_discard, and
// the audit grid draws what audit_lines returns. The preset table below is in the order
// quality_label searches it.
struct Preset {
  std::string_view label;
  std::uint8_t quality;
};
constexpr std::array<Preset, 5> presets = {{{"Minimum", folvex_optimize::quality_minimum},
                                            {"Low", folvex_optimize::quality_low},
                                            {"Medium", folvex_optimize::quality_medium},
                                            {"High", folvex_optimize::quality_high},
                                            {"Maximum", folvex_optimize::quality_maximum}}};

// Adds a plain "s" for counts other than 1, so it suits regular nouns: 0 and 2 give "images", 1
// gives "image".
std::string counted(std::uint64_t n, std::string_view noun, std::string_view done) {
  return fmt::format("{} {}{} {}", n, noun, n == 1 ? "" : "s", done);
}

}  // namespace

// Units step by 1024 and the limits are exclusive: 1023 gives "1023 bytes", 1024 gives "1.0 KB"
// and 1572864 gives "1.5 MB".
std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kb = 1024, mb = 1024 * 1024;
  if (bytes < kb) return fmt::format("{} bytes", bytes);
  if (bytes < mb) return fmt::format("{:.1f} KB", static_cast<double>(bytes) / kb);
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / mb);
}

// The fixed fractions rise in the order of the cases, from 0 through the images' share to 0.9 for
// writing, so the bar moves forward when the stages arrive in that order.
widgets::ProgressRecord stage_notice(const folvex_engine::optimizer::OptimizeStage& stage,
                                     bool cancel_requested) {
  widgets::ProgressRecord notice;
  switch (stage.kind) {
    case Kind::RemovingUserData:
      notice.text = i18n::t("Optimizing… removing user data");
      notice.fraction = 0;
      break;
    case Kind::Image: {
      const std::size_t total = std::max<std::size_t>(stage.total, 1);
      // stage.done counts finished images, so the text names the next one, capped at the total: 2
      // done of 4 reads "image 3 of 4", and 4 done of 4 stays at "image 4 of 4".
      const std::size_t done = std::min(stage.done + 1, total);
      notice.text = i18n::fmt(i18n::t("Optimizing… image {d} of {t}"),
                              {{"d", fmt::format("{}", done)}, {"t", fmt::format("{}", total)}});
      // Images fill the bar from 0.05 to 0.8, where cleaning up takes over: 2 done of 4 gives 0.05
      // + 0.75 * 0.5 = 0.425. A total of 0 goes straight to 0.8, which also avoids dividing by
      // zero.
      notice.fraction =
          stage.total == 0
              ? 0.8f
              : static_cast<float>(0.05 + 0.75 * static_cast<double>(std::min(stage.done, stage.total)) /
                                              static_cast<double>(stage.total));
      break;
    }
    case Kind::CleaningUp:
      notice.text = i18n::t("Optimizing… cleaning up");
      notice.fraction = 0.8f;
      break;
    case Kind::Merging:
      notice.text = i18n::t("Optimizing… merging identical objects");
      notice.fraction = 0.85f;
      break;
    case Kind::Writing:
      notice.text = i18n::t("Optimizing… writing the copy");
      notice.fraction = 0.9f;
      break;
  }
  // A requested cancel replaces the stage's text but keeps its fraction, and takes the cancel
  // control away so that it isn't asked for twice.
  if (cancel_requested) notice.text = i18n::t("Cancelling…");
  notice.cancellable = !cancel_requested;
  return notice;
}

// The English text doubles as the translation key, and detail_text translates it. There is no
// default case; the return after the switch covers values outside the enumerators.
std::string_view left_alone_reason(folvex_optimize::LeftAlone why) {
  using folvex_optimize::LeftAlone;
  switch (why) {
    case LeftAlone::ColourSpace: return "colour space not grey or RGB";
    case LeftAlone::Decode: return "inverted or remapped colours (/Decode)";
    case LeftAlone::Masked: return "masked";
    case LeftAlone::Bits: return "not 8 bits per colour component";
    case LeftAlone::Encoding: return "stored in filters that can't be re-encoded (such as JPEG 2000 or JBIG2)";
    case LeftAlone::Size: return "no usable size, or too many pixels";
  }
  return "";
}

// Gives a tail for saved_text, with its own leading "; ", or an empty string when there is nothing
// to say. An explicit job with 3 images changed and 1 item discarded gives "; 3 images optimized,
// 1 item discarded".
std::string detail_text(const folvex_engine::optimizer::OptimizeOutcome& outcome,
                        bool explicit_job) {
  std::vector<std::string> parts;
  if (explicit_job) {
    const std::uint64_t images =
        outcome.report.images_downsampled + outcome.report.images_recompressed;
    if (images != 0) parts.push_back(counted(images, "image", "optimized"));
    std::uint64_t items = 0;
    for (const auto& [kind, count] : outcome.hidden) items += count;
    if (items != 0) parts.push_back(counted(items, "item", "discarded"));
  }
  // Both jobs say which pictures they could not touch, so a file that stays large says why.
  for (std::size_t i = 0; i < folvex_optimize::left_alone_kinds; ++i) {
    // The index is cast back to LeftAlone below, so images_left must be laid out in the
    // enumerators' order.
    const std::size_t n = outcome.report.images_left[i];
    if (n == 0) continue;
    parts.push_back(i18n::fmt(i18n::t(n == 1 ? "{n} image left as it was: {reason}"
                                             : "{n} images left as they were: {reason}"),
                              {{"n", fmt::format("{}", n)},
                               {"reason", i18n::t(left_alone_reason(
                                              static_cast<folvex_optimize::LeftAlone>(i)))}}));
  }
  if (parts.empty()) return {};
  return "; " + fmt::format("{}", fmt::join(parts, ", "));
}

// Cuts at the last dot only: "plan.v2.pdf" becomes "plan.v2 (reduced).pdf", and a name without a
// dot is kept whole.
std::string copy_name(std::string_view document_name, bool explicit_job) {
  const std::size_t dot = document_name.rfind('.');
  const std::string_view stem =
      dot == std::string_view::npos ? document_name : document_name.substr(0, dot);
  return fmt::format("{} ({}).pdf", stem, explicit_job ? "optimized" : "reduced");
}

std::string saved_text(std::string_view place, std::uint64_t before, std::uint64_t after,
                       std::string_view detail) {
  const std::string b = size_text(before), a = size_text(after);
  if (after < before) {
    // This branch implies before is above 0, so the division is sound: 2000000 down to 500000
    // gives 75.
    const double pct = (1.0 - static_cast<double>(after) / static_cast<double>(before)) * 100.0;
    return i18n::fmt(i18n::t("Saved {place}: {before} → {after} ({pct}% smaller)"),
                     {{"place", place}, {"before", b}, {"after", a},
                      {"pct", fmt::format("{:.0f}", pct)}}) +
           std::string(detail);
  }
  return i18n::fmt(i18n::t("Saved {place}: {before} → {after} (not smaller)"),
                   {{"place", place}, {"before", b}, {"after", a}}) +
         std::string(detail);
}

// Finds the nearest preset, so a quality that equals none of them still gets a label.
std::string_view quality_label(std::uint8_t quality) {
  const Preset* best = &presets.front();
  for (const Preset& p : presets) {
    // Strictly nearer only: a tie stays with the lower preset met first.
    if (std::abs(int(p.quality) - int(quality)) < std::abs(int(best->quality) - int(quality)))
      best = &p;
  }
  return best->label;
}

// The kind is the position in the dialog's list: 1 is ZIP, 2 is retain, and the rest means JPEG.
// Choosing JPEG again returns the current value, so its quality isn't reset to medium.
folvex_optimize::Compression choose_compression(const folvex_optimize::Compression& current,
                                                std::size_t kind) {
  using C = folvex_optimize::Compression;
  if (kind == 1) return C::zip();
  if (kind == 2) return C::retain();
  if (std::holds_alternative<C::Jpeg>(current.value)) return current;
  return C::jpeg(folvex_optimize::quality_medium);
}

// Treats the vector as a set: ticking twice adds one entry, and clearing an absent kind does
// nothing.
void set_discard(std::vector<Hidden>& discard, Hidden kind, bool ticked) {
  const bool present = std::ranges::find(discard, kind) != discard.end();
  if (ticked && !present) discard.push_back(kind);
  if (!ticked) std::erase(discard, kind);
}

// Categories with 0 bytes get no line. The total always comes last, even for empty input, and
// audit_body relies on that when it takes the last line apart from the others.
std::vector<AuditLine> audit_lines(const std::vector<folvex_optimize::audit::SpaceEntry>& rows) {
  std::vector<AuditLine> lines;
  std::uint64_t total = 0;
  for (const auto& row : rows) {
    total += row.bytes;
    if (row.bytes == 0) continue;
    lines.push_back({std::string(folvex_optimize::audit::label(row.category)),
                     fmt::format("{}", row.bytes), fmt::format("{:.2f}%", row.percent)});
  }
  lines.push_back({"Total", fmt::format("{}", total), "100.00%"});
  return lines;
}

}  // namespace folvex_ui::optimize_ui
