// What changed after signing, judged by certification level: updates appended by the project's
// incremental writer (or by pdfsig) to files signed by sign_inner.
#include <gtest/gtest.h>

#include <functional>

#include "folvex/cos/writer.h"
#include "signing_test_support.h"

namespace changes_test {

using namespace folvex_sign;
using namespace signing_test;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using Kind = pdf::Modification::Kind;

// One page with a line drawing and a text field whose dictionary is also its widget, listed both
// in /Fields and in the page's /Annots. The helpers below address objects by these numbers (2 page
// tree, 3 page, 4 content, 5 field), so renumbering here breaks them.
Bytes form_file() {
  const std::string text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R] "
          ">>"},
      {4, "<< /Length 18 >>\nstream\n0 0 m 100 100 l S\nendstream"},
      {5, "<< /FT /Tx /T (Name) /Type /Annot /Subtype /Widget /Rect [72 700 272 720] /P 3 0 R >>"},
  });
  return Bytes(text.begin(), text.end());
}

// The file signed, certified at the level (0: a plain signature).
Bytes signed_file(int level) {
  pdf::SignOptions o;
  o.date = "D:20261219103000Z";
  // The box lies clear of the text field at 72 to 272 by 700 to 720, so the two widgets do not
  // overlap.
  o.rect = std::array<double, 4>{300, 100, 500, 150};
  o.show_name = true;
  // Level 0 leaves certify off, and the level is then stored as 0; levels 1 to 3 turn it on.
  o.certify = level > 0;
  o.certification_level = static_cast<std::uint8_t>(level);
  auto out = pdf::sign_inner(open_bytes(form_file()), pki().id("p256"), o, nullptr);
  EXPECT_TRUE(out) << out.error().message();
  return *out;
}

Object flate_stream(std::string_view text, Dict dict = {}) {
  const auto *data = reinterpret_cast<const std::uint8_t *>(text.data());
  return Object(folvex_cos::object::Stream::flate(std::move(dict), {data, text.size()}));
}

// Copies the page's present /Annots and appends one reference, so the text field and the signature
// widget stay listed. Object 3 must be the page, with /Annots held as a direct array.
Array annots_plus(const Document &doc, ObjRef added) {
  Array items = *doc.get(3)->as_dict()->get("Annots")->as_array();
  items.push_back(Object(added));
  return items;
}

// Changes what a viewer changes when a field is filled: the value /V and a new normal appearance
// showing it. ASSERT macros need a void function, and a failure leaves only this helper, not the
// calling test.
void fill_field(Document &doc) {
  const ObjRef face = doc.add(flate_stream("BT /Helv 12 Tf 2 5 Td (Alice) Tj ET"));
  ASSERT_TRUE(doc.update_dict({5, 0}, [&](Dict &d) {
    d.set("V", Object::string("Alice"));
    Dict ap;
    ap.set("N", Object(face));
    d.set("AP", Object(std::move(ap)));
  }));
}

// Stores a new annotation and rewrites the page dictionary to list it. The expected verdict is
// still "comments" and not "page content", because only /Annots has grown.
void add_highlight(Document &doc) {
  Dict h;
  h.set("Type", Object::name("Annot"));
  h.set("Subtype", Object::name("Highlight"));
  h.set("Rect", Object(Array{Object(72), Object(600), Object(200), Object(620)}));
  // The corners of /Rect in the order upper left, upper right, lower left, lower right: (72,620),
  // (200,620), (72,600), (200,600).
  h.set("QuadPoints", Object(Array{Object(72), Object(620), Object(200), Object(620), Object(72),
                                   Object(600), Object(200), Object(600)}));
  const ObjRef r = doc.add(Object(std::move(h)));
  ASSERT_TRUE(
      doc.update_dict({3, 0}, [&](Dict &d) { d.set("Annots", Object(annots_plus(doc, r))); }));
}

// Adds seven indirect objects: for each of the three lists a stream and the array holding it, then
// the store, which the catalog refers to. The Parts test counts on this number. The streams hold
// plain words, not encoded certificates or responses, so the verdicts expected here rest on
// structure.
void add_dss(Document &doc) {
  const auto list = [&](std::string_view body) {
    const ObjRef item = doc.add(flate_stream(body));
    return doc.add(Object(Array{Object(item)}));
  };
  Dict dss;
  dss.set("Certs", Object(list("certificate")));
  dss.set("OCSPs", Object(list("ocsp response")));
  dss.set("CRLs", Object(list("crl")));
  const ObjRef at = doc.add(Object(std::move(dss)));
  ASSERT_TRUE(
      doc.update_dict(*doc.trailer.reference("Root"), [&](Dict &d) { d.set("DSS", Object(at)); }));
}

// The information dictionary the signing wrote, changed by the edit.
void edit_info(Document &doc, const std::function<void(Dict &)> &edit) {
  const auto info = doc.trailer.reference("Info");
  ASSERT_TRUE(info);
  ASSERT_TRUE(doc.update_dict(*info, edit));
}

// A title is not part of an update's own stamp, so at level 1 it is refused even beside a security
// store, where stamp_date's entries are accepted.
void new_title(Document &doc) {
  edit_info(doc, [](Dict &d) { d.set("Title", Object::string("Another title")); });
}

// Sets just the two entries that a writer refreshes when it saves. Alone they still count as a
// metadata change, which level 1 refuses; together with a security store they pass.
void stamp_date(Document &doc) {
  edit_info(doc, [](Dict &d) {
    d.set("ModDate", Object::string("D:20261221103000Z"));
    d.set("Producer", Object::string("Another writer"));
  });
}

// What long-term validation tools write: a security store, and the modification date of the
// update they write.
void add_dss_dated(Document &doc) {
  add_dss(doc);
  stamp_date(doc);
}

// Counterpart of add_dss_dated. At level 1 the expected list names the metadata alone, since the
// store beside it is no offence; at the other levels both are listed and permitted.
void add_dss_titled(Document &doc) {
  add_dss(doc);
  new_title(doc);
}

// Here the metadata arrives through the catalog and not the information dictionary, yet it must
// get the same verdicts as a new title.
void add_xmp(Document &doc) {
  const ObjRef xmp = doc.add(flate_stream("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"));
  ASSERT_TRUE(doc.update_dict(*doc.trailer.reference("Root"),
                              [&](Dict &d) { d.set("Metadata", Object(xmp)); }));
}

// Replaces the whole stream object, so the line now ends at 300 300 instead of 100 100. No level
// permits this, not even a plain signature.
void change_content(Document &doc) { doc.set(4, 0, flate_stream("0 0 m 300 300 l S")); }

// The content stream stored again as it was.
void rewrite_unchanged(Document &doc) { doc.set(4, 0, *doc.get(4)); }

void append_page(Document &doc) {
  Dict page;
  page.set("Type", Object::name("Page"));
  page.set("Parent", Object(ObjRef{2, 0}));
  page.set("MediaBox", Object(Array{Object(0), Object(0), Object(612), Object(792)}));
  const ObjRef r = doc.add(Object(std::move(page)));
  ASSERT_TRUE(doc.update_dict({2, 0}, [&](Dict &d) {
    // /Kids and /Count have to change together: the old page 3 stays first, the new one follows,
    // and the count goes from 1 to 2.
    d.set("Kids", Object(Array{Object(ObjRef{3, 0}), Object(r)}));
    d.set("Count", Object(2));
  }));
}

// The page's content stream deleted: the page goes blank.
void free_content(Document &doc) { doc.edits[4] = folvex_cos::document::Slot::free(1); }

// Applies the change to a document opened from the signed bytes and appends the result as an
// incremental update. The signed bytes must stay as they were, because the signature's digest
// covers them.
Bytes updated(const Bytes &file, const std::function<void(Document &)> &change) {
  Document doc = open_bytes(file);
  change(doc);
  auto written = folvex_cos::writer::write_incremental(doc, {});
  EXPECT_TRUE(written) << written.error().message();
  return *written;
}

// A second signature on a new field, made by pdfsig with the NSS store's key.
Bytes pdfsig_signed(const Bytes &file) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", file);
  const auto run = run_limited({"pdfsig", "-nssdir", pki().nss(), "-add-signature", "-nick",
                                "Robin", "-new-signature-field-name", "Second",
                                (dir / "in.pdf").string(), (dir / "out.pdf").string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return folvex_testing::read_file(dir / "out.pdf");
}

// A second signature on a new field, made by sign_inner itself.
Bytes signed_again(const Bytes &file) {
  // Uses another key and a date one day later than signed_file. The new date is why "metadata" is
  // expected beside "signature" here, while the pdfsig variant expects "form fill" instead.
  pdf::SignOptions o;
  o.date = "D:20261220103000Z";
  auto out = pdf::sign_inner(open_bytes(file), pki().id("p384"), o, nullptr);
  EXPECT_TRUE(out) << out.error().message();
  // On failure the input comes back unchanged, so the size check in the test's loop stops the run
  // instead of an empty result being read.
  return out ? *out : file;
}

// The verdict and the names of the changes found. The names are sorted before comparison, so their
// order here is free, but a duplicate or an extra name fails.
struct Expect {
  Kind kind;
  std::vector<std::string> changes;
};

// Runs each of the 14 updates against files signed at levels 0 to 3, 56 combinations in all. Form
// filling is refused at level 1 only, comments at levels 1 and 2, and changed content or pages at
// every level.
TEST(Changes, UpdatesJudgedByCertificationLevel) {
  const Expect ok_fill{Kind::Permitted, {"form fill"}};
  const Expect no_fill{Kind::NotPermitted, {"form fill"}};
  const Expect ok_comments{Kind::Permitted, {"comments"}};
  const Expect no_comments{Kind::NotPermitted, {"comments"}};
  const Expect signature{Kind::Permitted, {"signature", "metadata"}};
  // A certification that allows no changes allows no other signature either, nor the date its
  // update stamps.
  const Expect no_signature{Kind::NotPermitted, {"signature", "metadata"}};
  // Rewriting an object with equal content makes the file longer, yet must report no change at any
  // level.
  const Expect nothing{Kind::Permitted, {}};
  const Expect pdfsig_ok{Kind::Permitted, {"signature", "form fill"}};
  const Expect pdfsig_refused{Kind::NotPermitted, {"signature", "form fill"}};
  const Expect store{Kind::Permitted, {"document security store"}};
  const Expect store_dated{Kind::Permitted, {"metadata", "document security store"}};
  // No changes allowed: only the security store and its update's stamp are no change.
  const Expect store_titled{Kind::NotPermitted, {"metadata"}};
  const Expect metadata{Kind::Permitted, {"metadata"}};
  const Expect no_metadata{Kind::NotPermitted, {"metadata"}};
  const Expect content{Kind::NotPermitted, {"page content"}};
  const Expect page_only{Kind::NotPermitted, {"pages added or removed"}};
  const Expect page_and_comment{Kind::NotPermitted, {"pages added or removed", "comments"}};
  struct Case {
    std::string name;
    std::function<Bytes(const Bytes &)> update;
    Expect plain, level1, level2, level3;
  };
  // Wraps a helper that edits a Document as a function from bytes to bytes, so it fits the same
  // table as signed_again and pdfsig_signed, which produce whole files. The function pointer is
  // captured by value because the lambda outlives this call.
  const auto by_writer = [](void (*change)(Document &)) {
    return [change](const Bytes &file) { return updated(file, change); };
  };
  const Case cases[] = {
      {"filled text field", by_writer(fill_field), ok_fill, no_fill, ok_fill, ok_fill},
      {"highlight", by_writer(add_highlight), ok_comments, no_comments, no_comments, ok_comments},
      {"second signature", signed_again, signature, no_signature, signature, signature},
      // pdfsig also embeds the font of its appearance: new dictionaries of no known kind count
      // as form filling.
      {"second signature by pdfsig", pdfsig_signed, pdfsig_ok, pdfsig_refused, pdfsig_ok,
       pdfsig_ok},
      {"security store", by_writer(add_dss), store, store, store, store},
      {"security store, its update dated", by_writer(add_dss_dated), store_dated, store_dated,
       store_dated, store_dated},
      {"security store and a new title", by_writer(add_dss_titled), store_dated, store_titled,
       store_dated, store_dated},
      {"new title", by_writer(new_title), metadata, no_metadata, metadata, metadata},
      {"modification date alone", by_writer(stamp_date), metadata, no_metadata, metadata, metadata},
      {"metadata stream added", by_writer(add_xmp), metadata, no_metadata, metadata, metadata},
      {"changed content stream", by_writer(change_content), content, content, content, content},
      {"appended page", by_writer(append_page), page_only, page_and_comment, page_and_comment,
       page_only},
      {"unchanged object rewritten", by_writer(rewrite_unchanged), nothing, nothing, nothing,
       nothing},
      {"freed content stream", by_writer(free_content), content, content, content, content},
  };
  for (const int level : {0, 1, 2, 3}) {
    // Signed once per level and shared by the cases. Each update starts from these same bytes, so
    // changes do not pile up from case to case.
    const Bytes file = signed_file(level);
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name + ", level " + std::to_string(level));
      const Expect &want = level == 0   ? c.plain
                           : level == 1 ? c.level1
                           : level == 2 ? c.level2
                                        : c.level3;
      const Bytes after = c.update(file);
      // Proves that something was appended; otherwise the cases expecting no change would pass on
      // an untouched file. A failure here ends the whole test, not just this case.
      ASSERT_GT(after.size(), file.size());
      // The updated file comes first and the signed version second.
      const auto got = pdf::classify_changes(open_bytes(after), open_bytes(file), level > 0, level);
      EXPECT_EQ(got.kind, want.kind);
      auto changes = got.changes;
      auto wanted = want.changes;
      std::sort(changes.begin(), changes.end());
      std::sort(wanted.begin(), wanted.end());
      EXPECT_EQ(changes, wanted);
    }
  }
  // With no signed version to compare, the verdict must be a refusal, and the list carries the
  // reason in place of a kind of change.
  EXPECT_EQ(pdf::classify_changes(open_bytes(form_file()), std::nullopt, false, 0),
            (pdf::Modification{Kind::NotPermitted, {"the signed version could not be read"}}));
}

TEST(Changes, Parts) {
  const Document doc = open_bytes(signed_file(0));
  // In the first pair the new reference stands before the old one, so growth is not tied to
  // appending. Swapping the pair loses 2 0 R and must fail. In the second pair both are empty but
  // differ in type, which is not growth either.
  const std::pair<Object, Object> grew[] = {
      {Object(Array{Object(ObjRef{1, 0})}),
       Object(Array{Object(ObjRef{2, 0}), Object(ObjRef{1, 0})})},
      {Object(Dict{}), Object(Array{})},
  };
  EXPECT_TRUE(pdf::only_grew(doc, doc, grew[0].first, grew[0].second, 0));
  EXPECT_FALSE(pdf::only_grew(doc, doc, grew[0].second, grew[0].first, 0));
  EXPECT_FALSE(pdf::only_grew(doc, doc, grew[1].first, grew[1].second, 0));
  // With no added references the answer falls back to "comments"; 5 0 is the text field's widget,
  // so it counts as form filling.
  EXPECT_EQ(pdf::added_annots(doc, {}), "comments");
  EXPECT_EQ(pdf::added_annots(doc, {{5, 0}}), "form fill");
  // The integer between the references is skipped and their order is kept; a null object gives an
  // empty list.
  const Object array(Array{Object(ObjRef{5, 0}), Object(1), Object(ObjRef{3, 0})});
  EXPECT_EQ(pdf::refs(doc, &array), (std::vector<ObjRef>{{5, 0}, {3, 0}}));
  EXPECT_TRUE(pdf::refs(doc, nullptr).empty());
  ASSERT_TRUE(pdf::acroform(doc));
  // 3 is bit 1, signatures exist, plus bit 2, append only. form_file writes no /SigFlags, so the
  // value comes from signing.
  EXPECT_EQ(pdf::acroform(doc)->int_value("SigFlags"), 3);
  const Document with_store = open_bytes(updated(signed_file(0), add_dss));
  const auto walked = pdf::dss_walk(with_store);
  ASSERT_EQ(walked.size(), 7u); // the store, three lists, three items
  // The store itself must come first in the walk, ahead of its lists and their items.
  EXPECT_EQ(walked[0].second, pdf::DssRole::Dss);
}

} // namespace changes_test
