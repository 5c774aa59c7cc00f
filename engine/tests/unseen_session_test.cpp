// A session nothing displays (a batch run's): an edit that keeps the pages' geometry leaves its
// update apart from the file bytes, with the summary, lists and written file a shown session
// gives; the bytes join once asked for, equal to the shown session's. Edits that move, turn or
// resize pages, and signed files, join at once; an undo that brings a signature back lists it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "folvex/engine/actions.h"
#include "folvex/engine/dates.h"
#include "folvex/engine/optimizer.h"
#include "folvex/engine/save_parts.h"
#include "edit_test_support.h"
#include "refresh_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Session;
using folvex_engine::actions::Step;
namespace edits = folvex_engine::edits;
using K = Step::Kind;

// Holds the engine's clock and the optimiser's, so that the two sessions date their writes alike.
struct HeldClock {
  static constexpr std::int64_t at = 1'767'139'200;
  HeldClock() {
    folvex_engine::dates::hold_clock_for_testing(at);
    folvex_engine::optimizer::set_clock_for_testing(
        [] { return std::chrono::system_clock::time_point(std::chrono::seconds(at)); });
  }
  ~HeldClock() {
    folvex_engine::dates::hold_clock_for_testing(std::nullopt);
    folvex_engine::optimizer::set_clock_for_testing(nullptr);
  }
};

// The same file open in a shown session and an unseen one.
struct Pair {
  Session shown, unseen;
  DocId shown_id{}, unseen_id{};
  explicit Pair(const folvex_cos::bytes::SharedBuffer &bytes,
                std::optional<std::string> password = std::nullopt) {
    unseen.unseen = true;
    shown_id = open_bytes(shown, bytes, password);
    unseen_id = open_bytes(unseen, bytes, password);
  }
  folvex_engine::Document &seen_record() { return *shown.find(shown_id); }
  folvex_engine::Document &unseen_record() { return *unseen.find(unseen_id); }
};

// The file as qpdf writes it decrypted, with a fixed /ID: two encryptions of the same objects
// differ in their random salts and vectors only.
std::string decrypted(const folvex_cos::bytes::Buffer &bytes, const std::string &password) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", bytes);
  const auto run = folvex_testing::run_tool({"qpdf", "--password=" + password, "--decrypt",
                                             "--static-id", "--qdf", (dir / "in.pdf").string(),
                                             (dir / "out.pdf").string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const auto out = folvex_testing::read_file(dir / "out.pdf");
  return std::string(out.begin(), out.end());
}

// The same file: the same bytes, or for an encrypted one the same objects.
void expect_same_file(const folvex_cos::bytes::Buffer &a, const folvex_cos::bytes::Buffer &b,
                      const std::optional<std::string> &password) {
  if (!password) {
    EXPECT_TRUE(a == b);
    return;
  }
  EXPECT_EQ(decrypted(a, *password), decrypted(b, *password));
}

void expect_same_summary(const folvex_engine::Document &a, const folvex_engine::Document &b) {
  EXPECT_TRUE(a.info == b.info);
  EXPECT_EQ(a.info.file_size, b.info.file_size);
  EXPECT_TRUE(a.info.pages == b.info.pages);
  EXPECT_EQ(a.info.notes, b.info.notes);
  EXPECT_TRUE(*a.fields == *b.fields);
  EXPECT_TRUE(a.marks == b.marks);
  EXPECT_TRUE(a.links == b.links);
  EXPECT_TRUE(a.added == b.added);
}

// The steps of a batch run that keep every page's geometry (the last rewrites the file).
std::vector<Step> geometry_keeping_steps() {
  return {{K::AddWatermark, "CONFIDENTIAL"}, {K::AddHeader, "Ünïcode header"},
          {K::FlattenComments, ""},          {K::SetTitle, "Батч"},
          {K::RemoveHiddenInformation, ""}};
}

TEST(UnseenSession, AnEditKeepsItsUpdateApartAndJoinsToTheShownSessionsBytes) {
  const HeldClock clock;
  struct Input {
    std::string name;
    folvex_cos::bytes::SharedBuffer bytes;
    std::optional<std::string> password;
  };
  const std::vector<Input> inputs = {
      {"link-annots", corpus_file("qpdf/link-annots.pdf"), std::nullopt},
      {"object streams", corpus_file("qpdf/object-stream.pdf"), std::nullopt},
      {"rotated", corpus_file("qpdf/minimal-rotated.pdf"), std::nullopt},
      {"AES-256", corpus_file("qpdf/enc-XI-R6,V5,U=view,O=master.pdf"), "master"},
  };
  for (const auto &input : inputs) {
    SCOPED_TRACE(input.name);
    Pair pair(input.bytes, input.password);
    const folvex_cos::bytes::SharedBuffer opened = pair.unseen_record().bytes;
    for (const Step &step : geometry_keeping_steps()) {
      SCOPED_TRACE(std::string(step.id()));
      std::vector<std::string> shown_log, unseen_log;
      ASSERT_TRUE(folvex_engine::actions::apply_step(pair.shown, pair.shown_id, step, shown_log));
      ASSERT_TRUE(folvex_engine::actions::apply_step(pair.unseen, pair.unseen_id, step, unseen_log));
      EXPECT_EQ(unseen_log, shown_log);
      auto &unseen = pair.unseen_record();
      // Apart: the file bytes are still the opened ones, the summary already the edited file's.
      // An edit that rewrites the whole file (removing hidden information) has no update.
      const bool whole = unseen.editor->doc.full_rewrite;
      EXPECT_EQ(unseen.unjoined.has_value(), !whole);
      if (whole)
        expect_same_file(*unseen.bytes, *pair.seen_record().bytes, input.password);
      else
        EXPECT_EQ(unseen.bytes, opened);
      expect_same_summary(unseen, pair.seen_record());
      // A whole-file save reads the parsed document only, and leaves the update apart.
      auto unseen_full = folvex_engine::save_full_pieces(pair.unseen, pair.unseen_id);
      auto shown_full = folvex_engine::save_full_pieces(pair.shown, pair.shown_id);
      ASSERT_TRUE(unseen_full && shown_full);
      expect_same_file(std::move(*unseen_full).joined(), std::move(*shown_full).joined(),
                       input.password);
      EXPECT_EQ(unseen.unjoined.has_value(), !whole);
    }
    // Asked for, the bytes join: the file, display bytes and signatures the shown session has.
    auto &joined = *pair.unseen.find_settled(pair.unseen_id);
    auto &seen = pair.seen_record();
    EXPECT_FALSE(joined.unjoined.has_value());
    expect_same_file(*joined.bytes, *seen.bytes, input.password);
    EXPECT_EQ(joined.display_bytes, joined.bytes);
    EXPECT_EQ(seen.display_bytes, seen.bytes);
    EXPECT_EQ(joined.display_appended, seen.display_appended);
    EXPECT_EQ(joined.signatures->size(), seen.signatures->size());
    EXPECT_EQ(joined.info.file_size, joined.bytes->size());
    const auto check = qpdf_check(*joined.bytes, input.password);
    EXPECT_EQ(check.exit_code, 0) << check.output;
    expect_same_as_full_refresh(pair.unseen, pair.unseen_id);
  }
}

TEST(UnseenSession, PageGeometryChangesAndSignedFilesJoinAtOnce) {
  const HeldClock clock;
  const std::string content = "BT /F1 24 Tf 72 700 Td (Hello) Tj ET";
  const std::string pdf = make_pdf({
      "<< /Type /Catalog /Pages 3 0 R >>",
      fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
      "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 3 0 R /Contents 2 0 R >>",
      "<< /Type /Page /Parent 3 0 R /Contents 2 0 R /CropBox [0 0 300 300] >>",
  });
  struct Case {
    std::string name;
    folvex_engine::Edit edit;
  };
  std::vector<Case> cases;
  cases.push_back({"turned", rotate_first(90)});
  cases.push_back({"moved", edits::MovePages{{1}, 0}});
  cases.push_back({"turned with a title", rotate_first_fully(180)});
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair(buffer_of(pdf));
    ASSERT_TRUE(pair.shown.apply(pair.shown_id, c.edit));
    ASSERT_TRUE(pair.unseen.apply(pair.unseen_id, c.edit));
    const auto &unseen = pair.unseen_record();
    EXPECT_FALSE(unseen.unjoined.has_value());
    EXPECT_TRUE(*unseen.bytes == *pair.seen_record().bytes);
    expect_same_summary(unseen, pair.seen_record());
  }

  Pair signed_pair(corpus_file("qpdf/digitally-signed.pdf"));
  std::vector<std::string> log;
  ASSERT_TRUE(folvex_engine::actions::apply_step(signed_pair.unseen, signed_pair.unseen_id,
                                                 {K::AddWatermark, "CONFIDENTIAL"}, log));
  ASSERT_TRUE(folvex_engine::actions::apply_step(signed_pair.shown, signed_pair.shown_id,
                                                 {K::AddWatermark, "CONFIDENTIAL"}, log));
  const auto &signed_record = signed_pair.unseen_record();
  EXPECT_FALSE(signed_record.unjoined.has_value());
  EXPECT_TRUE(*signed_record.bytes == *signed_pair.seen_record().bytes);
  ASSERT_EQ(signed_record.signatures->size(), signed_pair.seen_record().signatures->size());
}

// A step that reads the file as it stands comes after the edits before it have joined: the
// file it reduces, and the size it logs, are the watermarked file's.
TEST(UnseenSession, AStepThatReadsTheFileSeesTheEditsBeforeIt) {
  const HeldClock clock;
  Pair pair(corpus_file("qpdf/link-annots.pdf"));
  const auto run = [](Session &session, DocId &id) {
    std::vector<std::string> log;
    for (const Step &step : {Step{K::AddWatermark, "CONFIDENTIAL"}, Step{K::ReduceFileSize, ""}}) {
      auto applied = folvex_engine::actions::apply_step(session, id, step, log);
      EXPECT_TRUE(applied) << applied.error().message();
      if (applied && *applied)
        id = **applied;
    }
    return log;
  };
  const auto shown_log = run(pair.shown, pair.shown_id);
  const auto unseen_log = run(pair.unseen, pair.unseen_id);
  ASSERT_EQ(unseen_log.size(), 2u);
  EXPECT_EQ(unseen_log, shown_log);
  EXPECT_TRUE(*pair.unseen_record().bytes == *pair.seen_record().bytes);
}

} // namespace
} // namespace folvex_engine_tests

namespace folvex_engine_tests {
namespace {

// A batch run takes back a step that took a signed file's signature field away (flattening its
// form) by undoing it. The signature comes back with the field: the record lists it again as a
// shown session's does, so the file is still refused a whole rewrite and the edits that make one,
// and its save is an update that pdfsig calls valid.
TEST(UnseenSession, AnUndoThatBringsASignatureBackListsIt) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfsig"));
  const auto input = corpus_file("qpdf/digitally-signed.pdf");
  Pair pair(input);
  const auto signed_count = [](const folvex_engine::Document &r) {
    return std::count_if(r.signatures->begin(), r.signatures->end(),
                         [](const auto &s) { return s.is_signed; });
  };
  ASSERT_EQ(signed_count(pair.unseen_record()), 1);
  for (Session *s : {&pair.shown, &pair.unseen}) {
    const DocId id = s == &pair.shown ? pair.shown_id : pair.unseen_id;
    std::vector<std::string> log;
    ASSERT_TRUE(folvex_engine::actions::apply_step(*s, id, {K::FlattenFields, ""}, log));
    EXPECT_EQ(signed_count(*s->find_settled(id)), 0); // the field is flattened away
    ASSERT_TRUE(s->undo(id));
  }
  // Asked without joining the update, as the whole-file writer asks.
  EXPECT_EQ(signed_count(pair.unseen_record()), signed_count(pair.seen_record()));
  EXPECT_EQ(signed_count(pair.unseen_record()), 1);
  const auto whole = folvex_engine::save_full_pieces(pair.unseen, pair.unseen_id);
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().kind, folvex_engine::EditError::Kind::SignedRewrite);
  std::vector<std::string> log;
  ASSERT_TRUE(folvex_engine::actions::apply_step(pair.unseen, pair.unseen_id,
                                                 {K::RemoveHiddenInformation, ""}, log));
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("isn't possible in a signed document"), std::string::npos)
      << log.back();

  ASSERT_TRUE(
      folvex_engine::actions::apply_step(pair.unseen, pair.unseen_id, {K::SetTitle, "Final"}, log));
  const auto parts = folvex_engine::save_parts(pair.unseen, pair.unseen_id);
  ASSERT_TRUE(parts);
  const auto saved = parts->joined();
  ASSERT_GT(saved->size(), input->size());
  EXPECT_TRUE(std::equal(input->begin(), input->end(), saved->begin()));
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "saved.pdf", std::string(saved->begin(), saved->end()));
  const auto sig = folvex_testing::run_tool({"pdfsig", (dir / "saved.pdf").string()});
  EXPECT_NE(sig.output.find("Signature Validation: Signature is Valid."), std::string::npos)
      << sig.output;
}

} // namespace
} // namespace folvex_engine_tests
