#pragma once
// Small documents for the checker's tests: pages with given content and entries, structure
// trees written object by object, the tagged report made by its writer, and outside tools' view
// of a saved document.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "folvex/a11y/check.h"
#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/platform/json.h"
#include "folvex/testing/testing.h"

namespace folvex_a11y::test {

using Objects = std::vector<std::pair<std::uint32_t, std::string>>;

// A stream object's text holding the bytes as they are.
inline std::string stream_of(std::string_view content, std::string_view extra = "") {
  return fmt::format("<< /Length {} {} >>\nstream\n{}\nendstream", content.size(), extra, content);
}

inline folvex_cos::document::Document open_text(const std::string &file) {
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(file.begin(), file.end());
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc) << (doc ? "" : doc.error().message());
  return doc ? std::move(*doc) : folvex_cos::document::Document::new_empty();
}

// One page: its content and further entries of its dictionary.
struct TestPage {
  std::string content;
  std::string extra;
  std::string resources = "<< /Font << /F1 90 0 R >> >>";
};

// Catalog 1 (with `catalog` inside), page tree 2, page i as 3 + 2i with its content 4 + 2i,
// Helvetica as 90 and the caller's objects.
inline std::string pdf_text(const std::string &catalog, const std::vector<TestPage> &pages,
                            const Objects &more = {}, std::string_view trailer = "/Root 1 0 R") {
  std::string kids;
  Objects all;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto page = static_cast<std::uint32_t>(3 + 2 * i);
    kids += fmt::format("{} 0 R ", page);
    all.emplace_back(page, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                       "/Contents {} 0 R /Resources {} {} >>",
                                       page + 1, pages[i].resources, pages[i].extra));
    all.emplace_back(page + 1, stream_of(pages[i].content));
  }
  all.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R " + catalog + " >>");
  all.emplace_back(2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size()));
  all.emplace_back(90, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (const auto &object : more) {
    std::erase_if(all, [&](const auto &o) { return o.first == object.first; });
    all.push_back(object);
  }
  std::sort(all.begin(), all.end());
  return folvex_testing::pdf_with_objects(all, trailer);
}

inline folvex_cos::document::Document build(const std::string &catalog,
                                            const std::vector<TestPage> &pages,
                                            const Objects &more = {},
                                            std::string_view trailer = "/Root 1 0 R") {
  return open_text(pdf_text(catalog, pages, more, trailer));
}

// The catalog entries of a tagged document whose tree root is 50 with these kids.
inline std::string tagged_catalog() {
  return "/StructTreeRoot 50 0 R /MarkInfo << /Marked true >>";
}

inline RuleResult result_of(const std::vector<RuleResult> &results, Rule rule) {
  return results.at(static_cast<std::size_t>(rule));
}

// The messages of one rule under the default options.
inline std::vector<std::string> messages(const folvex_cos::document::Document &doc, Rule rule,
                                         const Options &options = Options::default_options()) {
  std::vector<std::string> out;
  for (const auto &finding : result_of(check(doc, options), rule).findings)
    out.push_back(finding.message);
  return out;
}

// The tagged report its writer makes, as bytes.
inline std::string tagged_report() {
  folvex_testing::TempDir dir;
  const auto run = folvex_testing::run_tool(
      {"/usr/bin/python3", std::string(FOLVEX_A11Y_TESTS_DIR) + "/tagged_report.py",
       (dir / "report.pdf").string()},
      true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const auto bytes = folvex_testing::read_file(dir / "report.pdf");
  return std::string(bytes.begin(), bytes.end());
}

// The document written whole to a file in `dir`.
inline std::string save_to(const folvex_cos::document::Document &doc,
                           const folvex_testing::TempDir &dir, std::string_view name) {
  const auto bytes = folvex_cos::writer::write_full(doc, {});
  EXPECT_TRUE(bytes);
  const auto path = (dir / name).string();
  folvex_testing::write_file(path, bytes ? *bytes : folvex_cos::bytes::Buffer{});
  return path;
}

// The document with its changes appended (object numbers kept) to a file in `dir`.
inline std::string save_update(const folvex_cos::document::Document &doc,
                               const folvex_testing::TempDir &dir, std::string_view name) {
  const auto bytes = folvex_cos::writer::write_incremental(doc, {});
  EXPECT_TRUE(bytes);
  const auto path = (dir / name).string();
  folvex_testing::write_file(path, bytes ? *bytes : folvex_cos::bytes::Buffer{});
  return path;
}

// qpdf's JSON of a file.
inline folvex_platform::json::Value qpdf_json(const std::string &path) {
  const auto run = folvex_testing::run_tool({"qpdf", "--json=2", path});
  auto parsed = folvex_platform::json::parse(run.output, 512);
  EXPECT_TRUE(parsed) << run.output.substr(0, 200);
  return parsed ? std::move(*parsed) : folvex_platform::json::Value{};
}

// Its objects, keyed "obj:N 0 R", each with its "value" (or "stream").
inline folvex_platform::json::Value qpdf_objects(const std::string &path) {
  const auto parsed = qpdf_json(path);
  const auto *qpdf = parsed.find("qpdf");
  if (!qpdf || !qpdf->array() || qpdf->array()->size() < 2)
    return {};
  return (*qpdf->array())[1];
}

// The dictionary of object `num` in qpdf's JSON (a stream's dictionary for a stream).
inline const folvex_platform::json::Value *qpdf_dict(const folvex_platform::json::Value &objects,
                                                     std::uint32_t num) {
  const auto *entry = objects.find(fmt::format("obj:{} 0 R", num));
  if (!entry)
    return nullptr;
  if (const auto *value = entry->find("value"))
    return value;
  if (const auto *stream = entry->find("stream"))
    return stream->find("dict");
  return nullptr;
}

} // namespace folvex_a11y::test
