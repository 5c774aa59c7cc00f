// The recognition settings a job takes from the dialog's values, the range kept inside the
// document, and the texts shown while a job runs and when it ends.
#include <gtest/gtest.h>

#include "folvex/ui/ocr_ui/ocr_ui.h"

namespace {

using folvex_engine::ocr::OcrPage;
using folvex_ui::ocr_ui::OcrDraft;
using folvex_ui::ocr_ui::OcrPageChoice;
namespace ocr_ui = folvex_ui::ocr_ui;

TEST(OcrTexts, PageListsFromTheDraft) {
  struct Case {
    // The draft's `from` and `to` count from 1 and include both ends, while `current` and the
    // resulting list count from 0.
    OcrPageChoice pages;
    std::uint64_t from, to;
    std::size_t current;
    std::vector<std::size_t> expected;
  };
  // All gives an empty list instead of naming each page, as page_list is not told the page count.
  // A range of 3 to 5 becomes 2, 3, 4, and a `from` of 0 is taken as 1, so 0 to 2 becomes 0, 1.
  // Current ignores the range and passes 7 through as it is.
  const Case cases[] = {
      {OcrPageChoice::All, 3, 5, 7, {}},
      {OcrPageChoice::Current, 3, 5, 7, {7}},
      {OcrPageChoice::Range, 3, 5, 0, {2, 3, 4}},
      {OcrPageChoice::Range, 0, 2, 0, {0, 1}},
      {OcrPageChoice::Range, 4, 4, 0, {3}},
  };
  for (const Case& c : cases) {
    OcrDraft draft;
    draft.pages = c.pages;
    draft.from = c.from;
    draft.to = c.to;
    EXPECT_EQ(ocr_ui::page_list(draft, c.current), c.expected) << c.from << "-" << c.to;
  }
  // Only the dpi is set here, so the language and the skipping of pages with text are checked as
  // the defaults of a fresh draft.
  OcrDraft draft;
  draft.dpi = 72;
  const auto settings = ocr_ui::settings_of(draft);
  EXPECT_EQ(settings.language, "en");
  EXPECT_EQ(settings.dpi, 72.0f);
  EXPECT_TRUE(settings.skip_pages_with_text);
}

TEST(OcrTexts, TheRangeStaysInsideTheDocument) {
  struct Case {
    std::uint64_t from, to;
    std::size_t pages;
    std::uint64_t want_from, want_to;
  };
  // Each end is brought into 1 to the page count by itself: 8 to 12 of 10 keeps 8 and lowers 12 to
  // 10. The two are never swapped or made equal to mend their order. A count of 0 is treated as 1,
  // so that the upper limit does not fall below the lower one.
  constexpr Case cases[] = {
      {8, 12, 10, 8, 10},  // typed on a longer document
      {5, 3, 10, 5, 3},    // from past to: kept, for the dialog to refuse
      {0, 0, 10, 1, 1},
      {4, 9, 0, 1, 1},     // no document: one page
      {2, 2, 2, 2, 2},
  };
  for (const Case& c : cases) {
    OcrDraft draft;
    draft.from = c.from;
    draft.to = c.to;
    ocr_ui::clamp_range(draft, c.pages);
    EXPECT_EQ(draft.from, c.want_from) << c.from << "-" << c.to << " of " << c.pages;
    EXPECT_EQ(draft.to, c.want_to) << c.from << "-" << c.to << " of " << c.pages;
  }
}

TEST(OcrTexts, ProgressTexts) {
  // The first argument counts from 0 and is shown plus one, but no higher than the total: 3 of 3
  // stays "page 3" instead of becoming 4. A total of 0 is shown as 1.
  EXPECT_EQ(ocr_ui::page_progress(0, 3), "Recognizing text… page 1 of 3");
  EXPECT_EQ(ocr_ui::page_progress(3, 3), "Recognizing text… page 3 of 3");
  EXPECT_EQ(ocr_ui::page_progress(0, 0), "Recognizing text… page 1 of 1");
  EXPECT_EQ(ocr_ui::file_progress(1, 5), "Recognizing text… file 2 of 5");
}

// The defaults describe a recognized page. A note alone makes it a failed page, and a note with
// `had_text` one that was skipped.
OcrPage page_with(std::size_t words, std::optional<std::string> note = std::nullopt,
                  bool had_text = false) {
  OcrPage page;
  page.words.resize(words);
  page.note = std::move(note);
  page.had_text = had_text;
  return page;
}

// Page `index` (0-based), whose recognised words could not be placed.
OcrPage unplaced_page(std::size_t index) {
  OcrPage page = page_with(0, std::string(folvex_engine::ocr::unplaced_note));
  page.unplaced = true;
  // The summary names an unplaced page by this index plus one, so it must be set; the pages from
  // page_with are only counted.
  page.page = index;
  return page;
}

TEST(OcrTexts, DocumentSummaries) {
  // Skipped pages carry a note too, so a note by itself does not mean failure: `had_text` decides,
  // and this text does not appear in the summary.
  const std::string had = "the page already contains text";
  struct Case {
    std::vector<OcrPage> pages;
    // The word total is handed over separately and not added up from the pages, so each row has to
    // state a fitting one, such as 7 for pages of 4 and 3.
    std::size_t words;
    std::string expected;
  };
  // Failed pages share one count and show only the first note, so "second" is dropped. Up to four
  // unplaced pages are each named. With five, the first three are named and the rest counted:
  // indexes 0, 2, 3, 6, 8 give pages 1, 3 and 4, then "2 more pages".
  const Case cases[] = {
      {{page_with(1)}, 1, "Recognized 1 word on 1 page"},
      {{page_with(0, had, true), page_with(0, had, true), page_with(0, had, true)},
       0,
       "Recognized 0 words on 0 pages; 3 pages already had text"},
      {{}, 0, "Recognized 0 words on 0 pages"},
      {{page_with(4), page_with(3), page_with(0, had, true)}, 7,
       "Recognized 7 words on 2 pages; 1 page already had text"},
      // A page that failed is no page that already had text.
      {{page_with(5), page_with(0, "the page could not be drawn")}, 5,
       "Recognized 5 words on 1 page; 1 page could not be recognized: the page could not be drawn"},
      {{page_with(0, had, true), page_with(0, "first"), page_with(0, "second")}, 0,
       "Recognized 0 words on 0 pages; 1 page already had text; 2 pages could not be recognized: "
       "first"},
      // Words read but none placed: the page is named and not counted as recognised.
      {{page_with(5), unplaced_page(1)}, 5,
       "Recognized 5 words on 1 page; page 2: the recognised words could not be placed"},
      {{unplaced_page(0), unplaced_page(2), unplaced_page(3), unplaced_page(6), unplaced_page(8)},
       0,
       "Recognized 0 words on 0 pages; page 1: the recognised words could not be placed; page 3: "
       "the recognised words could not be placed; page 4: the recognised words could not be "
       "placed; 2 more pages: the recognised words could not be placed"},
      {{unplaced_page(0), unplaced_page(1), unplaced_page(2), unplaced_page(3)}, 0,
       "Recognized 0 words on 0 pages; page 1: the recognised words could not be placed; page 2: "
       "the recognised words could not be placed; page 3: the recognised words could not be "
       "placed; page 4: the recognised words could not be placed"},
  };
  for (const Case& c : cases) EXPECT_EQ(ocr_ui::document_summary(c.pages, c.words), c.expected);
}

TEST(OcrTexts, BatchSummaries) {
  EXPECT_EQ(ocr_ui::batch_summary(1, 10, {}), "Recognized 10 words in 1 file");
  // Failure texts are printed as given, so one that concerns the whole batch needs no file name in
  // front.
  EXPECT_EQ(ocr_ui::batch_summary(0, 0, std::vector<std::string>{"the models are missing"}),
            "Recognized 0 words in 0 files; failed: the models are missing");
  // All three failures are listed in their order, joined by semicolons, while the file count of 2
  // covers only the files that were done.
  const std::vector<std::string> three = {"a.pdf: x", "b.pdf: y", "c.pdf: z"};
  EXPECT_EQ(ocr_ui::batch_summary(2, 31, three),
            "Recognized 31 words in 2 files; failed: a.pdf: x; b.pdf: y; c.pdf: z");
}

}  // namespace
