// Signing a document: the signature dictionary, field, widget and appearance go into a copy,
// which is written as an incremental update; the byte range is patched in and the CMS of its
// digest fills the placeholder.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/annot/lists.h"
#include "folvex/cos/writer.h"
#include "folvex/crypt/handler.h"
#include "folvex/model/pages.h"
#include "folvex/sign/cms.h"
#include "folvex/sign/pdf.h"
#include "internal.h"

namespace folvex_sign::pdf {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;

// Bits 4, 6 and 9 of the encryption dictionary's /P, counted from 1; permits_signing tests them.
constexpr std::uint32_t perm_modify = 8;
constexpr std::uint32_t perm_annotate = 32;
constexpr std::uint32_t perm_fill = 256;

SignError sign_fail(std::string text) { return SignError::signing(std::move(text)); }

// Turns an error of the document layer into a SignError, so the document edits below can be
// chained with the same early return as the signing steps.
std::expected<void, SignError> sign_pdf_lift(std::expected<void, folvex_cos::CosError> r) {
  if (!r)
    return std::unexpected(SignError::from_pdf(std::move(r.error())));
  return {};
}

// A text of nothing but white space counts as not given, so no empty entry gets into the signature
// dictionary.
bool sign_present(const std::optional<std::string> &value) {
  return value && value->find_first_not_of(" \t\r\n\f\v") != std::string::npos;
}

Dict sign_dictionary(const SignOptions &o, std::string_view signer, std::size_t n) {
  Dict d;
  d.set("Type", Object::name("Sig"));
  d.set("Filter", Object::name("Adobe.PPKLite"));
  d.set("SubFilter", Object::name("ETSI.CAdES.detached"));
  // These numbers only hold the place. They must come out of the writer as byte_range_placeholder,
  // which locate searches for, and are wide enough for the real offsets to be written over them
  // without moving any byte.
  d.set("ByteRange",
        Object(Array{Object(0), Object(std::int64_t{1111111111}), Object(std::int64_t{2222222222}),
                     Object(std::int64_t{3333333333})}));
  // Written as a hex string, the n zero bytes become 2n zero digits between angle brackets. The
  // locate function looks for a run of exactly that length, so n must be the same in both calls.
  d.set("Contents", Object::string(std::string(n, '\0'), true));
  d.set("M", Object::string(o.date));
  d.set("Name", Object(PdfString::text(signer)));
  if (sign_present(o.reason))
    d.set("Reason", Object(PdfString::text(*o.reason)));
  if (sign_present(o.location))
    d.set("Location", Object(PdfString::text(*o.location)));
  if (sign_present(o.contact_info))
    d.set("ContactInfo", Object(PdfString::text(*o.contact_info)));
  Dict app;
  app.set("Name", Object::name("Folvex"));
  Dict build;
  build.set("App", Object(std::move(app)));
  d.set("Prop_Build", Object(std::move(build)));
  // A certifying signature also states which later changes it permits. The level is forced into 1
  // to 3, so 0 becomes 1 and 7 becomes 3.
  if (o.certify) {
    const int level = std::clamp<int>(o.certification_level, 1, 3);
    Dict params;
    params.set("Type", Object::name("TransformParams"));
    params.set("P", Object(level));
    params.set("V", Object::name("1.2"));
    Dict ref;
    ref.set("Type", Object::name("SigRef"));
    ref.set("TransformMethod", Object::name("DocMDP"));
    ref.set("TransformParams", Object(std::move(params)));
    d.set("Reference", Object(Array{Object(std::move(ref))}));
  }
  return d;
}

std::string sign_new_name(const SignOptions &o, const std::vector<Field> &fields) {
  // A name from the caller is used as it is. In that case sign_inner passes an empty field list,
  // because nothing here would look at it.
  if (o.new_field_name)
    return *o.new_field_name;
  std::vector<std::string> names;
  for (const Field &f : fields)
    names.push_back(f.name);
  // The first free number wins: with Signature1 and Signature3 present, the new field is
  // Signature2. The loop ends because the list of names is finite.
  for (std::size_t n = 1;; ++n) {
    std::string name = fmt::format("Signature{}", n);
    if (std::find(names.begin(), names.end(), name) == names.end())
      return name;
  }
}

// Right to left or top to bottom as drawn: the widget and its face use the normalised box.
std::array<double, 4> sign_normalised(const std::array<double, 4> &r) {
  return {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])};
}

// Puts the widget on the page by changing whichever object holds the /Annots array. A missing
// entry, or one that is not an array, starts a new list.
std::expected<void, SignError> sign_add_annot(Document &doc, ObjRef page, ObjRef widget) {
  const auto page_object = doc.get(page.num);
  const Dict *page_dict = page_object->dict_or_stream_dict();
  const Object *annots = page_dict ? page_dict->get("Annots") : nullptr;
  // An indirect array is replaced under its own number, so the page object needs no change and
  // keeps its reference.
  if (annots && annots->as_ref()) {
    const ObjRef at = *annots->as_ref();
    const auto list = doc.get(at.num);
    Array items = list->as_array() ? *list->as_array() : Array{};
    items.push_back(Object(widget));
    doc.set(at.num, at.gen, Object(std::move(items)));
    return {};
  }
  Array items = annots && annots->as_array() ? *annots->as_array() : Array{};
  items.push_back(Object(widget));
  return sign_pdf_lift(doc.update_dict(page, [&](Dict &d) { d.set("Annots", Object(items)); }));
}

// Works on a copy of the form dictionary and stores it back where it came from: under its own
// object number if it was indirect, otherwise inside the catalog. Without a form, a new one is
// created in the catalog.
std::expected<void, SignError> sign_add_field(Document &doc, ObjRef root, ObjRef widget) {
  const auto catalog = doc.get(root.num);
  const Dict *cat = catalog->dict_or_stream_dict();
  const Object *form_entry = cat ? cat->get("AcroForm") : nullptr;
  std::optional<ObjRef> form_ref = form_entry ? form_entry->as_ref() : std::nullopt;
  Dict form;
  if (form_ref) {
    const auto object = doc.get(form_ref->num);
    if (const Dict *d = object->as_dict())
      form = *d;
  } else if (form_entry && form_entry->as_dict()) {
    form = *form_entry->as_dict();
  }
  Array fields;
  // An indirect /Fields is resolved and stored back as a direct array in the form, so its old
  // object is no longer the one referred to.
  if (const Object *f = form.get("Fields")) {
    const auto resolved = doc.resolve(*f);
    if ((f->as_array() || f->as_ref()) && resolved->as_array())
      fields = *resolved->as_array();
  }
  fields.push_back(Object(widget));
  form.set("Fields", Object(std::move(fields)));
  form.set("SigFlags", Object(3));
  if (form_ref) {
    doc.set(form_ref->num, form_ref->gen, Object(std::move(form)));
    return {};
  }
  return sign_pdf_lift(
      doc.update_dict(root, [&](Dict &d) { d.set("AcroForm", Object(std::move(form))); }));
}

// What both ways of choosing a field hand back to sign_inner: the box the appearance is drawn for
// and the object that receives it.
struct SignTarget {
  std::array<double, 4> rect{};
  ObjRef widget;
  int page_rotation = 0; // of the widget's page, which the face counter-turns
};

// The rotation of the page that shows the widget: the page whose /Annots lists it (what a
// viewer draws), else the page its /P names; 0 when neither is found.
int sign_widget_rotation(const Document &doc, const Widget &widget) {
  const std::vector<folvex_model::pages::Page> all = folvex_model::pages::pages(doc);
  // A widget without a reference of its own can't be found in an /Annots array by comparison, so
  // only /P is left for it.
  if (widget.first) {
    for (const folvex_model::pages::Page &page : all) {
      const auto listed = folvex_annot::annots(doc, page.id);
      if (std::any_of(listed.begin(), listed.end(),
                      [&](const Object &o) { return o.as_ref() && *o.as_ref() == *widget.first; }))
        return page.rotation(doc);
    }
  }
  const Object *p = widget.second.get("P");
  if (const std::optional<ObjRef> named = p ? p->as_ref() : std::nullopt) {
    for (const folvex_model::pages::Page &page : all)
      if (page.id == *named)
        return page.rotation(doc);
  }
  return 0;
}

// Creates field and widget as one merged dictionary, then lists it twice: under the page's /Annots
// so that it is drawn, and under the form's /Fields so that it is found as a field.
std::expected<SignTarget, SignError> sign_new_field(Document &doc, ObjRef root, ObjRef sig,
                                                    const SignOptions &o,
                                                    const std::vector<ObjRef> &pages,
                                                    const std::vector<Field> &fields) {
  // The page index counts from zero while the message counts from one: with three pages, index 3
  // is refused as page 4.
  if (o.page >= pages.size())
    return std::unexpected(sign_fail(fmt::format("page {} does not exist", o.page + 1)));
  const ObjRef page = pages[o.page];
  // Without a rectangle all four numbers are zero, which gives a signature with no visible area.
  const std::array<double, 4> rect = o.rect ? sign_normalised(*o.rect) : std::array<double, 4>{};
  Dict w;
  w.set("Type", Object::name("Annot"));
  w.set("Subtype", Object::name("Widget"));
  w.set("FT", Object::name("Sig"));
  w.set("T", Object(PdfString::text(sign_new_name(o, fields))));
  w.set("V", Object(sig));
  w.set("Rect", Object(Array{Object(rect[0]), Object(rect[1]), Object(rect[2]), Object(rect[3])}));
  w.set("P", Object(page));
  w.set("F", Object(132));
  const ObjRef widget = doc.add(Object(std::move(w)));
  SIGN_TRY(annotated, sign_add_annot(doc, page, widget));
  SIGN_TRY(listed, sign_add_field(doc, root, widget));
  const auto shown = folvex_model::pages::page_at(doc, o.page);
  return SignTarget{rect, widget, shown ? shown->rotation(doc) : 0};
}

// Signs a field that is already in the form. It changes doc before all its tests are done, which
// is acceptable because doc is sign_inner's private copy and is dropped on an error.
std::expected<SignTarget, SignError> sign_existing_field(Document &doc, ObjRef root, ObjRef sig,
                                                         const std::string &name,
                                                         const std::vector<Field> &fields) {
  const auto found =
      std::find_if(fields.begin(), fields.end(), [&](const Field &f) { return f.name == name; });
  if (found == fields.end())
    return std::unexpected(
        sign_fail(fmt::format("there is no signature field {}", folvex_cos::object::quoted(name))));
  // An existing /V is never replaced, as that would take away the signature the field already
  // refers to.
  if (found->dict.contains("V"))
    return std::unexpected(
        sign_fail(fmt::format("the field {} is already signed", folvex_cos::object::quoted(name))));
  if (!found->reference)
    return std::unexpected(sign_fail("the field is not an indirect object"));
  SIGN_TRY(valued, sign_pdf_lift(doc.update_dict(*found->reference,
                                                 [&](Dict &d) { d.set("V", Object(sig)); })));
  if (found->widgets.empty())
    return std::unexpected(sign_fail("the field has no widget"));
  const Widget &widget = found->widgets.front();
  std::array<double, 4> rect{};
  // The nums function leaves out entries that are not numbers, so a damaged /Rect has fewer than
  // four and the box stays all zero.
  if (const auto r = nums(doc, widget.second, "Rect"); r && r->size() == 4) {
    // Comparisons with NaN are false, so std::min and std::max would depend on the argument order;
    // here the other number wins.
    const auto lo = [](double a, double b) {
      return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
    };
    const auto hi = [](double a, double b) {
      return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
    };
    rect = {lo((*r)[0], (*r)[2]), lo((*r)[1], (*r)[3]), hi((*r)[0], (*r)[2]), hi((*r)[1], (*r)[3])};
  }
  const auto catalog = doc.get(root.num);
  const Dict *cat = catalog->dict_or_stream_dict();
  const Object *form = cat ? cat->get("AcroForm") : nullptr;
  // The flag must be set in the object that really holds the form: the catalog for a direct
  // dictionary, the form's own object for a reference. A new field gets the same value in
  // sign_add_field.
  if (form && form->as_dict()) {
    SIGN_TRY(flagged, sign_pdf_lift(doc.update_dict(root, [](Dict &d) {
               if (Object *f = d.get_mut("AcroForm"); f && f->as_dict_mut())
                 f->as_dict_mut()->set("SigFlags", Object(3));
             })));
  } else if (form && form->as_ref()) {
    SIGN_TRY(flagged, sign_pdf_lift(doc.update_dict(
                          *form->as_ref(), [](Dict &d) { d.set("SigFlags", Object(3)); })));
  }
  // A widget without its own reference is merged with its field, so the field's object is the one
  // that gets the appearance.
  return SignTarget{rect, widget.first.value_or(*found->reference),
                    sign_widget_rotation(doc, widget)};
}

// Writes two digits per byte and does no bounds check, so the caller must first make sure that the
// signature fits. Digits after it keep their zeros as padding.
void sign_hex_into(Bytes &file, std::size_t at, ByteView cms) {
  constexpr char digits[] = "0123456789ABCDEF";
  for (const std::uint8_t b : cms) {
    file[at++] = static_cast<std::uint8_t>(digits[b >> 4]);
    file[at++] = static_cast<std::uint8_t>(digits[b & 0x0F]);
  }
}

} // namespace

std::expected<void, SignError> permits_signing(std::uint32_t p, const SignOptions &o) {
  const auto forbids = [](std::string_view what) {
    return sign_fail(fmt::format("the document's security settings don't allow {}; open it with "
                                 "the permissions password, or sign an existing signature field",
                                 what));
  };
  if (o.field) {
    // Either bit is enough for an existing field. With only perm_fill set (256), signing such a
    // field passes, while adding a new one is refused below.
    if ((p & (perm_annotate | perm_fill)) == 0)
      return std::unexpected(
          sign_fail("the document's security settings don't allow filling in form fields or "
                    "signing; open it with the permissions password to sign it"));
  } else if ((p & perm_modify) == 0 || (p & perm_annotate) == 0) {
    return std::unexpected(forbids("adding new signature fields"));
  }
  // Certifying needs perm_modify even for an existing field, because it also changes the catalog.
  if (o.certify && (p & perm_modify) == 0)
    return std::unexpected(forbids("certifying it"));
  return {};
}

// The order of the steps is fixed. First the copy gets all its objects and is written with
// placeholders, then the byte range is patched, then the digest is taken, and last the CMS goes
// into the gap left for it. Nothing outside that gap may change once the digest exists.
std::expected<Bytes, SignError> sign_inner(const Document &document, const pkcs12::DigitalId &id,
                                           const SignOptions &options,
                                           timestamp::Transport *transport,
                                           PageWidgets pages_known) {
  // The update is written with the document's present encryption, so a pending change of it has to
  // be saved first.
  if (document.security_changed)
    return std::unexpected(
        sign_fail("save the document's new security settings before signing it"));
  if (document.security && document.security->restricted) {
    SIGN_TRY(allowed, permits_signing(static_cast<std::uint32_t>(document.security->encrypt_dict.p),
                                      options));
  }
  // All edits go into this copy; the caller's document stays as it was, whether signing succeeds
  // or fails.
  Document doc = document.clone();
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return std::unexpected(sign_fail("the document has no catalog"));

  // The digest follows the strength of the key: SHA-384 for a P-384 key and SHA-256 for the
  // others.
  const keys::DigestAlg digest = id.key.public_key.kind == keys::PublicKey::Kind::P384
                                     ? keys::DigestAlg::Sha384
                                     : keys::DigestAlg::Sha256;
  // The room for the CMS is settled before it exists, because its size fixes the offsets that are
  // signed. The certificates are counted exactly, since they are embedded; a constant covers the
  // rest and depends on whether a timestamp will be added.
  std::size_t n =
      id.certificate.der.size() + (transport ? contents_reserve_timestamp : contents_reserve);
  for (const x509::Certificate &c : id.chain)
    n += c.der.size();
  const std::string signer = id.certificate.subject.display_name();

  const ObjRef sig = doc.add(Object(sign_dictionary(options, signer, n)));
  // The catalog's /Perms points to the same signature object, which is how a reader recognises it
  // as the certifying one.
  if (options.certify) {
    SIGN_TRY(perms, sign_pdf_lift(doc.update_dict(*root, [&](Dict &d) {
               Dict p;
               p.set("DocMDP", Object(sig));
               d.set("Perms", Object(std::move(p)));
             })));
  }
  auto pages = folvex_annot::page_refs(doc);
  if (!pages)
    return std::unexpected(sign_fail(pages.error().message()));
  // Listed once, before this signing changes anything: the signature dictionary and /Perms
  // added above are no fields, and what is listed only names and finds fields.
  const std::vector<Field> fields = options.field || !options.new_field_name
                                        ? sig_fields(document, pages_known)
                                        : std::vector<Field>{};
  SIGN_TRY(target, options.field ? sign_existing_field(doc, *root, sig, *options.field, fields)
                                 : sign_new_field(doc, *root, sig, options, *pages, fields));

  // The appearance can only be built now, as it needs the box and the page rotation that the
  // chosen field supplied.
  const ObjRef face = doc.add(
      Object(appearance(target->rect, signer, id.certificate, options, target->page_rotation)));
  SIGN_TRY(shown, sign_pdf_lift(doc.update_dict(target->widget, [&](Dict &d) {
             Dict ap;
             ap.set("N", Object(face));
             d.set("AP", Object(std::move(ap)));
           })));

  folvex_cos::writer::WriteOptions write;
  write.mod_date = options.date;
  // The signature dictionary has to stand in the file as plain text. Inside a compressed object
  // stream locate could not find it and its placeholders could not be overwritten.
  write.object_streams = false;
  auto written = folvex_cos::writer::write_incremental(doc, write);
  if (!written)
    return std::unexpected(SignError::from_pdf(std::move(written.error())));
  Bytes file = std::move(*written);

  SIGN_TRY(at, locate(file, n));
  const std::size_t length = file.size();
  // The two signed parts surround the hex string with its brackets. For n = 10000 and
  // contents_start 1000, contents_end is 21002; a file of 25000 bytes then gives 0 1000 21002
  // 3998, followed by blanks up to the placeholder's width.
  const auto range = byte_range_text(at->contents_start, at->contents_end, length);
  if (!range)
    return std::unexpected(sign_fail("the document is too large to sign"));
  // This must come before the digest, because the byte range lies inside the signed bytes. The
  // text has the placeholder's exact length, so the offsets just found stay right.
  std::copy(range->begin(), range->end(),
            file.begin() + static_cast<std::ptrdiff_t>(at->byte_range));

  const ByteView all(file);
  const Bytes message_digest =
      digest.digest({all.first(at->contents_start), all.subspan(at->contents_end)});
  SIGN_TRY(cms_der, cms::build(id.key, id.certificate, id.chain, digest, message_digest));
  Bytes signature = std::move(*cms_der);
  // A timestamp vouches for the signature value itself, so it can only be requested once the CMS
  // is built. The token is then attached, which makes the CMS larger; contents_reserve_timestamp
  // is there for that. A failed request ends the signing instead of leaving the timestamp out.
  if (transport) {
    SIGN_TRY(parsed, cms::SignedData::parse(signature));
    const Bytes imprint =
        keys::DigestAlg(keys::DigestAlg::Sha256).digest({ByteView(parsed->signer.signature)});
    SIGN_TRY(query, timestamp::TimestampQuery::make(keys::DigestAlg::Sha256, imprint));
    SIGN_TRY(request, query->encode());
    SIGN_TRY(response, transport->send(*request));
    SIGN_TRY(token, timestamp::parse_response(*response, *query));
    SIGN_TRY(stamped, cms::attach_timestamp_token(signature, token->der));
    signature = std::move(*stamped);
  }
  // Tested after the token is attached, when the size is final. A longer CMS would run over the
  // closing bracket into bytes already covered by the digest.
  if (signature.size() > n)
    return std::unexpected(sign_fail("the signature does not fit its placeholder"));
  // The added 1 steps over the opening bracket, which belongs to the gap but must remain.
  sign_hex_into(file, at->contents_start + 1, signature);
  return file;
}

} // namespace folvex_sign::pdf
