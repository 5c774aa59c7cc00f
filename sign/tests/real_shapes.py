#!/usr/bin/python3
"""Signed files in the shapes other signing, form-filling and long-term-validation tools leave,
and appearance overrides that clobber shared objects, each written by hand with the update
writer (update_writer.py) and signed by `openssl cms`.

    real_shapes.py OUTDIR CERT KEY CHAIN [NAME ...]

writes OUTDIR/NAME.pdf for every shape (or the named ones). Each starts from a one-page file
whose invisible signature field "Signature1" is signed first; the later updates are the shape.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import update_writer  # noqa: E402

RANGE = update_writer.RANGE_PLACEHOLDER.decode()
CONTENTS = "/Contents <" + "0" * 16384 + ">"
CONTENT = "BT /F1 24 Tf 72 700 Td (Agreement) Tj ET"
SIG = ("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
       + RANGE + " " + CONTENTS + " >>")
KEYS = {}


def base(objects, version="1.4", trailer=""):
    """A file of numbered objects ({num: text}) with its cross-reference table."""
    out = b"%PDF-" + version.encode() + b"\n%\xe2\xe3\xcf\xd3\n"
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + update_writer.body_of(objects[num]) + b"\nendobj\n"
    size = max(objects) + 1
    at = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for num in range(1, size):
        out += (b"%010d 00000 n \n" % offsets[num]) if num in offsets else b"0000000000 00000 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R %s >>\nstartxref\n%d\n%%%%EOF\n" % (
        size, trailer.encode(), at)
    return out


def update(data, spec):
    out = update_writer.append_update(data, spec)
    if "signature" in spec:
        update_writer.fill_signature(out, spec["signature"])
    return bytes(out)


def signature(num, **more):
    return dict(KEYS, kind="cms", object=num, **more)


def page(extra="", annots="[5 0 R]", resources="<< /Font << /F1 6 0 R >> >>",
         media="[0 0 612 792]"):
    return ("<< /Type /Page /Parent 2 0 R /MediaBox %s /Contents 4 0 R /Resources %s "
            "/Annots %s %s>>" % (media, resources, annots, extra))


def one_page(catalog_extra="", form="<< /Fields [5 0 R] >>", page_text=None, more=None,
             version="1.4", trailer=""):
    objects = {
        1: "<< /Type /Catalog /Pages 2 0 R /AcroForm %s %s>>" % (form, catalog_extra),
        2: "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: page_text or page(),
        4: {"dict": "<<>>", "data": CONTENT},
        5: "<< /FT /Sig /T (Signature1) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /F 132 "
           "/P 3 0 R >>",
        6: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    }
    objects.update(more or {})
    return base(objects, version, trailer)


def first_signed(data, trailer="", unsorted=False):
    """Signature1 (field 5) signed with its dictionary as object 7."""
    more = {"unsorted_attributes": True} if unsorted else {}
    return update(data, {"objects": [[7, SIG]], "patch": [[5, [["/P 3 0 R", "/P 3 0 R /V 7 0 R"]]]],
                         "signature": signature(7, **more), "trailer": trailer})


def new_signature(data, name, field, sig, listed, objects=(), patch=(), trailer=""):
    """A further signature on a new invisible field, listed by the given patches."""
    widget = ("<< /FT /Sig /T (%s) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /F 132 "
              "/P 3 0 R /V %d 0 R >>" % (name, sig))
    return update(data, {"objects": [[field, widget], [sig, SIG]] + list(objects),
                         "patch": list(listed) + list(patch), "signature": signature(sig),
                         "trailer": trailer})


def in_catalog_and_page(field):
    ref = "%d 0 R " % field
    return [[1, [["/Fields [", "/Fields [" + ref]]], [3, [["/Annots [", "/Annots [" + ref]]]]


# Fault shapes -----------------------------------------------------------------------------------

def equal_rewritten():
    """A second signature whose update writes the catalog, the page tree and the page again in
    another spelling: keys in another order, 612 for 612.0, the resources moved to a new object,
    /Lang as a literal string instead of a hex one."""
    data = first_signed(one_page(
        catalog_extra="/Lang <656E2D5553> ",
        page_text=page(resources="35 0 R", media="[0 0 612.0 792]"),
        more={35: "<< /Font << /F1 6 0 R >> /ProcSet [/PDF /Text] >>"}))
    return new_signature(data, "Second", 50, 51, [], objects=[
        [1, "<< /AcroForm << /Fields [5 0 R 50 0 R] >> /Lang (en-US) /Pages 2 0 R "
            "/Type /Catalog >>"],
        [2, "<< /Count 1 /Kids [3 0 R] /Type /Pages >>"],
        [3, "<< /Annots [5 0 R 50 0 R] /Resources 52 0 R /Contents 4 0 R "
            "/MediaBox [0 0 612 792] /Parent 2 0 R /Type /Page >>"],
        [52, "<< /ProcSet [/PDF /Text] /Font << /F1 6 0 R >> >>"]])


def with_store(data, catalog_patch, version_entry):
    """A long-term-validation tool's update: a security store and the version and extensions it
    declares in the catalog."""
    return update(data, {
        "objects": [[60, "<< /Certs 61 0 R >>"], [61, "[62 0 R]"],
                    [62, {"dict": "<<>>", "data": "certificate"}]],
        "patch": [[1, [["<<", "<< /DSS 60 0 R " + version_entry + " " + catalog_patch]]]]})


def version_raised_17():
    return with_store(first_signed(one_page()),
                      "/Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel 8 >> >>",
                      "/Version /1.7")


def version_raised_20():
    data = first_signed(one_page(version="1.7"))
    return update(data, {"patch": [[1, [["<<", "<< /Version /2.0 /Extensions << /ISO_ "
                                             "[<< /BaseVersion /2.0 /ExtensionLevel 32001 >>] "
                                             ">>"]]]]})


def version_lowered():
    data = first_signed(one_page(catalog_extra="/Version /1.7 ", version="1.7"))
    return update(data, {"patch": [[1, [["/Version /1.7", "/Version /1.3"]]]]})


def version_not_a_name():
    data = first_signed(one_page(version="1.7"))
    return update(data, {"patch": [[1, [["<<", "<< /Version (1.7)"]]]]})


def extensions_held_twice():
    """The extensions object is also another catalog entry's value; the update raises /Version
    and adds to the extensions."""
    data = first_signed(one_page(
        catalog_extra="/Extensions 20 0 R /DontOverrideMe 20 0 R ",
        more={20: "<< /ADBE << /BaseVersion /1.7 /ExtensionLevel 3 >> >>"}))
    return update(data, {
        "objects": [[20, "<< /ADBE << /BaseVersion /1.7 /ExtensionLevel 3 >> "
                         "/ESIC << /BaseVersion /1.7 /ExtensionLevel 1 >> >>"]],
        "patch": [[1, [["<<", "<< /Version /1.7"]]]]})


def stamp_update(data, names, objects=()):
    """A stamp comment with its appearance, and the catalog's /Names as given."""
    face = {"dict": "<< /Type /XObject /Subtype /Form /BBox [0 0 100 40] >>",
            "data": "1 0 0 rg 0 0 100 40 re f"}
    return update(data, {
        "objects": [[70, "<< /Type /Annot /Subtype /Stamp /Rect [72 500 172 540] /Name /Approved "
                         "/AP << /N 71 0 R >> >>"], [71, face]] + list(objects),
        "patch": [[3, [["/Annots [", "/Annots [70 0 R "]]], [1, [["<<", "<< /Names " + names]]]]})


def names_appearances():
    return stamp_update(first_signed(one_page()), "<< /AP << /Names [(Approved) 71 0 R] >> >>")


def names_javascript():
    return stamp_update(first_signed(one_page()),
                        "<< /JavaScript << /Names [(Hello) 72 0 R] >> >>",
                        [[72, "<< /S /JavaScript /JS (app.alert\\(1\\)) >>"]])


def form_resources_grew():
    """A text field filled; the form's resources, an object of their own, gain a font."""
    data = first_signed(one_page(
        form="<< /Fields [5 0 R 21 0 R] /DR 30 0 R /DA (/Helv 0 Tf 0 g) >>",
        page_text=page(annots="[5 0 R 21 0 R]"),
        more={21: "<< /FT /Tx /T (Name) /Type /Annot /Subtype /Widget /Rect [72 650 272 670] "
                  "/P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) >>",
              30: "<< /Font << /Helv 31 0 R >> >>",
              31: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                  "/Encoding /WinAnsiEncoding >>"}))
    face = {"dict": "<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font "
                    "<< /Cour 81 0 R >> >> >>",
            "data": "/Tx BMC BT /Cour 12 Tf 2 5 Td (Alice) Tj ET EMC"}
    return update(data, {
        "objects": [[30, "<< /Font << /Helv 31 0 R /Cour 81 0 R >> >>"], [80, face],
                    [81, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"]],
        "patch": [[21, [["/FT /Tx", "/FT /Tx /V (Alice) /AP << /N 80 0 R >>"]]]]})


def fields_array(count=5):
    """Signatures in a row, each adding its field to /Fields and to the page's /Annots, both
    arrays of their own."""
    data = first_signed(one_page(form="<< /Fields 40 0 R >>", page_text=page(annots="41 0 R"),
                                 more={40: "[5 0 R]", 41: "[5 0 R]"}))
    fields = ["5 0 R"]
    for i in range(2, count + 1):
        field, sig = 100 + 2 * i, 101 + 2 * i
        fields.append("%d 0 R" % field)
        listed = "[" + " ".join(fields) + "]"
        data = new_signature(data, "Signature%d" % i, field, sig, [],
                             objects=[[40, listed], [41, listed]])
    return data


def page_tree_stamp():
    data = first_signed(one_page())
    return update(data, {"objects": [[2, "<< /Type /Pages /Kids [3 0 R] /Count 1 "
                                         "/ITXT (5.1.2) >>"]]})


def unsorted_attributes():
    return first_signed(one_page(), unsorted=True)


# Appearance overrides ---------------------------------------------------------------------------

APPROVAL = ("<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget /Rect [300 500 500 550] "
            "/P 3 0 R /F 4 /AP %s >>")
FACE = {"dict": "<< /Type /XObject /Subtype /Form /BBox [0 0 200 50] >>", "data": ""}
EVIL = {"dict": "<< /Type /XObject /Subtype /Form /BBox [0 0 200 50] >>",
        "data": "1 0 0 rg 0 0 200 50 re f"}


def override_base(ap, catalog_extra="", trailer=""):
    """Signature1 signed over a file with the empty signature field "Approval" (22), its
    appearance stream 23 and, where ap names it, its appearance dictionary 24."""
    return first_signed(one_page(
        catalog_extra=catalog_extra, form="<< /Fields [5 0 R 22 0 R] >>",
        page_text=page(annots="[5 0 R 22 0 R]"),
        more={22: APPROVAL % ap, 23: FACE, 24: "<< /N 23 0 R >>"}, trailer=trailer),
        trailer=trailer)


def sign_approval(data, objects, widget_patch=(), trailer=""):
    """The update signs "Approval" (its dictionary 90) and writes the given objects."""
    changes = [["/P 3 0 R", "/P 3 0 R /V 90 0 R"]] + list(widget_patch)
    return update(data, {"objects": [[90, SIG]] + objects, "patch": [[22, changes]],
                         "signature": signature(90), "trailer": trailer})


def override_stream_of_catalog():
    """7a: the widget's /AP /N stream is also the catalog's /FooBar."""
    return sign_approval(override_base("<< /N 23 0 R >>", "/FooBar 23 0 R "), [[23, EVIL]])


def override_shared_faces_stream():
    """7b: the widget's /AP dictionary is also the catalog's /FooBar; its stream rewritten."""
    return sign_approval(override_base("24 0 R", "/FooBar 24 0 R "), [[23, EVIL]])


def override_shared_faces():
    """7b: as above, the dictionary itself rewritten to name a new stream."""
    return sign_approval(override_base("24 0 R", "/FooBar 24 0 R "),
                         [[24, "<< /N 91 0 R >>"], [91, EVIL]])


def override_new_direct_faces():
    """7c: the widget gets a new direct /AP; the old shared dictionary's stream is rewritten."""
    return sign_approval(override_base("24 0 R", "/FooBar 24 0 R "), [[23, EVIL], [92, FACE]],
                         widget_patch=[["/AP 24 0 R", "/AP << /N 92 0 R >>"]])


def override_trailer_faces():
    """7d: the widget's /AP dictionary is also the trailer's /FooBar; its stream rewritten."""
    held = "/FooBar 24 0 R"
    return sign_approval(override_base("24 0 R", trailer=held), [[23, EVIL]], trailer=held)


SHAPES = {
    "equal-rewritten": equal_rewritten,
    "version-raised-17": version_raised_17,
    "version-raised-20": version_raised_20,
    "version-lowered": version_lowered,
    "version-not-a-name": version_not_a_name,
    "extensions-held-twice": extensions_held_twice,
    "names-appearances": names_appearances,
    "names-javascript": names_javascript,
    "form-resources-grew": form_resources_grew,
    "fields-array": fields_array,
    "page-tree-stamp": page_tree_stamp,
    "unsorted-attributes": unsorted_attributes,
    "override-stream-of-catalog": override_stream_of_catalog,
    "override-shared-faces-stream": override_shared_faces_stream,
    "override-shared-faces": override_shared_faces,
    "override-new-direct-faces": override_new_direct_faces,
    "override-trailer-faces": override_trailer_faces,
}


def main():
    out, cert, key, chain = sys.argv[1:5]
    KEYS.update(cert=cert, key=key, chain=chain)
    for name in sys.argv[5:] or list(SHAPES):
        data = SHAPES[name]()
        with open(os.path.join(out, name + ".pdf"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
