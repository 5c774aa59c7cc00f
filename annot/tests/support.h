#pragma once
// Test helpers: annotation dictionaries written as PDF text, and the content of built streams.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "folvex/annot/appearance.h"
#include "folvex/annot/basics.h"
#include "folvex/cos/document.h"
#include "folvex/cos/parser.h"
#include "folvex/testing/documents.h"
#include "folvex/testing/testing.h"

namespace folvex_annot_tests {

inline folvex_cos::object::Dict dict_of(std::string_view text) {
  folvex_cos::parser::Lexer lexer(
      std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
  auto object = lexer.object();
  EXPECT_TRUE(object) << text;
  if (!object || !object->as_dict()) {
    ADD_FAILURE() << "not a dictionary: " << text;
    return {};
  }
  return *object->as_dict();
}

inline std::string content_of(const folvex_cos::object::Stream &stream) {
  const auto decoded = stream.decoded_strict();
  EXPECT_TRUE(decoded);
  if (!decoded)
    return {};
  return std::string(decoded->begin(), decoded->end());
}

// The content of the appearance built for the dictionary text; "<none>" when nothing is built.
inline std::string built(std::string_view text) {
  const auto stream = folvex_annot::appearance::build(dict_of(text));
  return stream ? content_of(*stream) : std::string("<none>");
}

using folvex_testing::open_objects;

// A catalog (1), a page tree (2) and `pages` pages (3, 4, …); the first page's Annots is the
// given text (none when empty); further objects are numbered from 10 on.
inline folvex_cos::document::Document with_annots(std::string annots,
                                                  std::vector<std::string> objects,
                                                  std::size_t pages = 1) {
  std::string kids;
  for (std::size_t i = 0; i < pages; ++i)
    kids += std::to_string(3 + i) + " 0 R ";
  std::vector<std::pair<std::uint32_t, std::string>> all = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>"}};
  for (std::size_t i = 0; i < pages; ++i)
    all.emplace_back(static_cast<std::uint32_t>(3 + i),
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" +
                         (i == 0 && !annots.empty() ? " /Annots " + annots : std::string()) +
                         " >>");
  for (std::size_t i = 0; i < objects.size(); ++i)
    all.emplace_back(static_cast<std::uint32_t>(10 + i), objects[i]);
  return open_objects(all);
}

inline folvex_cos::object::Dict annot_at(const folvex_cos::document::Document &doc,
                                         std::uint32_t num) {
  return folvex_annot::annot_dict(doc, folvex_cos::object::ObjRef{num, 0});
}

// The dictionary's keys in order, separated by single spaces.
inline std::string keys_of(const folvex_cos::object::Dict &d) {
  std::string out;
  for (const auto &entry : d.iter())
    out += (out.empty() ? "" : " ") + entry.key;
  return out;
}

// An object written as PDF text, for comparisons.
inline folvex_cos::object::Object pdf_value(std::string_view text) {
  return *dict_of("<< /V " + std::string(text) + " >>").get("V");
}

} // namespace folvex_annot_tests
