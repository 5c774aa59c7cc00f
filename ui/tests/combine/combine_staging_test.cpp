// Staging through the tab's job: assessing real files, walking a folder tree (bind mounts
// included), the staging call applied whole, and combining into "Combined.pdf" checked by qpdf;
// a result that cannot be opened keeps the staging.
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <fstream>
#include <stdexcept>

#include "combine/stage_job.h"
#include "folvex/engine/session.h"
#include "folvex/ui/combine/page.h"
#include "folvex/ui/combine/staging.h"
#include "../support/app_test_support.h"

namespace {

using namespace folvex_ui::combine_ui;
using folvex_ui::FolvexApp;
using folvex_ui_tests::corpus_file;
using folvex_ui_tests::toast_text;

// Reads the whole file in binary mode into one shared, constant buffer that several inputs can
// hold at once. A path that can't be opened gives an empty buffer instead of an error, so a
// mistyped corpus name shows up only later, when the bytes are assessed.
folvex_cos::bytes::SharedBuffer bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  folvex_cos::bytes::Buffer data((std::istreambuf_iterator<char>(in)), {});
  return std::make_shared<const folvex_cos::bytes::Buffer>(std::move(data));
}

// Calls assess directly, with no app or job between, and checks the access, the problem and the
// warnings it reports for the same files with and without a password.
TEST(CombineStaging, AssessingTellsWhatEachFileNeeds) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto restricted = dir / "restricted.pdf";
  // The empty user password lets this file open without asking, while "master" is the owner
  // password that lifts the limits. One file thus serves two cases below: Restricted with no
  // password, Open with "master".
  const auto run = folvex_testing::run_tool(
      {"qpdf", "--encrypt", "", "master", "256", "--modify=none", "--assemble=n", "--",
       corpus_file("minimal-1.pdf").string(), restricted.string()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  struct Case {
    std::filesystem::path file;
    std::optional<std::string> password;
    Access access;
    std::optional<std::string> problem;
    std::optional<std::string> first_warning;
  };
  // A case without a first warning expects no warnings whatever. A case with one checks just the
  // front of the list, so further warnings may follow it.
  const std::vector<Case> cases = {
      {corpus_file("enc-XI-R6,V5,U=view,O=master.pdf"), std::nullopt, Access::Locked,
       "Password-protected", std::nullopt},
      {corpus_file("enc-XI-R6,V5,U=view,O=master.pdf"), "view", Access::Open, std::nullopt,
       "Unlocked: the combined file won't be password-protected"},
      {corpus_file("V4-aes.pdf"), std::nullopt, Access::Open, std::nullopt,
       "Protected: the combined file won't keep its security settings"},
      {restricted, std::nullopt, Access::Restricted,
       "Its security settings don't allow copying pages", std::nullopt},
      {restricted, "master", Access::Open, std::nullopt,
       "Unlocked: the combined file won't be password-protected"},
      {corpus_file("minimal-1.pdf"), std::nullopt, Access::Open, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string() + " " + c.password.value_or("-"));
    const auto got = assess(bytes_of(c.file), c.password);
    // A wrong password arrives as an error that may carry no text, hence the fallback; other
    // errors bring their own wording.
    ASSERT_TRUE(got.has_value()) << got.error().text.value_or("wrong password");
    EXPECT_EQ(got->access, c.access);
    EXPECT_EQ(got->problem, c.problem);
    if (c.first_warning) {
      ASSERT_FALSE(got->warnings.empty());
      EXPECT_EQ(got->warnings.front(), *c.first_warning);
    } else {
      EXPECT_TRUE(got->warnings.empty());
    }
    // A locked file's pages are counted only when its page tree reads without the password.
    if (c.access != Access::Locked) EXPECT_GE(got->pages, 1u);
  }
  // Giving no password is a successful assessment with Access::Locked, as in the first case;
  // giving a wrong one is an error. Callers tell the two apart through wrong_password().
  const auto wrong = assess(bytes_of(corpus_file("enc-XI-R6,V5,U=view,O=master.pdf")), "nope");
  ASSERT_FALSE(wrong.has_value());
  EXPECT_TRUE(wrong.error().wrong_password());
}

// Builds one tree that holds names to take, names to leave and entries that only look like files,
// then compares the whole list the walk returns, so both a missing and an extra path fail the
// test.
TEST(CombineStaging, AFolderWalkTakesCombinableRegularFilesOnce) {
  folvex_testing::TempDir dir;
  const auto root = dir.path();
  // One byte is enough content: the walk goes by name and file type, and none of these files is a
  // real PDF or picture.
  const auto touch = [&](const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  };
  // A hidden folder is not entered, yet the hidden file .notes.pdf is taken. SCAN.TIF shows that
  // case doesn't matter, .pdf is a bare name without an extension, and a.pdf.zip counts by its
  // last extension.
  touch(root / ".git" / "inside.pdf");
  touch(root / ".notes.pdf");
  touch(root / "SCAN.TIF");
  touch(root / ".pdf");
  touch(root / "a.pdf.zip");
  touch(root / "a" / "9.pdf");
  touch(root / "a" / "10.pdf");
  touch(root / "b" / "1.pdf");
  std::filesystem::path deep = root;
  // Goes one level deeper than the walk does: at16.pdf, sixteen folders down, is expected below,
  // and at17.pdf is not.
  for (int depth = 1; depth <= 17; ++depth) {
    deep /= "d";
    touch(deep / ("at" + std::to_string(depth) + ".pdf"));
  }
  // The link back to the root would make the walk list the tree again if it were followed. The two
  // links after it carry a .pdf name but lead to a device and to nothing, so neither is a regular
  // file.
  std::filesystem::create_directory_symlink(root, root / "loop");
  std::filesystem::create_symlink("/dev/zero", root / "zero.pdf");
  std::filesystem::create_symlink(root / "missing.pdf", root / "dangling.pdf");
  // A pipe has no writer here, so opening it for reading would block. The walk has to tell it from
  // a regular file by its type, not by opening it.
  ASSERT_EQ(::mkfifo((root / "x.pdf").c_str(), 0600), 0);
  const auto files = combinable_in(root, true);
  std::vector<std::string> relative;
  // Paths are made relative so that the temporary folder's own name plays no part in the
  // comparison.
  for (const auto& p : files.paths) relative.push_back(p.lexically_relative(root).string());
  // Written in any order and sorted below by the natural comparison, under which a/9.pdf comes
  // before a/10.pdf although plain text order would swap them.
  std::vector<std::string> want = {".notes.pdf", "a/9.pdf", "a/10.pdf", "b/1.pdf"};
  std::string d;
  for (int depth = 1; depth <= 16; ++depth) {
    d += "d/";
    want.push_back(d + "at" + std::to_string(depth) + ".pdf");
  }
  want.push_back("SCAN.TIF");
  std::ranges::stable_sort(want, [](const std::string& a, const std::string& b) {
    return natural(a, b) < 0;
  });
  EXPECT_EQ(relative, want);
  EXPECT_FALSE(files.cut_short);
  // Without subfolders only the chosen folder's own files.
  EXPECT_EQ(combinable_in(root, false).paths.size(), 2u);
}

// A bind mount of a parent, or a second mount of a sibling, shows the walk a folder it has listed
// already under a new path; only its device and inode tell. The mounts are made in a mount
// namespace of the walk's own (unshare), so the machine's mounts are never touched.
TEST(CombineStaging, AFolderMountedAgainBelowItselfIsListedOnce) {
  if (!folvex_testing::require_tool("unshare")) return;
  folvex_testing::TempDir dir;
  const auto root = dir.path();
  // Some machines make the namespace but refuse mounts in it: a trial mount tells.
  if (folvex_testing::run_tool({"unshare", "-rm", "mount", "--bind", root.string(), root.string()})
          .exit_code != 0)
    GTEST_SKIP() << "no folder can be bind-mounted in a mount namespace here";
  const auto touch = [&](const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  };
  touch(root / "top.pdf");
  touch(root / "a" / "9.pdf");
  touch(root / "b" / "1.pdf");
  // Mount points must exist before anything is mounted on them: a/up will show the root again and
  // c/twin will show b.
  std::filesystem::create_directories(root / "a" / "up");
  std::filesystem::create_directories(root / "c" / "twin");
  // In the script, "sh" fills $0, the root is $1 and the walking program is $2. Joining with &&
  // makes a failed mount fail the run, and exec puts the program in the shell's place, inside the
  // same namespace, so the exit code checked below is its own.
  const auto run = folvex_testing::run_tool(
      {"unshare", "-rm", "sh", "-c",
       R"(mount --bind "$1" "$1/a/up" && mount --bind "$1/b" "$1/c/twin" && exec "$2" "$1")",
       "sh", root.string(), FOLVEX_FOLDER_WALK_CHILD},
      true);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // b is listed under whichever of its two paths the directory order gives first.
  const std::string through_b = "a/9.pdf\nb/1.pdf\ntop.pdf\n";
  // Either way 1.pdf appears once, and top.pdf and a/9.pdf appear only under their first paths,
  // never again below a/up.
  const std::string through_twin = "a/9.pdf\nc/twin/1.pdf\ntop.pdf\n";
  EXPECT_TRUE(run.output == through_b || run.output == through_twin) << run.output;
}

// Checks that sorting comes before cutting: with 2000 files and a limit of 1000, the list must end
// at 1000.pdf. Cutting first would leave the choice to the order in which the directory gives its
// entries.
TEST(CombineStaging, OfMoreThanAThousandTheFirstInNaturalOrderAreTaken) {
  folvex_testing::TempDir dir;
  // Created from the highest number down, so that a list in creation order would not pass by luck.
  for (int i = 2000; i >= 1; --i) std::ofstream(dir / fmt::format("{:04}.pdf", i)) << "x";
  const auto files = combinable_in(dir.path(), false);
  ASSERT_EQ(files.paths.size(), max_folder_files);
  EXPECT_TRUE(files.cut_short);
  EXPECT_EQ(files.paths.front().filename(), "0001.pdf");
  EXPECT_EQ(files.paths.back().filename(), "1000.pdf");
}

// Follows one call of four paths through the app: the call starts the job, settling waits for it
// and applies its result, and a single undo takes the whole call back.
TEST(CombineStaging, AStagingCallIsAppliedWholeWithOneUndoEntry) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  const auto a = folvex_ui_tests::copy_of_minimal(dir, "a.pdf");
  const auto broken = dir / "broken.pdf";
  std::ofstream(broken) << "this is plain text, not a PDF\n";
  std::ofstream(dir / "photo.png") << "not really a picture";
  // One good file, two that can be read but not used, and one that doesn't exist: three different
  // outcomes in a single call.
  app.stage_combine_paths({a, broken, dir / "photo.png", dir / "missing.pdf"});
  EXPECT_TRUE(app.combine_active());
  EXPECT_TRUE(app.combine_busy());
  app.combine_settle();
  // The two unusable files still get rows, each with its problem, while missing.pdf gets no row
  // and is reported by the toast alone.
  ASSERT_EQ(app.combine_files.size(), 3u);
  EXPECT_EQ(app.combine_files[0].name, "a.pdf");
  EXPECT_FALSE(app.combine_files[0].problem);
  ASSERT_TRUE(app.combine_files[1].problem);
  EXPECT_EQ(app.combine_files[1].problem, "Can't be read: not a PDF file (no %PDF- header)");
  EXPECT_EQ(app.combine_files[2].problem,
            "Can't be read: couldn't use photo.png: this file type can't be converted; use a PDF, "
            "an image or a .txt file");
  EXPECT_EQ(app.combine.undo.size(), 1u);
  EXPECT_TRUE(toast_text(app).starts_with("Couldn't read missing.pdf: ")) << toast_text(app);
  // A freshly staged file is its own origin. The two ids part when a row is copied as a further
  // piece of the same input, since the piece needs an id of its own.
  EXPECT_EQ(app.combine_files[0].id, app.combine_files[0].origin);
  EXPECT_NE(app.combine_files[0].id, app.combine_files[1].id);
  // True steps back and false steps forward. The one undo entry holds the empty list from before
  // the call.
  app.combine_history_step(true);
  EXPECT_TRUE(app.combine_files.empty());
}

// Takes a picture the whole way: it is converted while staging, joined with a PDF and then
// measured as a page of the opened result.
TEST(CombineStaging, APictureIsStagedAndCombinedAsAPage) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  const auto a = folvex_ui_tests::copy_of_minimal(dir, "a.pdf");
  // A real picture is made here, because the staging test above shows that a .png with other
  // content ends up as a row with a problem.
  ASSERT_EQ(folvex_testing::run_tool({"convert", "-size", "30x20", "xc:red",
                                      (dir / "photo.png").string()}, true).exit_code, 0);
  app.stage_combine_paths({a, dir / "photo.png"});
  app.combine_settle();
  ASSERT_EQ(app.combine_files.size(), 2u);
  EXPECT_EQ(app.combine_files[1].name, "photo.png");
  EXPECT_FALSE(app.combine_files[1].problem) << *app.combine_files[1].problem;
  // Combining also runs through the job, so the view exists only after settling.
  app.combine_staged();
  app.combine_settle();
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  EXPECT_EQ(toast_text(app), "Combined 2 files");
  // The view holds just the document's id; the page sizes are in the session's record.
  const auto *record = app.session.find(app.views[0].doc);
  ASSERT_NE(record, nullptr);
  // The minimal file's page, then the picture's 30 × 20 point page.
  ASSERT_EQ(record->info.pages.size(), 2u);
  // One point per pixel: 30 × 20 pixels become a page of 30 × 20 points.
  EXPECT_FLOAT_EQ(record->info.pages[1].view_width, 30);
  EXPECT_FLOAT_EQ(record->info.pages[1].view_height, 20);
}

TEST(CombineStaging, ClosingTheTabDropsWhatTheJobWasDoing) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  app.stage_combine_paths({folvex_ui_tests::copy_of_minimal(dir, "a.pdf")});
  // The tab is closed without settling first, so the staging has not been applied yet. Settling
  // afterwards gives late results their chance to land, and the list must still be empty.
  app.close_combine_tab();
  app.combine_settle();
  EXPECT_TRUE(app.combine_files.empty());
}

// Stages one.pdf (two pages, its second taken) and two.pdf (one page): a two-page result.
bool stage_second_page_and_two(FolvexApp& app, const folvex_testing::TempDir& dir) {
  app.stage_combine_paths(
      {folvex_ui_tests::pages_file(dir, "one.pdf", {{200, 300}, {200, 300}}),
       folvex_ui_tests::pages_file(dir, "two.pdf", {{300, 200}})});
  app.combine_settle();
  // Returns a bool because ASSERT macros work only in functions that return void; the calling test
  // asserts on the result.
  if (app.combine_files.size() != 2) return false;
  // Pages are counted from 1, so "2" leaves out the first page of one.pdf. The text is set
  // directly on the row and so adds no undo entry.
  app.combine_files[0].range = "2";
  return true;
}

// Checks the result twice: through the app's own state, then through qpdf on the saved bytes, so
// that the structure, page count and bookmarks don't rest on this program's own reading.
TEST(CombineStaging, CombiningOpensCombinedPdfWithABookmarkPerFile) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  ASSERT_TRUE(stage_second_page_and_two(app, dir)) << app.combine_files.size();
  app.combine_staged();
  EXPECT_TRUE(app.combine_busy());
  app.combine_settle();
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  EXPECT_EQ(toast_text(app), "Combined 2 files");
  // Success empties the list and closes the tab. The failing case further down has to leave both
  // as they were.
  EXPECT_TRUE(app.combine_files.empty());
  EXPECT_FALSE(app.combine.open);
  const auto* record = app.session.find(app.views[0].doc);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->name, "Combined.pdf");
  EXPECT_TRUE(record->unsaved);
  // The result is still unsaved, so its bytes are fetched from the session and written out here
  // for qpdf to read.
  auto bytes = app.session.save_bytes(record->id);
  ASSERT_TRUE(bytes.has_value());
  const auto out = dir / "out.pdf";
  folvex_testing::write_file(out, **bytes);
  const auto check = folvex_testing::run_tool({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  const auto pages = folvex_testing::run_tool({"qpdf", "--show-npages", out.string()});
  // One page from one.pdf, through its range "2", and one from two.pdf. Only the first character
  // is compared because the output ends with a line break.
  EXPECT_EQ(pages.output.substr(0, 1), "2");
  const auto outlines =
      folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=outlines", out.string()});
  // Bookmarks are titled with the file names without ".pdf".
  EXPECT_NE(outlines.output.find("\"title\": \"one\""), std::string::npos) << outlines.output;
  EXPECT_NE(outlines.output.find("\"title\": \"two\""), std::string::npos);
}

// Throws at one step only, so an opening gets through its other steps undisturbed until it reaches
// the summary.
void crash_while_summarising(folvex_engine::OpenStep step) {
  if (step == folvex_engine::OpenStep::Summarise) throw std::runtime_error("summary crashed");
}

// Holds the hook for one scope. The hook is global: the destructor clears it even if a failed
// ASSERT leaves the test early, as otherwise later openings in the same process would crash too.
// Copying is ruled out because a copy's end would clear the hook while the first object is still
// alive.
struct CrashOpeningsWhileAlive {
  CrashOpeningsWhileAlive() { folvex_engine::set_open_hook_for_testing(&crash_while_summarising); }
  ~CrashOpeningsWhileAlive() { folvex_engine::set_open_hook_for_testing(nullptr); }
  CrashOpeningsWhileAlive(const CrashOpeningsWhileAlive&) = delete;
  CrashOpeningsWhileAlive& operator=(const CrashOpeningsWhileAlive&) = delete;
};

// Makes the opening of a correctly combined result fail, then checks that rows, ranges, undo
// entries and the open tab are unchanged, and that the same staging still combines afterwards.
TEST(CombineStaging, AResultThatCannotBeOpenedLeavesTheStagingAsItWas) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  ASSERT_TRUE(stage_second_page_and_two(app, dir)) << app.combine_files.size();
  const auto undo_before = app.combine.undo.size();
  {
    // The scope must take in the settling as well as the call, since the result is opened only
    // once the job's work is picked up. The hook has to be in place at that moment.
    const CrashOpeningsWhileAlive crash;
    app.combine_staged();
    app.combine_settle();
  }
  // The exception does not escape to the caller: it is caught on the way, and its text ends up in
  // brackets in the toast.
  EXPECT_EQ(toast_text(app),
            "Couldn't open the result: the file is not a readable PDF: reading it failed "
            "unexpectedly (summary crashed)");
  EXPECT_TRUE(app.views.empty());
  EXPECT_TRUE(app.combine.open);
  ASSERT_EQ(app.combine_files.size(), 2u);
  EXPECT_EQ(app.combine_files[0].name, "one.pdf");
  EXPECT_EQ(app.combine_files[0].range, "2");
  EXPECT_EQ(app.combine_files[1].name, "two.pdf");
  EXPECT_EQ(app.combine.undo.size(), undo_before);
  EXPECT_FALSE(app.combine_busy());
  // What was kept combines as before once opening works again.
  app.combine_staged();
  app.combine_settle();
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  EXPECT_EQ(toast_text(app), "Combined 2 files");
  EXPECT_TRUE(app.combine_files.empty());
  const auto* record = app.session.find(app.views[0].doc);
  ASSERT_NE(record, nullptr);
  // Two pages, not three: the range "2" on one.pdf outlived the failed attempt.
  EXPECT_EQ(record->info.pages.size(), 2u);
}

TEST(CombineStaging, WhileTheJobRunsTheNoticeAndTheBlockerSaySo) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  auto& job = app.combine_work();
  // Held before anything is staged; otherwise the job could finish before the notice is read, and
  // the test would depend on timing.
  job.hold_for_tests(true);
  app.stage_combine_paths({folvex_ui_tests::copy_of_minimal(dir, "a.pdf"),
                           folvex_ui_tests::copy_of_minimal(dir, "b.pdf")});
  auto notice = app.combine_notice();
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->text, "Adding files\u2026 0 of 2");
  EXPECT_TRUE(notice->cancellable);
  EXPECT_EQ(job_blocker(app), "Wait until the files are added");
  app.combine_poll();  // takes nothing: nothing is finished
  EXPECT_TRUE(app.combine_files.empty());
  // Released before settling, because settling waits for the job to finish.
  job.hold_for_tests(false);
  app.combine_settle();
  EXPECT_EQ(app.combine_files.size(), 2u);
  EXPECT_FALSE(app.combine_notice());
  EXPECT_FALSE(job_blocker(app));

  // The same hold around combining. Adding files can be cancelled, as the notice above says, but
  // combining can't.
  job.hold_for_tests(true);
  app.combine_staged();
  EXPECT_EQ(job_blocker(app), "Combining 2 files\u2026");
  EXPECT_EQ(app.combine_notice()->text, "Combining 2 files\u2026");
  EXPECT_FALSE(app.combine_notice()->cancellable);
  job.hold_for_tests(false);
  app.combine_settle();
  EXPECT_EQ(toast_text(app), "Combined 2 files");
}

// Stages a.pdf and b.pdf of 1.2 MB each on one worker and waits for them; returns the bytes.
folvex_cos::bytes::SharedBuffer stage_two_large_inputs(StageJob& job) {
  // With one worker the inputs are handled in order, so it is certain that a.pdf gets the memory
  // and b.pdf is the one that may run out.
  job.set_workers(1);
  // Both inputs point to the same buffer, yet each counts with its full size: together 2.4 MB
  // against the job's bound.
  const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(1'200'000, 'x');
  job.stage({StageInput{std::nullopt, Incoming{"a.pdf", {}, {}, bytes}},
             StageInput{std::nullopt, Incoming{"b.pdf", {}, {}, bytes}}});
  job.wait_idle();
  return bytes;
}

// Uses a bare job with a bound of 2 MB: a.pdf brings the total to 1.2 MB and fits, b.pdf would
// bring it to 2.4 MB and is refused.
TEST(CombineStaging, StagedBytesStopAtTheMemoryBound) {
  StageJob job({}, 2'000'000);
  stage_two_large_inputs(job);
  auto result = job.take_staged();
  ASSERT_TRUE(result.has_value());
  // A refused input keeps its place in the result, with a notice instead of a file, so inputs and
  // outcomes still match by position.
  ASSERT_EQ(result->inputs.size(), 2u);
  EXPECT_TRUE(result->inputs[0].file.has_value());
  EXPECT_FALSE(result->inputs[1].file.has_value());
  ASSERT_TRUE(result->inputs[1].notice.has_value());
  // The notice carries its sentence and its values apart, with the names in braces filled in
  // later. Here n is the bound in whole megabytes: 2,000,000 bytes give "2".
  EXPECT_EQ(result->inputs[1].notice->english,
            "Couldn't add {name}: the files to combine would need more than {n} MB of memory");
  EXPECT_EQ(result->inputs[1].notice->values,
            (std::vector<std::pair<std::string, std::string>>{{"name", "b.pdf"}, {"n", "2"}}));
}

TEST(CombineStaging, AFolderOfMoreThanAThousandSaysSoAndAnEmptyOneToo) {
  folvex_testing::TempDir dir;
  std::filesystem::create_directory(dir / "many");
  // The names are not padded, so the order matters: by natural order 1001.pdf is last and is
  // dropped, while by plain text 1000.pdf would come right after 1.pdf.
  for (int i = 1; i <= 1001; ++i) std::ofstream(dir / "many" / fmt::format("{}.pdf", i)) << "x";
  std::filesystem::create_directory(dir / "none");
  std::ofstream(dir / "none" / "notes.doc") << "x";
  auto app = FolvexApp::make();
  // The folder holds only a .doc file, which doesn't count. The toast says so and the tab still
  // shows.
  app.add_folder_to_combine(dir / "none", true);
  app.combine_settle();
  EXPECT_EQ(toast_text(app), "No PDFs, images or text files found in none");
  EXPECT_TRUE(app.combine_active());
  app.add_folder_to_combine(dir / "many", false);
  app.combine_settle();
  EXPECT_EQ(app.combine_files.size(), 1000u);
  EXPECT_EQ(app.combine_files.front().name, "1.pdf");
  EXPECT_EQ(app.combine_files.back().name, "1000.pdf");
  EXPECT_EQ(toast_text(app), "Added the first 1000 files in many");
  // The single entry belongs to the second folder; adding the empty one recorded nothing.
  EXPECT_EQ(app.combine.undo.size(), 1u);
}

TEST(CombineStaging, OpenDocumentsAndSortedListsStageAsTheySay) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  // Nothing given: nothing staged, and the tab shows.
  app.stage_combine_with({});
  EXPECT_TRUE(app.combine_active());
  EXPECT_TRUE(app.combine.undo.empty());
  // A created document has unsaved changes; a name without ".pdf" gets it.
  ASSERT_TRUE(app.open_created("Report", bytes_of(corpus_file("minimal-1.pdf")), ""));
  app.open_path(folvex_ui_tests::copy_of_minimal(dir, "Scan.PDF"));
  ASSERT_EQ(app.views.size(), 2u) << toast_text(app);
  // The numbers are positions among the open views. They are staged in the order given, Scan.PDF
  // before Report, and 7 is passed over because only two views are open.
  app.add_open_documents({1, 0, 7});
  EXPECT_TRUE(app.combine_active());
  app.combine_settle();
  ASSERT_EQ(app.combine_files.size(), 2u);
  EXPECT_EQ(app.combine_files[0].name, "Scan.PDF");
  EXPECT_FALSE(app.combine_files[0].note);
  // Scan.PDF comes from a file and has a modification time; the created Report has no file behind
  // it and so has none.
  EXPECT_TRUE(app.combine_files[0].modified.has_value());
  EXPECT_EQ(app.combine_files[1].name, "Report.pdf");
  EXPECT_EQ(app.combine_files[1].warnings.front(), "Includes unsaved changes");
  EXPECT_FALSE(app.combine_files[1].modified);
  // With a sort active, what is staged joins the sorted order.
  app.combine_sort(SortKey::Name, true);
  app.stage_combine_paths({folvex_ui_tests::copy_of_minimal(dir, "A first.pdf")});
  app.combine_settle();
  ASSERT_EQ(app.combine_files.size(), 3u);
  EXPECT_EQ(app.combine_files[0].name, "A first.pdf");
  EXPECT_EQ(app.combine.sort, (SortState{SortKey::Name, true}));
}

// The ids in list order, so that comparing two results checks the order as well as the rows.
std::vector<std::uint64_t> staged_ids(const FolvexApp& app) {
  std::vector<std::uint64_t> ids;
  for (const auto& f : app.combine_files) ids.push_back(f.id);
  return ids;
}

// Five files under three passwords: "view" opens a and c, "other" would open b and d, "third" only
// e. Each unlock attempt offers one password to the whole selection.
TEST(CombineStaging, OnePasswordUnlocksTheInputsItOpens) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  app.stage_combine_paths({folvex_ui_tests::encrypted_copy(dir, "a.pdf", "view"),
                           folvex_ui_tests::encrypted_copy(dir, "b.pdf", "other"),
                           folvex_ui_tests::encrypted_copy(dir, "c.pdf", "view"),
                           folvex_ui_tests::encrypted_copy(dir, "d.pdf", "other"),
                           folvex_ui_tests::encrypted_copy(dir, "e.pdf", "third")});
  app.combine_settle();
  ASSERT_EQ(app.combine_files.size(), 5u);
  const auto ids = staged_ids(app);
  for (const auto& f : app.combine_files) EXPECT_EQ(f.access, Access::Locked) << f.name;

  // A wrong password changes nothing and says so in the prompt.
  app.combine_ask_password(ids, {10, 10});
  // True means the attempt has started; the outcome is known only after settling. Until then the
  // prompt stays open and is marked as waiting.
  ASSERT_TRUE(app.combine_unlock(ids, "nope"));
  EXPECT_TRUE(app.combine.unlock->waiting);
  app.combine_settle();
  ASSERT_TRUE(app.combine.unlock.has_value());
  EXPECT_EQ(app.combine.unlock->error, "Wrong password");
  EXPECT_FALSE(app.combine.unlock->waiting);
  // Only the staging is recorded, as a failed attempt changes no row.
  EXPECT_EQ(app.combine.undo.size(), 1u);

  ASSERT_TRUE(app.combine_unlock(ids, "view"));
  app.combine_settle();
  EXPECT_FALSE(app.combine.unlock.has_value());
  EXPECT_EQ(toast_text(app), "Unlocked 2 of 5 files");
  // The two files opened by one password make one undo step together, which the step back at the
  // end relies on.
  EXPECT_EQ(app.combine.undo.size(), 2u);
  std::vector<Access> access;
  for (const auto& f : app.combine_files) access.push_back(f.access);
  EXPECT_EQ(access, (std::vector<Access>{Access::Open, Access::Locked, Access::Open,
                                         Access::Locked, Access::Locked}));
  // One password held once by every row it opened, and by none of the others.
  ASSERT_TRUE(app.combine_files[0].password);
  EXPECT_EQ(app.combine_files[0].password, app.combine_files[2].password);
  EXPECT_EQ(app.combine_files[0].password->text(), "view");
  EXPECT_FALSE(app.combine_files[1].password);
  EXPECT_GE(app.combine_files[0].pages, 1u);
  // An input that opens already is not asked again.
  EXPECT_FALSE(app.combine_unlock({ids[0]}, "view"));
  // Undo brings the locks back.
  app.combine_history_step(true);
  EXPECT_EQ(app.combine_files[0].access, Access::Locked);
}

TEST(CombineStaging, UnlockingPiecesOfOneInputAsksOnceAndSharesTheStamp) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  app.stage_combine_paths({folvex_ui_tests::encrypted_copy(dir, "a.pdf", "view")});
  app.combine_settle();
  ASSERT_EQ(app.combine_files.size(), 1u);
  // The copy keeps its origin and gets a fresh id, which makes it a second piece of the same
  // input. Taking the id from next_id keeps ids unique for rows added later.
  auto piece = app.combine_files[0];
  piece.id = app.combine.next_id++;
  app.combine_files.push_back(piece);
  // Unlocking must give a new stamp, and both pieces must end with the same one, because they
  // belong to one input that was opened once.
  const std::uint64_t before = app.combine_files[0].auth;
  ASSERT_TRUE(app.combine_unlock(staged_ids(app), "view"));
  app.combine_settle();
  EXPECT_EQ(app.combine_files[0].access, Access::Open);
  EXPECT_EQ(app.combine_files[1].access, Access::Open);
  EXPECT_NE(app.combine_files[0].auth, before);
  EXPECT_EQ(app.combine_files[0].auth, app.combine_files[1].auth);
  EXPECT_EQ(toast_text(app), "(no toast)");  // one input: no count
}

TEST(CombineStaging, ARestrictedFileWantsItsPermissionsPassword) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto restricted = dir / "restricted.pdf";
  // Unlike the restricted file in the first test, this one has a user password too, so there are
  // two stages: "view" opens it with its limits, and only "master" lifts them.
  const auto run = folvex_testing::run_tool(
      {"qpdf", "--encrypt", "view", "master", "256", "--modify=none", "--assemble=n", "--",
       corpus_file("minimal-1.pdf").string(), restricted.string()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  auto app = FolvexApp::make();
  app.stage_combine_paths({restricted});
  app.combine_settle();
  ASSERT_EQ(app.combine_files.size(), 1u);
  ASSERT_TRUE(app.combine_unlock(staged_ids(app), "view"));
  app.combine_settle();
  EXPECT_EQ(app.combine_files[0].access, Access::Restricted);
  EXPECT_EQ(app.combine_files[0].problem,
            "Opened, but its security settings don't allow combining. Enter the permissions "
            "password.");
  // A restricted row can be unlocked again, although its first password was accepted.
  ASSERT_TRUE(app.combine_unlock(staged_ids(app), "master"));
  app.combine_settle();
  EXPECT_EQ(app.combine_files[0].access, Access::Open);
  EXPECT_FALSE(app.combine_files[0].problem);
  ASSERT_FALSE(app.combine_files[0].warnings.empty());
  EXPECT_EQ(app.combine_files[0].warnings.front(),
            "Unlocked: the combined file won't be password-protected");
}

}  // namespace

namespace {

// Numbered from 1, so the last name tells the count. The inputs share one buffer, which keeps
// large counts cheap in memory.
std::vector<StageInput> named_minimal_inputs(std::size_t count) {
  const auto bytes = bytes_of(corpus_file("minimal-1.pdf"));
  std::vector<StageInput> inputs;
  for (std::size_t i = 1; i <= count; ++i)
    inputs.push_back(StageInput{std::nullopt, Incoming{fmt::format("part-{}.pdf", i), {}, {}, bytes}});
  return inputs;
}

}  // namespace

TEST(CombineStaging, ALargeCallLandsOverSeveralFramesAsOneUndoStep) {
  auto app = FolvexApp::make();
  app.show_combine();
  // Descending by name, so the highest number taken so far stands first and the front row tells
  // which pieces have landed.
  app.combine.sort = SortState{SortKey::Name, false};
  auto& job = app.combine_work();
  // Two whole pieces and a shorter last one.
  const std::size_t rest = max_staged_per_frame / 2;
  // Given straight to the job, and waited for without settling, so that each combine_poll below
  // stands for one frame. Were the limit 100 a frame, the list would grow to 100, 200 and then
  // 250.
  job.stage(named_minimal_inputs(2 * max_staged_per_frame + rest));
  job.wait_idle();
  struct Step {
    std::size_t files;
    std::string first;
    bool busy;
  };
  // Each frame takes one piece, sorted in with what came before; the last brings the rest.
  const std::vector<Step> steps = {
      {max_staged_per_frame, fmt::format("part-{}.pdf", max_staged_per_frame), true},
      {2 * max_staged_per_frame, fmt::format("part-{}.pdf", 2 * max_staged_per_frame), true},
      {2 * max_staged_per_frame + rest, fmt::format("part-{}.pdf", 2 * max_staged_per_frame + rest),
       false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.files);
    app.combine_poll();
    ASSERT_EQ(app.combine_files.size(), step.files);
    EXPECT_EQ(app.combine_files.front().name, step.first);
    // The entry is made with the first piece, and the later pieces join it instead of adding their
    // own.
    EXPECT_EQ(app.combine.undo.size(), 1u);
    EXPECT_EQ(job_blocker(app).has_value(), step.busy);
    if (step.busy) {
      // Undo waits for the whole call: half of it is not a step of its own.
      app.combine_history_step(true);
      EXPECT_EQ(app.combine_files.size(), step.files);
    }
  }
  app.combine_history_step(true);
  EXPECT_TRUE(app.combine_files.empty());
  app.combine_history_step(false);
  EXPECT_EQ(app.combine_files.size(), 2 * max_staged_per_frame + rest);
}

// A call staged onto a long list lands once the list's state before it has been copied, a
// bounded share a frame; its undo entry then holds the list as it stood when it landed, with a
// Pages text edited part-way through the copy and the selection of that frame.
TEST(CombineStaging, ALaterCallLandsOnceItsUndoEntryIsCopiedAhead) {
  auto app = FolvexApp::make();
  app.show_combine();
  auto& job = app.combine_work();
  // Two full shares and five rows more, so copying the list takes exactly three frames.
  const std::size_t first = 2 * max_undo_copied_per_frame + 5;
  job.stage(named_minimal_inputs(first));
  app.combine_settle();
  ASSERT_EQ(app.combine_files.size(), first);
  job.stage(named_minimal_inputs(2));
  job.wait_idle();
  // Two frames copy the list; the third copies the rest and takes the call.
  app.combine_poll();
  EXPECT_EQ(app.combine_files.size(), first);
  app.combine_files[1].range = "1";  // copied already, with its old text
  // Changed between the first and second frame. The undo entry must hold this selection, not the
  // one from when the copy began.
  app.combine.selection = {app.combine_files[0].id};
  app.combine_poll();
  EXPECT_EQ(app.combine_files.size(), first);
  EXPECT_EQ(app.combine.undo.size(), 1u);
  app.combine_poll();
  ASSERT_EQ(app.combine_files.size(), first + 2);
  EXPECT_EQ(app.combine_files.back().name, "part-2.pdf");
  EXPECT_EQ(app.combine.undo.size(), 2u);
  // Kept before the undo, to show that redo brings back the same ids in the same order and not
  // newly staged rows.
  const auto want = staged_ids(app);
  app.combine_history_step(true);
  ASSERT_EQ(app.combine_files.size(), first);
  EXPECT_EQ(app.combine_files[1].range, "1");
  EXPECT_EQ(app.combine.selection, (std::set<std::uint64_t>{app.combine_files[0].id}));
  app.combine_history_step(false);
  EXPECT_EQ(staged_ids(app), want);
  // A recorded change while a call is on its way starts the copy again: the call still lands
  // with the list as the change left it.
  job.stage(named_minimal_inputs(1));
  job.wait_idle();
  app.combine_poll();
  app.combine_apply_once(act::RemoveSelected{});
  // Counted after the removal, since this is the list the undo entry must hold.
  const std::size_t left = app.combine_files.size();
  // The copy begins again from the first row. The list is at most two rows longer than at the
  // start of the test, so three frames are enough again.
  for (int frame = 0; frame < 3; ++frame) app.combine_poll();
  ASSERT_EQ(app.combine_files.size(), left + 1);
  // Takes back the staged call alone; the removal before it stays in force.
  app.combine_history_step(true);
  EXPECT_EQ(app.combine_files.size(), left);
}

TEST(CombineStaging, PiecesFreeTheirReservedBytesAsTheyAreTaken) {
  // Two inputs of 1.2 MB under a bound of 4 MB: once the first call is taken piece by piece,
  // a third input fits only if the first two count once, as staged bytes.
  StageJob job({}, 4'000'000);
  // The sums: a and b take 2.4 MB, and c makes 3.6 MB, which fits in 4 MB. If even one of the
  // first two were still reserved as well as staged, c would need 4.8 MB and be refused.
  const auto bytes = stage_two_large_inputs(job);
  // Takes at most one input, so the call of two needs two turns. In between, the job has no work
  // left but still reports that it is applying.
  auto first = job.take_staged(1);
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(first->last);
  EXPECT_TRUE(job.progress().applying);
  auto second = job.take_staged(1);
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second->last);
  // Staging ends when the last piece is taken, not when the workers finish.
  EXPECT_FALSE(job.progress().staging);
  job.stage({StageInput{std::nullopt, Incoming{"c.pdf", {}, {}, bytes}}});
  job.wait_idle();
  auto third = job.take_staged();
  ASSERT_TRUE(third.has_value());
  ASSERT_EQ(third->inputs.size(), 1u);
  EXPECT_FALSE(third->inputs[0].notice.has_value());
  EXPECT_TRUE(third->inputs[0].file.has_value());
}
