#pragma once
// What qpdf's JSON report says about a saved file: one key of `qpdf --json=2` parsed, and the
// objects of its "qpdf" section by reference text ("12 0 R").
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "folvex/platform/json.h"
#include "folvex/testing/testing.h"

namespace folvex_organize_tests {

namespace json = folvex_platform::json;

// The value under the key of `qpdf --json=2 --json-key=KEY`; null when qpdf fails.
inline json::Value qpdf_json(const std::filesystem::path &path, const std::string &key) {
  folvex_testing::require_tool("qpdf");
  const auto run =
      folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=" + key, path.string()});
  auto parsed = json::parse(run.output, 256);
  EXPECT_TRUE(parsed.has_value()) << run.output.substr(0, 400);
  if (!parsed)
    return {};
  const json::Value *value = parsed->find(key);
  return value ? *value : json::Value{};
}

// The value of one object as qpdf reads it, or none when the file has no such object.
inline std::optional<json::Value> qpdf_object(const json::Value &qpdf_section,
                                              const std::string &reference) {
  const json::Array *parts = qpdf_section.array();
  if (!parts || parts->size() < 2)
    return std::nullopt;
  const json::Value *object = (*parts)[1].find("obj:" + reference);
  const json::Value *value = object ? object->find("value") : nullptr;
  if (!value)
    return std::nullopt;
  return *value;
}

inline std::string text_of(const json::Value *value) {
  return value && value->string() ? *value->string() : std::string();
}

} // namespace folvex_organize_tests
