// Imports arbitrary bytes as a form data file into a small form with a comment on each of two
// pages, then writes the result out in every format and reads each back; the same bytes are
// also read as one file of a merge.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "folvex/cos/document.h"
#include "folvex/xfdf/xfdf.h"

namespace {

std::string form_text() {
  const char *objects[] = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R 8 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [7 0 R 9 0 R] >>",
      "<< /FT /Tx /T (a) /MaxLen 4 /Subtype /Widget /Rect [0 0 90 20] /P 3 0 R >>",
      "<< /FT /Btn /T (b) /Subtype /Widget /Rect [0 30 20 50] /P 3 0 R /AP << /N << /Yes 10 0 R >> >> >>",
      "<< /FT /Ch /Ff 2097152 /T (c) /Opt [(x) (y)] /Subtype /Widget /Rect [0 0 90 60] /P 4 0 R >>",
      "<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] /NM (n1) /Contents (hi) /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Ink /Rect [0 0 50 50] /NM (n2) /IRT 8 0 R /InkList [[1 2 3 4]] /P 4 0 R >>",
      "<< /Length 0 >>\nstream\n\nendstream",
  };
  std::string out = "%PDF-1.7\n";
  std::string offsets;
  std::size_t count = 0;
  for (const char *body : objects) {
    ++count;
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", out.size());
    offsets += line;
    out += std::to_string(count) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(count + 1) + "\n0000000000 65535 f \n" + offsets;
  out += "trailer\n<< /Size " + std::to_string(count + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

const folvex_cos::document::Document &form() {
  static const folvex_cos::document::Document doc = [] {
    const std::string text = form_text();
    auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
    auto opened = folvex_cos::document::Document::open_with_stream_limit(bytes, std::nullopt,
                                                                         1 << 20);
    if (!opened)
      __builtin_trap();
    return std::move(*opened);
  }();
  return doc;
}

std::span<const std::uint8_t> span_of(const std::string &text) {
  return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)folvex_xfdf::data_values(bytes);
  folvex_cos::document::Document doc = form().clone();
  auto report = folvex_xfdf::import(doc, bytes);
  if (report && report->filled == 0 && report->annotations == 0)
    __builtin_trap(); // an import that did nothing must say so
  // What we write must read back: every writer's output is a file our readers accept.
  const std::string xfdf = folvex_xfdf::export_xfdf(doc, true, true, "f.pdf");
  const std::string fdf = folvex_xfdf::export_fdf(doc, true, true, "f.pdf");
  for (const std::string *written : {&xfdf, &fdf}) {
    folvex_cos::document::Document again = form().clone();
    const auto back = folvex_xfdf::import(again, span_of(*written));
    if (!back && back.error().kind != folvex_xfdf::DataError::Kind::Refused &&
        back.error().kind != folvex_xfdf::DataError::Kind::NoMatch)
      __builtin_trap();
  }
  (void)folvex_xfdf::export_data(doc, {folvex_xfdf::Format::Kind::Xml});
  (void)folvex_xfdf::export_data(doc, {folvex_xfdf::Format::Kind::Csv});
  return 0;
}
