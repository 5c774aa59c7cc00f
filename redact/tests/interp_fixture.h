#pragma once
// Small documents for the content interpreter's tests: a page whose resources and extra objects
// the test writes, a run of the interpreter over content text, and a whole file to hand to the
// outside tools.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/content/content_stream.h"
#include "folvex/cos/document.h"
#include "folvex/redact/interp.h"
#include "folvex/testing/documents.h"

namespace folvex_redact::test {

using folvex_cos::bytes::Buffer;
using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using Objects = std::vector<std::pair<std::uint32_t, std::string>>;

// Courier widths for the codes 32 to 126, so that every tool measures the same advances.
inline std::string courier() {
  std::string widths;
  for (int c = 32; c <= 126; ++c)
    widths += "600 ";
  return "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 /LastChar 126 /Widths [" +
         widths + "] /Encoding /WinAnsiEncoding >>";
}

inline Buffer bytes_of(std::string_view text) { return Buffer(text.begin(), text.end()); }
inline std::string text_of(const Buffer &b) { return std::string(b.begin(), b.end()); }

// A document with a page (3) whose /Resources is object 4 and whose content is object 5; the
// test's objects follow.
inline Document page_document(const std::string &resources, const std::string &content,
                              const Objects &extra = {}) {
  Objects objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources 4 0 R /Contents 5 0 R "
          ">>"},
      {4, resources},
      {5,
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
  };
  objects.insert(objects.end(), extra.begin(), extra.end());
  return folvex_testing::open_objects(objects);
}

inline Dict resources_of(const Document &doc) {
  const auto r = doc.get(4);
  return r->as_dict() ? *r->as_dict() : Dict{};
}

struct Run {
  interp::Rewrite rewrite;
  RedactStats stats;
  std::vector<std::string> taken;
  std::uint64_t hidden_removed = 0;

  // The new text of stream i, or "unchanged".
  std::string stream(std::size_t i = 0) const {
    return rewrite.streams.at(i) ? text_of(*rewrite.streams.at(i)) : "unchanged";
  }
};

struct Options {
  std::vector<folvex_cos::object::ObjRef> hidden{};
  std::optional<Rect> crop{};
  bool count_only = false;
  interp::Budget budget{};
  std::vector<Quad> quads{}; // the corners of each mark rectangle's area; none: the rectangles
};

// One run over the streams with the page's resources and the identity as base.
inline Run run(Document &doc, const std::vector<std::string> &streams,
               const std::vector<Rect> &rects, Options options = {}) {
  Run r;
  interp::Scope scope{.crop = options.crop,
                      .hidden = options.hidden,
                      .rects = rects,
                      .quads = options.quads,
                      .stats = r.stats,
                      .count_only = options.count_only,
                      .budget = options.budget};
  std::vector<Buffer> data;
  for (const std::string &s : streams)
    data.push_back(bytes_of(s));
  r.rewrite = interp::process(doc, scope, data, resources_of(doc), interp::Matrix{});
  r.taken = scope.taken;
  r.hidden_removed = scope.hidden_removed;
  return r;
}

// A whole one-page file with these resources and content, for the outside tools.
inline std::string page_file(const std::string &resources, const std::string &content,
                             const Objects &extra = {}) {
  Objects objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources " + resources +
              " /Contents 5 0 R >>"},
      {5,
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
  };
  objects.insert(objects.end(), extra.begin(), extra.end());
  return folvex_testing::pdf_with_objects(objects);
}

} // namespace folvex_redact::test
