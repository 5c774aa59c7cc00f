/*
 * Builds field states and runs a script over them under a fixed Console event and a five-page
 * document, returning the whole outcome for a test to check.
 */
#pragma once
// Running a script against a small form the way the document engine does.
#include <string>
#include <vector>

#include "folvex/js/run.h"

namespace folvex_js_test {

inline folvex_js::FieldState text_field(std::string name, std::vector<std::string> values = {}) {
  folvex_js::FieldState f;
  f.name = std::move(name);
  f.values = std::move(values);
  return f;
}

inline folvex_js::Outcome run_script(const std::string &source,
                                     const std::vector<folvex_js::FieldState> &fields = {},
                                     const std::vector<std::string> &doc_scripts = {},
                                     std::uint64_t loop_limit = 1'000'000) {
  folvex_js::Event event;
  event.name = "Console";
  event.event_type = "Doc";
  folvex_js::DocInfo doc;
  doc.page_count = 5;
  // Only the loop limit can be varied here; tests that need a deadline of their own call run_until
  // directly.
  return folvex_js::run(source, event, doc, fields, doc_scripts, loop_limit, 256);
}

} // namespace folvex_js_test
