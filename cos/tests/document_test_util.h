#pragma once
// Helpers for the document tests: files as shared buffers, a small writer of synthetic PDFs with a
// correct classic table, and what qpdf says about a file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/testing/testing.h"

namespace folvex_cos_tests {

using folvex_cos::document::Document;

inline folvex_cos::bytes::SharedBuffer buffer_of(std::string_view text) {
  return std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
}

inline std::string corpus_text(const std::filesystem::path& relative) {
  const auto bytes = folvex_testing::read_file(folvex_testing::corpus_dir() / relative);
  return {bytes.begin(), bytes.end()};
}

inline std::expected<Document, folvex_cos::CosError> open_text(
    std::string_view text, std::uint64_t limit = folvex_cos::document::max_stream_limit) {
  return Document::open_with_stream_limit(buffer_of(text), std::nullopt, limit);
}

inline std::vector<std::string> notes_of(const Document& doc) { return *doc.notes; }

// One object of a synthetic file: what stands between "obj" and "endobj".
struct PdfObject {
  std::uint32_t num = 0;
  std::string body;
};

struct MadePdf {
  std::string bytes;
  std::map<std::uint32_t, std::size_t> offsets;  // where each header starts
  std::size_t xref = 0;                          // where the table starts
};

// A file with the objects in the given order, a classic table covering 0 to the highest number
// (numbers not given are free) and a trailer holding /Size and the given entries.
inline MadePdf make_pdf(const std::vector<PdfObject>& objects,
                        std::string_view trailer_entries = "/Root 1 0 R") {
  MadePdf pdf;
  pdf.bytes = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::uint32_t highest = 0;
  for (const auto& object : objects) {
    pdf.offsets[object.num] = pdf.bytes.size();
    pdf.bytes += fmt::format("{} 0 obj\n{}\nendobj\n", object.num, object.body);
    highest = std::max(highest, object.num);
  }
  pdf.xref = pdf.bytes.size();
  pdf.bytes += fmt::format("xref\n0 {}\n0000000000 65535 f \n", highest + 1);
  for (std::uint32_t n = 1; n <= highest; ++n) {
    auto it = pdf.offsets.find(n);
    pdf.bytes += it != pdf.offsets.end() ? fmt::format("{:010} 00000 n \n", it->second)
                                         : std::string("0000000000 00000 f \n");
  }
  pdf.bytes += fmt::format("trailer\n<< /Size {} {} >>\nstartxref\n{}\n%%EOF\n", highest + 1,
                           trailer_entries, pdf.xref);
  return pdf;
}

// The catalog and an empty page tree, objects 1 and 2, for files that need a valid catalog.
inline std::vector<PdfObject> catalog_objects() {
  return {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}};
}

// The numbers of the objects in use that `qpdf --show-xref` lists.
inline std::set<std::uint32_t> qpdf_object_numbers(const std::filesystem::path& file) {
  const auto result = folvex_testing::run_tool({"qpdf", "--show-xref", file.string()});
  std::set<std::uint32_t> numbers;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned num = 0, gen = 0;
    char kind[16] = {};
    if (std::sscanf(line.c_str(), "%u/%u: %15[a-z]", &num, &gen, kind) == 3 &&
        (std::string_view(kind) == "uncompressed" || std::string_view(kind) == "compressed")) {
      numbers.insert(num);
    }
  }
  return numbers;
}

// Uncompressed objects and their offsets as qpdf finds them.
inline std::map<std::uint32_t, std::uint64_t> qpdf_offsets(const std::filesystem::path& file) {
  const auto result = folvex_testing::run_tool({"qpdf", "--show-xref", file.string()});
  std::map<std::uint32_t, std::uint64_t> offsets;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned num = 0, gen = 0;
    unsigned long long offset = 0;
    if (std::sscanf(line.c_str(), "%u/%u: uncompressed; offset = %llu", &num, &gen, &offset) == 3) {
      offsets[num] = offset;
    }
  }
  return offsets;
}

// Every object of a document, loaded; the objects that fail to load are left out.
inline std::map<std::uint32_t, folvex_cos::document::SharedObject> load_all(const Document& doc) {
  std::map<std::uint32_t, folvex_cos::document::SharedObject> objects;
  for (std::uint32_t num : doc.object_numbers()) {
    if (auto loaded = doc.try_get(num)) objects[num] = *loaded;
  }
  return objects;
}

}  // namespace folvex_cos_tests
