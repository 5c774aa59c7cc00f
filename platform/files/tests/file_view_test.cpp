// Viewing a file's bytes where the system keeps them: the bytes are the file's, a view moved
// keeps them, and a file that cannot be viewed says why.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

#include "folvex/platform/file_view.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_platform::files::FileView;

std::string text_of(const FileView &view) {
  const auto bytes = view.bytes();
  return {bytes.begin(), bytes.end()};
}

TEST(FileViewTest, ViewsTheWholeFile) {
  folvex_testing::TempDir dir;
  // Empty, shorter than a page, and across many pages with a partial last one.
  std::string long_text;
  for (int i = 0; long_text.size() < (std::size_t{1} << 20) + 3; ++i)
    long_text.append(std::to_string(i)).push_back(' ');
  for (const std::string &text : {std::string(), std::string("%PDF-1.7\n\0\xff", 11), long_text}) {
    SCOPED_TRACE(text.size());
    folvex_testing::write_file(dir / "file", text);
    auto view = FileView::open((dir / "file").string());
    ASSERT_TRUE(view.has_value()) << view.error().message();
    EXPECT_EQ(view->bytes().size(), text.size());
    EXPECT_EQ(text_of(*view), text);
  }
}

TEST(FileViewTest, AMovedViewKeepsTheBytesAfterTheFileIsGone) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "file", "kept bytes");
  auto view = FileView::open((dir / "file").string());
  ASSERT_TRUE(view.has_value()) << view.error().message();
  FileView moved = std::move(*view);
  std::filesystem::remove(dir / "file");
  EXPECT_TRUE(view->bytes().empty());
  EXPECT_EQ(text_of(moved), "kept bytes");
  FileView assigned;
  assigned = std::move(moved);
  EXPECT_EQ(text_of(assigned), "kept bytes");
}

TEST(FileViewTest, WhatCannotBeViewedSaysWhy) {
  folvex_testing::TempDir dir;
  struct Case {
    std::filesystem::path path;
    int code;
  };
  for (const Case &c : {Case{dir / "missing.pdf", ENOENT}, Case{dir.path(), EINVAL}}) {
    SCOPED_TRACE(c.path.string());
    auto view = FileView::open(c.path.string());
    ASSERT_FALSE(view.has_value());
    EXPECT_EQ(view.error().code, c.code);
    EXPECT_NE(view.error().message().find(c.path.string()), std::string::npos)
        << view.error().message();
  }
}

}  // namespace
