// The sign dialog's state: a new opening, the options handed to the engine, the signed copy's
// proposed name, the preview's lines, and the ID worker's thread and answers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "folvex/testing/testing.h"
#include "folvex/ui/sign_ui/signing.h"
#include "sign_ui/sign_dialog_parts.h"

namespace {

namespace sign_ui = folvex_ui::sign_ui;
using folvex_ui::sign_ui::DigitalIdEntry;

TEST(SignedName, TrailingPdfEndingsGoCaseSensitively) {
  struct Case {
    std::string_view name, suggested;
  };
  // The results fit lower-case endings going first and upper-case ones after them: "a.PDF.pdf"
  // loses both, while "a.pdf.PDF" loses only ".PDF" and keeps the ".pdf" uncovered by that. Mixed
  // case such as ".Pdf" is no ending at all, and an empty name still gets the suffix.
  const Case cases[] = {
      {"report.PDF", "report_signed.pdf"}, {"a.PDF.pdf", "a_signed.pdf"},
      {"a.pdf.pdf", "a_signed.pdf"},       {"a.pdf.PDF", "a.pdf_signed.pdf"},
      {"Report.Pdf", "Report.Pdf_signed.pdf"}, {"", "_signed.pdf"},
      {"notes", "notes_signed.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(sign_ui::suggested_signed_name(c.name), c.suggested) << c.name;
}

TEST(SignOptions, ReasonAndLocationAreTrimmedAndBlankOnesLeftOut) {
  struct Case {
    std::string typed;
    std::optional<std::string> written;
  };
  // White space here is more than ASCII: the last case has an ideographic space in front and a
  // no-break space behind, and both must go.
  const Case cases[] = {{"", std::nullopt}, {" \t  ", std::nullopt}, {"  Approved  ", "Approved"},
                        {"\u3000Agreed\u00a0", "Agreed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    sign_ui::SignDraft d;
    d.reason = c.typed;
    d.location = c.typed;
    const auto o = sign_ui::sign_options(d);
    EXPECT_EQ(o.reason, c.written);
    EXPECT_EQ(o.location, c.written);
  }
}

TEST(SignOptions, PlacementCertificationAndSwitchesGoUnchanged) {
  sign_ui::SignDraft d = sign_ui::new_sign_draft({}, 3, std::array<double, 4>{10, 20, 210, 80},
                                                 std::string("Sig1"), sign_ui::level_no_changes, 7);
  // Only these two switches are changed. The other four values compared below are therefore the
  // defaults of a new draft: date and labels on, reason and location off.
  d.show_name = false;
  d.show_distinguished_name = true;
  const auto o = sign_ui::sign_options(d);
  EXPECT_EQ(o.rect, (std::array<double, 4>{10, 20, 210, 80}));
  EXPECT_EQ(o.field, "Sig1");
  EXPECT_EQ(o.page, 3u);
  EXPECT_TRUE(o.certify);
  // level_no_changes reaches the engine as the number 1, with certify set beside it.
  EXPECT_EQ(o.certification_level, 1);
  // The draft gives no date, new field name or contact information, so these stay empty or unset.
  EXPECT_EQ(o.date, "");
  EXPECT_FALSE(o.new_field_name);
  EXPECT_FALSE(o.contact_info);
  EXPECT_EQ((std::array{o.show_name, o.show_date, o.show_reason, o.show_location, o.show_dn,
                        o.show_labels}),
            (std::array{false, true, false, false, true, true}));
  // Without a certification level the same path gives a plain approval signature, and without a
  // rectangle none is made up.
  const auto approval = sign_ui::sign_options(sign_ui::new_sign_draft({}, 0, {}, {}, {}, 1));
  EXPECT_FALSE(approval.certify);
  EXPECT_FALSE(approval.rect);
}

TEST(SignDraftOpening, SelectsTheFirstUsableEntryAndStartsOnTheRightPage) {
  // The last field is the reason an entry can't be used. "Expired" makes the first entry unusable,
  // and an empty value leaves the second usable.
  const std::vector<DigitalIdEntry> ids = {{"/a.p12", "A", "I", "", "x", "Expired"},
                                           {"/b.p12", "B", "I", "", "x", {}}};
  const auto d = sign_ui::new_sign_draft(ids, 0, {}, {}, {}, 1);
  EXPECT_EQ(d.selected, 1u);
  EXPECT_EQ(d.step, 0);
  EXPECT_TRUE(d.new_id.create_new);
  // With no IDs to list, the dialog starts on step 1, the page for adding one, instead of the list
  // on step 0.
  const auto empty = sign_ui::new_sign_draft({}, 0, {}, {}, {}, 1);
  EXPECT_EQ(empty.step, 1);
  EXPECT_FALSE(empty.selected);
  const std::vector<DigitalIdEntry> unusable_only = {ids[0]};
  EXPECT_FALSE(sign_ui::new_sign_draft(unusable_only, 0, {}, {}, {}, 1).selected);
  // An unusable entry, or one past the list, is never the one signed with.
  EXPECT_EQ(sign_ui::usable_selection(ids, 0), nullptr);
  EXPECT_EQ(sign_ui::usable_selection(ids, 2), nullptr);
  // The pointer goes into the caller's own vector rather than to a copy, so it holds only while
  // that vector is neither changed nor destroyed.
  EXPECT_EQ(sign_ui::usable_selection(ids, 1), &ids[1]);
}

TEST(SignPreview, LinesFollowTheSwitches) {
  struct Case {
    const char* what;
    bool name, date, reason, labels, dn = false;
    std::vector<std::string> lines;
  };
  // Without labels the bare values remain in the same order. The signing time and the
  // distinguished name are placeholder texts in parentheses, not real values.
  const Case cases[] = {
      {"defaults", true, true, false, true, false,
       {"Digitally signed by Ann Lee", "Date: (the signing time)"}},
      {"name off", false, true, false, true, false, {"Date: (the signing time)"}},
      {"labels off", true, true, true, false, false, {"Ann Lee", "Approved", "(the signing time)"}},
      {"reason on", true, false, true, true, false,
       {"Digitally signed by Ann Lee", "Reason: Approved"}},
      // In the signed appearance's order: name, distinguished name, reason, location, date.
      {"distinguished name on", true, true, true, true, true,
       {"Digitally signed by Ann Lee", "DN: (the signer's distinguished name)", "Reason: Approved",
        "Date: (the signing time)"}},
      {"distinguished name without labels", false, false, false, false, true,
       {"(the signer's distinguished name)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sign_ui::SignDraft d;
    d.show_name = c.name;
    d.show_date = c.date;
    d.show_reason = c.reason;
    d.show_labels = c.labels;
    d.show_distinguished_name = c.dn;
    d.show_location = true;  // a blank location shows no line
    // The padded reason must come out as "Approved" in the lines, so the preview trims as the
    // signing options do.
    d.reason = "  Approved ";
    d.location = "  ";
    EXPECT_EQ(sign_ui::parts::preview_lines(d, "Ann Lee"), c.lines);
  }
}

// The name of each thread of this process.
std::vector<std::string> thread_names() {
  std::vector<std::string> out;
  // Linux lists each thread of the process as a directory here, whose comm file holds the thread's
  // name followed by a line end.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    auto name = folvex_testing::read_proc_file(task.path() / "comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    out.push_back(name);
  }
  return out;
}

TEST(IdWorker, RunsOneJobAtATimeOnItsNamedThreadAndWakesWhenDone) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false, started = false;
  int wakes = 0;
  // The worker is declared after the mutex, the condition variable and the flags, which its
  // callbacks capture by reference, so it is destroyed before them.
  sign_ui::IdWorker worker([&] {
    std::lock_guard lock(m);
    ++wakes;
    cv.notify_all();
  });
  // The job stays inside its wait until release is set, which keeps the worker busy for as long as
  // the checks below need. Waiting gives up the mutex, so the test can take it meanwhile.
  ASSERT_TRUE(worker.start(5, sign_ui::IdWork::Signing, [&] {
    std::unique_lock lock(m);
    started = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    sign_ui::IdAnswer a;
    a.path = "/x.p12";
    a.id = std::unexpected(std::string("The password is incorrect."));
    return a;
  }));
  {
    std::unique_lock lock(m);
    // Without this wait the thread might not be running the job yet when its name is looked up.
    cv.wait(lock, [&] { return started; });
  }
  EXPECT_TRUE(worker.busy());
  // A busy worker refuses the second job instead of queueing it: the last take below finds no
  // answer for opening 6.
  EXPECT_FALSE(worker.start(6, sign_ui::IdWork::Creating, [] { return sign_ui::IdAnswer{}; }));
  EXPECT_FALSE(worker.take());
  const auto names = thread_names();
  // The kernel keeps the first 15 characters of "folvex-digital-id".
  EXPECT_NE(std::find(names.begin(), names.end(), "folvex-digital-"), names.end());
  {
    std::unique_lock lock(m);
    release = true;
    cv.notify_all();
    // The wait gives the mutex back, which both the job and the waker need before the count can
    // reach 1.
    cv.wait(lock, [&] { return wakes == 1; });
  }
  auto answer = worker.take();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->opening, 5u);
  EXPECT_EQ(answer->work, sign_ui::IdWork::Signing);
  EXPECT_EQ(answer->id.error(), "The password is incorrect.");
  // Taking an answer removes it, so the same answer can't be carried out twice.
  EXPECT_FALSE(worker.take());
  EXPECT_FALSE(worker.busy());
}

// An exception leaving a thread's function would end the whole process. The worker has to turn it
// into an answer with an error in id, still marked with the opening and the kind of work given to
// start, so that a waiting dialog gets its reply.
TEST(IdWorker, AJobThatThrowsStillAnswersForItsOpening) {
  std::mutex m;
  std::condition_variable cv;
  bool woke = false;
  sign_ui::IdWorker worker([&] {
    std::lock_guard lock(m);
    woke = true;
    cv.notify_all();
  });
  ASSERT_TRUE(worker.start(9, sign_ui::IdWork::Importing,
                           []() -> sign_ui::IdAnswer { throw std::runtime_error("boom"); }));
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return woke; });
  lock.unlock();
  auto answer = worker.take();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->opening, 9u);
  EXPECT_EQ(answer->work, sign_ui::IdWork::Importing);
  EXPECT_FALSE(answer->id);
}

TEST(IdWorker, AnAnswerNotTakenBeforeTheNextJobIsTakenFirst) {
  std::mutex m;
  std::condition_variable cv;
  int wakes = 0;
  sign_ui::IdWorker worker([&] {
    std::lock_guard lock(m);
    ++wakes;
    cv.notify_all();
  });
  // Comparing for equality works because each job wakes once and the second starts only after the
  // first wake was seen; a count that ran past n would wait forever.
  const auto wait_for_wakes = [&](int n) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return wakes == n; });
  };
  // The returned job holds its own copy of the path. It runs after answer_at has returned, so a
  // reference to the parameter would dangle.
  const auto answer_at = [](std::string path) {
    return [path] {
      sign_ui::IdAnswer a;
      a.path = path;
      return a;
    };
  };
  ASSERT_TRUE(worker.start(1, sign_ui::IdWork::Importing, answer_at("/first.p12")));
  wait_for_wakes(1);
  // This start must succeed although the first answer still lies untaken. It also relies on the
  // worker no longer being busy by the time it wakes: if the wake came earlier, this job could be
  // refused.
  ASSERT_TRUE(worker.start(2, sign_ui::IdWork::Creating, answer_at("/second.p12")));
  wait_for_wakes(2);
  // Answers come out in the order their jobs finished, so a later job neither overwrites nor
  // overtakes an earlier answer.
  auto first = worker.take();
  auto second = worker.take();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->opening, 1u);
  EXPECT_EQ(first->path, "/first.p12");
  EXPECT_EQ(second->opening, 2u);
  EXPECT_EQ(second->work, sign_ui::IdWork::Creating);
  EXPECT_FALSE(worker.take());
}

}  // namespace
