#pragma once
// The print dialog without the window: every choice of the dialog in one record kept for the
// whole run, the print settings and spooler job it turns into, the paper table, the page images
// the sheet preview asks for, and the one-message channels the printer listing and the print
// jobs answer on.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/platform/window_frame.h"
#include "folvex/print/settings.h"
#include "folvex/print/spool.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::print_ui {

struct Paper {
  std::string_view name;  // shown as it stands, not translated
  double width = 0;       // points
  double height = 0;
};
inline constexpr std::array<Paper, 6> papers = {{{"US Letter", 612, 792},
                                                 {"US Legal", 612, 1008},
                                                 {"Tabloid", 792, 1224},
                                                 {"A3", 841.89, 1190.55},
                                                 {"A4", 595.28, 841.89},
                                                 {"A5", 419.53, 595.28}}};
// The row of an index; one past the table takes the last row.
const Paper& paper_of(std::size_t index);

// Columns × rows of a portrait sheet for n pages per sheet.
std::pair<std::uint64_t, std::uint64_t> grid_for(std::uint64_t per_sheet);

// Every choice of the print dialog; one per application, kept between openings.
struct PrintDraft {
  std::vector<folvex_print::spool::Printer> printers;
  bool looking_for_printers = false;
  std::optional<std::string> printer;  // none: "Save as PDF"
  bool printer_chosen = false;
  std::optional<std::pair<std::string, std::vector<folvex_print::spool::PrinterOption>>>
      driver_options;
  std::map<std::string, std::string> driver_choices;
  // Why the options of the printer in driver_options could not be read (their list is then
  // empty); none when they were read.
  std::optional<std::string> driver_options_unread;
  bool show_driver_options = false;
  // The options being read for this printer on a worker ("Properties…" waits for them).
  std::optional<std::string> reading_options;
  std::uint32_t copies = 1;
  bool collate = true;
  bool grayscale = false;
  std::uint8_t two_sided = 0;  // 0 off, 1 long edge, 2 short edge
  std::size_t paper = 0;
  std::uint8_t range = 0;  // 0 all, 1 current page, 2 typed pages, 3 selected pages
  std::string range_text;
  std::size_t current_page = 0;
  std::vector<std::uint64_t> selected_pages;
  std::uint8_t subset = 0;  // 0 all, 1 odd, 2 even
  bool reverse = false;
  std::uint8_t layout_kind = 0;  // 0 size, 1 poster, 2 multiple, 3 booklet
  folvex_print::SizeMode size_mode;
  double custom_scale = 100;
  double tile_scale = 200;
  double overlap = 18;
  bool cut_marks = true;
  std::uint32_t pages_per_sheet = 2;
  folvex_print::PageOrder page_order = folvex_print::PageOrder::Horizontal;
  bool page_border = false;
  bool auto_rotate = true;
  folvex_print::BookletSubset booklet_subset = folvex_print::BookletSubset::BothSides;
  folvex_print::Binding binding = folvex_print::Binding::Left;
  folvex_print::Orientation orientation = folvex_print::Orientation::Auto;
  folvex_print::Content content = folvex_print::Content::DocumentAndMarkups;
  std::size_t sheet = 0;
  // The active document allows printing at low resolution only (its sheets print as pictures);
  // the dialog hub sets it each frame from the document's permissions.
  bool low_resolution = false;
  // Why a number typed in the dialog can't be printed with, as the body last drew it.
  std::optional<std::string> refused;

  // The settings for a document of `page_count` pages with these labels, or the text refusing
  // them.
  std::expected<folvex_print::Settings, std::string> settings(
      std::uint64_t page_count, std::span<const std::string> page_labels) const;
  // The spooler job under the title; the driver choices go only to the printer they were read
  // for.
  folvex_print::spool::Job job(std::string title) const;
  bool operator==(const PrintDraft&) const = default;
};

// The printer a list offers first: the first one marked default, else the first one.
std::optional<std::string> default_printer(std::span<const folvex_print::spool::Printer> list);

// The record for a new opening: the old choices with the new printer list and the view's pages.
PrintDraft reopened(PrintDraft old, std::vector<folvex_print::spool::Printer> printers,
                    bool looking, std::size_t current_page, std::vector<std::uint64_t> selected);

// The print-ready PDF's suggested name: "{name without .pdf} (print).pdf".
std::string print_file_name(std::string_view name);

// The settings of a frame and the sheets they give (none when the settings or the layout fail).
struct Laid {
  std::expected<folvex_print::Settings, std::string> settings = std::unexpected(std::string());
  std::vector<folvex_print::Sheet> sheets;
  // Moved on by the memo below each time it lays out or takes new pages; 0 for a layout made
  // on its own.
  std::uint64_t generation = 0;
};
Laid lay_out(const PrintDraft& draft, std::span<const std::pair<double, double>> sizes,
             std::uint64_t page_count, std::span<const std::string> labels);
// The last layout, made again only when the settings or the page sizes change: the dialog's
// frames over a long document do not lay every page out each time.
class LayoutMemo {
 public:
  // The page sizes and labels the dialog reads from the document summary, kept while the
  // document (its identity, change count and page count) stays as it was.
  struct Pages {
    std::vector<std::pair<double, double>> sizes;
    std::vector<std::string> labels;
  };
  using PagesKey = std::tuple<std::uint64_t, std::uint64_t, std::size_t, const void*>;
  const Pages* pages_for(const PagesKey& key) const {
    return pages_key_ == key ? &pages_ : nullptr;
  }
  const Pages& keep_pages(PagesKey key, Pages pages) {
    pages_key_ = key;
    pages_ = std::move(pages);
    return pages_;
  }

  const Laid& get(const PrintDraft& draft, std::span<const std::pair<double, double>> sizes,
                  std::uint64_t page_count, std::span<const std::string> labels);
  // The same for the pages kept under the key. While the key and the choices the layout reads
  // stay as they were, the last layout is answered at once: a frame of an unchanged dialog
  // neither reads the range again nor lists or compares every page of a long document.
  const Laid& get(const PrintDraft& draft, const PagesKey& key, const Pages& pages);

 private:
  Laid laid_;
  std::vector<std::pair<double, double>> sizes_;
  std::optional<PagesKey> pages_key_;
  Pages pages_;
  bool made_ = false;
  std::optional<PagesKey> laid_key_;   // the pages the last layout was made for by key
  std::optional<PrintDraft> laid_for_;  // the choices it was made with
  std::uint64_t generations_ = 0;
};

// One page image the preview wants: page index and pixels per page point.
using PreviewRequest = std::pair<std::size_t, float>;
inline constexpr std::size_t max_preview_pages = 48;
inline constexpr std::uint64_t preview_budget = 134217728;  // bytes of all preview images
std::vector<PreviewRequest> preview_rasters(const PrintDraft& draft,
                                            std::span<const std::pair<double, double>> sizes,
                                            std::uint64_t page_count,
                                            std::span<const std::string> labels,
                                            float pixels_per_point, float max_texture_side);
// The same from a layout at hand.
std::vector<PreviewRequest> preview_rasters(const PrintDraft& draft, const Laid& laid,
                                            std::span<const std::pair<double, double>> sizes,
                                            std::uint64_t page_count, float pixels_per_point,
                                            float max_texture_side);

// Runs of consecutive options with one group: (group text, first index, count).
struct OptionRun {
  std::string_view group;
  std::size_t first = 0;
  std::size_t count = 0;
};
std::vector<OptionRun> option_runs(std::span<const folvex_print::spool::PrinterOption> options);
// The choice made for an option: kept only while it differs from the driver default.
void choose_option(std::map<std::string, std::string>& choices,
                   const folvex_print::spool::PrinterOption& option, const std::string& value);

// A channel carrying one message from a worker. The receiver tells "nothing yet" from "the
// worker is gone": the sending end marks it when it is destroyed, sent or not.
template <typename T>
struct Mailbox {
  std::mutex mutex;
  std::optional<T> message;
  bool sender_gone = false;
};
template <typename T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<Mailbox<T>> box) : box_(std::move(box)) {}
  Sender(Sender&&) = default;
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  Sender& operator=(Sender&&) = delete;
  ~Sender() {
    if (!box_) return;
    std::lock_guard lock(box_->mutex);
    box_->sender_gone = true;
  }
  void send(T message) {
    std::lock_guard lock(box_->mutex);
    box_->message = std::move(message);
  }

 private:
  std::shared_ptr<Mailbox<T>> box_;
};
struct Nothing {};
struct Gone {};
template <typename T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<Mailbox<T>> box) : box_(std::move(box)) {}
  std::variant<Nothing, Gone, T> try_receive() {
    std::lock_guard lock(box_->mutex);
    if (box_->message) {
      T got = std::move(*box_->message);
      box_->message.reset();
      return got;
    }
    if (box_->sender_gone) return Gone{};
    return Nothing{};
  }

 private:
  std::shared_ptr<Mailbox<T>> box_;
};
template <typename T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto box = std::make_shared<Mailbox<T>>();
  return {Sender<T>(box), Receiver<T>(box)};
}

using JobAnswer = std::expected<std::string, std::string>;
// The printer's options, or the spooler's message saying why they could not be read.
using OptionsAnswer = std::expected<std::vector<folvex_print::spool::PrinterOption>, std::string>;

// A print copy being made on a worker, and where it goes once made.
using CopyAnswer = std::expected<folvex_cos::bytes::SharedBuffer, std::string>;
struct Preparing {
  std::uint64_t doc = 0;              // the document the dialog printed
  std::string name;                   // its name, for the saved copy
  std::optional<std::string> printer; // none: Save as PDF
  folvex_print::spool::Job job;
  Receiver<CopyAnswer> answer;
};

// The workers of printing that have not answered yet.
struct PrintTasks {
  std::vector<Preparing> preparing;
  std::optional<Receiver<std::vector<folvex_print::spool::Printer>>> listing;
  std::vector<std::pair<std::string, Receiver<JobAnswer>>> jobs;
  // The printer whose options are being read, and where they arrive.
  std::optional<std::pair<std::string, Receiver<OptionsAnswer>>> options;
};

// The toast for a job's answer on a printer.
std::string job_answer_text(std::string_view printer, const JobAnswer& answer);

// A test seam: called on the worker before it makes a print copy, after the progress notice can
// show it, so that a test can hold the copy there. Set once, before any print.
void set_copy_hook_for_testing(void (*hook)());

// A page's texture for the preview (the toolkit's id), when one is at hand.
using PageImage = std::function<std::optional<std::uintptr_t>(std::size_t page)>;

struct BodyResult {
  bool print = false;
  bool cancel = false;
  bool properties = false;  // "Properties…" was pressed
};
// The dialog's body: the choices, the sheet preview and the buttons.
BodyResult body(folvex_platform::window::Frame& frame, PrintDraft& draft,
                const theme::Tokens& tokens, std::span<const std::pair<double, double>> sizes,
                std::uint64_t page_count, std::span<const std::string> labels,
                const PageImage& image);
class KeptRegion;
// The same from a layout at hand; with `kept`, the settings region is shown from what it keeps
// in quiet frames where nothing it shows has changed (kept_region.h).
BodyResult body(folvex_platform::window::Frame& frame, PrintDraft& draft,
                const theme::Tokens& tokens, std::span<const std::pair<double, double>> sizes,
                std::uint64_t page_count, const Laid& laid, const PageImage& image,
                KeptRegion* kept = nullptr);

// The printer's own options, grouped as its driver groups them; with `unread`, the message
// saying why they could not be read in their place.
void driver_options_panel(folvex_platform::window::Frame& frame, bool& show,
                          std::map<std::string, std::string>& choices,
                          std::span<const folvex_print::spool::PrinterOption> options,
                          const std::optional<std::string>& unread, const theme::Tokens& tokens);
// The panel's height inside its frame `width` wide, for the frame drawn around it.
float driver_panel_height(std::span<const folvex_print::spool::PrinterOption> options,
                          const std::optional<std::string>& unread, float width);

}  // namespace folvex_ui::print_ui
