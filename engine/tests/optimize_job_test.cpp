// The optimisation job: its refusals, its stages and cancelling at each of them, its bytes as
// the outside tools see them, and the open document left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/engine/optimizer.h"
#include "folvex/engine/session.h"

namespace folvex_engine_tests {
namespace {

using namespace folvex_engine;
using folvex_engine::optimizer::OptimizeJob;
using folvex_engine::optimizer::OptimizeStage;
using folvex_redact::sanitize::Hidden;
using Kind = OptimizeStage::Kind;

// Every job in these tests runs with these same options, so results differ only through the hidden
// kinds, the callback, the clock or the state of the document.
const auto defaults = folvex_optimize::reduce_file_size_defaults();

// The title gives Hidden::Metadata something to remove. A plain one_page_pdf() has nothing of that
// kind, which a later test relies on.
std::string titled_pdf() { return one_page_pdf("", "", {}, "/Info << /Title (OldTitle) >>"); }

// The tool reads a path, so the bytes go through a temporary file; "-" sends the text to its
// output. The exit code is dropped, so callers have to look for text they expect.
std::string pdftotext(const folvex_cos::bytes::Buffer &bytes) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "f.pdf", bytes);
  return folvex_testing::run_tool({"pdftotext", (dir / "f.pdf").string(), "-"}).output;
}

// Fixes the optimizer's clock for one scope. It has to be alive while the job runs, and the
// destructor puts the clock back even when an ASSERT leaves the test early.
struct ClockGuard {
  explicit ClockGuard(std::chrono::system_clock::time_point at) {
    optimizer::set_clock_for_testing([at] { return at; });
  }
  ~ClockGuard() { optimizer::set_clock_for_testing(nullptr); }
};

TEST(OptimizeJob, RefusalsComeInTheirOrder) {
  Session session;
  const auto unknown = session.optimize_job(DocId{9}, defaults, {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "no such document");

  // Signed: refused before the editor is looked at, as a whole save is.
  const DocId signed_id = open_bytes(session, corpus_file("qpdf/digitally-signed.pdf"));
  EXPECT_FALSE(session.save_full_bytes(signed_id));
  // With the editor gone, two refusals apply to this document at once, so the message below shows
  // which check comes first.
  session.find(signed_id)->editor.reset();
  const auto signed_job = session.optimize_job(signed_id, defaults, {});
  ASSERT_FALSE(signed_job);
  EXPECT_EQ(signed_job.error().message(),
            "this document is signed: rewriting it would invalidate its signatures (save it "
            "incrementally instead)");

  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  auto &record = *session.find(id);
  // The refusal needs the missing editor; read_only_reason supplies the words after the colon in
  // the message.
  record.editor.reset();
  record.read_only_reason = "broken";
  const auto read_only = session.optimized_bytes(id, defaults, {});
  ASSERT_FALSE(read_only);
  EXPECT_EQ(read_only.error().message(), "this document can't be edited: broken");
}

TEST(OptimizeJob, StagesComeInOrderAndEachCanCancel) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(titled_pdf()));
  std::vector<Kind> seen;
  auto job = session.optimize_job(id, defaults, {Hidden::Metadata});
  ASSERT_TRUE(job);
  // work() consumes its job, so each run needs a new one from the session. The callback is asked
  // at each stage, and true lets the job go on.
  const auto done = OptimizeJob::work(std::move(*job), [&](const OptimizeStage &stage) {
    seen.push_back(stage.kind);
    return true;
  });
  ASSERT_TRUE(done) << done.error().message();
  // Two stages are checked from the front and three from the back, so five entries keep seen[1]
  // and seen.end() - 3 in range.
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen.front(), Kind::RemovingUserData);
  EXPECT_EQ(seen[1], Kind::Image);
  // Compares the enum's values, so Kind has to be declared in running order. Equal neighbours
  // pass, which lets one stage be reported several times.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(std::vector<Kind>(seen.end() - 3, seen.end()),
            (std::vector<Kind>{Kind::CleaningUp, Kind::Merging, Kind::Writing}));

  for (const Kind stop : {Kind::RemovingUserData, Kind::Image, Kind::Merging, Kind::Writing}) {
    SCOPED_TRACE(static_cast<int>(stop));
    std::vector<Kind> asked;
    auto cancelled_job = session.optimize_job(id, defaults, {Hidden::Metadata});
    ASSERT_TRUE(cancelled_job);
    const auto cancelled =
        OptimizeJob::work(std::move(*cancelled_job), [&](const OptimizeStage &stage) {
          asked.push_back(stage.kind);
          return stage.kind != stop;
        });
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().message(), "cancelled");
    // Nothing was asked after the answer.
    EXPECT_EQ(asked.back(), stop);
    // The last entry alone would also match if the same stage were asked twice. For Image, asked
    // has to end as RemovingUserData, Image, with Image in it once.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), stop), 1);
  }
}

TEST(OptimizeJob, BytesAreCheckedAndTheOpenDocumentStays) {
  Session session;
  const auto input = buffer_of(titled_pdf());
  const DocId id = open_bytes(session, input);
  // Both jobs are made before either runs, so a change that leaked from one into the other would
  // show in the titles.
  auto stripped = session.optimize_job(id, defaults, {Hidden::Metadata});
  auto kept = session.optimize_job(id, defaults, {});
  ASSERT_TRUE(stripped && kept);
  // An empty callback is accepted: the job then runs to its end with nobody to cancel it.
  const auto first = OptimizeJob::work(std::move(*stripped), {});
  const auto second = OptimizeJob::work(std::move(*kept), {});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->hidden, (folvex_redact::sanitize::Report{{Hidden::Metadata, 1}}));
  EXPECT_TRUE(second->hidden.empty());
  // Independent copies: only the first lost its title.
  EXPECT_EQ(pdfinfo_field(*first->bytes, "Title"), "");
  EXPECT_EQ(pdfinfo_field(*second->bytes, "Title"), "OldTitle");
  // The loop holds pointers to the two bytes fields: the first star reaches the field, the second
  // the buffer behind it.
  for (const auto *bytes : {&first->bytes, &second->bytes}) {
    EXPECT_EQ(qpdf_check(**bytes).exit_code, 0);
    EXPECT_NE(pdftotext(**bytes).find("Hello"), std::string::npos);
    // The date is expected in both files, also in the one whose metadata was removed.
    EXPECT_NE(pdfinfo_field(**bytes, "ModDate"), "");
  }

  // The open document, its undo list and its next save are as before.
  EXPECT_EQ(session.find(id)->editor->undo.size(), 0u);
  const auto unchanged = session.save_bytes(id);
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(**unchanged, *input);
  ASSERT_TRUE(session.apply(id, set_title("New")));
  const auto update = session.save_bytes(id);
  ASSERT_TRUE(update);
  // The input has to be a prefix of the new save: the title edit is appended after the original
  // bytes, which stay untouched.
  EXPECT_TRUE(std::equal(input->begin(), input->end(), (*update)->begin()));
}

TEST(OptimizeJob, HiddenKindsTheFileLacksAreNothingToRemove) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  const auto done = session.optimized_bytes(id, defaults, {Hidden::Comments, Hidden::Metadata});
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_TRUE(done->hidden.empty());

  // A removal that fails for another reason stops the job.
  Session linked;
  const DocId other = open_bytes(linked, buffer_of(one_page_pdf("/AA << >>")));
  // The hook swaps object 3 for the number 7 just before the page step, so the removal meets a
  // number where it needs a dictionary.
  folvex_redact::sanitize::before_page_step_for_testing(
      [](folvex_cos::document::Document &d) { d.set(3, 0, folvex_cos::object::Object(7)); });
  const auto broken = linked.optimized_bytes(other, defaults, {Hidden::LinksAndScripts});
  // Cleared before the assertions, because a failing ASSERT returns at once and would leave the
  // hook set for later tests.
  folvex_redact::sanitize::before_page_step_for_testing(nullptr);
  ASSERT_FALSE(broken);
  // The kind tells a failed removal (Redact) from a failure of the optimisation itself (Optimize,
  // as in the last test).
  EXPECT_EQ(broken.error().kind, EditError::Kind::Redact);
  EXPECT_EQ(broken.error().message(), "object 3 0 R is not a dictionary");
}

TEST(OptimizeJob, ClockBefore1970WritesNoModificationDate) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  // One day before the clock's epoch, so 31 December 1969. The job still succeeds and leaves the
  // date out.
  const ClockGuard early(std::chrono::system_clock::time_point{} - std::chrono::hours(24));
  const auto done = session.optimized_bytes(id, defaults, {});
  ASSERT_TRUE(done);
  EXPECT_EQ(pdfinfo_field(*done->bytes, "ModDate"), "");
  EXPECT_EQ(qpdf_check(*done->bytes).exit_code, 0);
}

TEST(OptimizeJob, ADocumentWithoutPageTreeFails) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  // The catalog loses its page tree after opening.
  session.find(id)->editor->doc.set(1, 0, folvex_cos::object::Object(folvex_cos::object::Dict{}));
  // The damage exists only in the editor's document, not in the bytes that were opened, so this
  // failure shows that the job works from the editor's current state.
  const auto done = session.optimized_bytes(id, defaults, {});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind, EditError::Kind::Optimize);
  EXPECT_EQ(done.error().message(), "the document has no page tree");
}

} // namespace
} // namespace folvex_engine_tests
