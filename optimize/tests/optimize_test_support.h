#pragma once
// Helpers for the optimiser's tests: small documents written as PDF text, image streams made
// from generated samples, and reading back what a run stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/optimize/options.h"
#include "folvex/testing/documents.h"

namespace folvex_optimize_tests {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;
using Objects = std::vector<std::pair<std::uint32_t, std::string>>;

// A stream object's text: the dictionary's entries, /Length and the data as given.
inline std::string stream_text(const std::string &entries, const std::string &data) {
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", entries, data.size(), data);
}

// A catalog (1), a page tree (2) and one page (3) with the given resources drawing content 4;
// the catalog and page dictionaries also hold the extras.
inline Objects one_page(const std::string &resources, const std::string &content,
                        const std::string &catalog_extra = "", const std::string &page_extra = "") {
  return {{1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                  " /Contents 4 0 R " + page_extra + " >>"},
          {4, stream_text("", content)}};
}

inline Objects with(Objects objects, const Objects &more) {
  objects.insert(objects.end(), more.begin(), more.end());
  return objects;
}

inline Document open_text(const Objects &objects, const std::string &trailer = "/Root 1 0 R") {
  const std::string file = folvex_testing::pdf_with_objects(objects, trailer);
  auto doc = Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(file.begin(), file.end()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc.has_value());
  return doc ? std::move(*doc) : Document::new_empty();
}

// Samples that neither Flate nor a coarse JPEG can reproduce exactly: noise over a gradient.
inline std::vector<std::uint8_t> noisy_samples(std::uint32_t width, std::uint32_t height,
                                               int components, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> out(std::size_t{width} * height * components);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::uint8_t>((i / components % width) * 200 / width + random() % 56);
  return out;
}

// An 8-bit image dictionary in DeviceGray or DeviceRGB, with extra entries.
inline Dict image_dict(std::uint32_t width, std::uint32_t height, int components,
                       const Dict &extra = {}) {
  Dict d;
  d.set("Type", Object::name("XObject"));
  d.set("Subtype", Object::name("Image"));
  d.set("Width", Object(static_cast<std::int64_t>(width)));
  d.set("Height", Object(static_cast<std::int64_t>(height)));
  d.set("ColorSpace", Object::name(components == 1 ? "DeviceGray" : "DeviceRGB"));
  d.set("BitsPerComponent", Object(8));
  for (const auto &entry : extra.iter())
    d.set(entry.key, entry.value);
  return d;
}

// A Flate image of noisy samples stored under num.
inline void put_flate_image(Document &doc, std::uint32_t num, std::uint32_t width,
                            std::uint32_t height, int components, const Dict &extra = {}) {
  doc.set(num, 0,
          Object(Stream::flate(image_dict(width, height, components, extra),
                               noisy_samples(width, height, components, num))));
}

// Objects read back stay alive for the rest of the test program.
inline std::vector<folvex_cos::document::SharedObject> &held_objects() {
  static std::vector<folvex_cos::document::SharedObject> hold;
  return hold;
}

inline const Stream &stream_at(const Document &doc, std::uint32_t num) {
  static const Stream empty;
  auto &hold = held_objects();
  hold.push_back(doc.get(num));
  return hold.back()->as_stream() ? *hold.back()->as_stream() : empty;
}

inline const Dict &dict_at(const Document &doc, std::uint32_t num) {
  static const Dict empty;
  auto &hold = held_objects();
  hold.push_back(doc.get(num));
  const Dict *d = hold.back()->dict_or_stream_dict();
  return d ? *d : empty;
}

// Every option off and no downsampling: only the always-on steps run.
inline folvex_optimize::OptimizeOptions all_off() {
  folvex_optimize::OptimizeOptions o;
  o.colour.downsample = o.grey.downsample = false;
  o.discard_thumbnails = o.discard_alternates = o.discard_tags = o.discard_print_settings = false;
  o.flate_streams = o.remove_invalid_links = o.remove_unreferenced_dests = false;
  return o;
}

} // namespace folvex_optimize_tests
