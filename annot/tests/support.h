#pragma once
// Test helpers: annotation dictionaries written as PDF text, and the content of built streams.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "folvex/annot/appearance.h"
#include "folvex/cos/parser.h"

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

} // namespace folvex_annot_tests
