// The built-in faces are the font folder's files, byte for byte: each file once, ordered by file
// name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "folvex/fonts/quarn.h"
#include "folvex/testing/testing.h"

namespace {

TEST(BuiltInFaces, AreTheFolderFilesBytes) {
  const std::filesystem::path folder = FOLVEX_FACES_DIR;
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    // The match is on exact spelling, so a name ending in ".Ttf" is not counted. An extension
    // equals at most one entry of the list, so a file is added once.
    const std::string ext = entry.path().extension().string();
    for (const char *font_ext : {".ttf", ".otf", ".ttc", ".TTF", ".OTF", ".TTC"})
      if (entry.is_regular_file() && ext == font_ext)
        names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, and the comparison below goes index by index.
  std::sort(names.begin(), names.end());
  const auto faces = folvex_fonts::quarn::document_faces();
  ASSERT_EQ(faces.size(), names.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(faces[i].file_name, names[i]);
    const auto file = folvex_testing::read_file(folder / names[i]);
    const auto bytes = faces[i].bytes();
    // Must stop the test on a mismatch: this form of std::equal reads bytes.size() elements from
    // file without knowing its end.
    ASSERT_EQ(bytes.size(), file.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin()));
  }
}

}  // namespace
