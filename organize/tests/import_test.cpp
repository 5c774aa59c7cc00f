// Importing pages of corpus files and small fixtures, saved and read back by qpdf and pdftotext;
// duplicating and replacing pages; a page turned into a form XObject rendered by mutool.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "folvex/cos/serialize.h"
#include "folvex/organize/import.h"
#include "folvex/organize/page_duplicate.h"
#include "organize_test_support.h"

namespace folvex_organize_tests {
namespace import_test {

namespace fs = std::filesystem;
using folvex_testing::shell_quote;

// The helper returns a value, so it can't use ASSERT_TRUE, which needs a void function. It records
// the failure and hands back an empty document, and the test goes on to fail in its own checks
// instead of reading an empty result.
Document corpus(const char *name) {
  auto doc = open_corpus(folvex_testing::corpus_dir() / "qpdf" / name);
  EXPECT_TRUE(doc.has_value()) << name;
  return doc ? std::move(*doc) : Document::new_empty();
}

// Looks up by object number alone; the generation plays no part. A missing object, or one that is
// neither a dictionary nor a stream, gives the shared empty dictionary. Callers can then test for
// entries with get, which finds none, without checking the object first.
const Dict &dict_at(const Document &doc, ObjRef reference) {
  static const Dict empty;
  const auto object = doc.get(reference.num);
  return object && object->dict_or_stream_dict() ? *object->dict_or_stream_dict() : empty;
}

TEST(ImportTest, InsertingAllPagesGivesQpdfsPageOrder) {
  folvex_testing::TempDir dir;
  Document target = corpus("lin9.pdf");
  const Document source = corpus("link-annots.pdf");
  const std::vector<std::size_t> all = {0, 1, 2, 3};
  // Position 1 is counted in the target before the import: the four pages go in after its first
  // page and push the other four back, for nine in all.
  const auto pages = folvex_organize::import::import_pages(target, source, all, 1);
  ASSERT_TRUE(pages) << pages.error().message();
  EXPECT_EQ(pages->size(), 4u);
  const auto saved = save(target, dir);
  expect_qpdf_clean(saved);

  const auto a = (folvex_testing::corpus_dir() / "qpdf" / "lin9.pdf").string();
  const auto b = (folvex_testing::corpus_dir() / "qpdf" / "link-annots.pdf").string();
  const auto expected = dir / "qpdf.pdf";
  // The same order in qpdf's terms: page 1 of the target, the whole second file, then the target
  // from page 2 to its last, which qpdf writes as z. The exit code is asserted because a missing
  // reference file would make the comparison below meaningless.
  ASSERT_EQ(run_shell(fmt::format("qpdf {0} --pages {0} 1 {1} {0} 2-z -- {2}", shell_quote(a),
                                  shell_quote(b), shell_quote(expected.string())))
                .exit_code,
            0);
  const auto ours = page_texts(saved);
  EXPECT_EQ(ours.size(), 9u);
  EXPECT_EQ(ours, page_texts(expected));
}

TEST(ImportTest, LinksFollowImportedPagesAndLoseOthers) {
  folvex_testing::TempDir dir;
  Document target = corpus("lin9.pdf");
  const Document source = corpus("link-annots.pdf");
  const auto source_pages = folvex_organize::walk(source);
  ASSERT_TRUE(source_pages);
  const std::vector<std::size_t> chosen = {2, 1};
  // The target has five pages, so position 5 appends. The choice 2, 1 is out of order on purpose:
  // a link has to follow the copy of its page, not the position that page had in the source.
  const auto imported = folvex_organize::import::import_pages_mapped(target, source, chosen, 5);
  ASSERT_TRUE(imported) << imported.error().message();
  // The set holds the references of the new pages, against which the destination of each link is
  // checked.
  const std::set<ObjRef> copies(imported->pages.begin(), imported->pages.end());
  std::size_t kept = 0, lost = 0;
  for (const ObjRef page : imported->pages) {
    const Object *annots = dict_at(target, page).get("Annots");
    ASSERT_TRUE(annots && annots->as_array());
    for (const Object &element : *annots->as_array()) {
      const Dict &annotation = dict_at(target, *element.as_ref());
      // A copied annotation has to name the page it now sits on. An entry still naming the
      // source's page would point at some unrelated object of the target.
      EXPECT_EQ(annotation.reference("P"), page);
      // A link to a page that stayed behind loses its /Dest but remains on the page, so it is
      // counted as lost and not missing from the array.
      if (const Object *dest = annotation.get("Dest")) {
        ++kept;
        EXPECT_TRUE(copies.contains(*dest->as_array()->front().as_ref()));
      } else {
        ++lost;
      }
    }
  }
  // Each page links to all four pages: two of them came along.
  EXPECT_EQ(kept, 4u);
  EXPECT_EQ(lost, 4u);
  const auto saved = save(target, dir);
  expect_qpdf_clean(saved);
  // qpdf's reading: every link that kept its "Dest" names a page of the saved file.
  folvex_testing::require_tool("python3");
  // Saving renumbers objects, so the script starts from qpdf's own list of pages. The imported
  // ones are pages[5:7], after the five of the target; a link counts as good if the first element
  // of its destination is one of these two.
  const auto json = run_shell(fmt::format(
      "qpdf --json=2 {} | python3 -c {}", shell_quote(saved.string()),
      shell_quote("import json, sys\n"
                  "j = json.load(sys.stdin)\n"
                  "objs = j['qpdf'][1]\n"
                  "pages = [p['object'] for p in j['pages']]\n"
                  "good = bad = 0\n"
                  "for page in pages:\n"
                  "  for a in objs['obj:' + page]['value'].get('/Annots', []):\n"
                  "    d = objs['obj:' + a]['value'].get('/Dest')\n"
                  "    if d is None: continue\n"
                  "    good, bad = (good + 1, bad) if d[0] in pages[5:7] else (good, bad + 1)\n"
                  "print(good, bad)\n")));
  EXPECT_EQ(json.output, "4 0\n");
}

TEST(ImportTest, AGoToBehindAnotherActionDoesNotBringItsPage) {
  // Page 1 of fifty; its link's URI action has a /Next go-to to page 50, whose content is
  // marked, and a thread action whose bead lies on page 50.
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"}};
  std::string kids;
  // Page i + 1 is object 100 + i with its content in object 200 + i. Page 50 is therefore object
  // 149, the number that the go-to action and the bead below refer to.
  for (std::uint32_t i = 0; i < 50; ++i) {
    kids += fmt::format("{} 0 R ", 100 + i);
    const std::string content = fmt::format("BT /F1 12 Tf 72 700 Td (Marker{}) Tj ET", i + 1);
    objects.emplace_back(200 + i, fmt::format("<< /Length {} >>\nstream\n{}\nendstream",
                                              content.size(), content));
    objects.emplace_back(
        100 + i, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {} 0 R "
                             "/Resources << /Font << /F1 3 0 R >> >> {} >>",
                             200 + i, i == 0 ? "/Annots [4 0 R]" : ""));
  }
  // Object 2 has to wait for the loop, which gathers the references for /Kids.
  objects.emplace_back(2, fmt::format("<< /Type /Pages /Kids [{}] /Count 50 >>", kids));
  objects.emplace_back(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  objects.emplace_back(4, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A 5 0 R >>");
  // /Next is an array with two branches, a go-to and a thread. Copying the action blindly would
  // follow both of them to page 50 and bring in its content and font.
  objects.emplace_back(5, "<< /S /URI /URI (https://example.org) /Next [6 0 R 7 0 R] >>");
  objects.emplace_back(6, "<< /S /GoTo /D [149 0 R /Fit] >>");
  objects.emplace_back(7, "<< /S /Thread /D 8 0 R >>");
  objects.emplace_back(8, "<< /Type /Thread /F 9 0 R >>");
  // The bead leads to the page through /P and refers to itself through /N and /V, so a copier that
  // follows it also meets a cycle.
  objects.emplace_back(9, "<< /Type /Bead /T 8 0 R /P 149 0 R /N 9 0 R /V 9 0 R "
                          "/R [0 0 10 10] >>");
  const Document source = open_objects(objects);

  folvex_testing::TempDir dir;
  Document target = Document::new_empty();
  const auto pages = folvex_organize::import::import_pages(target, source,
                                                           std::vector<std::size_t>{0}, 0);
  ASSERT_TRUE(pages) << pages.error().message();
  const auto saved = save(target, dir, false);
  expect_qpdf_clean(saved);
  const auto json = run_shell(fmt::format("qpdf --json=2 --json-stream-data=inline {}",
                                          shell_quote(saved.string())));
  ASSERT_EQ(json.exit_code, 0) << json.output;
  // The page count alone doesn't settle it: an object for page 50 could be in the file without
  // being in the page tree. The search for its marker below covers that case.
  EXPECT_EQ(qpdf_pages(saved)->size(), 1u);
  // The QDF form writes streams uncompressed and objects outside object streams, so the text of
  // the content can be found with a plain search.
  const auto all = run_shell(fmt::format("qpdf --qdf --object-streams=disable {} -",
                                         shell_quote(saved.string())));
  // The closing parenthesis is part of the search, since "Marker1" would also match the markers of
  // pages 10 to 19.
  EXPECT_NE(all.output.find("Marker1)"), std::string::npos);
  EXPECT_EQ(all.output.find("Marker50"), std::string::npos);
  EXPECT_NE(all.output.find("/URI"), std::string::npos) << "the URI action is kept";
  EXPECT_NE(json.output.find("\"/Type\": \"/Page\""), std::string::npos);
}

// Every reference inside the object, at any depth of direct values.
void collect_refs(const Object &object, std::vector<ObjRef> &out) {
  // A reference is recorded but not followed. The recursion goes through direct values alone, so
  // it ends even where objects refer to each other in a circle.
  if (const auto reference = object.as_ref())
    out.push_back(*reference);
  if (const Array *array = object.as_array())
    for (const Object &element : *array)
      collect_refs(element, out);
  if (const Dict *dict = object.dict_or_stream_dict())
    for (const auto &entry : dict->iter())
      collect_refs(entry.value, out);
}

TEST(ImportTest, AnnotationValuesNeverKeepSourceNumbersAndActionsAreCopiedOnce) {
  Document target = corpus("lin9.pdf");
  const auto numbers = target.object_numbers();
  // The last number is taken as the highest, so anything the import adds must lie above it. This
  // is the line between copied objects and those the target already had.
  const std::uint32_t highest = numbers.back();
  // Small source numbers that name unrelated objects of the target.
  const Document source = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
           "/Annots [4 0 R 5 0 R 6 0 R] >>"},
       {4, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A 7 0 R >>"},
       {5, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A 7 0 R >>"},
       {6, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /A [8 0 R] "
           "/Popup << /Type /Annot /Subtype /Popup /Rect [0 0 1 1] /A 8 0 R /Dest [3 0 R /Fit] >> >>"},
       {7, "<< /S /URI /URI (https://example.org/a) >>"},
       {8, "<< /S /URI /URI (https://example.org/b) >>"}});
  // The source uses numbers 1 to 8, and a reference copied without translation would quietly name
  // an object of the target. Two links share action 7, one annotation holds its action inside an
  // array, and its popup is a direct dictionary with references of its own.
  const auto pages = folvex_organize::import::import_pages(target, source,
                                                           std::vector<std::size_t>{0}, 0);
  ASSERT_TRUE(pages) << pages.error().message();
  const Array &annots = *dict_at(target, pages->front()).get("Annots")->as_array();
  ASSERT_EQ(annots.size(), 3u);
  for (const Object &annotation : annots) {
    std::vector<ObjRef> refs;
    collect_refs(*target.get(annotation.as_ref()->num), refs);
    for (const ObjRef reference : refs) {
      // Any number up to the old highest is either an untranslated source number or a link into
      // the target's own objects. The check below adds the other half: the new number must also
      // have been filled with an object.
      EXPECT_GT(reference.num, highest) << fmt::format("{} names an object of the target", reference);
      EXPECT_FALSE(target.get(reference.num)->is_null()) << fmt::format("{} is empty", reference);
    }
  }
  // One action Copier for the whole import: the action both links share is copied once.
  EXPECT_EQ(dict_at(target, *annots[0].as_ref()).reference("A"),
            dict_at(target, *annots[1].as_ref()).reference("A"));
  // The popup has no object number, so its entries have to be translated in place. Its
  // destination, page 3 of the source by object number, becomes the reference of the imported
  // page.
  const Dict &popup = *dict_at(target, *annots[2].as_ref()).get("Popup")->as_dict();
  EXPECT_EQ(*popup.get("Dest")->as_array()->front().as_ref(), pages->front());
  folvex_testing::TempDir dir;
  expect_qpdf_clean(save(target, dir));
}

TEST(ImportTest, RepeatedPagesShareContentAndFieldsAreListedOnce) {
  // Target and source both have an object 20 with a field called "name". The two are different
  // fields, and the import has to keep them apart although number and name agree.
  Document target = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [20 0 R] >> >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [20 0 R] >>"},
       {20, "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /FT /Tx /T (name) /P 3 0 R >>"}});
  const Document source = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [20 0 R 30 0 R] >> >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 400] >>"},
       {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [20 0 R 31 0 R 40 0 R] >>"},
       {4, "<< /Length 0 >>\nstream\n\nendstream"},
       {20, "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /FT /Tx /T (name) /P 3 0 R >>"},
       {30, "<< /FT /Btn /T (choice) /Kids [31 0 R] >>"},
       {31, "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /Parent 30 0 R /P 3 0 R >>"},
       {40, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (note) >>"}});
  // The same source page is imported twice in one call, which shows what the copies share and what
  // each must have for itself.
  const auto imported = folvex_organize::import::import_pages_mapped(
      target, source, std::vector<std::size_t>{0, 0}, 1);
  ASSERT_TRUE(imported) << imported.error().message();
  ASSERT_EQ(imported->pages.size(), 2u);
  const Dict &first = dict_at(target, imported->pages[0]);
  const Dict &second = dict_at(target, imported->pages[1]);
  // Content isn't changed by the import, so both pages can refer to one copy of the stream.
  EXPECT_EQ(first.reference("Contents"), second.reference("Contents"));
  EXPECT_EQ(*first.get("MediaBox"), *second.get("MediaBox")) << "inherited box written on the page";
  const Array &a = *first.get("Annots")->as_array();
  const Array &b = *second.get("Annots")->as_array();
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  // Object 20 is field and widget in one. A second copy would be a second field of the same name,
  // so both pages show the same object. The choice field keeps its widgets in /Kids and can simply
  // take another one.
  EXPECT_EQ(a[0], b[0]) << "a widget that is its own field is shared";
  EXPECT_NE(a[1], b[1]) << "the second page's widget of the choice field is its own";
  EXPECT_NE(a[2], b[2]) << "each page has its own note";

  // Existing field first, then the two imported top-level fields, each once.
  const Dict &catalog = dict_at(target, *target.root());
  // The form may be a direct dictionary in the catalog, as in the fixture, or an object of its own
  // after the import; resolving handles both.
  const auto form = target.resolve(*catalog.get("AcroForm"));
  const Array &fields = *form->as_dict()->get("Fields")->as_array();
  // One field of the target plus two imported ones. Listing them once per imported page would give
  // five.
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], Object(ObjRef{20, 0}));
  EXPECT_EQ(fields[1], a[0]);
  const Dict &choice = dict_at(target, *fields[2].as_ref());
  // One widget for each of the two copies of the page, both under the single copy of field 30.
  EXPECT_EQ(choice.get("Kids")->as_array()->size(), 2u) << "the field gained the second widget";
  folvex_testing::TempDir dir;
  expect_qpdf_clean(save(target, dir));
}

TEST(ImportTest, LayersJoinTheTargetConfiguration) {
  Document target = corpus("lin9.pdf");
  const Document source = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R 11 0 R] "
           "/D << /OFF [11 0 R] >> >> >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Properties "
           "<< /A 10 0 R /B 11 0 R >> >> >>"},
       {10, "<< /Type /OCG /Name (On) >>"},
       {11, "<< /Type /OCG /Name (Off) >>"}});
  // Position 9 lies beyond the five pages of the target, and the import still succeeds. The counts
  // below also rely on the target having no layers before.
  ASSERT_TRUE(folvex_organize::import::import_pages(target, source, std::vector<std::size_t>{0}, 9));
  const Dict &catalog = dict_at(target, *target.root());
  const auto properties = target.resolve(*catalog.get("OCProperties"));
  const Dict &d = *properties->as_dict()->get("D")->as_dict();
  EXPECT_EQ(properties->as_dict()->get("OCGs")->as_array()->size(), 2u);
  // The source names just the hidden layer, since layers are on by default. In the target's
  // configuration each imported layer gets a state of its own: one under /ON, one under /OFF.
  ASSERT_EQ(d.get("ON")->as_array()->size(), 1u);
  ASSERT_EQ(d.get("OFF")->as_array()->size(), 1u);
  EXPECT_EQ(d.get("Order")->as_array()->size(), 2u);
  // The object numbers change on import, so the hidden layer is recognised by its name. This
  // catches the two states being swapped, which the counts wouldn't.
  EXPECT_EQ(dict_at(target, *d.get("OFF")->as_array()->front().as_ref()).get("Name")->as_string()->bytes,
            "Off");
}

TEST(ImportTest, AnImportedFontEqualToTheTargetsIsOneObject) {
  Document target = corpus("lin9.pdf");
  const Document source = corpus("lin9.pdf");
  const auto before = folvex_organize::walk(target);
  ASSERT_TRUE(before);
  // Takes the first entry of the page's font dictionary and returns it unresolved. The tests
  // compare this value, so the reference itself has to survive.
  const auto font_of = [&](ObjRef page) {
    const auto resources = target.resolve(*dict_at(target, page).get("Resources"));
    const auto fonts = target.resolve(*resources->as_dict()->get("Font"));
    return fonts->as_dict()->iter().front().value;
  };
  const Object old_font = font_of(before->front().reference);
  // If the font were a direct dictionary, the comparison below would pass for two equal copies. As
  // a reference, equality means that the imported page uses the very object the target already
  // had.
  ASSERT_TRUE(old_font.as_ref());
  const auto pages =
      folvex_organize::import::import_pages(target, source, std::vector<std::size_t>{0}, 5);
  ASSERT_TRUE(pages) << pages.error().message();
  EXPECT_EQ(font_of(pages->front()), old_font);
  folvex_testing::TempDir dir;
  expect_qpdf_clean(save(target, dir));
}

TEST(ImportTest, BadIndicesFailBeforeAnyChange) {
  Document target = corpus("lin9.pdf");
  const Document source = corpus("link-annots.pdf");
  // The number of recorded edits serves as a sign of change: the failed import must leave it as it
  // was, even though index 1 is valid and could have been copied first.
  const auto edits = target.edits.size();
  const auto failed = folvex_organize::import::import_pages(target, source,
                                                            std::vector<std::size_t>{1, 4, 9}, 0);
  ASSERT_FALSE(failed);
  // The source has pages 0 to 3. Of the two bad indices, 4 and 9, the error names the first.
  EXPECT_EQ(failed.error(), folvex_organize::OrganizeError::no_such_page(4));
  EXPECT_EQ(target.edits.size(), edits);
}

TEST(DuplicatePagesTest, CopiesFollowTheLastChosenPageInAscendingOrder) {
  folvex_testing::TempDir dir;
  Document doc = corpus("lin9.pdf");
  // The texts before the change serve as labels: after duplicating, the expected order is written
  // in terms of the old pages.
  const auto texts = page_texts(save(doc, dir));
  ASSERT_EQ(texts.size(), 5u);
  ASSERT_TRUE(folvex_organize::duplicate_pages(doc, std::vector<std::size_t>{3, 1}));
  const auto saved = save(doc, dir);
  expect_qpdf_clean(saved);
  // The copies go in after page 3, the highest index chosen, and in document order although the
  // request says 3, 1. So 0 1 2 3 4 becomes 0 1 2 3 1 3 4.
  EXPECT_EQ(page_texts(saved), (std::vector<std::string>{texts[0], texts[1], texts[2], texts[3],
                                                         texts[1], texts[3], texts[4]}));
  // An empty choice succeeds and changes nothing: the count stays at 7, which also makes 7 the
  // first index out of range for the next check.
  ASSERT_TRUE(folvex_organize::duplicate_pages(doc, std::vector<std::size_t>{}));
  EXPECT_EQ(folvex_organize::page_count(doc), 7u);
  EXPECT_EQ(folvex_organize::duplicate_pages(doc, std::vector<std::size_t>{7}).error(),
            folvex_organize::OrganizeError::no_such_page(7));
}

TEST(ReplacePagesTest, TargetsTakeTheSourceContentAndKeepTheirAnnotations) {
  folvex_testing::TempDir dir;
  Document doc = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /TrimBox [10 10 600 780] "
           "/Annots [5 0 R] >>"},
       {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
       {5, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (kept) >>"}});
  const Document source = corpus("lin9.pdf");
  const auto source_texts = page_texts(fs::path(folvex_testing::corpus_dir() / "qpdf" / "lin9.pdf"));
  // Index 2 of the source goes into index 0 of the document. The source is a separate document, so
  // its content and resources have to be copied across.
  ASSERT_TRUE(folvex_organize::replace_pages(doc, std::vector<std::size_t>{0},
                                             source, std::vector<std::size_t>{2}));
  EXPECT_EQ(folvex_organize::page_count(doc), 2u);
  // The page is looked up under its old number 3. The replacement happens inside the existing page
  // object, so links and bookmarks that refer to it keep working.
  const Dict &page = dict_at(doc, {3, 0});
  EXPECT_TRUE(page.contains("Annots"));
  // The trim box described the old content and mustn't stay on with the new one. The annotations
  // belong to the page and do stay.
  EXPECT_FALSE(page.contains("TrimBox"));
  const auto saved = save(doc, dir);
  expect_qpdf_clean(saved);
  EXPECT_EQ(page_texts(saved).front(), source_texts[2]);

  // Pages are replaced one for one, so unequal counts are refused. Two empty lists have equal
  // counts and are refused too. In the message the number of source pages comes first.
  const struct {
    std::vector<std::size_t> targets, sources;
    const char *message;
  } refusals[] = {{{0}, {0, 1}, "2 pages can't replace 1"}, {{}, {}, "0 pages can't replace 0"}};
  for (const auto &r : refusals) {
    const auto failed = folvex_organize::replace_pages(doc, r.targets, source, r.sources);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), r.message);
  }
}

// Pages with form widgets, links between them, bookmarks, named destinations and an open
// action: a replacement's temporary copies of such pages bring fields and links along.
Document linked_pages() {
  // Media box and parent are the same for all three pages; only the annotations differ.
  const auto page = [](const char *annots) {
    return fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [{}] >>",
                       annots);
  };
  // Page index i is object 10 + i, which the test of the temporary copies counts on. Field 40 has
  // its widgets on pages 1 and 3, while 43 is field and widget in one on page 3. Page 3 is reached
  // by a direct destination, by the name n2, by the bookmark and by the open action; page 1 by a
  // go-to action.
  return open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /Names << /Dests 30 0 R >> "
          "/OpenAction [12 0 R /Fit] /AcroForm << /Fields [40 0 R 43 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 3 >>"},
      {10, page("50 0 R 51 0 R 41 0 R")},
      {11, page("52 0 R")},
      {12, page("42 0 R 43 0 R")},
      {20, "<< /Type /Outlines /First 21 0 R /Last 21 0 R /Count 1 >>"},
      {21, "<< /Title (to page 3) /Parent 20 0 R /Dest [12 0 R /Fit] >>"},
      {30, "<< /Names [(n0) [10 0 R /Fit] (n2) [12 0 R /Fit]] >>"},
      {40, "<< /FT /Tx /T (two widgets) /Kids [41 0 R 42 0 R] >>"},
      {41, "<< /Type /Annot /Subtype /Widget /Parent 40 0 R /Rect [0 0 10 10] /P 10 0 R >>"},
      {42, "<< /Type /Annot /Subtype /Widget /Parent 40 0 R /Rect [0 0 10 10] /P 12 0 R >>"},
      {43, "<< /FT /Tx /T (merged) /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /P 12 0 R >>"},
      {50, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Dest [12 0 R /Fit] >>"},
      {51, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Dest (n2) >>"},
      {52, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A << /S /GoTo /D [10 0 R /Fit] >> >>"},
  });
}

// Turns an object into the bytes that would be written to a file. Comparing these shows any change
// to a value or to the order of entries, and gives readable output when a check fails.
std::string text_of(const Object &object) {
  folvex_cos::bytes::Buffer out;
  folvex_cos::writer::serialize(object, out);
  return std::string(out.begin(), out.end());
}

TEST(ReplacePagesTest, TheTemporaryCopiesLeaveNothingBehind) {
  folvex_testing::TempDir dir;
  const Document source = linked_pages();
  // The cases are one page, two pages given in descending order, all three in reverse, and a page
  // replaced by its own counterpart. Source and document have the same structure and numbers, so
  // an untranslated reference would look plausible and has to be caught by the comparisons below.
  const struct {
    std::vector<std::size_t> targets, sources;
  } cases[] = {{{0}, {1}}, {{2, 0}, {0, 2}}, {{0, 1, 2}, {2, 1, 0}}, {{1}, {1}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(fmt::format("{} pages", c.targets.size()));
    const Document before = linked_pages();
    // The replacement works on a clone, so that before still holds the original state to compare
    // with.
    Document doc = before.clone();
    ASSERT_TRUE(folvex_organize::replace_pages(doc, c.targets, source, c.sources));
    // Every object of the document stays as it was but the targets' replaced entries; the
    // fields, links, bookmarks, names and open action all still lead where they did.
    const std::set<std::uint32_t> targets = [&] {
      std::set<std::uint32_t> out;
      for (const std::size_t index : c.targets)
        out.insert(std::uint32_t(10 + index));
      return out;
    }();
    // next_number of the old state is the first number it hadn't given out, so this loop covers
    // the objects that existed before and the loop further down those added since.
    for (std::uint32_t num = 1; num < before.next_number; ++num) {
      if (targets.contains(num)) {
        // A replaced page may change in its content entries, but its annotations have to be the
        // same references as before.
        EXPECT_EQ(*dict_at(doc, {num, 0}).get("Annots"), *dict_at(before, {num, 0}).get("Annots"));
        continue;
      }
      if (num == 1) {
        // Registering the copies' fields gave the form an object of its own.
        Dict catalog = dict_at(doc, {1, 0}), catalog_before = dict_at(before, {1, 0});
        const auto form = doc.resolve(*catalog.get("AcroForm"));
        // The list of fields is compared apart from the form that holds it, since the form has
        // moved. Taking /AcroForm out of both catalogs then lets the rest be compared as a whole.
        EXPECT_EQ(text_of(*form->as_dict()->get("Fields")),
                  text_of(*catalog_before.get("AcroForm")->as_dict()->get("Fields")));
        catalog.remove("AcroForm");
        catalog_before.remove("AcroForm");
        EXPECT_EQ(text_of(Object(catalog)), text_of(Object(catalog_before)));
        continue;
      }
      EXPECT_EQ(text_of(*doc.get(num)), text_of(*before.get(num))) << num;
    }
    // The copies of the pages are free; nothing added is a page or is listed in the form.
    std::size_t freed = 0;
    // A copied page must end up as a free slot. Other additions, such as content and fonts, may
    // stay, but none may be of type Page, or a page outside the tree would be left in the file.
    for (std::uint32_t num = before.next_number; num < doc.next_number; ++num) {
      const auto slot = doc.edits.find(num);
      if (slot != doc.edits.end() && slot->second.kind == folvex_cos::document::Slot::Kind::Free)
        ++freed;
      else
        EXPECT_NE(dict_at(doc, {num, 0}).name("Type"), "Page") << num;
    }
    // Each replaced page needed one temporary copy, so the two counts agree; in the case with
    // three pages three slots are freed.
    EXPECT_EQ(freed, c.targets.size());
    // The page tree still lists the same three objects in the same order, whichever pages were
    // replaced.
    EXPECT_EQ(walked_numbers(doc), (std::vector<std::uint32_t>{10, 11, 12}));
    const auto saved = save(doc, dir);
    expect_qpdf_clean(saved);
    EXPECT_EQ(qpdf_pages(saved)->size(), 3u);
  }
}

// The full field name of every widget the form's /Fields lead to, sorted.
std::vector<std::string> widgets_of_fields(const Document &doc) {
  // Walks from /Fields down through /Kids with a stack of its own, passing each node the name
  // gathered so far. No record of visited nodes is kept, so a widget listed twice is returned
  // twice and changes the count. The form must be a tree for the walk to end.
  std::vector<std::string> out;
  const auto form = doc.resolve(*dict_at(doc, *doc.root()).get("AcroForm"));
  const Object *fields = form && form->as_dict() ? form->as_dict()->get("Fields") : nullptr;
  std::vector<std::pair<Object, std::string>> todo;
  if (const auto list = fields ? doc.resolve(*fields) : nullptr; list && list->as_array())
    for (const Object &field : *list->as_array())
      todo.emplace_back(field, "");
  while (!todo.empty()) {
    // The pair is copied out before pop_back removes it; the pushes further down may also move the
    // stack's storage.
    auto [node, name] = todo.back();
    todo.pop_back();
    const auto object = doc.resolve(node);
    const Dict *dict = object ? object->dict_or_stream_dict() : nullptr;
    if (!dict)
      continue;
    // A node without /T, such as widget 41, keeps the name of its parent, here "two widgets".
    // Nested names are joined with a dot, as in "a.b".
    if (const auto *t = dict->get("T"); t && t->as_string())
      name = name.empty() ? t->as_string()->bytes : name + "." + t->as_string()->bytes;
    // This isn't an alternative to having kids or a name: a merged field such as object 43 has /T
    // and is a widget at once.
    if (dict->name("Subtype") == "Widget")
      out.push_back(name);
    if (const Object *kids = dict->get("Kids"))
      if (const auto array = doc.resolve(*kids); array && array->as_array())
        for (auto kid = array->as_array()->rbegin(); kid != array->as_array()->rend(); ++kid)
          todo.emplace_back(*kid, name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The same as qpdf lists them: only widgets that a page shows.
// (A saved file is renumbered, so the names are compared, not the objects.)
std::vector<std::string> qpdf_widgets(const fs::path &path) {
  // The script prints one line per entry, the full name followed by the page position. A position
  // of 0 stands for a widget that no page shows.
  const auto result = run_shell(fmt::format(
      "qpdf --json --json-key=acroform {} | python3 -c 'import json,sys\n"
      "for f in json.load(sys.stdin)[\"acroform\"][\"fields\"]: "
      "print(f[\"fullname\"], f[\"pageposfrom1\"])'",
      shell_quote(path.string())));
  EXPECT_EQ(result.exit_code, 0) << result.output;
  std::vector<std::string> out;
  std::istringstream lines(result.output);
  // The name itself may contain spaces, so the line is split at the last one: "two widgets 3"
  // gives the position "3" and the name "two widgets".
  for (std::string line; std::getline(lines, line);)
    if (line.substr(line.rfind(' ') + 1) != "0") // a widget on a page
      out.push_back(line.substr(0, line.rfind(' ')));
  std::sort(out.begin(), out.end());
  return out;
}

// A page holding one widget of a field whose other widget sits on a page not copied: the copy of
// the field lists only the copied widget, and nothing in /Fields is on no page.
TEST(ImportTest, AFieldComesWithTheWidgetsOfTheCopiedPagesOnly) {
  folvex_testing::TempDir dir;
  const Document source = linked_pages(); // field 40: widget 41 on page 1, 42 on page 3
  for (const char *tool : {"qpdf", "python3", "pdftotext", "mutool"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  // The document starts with three widgets. Page 3 brings 42 and 43, which makes 3 + 2, and page 1
  // adds 41, which makes 3 + 3. A replaced page keeps its own annotations, so those cases stay at
  // 3.
  const struct {
    const char *name;
    bool replace;
    std::vector<std::size_t> targets, sources;
    std::size_t widgets; // widgets the result's /Fields lead to
  } cases[] = {
      {"insert page 3", false, {}, {2}, 3 + 2},
      {"insert pages 3 and 1", false, {}, {2, 0}, 3 + 3},
      {"replace page 1 by page 3", true, {0}, {2}, 3},
      {"replace page 2 by page 1", true, {1}, {0}, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = linked_pages();
    if (c.replace) {
      ASSERT_TRUE(folvex_organize::replace_pages(doc, c.targets, source, c.sources));
    } else {
      // Position 3 is the end of the three-page document.
      const auto pages = folvex_organize::import::import_pages(doc, source, c.sources, 3);
      ASSERT_TRUE(pages) << pages.error().message();
    }
    const auto saved = save(doc, dir);
    expect_qpdf_clean(saved);
    const auto ours = widgets_of_fields(doc);
    EXPECT_EQ(ours.size(), c.widgets) << fmt::format("{}", fmt::join(ours, ", "));
    // The first list follows the form and the second leaves out widgets that are on no page. If
    // the copy of a field kept a widget of a page that wasn't copied, the first list would be
    // longer.
    EXPECT_EQ(ours, qpdf_widgets(saved)) << "a widget the form lists is on no page";
    // Drawing to /dev/null makes mutool go through the pages and their widgets; pdftotext runs
    // only if that succeeds, so the exit code covers both.
    const auto drawn = run_shell(fmt::format("mutool draw -q -o /dev/null {} 2>&1 && pdftotext {} -",
                                             shell_quote(saved.string()), shell_quote(saved.string())));
    EXPECT_EQ(drawn.exit_code, 0) << drawn.output;
  }
}

TEST(PageAsFormTest, ATurnedPageIsPlacedUpright) {
  folvex_testing::require_tool("mutool");
  folvex_testing::require_tool("compare");
  folvex_testing::TempDir dir;
  // A page turned by 90 degrees with marks near two corners, so that a wrong turn shows.
  const std::string content = "0 0 1 rg 20 20 100 50 re f 1 0 0 rg 500 700 80 60 re f "
                              "0 g BT /F1 36 Tf 100 400 Td (Turned) Tj ET";
  // /Rotate sits on the page tree node, not on the page, so the form has to take inherited entries
  // into account.
  const Document source = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate 90 >>"},
       {3, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                       "/Resources << /Font << /F1 5 0 R >> >> >>")},
       {4, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content)},
       {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}});
  // The same objects are also written as a file, since mutool needs one to draw the page as it
  // should look.
  folvex_testing::write_file(dir / "source.pdf",
                             folvex_testing::pdf_with_objects(
                                 {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate 90 >>"},
                                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                      "/Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>"},
                                  {4, fmt::format("<< /Length {} >>\nstream\n{}\nendstream",
                                                  content.size(), content)},
                                  {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}},
                                 "/Root 1 0 R"));

  Document target = Document::new_empty();
  const auto form = folvex_organize::import::page_as_form(target, source, 0);
  ASSERT_TRUE(form) << form.error().message();
  // The quarter turn swaps the sides: the box is 612 wide and 792 high, the upright form 792 wide
  // and 612 high.
  EXPECT_EQ(form->width, 792);
  EXPECT_EQ(form->height, 612);
  const auto *stream = target.get(form->form.num)->as_stream();
  ASSERT_TRUE(stream);
  // The matrix maps (x, y) to (y, 612 - x), a clockwise quarter turn shifted back into view. The
  // corner (20, 20) of the blue mark lands at (20, 592), near the top left, and (500, 700) at
  // (700, 112), near the bottom right.
  EXPECT_EQ(*stream->dict.get("Matrix"), Object(Array{Object(0.0), Object(-1.0), Object(1.0),
                                                      Object(0.0), Object(0.0), Object(612.0)}));

  // The form is drawn without a cm operator before it, so its own matrix has to do all of the
  // turning and shifting.
  const std::string place = "q /Fm0 Do Q";
  Dict xobjects;
  xobjects.set("Fm0", Object(form->form));
  Dict resources;
  resources.set("XObject", Object(std::move(xobjects)));
  // The span only views the characters of place, which is why the text is kept in a named variable
  // and not passed as a temporary.
  const ObjRef placing =
      target.add(Object(folvex_cos::object::Stream::from_raw(
          Dict{}, std::span(reinterpret_cast<const std::uint8_t *>(place.data()), place.size()))));
  Dict page;
  page.set("Type", Object::name("Page"));
  page.set("MediaBox", Object(Array{Object(0), Object(0), Object(form->width), Object(form->height)}));
  page.set("Resources", Object(std::move(resources)));
  page.set("Contents", Object(placing));
  const ObjRef page_ref = target.add(Object(std::move(page)));
  // The list given to rebuild becomes the page order. The new page was merely added as an object
  // until here; this step puts it into the page tree.
  ASSERT_TRUE(folvex_organize::rebuild(target, std::vector{folvex_organize::PageEntry{page_ref, {}}}));
  const auto placed = save(target, dir);
  // The name has to match the loop below, which draws source.pdf and placed.pdf to images of the
  // same names.
  fs::rename(placed, dir / "placed.pdf");
  expect_qpdf_clean(dir / "placed.pdf");

  for (const char *name : {"source", "placed"}) {
    // At 36 dots per inch a point is half a pixel, so both images should measure 396 by 306.
    // Different sizes would already show a wrong turn.
    const auto drawn = run_shell(fmt::format("mutool draw -q -r 36 -o {} {}",
                                             shell_quote((dir / (std::string(name) + ".png")).string()),
                                             shell_quote((dir / (std::string(name) + ".pdf")).string())));
    ASSERT_EQ(drawn.exit_code, 0) << drawn.output;
  }
  // The AE metric counts the pixels that differ, and the fuzz of 10% lets small differences of
  // shade at the edges pass. A page turned the wrong way would move the marks to other corners and
  // give a large count.
  const auto differ = run_shell(fmt::format("compare -metric AE -fuzz 10% {} {} null:",
                                            shell_quote((dir / "source.png").string()),
                                            shell_quote((dir / "placed.png").string())));
  EXPECT_EQ(differ.output, "0") << "pixels that differ";
}

}  // namespace import_test
} // namespace folvex_organize_tests

namespace folvex_organize_tests {
namespace import_test {

TEST(PageAsFormTest, BoxRotationAndContentCases) {
  // Width and height are those of the page as seen, after turning. The bounding box stays in the
  // page's own coordinates, and the matrix takes it from there to the origin.
  struct Case {
    const char *name;
    std::string page; // entries of the page besides /Type and /Parent
    double width, height;
    std::vector<double> bbox, matrix;
  };
  // For the turn by -90, (x, y) goes to (100 - y, x): the corner (200, 100) lands at (0, 200), so
  // the 200 by 100 box fills 100 by 200. For the swapped corners the box is put in order first,
  // and -100, -100 then moves its lower left corner to the origin.
  const std::vector<Case> cases = {
      {"a three-number crop box gives way to the media box",
       "/MediaBox [0 0 200 100] /CropBox [0 0 50]", 200, 100, {0, 0, 200, 100}, {1, 0, 0, 1, 0, 0}},
      {"no usable box: a letter page", "/MediaBox /Letter", 612, 792, {0, 0, 612, 792},
       {1, 0, 0, 1, 0, 0}},
      {"corners given the other way round, moved to the origin",
       "/MediaBox [300 400 100 100]", 200, 300, {100, 100, 300, 400}, {1, 0, 0, 1, -100, -100}},
      {"turned by -90 counts as 270", "/MediaBox [0 0 200 100] /Rotate -90", 100, 200,
       {0, 0, 200, 100}, {0, 1, -1, 0, 100, 0}},
      {"turned by 180", "/MediaBox [0 0 200 100] /Rotate 180", 200, 100, {0, 0, 200, 100},
       {-1, 0, 0, -1, 200, 100}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Document source = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                          {3, "<< /Type /Page /Parent 2 0 R " + c.page + " >>"}});
    Document target = Document::new_empty();
    const auto form = folvex_organize::import::page_as_form(target, source, 0);
    ASSERT_TRUE(form) << form.error().message();
    EXPECT_EQ(form->width, c.width);
    EXPECT_EQ(form->height, c.height);
    const auto *stream = target.get(form->form.num)->as_stream();
    ASSERT_TRUE(stream);
    // Builds the expected array from doubles, the way the expected matrix of the turned page above
    // is written.
    const auto reals = [](const std::vector<double> &values) {
      Array out;
      for (const double v : values)
        out.push_back(Object(v));
      return Object(out);
    };
    EXPECT_EQ(*stream->dict.get("BBox"), reals(c.bbox));
    EXPECT_EQ(*stream->dict.get("Matrix"), reals(c.matrix));
    // These pages have neither /Resources nor /Contents. The form still gets a dictionary and a
    // stream that decodes to nothing, instead of an error or a missing entry.
    EXPECT_TRUE(stream->dict.get("Resources")->as_dict()) << "no resources: an empty dictionary";
    const auto content = stream->decoded_within(1024);
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->empty()) << "no contents: an empty form";
  }
  const Document source = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                        {3, "<< /Type /Page /Parent 2 0 R >>"}});
  Document target = Document::new_empty();
  // Indices count from 0, so 1 is the first one past a document of a single page. The error
  // carries that index.
  EXPECT_EQ(folvex_organize::import::page_as_form(target, source, 1).error(),
            folvex_organize::OrganizeError::no_such_page(1));
}

}  // namespace import_test
} // namespace folvex_organize_tests
