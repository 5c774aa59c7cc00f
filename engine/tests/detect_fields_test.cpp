// Detecting fields in flat forms drawn by other programs (ghostscript from PostScript, reportlab's
// canvas): the proposals for chosen pages, adding them as one undo step, and the saved file as
// qpdf reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "folvex/engine/session.h"
#include "folvex/platform/json.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace {

namespace fs = std::filesystem;
using folvex_engine::DocId;
using folvex_engine::Session;
using folvex_testing::run_tool;
using Rect = std::array<double, 4>;

// The flat form drawn by ghostscript from flat_form.ps (captions with a rule, an underscore blank,
// a tall and a 30-point box and three squares), `pages` times over, and a last page with text
// only.
std::string ghostscript_form(const folvex_testing::TempDir &dir, int pages, bool text_page) {
  const auto source = folvex_testing::read_file(fs::path(FOLVEX_ENGINE_TESTS_DIR) / "flat_form.ps");
  std::string ps(source.begin(), source.end());
  const std::string page = ps.substr(ps.find("/Helvetica"));
  for (int i = 1; i < pages; ++i)
    ps += page;
  if (text_page)
    ps +=
        "/Helvetica findfont 11 scalefont setfont 72 700 moveto (Only words here) show showpage\n";
  folvex_testing::write_file(dir / "form.ps", ps);
  const auto made =
      run_tool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                "-sOutputFile=" + (dir / "form.pdf").string(), (dir / "form.ps").string()});
  EXPECT_EQ(made.exit_code, 0) << "ghostscript is needed (scripts/install-deps)";
  const auto bytes = folvex_testing::read_file(dir / "form.pdf");
  return std::string(bytes.begin(), bytes.end());
}

// The flat form reportlab_flat_form.py draws: the plain one, or the one `variant` names.
std::string reportlab_drawn(const folvex_testing::TempDir &dir, std::vector<std::string> variant) {
  std::vector<std::string> command = {
      "/usr/bin/python3", (fs::path(FOLVEX_ENGINE_TESTS_DIR) / "reportlab_flat_form.py").string(),
      (dir / "form.pdf").string()};
  command.insert(command.end(), variant.begin(), variant.end());
  const auto made = run_tool(command);
  EXPECT_EQ(made.exit_code, 0) << "python3-reportlab is needed (scripts/install-deps)";
  const auto bytes = folvex_testing::read_file(dir / "form.pdf");
  return std::string(bytes.begin(), bytes.end());
}

std::string reportlab_form(const folvex_testing::TempDir &dir) { return reportlab_drawn(dir, {}); }

// An 80-point box under its caption and an uncaptioned frame of the same size.
std::string reportlab_tall_box_form(const folvex_testing::TempDir &dir) {
  return reportlab_drawn(dir, {"tall"});
}

// A field as qpdf lists it, with the rectangle of its one widget.
struct Listed {
  std::string type;
  std::int64_t flags = 0;
  Rect rect{};
  bool operator==(const Listed &) const = default;
};

std::map<std::string, Listed> qpdf_fields(const fs::path &path) {
  std::map<std::string, Listed> out;
  const auto json =
      run_tool({"qpdf", "--json=2", "--json-key=acroform", "--json-key=qpdf", path.string()});
  const auto parsed = folvex_platform::json::parse(json.output, 64);
  EXPECT_TRUE(parsed);
  if (!parsed)
    return out;
  const auto *rows = parsed->find("acroform")->find("fields");
  const auto *objects = parsed->find("qpdf")->array();
  if (!rows || !rows->array() || !objects || objects->size() < 2)
    return out;
  for (const auto &row : *rows->array()) {
    const auto text = [&](const folvex_platform::json::Value &v, std::string_view key) {
      const auto *found = v.find(key);
      return found && found->string() ? *found->string() : std::string();
    };
    Listed &f = out[text(row, "fullname")];
    f.type = text(row, "fieldtype");
    if (const auto *flags = row.find("fieldflags"); flags && flags->is_number())
      f.flags = static_cast<std::int64_t>(flags->number());
    const auto *object = (*objects)[1].find("obj:" + text(*row.find("annotation"), "object"));
    const auto *rect = object ? object->find("value")->find("/Rect") : nullptr;
    if (rect && rect->array() && rect->array()->size() == 4)
      for (std::size_t i = 0; i < 4; ++i)
        f.rect[i] = (*rect->array())[i].number();
  }
  return out;
}

// The file opened in the session with its summary complete; none (and a failure) when it
// does not open.
std::optional<DocId> open_settled(Session &session, const std::string &bytes) {
  const auto id = session.open("form.pdf", std::nullopt, buffer_of(bytes), std::nullopt);
  EXPECT_TRUE(id) << id.error().message();
  if (!id)
    return std::nullopt;
  session.settle(*id);
  return *id;
}

std::vector<std::string> names_of(const std::vector<folvex_engine::FieldProposal> &found) {
  std::vector<std::string> out;
  for (const auto &p : found)
    out.push_back(p.candidate.name);
  return out;
}

constexpr std::int64_t multi_line = 4096;

struct FlatForm {
  const char *what;
  std::string (*make)(const folvex_testing::TempDir &);
  std::vector<std::string> names;
  // The fields whose rectangle and flags are known exactly: from shapes, not from text.
  std::map<std::string, Listed> exact;
};

class FlatForms : public testing::TestWithParam<FlatForm> {};

TEST_P(FlatForms, DetectedFieldsAreAddedInOneStepAndSaveCleanly) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  const FlatForm &form = GetParam();
  folvex_testing::TempDir dir;
  Session session;
  const auto id = open_settled(session, form.make(dir));
  ASSERT_TRUE(id);

  const auto added = session.auto_detect_fields(*id, {});
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(*added, form.names);
  const auto &undo = session.find(*id)->editor->undo;
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo.back().label, "Detect form fields");

  // The new widgets block every proposal of a second run.
  EXPECT_TRUE(session.detect_fields(*id, {}).empty());
  EXPECT_EQ(session.auto_detect_fields(*id, {}), std::vector<std::string>{});
  EXPECT_EQ(session.find(*id)->editor->undo.size(), 1u);

  const auto saved = session.save_bytes(*id);
  ASSERT_TRUE(saved) << saved.error().message();
  const fs::path out = dir / "saved.pdf";
  folvex_testing::write_file(out, **saved);
  const auto check = run_tool({"qpdf", "--check", out.string()}, true);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  const auto listed = qpdf_fields(out);
  EXPECT_EQ(listed.size(), form.names.size());
  for (const auto &name : form.names)
    EXPECT_TRUE(listed.contains(name)) << name;
  for (const auto &[name, want] : form.exact) {
    SCOPED_TRACE(name);
    const auto found = listed.find(name);
    ASSERT_NE(found, listed.end());
    EXPECT_EQ(found->second, want);
  }

  ASSERT_TRUE(session.undo(*id));
  EXPECT_TRUE(session.find(*id)->fields->empty());
}

INSTANTIATE_TEST_SUITE_P(
    OtherPrograms, FlatForms,
    testing::Values(FlatForm{"ghostscript",
                             [](const folvex_testing::TempDir &dir) {
                               return ghostscript_form(dir, 1, false);
                             },
                             {"Full name", "Email", "Comments", "City", "I agree to the terms",
                              "Check Box1", "Subscribe"},
                             {{"Full name", {"/Tx", 0, {150, 699, 400, 715}}},
                              {"Comments", {"/Tx", multi_line, {73, 556, 471, 587}}},
                              {"City", {"/Tx", 0, {201, 481, 399, 511}}},
                              {"I agree to the terms", {"/Btn", 0, {72, 440, 82, 450}}},
                              {"Check Box1", {"/Btn", 0, {300, 440, 310, 450}}}}},
                    FlatForm{"reportlab",
                             reportlab_form,
                             {"Surname", "Address", "Phone", "Yes"},
                             {{"Surname", {"/Tx", 0, {120, 699, 350, 715}}},
                              {"Address", {"/Tx", multi_line, {51, 601, 349, 632}}},
                              {"Phone", {"/Tx", 0, {121, 501, 319, 531}}},
                              {"Yes", {"/Btn", 0, {400, 500, 412, 512}}}}},
                    FlatForm{"reportlab_tall_box",
                             reportlab_tall_box_form,
                             {"Name", "Address"},
                             {{"Name", {"/Tx", 0, {120, 699, 400, 715}}},
                              {"Address", {"/Tx", multi_line, {73, 571, 371, 649}}}}}),
    [](const testing::TestParamInfo<FlatForm> &info) { return std::string(info.param.what); });

TEST(DetectFields, PagesAreScannedInTheOrderGivenWithNamesKeptApart) {
  folvex_testing::TempDir dir;
  Session session;
  const auto id = open_settled(session, ghostscript_form(dir, 2, true));
  ASSERT_TRUE(id);

  EXPECT_TRUE(session.detect_fields(*id, std::vector<std::size_t>{3, 9}).empty());
  EXPECT_TRUE(session.detect_fields(DocId{id->value + 1}, {}).empty());
  // The text-only page proposes nothing and leaves no undo step.
  EXPECT_EQ(session.auto_detect_fields(*id, std::vector<std::size_t>{2}),
            std::vector<std::string>{});
  EXPECT_TRUE(session.find(*id)->editor->undo.empty());

  const auto found = session.detect_fields(*id, std::vector<std::size_t>{1, 7, 0});
  ASSERT_EQ(found.size(), 14u);
  EXPECT_EQ(found[0].page, 1u);
  EXPECT_EQ(found[7].page, 0u);
  EXPECT_EQ(found[0].candidate.name, "Full name");
  EXPECT_EQ(found[7].candidate.name, "Full name2");
  EXPECT_EQ(found[12].candidate.name, "Check Box2");
  EXPECT_EQ(found, session.detect_fields(*id, std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(session.detect_fields(*id, {}).size(), 14u);
  // A page listed twice is scanned twice: nothing is added between the scans.
  EXPECT_EQ(names_of(session.detect_fields(*id, std::vector<std::size_t>{0, 0}))[8], "Email2");

  // Fields already there: their widgets block on their own page and their names are taken.
  ASSERT_TRUE(session.auto_detect_fields(*id, std::vector<std::size_t>{0}));
  const auto second = session.detect_fields(*id, {});
  ASSERT_EQ(second.size(), 7u);
  EXPECT_EQ(second[0].page, 1u);
  EXPECT_EQ(names_of(second),
            (std::vector<std::string>{"Full name2", "Email2", "Comments2", "City2",
                                      "I agree to the terms2", "Check Box2", "Subscribe2"}));
}

TEST(DetectFields, APageWhoseTextRunsOverTheLimitHasNoWords) {
  folvex_testing::TempDir dir;
  Session session;
  const auto id = open_settled(session, ghostscript_form(dir, 1, false));
  ASSERT_TRUE(id);
  folvex_engine::set_words_limit_for_testing(std::chrono::nanoseconds(1));
  const auto found = session.detect_fields(*id, {});
  folvex_engine::set_words_limit_for_testing(std::chrono::nanoseconds(0));
  // Shapes still give fields, without captions; the underscore blank, a word, is gone.
  EXPECT_EQ(names_of(found), (std::vector<std::string>{"Text1", "Text2", "Text3", "Check Box1",
                                                       "Check Box2", "Check Box3"}));
}

} // namespace
} // namespace folvex_engine_tests
