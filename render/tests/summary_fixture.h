#pragma once
// Files for the document summary tests: objects given as PDF text become a real file with a
// correct cross-reference table, summarised through the public entry point.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "folvex/render/inspect/inspect.h"
#include "folvex/testing/testing.h"

namespace folvex_render_tests {

using SummaryBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
using ObjectList = std::vector<std::pair<std::uint32_t, std::string>>;

// A stream object's text with a correct /Length.
inline std::string stream_object(const std::string &entries, const std::string &data) {
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", entries, data.size(), data);
}

// A whole file from numbered objects and the trailer's entries besides /Size.
inline std::string pdf_text(const ObjectList &objects, const std::string &trailer = "/Root 1 0 R") {
  return folvex_testing::pdf_with_objects(objects, trailer);
}

inline SummaryBytes to_bytes(const std::string &file) {
  return std::make_shared<const std::vector<std::uint8_t>>(file.begin(), file.end());
}

// A catalog (object 1, with `catalog_extra`), a page tree (2) and `pages` pages numbered from
// 3 upwards, each page given its own extra entries; further objects follow from `first_free()`.
struct Doc {
  std::string catalog_extra;
  std::vector<std::string> page_extra = {""};
  ObjectList objects;

  std::uint32_t page_id(std::size_t i) const { return static_cast<std::uint32_t>(3 + i); }
  std::string page_ref(std::size_t i) const { return fmt::format("{} 0 R", page_id(i)); }
  std::string text() const {
    ObjectList all;
    all.emplace_back(1, fmt::format("<< /Type /Catalog /Pages 2 0 R {} >>", catalog_extra));
    std::string kids;
    for (std::size_t i = 0; i < page_extra.size(); ++i)
      kids += page_ref(i) + " ";
    all.emplace_back(
        2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, page_extra.size()));
    for (std::size_t i = 0; i < page_extra.size(); ++i)
      all.emplace_back(
          page_id(i),
          fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] {} >>", page_extra[i]));
    all.insert(all.end(), objects.begin(), objects.end());
    return pdf_text(all);
  }
};

// The summary of a file, failing the test when it cannot be made.
inline folvex_render::inspect::DocInfo summarise(const std::string &file,
                                                 std::optional<std::string> password = {}) {
  auto info = folvex_render::inspect::inspect(to_bytes(file), password);
  EXPECT_TRUE(info.has_value());
  return info ? std::move(*info) : folvex_render::inspect::DocInfo{};
}

} // namespace folvex_render_tests
