// Handing a print document to "lp": the document goes in on its standard input from a thread of
// its own while this thread reads what "lp" answers, so that neither side blocks the other.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/platform/process.h"
#include "folvex/platform/thread_name.h"
#include "spool_tools.h"

namespace folvex_print::spool {

namespace {

constexpr std::uint32_t max_copies = 999;
constexpr std::string_view no_answer = "the print spooler did not answer in time";

std::string unavailable(std::string_view why) {
  return fmt::format("the print spooler is not available: {}", why);
}
std::string not_sent(std::string_view why) {
  return fmt::format("the print job could not be sent to the spooler: {}", why);
}

struct WriterResult {
  bool crashed = true;  // until the body finishes
  std::optional<folvex_platform::process::WriteError> error;
};

}  // namespace

std::optional<std::string> media_for(double paper_width, double paper_height) {
  struct Paper {
    const char* name;
    double w, h;
  };
  // The print dialog's paper choices, as the spooler names them.
  constexpr std::array<Paper, 6> papers = {{{"Letter", 612, 792},
                                            {"Legal", 612, 1008},
                                            {"Tabloid", 792, 1224},
                                            {"A3", 841.89, 1190.55},
                                            {"A4", 595.28, 841.89},
                                            {"A5", 419.53, 595.28}}};
  const double small = std::min(paper_width, paper_height);
  const double large = std::max(paper_width, paper_height);
  for (const auto& paper : papers)
    if (std::abs(small - paper.w) <= 1 && std::abs(large - paper.h) <= 1) return paper.name;
  return std::nullopt;
}

std::vector<std::string> lp_args(const Job& job) {
  std::vector<std::string> args;
  if (job.printer) {
    args.emplace_back("-d");
    args.push_back(*job.printer);
  }
  args.emplace_back("-n");
  args.push_back(std::to_string(std::clamp<std::uint32_t>(job.copies, 1, max_copies)));
  args.emplace_back("-t");
  args.push_back(job.title);
  args.emplace_back("-o");
  args.emplace_back(job.collate ? "collate=true" : "collate=false");
  args.emplace_back("-o");
  args.emplace_back(job.sides == 1   ? "sides=two-sided-long-edge"
                    : job.sides == 2 ? "sides=two-sided-short-edge"
                                     : "sides=one-sided");
  // Both modes are named: a queue without its own setting (a raw queue) defaults to monochrome,
  // so saying nothing for colour would print in grey what the dialog shows in colour.
  args.emplace_back("-o");
  args.emplace_back(job.monochrome ? "print-color-mode=monochrome" : "print-color-mode=color");
  // The document already has the sheet size and scale that were chosen.
  args.emplace_back("-o");
  args.emplace_back("fit-to-page=false");
  if (job.media && is_token(*job.media)) {
    args.emplace_back("-o");
    args.push_back(fmt::format("media={}", *job.media));
  }
  for (const auto& [key, value] : job.options) {
    if (!is_token(key) || !is_token(value) || is_reserved_key(key)) continue;
    args.emplace_back("-o");
    args.push_back(fmt::format("{}={}", key, value));
  }
  return args;
}

std::string job_message(std::span<const std::uint8_t> output) {
  const std::string text = folvex_cos::utf8::lossy(
      std::string_view(reinterpret_cast<const char*>(output.data()), output.size()));
  std::string_view answer = detail::spool_trim(text);
  constexpr std::string_view suffix = "(0 file(s))";
  if (answer.ends_with(suffix)) {
    answer.remove_suffix(suffix.size());
    answer = detail::spool_trim(answer);
  }
  return std::string(answer);
}

std::expected<std::string, PrintError> submit(std::span<const std::uint8_t> document,
                                              const Job& job, const Limits& limits) {
  using folvex_platform::process::Clock;
  const ToolCommand command = tool_with("lp", lp_args(job));
  auto child = folvex_platform::process::Child::start({command.argv, command.env, true});
  if (!child) return std::unexpected(PrintError::spool(unavailable(child.error())));

  folvex_platform::process::Deadline deadline;
  WriterResult written;
  std::expected<folvex_platform::process::Finished, std::string> finished =
      std::unexpected(std::string());
  {
    const int input = child->take_input();
    std::thread writer;
    try {
      writer = std::thread([&written, &deadline, document, input, &limits] {
        // Closing the pipe is what tells "lp" the document ended, whatever happens here.
        struct Closer {
          int fd;
          ~Closer() {
            if (fd >= 0) ::close(fd);
          }
        } closer{input};
        try {
          folvex_platform::thread_name::set("print job");
          auto sent = folvex_platform::process::write_all(input, document, limits.job);
          if (!sent) written.error = sent.error();
          ::close(std::exchange(closer.fd, -1));
          // "lp" has the whole document (or gave up on it): from now on it has the job limit
          // to answer; a writer that could not get rid of the bytes ends the wait at once.
          deadline.set(sent || !sent.error().idle ? Clock::now() + limits.job : Clock::now());
          written.crashed = false;
        } catch (...) {
          deadline.set(Clock::now() + limits.job);
        }
      });
    } catch (const std::exception& e) {
      ::close(input);
      child->kill();
      return std::unexpected(PrintError::spool(not_sent(e.what())));
    }
    finished = child->finish(deadline);
    writer.join();
  }
  if (!finished) return std::unexpected(PrintError::spool(unavailable(finished.error())));
  if (finished->timed_out || (written.error && written.error->idle))
    return std::unexpected(PrintError::spool(std::string(no_answer)));
  if (finished->exit_code != 0) {
    const std::string err = folvex_cos::utf8::lossy(finished->err);
    const auto message = detail::spool_trim(err);
    if (message.empty()) return std::unexpected(PrintError::spool("the print job was refused"));
    return std::unexpected(PrintError::spool(std::string(message)));
  }
  if (written.crashed)
    return std::unexpected(PrintError::spool("the print job could not be sent to the spooler"));
  if (written.error) return std::unexpected(PrintError::spool(not_sent(written.error->text)));
  const auto* out = reinterpret_cast<const std::uint8_t*>(finished->out.data());
  return job_message({out, finished->out.size()});
}

}  // namespace folvex_print::spool
