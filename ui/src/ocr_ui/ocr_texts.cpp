// The recognition settings a job takes from the dialog's values, the clamped range, and the
// texts the polls show while a job runs and when it ends.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "folvex/ui/ocr_ui/ocr_ui.h"

namespace folvex_ui::ocr_ui {

namespace {

// Pages whose words could not be placed named one by one; the rest are counted, so that a long
// document's notice stays a line.
constexpr std::size_t max_unplaced_named = 3;

std::string count_text(std::uint64_t n) { return fmt::format("{}", n); }

std::string progress_of(std::string_view english, std::uint64_t done, std::uint64_t total) {
  const std::uint64_t t = std::max<std::uint64_t>(total, 1);
  const std::uint64_t d = std::min(done + 1, t);
  return i18n::fmt(i18n::t(english), {{"d", count_text(d)}, {"t", count_text(t)}});
}

// "1 {one}" or the many form filled with n.
std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
  return n == 1 ? std::string(i18n::t(one)) : i18n::fmt(i18n::t(many), {{"n", count_text(n)}});
}

}  // namespace

std::vector<std::size_t> page_list(const OcrDraft& draft, std::size_t current_page) {
  switch (draft.pages) {
    case OcrPageChoice::All: return {};
    case OcrPageChoice::Current: return {current_page};
    case OcrPageChoice::Range: break;
  }
  std::vector<std::size_t> pages;
  for (std::uint64_t p = draft.from == 0 ? 0 : draft.from - 1; p < draft.to; ++p)
    pages.push_back(static_cast<std::size_t>(p));
  return pages;
}

folvex_engine::ocr::OcrSettings settings_of(const OcrDraft& draft) {
  return {draft.language, static_cast<float>(draft.dpi), true};
}

void clamp_range(OcrDraft& draft, std::size_t page_count) {
  const std::uint64_t n = std::max<std::size_t>(page_count, 1);
  draft.to = draft.to == 0 ? 1 : std::min(draft.to, n);
  draft.from = draft.from == 0 ? 1 : std::min(draft.from, n);
}

std::string page_progress(std::uint64_t done, std::uint64_t total) {
  return progress_of("Recognizing text… page {d} of {t}", done, total);
}

std::string file_progress(std::uint64_t done, std::uint64_t total) {
  return progress_of("Recognizing text… file {d} of {t}", done, total);
}

std::string document_summary(std::span<const folvex_engine::ocr::OcrPage> pages,
                             std::size_t words) {
  std::uint64_t ok = 0, had_text = 0, failed = 0;
  const std::string* first_failure = nullptr;
  std::vector<std::size_t> unplaced;  // 1-based
  for (const auto& page : pages) {
    if (!page.note) {
      ++ok;
    } else if (page.had_text) {
      ++had_text;
    } else if (page.unplaced) {
      // Words were read there, but none is in the text layer: the page says so by its number.
      unplaced.push_back(page.page + 1);
    } else {
      // A page that could not be rendered or recognised is no page that needed nothing.
      if (!failed++) first_failure = &*page.note;
    }
  }
  std::string text = i18n::fmt(
      i18n::t("{words} on {pages}"),
      {{"words", counted(words, "Recognized 1 word", "Recognized {n} words")},
       {"pages", counted(ok, "1 page", "{n} pages")}});
  if (had_text)
    text += counted(had_text, "; 1 page already had text", "; {n} pages already had text");
  if (failed) {
    const std::string e = first_failure ? *first_failure : std::string();
    text += failed == 1 ? i18n::fmt(i18n::t("; 1 page could not be recognized: {e}"), {{"e", e}})
                        : i18n::fmt(i18n::t("; {n} pages could not be recognized: {e}"),
                                    {{"n", count_text(failed)}, {"e", e}});
  }
  for (std::size_t i = 0; i < unplaced.size(); ++i) {
    if (i == max_unplaced_named && unplaced.size() > i + 1) {
      text += i18n::fmt(i18n::t("; {n} more pages: the recognised words could not be placed"),
                        {{"n", count_text(unplaced.size() - i)}});
      break;
    }
    text += i18n::fmt(i18n::t("; page {p}: the recognised words could not be placed"),
                      {{"p", count_text(unplaced[i])}});
  }
  return text;
}

std::string batch_summary(std::size_t written, std::uint64_t words,
                          std::span<const std::string> failures) {
  std::string text =
      written == 1
          ? i18n::fmt(i18n::t("Recognized {w} words in 1 file"), {{"w", count_text(words)}})
          : i18n::fmt(i18n::t("Recognized {w} words in {n} files"),
                      {{"w", count_text(words)}, {"n", count_text(written)}});
  if (!failures.empty())
    text += i18n::fmt(i18n::t("; failed: {list}"), {{"list", fmt::format("{}", fmt::join(failures, "; "))}});
  return text;
}

}  // namespace folvex_ui::ocr_ui
