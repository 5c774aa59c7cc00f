// Portable mode's markers and its data folder: links, folders named like markers, planted
// links where the probe goes, and the owner-only folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "folvex/testing/testing.h"
#include "folvex/ui/app/portable.h"

namespace {

namespace fs = std::filesystem;
namespace portable = folvex_ui::portable;

TEST(Portable, Markers) {
  folvex_testing::TempDir dir;
  EXPECT_FALSE(portable::find_marker(dir.path()));
  fs::create_directory(dir / "portable.txt");  // a folder is no marker
  EXPECT_FALSE(portable::find_marker(dir.path()));
  folvex_testing::write_file(dir / "target", "");
  fs::create_symlink(dir / "target", dir / "Folvex.portable");  // a link to a file is one
  EXPECT_EQ(portable::find_marker(dir.path()), dir / "Folvex.portable");
  fs::remove(dir / "portable.txt");
  folvex_testing::write_file(dir / "portable.txt", "");
  EXPECT_EQ(portable::find_marker(dir.path()), dir / "portable.txt") << "looked for first";
  EXPECT_FALSE(portable::resolve(std::nullopt).data_folder);
}

TEST(Portable, DataFolderIsPrivateAndTheProbeFollowsNoLink) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "portable.txt", "");
  const mode_t old_mask = ::umask(0);
  auto state = portable::resolve(dir.path());
  ::umask(old_mask);
  ASSERT_TRUE(state.data_folder);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "FolvexData").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(dir / "FolvexData")) << "no probe file remains";
  // A planted link named like the old probe is not followed and not written through.
  fs::create_symlink(dir / "victim", dir / "FolvexData" / ".write-test");
  ASSERT_TRUE(portable::resolve(dir.path()).data_folder);
  EXPECT_FALSE(fs::exists(dir / "victim"));
}

TEST(Portable, UnwritableFolderNamesMarkerFolderAndError) {
  // A file where the data folder should be cannot be written into, even by root.
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "portable.txt", "");
  folvex_testing::write_file(dir / "Folvex.portable", "");
  folvex_testing::write_file(dir / "FolvexData", "");
  auto state = portable::resolve(dir.path());
  EXPECT_FALSE(state.data_folder);
  ASSERT_TRUE(state.unwritable);
  EXPECT_EQ(state.unwritable->message(),
            "portable mode is off: " + (dir / "portable.txt").string() + " was found, but " +
                (dir / "FolvexData").string() +
                " can't be written (Not a directory); settings are kept in the user folder "
                "instead");
}

}  // namespace
