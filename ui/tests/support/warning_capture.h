#pragma once
// Collects the interface library's warnings while a test runs.
#include <string>
#include <string_view>
#include <vector>

#include "folvex/ui/base/log.h"

namespace folvex_ui_test {

class WarningCapture {
 public:
  WarningCapture() : previous_(folvex_ui::log::set_warning_sink(&record)) { lines().clear(); }
  ~WarningCapture() { folvex_ui::log::set_warning_sink(previous_); }
  WarningCapture(const WarningCapture&) = delete;
  WarningCapture& operator=(const WarningCapture&) = delete;

  // "target: message" for every warning since the capture started.
  const std::vector<std::string>& warnings() const { return lines(); }

 private:
  static std::vector<std::string>& lines() {
    static std::vector<std::string> all;
    return all;
  }
  static void record(std::string_view target, std::string_view message) {
    lines().push_back(std::string(target) + ": " + std::string(message));
  }
  folvex_ui::log::Sink previous_;
};

}  // namespace folvex_ui_test
