// Pinned folders: cleaning typed paths, the labels, listing a real folder, the pin rules and the
// background listing's hand-over (run through a captured worker body so its timing is ours).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/time.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>

#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"
#include "folvex/ui/home/folders.h"
#include "folvex/ui/home/home.h"
#include "../support/app_test_support.h"

namespace folvex_ui_tests {
namespace {

namespace fu = folvex_ui::folders_ui;
using folvex_ui::FolvexApp;

// The result is either a cleaned absolute path or nullopt. Blanks around the text go first, then
// trailing slashes and backslashes, so "/a//\" becomes "/a"; a path made of slashes alone is left
// as it is.
TEST(Folders, CleanKeepsOnlyFolderPathsOfThisComputer) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  // The length limit is 4096 bytes with the leading slash counted: 1 + 4095 is kept, 1 + 4096 is
  // refused. The case with a NUL byte passes its length of 4 explicitly, because a plain literal
  // would end at "/a" and be accepted.
  const Case cases[] = {
      {"  /Users/me/Scans/  ", "/Users/me/Scans"},
      {"/", "/"},
      {"///", "///"},
      {"/a//\\", "/a"},
      {"\u2003/tmp/x\u00A0", "/tmp/x"},  // Unicode blanks trimmed too
      {"/srv/c:/", "/srv/c:/"},           // separators after ":" stay
      {"C:\\", std::nullopt},
      {"Scans", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {std::string("/a\0b", 4), std::nullopt},
      {"/" + std::string(4095, 'a'), "/" + std::string(4095, 'a')},
      {"/" + std::string(4096, 'a'), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fu::clean(c.in), c.out) << c.in.substr(0, 40);
}

TEST(Folders, NamesAndLocationLabels) {
  // The name is the last component. Where there is no ordinary one, as in "/" or "/a/..", the
  // whole path stands in, so a label is not empty. Bytes that aren't UTF-8 become U+FFFD.
  EXPECT_EQ(fu::folder_name("/Users/me/Scans"), "Scans");
  EXPECT_EQ(fu::folder_name("/"), "/");
  EXPECT_EQ(fu::folder_name("/a/.."), "/a/..");
  EXPECT_EQ(fu::folder_name("/a/b\xff"), "b\uFFFD");

  struct Case {
    std::string path, label;
  };
  const Case with_home[] = {
      {"/Users/me/Scans", "~"},
      {"/Users/me/Documents/Work/Scans", "Documents \u203A Work"},
      {"/Users/me/Library/Mobile Documents/com~apple~CloudDocs/Scans", "iCloud Drive"},
      {"/Users/me/Library/CloudStorage/GoogleDrive-me/Work/Scans", "Google Drive \u00B7 me \u203A Work"},
      {"/Users/me/Library/Caches/x/y", "Library \u203A Caches \u203A x"},
      {"/Volumes/Disk/Scans", "/Volumes/Disk"},
      {"/Users/meme/Scans", "/Users/meme"},  // a component-wise prefix, not a text prefix
      {"/", "/"},
  };
  // The home folder is passed in, so the labels don't depend on who runs the test. For
  // "/Users/me/Documents/Work/Scans" the home prefix and the folder's own name drop out, and
  // "Documents" and "Work" are joined; with nothing left between them the label is "~".
  for (const auto& c : with_home) EXPECT_EQ(fu::location_in(c.path, "/Users/me"), c.label) << c.path;
  // Without a known home folder the label is the plain parent path.
  EXPECT_EQ(fu::location_in("/Users/me/Scans", std::nullopt), "/Users/me");

  // Here path holds the name of a drive's folder, split at the first dash into provider and
  // account. An empty account leaves the provider alone, and a name without a known provider is
  // shown unchanged. An account of 32 characters fits; one of 33 is cut to 31 plus the ellipsis,
  // which makes 32 again.
  const Case drives[] = {
      {"GoogleDrive-me", "Google Drive \u00B7 me"},
      {"OneDrive-Home", "OneDrive \u00B7 Home"},
      {"OneDrive-SharedLibraries-Acme", "SharePoint \u00B7 Acme"},
      {"OneDrive-Acme-Team", "OneDrive \u00B7 Acme"},
      {"MyCloud", "MyCloud"},
      {"Dropbox-", "Dropbox"},
      {"Box-" + std::string(32, 'a'), "Box \u00B7 " + std::string(32, 'a')},
      {"Box-" + std::string(33, 'a'), "Box \u00B7 " + std::string(31, 'a') + "\u2026"},
  };
  for (const auto& c : drives) EXPECT_EQ(fu::cloud_drive(c.path), c.label) << c.path;
}

void touch(const std::filesystem::path& p, std::int64_t seconds, long nanos = 0,
           std::size_t bytes = 10) {
  // The temporary stream closes at the end of this statement, so the data is written before the
  // times are set below. A later write would replace the modification time with the current one.
  std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
  const timespec times[2] = {{static_cast<time_t>(seconds), nanos}, {static_cast<time_t>(seconds), nanos}};
  // A failed ASSERT leaves just this helper, not the test that called it, and it needs a function
  // returning void.
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

std::vector<std::string> names_of(const fu::FolderListing& l) {
  std::vector<std::string> out;
  for (const auto& f : l.files) out.push_back(f.name);
  return out;
}

TEST(Folders, ListingReadsOneLevelOfPdfFilesNewestFirst) {
  folvex_testing::TempDir dir;
  touch(dir / "a.PDF", 1000);
  touch(dir / "b.pdf", 3000, 0, 2048);
  // The entries that must be skipped carry the time 5000, newer than the three expected files, so
  // one let in by mistake would show up at the front of the list.
  touch(dir / ".hidden.pdf", 5000);
  touch(dir / "c.pdf.txt", 5000);
  touch(dir / ".pdf", 5000);
  std::filesystem::create_directory(dir / "d.pdf");
  touch(dir / "d.pdf" / "inner.pdf", 5000);
  touch(dir / "target.bin", 2000);
  // The link's own name decides whether it counts as a PDF, while its target must be an existing
  // regular file: target.bin qualifies through e.pdf. The next two links can't be resolved, one
  // for lack of a target and one because it points to itself, and they must be skipped without
  // failing the whole listing.
  std::filesystem::create_symlink(dir / "target.bin", dir / "e.pdf");
  std::filesystem::create_symlink(dir / "missing", dir / "dangling.pdf");
  std::filesystem::create_symlink(dir / "loop.pdf", dir / "loop.pdf");
  const auto listing = fu::list(dir.path().string());
  EXPECT_FALSE(listing.unreadable);
  EXPECT_EQ(listing.path, dir.path().string());
  EXPECT_EQ(names_of(listing), (std::vector<std::string>{"b.pdf", "e.pdf", "a.PDF"}));
  EXPECT_EQ(listing.total, 3u);
  ASSERT_EQ(listing.files.size(), 3u);
  EXPECT_EQ(listing.files[0].size, 2048u);
  EXPECT_EQ(listing.files[0].path, (dir / "b.pdf").string());
  EXPECT_EQ(listing.files[0].modified, (fu::FileTime{3000, 0}));
  EXPECT_EQ(listing.files[1].modified, (fu::FileTime{2000, 0}));  // the link's target's time
}

TEST(Folders, ListingOrdersEqualTimesByNameAndKeepsTheNewestHundred) {
  folvex_testing::TempDir dir;
  touch(dir / "a.pdf", 7000, 5);
  // Equal times fall back to a comparison that respects case: "B" sorts before "a" as a byte,
  // though not in the alphabet.
  touch(dir / "B.pdf", 7000, 5);
  touch(dir / "c.pdf", 7000, 9);  // newer by nanoseconds
  auto listing = fu::list(dir.path().string());
  EXPECT_EQ(names_of(listing), (std::vector<std::string>{"c.pdf", "B.pdf", "a.pdf"}));

  folvex_testing::TempDir many;
  // Times rise with the number, so f149 is the newest and the hundredth from the top is f50 (149 -
  // 99). The total still counts the files beyond the hundred that are kept.
  for (int i = 0; i < 150; ++i) touch(many / ("f" + std::to_string(i) + ".pdf"), 10000 + i);
  listing = fu::list(many.path().string());
  EXPECT_EQ(listing.total, 150u);
  ASSERT_EQ(listing.files.size(), 100u);
  EXPECT_EQ(listing.files.front().name, "f149.pdf");
  EXPECT_EQ(listing.files.back().name, "f50.pdf");

  // A folder that can't be opened is reported through the flag with an empty listing, not by an
  // exception.
  const auto gone = fu::list((dir / "no-such-folder").string());
  EXPECT_TRUE(gone.unreadable);
  EXPECT_EQ(gone.total, 0u);
  EXPECT_TRUE(gone.files.empty());
}

TEST(Folders, ListingExaminesAtMostTwentyThousandEntries) {
  folvex_testing::TempDir dir;
  for (int i = 0; i < 20050; ++i) {
    // The descriptor is closed at once, as keeping thousands open would run into the process
    // limit.
    const int fd = ::open((dir / ("p" + std::to_string(i) + ".pdf")).c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  const auto listing = fu::list(dir.path().string());
  // Each entry is a PDF, so the total equals the number examined: it stops at 20000, and the last
  // 50 are not counted. For very large folders the total is therefore a lower bound.
  EXPECT_EQ(listing.total, 20000u);
  EXPECT_EQ(listing.files.size(), 100u);
}

TEST(Folders, PinRulesAndTheirMessages) {
  auto app = FolvexApp::make();
  app.pin_folder("  /Users/me/Scans/  ");
  EXPECT_EQ(app.pinned.folders, std::vector<std::string>{"/Users/me/Scans"});
  EXPECT_TRUE(app.pinned.dirty);
  EXPECT_EQ(toast_text(app), "Pinned Scans to Home");
  // The path is cleaned before it is compared, so the trailing slash doesn't make it a second
  // folder.
  app.pin_folder("/Users/me/Scans/");
  EXPECT_EQ(toast_text(app), "Scans is already pinned to Home");
  for (const char* bad : {"C:\\", "Scans", ""}) {
    app.pin_folder(bad);
    EXPECT_EQ(toast_text(app), "Choose a folder on this computer to pin") << bad;
  }
  // Seven more on top of Scans make eight, the limit.
  for (int i = 1; i < 8; ++i) app.pin_folder("/f" + std::to_string(i));
  ASSERT_EQ(app.pinned.folders.size(), 8u);
  app.pin_folder("/f9");
  EXPECT_EQ(toast_text(app), "You can pin up to 8 folders. Unpin one first.");
  app.pin_folder("/f3");  // the repeat test comes first
  EXPECT_EQ(toast_text(app), "f3 is already pinned to Home");
  EXPECT_EQ(app.pinned.folders.size(), 8u);

  app.pinned.listings = {{"/f3", {}, 0, false}, {"/f4", {}, 0, false}};
  // The repeated entry checks that unpinning removes each occurrence, not just the first.
  app.pinned.expanded = {"/f3", "/f3"};
  // The toast and the dirty mark are cleared so that the checks below see what unpinning itself
  // does: it shows no message and asks for no new listing, as the remaining listings are still
  // valid.
  app.toast.reset();
  app.pinned.dirty = false;
  app.unpin_folder("/f3");
  EXPECT_EQ(app.pinned.folders.size(), 7u);
  EXPECT_EQ(app.pinned.listings.size(), 1u);
  EXPECT_TRUE(app.pinned.expanded.empty());
  EXPECT_FALSE(app.toast);
  EXPECT_FALSE(app.pinned.dirty);
}

TEST(Folders, SettingsRestoreCleansSkipsRepeatsAndStopsAtEight) {
  auto app = FolvexApp::make();
  app.pinned.listings = {{"/old", {}, 0, false}};
  app.pinned.expanded = {"/old"};
  // "/a/" is cleaned to "/a", which makes the second entry a repeat; 3, the empty text and the
  // drive path are dropped. Skipped entries don't use up places, so "/b" to "/h" fill the other
  // seven and "/i" and "/j" fall off.
  app.restore(R"({"pinned_folders": ["/a/", "/a", 3, "", "C:\\", "/b", "/c", "/d", "/e", "/f",
                                     "/g", "/h", "/i", "/j"]})");
  EXPECT_EQ(app.pinned.folders,
            (std::vector<std::string>{"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h"}));
  EXPECT_TRUE(app.pinned.listings.empty());
  EXPECT_TRUE(app.pinned.expanded.empty());
  EXPECT_TRUE(app.pinned.dirty);
  // A value of the wrong type is ignored and leaves the current pins alone, rather than clearing
  // them.
  app.restore(R"({"pinned_folders": "not a list"})");
  EXPECT_EQ(app.pinned.folders.size(), 8u);
}

// A state whose listing worker is captured, to be run (or not) when the test says.
struct CapturedWorker {
  // Bodies stay here in the order they were started; calling one runs that listing on the test's
  // own thread.
  std::vector<std::function<void()>> bodies;
  bool refuse = false;
  void attach(FolvexApp& app) {
    // The lambda holds this, so the CapturedWorker must stay in place for as long as the app may
    // start listings. Returning false tells the app that no worker could be started.
    app.folder_thread_starter = [this](std::function<void()> body) {
      if (refuse) return false;
      bodies.push_back(std::move(body));
      return true;
    };
  }
};

TEST(Folders, RefreshStartsListingsWhenDueAndHandsResultsOver) {
  folvex_testing::TempDir dir;
  touch(dir / "one.pdf", 100);
  auto app = FolvexApp::make();
  CapturedWorker worker;
  worker.attach(app);
  // The argument is the current time in seconds; passing it in lets the test step through the
  // intervals without waiting.
  app.refresh_pinned(1);
  EXPECT_TRUE(worker.bodies.empty());  // nothing pinned
  app.pin_folder(dir.path().string());
  app.pin_folder((dir / "gone").string());
  app.refresh_pinned(1);
  ASSERT_EQ(worker.bodies.size(), 1u);
  EXPECT_TRUE(app.pinned.pending);
  app.refresh_pinned(2);
  EXPECT_EQ(worker.bodies.size(), 1u);  // one at a time
  // Running the body just leaves the result in the shared slot. The listings change at the next
  // refresh, which takes the result over.
  worker.bodies[0]();
  app.refresh_pinned(3);
  EXPECT_FALSE(app.pinned.pending);
  ASSERT_EQ(app.pinned.listings.size(), 2u);
  EXPECT_EQ(app.pinned.listings[0].files.size(), 1u);
  EXPECT_TRUE(app.pinned.listings[1].unreadable);
  // The interval runs from the start at 1, not from the hand-over at 3: 5.9 - 1 is 4.9 and too
  // early, 6.1 - 1 is 5.1 and due.
  app.refresh_pinned(5.9);
  EXPECT_EQ(worker.bodies.size(), 1u);  // under 5 s since the last start
  app.refresh_pinned(6.1);
  EXPECT_EQ(worker.bodies.size(), 2u);
  worker.bodies[1]();
  app.refresh_pinned(6.2);
  app.refresh_pinned(0.5);  // a clock that went backwards starts one at once
  EXPECT_EQ(worker.bodies.size(), 3u);
}

TEST(Folders, UnpinnedDuringAListingStaysGone) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  CapturedWorker worker;
  worker.attach(app);
  app.pin_folder((dir / "x").string());
  app.pin_folder((dir / "y").string());
  app.refresh_pinned(1);
  ASSERT_EQ(worker.bodies.size(), 1u);
  // The running listing was started with both folders, so its result still contains x. The
  // hand-over has to compare it with the current pins, or the unpinned folder would come back.
  app.unpin_folder((dir / "x").string());
  worker.bodies[0]();
  app.refresh_pinned(2);
  ASSERT_EQ(app.pinned.listings.size(), 1u);
  EXPECT_EQ(app.pinned.listings[0].path, (dir / "y").string());
}

TEST(Folders, AWorkerThatEndsWithoutResultOrCannotStartIsForgotten) {
  auto app = FolvexApp::make();
  CapturedWorker worker;
  worker.attach(app);
  app.pin_folder("/nowhere");
  app.refresh_pinned(1);
  ASSERT_TRUE(app.pinned.pending);
  // Destroying the body plays a worker that ended early. The next refresh must notice this,
  // because a pending listing holds back new ones.
  worker.bodies.clear();  // the body went away without delivering
  app.refresh_pinned(1.5);
  EXPECT_FALSE(app.pinned.pending);
  worker.refuse = true;
  // The dirty mark makes a listing due at 2, just one second after the last start, so the refused
  // start is really attempted.
  app.pinned.dirty = true;
  app.refresh_pinned(2);
  EXPECT_FALSE(app.pinned.pending);
  EXPECT_TRUE(app.pinned.listings.empty());
}

TEST(Folders, AListingStuckOnOneFolderIsAbandonedAfterThirtySeconds) {
  folvex_testing::TempDir dir;
  touch(dir / "one.pdf", 100);
  auto app = FolvexApp::make();
  CapturedWorker worker;
  worker.attach(app);
  app.pin_folder(dir.path().string());
  app.pin_folder("/stuck/mount");
  app.refresh_pinned(10);
  ASSERT_EQ(worker.bodies.size(), 1u);
  // The worker is inside its second folder and never comes back from it.
  {
    std::lock_guard lock(app.pinned.pending->mutex);
    // current is the index of the folder being read, counted from 0, and tells the app which one
    // to blame. The worker shares this slot, hence the lock.
    app.pinned.pending->current = 1;
  }
  // This second handle is needed after the app has dropped its own: to tell the new slot from the
  // old one, and to deliver a late result into the old one.
  auto stuck_slot = app.pinned.pending;
  // Started at 10, the listing has run for 29 seconds here and for 31 at the next refresh, on
  // either side of the limit.
  app.refresh_pinned(39);
  EXPECT_TRUE(app.pinned.pending);
  app.refresh_pinned(41);
  // Abandoned: the stuck folder shows as unavailable and a new listing has started.
  ASSERT_EQ(app.pinned.listings.size(), 1u);
  EXPECT_EQ(app.pinned.listings[0].path, "/stuck/mount");
  EXPECT_TRUE(app.pinned.listings[0].unreadable);
  EXPECT_EQ(worker.bodies.size(), 2u);
  EXPECT_NE(app.pinned.pending, stuck_slot);
  // The late result of the abandoned worker is never read.
  {
    std::lock_guard lock(stuck_slot->mutex);
    // The late result claims the folder is readable. It lands in the old slot, which the app no
    // longer looks at.
    stuck_slot->result = std::vector<fu::FolderListing>{{"/stuck/mount", {}, 0, false}};
  }
  worker.bodies[1]();
  app.refresh_pinned(42);
  ASSERT_EQ(app.pinned.listings.size(), 2u);
  EXPECT_EQ(app.pinned.listings[0].files.size(), 1u);
}

TEST(Folders, TheRealWorkerDeliversAndAsksForAFrame) {
  folvex_testing::TempDir dir;
  touch(dir / "one.pdf", 100);
  auto app = FolvexApp::make();
  // The wake callback may run on the worker's thread, so the counter is atomic.
  std::atomic<int> wakes = 0;
  app.wake = [&] { ++wakes; };
  app.pin_folder(dir.path().string());
  app.refresh_pinned(1);
  for (int i = 0; i < 500 && app.pinned.pending; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The time stays at 1, so the five-second interval can't pass and no second listing adds a
    // wake. The loop gives up after about 500 * 5 ms = 2.5 seconds.
    app.refresh_pinned(1);
  }
  EXPECT_FALSE(app.pinned.pending);
  ASSERT_EQ(app.pinned.listings.size(), 1u);
  EXPECT_EQ(app.pinned.listings[0].files.size(), 1u);
  EXPECT_EQ(wakes.load(), 1);
}

TEST(Home, SizeTexts) {
  struct Case {
    std::uint64_t bytes;
    std::string text;
  };
  // Units step by 1024 and end at MB, so 5 * 1024 MB reads "5120.0 MB". The unit is chosen before
  // rounding: 1048575 is one byte short of a megabyte and shows as "1024.0 KB".
  const Case cases[] = {
      {0, "0 bytes"},          {1023, "1023 bytes"},        {1024, "1.0 KB"},
      {1536, "1.5 KB"},        {1048575, "1024.0 KB"},      {1048576, "1.0 MB"},
      {1572864, "1.5 MB"},     {5368709120ull, "5120.0 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(folvex_ui::home::size_text(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace folvex_ui_tests
