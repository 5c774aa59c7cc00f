// Saving: the bytes of an incremental or whole-file save, taking saved bytes as the new base,
// crash-recovery snapshots, earlier revisions, and the files about to be inserted.
#include <gtest/gtest.h>

#include <string>

#include "edit_test_support.h"
#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/save_parts.h"
#include "folvex/organize/info.h"
#include "folvex/sign/pdf.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::EditError;
using folvex_engine::Session;

// The saved bytes of the open document after each save's mark_saved; a helper that saves the
// way the user interface does: the save in pieces, joined, and marked with the pieces.
folvex_cos::bytes::SharedBuffer save_and_mark(Session &session, DocId id,
                                              std::optional<std::string> path = std::nullopt) {
  auto parts = folvex_engine::save_parts(session, id);
  EXPECT_TRUE(parts) << parts.error().message();
  if (!parts)
    return nullptr;
  auto saved = parts->joined();
  auto marked = folvex_engine::mark_saved(session, id, *parts, saved, std::move(path));
  EXPECT_TRUE(marked) << marked.error().message();
  return saved;
}

// The same through the single buffer of save_bytes.
folvex_cos::bytes::SharedBuffer save_whole_and_mark(Session &session, DocId id) {
  auto saved = session.save_bytes(id);
  EXPECT_TRUE(saved) << saved.error().message();
  auto marked = session.mark_saved(id, *saved);
  EXPECT_TRUE(marked) << marked.error().message();
  return *saved;
}

TEST(SaveBytes, TitleChangeIsAppendedToTheOpenedFile) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  Session session;
  const auto input = buffer_of(one_page_pdf());
  const DocId id = open_bytes(session, input);
  ASSERT_TRUE(session.apply(id, set_title("Quarterly Report")));

  const auto saved = session.save_bytes(id);
  ASSERT_TRUE(saved) << saved.error().message();
  ASSERT_GT((*saved)->size(), input->size());
  EXPECT_TRUE(std::equal(input->begin(), input->end(), (*saved)->begin()))
      << "an incremental save starts with the file as opened";
  const auto check = qpdf_check(**saved);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(pdfinfo_field(**saved, "Title"), "Quarterly Report");
  EXPECT_FALSE(pdfinfo_field(**saved, "ModDate").empty()) << "a save stamps its date";
  // Producing the bytes changes nothing of the record.
  EXPECT_TRUE(session.find(id)->unsaved);
}

TEST(SaveBytes, UnchangedDocumentGivesTheVeryBytesItCameFrom) {
  Session session;
  const auto input = buffer_of(one_page_pdf());
  const DocId id = open_bytes(session, input);
  const auto saved = session.save_bytes(id);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->get(), input.get()) << "no copy, no date stamped";

  // After a save, saving again without an edit gives the bytes of the first save.
  ASSERT_TRUE(session.apply(id, set_title("Once")));
  const auto first = save_and_mark(session, id);
  const auto second = session.save_bytes(id);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->get(), first.get());
}

// The save as pieces: the opened bytes themselves (never a copy) and the update after them, which
// joined are the bytes save_bytes gives and mark_saved takes; a rewrite is one piece.
TEST(SaveParts, TheOpenedBytesAndTheUpdateAfterThem) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const auto input = buffer_of(one_page_pdf());
  const DocId id = open_bytes(session, input);
  const auto unchanged = folvex_engine::save_parts(session, id);
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->head.get(), input.get());
  EXPECT_EQ(unchanged->update, nullptr);
  EXPECT_EQ(unchanged->joined().get(), input.get());

  ASSERT_TRUE(session.apply(id, set_title("In Pieces")));
  const auto parts = folvex_engine::save_parts(session, id);
  ASSERT_TRUE(parts) << parts.error().message();
  EXPECT_EQ(parts->head.get(), input.get());
  ASSERT_NE(parts->update, nullptr);
  const auto whole = parts->joined();
  EXPECT_EQ(parts->size(), whole->size());
  EXPECT_EQ(text_of(*whole), text_of(*input) + text_of(*parts->update));
  const auto check = qpdf_check(*whole);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(pdfinfo_field(*whole, "Title"), "In Pieces");
  ASSERT_TRUE(session.mark_saved(id, whole));
  EXPECT_EQ(session.find(id)->bytes.get(), whole.get());
  EXPECT_FALSE(session.find(id)->unsaved);

  ASSERT_TRUE(session.apply(id, set_title("Rewritten")));
  session.find(id)->editor->doc.full_rewrite = true;
  const auto rewrite = folvex_engine::save_parts(session, id);
  ASSERT_TRUE(rewrite) << rewrite.error().message();
  EXPECT_EQ(rewrite->update, nullptr);
  EXPECT_EQ(pdfinfo_field(*rewrite->head, "Title"), "Rewritten");
  EXPECT_FALSE(text_of(*rewrite->head).starts_with(text_of(*whole)));
}

TEST(SaveBytes, UnknownDocument) {
  Session session;
  const auto saved = session.save_bytes(DocId{7});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message(), "no such document");
}

TEST(MarkSaved, SavedBytesBecomeTheBaseAndThePathNamesTheDocument) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  ASSERT_TRUE(session.apply(id, set_title("Saved")));
  const auto changes = session.find(id)->changes;
  const auto saved = save_and_mark(session, id, "/home/ann/Reports/q3 report.pdf");

  const auto &record = *session.find(id);
  EXPECT_EQ(record.name, "q3 report.pdf");
  EXPECT_EQ(record.path, "/home/ann/Reports/q3 report.pdf");
  EXPECT_FALSE(record.unsaved);
  EXPECT_EQ(record.changes, changes + 1);
  EXPECT_EQ(record.editor->doc.bytes.get(), saved.get());
  EXPECT_TRUE(record.editor->doc.edits.empty());
  EXPECT_EQ(record.editor->undo.size(), 1u) << "saving keeps the undo list";
  EXPECT_EQ(record.info.title, "Saved");

  // Undoing after the save goes back before it: the document differs from the file again.
  ASSERT_TRUE(session.undo(id));
  EXPECT_TRUE(session.find(id)->unsaved);
  const auto after_undo = session.save_bytes(id);
  ASSERT_TRUE(after_undo);
  EXPECT_NE(after_undo->get(), saved.get());
  EXPECT_NE(text_of(**after_undo), text_of(*saved));
}

TEST(MarkSaved, NameComesFromThePath) {
  struct Case {
    const char *path;
    const char *name;
  };
  const Case cases[] = {
      {"/tmp/..", "/tmp/.."},                   // no ordinary file name: the whole text
      {"/data/b\xff.pdf", "b\xef\xbf\xbd.pdf"}, // ill-formed UTF-8 is replaced
      {"relative.pdf", "relative.pdf"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    Session session;
    const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
    const auto saved = session.save_bytes(id);
    ASSERT_TRUE(session.mark_saved(id, *saved, c.path));
    EXPECT_EQ(session.find(id)->name, c.name);
    EXPECT_EQ(session.find(id)->path, c.path);
  }
}

// A failed mark_saved leaves everything as it was, the name and path included, whether the
// bytes cannot be parsed or the refresh over them fails.
TEST(MarkSaved, FailureChangesNothing) {
  struct Case {
    const char *name;
    bool garbage;
    bool summary_fails;
    const char *prefix;
  };
  const Case cases[] = {
      {"unreadable bytes", true, false, "the edited document could not be reopened: "},
      {"refresh fails", false, true,
       "the edited document could not be reopened: the file is not a readable PDF: reading it "
       "failed unexpectedly (summary broke)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
    ASSERT_TRUE(session.apply(id, set_title("Unsaved")));
    auto &record = *session.find(id);
    const auto doc_bytes = record.editor->doc.bytes;
    const auto bytes = record.bytes;
    const auto changes = record.changes;
    const auto saved = session.save_bytes(id);
    ASSERT_TRUE(saved);
    // A rewrite of the whole file is read again, so that its summary is made anew.
    const auto given = c.garbage ? buffer_of("this is not a PDF") : *session.save_full_bytes(id);

    std::optional<OpenHookGuard> hook;
    if (c.summary_fails)
      hook.emplace(&fail_summary);
    const auto marked = session.mark_saved(id, given, "/elsewhere/renamed.pdf");
    hook.reset();
    ASSERT_FALSE(marked);
    EXPECT_EQ(marked.error().kind, EditError::Kind::ReopenFailed);
    EXPECT_EQ(marked.error().message().rfind(c.prefix, 0), 0u) << marked.error().message();
    EXPECT_EQ(record.name, "f.pdf");
    EXPECT_EQ(record.path, std::nullopt);
    EXPECT_TRUE(record.unsaved);
    EXPECT_EQ(record.changes, changes);
    EXPECT_EQ(record.editor->doc.bytes.get(), doc_bytes.get());
    EXPECT_FALSE(record.editor->doc.edits.empty());
    EXPECT_EQ(record.bytes.get(), bytes.get());
  }
}

// The file as a fresh opening reads it and as the record holds it after a save: the same index,
// trailer, sections and numbering.
void expect_same_as_reopened(const folvex_engine::Document &record,
                             const std::optional<std::string> &password) {
  const auto &held = record.editor->doc;
  auto reopened = folvex_cos::document::Document::open_with_stream_limit(
      held.bytes, password, folvex_engine::open_stream_limit);
  ASSERT_TRUE(reopened) << reopened.error().message();
  EXPECT_TRUE(std::equal(held.xref->begin(), held.xref->end(), reopened->xref->begin(),
                         reopened->xref->end()));
  EXPECT_EQ(held.trailer, reopened->trailer);
  EXPECT_EQ(*held.sections, *reopened->sections);
  EXPECT_EQ(held.next_number, reopened->next_number);
  EXPECT_EQ(held.version, reopened->version);
  EXPECT_EQ(static_cast<bool>(held.security), static_cast<bool>(reopened->security));
  EXPECT_EQ(held.revision_ends(), reopened->revision_ends());
  for (const auto &[num, entry] : *reopened->xref) {
    if (entry.kind == folvex_cos::document::XrefEntry::Kind::Free)
      continue;
    EXPECT_EQ(*held.get(num), *reopened->get(num)) << "object " << num;
  }
}

// A save that appends an update takes the saved file as the new base from the section it wrote:
// the next edit builds on it, the file checks clean, a fresh opening reads the same document and
// summary, and undo still steps back over the save. Classic tables, cross-reference streams and
// an encrypted file alike.
TEST(MarkSaved, AppendedUpdateIsTakenAsTheFileReadsWhenOpened) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  struct Case {
    const char *name;
    folvex_cos::bytes::SharedBuffer input;
    std::optional<std::string> password;
  };
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "plain.pdf", one_page_pdf());
  ASSERT_EQ(folvex_testing::run_tool({"qpdf", "--object-streams=generate",
                                      (dir / "plain.pdf").string(), (dir / "streams.pdf").string()})
                .exit_code,
            0);
  const Case cases[] = {
      {"table", buffer_of(one_page_pdf()), std::nullopt},
      {"cross-reference stream", std::make_shared<const folvex_cos::bytes::Buffer>(
                                    folvex_testing::read_file(dir / "streams.pdf")),
       std::nullopt},
      {"encrypted", qpdf_encrypted(one_page_pdf(), ""), "o"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    const DocId id = open_bytes(session, c.input, c.password);
    ASSERT_TRUE(session.apply(id, rotate_first_fully(90)));
    {
      const auto bytes = session.save_bytes(id);
      ASSERT_TRUE(bytes);
      const auto taken =
          folvex_cos::writer::after_appended_update(session.find(id)->editor->doc, *bytes);
      ASSERT_TRUE(taken) << taken.error().message();
    }
    // The file is not summarised again: a summary would fail here.
    std::optional<OpenHookGuard> no_summary(&fail_summary);
    const auto first = save_and_mark(session, id);
    no_summary.reset();
    const auto &record = *session.find(id);
    EXPECT_EQ(record.editor->doc.bytes.get(), first.get());
    EXPECT_EQ(record.bytes.get(), first.get());
    EXPECT_EQ(record.display_bytes.get(), first.get()) << "the pages are drawn from the saved file";
    EXPECT_EQ(record.editor->doc.load_stats().header_scans, 0u);
    expect_same_as_reopened(record, c.password);

    ASSERT_TRUE(session.apply(id, set_title("Second save")));
    no_summary.emplace(&fail_summary);
    const auto second = save_whole_and_mark(session, id);
    no_summary.reset();
    ASSERT_GT(second->size(), first->size());
    EXPECT_TRUE(std::equal(first->begin(), first->end(), second->begin()))
        << "the second update is appended to the first save";
    EXPECT_TRUE(std::equal(c.input->begin(), c.input->end(), second->begin()));
    const auto check = qpdf_check(*second, c.password);
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(pdfinfo_field(*second, "Title", c.password ? std::optional<std::string>("u")
                                                         : std::nullopt),
              "Second save");
    expect_same_as_reopened(*session.find(id), c.password);
    Session fresh;
    const DocId again = open_bytes(fresh, second, c.password);
    EXPECT_EQ(session.find(id)->info, fresh.find(again)->info);
    EXPECT_EQ(session.find(id)->info.pages[0].rotation, 90);

    // Undo steps back over the save and redo returns to the saved state.
    ASSERT_TRUE(session.undo(id));
    EXPECT_TRUE(session.find(id)->unsaved);
    EXPECT_FALSE(session.find(id)->info.title == std::optional<std::string>("Second save"));
    ASSERT_TRUE(session.redo(id));
    EXPECT_FALSE(session.find(id)->unsaved);
    EXPECT_EQ(session.find(id)->info.title, "Second save");
  }
}

// Bytes that are not this document's own update (a rewrite, another document's update, the file
// cut short) are read whole, and the record reads as the bytes do.
TEST(MarkSaved, OtherBytesAreReadWhole) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  const DocId other = open_bytes(session, buffer_of(one_page_pdf()));
  ASSERT_TRUE(session.apply(id, set_title("Mine")));
  ASSERT_TRUE(session.apply(other, set_title("Theirs")));
  const auto theirs = session.save_bytes(other);
  ASSERT_TRUE(theirs);
  {
    // Given with this document's own pieces, the bytes are still read for what they are.
    const auto mine = folvex_engine::save_parts(session, id);
    ASSERT_TRUE(mine);
    ASSERT_TRUE(folvex_engine::mark_saved(session, id, *mine, *theirs));
    EXPECT_EQ(session.find(id)->info.title, "Theirs");
    ASSERT_TRUE(session.apply(id, set_title("Mine")));
  }
  ASSERT_TRUE(session.mark_saved(id, *theirs));
  EXPECT_EQ(session.find(id)->info.title, "Theirs");
  EXPECT_TRUE(session.find(id)->editor->doc.edits.empty());
  expect_same_as_reopened(*session.find(id), std::nullopt);

  ASSERT_TRUE(session.apply(id, set_title("Rewritten")));
  const auto full = session.save_full_bytes(id);
  ASSERT_TRUE(full);
  ASSERT_TRUE(session.mark_saved(id, *full));
  EXPECT_EQ(session.find(id)->info.title, "Rewritten");
  EXPECT_EQ(session.find(id)->info.file_size, (*full)->size());
  expect_same_as_reopened(*session.find(id), std::nullopt);
}

TEST(SaveFullBytes, RewritesTheWholeFile) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const auto input = buffer_of(one_page_pdf());
  const DocId id = open_bytes(session, input);
  ASSERT_TRUE(session.apply(id, set_title("Whole")));
  const auto full = session.save_full_bytes(id);
  ASSERT_TRUE(full) << full.error().message();
  EXPECT_FALSE(std::equal(input->begin(), input->end(), (*full)->begin()));
  const auto check = qpdf_check(**full);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(pdfinfo_field(**full, "Title"), "Whole");
}

// A signature field that is empty, and the same file once the session signed that field.
std::string empty_signature_field_pdf() {
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>"},
      {4, "<< /FT /Sig /T (Author) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R >>"},
  });
}

// The file signed by a session (into the named field, or a new one).
folvex_cos::bytes::SharedBuffer signed_by_session(const std::string &pdf,
                                                  std::optional<std::string> field) {
  auto key = folvex_sign::keys::PrivateKey::generate_p256();
  EXPECT_TRUE(key);
  auto cert = folvex_sign::x509::Certificate::self_signed(
      folvex_sign::x509::Name::build("Save Signer", "", "", "", ""), *key,
      folvex_sign::der::Time{2025, 1, 1, 0, 0, 0}, 2, std::vector<std::uint8_t>{9});
  EXPECT_TRUE(cert);
  const folvex_sign::pkcs12::DigitalId id{std::move(*key), std::move(*cert), {}, std::nullopt};
  Session signer;
  folvex_sign::pdf::SignOptions options;
  options.field = std::move(field);
  auto made = signer.sign(open_bytes(signer, buffer_of(pdf)), id, options);
  EXPECT_TRUE(made) << made.error().message();
  return made ? *made : buffer_of(pdf);
}

TEST(SaveFullBytes, RefusedOnlyWhenASignatureFieldIsSigned) {
  const auto made = signed_by_session(empty_signature_field_pdf(), "Author");
  for (const bool is_signed : {true, false}) {
    SCOPED_TRACE(is_signed ? "signed" : "empty signature fields");
    Session session;
    const DocId id =
        open_bytes(session, is_signed ? made : buffer_of(empty_signature_field_pdf()));
    ASSERT_EQ(session.find(id)->signatures->size(), 1u);
    const auto full = session.save_full_bytes(id);
    if (is_signed) {
      ASSERT_FALSE(full);
      EXPECT_EQ(full.error().message(),
                "this document is signed: rewriting it would invalidate its signatures (save it "
                "incrementally instead)");
    } else {
      EXPECT_TRUE(full) << full.error().message();
    }
  }
}

// The one-page file with its startxref pointing nowhere: opening rebuilds the index from the
// object headers, and no section is left to append an update to.
std::string with_rebuilt_index(std::string pdf) {
  const auto at = pdf.rfind("startxref\n") + std::string("startxref\n").size();
  pdf.replace(at, pdf.find('\n', at) - at, "99999");
  return pdf;
}

std::string rebuilt_one_page_pdf() { return with_rebuilt_index(one_page_pdf()); }

TEST(SaveBytes, RebuiltIndexWritesTheWholeFileAndSaysSo) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  Session session;
  const auto input = buffer_of(rebuilt_one_page_pdf());
  const DocId id = open_bytes(session, input);
  ASSERT_TRUE(session.find(id)->editor->doc.sections->empty());
  EXPECT_FALSE(session.save_rewrites_whole_file(id)) << "nothing changed: nothing is written";
  ASSERT_TRUE(session.apply(id, set_title("Rebuilt")));
  EXPECT_TRUE(session.save_rewrites_whole_file(id));
  const auto saved = session.save_bytes(id);
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_FALSE(std::equal(input->begin(), input->end(), (*saved)->begin()));
  const auto check = qpdf_check(**saved);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(pdfinfo_field(**saved, "Title"), "Rebuilt");

  // An intact file appends its update.
  const DocId intact = open_bytes(session, buffer_of(one_page_pdf()));
  ASSERT_TRUE(session.apply(intact, set_title("Appended")));
  EXPECT_FALSE(session.save_rewrites_whole_file(intact));
}

// Applying redaction rewrites the whole file, which a signed document refuses; its marks and
// undo list stay as they were.
TEST(SaveBytes, SignedDocumentRefusesApplyingRedaction) {
  Session session;
  const auto signed_file = signed_by_session(
      one_page_pdf("", "/Annots [5 0 R]",
                   {"<< /Type /Annot /Subtype /Redact /Rect [70 690 140 725] /IC [0 0 0] >>"}),
      std::nullopt);
  const DocId id = open_bytes(session, signed_file);
  auto &record = *session.find(id);
  ASSERT_EQ(record.redaction_marks(), 1u);
  const auto applied = session.apply(id, folvex_engine::edits::ApplyRedactions{});
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().kind, EditError::Kind::SignedDocument);
  EXPECT_TRUE(record.editor->undo.empty());
  EXPECT_EQ(record.redaction_marks(), 1u);
  const auto saved = session.save_bytes(id);
  ASSERT_TRUE(saved);
  EXPECT_EQ(**saved, *signed_file);
}

// A PDF/A conversion is saved whole, which a signed document refuses, with the message that says
// why; the file stays as signed.
TEST(SaveBytes, SignedDocumentRefusesThePdfaConversion) {
  Session session;
  const auto signed_file = signed_by_session(one_page_pdf(), std::nullopt);
  const DocId id = open_bytes(session, signed_file);
  const auto applied = session.apply(id, folvex_engine::edits::SaveAsPdfA{0});
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().message(),
            "Save as PDF/A-2b isn't possible in a signed document: it would rewrite the file and "
            "invalidate the signatures");
  EXPECT_TRUE(session.find(id)->editor->undo.empty());
  const auto saved = session.save_bytes(id);
  ASSERT_TRUE(saved);
  EXPECT_EQ(**saved, *signed_file);
}

// A signed document whose index was rebuilt could only be saved whole: its edits are refused
// as edits that would rewrite a signed file are.
TEST(SaveBytes, SignedDocumentWithARebuiltIndexRefusesEdits) {
  Session session;
  const auto signed_file = signed_by_session(one_page_pdf(), std::nullopt);
  const DocId id = open_bytes(
      session, buffer_of(with_rebuilt_index(std::string(signed_file->begin(), signed_file->end()))));
  ASSERT_TRUE(session.find(id)->editor->doc.sections->empty());
  auto &record = *session.find(id);
  const auto changes = record.changes;
  const auto applied = session.apply(id, set_title("Signed"));
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().kind, EditError::Kind::SignedDocument);
  EXPECT_TRUE(record.editor->undo.empty());
  EXPECT_FALSE(record.unsaved);
  EXPECT_EQ(record.changes, changes);

  // Changes that reach the document another way are refused at saving, as a rewrite is.
  ASSERT_TRUE(folvex_organize::set_info(record.editor->doc, "Title", "Sneaked"));
  const auto saved = session.save_bytes(id);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, EditError::Kind::SignedRewrite);

  // The same file unsigned is edited and saved whole.
  Session unsigned_session;
  const DocId other = open_bytes(unsigned_session, buffer_of(rebuilt_one_page_pdf()));
  ASSERT_TRUE(unsigned_session.apply(other, set_title("Fine")));
  EXPECT_TRUE(unsigned_session.save_bytes(other));
}

TEST(WriteNew, WholeFileOfANewDocument) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const DocId source = open_bytes(session, buffer_of(one_page_pdf()));
  const auto bytes = Session::write_new(session.find(source)->editor->doc);
  ASSERT_TRUE(bytes) << bytes.error().message();
  const auto check = qpdf_check(**bytes);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(pdfinfo_field(**bytes, "Pages"), "1");
}

TEST(AutosaveSnapshots, OfferedUntilTheCallerConfirmsTheStore) {
  Session session;
  const DocId edited = open_bytes(session, buffer_of(one_page_pdf()), std::nullopt, "a.pdf");
  const DocId untouched = open_bytes(session, buffer_of(one_page_pdf()), std::nullopt, "b.pdf");
  EXPECT_TRUE(session.autosave_snapshots().empty());

  ASSERT_TRUE(session.apply(edited, set_title("Draft")));
  auto snapshots = session.autosave_snapshots();
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].id, edited);
  EXPECT_EQ(snapshots[0].name, "a.pdf");
  EXPECT_EQ(snapshots[0].bytes.get(), session.find(edited)->bytes.get());
  EXPECT_FALSE(snapshots[0].encrypted);
  EXPECT_EQ(snapshots[0].changes, session.find(edited)->changes);

  // The store failed (never confirmed): offered again.
  ASSERT_EQ(session.autosave_snapshots().size(), 1u);
  session.autosave_stored(edited, snapshots[0].changes);
  EXPECT_TRUE(session.autosave_snapshots().empty());

  // A snapshot confirmed late, after a further change, does not hide that change.
  ASSERT_TRUE(session.apply(edited, set_title("Draft 2")));
  snapshots = session.autosave_snapshots();
  ASSERT_EQ(snapshots.size(), 1u);
  ASSERT_TRUE(session.apply(edited, set_title("Draft 3")));
  session.autosave_stored(edited, snapshots[0].changes);
  ASSERT_EQ(session.autosave_snapshots().size(), 1u);

  // A saved document is not offered.
  save_and_mark(session, edited);
  EXPECT_TRUE(session.autosave_snapshots().empty());
  (void)untouched;
}

TEST(AutosaveSnapshots, EncryptedDocumentsAreMarked) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const DocId id = open_bytes(session, qpdf_encrypted(one_page_pdf(), ""), "o");
  ASSERT_TRUE(session.apply(id, set_title("Secret")));
  const auto snapshots = session.autosave_snapshots();
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_TRUE(snapshots[0].encrypted);
}

TEST(OpenRevision, OpensTheFileAsItEndedThen) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  Session session;
  const auto input = buffer_of(one_page_pdf());
  const DocId id = open_bytes(session, input, std::nullopt, "report.pdf.pdf");
  ASSERT_TRUE(session.apply(id, set_title("Second")));
  const auto second = save_and_mark(session, id);
  ASSERT_TRUE(session.apply(id, set_title("Third")));
  save_and_mark(session, id);
  ASSERT_EQ(session.find(id)->editor->doc.revision_ends().size(), 3u);

  const auto first = session.open_revision(id, 1);
  ASSERT_TRUE(first) << first.error();
  const auto &one = *session.find(*first);
  EXPECT_EQ(one.name, "report (revision 1).pdf");
  EXPECT_EQ(one.path, std::nullopt);
  EXPECT_EQ(text_of(*one.bytes), text_of(*input));

  const auto middle = session.open_revision(id, 2);
  ASSERT_TRUE(middle) << middle.error();
  EXPECT_EQ(text_of(*session.find(*middle)->bytes), text_of(*second));
  EXPECT_EQ(pdfinfo_field(*session.find(*middle)->bytes, "Title"), "Second");

  for (const std::size_t number : {std::size_t{0}, std::size_t{4}}) {
    const auto out_of_range = session.open_revision(id, number);
    ASSERT_FALSE(out_of_range);
    EXPECT_EQ(out_of_range.error(), "the document has 3 revision(s)");
  }
  EXPECT_EQ(session.open_revision(DocId{99}, 1).error(), "no such document");
}

TEST(OpenRevision, ExtensionIsRemovedOnlyInLowerCase) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()), std::nullopt, "SCAN.PDF");
  const auto first = session.open_revision(id, 1);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(session.find(*first)->name, "SCAN.PDF (revision 1).pdf");
}

TEST(PageCountOf, CountsOrSaysWhyTheFileIsUnusable) {
  const auto count = Session::page_count_of("in.pdf", buffer_of(one_page_pdf()));
  ASSERT_TRUE(count) << count.error().message();
  EXPECT_EQ(*count, 1u);

  const auto unusable = Session::page_count_of("notes.pdf", buffer_of("hello"));
  ASSERT_FALSE(unusable);
  EXPECT_EQ(unusable.error().kind, EditError::Kind::SourceUnusable);
  EXPECT_EQ(unusable.error().message().rfind("couldn't use notes.pdf: ", 0), 0u)
      << unusable.error().message();
}

TEST(ConvertToPdf, PdfBytesPassOtherFilesAreConvertedOrRefused) {
  struct Case {
    const char *name;
    std::string file;
    std::string bytes;
    std::optional<std::uint8_t> kind;  // none: refused with the message
    std::string message;
  };
  const std::string pdf = one_page_pdf();
  const std::string junk_then_pdf = std::string(1000, 'x') + pdf;
  const std::string far_pdf = std::string(1100, 'x') + "%PDF-1.7\n";
  const Case cases[] = {
      {"header at the start", "a.bin", pdf, 0, ""},
      {"header within the first KiB", "a.bin", junk_then_pdf, 0, ""},
      {"header too far in", "a.bin", far_pdf, std::nullopt,
       "couldn't use a.bin: this file type can't be converted; use a PDF, an image or a .txt file"},
      {"upper-case extension", "SCAN.PDF", "????", 0, ""},
      {"mixed-case extension", "scan.Pdf", "????", 0, ""},
      {"truncated picture", "photo.png", "\x89PNG\r\n\x1a\n", std::nullopt,
       "photo.png: Read Error: file truncated"},
      {"empty text", "empty.txt", "", 2, ""},
      {"unreadable PDF", "bad.bin", "%PDF-1.7 nothing else", std::nullopt, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto input = buffer_of(c.bytes);
    const auto result = Session::convert_to_pdf(c.file, input);
    if (c.kind) {
      ASSERT_TRUE(result) << result.error().message();
      EXPECT_EQ(result->kind, *c.kind);
      if (*c.kind == 0) EXPECT_EQ(result->bytes.get(), input.get());
    } else {
      ASSERT_FALSE(result);
      if (!c.message.empty()) EXPECT_EQ(result.error().message(), c.message);
    }
  }
}

TEST(ConvertToPdf, TextFileIsTitledWithoutItsExtension) {
  const auto result = Session::convert_to_pdf("minutes.2026.txt", buffer_of("Line one\nLine two\n"));
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->kind, 2);
  EXPECT_EQ(pdfinfo_field(*result->bytes, "Title"), "minutes.2026");
  const auto check = qpdf_check(*result->bytes);
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

} // namespace
} // namespace folvex_engine_tests
