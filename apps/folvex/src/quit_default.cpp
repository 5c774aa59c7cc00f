/*
 * Runs the named program to read one setting and turns its trimmed output into a yes or no, with
 * false when there is no usable output.
 */
#include <string_view>

#include "folvex/app/creator.h"
#include "folvex/platform/child_probe.h"
#include "text_io.h"
#include "utf8.h"

namespace folvex {

bool read_quit_default(const std::string &program, std::chrono::milliseconds limit) {
  auto output = folvex_platform::child_probe::capture(
      {program, "read", "-g", "NSQuitAlwaysKeepsWindows"},
      folvex_platform::child_probe::Limits{limit, std::chrono::milliseconds{5}, 256});
  if (!output || !utf8::valid(*output))
    return false;
  std::string_view text = text_io::trim(*output);
  // The match is exact, so "Yes" counts as false.
  return text == "1" || text == "yes" || text == "YES" || text == "true";
}

} // namespace folvex
