#pragma once
// Test helpers: documents written as numbered objects, bytes of texts, and a form made by
// reportlab for the outside tools.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/testing/documents.h"
#include "folvex/testing/testing.h"
#include "folvex/xfdf/xfdf.h"

namespace folvex_xfdf_tests {

using Objects = std::vector<std::pair<std::uint32_t, std::string>>;

// A catalog (1) with `acroform` (none when empty), a page tree (2) and pages 3, 4, … whose
// /Annots are the given texts (none when empty); the caller's objects follow.
inline folvex_cos::document::Document doc_of(const std::string &acroform,
                                             const std::vector<std::string> &annots,
                                             const Objects &objects) {
  return folvex_testing::form_document(acroform, annots, objects);
}

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

// The dictionary of an object of the document; fails the test when it is none.
inline folvex_cos::object::Dict dict_at(const folvex_cos::document::Document &doc,
                                        std::uint32_t num) {
  const auto object = doc.get(num);
  const auto *dict = object->dict_or_stream_dict();
  EXPECT_TRUE(dict) << "object " << num << " is not a dictionary";
  return dict ? *dict : folvex_cos::object::Dict{};
}

// The references listed in the page's /Annots.
inline std::vector<folvex_cos::object::ObjRef> annots_of(const folvex_cos::document::Document &doc,
                                                         std::uint32_t page) {
  std::vector<folvex_cos::object::ObjRef> out;
  const auto dict = dict_at(doc, page);
  if (const auto *annots = dict.get("Annots")) {
    const auto list = doc.resolve(*annots);
    if (const auto *array = list->as_array())
      for (const auto &element : *array)
        if (const auto ref = element.as_ref())
          out.push_back(*ref);
  }
  return out;
}

inline std::string text_at(const folvex_cos::object::Dict &dict, std::string_view key) {
  const auto *value = dict.get(key);
  return value && value->as_string() ? value->as_string()->to_text() : std::string("<none>");
}

// A temporary folder removed at the end of the test.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char name[] = "/tmp/folvex-xfdf-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

inline folvex_cos::document::Document open_file(const std::filesystem::path &path) {
  const auto data = folvex_testing::read_file(path);
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(data), std::nullopt,
      folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc) << path;
  return doc ? std::move(*doc) : folvex_cos::document::Document::new_empty();
}

} // namespace folvex_xfdf_tests
