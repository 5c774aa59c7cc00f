// The document notice: the ten rules in their order and the buttons each offers.
#include <gtest/gtest.h>

#include <functional>

#include "folvex/ui/canvas/notice.h"
#include "canvas/app/area_results.h"

namespace folvex_ui_tests {
namespace {

using namespace folvex_ui::canvas;

// Runs notices() on one NoticeInputs per table row and compares the text and the offered buttons
// with what the row expects. signed_by builds the signature entries, a row's callback fills in a
// fresh input, and buttons_of turns the notice's flags into letters, so one string comparison
// covers them together. Rows that meet several conditions at once fix which rule wins. A short
// second test checks what mark_outcome returns for a marker.
NoticeSignature signed_by(int status, bool certification = false) {
  NoticeSignature s;
  s.is_signed = true;
  s.status = status;
  s.certification = certification;
  return s;
}

// An empty `given` leaves the inputs at their defaults. With no `text` the notice itself must be
// absent, and `buttons` is then not compared.
struct Case {
  const char* name;
  std::function<void(NoticeInputs&)> given;
  std::optional<std::string> text;  // none: no notice
  std::string buttons;              // s signature, f fields, x security, d details
};

// Letters are appended in the fixed order s, f, x, d, so a row expecting two buttons has to spell
// them in that order.
std::string buttons_of(const Notice& n) {
  std::string b;
  if (n.signature) b += 's';
  if (n.field_button) b += 'f';
  if (n.security_button) b += 'x';
  if (n.details_button) b += 'd';
  return b;
}

TEST(CanvasNotice, TheRulesInOrder) {
  const auto secured = [](NoticeInputs& in) {
    in.secured = true;
    // Only the bit of value 8 is cleared, leaving 0xFFFFFFF7. The row "encrypted with the modify
    // right" sets `secured` alone and expects no notice, so encryption without this cleared bit is
    // not enough.
    in.permissions = 0xFFFFFFFF & ~8u;
  };
  const auto repaired = [](NoticeInputs& in) { in.repair_log = {"rebuilt cross-reference index from 4 object headers"}; };
  const std::vector<Case> cases{
      {"nothing", {}, std::nullopt, ""},
      {"valid signatures", [](NoticeInputs& in) { in.signatures = {signed_by(0)}; },
       "Signed and all signatures are valid.", "s"},
      {"one invalid", [](NoticeInputs& in) { in.signatures = {signed_by(1), signed_by(2)}; },
       "At least one signature is invalid.", "s"},
      {"certified with problems",
       [](NoticeInputs& in) { in.signatures = {signed_by(1, true)}; },
       "At least one signature has problems.", "s"},
      {"certified, no organisation, issuer without a common name",
       [](NoticeInputs& in) {
         // The third part of a Name is the common name. It is the only part of the issuer that is
         // shown: "Some CA" sits in the first part, so the text still says "an unknown issuer".
         auto s = signed_by(0, true);
         s.subject = NoticeSignature::Name{"Dana Roe", std::nullopt, std::nullopt};
         s.issuer = NoticeSignature::Name{"Some CA", std::nullopt, std::nullopt};
         in.signatures = {s};
       },
       "Certified by Dana Roe, certificate issued by an unknown issuer.", "s"},
      {"certified with organisation",
       [](NoticeInputs& in) {
         auto s = signed_by(0, true);
         // The subject is shown by its first part and its organisation, the issuer by its common
         // name, so "Root" does not appear in the text.
         s.subject = NoticeSignature::Name{"Dana Roe", "Acme", std::nullopt};
         s.issuer = NoticeSignature::Name{"Root", std::nullopt, "Acme Root CA"};
         in.signatures = {s};
       },
       "Certified by Dana Roe, Acme, certificate issued by Acme Root CA.", "s"},
      {"certified, certificate unknown",
       [](NoticeInputs& in) { in.signatures = {signed_by(0, true)}; }, "Certified by ", "s"},
      {"signed and secured shows the signature, even dismissed",
       [&](NoticeInputs& in) {
         secured(in);
         in.signatures = {signed_by(0)};
         // Dismissing does not hide a signature notice, whereas the dismissed static XFA row
         // further down yields none.
         in.dismissed = true;
       },
       "Signed and all signatures are valid.", "s"},
      {"secured", secured, "This document is secured. Some changes are restricted by its security settings.", "x"},
      {"secured but opened without restrictions",
       [&](NoticeInputs& in) {
         secured(in);
         in.open_without_restrictions = true;
       },
       std::nullopt, ""},
      {"encrypted with the modify right", [](NoticeInputs& in) { in.secured = true; }, std::nullopt, ""},
      {"dynamic XFA laid out",
       [](NoticeInputs& in) {
         in.xfa = NoticeInputs::Xfa::Dynamic;
         // One page, three fields and two notes. The notes are joined with "; ", the first letter
         // is capitalised and a full stop added: "a" and "b" become "A; b."
         in.xfa_layout = NoticeInputs::LaidOut{1, 3, {"a", "b"}};
       },
       "Dynamic XFA form laid out from its template: 1 page, 3 fields. A; b.", "f"},
      {"dynamic XFA of drawn content only offers no fields to highlight",
       [](NoticeInputs& in) {
         in.xfa = NoticeInputs::Xfa::Dynamic;
         in.xfa_layout = NoticeInputs::LaidOut{1, 0, {"drawn polygon content is left out"}};
       },
       "Dynamic XFA form laid out from its template: 1 page, 0 fields. Drawn polygon content is left out.",
       ""},
      {"dynamic XFA being laid out",
       [](NoticeInputs& in) {
         in.xfa = NoticeInputs::Xfa::Dynamic;
         // While the layout is running this progress text takes the place of the placeholder text,
         // which the next row gets from the same form without the flag.
         in.xfa_laying_out = true;
       },
       "Laying out this dynamic XFA form from its template…", ""},
      {"dynamic XFA placeholder", [](NoticeInputs& in) { in.xfa = NoticeInputs::Xfa::Dynamic; },
       "This is a dynamic XFA form, which Folvex can't display yet. What you see is the file's placeholder page.", ""},
      {"dynamic XFA whose layout failed says why",
       [](NoticeInputs& in) {
         in.xfa = NoticeInputs::Xfa::Dynamic;
         // The reason follows the placeholder sentences after a space and stays as given, with no
         // full stop added, unlike the layout notes.
         in.xfa_failure = "This dynamic XFA form could not be laid out: the form lays out to more than 500 pages";
       },
       "This is a dynamic XFA form, which Folvex can't display yet. What you see is the file's placeholder page. "
       "This dynamic XFA form could not be laid out: the form lays out to more than 500 pages",
       ""},
      {"static XFA that is also repaired",
       [&](NoticeInputs& in) {
         in.xfa = NoticeInputs::Xfa::Static;
         in.field_count = 2;
         // The XFA rule comes before the repair rule, so neither the repair text nor its details
         // button appears.
         repaired(in);
       },
       "XFA form: its fields and its XFA data are kept in step, so other viewers show what you fill in.", "f"},
      {"static XFA whose last write-back left fields out",
       [](NoticeInputs& in) {
         in.xfa = NoticeInputs::Xfa::Static;
         in.xfa_notes = {"XFA data not written for fields whose data node holds structured content: a[0]",
                         "Characters XML can't hold were left out of the XFA data of: b[0]"};
       },
       "XFA form: its fields and its XFA data are kept in step, so other viewers show what you fill in. "
       "XFA data not written for fields whose data node holds structured content: a[0]; "
       "Characters XML can't hold were left out of the XFA data of: b[0].",
       "f"},
      {"dismissed static XFA shows nothing",
       [](NoticeInputs& in) {
         in.xfa = NoticeInputs::Xfa::Static;
         in.dismissed = true;
       },
       std::nullopt, ""},
      {"only push buttons",
       [](NoticeInputs& in) {
         in.field_count = 2;
         in.only_push_buttons = true;
       },
       std::nullopt, ""},
      {"one unsigned signature field", [](NoticeInputs& in) { in.field_count = 1; },
       "This document contains 1 interactive form fields.", "f"},
      {"repaired with fields: the form notice, no details",
       [&](NoticeInputs& in) {
         in.field_count = 1;
         repaired(in);
       },
       "This document contains 1 interactive form fields.", "f"},
      {"repaired", repaired, "This file was damaged and has been repaired. Saving keeps the repaired version.", "d"},
      {"repaired push buttons only: no details",
       [&](NoticeInputs& in) {
         in.field_count = 1;
         // Push buttons alone raise no form notice, so the repair text comes through, but without
         // the details button that the plain repaired row offers.
         in.only_push_buttons = true;
         repaired(in);
       },
       "This file was damaged and has been repaired. Saving keeps the repaired version.", ""},
      {"summary warning", [](NoticeInputs& in) { in.warning = "page tree repaired"; }, "page tree repaired", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoticeInputs in;
    // Calling an empty std::function would throw std::bad_function_call, and the "nothing" row has
    // one.
    if (c.given) c.given(in);
    const auto n = notices(in);
    // Both optionals are dereferenced below, so a mismatch must stop here. The assertion leaves
    // the whole test, and the rows after the failing one are not run.
    ASSERT_EQ(n.has_value(), c.text.has_value());
    if (!n) continue;
    EXPECT_EQ(n->text, *c.text);
    EXPECT_EQ(buttons_of(*n), c.buttons);
  }
}

// The call receives the marker alone, so the result can't depend on whichever tool is current by
// then. A marker of Other is dropped and does not fall back to a highlight or a redaction.
TEST(CanvasNotice, MarkedTextKeepsTheToolThatMarkedIt) {
  // A highlight whose frame also reset the tool stays a highlight.
  EXPECT_EQ(mark_outcome(Marker::Highlight), MarkOutcome::Highlight);
  EXPECT_EQ(mark_outcome(Marker::Redact), MarkOutcome::RedactionMarks);
  EXPECT_EQ(mark_outcome(Marker::Other), MarkOutcome::Dropped);
}

}  // namespace
}  // namespace folvex_ui_tests
