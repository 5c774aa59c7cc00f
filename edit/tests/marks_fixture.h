#pragma once
// What the tests of tagged placement and page marks share: a page's "Contents" written as a
// short word list ("S20" an untagged stream by its number, "q"/"Q" the wrap pair, a tag name for
// a tagged stream), saving a document to a file, and page resources read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/writer.h"
#include "folvex/edit/placement.h"
#include "folvex/model/pages.h"
#include "folvex/testing/testing.h"

namespace marks_fixture {

inline std::string decoded(const folvex_cos::document::Document& doc,
                           const folvex_cos::object::Object& element) {
  const auto object = doc.resolve(element);
  const auto* stream = object->as_stream();
  if (stream == nullptr) return {};
  auto data = stream->decoded_within(1 << 26);
  return data ? std::string(data->begin(), data->end()) : std::string();
}

inline folvex_cos::object::ObjRef page_ref(const folvex_cos::document::Document& doc,
                                           std::size_t index = 0) {
  return folvex_model::pages::pages(doc).at(index).id;
}

inline std::string shape(folvex_cos::document::Document& doc, std::size_t index = 0) {
  std::string out;
  for (const auto& element : folvex_edit::contents(doc, page_ref(doc, index))) {
    if (!out.empty()) out += ' ';
    const auto tag = folvex_edit::stream_tag(doc, element);
    if (tag == "Wrap")
      out += decoded(doc, element).substr(0, 1);
    else if (tag)
      out += *tag;
    else
      out += fmt::format("S{}", element.as_ref() ? element.as_ref()->num : 0);
  }
  return out;
}

// The page's own "Resources" (resolved) category, or none.
inline const folvex_cos::object::Dict* category(const folvex_cos::document::Document& doc,
                                                std::size_t index, std::string_view name,
                                                folvex_cos::document::SharedObject& keep) {
  const auto page = doc.get(page_ref(doc, index).num);
  const auto* dict = page->dict_or_stream_dict();
  if (dict == nullptr || dict->get("Resources") == nullptr) return nullptr;
  keep = doc.resolve(*dict->get("Resources"));
  const auto* res = keep->dict_or_stream_dict();
  if (res == nullptr || res->get(name) == nullptr) return nullptr;
  keep = doc.resolve(*res->get(name));
  return keep->dict_or_stream_dict();
}

inline std::vector<std::string> keys(const folvex_cos::object::Dict* dict) {
  std::vector<std::string> out;
  if (dict != nullptr)
    for (const auto& e : dict->iter()) out.push_back(e.key);
  return out;
}

inline std::filesystem::path saved(const folvex_cos::document::Document& doc,
                                   const folvex_testing::TempDir& dir, std::string_view name) {
  auto bytes = folvex_cos::writer::write_full(doc, folvex_cos::writer::WriteOptions{});
  EXPECT_TRUE(bytes);
  const auto path = dir / name;
  if (bytes) folvex_testing::write_file(path, *bytes);
  return path;
}

inline void expect_qpdf_clean(const std::filesystem::path& pdf) {
  const auto result = folvex_testing::run_tool({"qpdf", "--check", pdf.string()}, true);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(result.output.find("WARNING"), std::string::npos) << result.output;
}

}  // namespace marks_fixture

#include "folvex/testing/pnm.h"

namespace marks_fixture {

// The page rendered by mutool at 72 dots an inch (one pixel a point).
inline folvex_testing::Rgb rendered(const std::filesystem::path& pdf, int page,
                                    const folvex_testing::TempDir& dir) {
  const auto out = dir / fmt::format("{}-{}.pnm", pdf.stem().string(), page);
  folvex_testing::run_tool({"mutool", "draw", "-q", "-c", "rgb", "-r", "72", "-o", out.string(), pdf.string(),
                            std::to_string(page)});
  const auto bytes = folvex_testing::read_file(out);
  return folvex_testing::read_pnm(std::string(bytes.begin(), bytes.end()));
}

inline std::string pixel(const folvex_testing::Rgb& picture, int x, int y) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return "outside";
  const unsigned char* p = picture.at(x, y);
  return fmt::format("{} {} {}", p[0], p[1], p[2]);
}

// A 1 × 1 image XObject of one colour, written the way an embedding step would.
inline std::string one_pixel_image(unsigned char r, unsigned char g, unsigned char b) {
  return fmt::format("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace "
                     "/DeviceRGB /BitsPerComponent 8 /Length 3 >>\nstream\n{}{}{}\nendstream",
                     static_cast<char>(r), static_cast<char>(g), static_cast<char>(b));
}

}  // namespace marks_fixture
