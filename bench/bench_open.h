#pragma once
// Opening a benchmark input as a document, the run skipped with the reason when it cannot be.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "folvex/cos/document.h"

#include "bench_inputs.h"

namespace folvex_bench {

// `maker` names what makes the input (said when it is missing).
inline std::optional<folvex_cos::document::Document> open_input(benchmark::State& state,
                                                               const std::string& name,
                                                               std::string_view maker) {
  const auto bytes = input(name);
  if (!bytes) {
    state.SkipWithError(fmt::format("{} missing: run {}", name, maker).c_str());
    return std::nullopt;
  }
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  if (!doc) {
    state.SkipWithError(doc.error().message().c_str());
    return std::nullopt;
  }
  return std::move(*doc);
}

}  // namespace folvex_bench
