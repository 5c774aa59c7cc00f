#pragma once
// An RGB picture read from a binary PNM, as outside renderers write page images for tests.
#include <cstddef>
#include <string>

namespace folvex_testing {

struct Rgb {
  int width = 0, height = 0;
  std::string bytes;  // 3 per pixel
  const unsigned char* at(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(bytes.data()) +
           (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// "P6 <w> <h> 255", one white space, then the samples; empty when the text is not such a
// picture or its samples do not fill it.
Rgb read_pnm(const std::string& s);

}  // namespace folvex_testing
