// Opening several files at once (a drop, the command line, a multiple choice in the open
// dialog): one failure would hide the one before, so all of them are named in one notice and
// each reason goes to the log.
#include <fmt/format.h>

#include "folvex/create/create.h"
#include "folvex/ui/app.h"
#include "folvex/ui/base/log.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui {

namespace {

constexpr std::string_view open_log_target = "folvex_ui::open";

}  // namespace

void FolvexApp::open_paths(std::span<const std::filesystem::path> paths) {
  std::vector<OpenFailure> failures;
  for (const auto& path : paths)
    if (auto failed = open_path_or_failure(path)) failures.push_back(std::move(*failed));
  report_open_failures(failures);
}

OpenFailure FolvexApp::open_failure(std::string_view name,
                                    const folvex_cos::bytes::SharedBuffer& bytes,
                                    std::string_view error) {
  const std::span<const std::uint8_t> content =
      bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>{};
  if (!folvex_create::source_kind(name, content)) {
    std::string said = i18n::fmt(i18n::t("{name} is not a PDF file"), {{"name", name}});
    std::string logged = fmt::format("{} ({})", said, error);
    return OpenFailure{std::string(name), std::move(said), std::move(logged)};
  }
  std::string said = i18n::fmt(i18n::t("Couldn't open {name}: {e}"), {{"name", name}, {"e", error}});
  return OpenFailure{std::string(name), said, said};
}

OpenFailure FolvexApp::read_failure(std::string_view name, std::string_view error) {
  std::string said = i18n::fmt(i18n::t("Couldn't read {name}: {e}"), {{"name", name}, {"e", error}});
  return OpenFailure{std::string(name), said, said};
}

void FolvexApp::report_open_failures(const std::vector<OpenFailure>& failures) {
  if (failures.empty()) return;
  for (const OpenFailure& failure : failures) log::warn(open_log_target, failure.logged);
  if (failures.size() == 1) {
    notify_error(failures.front().said);
    return;
  }
  std::string names;
  for (const OpenFailure& failure : failures) names += (names.empty() ? "" : ", ") + failure.name;
  notify_fmt("Couldn't open {n} files: {names}",
             {{"n", std::to_string(failures.size())}, {"names", names}});
}

}  // namespace folvex_ui
