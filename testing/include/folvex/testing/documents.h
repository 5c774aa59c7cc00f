#pragma once
// Opening a document written by pdf_with_objects, for tests of the areas above the object layer
// (they link folvex_cos themselves; folvex_testing does not).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/testing/testing.h"

namespace folvex_testing {

// A document from numbered objects (a classic cross-reference table), opened with the largest
// stream limit; an empty document, and a failed expectation, when it does not open.
inline folvex_cos::document::Document
open_objects(const std::vector<std::pair<std::uint32_t, std::string>> &objects) {
  const std::string text = pdf_with_objects(objects);
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  return doc ? std::move(*doc) : folvex_cos::document::Document::new_empty();
}

} // namespace folvex_testing
