#pragma once
// The system print spooler through the CUPS tools "lpstat", "lpoptions" and "lp" and the queue's
// PPD file: which printers exist and which is the default, what options a printer offers, and
// handing a print document to "lp". Every tool is started by argument list with a time limit and
// runs with LC_ALL=C, LANG=C and SOFTWARE=Folvex, so that its output and messages are the ones
// the parsers read.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/print/error.h"

namespace folvex_print::spool {

constexpr std::size_t max_options = 400;             // per printer
constexpr std::size_t max_choices = 400;             // per option
constexpr std::size_t max_ppd_bytes = 16777216;      // 16 MiB of a PPD file are read
constexpr std::size_t max_token_bytes = 64;

// How long each tool may take; tests pass short ones.
struct Limits {
  // "lpstat" and "lpoptions": then they count as having produced nothing.
  std::chrono::milliseconds query{10000};
  // "lp", after the last byte of the document went in; and how long the writer waits while "lp"
  // takes nothing.
  std::chrono::milliseconds job{120000};
};

struct Printer {
  std::string name;
  bool is_default = false;
  bool operator==(const Printer&) const = default;
};

struct PrinterOption {
  std::string key;
  std::string label;
  std::string group;
  std::vector<std::pair<std::string, std::string>> choices;  // (key, label), in file order
  std::string default_choice;                                 // always one of the choice keys
  bool operator==(const PrinterOption&) const = default;
};

// What travels with a print document besides the document itself.
struct Job {
  std::string title;
  std::vector<std::pair<std::string, std::string>> options;  // the printer's own
  std::optional<std::string> printer;                        // none: the default destination
  std::uint32_t copies = 1;
  bool collate = false;
  bool monochrome = false;
  std::uint8_t sides = 0;  // 0 one-sided, 1 flip on the long edge, 2 on the short edge
  // The paper the sheets were laid out on, so the spooler does not print them on its default.
  std::optional<std::string> media;
};

// 1 to 64 printable ASCII bytes, none of them a blank, '"', '/', ':' or '='.
bool is_token(std::string_view text);
// The options the print dialog sets itself: never listed, never passed to the spooler.
bool is_reserved_key(std::string_view key);

// The application's printer lister: run on a worker thread by the print dialog.
using PrinterLister = std::function<std::vector<Printer>()>;
PrinterLister printer_lister();

// The paper's media name for "lp" ("Letter", "Legal", "Tabloid", "A3", "A4", "A5") when the size,
// in points and in either orientation, is within a point of one of them.
std::optional<std::string> media_for(double paper_width, double paper_height);

// The printers, the default marked; empty when the spooler cannot be asked.
std::vector<Printer> printers(const Limits& limits = {});
// The printer's options from its PPD file, defaults from "lpoptions"; when the file cannot be
// read (a spooler that keeps it to its own group, or one on another machine), the options
// "lpoptions" lists, in no group. When neither can be read, the Spool error carries why
// "lpoptions" failed; empty for a name that is not a token (nothing is asked).
std::expected<std::vector<PrinterOption>, PrintError> printer_options(std::string_view name,
                                                                      const Limits& limits = {});

// "lpstat" with its arguments and the environment every tool gets.
struct ToolCommand {
  std::vector<std::string> argv;
  std::vector<std::pair<std::string, std::string>> env;
};
ToolCommand lpstat_with(std::vector<std::string> args);
ToolCommand tool_with(std::string tool, std::vector<std::string> args);

std::vector<Printer> parse_lpstat(std::string_view text);
std::vector<std::string> parse_lpstat_e(std::string_view text);
std::vector<Printer> printers_parsed(std::string_view first, std::optional<std::string_view> second);
// Valid UTF-8 as it is, anything else read as Latin-1.
std::string ppd_text(std::span<const std::uint8_t> bytes);
std::vector<PrinterOption> parse_ppd(std::string_view text);
// (option key, starred choice) of each line of "lpoptions -p NAME -l".
std::vector<std::pair<std::string, std::string>> parse_lpoptions(std::string_view text);
// The options of "lpoptions -p NAME -l": key and label, the choices (labelled by their keys),
// the starred choice as the default (else the first); no group. Reserved keys and options
// without a valid choice are left out.
std::vector<PrinterOption> lpoptions_options(std::string_view text);
// "key/label" split and trimmed; the label is the key when missing.
std::pair<std::string, std::string> name_label(std::string_view text);
// Where the spooler keeps its PPD files: $CUPS_SERVERROOT/ppd, else /etc/cups/ppd.
std::string ppd_folder();

// The arguments of "lp" for the job; the document goes to its standard input.
std::vector<std::string> lp_args(const Job& job);
// Hands the document to "lp": the spooler's answer ("request id is …"), or the refusal.
std::expected<std::string, PrintError> submit(std::span<const std::uint8_t> document,
                                              const Job& job, const Limits& limits = {});
// What "lp" printed, trimmed, without its " (0 file(s))".
std::string job_message(std::span<const std::uint8_t> output);

}  // namespace folvex_print::spool
