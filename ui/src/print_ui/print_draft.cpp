// The print dialog's record turned into print settings and a spooler job, and what a new opening
// keeps of it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "folvex/print/range.h"
#include "folvex/ui/print_ui/print_ui.h"

namespace folvex_ui::print_ui {

namespace {

namespace fp = folvex_print;

// The pages the range choice takes, subset and reversal applied.
std::expected<std::vector<std::uint64_t>, fp::PrintError> chosen_pages(
    const PrintDraft& d, std::uint64_t count, std::span<const std::string> labels) {
  // Values above 2 are clamped first, so the cast can't carry a larger number into the enum.
  const auto subset = static_cast<fp::range::PageSubset>(std::min<std::uint8_t>(d.subset, 2));
  switch (d.range) {
    case 1: {
      // The stored index counts from 0 and the page text from 1, so index 4 becomes "5". The
      // largest size_t is kept as it is, because adding 1 would wrap it to 0.
      const std::uint64_t shown = d.current_page == std::numeric_limits<std::size_t>::max()
                                      ? d.current_page
                                      : d.current_page + 1;
      const std::string text = std::to_string(shown);
      return fp::range::select_pages(count, text, labels, subset, d.reverse);
    }
    case 2: return fp::range::select_pages(count, d.range_text, labels, subset, d.reverse);
    case 3: return fp::range::select_listed(count, d.selected_pages, subset, d.reverse);
    default: return fp::range::select_pages(count, std::nullopt, labels, subset, d.reverse);
  }
}

// Only the fields of the layout in force are read. Any layout_kind outside 1 to 3 is treated as
// plain sizing.
fp::Arrangement arrangement_of(const PrintDraft& d) {
  switch (d.layout_kind) {
    case 1: return fp::Poster{d.tile_scale, d.overlap, d.cut_marks};
    case 2: {
      const auto [across, down] = grid_for(d.pages_per_sheet);
      return fp::Multiple{across, down, d.page_order, d.page_border, d.auto_rotate};
    }
    case 3: return fp::Booklet{d.booklet_subset, d.binding};
    default: {
      fp::SizeMode mode = d.size_mode;
      // The scale field is the one the user sees; the number inside the mode is not.
      if (mode.kind == fp::SizeModeKind::Custom) mode.percent = d.custom_scale;
      return fp::Size{mode};
    }
  }
}

}  // namespace

// An index past the end gives the last paper. The table must not be empty, or size() - 1 would
// wrap.
const Paper& paper_of(std::size_t index) { return papers[std::min(index, papers.size() - 1)]; }

// Gives {columns, rows}. The cases for 2 and 6 matter: the fallback below would turn them on their
// side, as 2 by 1 and 3 by 2.
std::pair<std::uint64_t, std::uint64_t> grid_for(std::uint64_t n) {
  switch (n) {
    case 2: return {1, 2};
    case 4: return {2, 2};
    case 6: return {2, 3};
    case 9: return {3, 3};
    case 16: return {4, 4};
    default: break;
  }
  // For 5 pages columns stops at 3 and rows is (5 + 2) / 3 = 2, leaving one of the six cells
  // empty. For 0 the max keeps rows at 1.
  std::uint64_t columns = 1;
  while (columns * columns < n) ++columns;  // ceil of the square root, without rounding doubt
  const std::uint64_t rows = std::max<std::uint64_t>((n + columns - 1) / columns, 1);
  return {columns, rows};
}

std::expected<fp::Settings, std::string> PrintDraft::settings(
    std::uint64_t page_count, std::span<const std::string> page_labels) const {
  // Tested before the pages are chosen, so this message comes ahead of a range error. A page order
  // left over from another layout blocks nothing.
  if (layout_kind == 2 && page_order == fp::PageOrder::CutAndStack && two_sided != 0)
    return std::unexpected(
        std::string("Cut and stack needs Two-sided: Off. Print single-sided sheets."));
  auto pages = chosen_pages(*this, page_count, page_labels);
  if (!pages) return std::unexpected(pages.error().message());
  fp::Settings s;
  s.pages = std::move(*pages);
  s.arrangement = arrangement_of(*this);
  const Paper& p = paper_of(paper);
  s.paper_width = p.width;
  s.paper_height = p.height;
  s.orientation = orientation;
  s.content = content;
  return s;
}

fp::spool::Job PrintDraft::job(std::string title) const {
  fp::spool::Job j;
  j.title = std::move(title);
  // The choices go along only when the loaded driver options belong to the printer now picked;
  // those made for another printer are left out.
  if (printer && driver_options && driver_options->first == *printer)
    for (const auto& [key, value] : driver_choices) j.options.emplace_back(key, value);
  j.printer = printer;
  // A job asks for at least one copy, even when the field holds 0.
  j.copies = copies == 0 ? 1 : copies;
  j.collate = collate;
  j.monochrome = grayscale;
  j.sides = std::min<std::uint8_t>(two_sided, 2);
  // Without the paper the spooler prints the sheets on the queue's default paper.
  const Paper& p = paper_of(paper);
  j.media = fp::spool::media_for(p.width, p.height);
  return j;
}

// The first printer marked as default wins, then the first in the list. An empty list gives
// nullopt.
std::optional<std::string> default_printer(std::span<const fp::spool::Printer> list) {
  for (const auto& p : list)
    if (p.is_default) return p.name;
  if (!list.empty()) return list.front().name;
  return std::nullopt;
}

PrintDraft reopened(PrintDraft old, std::vector<fp::spool::Printer> printers, bool looking,
                    std::size_t current_page, std::vector<std::uint64_t> selected) {
  PrintDraft d = std::move(old);
  // Has to run before the next line moves the list away.
  d.printer = default_printer(printers);
  d.printers = std::move(printers);
  d.looking_for_printers = looking;
  d.printer_chosen = false;
  std::ranges::sort(selected);
  d.selected_pages = std::move(selected);
  d.current_page = current_page;
  // A page selection switches the range to it. Without one, an old range 3 would have no pages to
  // list, so it falls back to 0; other ranges are kept.
  if (!d.selected_pages.empty())
    d.range = 3;
  else if (d.range == 3)
    d.range = 0;
  d.sheet = 0;
  return d;
}

std::string print_file_name(std::string_view name) {
  while (name.ends_with(".pdf")) name.remove_suffix(4);
  while (name.ends_with(".PDF")) name.remove_suffix(4);
  return std::string(name) + " (print).pdf";
}

std::string job_answer_text(std::string_view printer, const JobAnswer& answer) {
  if (!answer) return answer.error();
  if (answer->empty()) return "Sent to " + std::string(printer);
  return "Sent to " + std::string(printer) + ": " + *answer;
}

// Only neighbours are joined: groups A, A, B, A give three runs, starting at 0, 2 and 3.
std::vector<OptionRun> option_runs(std::span<const fp::spool::PrinterOption> options) {
  std::vector<OptionRun> runs;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (runs.empty() || runs.back().group != options[i].group)
      runs.push_back({options[i].group, i, 0});
    ++runs.back().count;
  }
  return runs;
}

// The map holds only departures from the printer's defaults, so those are all that job() adds as
// options.
void choose_option(std::map<std::string, std::string>& choices, const fp::spool::PrinterOption& option,
                   const std::string& value) {
  if (value == option.default_choice)
    choices.erase(option.key);
  else
    choices[option.key] = value;
}

}  // namespace folvex_ui::print_ui
