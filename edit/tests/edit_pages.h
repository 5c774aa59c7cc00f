#pragma once
// Pages written by the tests: one or more pages with the given content streams and the
// standard fonts F1 (Helvetica), F2 (Helvetica-Bold) and F3 (Times-Roman), plus helpers that
// read a page's written content back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/content/content_stream.h"
#include "folvex/edit/page_content.h"
#include "folvex/testing/documents.h"

namespace edit_pages {

inline std::string stream_object(std::string_view content, std::string_view extra = "") {
  return fmt::format("<< /Length {} {} >>\nstream\n{}\nendstream", content.size(), extra, content);
}

inline const char* standard_fonts =
    "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> "
    "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >> "
    "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>";

// Pages 3.. with one content stream each (objects from 20 on), or, for a page whose content
// list has several streams, separated by "\x1e", an array of them.
inline folvex_cos::document::Document pages_with(const std::vector<std::string>& contents,
                                                 std::string fonts = standard_fonts,
                                                 std::vector<std::pair<std::uint32_t, std::string>>
                                                     more = {}) {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string kids;
  std::uint32_t next = 20;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const auto page = static_cast<std::uint32_t>(3 + i);
    kids += fmt::format("{} 0 R ", page);
    std::vector<std::string> streams;
    std::string rest = contents[i];
    for (std::size_t cut; (cut = rest.find('\x1e')) != std::string::npos;) {
      streams.push_back(rest.substr(0, cut));
      rest = rest.substr(cut + 1);
    }
    streams.push_back(rest);
    std::string refs;
    for (const auto& s : streams) {
      objects.emplace_back(next, stream_object(s));
      refs += fmt::format("{} 0 R ", next++);
    }
    const std::string list = streams.size() == 1 ? refs : "[" + refs + "]";
    objects.emplace_back(page, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                           "/Contents {} /Resources << /Font << {} >> "
                                           "/XObject << /Fm1 10 0 R >> >> >>",
                                           list, fonts));
  }
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.emplace_back(2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids,
                                      contents.size()));
  objects.insert(objects.end(), more.begin(), more.end());
  return folvex_testing::open_objects(objects);
}

inline folvex_cos::document::Document page_with(const std::string& content) {
  return pages_with({content});
}

// The joined decoded content of the page after an edit.
inline std::string content_of(const folvex_cos::document::Document& doc, std::uint64_t page = 0) {
  auto record = folvex_edit::text::page_dict(doc, page);
  EXPECT_TRUE(record);
  if (!record) return {};
  std::string out;
  for (const auto& element : folvex_edit::text::content_streams(doc, record->dict)) {
    out.append(element.bytes.begin(), element.bytes.end());
    out.push_back('\n');
  }
  return out;
}

// The operators of the page, written one per line ("12 Tf", "(Hi) Tj"), for comparing.
inline std::vector<std::string> op_lines(const folvex_cos::document::Document& doc,
                                         std::uint64_t page = 0) {
  const std::string text = content_of(doc, page);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::vector<std::string> out;
  for (const auto& op : folvex_content::parse(std::span(bytes, text.size())).ops) {
    folvex_cos::bytes::Buffer written;
    folvex_content::write_op(op, written);
    std::string line(written.begin(), written.end());
    while (!line.empty() && line.back() == '\n') line.pop_back();
    out.push_back(line);
  }
  return out;
}

inline bool has_line(const std::vector<std::string>& lines, std::string_view line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace edit_pages
