// Every file of the corpus that opens without a password is written whole, with and without object
// streams, and the outside tools must accept the result: qpdf finds no errors and the same page
// count, and mutool renders every page exactly as it renders the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/testing/testing.h"

namespace {

namespace fs = std::filesystem;
using folvex_cos::document::Document;
namespace writer = folvex_cos::writer;
using folvex_testing::run_tool;

struct CorpusCase {
  fs::path path;
  bool object_streams = false;
};

std::expected<Document, folvex_cos::CosError> open_file(const fs::path &path) {
  const auto bytes = folvex_testing::read_file(path);
  return Document::open_with_stream_limit(std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                                          std::nullopt, folvex_cos::document::max_stream_limit);
}

bool encrypted(const Document &doc) {
  return doc.encrypt_object.has_value() || doc.trailer.contains("Encrypt");
}

// Every corpus file, written both ways. Whether a file opens is decided in
// the test, so that listing the cases stays cheap.
std::vector<CorpusCase> corpus_cases() {
  std::vector<CorpusCase> cases;
  for (const auto &path : folvex_testing::corpus_pdfs()) {
    cases.push_back({path, false});
    cases.push_back({path, true});
  }
  return cases;
}

std::string case_name(const testing::TestParamInfo<CorpusCase> &info) {
  std::string name = fs::relative(info.param.path, folvex_testing::corpus_dir()).string();
  for (char &c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  }
  return fmt::format("{}_{}", name, info.param.object_streams ? "objstm" : "table");
}

void PrintTo(const CorpusCase &c, std::ostream *os) {
  *os << c.path.filename() << (c.object_streams ? " with object streams" : " with a table");
}

// Rendering is given this long; a file that takes longer is treated as unreadable for mutool.
// Corpus files draw in well under a second; the ones mutool loops on would only hold a
// processor for the whole limit.
constexpr const char *render_timeout_seconds = "10";

bool contains_any(const std::string &text, std::initializer_list<std::string_view> markers) {
  return std::ranges::any_of(markers,
                             [&](std::string_view m) { return text.find(m) != std::string::npos; });
}

// What qpdf says about the cross-reference data and the objects' framing: on a file we wrote,
// any of these is our fault.
bool qpdf_structure_complaint(const std::string &report) {
  return contains_any(report, {"file is damaged", "reconstruct", "xref", "startxref", "recover",
                               "expected endstream", "expected endobj", "expected n n obj",
                               "loop detected resolving", "loop detected following",
                               "supposed object stream", "can't find PDF header"});
}

bool mutool_structure_complaint(const std::string &report) {
  return contains_any(report, {"repair", "xref", "cannot find object", "cannot load object",
                               "Length incorrect", "expected 'endobj'", "object out of range"});
}

struct QpdfCheck {
  int exit_code = -1;
  std::string report;
  // qpdf exits 0 when clean, 3 with warnings, 2 with errors.
  int severity() const { return exit_code == 0 ? 0 : exit_code == 3 ? 1 : 2; }
};

QpdfCheck qpdf_check(const fs::path &pdf) {
  const auto result = run_tool(
      {"sh", "-c", fmt::format("qpdf --check {} 2>&1", folvex_testing::shell_quote(pdf.string()))});
  return {result.exit_code, result.output};
}

std::string page_count(const fs::path &pdf) {
  return run_tool({"qpdf", "--show-npages", pdf.string()}).output;
}

struct Render {
  bool clean = false; // finished in time, no errors, no warnings but the missing ICC support
  std::string report;
  std::vector<std::string> pages; // rasters in page order
};

// Every page at 36 dpi, as mutool draws it.
Render render(const fs::path &pdf, const fs::path &folder) {
  fs::create_directories(folder);
  const auto result =
      run_tool({"sh", "-c",
                fmt::format("timeout {} mutool draw -r 36 -o {} {} 2>&1", render_timeout_seconds,
                            folvex_testing::shell_quote((folder / "page%d.pnm").string()),
                            folvex_testing::shell_quote(pdf.string()))});
  Render out;
  out.report = result.output;
  std::istringstream lines(result.output);
  std::string line;
  bool complaints = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("page "))
      continue;
    if (line == "warning: ICC support is not available")
      continue;
    complaints = true;
  }
  out.clean = result.exit_code == 0 && !complaints;
  std::map<int, std::string> pages;
  for (const auto &entry : fs::directory_iterator(folder)) {
    int number = 0;
    if (std::sscanf(entry.path().filename().c_str(), "page%d.pnm", &number) == 1) {
      const auto bytes = folvex_testing::read_file(entry.path());
      pages[number] = std::string(bytes.begin(), bytes.end());
    }
  }
  for (auto &[number, raster] : pages)
    out.pages.push_back(std::move(raster));
  return out;
}

struct XrefListing {
  std::map<std::uint32_t, int> per_stream; // compressed entries per object stream
  bool any_compressed = false;
};

XrefListing show_xref(const fs::path &pdf) {
  XrefListing listing;
  std::istringstream lines(run_tool({"qpdf", "--show-xref", pdf.string()}).output);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned num = 0, gen = 0, stream = 0, index = 0;
    if (std::sscanf(line.c_str(), "%u/%u: compressed; stream = %u, index = %u", &num, &gen, &stream,
                    &index) == 4) {
      ++listing.per_stream[stream];
      listing.any_compressed = true;
    }
  }
  return listing;
}

class WholeFileCorpusTest : public testing::TestWithParam<CorpusCase> {};

// For inputs the outside tools read without repairing them, the output must be clean for qpdf,
// no worse than the input by qpdf's rating, have the same page count and render identically.
// Damaged inputs are recovered differently by each reader, so there the output must only be
// structurally sound.
TEST_P(WholeFileCorpusTest, OutputPassesQpdfAndRendersLikeTheInput) {
  folvex_testing::require_tool("qpdf");
  folvex_testing::require_tool("mutool");
  folvex_testing::require_tool("timeout");
  const CorpusCase &param = GetParam();
  auto doc = open_file(param.path);
  if (!doc)
    GTEST_SKIP() << "does not open: " << doc.error().message();

  writer::WriteOptions options;
  options.object_streams = param.object_streams;
  auto written = writer::write_full(*doc, options);
  ASSERT_TRUE(written.has_value()) << written.error().message();

  folvex_testing::TempDir dir;
  const fs::path output = dir / "out.pdf";
  folvex_testing::write_file(output, *written);

  const QpdfCheck input_check = qpdf_check(param.path);
  const QpdfCheck output_check = qpdf_check(output);
  const bool qpdf_intact =
      input_check.severity() < 2 && !qpdf_structure_complaint(input_check.report);
  EXPECT_FALSE(qpdf_structure_complaint(output_check.report)) << output_check.report;
  if (qpdf_intact) {
    EXPECT_LE(output_check.severity(), input_check.severity()) << output_check.report;
    if (input_check.severity() == 0) {
      EXPECT_EQ(output_check.exit_code, 0) << output_check.report;
    }
    EXPECT_EQ(page_count(output), page_count(param.path));
  }

  const Render before = render(param.path, dir / "in");
  if (before.clean) {
    const Render after = render(output, dir / "out");
    EXPECT_TRUE(after.clean) << after.report;
    ASSERT_EQ(after.pages.size(), before.pages.size()) << "pages rendered";
    for (std::size_t i = 0; i < before.pages.size(); ++i) {
      EXPECT_TRUE(after.pages[i] == before.pages[i]) << "page " << i + 1 << " renders differently";
    }
  } else {
    const auto shown = run_tool(
        {"sh", "-c",
         fmt::format("mutool show {} trailer 2>&1", folvex_testing::shell_quote(output.string()))});
    EXPECT_EQ(shown.exit_code, 0) << shown.output;
    EXPECT_FALSE(mutool_structure_complaint(shown.output)) << shown.output;
  }

  // An encrypted file stays encrypted, under its own identifier.
  if (encrypted(*doc)) {
    auto reread = Document::open_with_stream_limit(
        std::make_shared<const folvex_cos::bytes::Buffer>(*written), std::nullopt,
        folvex_cos::document::max_stream_limit);
    ASSERT_TRUE(reread.has_value()) << reread.error().message();
    EXPECT_TRUE(reread->trailer.contains("Encrypt"));
    const auto *id = doc->trailer.get("ID");
    if (id) {
      EXPECT_EQ(*reread->trailer.get("ID"), *id);
    }
  }

  const std::string text(written->begin(), written->end());
  if (param.object_streams) {
    const XrefListing listing = show_xref(output);
    EXPECT_TRUE(listing.any_compressed);
    for (const auto &[stream, count] : listing.per_stream) {
      EXPECT_LE(count, 100) << "object stream " << stream;
    }
  } else {
    const auto at = text.rfind("startxref\n");
    ASSERT_NE(at, std::string::npos);
    const std::size_t table = std::stoull(text.substr(at + 10));
    ASSERT_LT(table, text.size());
    EXPECT_TRUE(text.compare(table, 7, "xref\n0 ") == 0);
    const auto first_row = text.find('\n', table + 5) + 1;
    EXPECT_EQ(text.substr(first_row, 20), "0000000000 65535 f \n");
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, WholeFileCorpusTest, testing::ValuesIn(corpus_cases()), case_name);

} // namespace
