// The print dialog's record: its opening rules, the settings and job it gives, the preview's
// image budget, the option runs and the answers of its workers.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <sstream>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/print_ui/print_ui.h"
#include "../support/app_test_support.h"

namespace {

using namespace folvex_ui_tests;
namespace pu = folvex_ui::print_ui;
namespace fp = folvex_print;
using fp::spool::Printer;
using fp::spool::PrinterOption;

TEST(PrintDraft, SelectedPagesAreChosenOnlyWhileThereIsASelection) {
  pu::PrintDraft d;
  d.range_text = "2-3";
  d = pu::reopened(std::move(d), {}, false, 4, {5, 1});
  EXPECT_EQ(d.range, 3);
  EXPECT_EQ(d.selected_pages, (std::vector<std::uint64_t>{1, 5}));
  d = pu::reopened(std::move(d), {}, false, 0, {});
  EXPECT_EQ(d.range, 0);
  EXPECT_EQ(d.range_text, "2-3");  // kept for the next "Pages"
  d.range = 2;
  d = pu::reopened(std::move(d), {}, false, 0, {});
  EXPECT_EQ(d.range, 2);
}

TEST(PrintDraft, GridsForPagesPerSheet) {
  const std::vector<std::pair<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>>> cases = {
      {2, {1, 2}}, {3, {2, 2}}, {4, {2, 2}}, {6, {2, 3}}, {9, {3, 3}}, {12, {4, 3}},
      {16, {4, 4}}, {1, {1, 1}}, {0, {1, 1}}, {5, {3, 2}}};
  for (const auto& [n, grid] : cases) EXPECT_EQ(pu::grid_for(n), grid) << n;
  pu::PrintDraft d;
  d.layout_kind = 2;
  d.pages_per_sheet = 12;
  const auto s = d.settings(3, {});
  ASSERT_TRUE(s);
  const auto* m = std::get_if<fp::Multiple>(&s->arrangement);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::pair(m->across, m->down), (std::pair<std::uint64_t, std::uint64_t>{4, 3}));
}

TEST(PrintDraft, SettingsRefuseAndSelectPages) {
  pu::PrintDraft d;
  d.layout_kind = 2;
  d.page_order = fp::PageOrder::CutAndStack;
  d.two_sided = 1;
  d.range = 2;
  d.range_text = "99";  // also wrong, but the layout refusal comes first
  EXPECT_EQ(d.settings(5, {}).error(),
            "Cut and stack needs Two-sided: Off. Print single-sided sheets.");
  d.two_sided = 0;
  EXPECT_EQ(d.settings(5, {}).error(), "page 99 is out of range (1–5)");
  d.range_text = "";
  d.range = 1;
  d.current_page = 3;
  d.subset = 0;
  EXPECT_EQ(d.settings(5, {})->pages, (std::vector<std::uint64_t>{3}));
  d.range = 0;
  d.subset = 2;
  d.reverse = true;
  EXPECT_EQ(d.settings(5, {})->pages, (std::vector<std::uint64_t>{3, 1}));
  // The custom scale field counts, not the number kept inside the mode.
  d = {};
  d.size_mode = {fp::SizeModeKind::Custom, 100};
  d.custom_scale = 150;
  d.paper = 9;  // past the table: its last row
  const auto s = d.settings(1, {});
  ASSERT_TRUE(s);
  EXPECT_EQ(std::get<fp::Size>(s->arrangement).size_mode.percent, 150);
  EXPECT_EQ(s->paper_width, 419.53);
}

TEST(PrintDraft, JobCopiesPaperAndDriverChoicesOfTheirPrinter) {
  pu::PrintDraft d;
  d.copies = 0;
  d.paper = 4;
  d.grayscale = true;
  d.two_sided = 2;
  d.printer = "A";
  d.driver_options.emplace("A", std::vector<PrinterOption>{});
  d.driver_choices = {{"Tray", "Manual"}, {"Quality", "High"}};
  fp::spool::Job j = d.job("doc.pdf");
  EXPECT_EQ(j.copies, 1u);
  EXPECT_EQ(j.title, "doc.pdf");
  EXPECT_TRUE(j.monochrome);
  EXPECT_EQ(j.sides, 2);
  EXPECT_EQ(j.media, std::optional<std::string>("A4"));
  using Options = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(j.options, (Options{{"Quality", "High"}, {"Tray", "Manual"}}));
  d.printer = "B";
  EXPECT_TRUE(d.job("x").options.empty());
  d.printer = "A";
  EXPECT_EQ(d.job("x").options.size(), 2u);
  d.printer.reset();
  EXPECT_TRUE(d.job("x").options.empty());
}

TEST(PrintDraft, NamesPrintersAndFiles) {
  EXPECT_EQ(pu::default_printer(std::vector<Printer>{{"A", false}, {"B", true}, {"C", true}}),
            std::optional<std::string>("B"));
  EXPECT_EQ(pu::default_printer(std::vector<Printer>{{"A", false}, {"B", false}}),
            std::optional<std::string>("A"));
  EXPECT_EQ(pu::default_printer({}), std::nullopt);
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"report.pdf", "report (print).pdf"},
           {"scan.PDF", "scan (print).pdf"},
           {"a.pdf.pdf", "a (print).pdf"},
           {"notes", "notes (print).pdf"}})
    EXPECT_EQ(pu::print_file_name(in), out);
  EXPECT_EQ(pu::job_answer_text("Office", "request id is X-7"), "Sent to Office: request id is X-7");
  EXPECT_EQ(pu::job_answer_text("Office", ""), "Sent to Office");
  EXPECT_EQ(pu::job_answer_text("Office", std::unexpected(std::string("no"))), "no");
}

TEST(PrintDraft, OptionRunsAndChoices) {
  auto option = [](std::string key, std::string group) {
    return PrinterOption{key, key, std::move(group), {{"a", "A"}, {"b", "B"}}, "a"};
  };
  const std::vector<PrinterOption> options = {option("k1", "A"), option("k2", "B"),
                                              option("k3", "A"), option("k4", "")};
  const auto runs = pu::option_runs(options);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].group, "A");
  EXPECT_EQ(runs[2].group, "A");
  EXPECT_EQ(runs[2].first, 2u);
  EXPECT_EQ(runs[3].group, "");
  std::map<std::string, std::string> choices;
  pu::choose_option(choices, options[0], "b");
  EXPECT_EQ(choices.at("k1"), "b");
  pu::choose_option(choices, options[0], "a");  // the default again
  EXPECT_TRUE(choices.empty());
}

// A wake counts once: only the print workers wake a windowless application.
void once(std::promise<void>& woken) {
  try {
    woken.set_value();
  } catch (const std::future_error&) {
  }
}

std::vector<std::pair<double, double>> letter_pages(std::size_t n, double w = 612, double h = 792) {
  return std::vector<std::pair<double, double>>(n, {w, h});
}

TEST(PreviewRasters, BoundedInPagesBytesAndScale) {
  pu::PrintDraft d;
  d.layout_kind = 2;
  d.pages_per_sheet = 25;  // 5 × 5
  d.sheet = 1;
  auto sizes = letter_pages(100);
  auto got = pu::preview_rasters(d, sizes, 100, {}, 1, 4096);
  ASSERT_EQ(got.size(), pu::max_preview_pages);
  EXPECT_EQ(got.front().first, 25u);  // the shown sheet first, then the next one
  EXPECT_EQ(got.back().first, 72u);   // the 49th page wanted is left out
  // Two images of 4096 × 4096 fill the budget exactly; the third is left out.
  d = {};
  d.layout_kind = 2;
  d.pages_per_sheet = 4;
  sizes = letter_pages(4, 1024, 1024);
  got = pu::preview_rasters(d, sizes, 4, {}, 64, 4096);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FLOAT_EQ(got[0].second, 4.0f);
  // A display of two pixels per point asks for twice the scale.
  d.pages_per_sheet = 2;
  sizes = letter_pages(2);
  const auto one = pu::preview_rasters(d, sizes, 2, {}, 1, 4096);
  const auto two = pu::preview_rasters(d, sizes, 2, {}, 2, 4096);
  ASSERT_EQ(one.size(), 2u);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_FLOAT_EQ(two[0].second, 2 * one[0].second);
  // Refused settings ask for nothing.
  d.page_order = fp::PageOrder::CutAndStack;
  d.two_sided = 1;
  EXPECT_TRUE(pu::preview_rasters(d, sizes, 2, {}, 1, 4096).empty());
}

TEST(PreviewRasters, APageOnSeveralSheetsIsAskedForOnceAtTheLargerScale) {
  pu::PrintDraft d;
  d.layout_kind = 1;  // a poster: the one page on every tile
  d.sheet = 1;
  const auto sizes = letter_pages(1);
  const auto got = pu::preview_rasters(d, sizes, 1, {}, 1, 4096);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, 0u);
  d.layout_kind = 3;  // a booklet of eight pages: each page once
  const auto booklet = pu::preview_rasters(d, letter_pages(8), 8, {}, 1, 4096);
  std::set<std::size_t> pages;
  for (const auto& r : booklet) pages.insert(r.first);
  EXPECT_EQ(pages.size(), booklet.size());
}

// What a layout amounts to, to compare one kept between frames with one made afresh.
std::string laid_text(const pu::Laid& laid) {
  std::ostringstream out;
  if (!laid.settings) {
    out << "refused: " << laid.settings.error();
    return out.str();
  }
  const fp::Settings& s = *laid.settings;
  out << "pages";
  for (const auto p : s.pages) out << ' ' << p;
  out << " arrangement " << s.arrangement.index() << " paper " << s.paper_width << 'x'
      << s.paper_height << " orientation " << int(s.orientation) << " content " << int(s.content);
  for (const fp::Sheet& sheet : laid.sheets) {
    out << "\nsheet " << sheet.width << 'x' << sheet.height;
    for (const auto& p : sheet.placements) {
      out << " [" << p.page;
      for (const double v : p.matrix) out << ' ' << v;
      for (const double v : p.clip) out << ' ' << v;
      out << ']';
    }
    out << " borders " << sheet.borders.size() << " lines";
    for (const auto& l : sheet.lines)
      for (const double v : l) out << ' ' << v;
  }
  return out.str();
}

// The layout kept between frames is the one the choices give now: each step changes one choice
// the sheets or settings depend on, and a step that leaves them alone keeps them.
TEST(LayoutMemo, AnUnchangedDialogKeepsItsLayoutAndEveryChoiceRemakesIt) {
  pu::LayoutMemo memo;
  pu::LayoutMemo::Pages pages;
  for (std::size_t i = 0; i < 12; ++i) {
    pages.sizes.push_back(i % 3 == 2 ? std::pair{792.0, 612.0} : std::pair{612.0, 792.0});
    pages.labels.push_back(std::to_string(i + 1));
  }
  const pu::LayoutMemo::PagesKey key{1, 0, pages.sizes.size(), pages.sizes.data()};
  pu::PrintDraft d;
  using K = fp::SizeModeKind;
  struct Step {
    const char* what;
    std::function<void(pu::PrintDraft&)> change;
    bool changes = true;  // the layout or the settings differ from the step before
  };
  const std::vector<Step> steps = {
      {"first frame", [](auto&) {}},
      {"nothing changed", [](auto&) {}, false},
      {"printer, copies and sheet", [](auto& x) { x.printer = "Office"; x.copies = 3; x.sheet = 4; },
       false},
      {"paper", [](auto& x) { x.paper = 4; }},
      {"orientation", [](auto& x) { x.orientation = fp::Orientation::Landscape; }},
      {"size mode", [](auto& x) { x.size_mode = {K::ActualSize, 100}; }},
      {"custom scale", [](auto& x) { x.size_mode = {K::Custom, 100}; x.custom_scale = 50; }},
      {"poster", [](auto& x) { x.layout_kind = 1; }},
      {"tile scale", [](auto& x) { x.tile_scale = 300; }},
      {"overlap", [](auto& x) { x.overlap = 36; }},
      {"cut marks", [](auto& x) { x.cut_marks = false; }},
      {"multiple", [](auto& x) { x.layout_kind = 2; }},
      {"pages per sheet", [](auto& x) { x.pages_per_sheet = 4; }},
      {"page order", [](auto& x) { x.page_order = fp::PageOrder::VerticalReversed; }},
      {"page border", [](auto& x) { x.page_border = true; }},
      {"auto-rotate", [](auto& x) { x.auto_rotate = false; }},
      {"cut and stack two-sided", [](auto& x) {
         x.page_order = fp::PageOrder::CutAndStack;
         x.two_sided = 1;
       }},
      {"one-sided", [](auto& x) { x.two_sided = 0; }},
      {"booklet", [](auto& x) { x.layout_kind = 3; }},
      {"binding", [](auto& x) { x.binding = fp::Binding::Right; }},
      {"booklet subset", [](auto& x) { x.booklet_subset = fp::BookletSubset::FrontOnly; }},
      {"typed range", [](auto& x) { x.layout_kind = 0; x.range = 2; x.range_text = "2-9"; }},
      {"range text", [](auto& x) { x.range_text = "3-5"; }},
      {"odd pages", [](auto& x) { x.subset = 1; }},
      {"reversed", [](auto& x) { x.reverse = true; }},
      {"current page", [](auto& x) { x.range = 1; x.current_page = 4; }},
      {"another current page", [](auto& x) { x.current_page = 6; }},
      {"selected pages", [](auto& x) { x.range = 3; x.reverse = false; x.subset = 0; x.selected_pages = {1, 3, 8}; }},
      {"another selection", [](auto& x) { x.selected_pages = {2}; }},
      {"content", [](auto& x) { x.content = fp::Content::FormFieldsOnly; }},
  };
  std::string before;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(d);
    const std::string fresh = laid_text(pu::lay_out(d, pages.sizes, pages.sizes.size(), pages.labels));
    EXPECT_EQ(fresh != before, step.changes) << fresh;
    EXPECT_EQ(laid_text(memo.get(d, key, pages)), fresh);
    before = fresh;
  }
  // The document changed: its pages under a new key are laid out anew, and so are the first
  // ones again under theirs.
  pu::LayoutMemo::Pages fewer = pages;
  fewer.sizes.resize(3);
  fewer.labels.resize(3);
  const pu::LayoutMemo::PagesKey changed{1, 1, fewer.sizes.size(), fewer.sizes.data()};
  d.range = 0;
  const std::string all = laid_text(memo.get(d, key, pages));
  EXPECT_EQ(all, laid_text(pu::lay_out(d, pages.sizes, pages.sizes.size(), pages.labels)));
  const std::string three = laid_text(memo.get(d, changed, fewer));
  EXPECT_EQ(three, laid_text(pu::lay_out(d, fewer.sizes, fewer.sizes.size(), fewer.labels)));
  EXPECT_NE(three, all);
  EXPECT_EQ(laid_text(memo.get(d, key, pages)), all);
}

TEST(PrintTasks, AnswersAndAGoneWorker) {
  auto app = folvex_ui::FolvexApp::make();
  {
    auto [sender, receiver] = pu::channel<pu::JobAnswer>();
    app.print_tasks.jobs.emplace_back("PDF", std::move(receiver));
  }  // the worker ended without answering
  auto [waiting_sender, waiting] = pu::channel<pu::JobAnswer>();
  app.print_tasks.jobs.emplace_back("Office", std::move(waiting));
  app.poll_print();
  EXPECT_EQ(toast_text(app), "the print job stopped unexpectedly");
  ASSERT_EQ(app.print_tasks.jobs.size(), 1u);
  waiting_sender.send(std::string("request id is Office-3"));
  app.poll_print();
  EXPECT_EQ(toast_text(app), "Sent to Office: request id is Office-3");
  EXPECT_TRUE(app.print_tasks.jobs.empty());
}

TEST(PrintTasks, OpeningListsPrintersOnAWorkerAndKeepsAPick) {
  folvex_testing::TempDir dir;
  auto app = opened_app(pages_file(dir, "five.pdf", letter_pages(5)));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> woken;
  app.wake = [&] { once(woken); };
  app.printer_lister = [released] {
    released.wait();
    return std::vector<Printer>{{"A", false}, {"B", true}, {"C", true}};
  };
  app.open_print();
  ASSERT_TRUE(app.dialog && app.dialog->kind == folvex_ui::Dialog::Kind::Print);
  EXPECT_TRUE(app.print_draft.looking_for_printers);
  EXPECT_FALSE(app.print_draft.printer);
  app.poll_print();  // nothing yet
  EXPECT_TRUE(app.print_tasks.listing);
  release.set_value();
  woken.get_future().wait();
  app.poll_print();
  EXPECT_FALSE(app.print_tasks.listing);
  EXPECT_FALSE(app.print_draft.looking_for_printers);
  EXPECT_EQ(app.print_draft.printer, std::optional<std::string>("B"));
  EXPECT_EQ(app.print_draft.printers.size(), 3u);
  // A listing whose worker stops keeps the list; a pick made meanwhile survives.
  app.printer_lister = [] () -> std::vector<Printer> { throw 1; };
  app.wake = {};
  app.open_print();
  app.print_draft.printer = "C";
  app.print_draft.printer_chosen = true;
  while (app.print_tasks.listing) app.poll_print();  // ends once the worker's end is gone
  EXPECT_EQ(app.print_draft.printer, std::optional<std::string>("C"));
  EXPECT_EQ(app.print_draft.printers.size(), 3u);
  EXPECT_FALSE(app.print_draft.looking_for_printers);
}

TEST(PrintTasks, NoDocumentNoDialogAndAScriptOpensIt) {
  auto app = folvex_ui::FolvexApp::make();
  app.open_print();
  EXPECT_FALSE(app.dialog);
  folvex_testing::TempDir dir;
  auto opened = opened_app(pages_file(dir, "two.pdf", letter_pages(2)));
  opened.printer_lister = [] { return std::vector<Printer>{}; };
  opened.views[0].selected_pages = {1};
  folvex_engine::js::JsOutput out;
  out.requests.push_back(folvex_js::Request{folvex_js::Request::Print{}});
  opened.handle_js(opened.views[0].doc, std::move(out));
  ASSERT_TRUE(opened.dialog && opened.dialog->kind == folvex_ui::Dialog::Kind::Print);
  EXPECT_EQ(opened.print_draft.range, 3);  // open_print ran: the selection was taken
}

}  // namespace

namespace {

// The confirmed print dialog as the hub carries it out.
void confirm_print(folvex_ui::FolvexApp& app) {
  const folvex_ui::Dialog drawn = *app.dialog;
  auto out = folvex_ui::dialogs::DialogOutcome::fresh(drawn);
  out.confirm.print = true;
  out.close = true;
  folvex_ui::dialogs::carry_out(app, drawn, out, false);
}

TEST(PrintNow, RefusalsKeepTheDialogOpen) {
  folvex_testing::TempDir dir;
  auto app = opened_app(pages_file(dir, "five.pdf", letter_pages(5)));
  app.printer_lister = [] { return std::vector<Printer>{}; };
  app.open_print();
  // "Save as PDF" while another file dialog is open.
  ASSERT_FALSE(app.pickers.claim());
  confirm_print(app);
  EXPECT_EQ(toast_text(app), "Another file dialog is still open. Finish with it first.");
  ASSERT_TRUE(app.dialog && app.dialog->kind == folvex_ui::Dialog::Kind::Print);
  app.pickers.release();
  // Settings the document does not fit: their text, and the dialog stays.
  app.print_draft.range = 2;
  app.print_draft.range_text = "9";
  confirm_print(app);
  EXPECT_EQ(toast_text(app), "page 9 is out of range (1–5)");
  EXPECT_TRUE(app.dialog);
}

// The copy is made on a worker: the dialog closes and the notice says so until the copy is
// taken in by a frame, which then sends it; a copy that could not be made opens the dialog again.
TEST(PrintNow, TheCopyIsMadeOnAWorkerThenSent) {
  folvex_testing::TempDir dir;
  auto app = opened_app(pages_file(dir, "five.pdf", letter_pages(5)));
  app.printer_lister = [] { return std::vector<Printer>{}; };
  app.print_limits = {std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)};
  app.open_print();
  app.print_draft.printer = "NoSuchQueue";
  auto made = std::make_shared<std::promise<void>>();
  app.wake = [made] { once(*made); };
  confirm_print(app);
  EXPECT_FALSE(app.dialog);
  ASSERT_TRUE(app.print_notice());
  EXPECT_EQ(app.print_notice()->text, "Preparing the pages to print…");
  made->get_future().wait();
  auto sent = std::make_shared<std::promise<void>>();
  app.wake = [sent] { once(*sent); };
  app.poll_print();
  EXPECT_FALSE(app.print_notice());
  EXPECT_EQ(toast_text(app), "Sending to NoSuchQueue…");
  ASSERT_EQ(app.print_tasks.jobs.size(), 1u);
  sent->get_future().wait();  // the spooler's refusal, so that no worker outlives the test
  app.poll_print();
  EXPECT_TRUE(app.print_tasks.jobs.empty());
  // A worker that ended without a copy: the reason, and the dialog back for another try.
  {
    auto [sender, receiver] = pu::channel<pu::CopyAnswer>();
    app.print_tasks.preparing.push_back(
        pu::Preparing{app.views[0].doc.value, "five.pdf", std::nullopt, {}, std::move(receiver)});
  }
  app.poll_print();
  EXPECT_EQ(toast_text(app), "the print job stopped unexpectedly");
  EXPECT_TRUE(app.dialog && app.dialog->kind == folvex_ui::Dialog::Kind::Print);
  EXPECT_TRUE(app.print_tasks.preparing.empty());
}

}  // namespace

namespace {

TEST(PrinterProperties, ReadOnAWorkerAndKeptOnlyForThePrinterStillChosen) {
  folvex_testing::TempDir dir;
  auto app = opened_app(pages_file(dir, "one.pdf", letter_pages(1)));
  app.printer_lister = [] { return std::vector<Printer>{}; };
  app.print_limits = {std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)};
  app.open_print();
  // A printer the spooler does not know: its options are an empty list.
  app.print_draft.printer = "NoSuchQueue";
  app.print_draft.printer_chosen = true;  // kept when the (empty) printer list arrives
  auto woken = std::make_shared<std::promise<void>>();
  app.wake = [woken] { once(*woken); };
  app.printer_properties();
  EXPECT_EQ(app.print_draft.reading_options, std::optional<std::string>("NoSuchQueue"));
  EXPECT_TRUE(app.print_draft.show_driver_options);
  app.printer_properties();  // pressed again while reading: nothing more starts
  woken->get_future().wait();
  app.poll_print();
  EXPECT_FALSE(app.print_draft.reading_options);
  ASSERT_TRUE(app.print_draft.driver_options);
  EXPECT_EQ(app.print_draft.driver_options->first, "NoSuchQueue");
  // The spooler could not tell its settings (no PPD file, lpoptions failing): the reason is kept
  // for the panel, which then doesn't claim the printer has none.
  EXPECT_TRUE(app.print_draft.driver_options->second.empty());
  ASSERT_TRUE(app.print_draft.driver_options_unread);
  EXPECT_FALSE(app.print_draft.driver_options_unread->empty());
  // Hidden again without another reading; opened again, the failed reading is tried once more.
  app.printer_properties();
  EXPECT_FALSE(app.print_draft.show_driver_options);
  EXPECT_FALSE(app.print_tasks.options);
  woken = std::make_shared<std::promise<void>>();
  app.wake = [woken] { once(*woken); };
  app.printer_properties();
  EXPECT_EQ(app.print_draft.reading_options, std::optional<std::string>("NoSuchQueue"));
  woken->get_future().wait();
  app.poll_print();
  EXPECT_TRUE(app.print_draft.show_driver_options);
  EXPECT_TRUE(app.print_draft.driver_options_unread);
  app.printer_properties();
  EXPECT_FALSE(app.print_draft.show_driver_options);
  // Read for another printer, which is no longer chosen when the answer comes.
  app.print_draft.printer = "OtherQueue";
  woken = std::make_shared<std::promise<void>>();
  app.wake = [woken] { once(*woken); };
  app.printer_properties();
  app.print_draft.printer = "NoSuchQueue";
  woken->get_future().wait();
  app.poll_print();
  EXPECT_EQ(app.print_draft.driver_options->first, "NoSuchQueue");
  EXPECT_FALSE(app.print_draft.show_driver_options);
}

}  // namespace
