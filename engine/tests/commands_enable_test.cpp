// Enable rules and shown labels of the command table against real records of a session: plain,
// commented, marked and form files, files encrypted by qpdf opened with the user and with the
// owner password, a read-only file, documents with history entries and an edit applied and
// undone through the session.
#include "folvex/engine/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace {

namespace commands = folvex_engine::commands;
using folvex_engine::DocId;
using folvex_engine::Session;
using folvex_engine::UndoEntry;

// Stand-ins for the form and content libraries: a catalog with /AcroForm has one field, and a
// catalog with /TestMarks /Watermark carries the program's watermark.
struct MarkingNeighbours : folvex_engine::Neighbours {
  static const folvex_cos::object::Dict *catalog(const folvex_cos::document::Document &doc,
                                                 folvex_cos::document::SharedObject &hold) {
    const auto root = doc.root();
    if (!root)
      return nullptr;
    hold = doc.get(root->num);
    return hold ? hold->as_dict() : nullptr;
  }
  std::optional<folvex_engine::FieldList>
  fields_with_adopted(const folvex_cos::document::Document &doc) const override {
    folvex_cos::document::SharedObject hold;
    const auto *dict = catalog(doc, hold);
    if (dict == nullptr || !dict->contains("AcroForm"))
      return folvex_engine::FieldList{};
    return folvex_engine::FieldList{{{"name", folvex_render::inspect::FieldKind::Text, {"x"}, {}}},
                                    0};
  }
  std::vector<folvex_edit::MarkKind>
  marks_present(const folvex_cos::document::Document &doc) const override {
    folvex_cos::document::SharedObject hold;
    const auto *dict = catalog(doc, hold);
    if (dict == nullptr)
      return {};
    const auto name = dict->name("TestMarks");
    if (name == "Watermark")
      return {folvex_edit::MarkKind::Watermark};
    return {};
  }
};

const std::string widget =
    "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (x) /Rect [72 600 272 620] /P 3 0 R >>";

enum class Situation {
  NoDocument,
  UnknownId,
  Plain,
  Commented,           // one sticky note
  RedactMark,          // one redaction mark
  Form,                // one field, its widget the only annotation
  Watermarked,         // carries the program's watermark
  ReadOnly,            // the object layer refuses the file
  UserNoChanges,       // AES-256, nothing modifiable, opened with the user password
  OwnerNoChanges,      // the same file opened with the owner password
  OwnerDecrypting,     // opened with the owner password, encryption removed in this session
  UserFormsOnly,       // a form whose permissions allow filling and assembling only
  UserNoAccessibility, // RC4 128-bit, everything but extraction for accessibility
  History,             // plain, with undo and redo entries
  UserHistory,         // nothing modifiable, with an undo entry
  UserNoCopyNoPrint,   // AES-256, no copying and no printing, opened with the user password
  OwnerNoCopyNoPrint,  // the same file opened with the owner password
};

const char *name_of(Situation situation) {
  switch (situation) {
  case Situation::NoDocument:
    return "no document";
  case Situation::UnknownId:
    return "unknown id";
  case Situation::Plain:
    return "plain";
  case Situation::Commented:
    return "commented";
  case Situation::RedactMark:
    return "redaction mark";
  case Situation::Form:
    return "form";
  case Situation::Watermarked:
    return "watermarked";
  case Situation::ReadOnly:
    return "read-only";
  case Situation::UserNoChanges:
    return "user password, nothing modifiable";
  case Situation::OwnerNoChanges:
    return "owner password, nothing modifiable";
  case Situation::OwnerDecrypting:
    return "owner password, encryption removed";
  case Situation::UserFormsOnly:
    return "user password, forms and assembly only";
  case Situation::UserNoAccessibility:
    return "user password, no extraction for accessibility";
  case Situation::History:
    return "undo and redo entries";
  case Situation::UserHistory:
    return "user password, nothing modifiable, an undo entry";
  case Situation::UserNoCopyNoPrint:
    return "user password, no copying or printing";
  case Situation::OwnerNoCopyNoPrint:
    return "owner password, no copying or printing";
  }
  return "?";
}

class CommandsEnableTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
    session_.neighbours = std::make_shared<MarkingNeighbours>();
    const std::string plain = one_page_pdf();
    const std::string form =
        one_page_pdf("/AcroForm << /Fields [5 0 R] >>", "/Annots [5 0 R]", {widget});

    open(Situation::Plain, plain);
    open(Situation::Commented,
         one_page_pdf("", "/Annots [5 0 R]",
                      {"<< /Type /Annot /Subtype /Text /Rect [72 600 92 620] /Contents (Hi) >>"}));
    open(Situation::RedactMark,
         one_page_pdf("", "/Annots [5 0 R]",
                      {"<< /Type /Annot /Subtype /Redact /Rect [72 600 272 620] >>"}));
    open(Situation::Form, form);
    open(Situation::Watermarked, one_page_pdf("/TestMarks /Watermark"));
    std::string broken = plain;
    broken.replace(0, broken.find('\n'), std::string(5000, '\n'));
    open(Situation::ReadOnly, broken);

    const std::string no_changes = encrypt(plain, {"256", "--modify=none"});
    open(Situation::UserNoChanges, no_changes, "u");
    open(Situation::OwnerNoChanges, no_changes, "o");
    open(Situation::OwnerDecrypting, no_changes, "o");
    open(Situation::UserFormsOnly, encrypt(form, {"256", "--modify=form"}), "u");
    open(Situation::UserNoAccessibility,
         encrypt(plain, {"128", "--use-aes=n", "--accessibility=n"}), "u");
    open(Situation::History, plain);
    open(Situation::UserHistory, no_changes, "u");
    const std::string no_copy = encrypt(plain, {"256", "--extract=n", "--print=none"});
    open(Situation::UserNoCopyNoPrint, no_copy, "u");
    open(Situation::OwnerNoCopyNoPrint, no_copy, "o");

    ASSERT_TRUE(record(Situation::ReadOnly).read_only_reason.has_value());
    auto &decrypting = *record(Situation::OwnerDecrypting).editor;
    decrypting.doc.remove_encryption();

    auto &history = *record(Situation::History).editor;
    history.undo.push_back(entry("Rotate pages", history.doc));
    history.undo.push_back(entry("Delete pages", history.doc)); // the newest
    history.redo.push_back(entry("Insert pages", history.doc));
    auto &user_history = *record(Situation::UserHistory).editor;
    user_history.undo.push_back(entry("Fill in form fields", user_history.doc));
  }

  static UndoEntry entry(std::string label, const folvex_cos::document::Document &doc) {
    return UndoEntry{std::move(label), doc.clone(), {}, folvex_engine::Scope::All};
  }

  // The file encrypted by qpdf with user password "u" and owner password "o".
  std::string encrypt(const std::string &text, const std::vector<std::string> &options) {
    const auto in = dir_ / "in.pdf";
    const auto out = dir_ / "out.pdf";
    folvex_testing::write_file(in, text);
    std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", in.string(), "--encrypt", "u",
                                     "o"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--", out.string()});
    const auto result = folvex_testing::run_tool(argv, true);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    const auto bytes = folvex_testing::read_file(out);
    return std::string(bytes.begin(), bytes.end());
  }

  void open(Situation situation, const std::string &text,
            std::optional<std::string> password = std::nullopt) {
    const auto id = session_.open("f.pdf", std::nullopt, buffer_of(text), std::move(password));
    ASSERT_TRUE(id) << id.error().message();
    ids_[situation] = *id;
  }

  std::optional<DocId> active(Situation situation) const {
    if (situation == Situation::NoDocument)
      return std::nullopt;
    if (situation == Situation::UnknownId)
      return DocId{session_.last_id + 1};
    return ids_.at(situation);
  }

  folvex_engine::Document &record(Situation situation) {
    return *session_.find(ids_.at(situation));
  }

  bool enabled(const char *id, Situation situation) const {
    const commands::CommandSpec *spec = commands::find(id);
    EXPECT_NE(spec, nullptr) << id;
    return spec != nullptr && commands::is_enabled(*spec, session_, active(situation));
  }

  folvex_testing::TempDir dir_;
  Session session_;
  std::map<Situation, DocId> ids_;
};

// Each rule through one of its commands; every row names the situation that decides it.
TEST_F(CommandsEnableTest, RulesFollowTheActiveDocument) {
  using enum Situation;
  struct Case {
    const char *id;
    Situation situation;
    bool enabled;
  };
  const std::vector<Case> cases = {
      // Always, with or without a document.
      {"file.open", NoDocument, true},
      {"file.open", ReadOnly, true},
      // Document and CoverPage need a document, not its editable state.
      {"file.save", NoDocument, false},
      {"file.save", UnknownId, false},
      {"file.save", ReadOnly, true},
      {"file.save", UserNoChanges, true},
      {"view.layout.cover", UnknownId, false},
      {"view.layout.cover", ReadOnly, true},
      // Organize: assembling or modifying.
      {"page.rotate", Plain, true},
      {"page.rotate", ReadOnly, false},
      {"page.rotate", UnknownId, false},
      {"page.rotate", UserNoChanges, false},
      {"page.rotate", OwnerNoChanges, true},
      {"page.rotate", UserFormsOnly, true},
      // Modify.
      {"edit.text", Plain, true},
      {"edit.text", ReadOnly, false},
      {"edit.text", UserNoChanges, false},
      {"edit.text", OwnerNoChanges, true},
      {"edit.text", UserFormsOnly, false},
      {"edit.text", UserNoAccessibility, true},
      {"edit.watermark", Plain, true}, // adding a watermark needs no mark
      // Annotate.
      {"comment.note", Plain, true},
      {"comment.note", UserNoChanges, false},
      {"comment.note", UserFormsOnly, false},
      {"comment.note", OwnerNoChanges, true},
      // FillForm: annotating or filling, and at least one field.
      {"form.clear", Form, true},
      {"form.clear", Plain, false},
      {"form.clear", UserFormsOnly, true},
      // Importing form data is filling them in.
      {"form.import_data", Form, true},
      {"form.import_data", Plain, false},
      {"form.import_data", UserFormsOnly, true},
      // FormData: at least one field; reading the values out needs no permission.
      {"form.export_data", Form, true},
      {"form.export_data", Plain, false},
      {"form.export_data", UserFormsOnly, true},
      // FormEdit: modifying, and at least one field.
      {"form.flatten", Form, true},
      {"form.flatten", Plain, false},
      {"form.flatten", UserFormsOnly, false},
      // Comments: modifying, and a comment in the summary; a widget is no comment.
      {"comment.export", Commented, true},
      {"comment.export", RedactMark, true},
      {"comment.export", Plain, false},
      {"comment.export", Form, false},
      // Redactions: an annotation whose subtype is exactly Redact.
      {"redact.apply", RedactMark, true},
      {"redact.apply", Commented, false},
      {"redact.clear", RedactMark, true},
      // HasMark: modifying, and the mark of that kind.
      {"edit.watermark.update", Watermarked, true},
      {"edit.watermark.remove", Watermarked, true},
      {"edit.watermark.update", Plain, false},
      {"edit.header_footer.update", Watermarked, false},
      {"edit.background.remove", Watermarked, false},
      // Secure: all eight permissions.
      {"protect.password", Plain, true},
      {"protect.password", OwnerNoChanges, true},
      {"protect.password", UserNoChanges, false},
      {"protect.password", UserNoAccessibility, false},
      {"protect.password", ReadOnly, false},
      // Unsecure: all permissions, and encrypted as the document now stands.
      {"protect.remove", Plain, false},
      {"protect.remove", OwnerNoChanges, true},
      {"protect.remove", OwnerDecrypting, false},
      {"protect.remove", UserNoChanges, false},
      {"protect.remove", UserNoAccessibility, false},
      {"protect.password", OwnerDecrypting, true},
      // Undo and Redo: their lists, without a permission test.
      {"edit.undo", Plain, false},
      {"edit.undo", History, true},
      {"file.revert", History, true},
      {"file.revert", Plain, false},
      {"edit.redo", History, true},
      {"edit.redo", Plain, false},
      {"edit.redo", UserHistory, false},
      {"edit.undo", UserHistory, true},
      {"file.revert", UserHistory, true},
      {"edit.undo", ReadOnly, false},
      {"edit.undo", NoDocument, false},
      // Copy and Print: their permission, and a document without an editable state keeps them.
      {"export.text", Plain, true},
      {"export.text", NoDocument, false},
      {"export.text", ReadOnly, true},
      {"export.text", UserNoChanges, true},
      {"export.text", UserNoCopyNoPrint, false},
      {"export.text", OwnerNoCopyNoPrint, true},
      {"export.all_images", UserNoCopyNoPrint, false},
      {"edit.snapshot", UserNoCopyNoPrint, false},
      {"print.dialog", UserNoCopyNoPrint, false},
      {"print.dialog", OwnerNoCopyNoPrint, true},
      {"print.dialog", UserNoChanges, true},
      // Extraction for accessibility is a right of its own.
      {"a11y.check", UserNoCopyNoPrint, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " / " << name_of(c.situation));
    EXPECT_EQ(enabled(c.id, c.situation), c.enabled);
  }
}

// Without a document only the Always entries may run; without the editable state also the
// Document and CoverPage entries, and nothing else.
TEST_F(CommandsEnableTest, WithoutAnEditableDocumentOnlyTheDocumentFreeRulesPass) {
  using Rule = commands::Enable::Rule;
  for (const commands::CommandSpec &spec : commands::COMMANDS) {
    SCOPED_TRACE(spec.id);
    const Rule rule = spec.enable.rule();
    const bool always = rule == Rule::Always;
    const bool document = always || rule == Rule::Document || rule == Rule::CoverPage ||
                          rule == Rule::Copy || rule == Rule::Print;
    EXPECT_EQ(commands::is_enabled(spec, session_, active(Situation::NoDocument)), always);
    EXPECT_EQ(commands::is_enabled(spec, session_, active(Situation::UnknownId)), always);
    EXPECT_EQ(commands::is_enabled(spec, session_, active(Situation::ReadOnly)), document);
  }
}

// The record found is the first with the id; a closed document disables what it enabled.
TEST_F(CommandsEnableTest, ClosedDocumentDisablesItsCommands) {
  const commands::CommandSpec &undo = *commands::find("edit.undo");
  const DocId id = ids_.at(Situation::History);
  ASSERT_TRUE(commands::is_enabled(undo, session_, id));
  std::erase_if(session_.documents, [&](const auto &d) { return d.id == id; });
  EXPECT_FALSE(commands::is_enabled(undo, session_, id));
  EXPECT_EQ(commands::current_label(undo, session_, id), "Undo");
}

TEST_F(CommandsEnableTest, HistoryLabelsNameTheNewestEntry) {
  using enum Situation;
  struct Case {
    const char *id;
    Situation situation;
    const char *label;
  };
  const std::vector<Case> cases = {
      {"edit.undo", History, "Undo Delete pages"},
      {"edit.redo", History, "Redo Insert pages"},
      {"edit.undo", UserHistory, "Undo Fill in form fields"},
      {"edit.redo", UserHistory, "Redo"},
      {"edit.undo", Plain, "Undo"},
      {"edit.redo", Plain, "Redo"},
      {"edit.undo", ReadOnly, "Undo"},
      {"edit.undo", NoDocument, "Undo"},
      {"edit.undo", UnknownId, "Undo"},
      {"file.revert", History, "Revert"}, // the same rule as Undo, a fixed label
      {"file.save", History, "Save"},
      {"file.open", NoDocument, "Open…"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " / " << name_of(c.situation));
    const commands::CommandSpec *spec = commands::find(c.id);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(commands::current_label(*spec, session_, active(c.situation)), c.label);
  }
}

// A rotation applied through the session names itself in Undo, and after the undo in Redo.
TEST_F(CommandsEnableTest, AppliedEditMovesBetweenUndoAndRedo) {
  const commands::CommandSpec &undo = *commands::find("edit.undo");
  const commands::CommandSpec &redo = *commands::find("edit.redo");
  const DocId id = ids_.at(Situation::Plain);
  ASSERT_TRUE(session_.apply(id, folvex_engine::edits::RotatePages{{0}, 90}));
  EXPECT_TRUE(commands::is_enabled(undo, session_, id));
  EXPECT_FALSE(commands::is_enabled(redo, session_, id));
  EXPECT_EQ(commands::current_label(undo, session_, id), "Undo Rotate page");
  EXPECT_EQ(commands::current_label(redo, session_, id), "Redo");

  ASSERT_TRUE(session_.undo(id));
  EXPECT_FALSE(commands::is_enabled(undo, session_, id));
  EXPECT_TRUE(commands::is_enabled(redo, session_, id));
  EXPECT_EQ(commands::current_label(undo, session_, id), "Undo");
  EXPECT_EQ(commands::current_label(redo, session_, id), "Redo Rotate page");
}

} // namespace
} // namespace folvex_engine_tests
