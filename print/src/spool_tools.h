#pragma once
// What the spooler's parsers and runners share: line splitting, trimming, running a query tool.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/print/spool.h"

namespace folvex_print::spool::detail {

// Lines split at line feeds, a carriage return before each line feed dropped.
std::vector<std::string_view> spool_lines(std::string_view text);
std::string_view spool_trim(std::string_view text);
// The tool's standard output as text (ill-formed UTF-8 replaced), or none when it could not be
// started or did not finish within the limit; its exit status and errors are not looked at.
std::optional<std::string> query_output(const ToolCommand& command, const Limits& limits);
// The tool's standard output when it ran to a zero exit status and answered something (or
// said nothing at all); otherwise why not: its own message (standard error, trimmed), or that
// it could not be started or did not finish in time.
std::expected<std::string, std::string> query_answer(const ToolCommand& command,
                                                     const Limits& limits);

}  // namespace folvex_print::spool::detail
