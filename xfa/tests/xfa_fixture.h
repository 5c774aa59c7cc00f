#pragma once
// XFA documents for the tests, written by the project's fixture writer (testing/xfa_pdf.py) and
// opened by the object layer.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/xfa/render.h"
#include "folvex/testing/testing.h"

namespace xfa_fixture {

// A JSON string literal of the text.
inline std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

// A template of one letter-sized page area (content area 36, 36, 540 × 720) whose root subform
// form1 flows `body` top to bottom.
inline std::string form_text(std::string_view body) {
  return fmt::format(
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
      "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\"><pageSet><pageArea>"
      "<medium short=\"612\" long=\"792\"/><contentArea x=\"36\" y=\"36\" w=\"540\" "
      "h=\"720\"/></pageArea></pageSet>{}</subform></template></xdp:xdp>",
      body);
}

struct Written {
  std::filesystem::path pdf;
  std::vector<int> packets; // object numbers of the packet streams, in order
  std::vector<int> fields;  // object numbers of the spec's field_objects, in order
};

// Runs the writer on a JSON spec (see the writer's own description) into dir/name.
inline Written write(const folvex_testing::TempDir &dir, std::string_view name,
                     std::string_view spec) {
  const auto spec_path = dir / (std::string(name) + ".json");
  folvex_testing::write_file(spec_path, spec);
  Written out{dir / std::string(name), {}};
  const auto run = folvex_testing::run_tool(
      {"/usr/bin/python3", FOLVEX_XFA_WRITER, spec_path.string(), out.pdf.string()}, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // {"packets": [7, 8, 9], "fields": [10, 11]}
  const auto numbers = [&](std::string_view key, std::vector<int> &into) {
    const auto named = run.output.find("\"" + std::string(key) + "\"");
    if (named == std::string::npos)
      return;
    const auto open = run.output.find('[', named);
    const auto close = run.output.find(']', named);
    if (open == std::string::npos || close == std::string::npos)
      return;
    std::string list = run.output.substr(open + 1, close - open - 1);
    for (std::size_t at = 0; at < list.size();) {
      std::size_t comma = list.find(',', at);
      if (comma == std::string::npos)
        comma = list.size();
      const std::string piece = list.substr(at, comma - at);
      if (piece.find_first_of("0123456789") != std::string::npos)
        into.push_back(std::stoi(piece));
      at = comma + 1;
    }
  };
  numbers("packets", out.packets);
  numbers("fields", out.fields);
  return out;
}

inline folvex_cos::document::Document open(const std::filesystem::path &pdf) {
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(pdf));
  auto doc = folvex_cos::document::Document::open_with_stream_limit(bytes, std::nullopt,
                                                                     std::uint64_t(1) << 30);
  EXPECT_TRUE(doc) << (doc ? "" : doc.error().message());
  return doc ? std::move(*doc) : folvex_cos::document::Document();
}

// `qpdf --show-object=N --filtered-stream-data`: the stream's decoded bytes as qpdf sees them.
inline std::string qpdf_stream(const std::filesystem::path &pdf, int object) {
  const auto run = folvex_testing::run_tool(
      {"qpdf", "--show-object=" + std::to_string(object), "--filtered-stream-data", pdf.string()});
  EXPECT_EQ(run.exit_code, 0);
  return run.output;
}

// The form of `form_text(body)` laid out and saved to dir/name.pdf (checked by qpdf), with the
// rendering's report.
inline std::filesystem::path laid_out(const folvex_testing::TempDir &dir, std::string_view name,
                                      std::string_view body, folvex_xfa::Report &report) {
  const auto spec = fmt::format(
      "{{\"xfa\": \"stream\", \"packets\": [{{\"name\": null, \"text\": {}}}]}}",
      xfa_fixture::quoted(form_text(body)));
  const auto fixture = write(dir, std::string(name) + ".in.pdf", spec);
  auto doc = xfa_fixture::open(fixture.pdf);
  auto done = folvex_xfa::render_into(doc);
  EXPECT_TRUE(done) << done.error().message();
  if (done)
    report = *done;
  const auto bytes = folvex_cos::writer::write_incremental(doc, {});
  EXPECT_TRUE(bytes);
  const auto out = dir / (std::string(name) + ".pdf");
  if (bytes)
    folvex_testing::write_file(out, std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", out.string()}).exit_code, 0);
  return out;
}

} // namespace xfa_fixture
