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

// A catalog (1) with the form dictionary `acroform` (none when empty), a page tree (2) and
// letter-size pages 3, 4, … whose /Annots are the given texts (none when empty) and whose
// dictionaries also hold `page_extra`; the caller's objects follow.
inline folvex_cos::document::Document
form_document(const std::string &acroform, const std::vector<std::string> &annots,
              const std::vector<std::pair<std::uint32_t, std::string>> &objects,
              const std::string &page_extra = "") {
  std::string kids;
  for (std::size_t i = 0; i < annots.size(); ++i)
    kids += std::to_string(3 + i) + " 0 R ";
  std::vector<std::pair<std::uint32_t, std::string>> all = {
      {1, "<< /Type /Catalog /Pages 2 0 R" +
              (acroform.empty() ? std::string() : " /AcroForm " + acroform) + " >>"},
      {2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(annots.size()) + " >>"}};
  for (std::size_t i = 0; i < annots.size(); ++i)
    all.emplace_back(static_cast<std::uint32_t>(3 + i),
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_extra +
                         (annots[i].empty() ? std::string() : " /Annots " + annots[i]) + " >>");
  all.insert(all.end(), objects.begin(), objects.end());
  return open_objects(all);
}

} // namespace folvex_testing
