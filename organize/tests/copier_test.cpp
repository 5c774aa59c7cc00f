// Copying objects between documents: each object once, cycles, annotations and fields noted,
// destinations moved onto copied pages, name-tree lookups, and hostile shapes.
#include <gtest/gtest.h>
#include <pthread.h>

#include <optional>
#include <string>

#include "folvex/organize/copier.h"
#include "organize_test_support.h"

namespace folvex_organize_tests {
namespace {

using folvex_organize::import::Copier;

// The object is looked up by number alone; the generation in the reference is not compared. A
// missing object, or one without a dictionary, gives one shared empty dictionary, so a bad
// reference shows up as an absent key. The result refers into the document, so do not hold it
// across a change to that object.
const Dict &dict_at(const Document &doc, ObjRef reference) {
  static const Dict empty;
  const auto object = doc.get(reference.num);
  // The shared object is kept alive by the document's edits.
  return object && object->dict_or_stream_dict() ? *object->dict_or_stream_dict() : empty;
}

// Object 5 names itself, object 6 names it back, and 5 names 6 twice, so one small graph holds a
// self-reference, a two-object cycle and a duplicate.
TEST(CopierTest, CopiesEachObjectOnceAndKeepsCycles) {
  Document source = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                  {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                                  {5, "<< /Self 5 0 R /Other 6 0 R /Again 6 0 R >>"},
                                  {6, "<< /Back 5 0 R >>"}});
  Document target = Document::new_empty();
  Copier copier(source);
  const auto first = copier.copy_ref(target, {5, 0});
  ASSERT_TRUE(first);
  EXPECT_EQ(copier.copy_ref(target, {5, 0}), first);
  const Dict &copy = dict_at(target, *first);
  // This holds if the copy's number is recorded before its entries are copied; otherwise copying 5
  // would start copying 5 again.
  EXPECT_EQ(copy.reference("Self"), first);
  const auto other = copy.reference("Other");
  ASSERT_TRUE(other);
  EXPECT_EQ(copy.reference("Again"), other);
  EXPECT_EQ(dict_at(target, *other).reference("Back"), first);
  // The start, /Self and /Back all name 5, while /Other and /Again name 6: two entries in the map.
  EXPECT_EQ(copier.object_map.size(), 2u);
  // The same number with another generation is another object.
  const auto other_generation = copier.copy_ref(target, {5, 1});
  // The source defines object 5 under generation 0, yet asking for generation 1 still gives a
  // reference, and a different one, because the key is number and generation together.
  ASSERT_TRUE(other_generation);
  EXPECT_NE(*other_generation, *first);
}

// Runs `work` on a thread of its own whose stack holds `bytes`.
template <class Work>
void on_stack_of(std::size_t bytes, Work work) {
  pthread_attr_t attributes;
  // A failing ASSERT in here returns from this helper alone, not from the test that called it, so
  // a caller has to check the outcome of its work afterwards.
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  // pthread_create takes a plain function pointer and one void pointer. The lambda captures
  // nothing, so it converts to such a pointer, and the work travels through the argument.
  const auto body = [](void *w) -> void * {
    (*static_cast<Work *>(w))();
    return nullptr;
  };
  // The thread gets a bare pointer to work, which lives in this call's frame, so the join must
  // come before the return.
  ASSERT_EQ(pthread_create(&thread, &attributes, body, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(CopierTest, ALongChainOfReferencesTakesNoStack) {
  // A copier recursing per link takes at least three calls of 16 bytes each per link: this
  // many overflow the copying thread's 512 KiB stack.
  constexpr std::uint32_t length = 20000;
  // 20000 links at 48 bytes come to 960,000 bytes, against 524,288 bytes of stack. With fewer than
  // about 10,900 links a recursing copier could fit at that smallest size, and the test would
  // prove nothing.
  constexpr std::size_t stack = 512 * 1024;
  Document source = Document::new_empty();
  const std::uint32_t start = source.next_number;
  // Link i points at number start + i + 1, so the last one, i = 19999, names start + 20000, which
  // is not set in the source.
  for (std::uint32_t i = 0; i < length; ++i) {
    Dict link;
    link.set("Next", Object(ObjRef{start + i + 1, 0}));
    source.set(start + i, 0, Object(std::move(link)));
  }
  Document target = Document::new_empty();
  Copier copier(source);
  // Declared outside the lambda, which fills it from the other thread. It stays empty if that
  // thread could not be started, and the ASSERT_TRUE after the call catches this.
  std::optional<ObjRef> copy;
  on_stack_of(stack, [&] { copy = copier.copy_ref(target, {start, 0}); });
  ASSERT_TRUE(copy);
  // The extra entry belongs to the missing end: a reference to an absent object still gets a
  // number in the target.
  EXPECT_EQ(copier.object_map.size(), length + 1);
  // Every placeholder was filled: the last link points at the copy of the missing end.
  auto last = copier.object_map.at({start + length - 1, 0});
  EXPECT_EQ(dict_at(target, last).reference("Next"),
            std::optional(copier.object_map.at({start + length, 0})));
}

TEST(CopierTest, NotesAnnotationsFieldsAndLayers) {
  Document source = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
       {5, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /P 2 0 R /StructParent 3 "
           "/Dest [9 0 R /Fit] /A 7 0 R >>"},
       {6, "<< /Subtype /Widget /Rect [0 0 1 1] /FT /Tx /T (name) >>"},
       {7, "<< /S /URI /URI (https://example.org) >>"},
       {8, "<< /FT /Tx /T (kid) /Parent 6 0 R >>"},
       {9, "<< /Type /Page >>"},
       {10, "<< /Type /OCG /Name (Layer) >>"},
       {11, "<< /Type /XObject /Subtype /Rect /Rect [0 0 1 1] /Layer 10 0 R /Inner << /Type /OCG >> >>"}});
  struct Case {
    const char *name;
    std::uint32_t num;
    bool annotation, field, layer;
  };
  // Object 6 has no /Type and still counts as an annotation through its /Subtype and /Rect. Object
  // 11 has both of these too, but its /Type of XObject rules it out.
  const Case cases[] = {
      {"link annotation", 5, true, false, false},
      {"widget that is a top-level field", 6, true, true, false},
      {"field with a parent", 8, false, false, false},
      {"a Type other than Annot is no annotation", 11, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The copier collects its lists across calls, so each case needs a fresh one.
    Document target = Document::new_empty();
    Copier copier(source);
    const auto copy = copier.copy_ref(target, {c.num, 0});
    ASSERT_TRUE(copy);
    // The lists are compared with this one copy rather than tested for emptiness because of object
    // 8: its /Parent leads to object 6, itself an annotation and a top-level field, which may be
    // noted in its own right.
    EXPECT_EQ(copier.annotations == std::vector{*copy}, c.annotation);
    EXPECT_EQ(copier.fields == std::vector{*copy}, c.field);
    // Only the indirect OCG is noted, not the one written inside a dictionary.
    EXPECT_EQ(copier.layers.size(), c.layer ? 1u : 0u);
  }
}

TEST(CopierTest, AnnotationLinksAreDeferredOrCopiedButNeverKeepSourceNumbers) {
  Document source = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [9 0 R] /Count 1 >>"},
       {5, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /P 9 0 R /StructParent 3 "
           "/Dest [9 0 R /Fit] /A 7 0 R /Border [0 0 1] >>"},
       {7, "<< /S /URI /URI (https://example.org) >>"},
       {9, "<< /Type /Page /Parent 2 0 R >>"}});
  {
    SCOPED_TRACE("deferred for the importer");
    Document target = Document::new_empty();
    Copier copier(source);
    // Set before copy_ref, since links are set aside while the annotation is being copied.
    copier.defer_links = true;
    const auto copy = copier.copy_ref(target, {5, 0});
    const Dict &dict = dict_at(target, *copy);
    EXPECT_FALSE(dict.contains("P"));
    EXPECT_FALSE(dict.contains("StructParent"));
    // /P and /StructParent are gone, while /A stays in the dictionary with a null value.
    EXPECT_TRUE(dict.get("A")->is_null());
    const auto &links = copier.link_values.at(*copy);
    // The key is the copy's reference, but the values are still the source's: 7 0 R and 9 0 R are
    // source numbers and need mapping before they go into the target.
    EXPECT_EQ(*links.action, Object(ObjRef{7, 0}));
    EXPECT_EQ(*links.destination, Object(Array{Object(ObjRef{9, 0}), Object::name("Fit")}));
  }
  {
    SCOPED_TRACE("copied like any value");
    Document target = Document::new_empty();
    Copier copier(source);
    const auto copy = copier.copy_ref(target, {5, 0});
    const Dict &dict = dict_at(target, *copy);
    const auto action = dict.reference("A");
    ASSERT_TRUE(action);
    EXPECT_EQ(dict_at(target, *action).name("S"), "URI");
    // The page was not copied: its place in the destination is null, and no page came along.
    EXPECT_TRUE(dict.get("Dest")->as_array()->front().is_null());
    // Page 9 leads through /Parent to the page tree root 2, so following one page reference could
    // pull in the whole tree.
    EXPECT_FALSE(copier.object_map.contains({9, 0}));
    EXPECT_FALSE(copier.object_map.contains({2, 0}));
  }
}

TEST(CopierTest, ReferencesToPagesMapToTheirCopiesOrNothing) {
  Document source = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [9 0 R 10 0 R] /Count 2 >>"},
       {5, "<< /Copied 9 0 R /NotCopied 10 0 R /Tree 2 0 R /Step 6 0 R /Keep 1 >>"},
       {6, "<< /S /GoTo /D [10 0 R /Fit] /Next 7 0 R >>"},
       {7, "<< /S /GoTo /D [9 0 R /Fit] >>"},
       {9, "<< /Type /Page /Parent 2 0 R >>"},
       {10, "<< /Type /Page /Parent 2 0 R >>"}});
  Document target = Document::new_empty();
  Copier copier(source);
  const ObjRef page_copy = target.add(Object());
  // Page 9 counts as copied and page 10 does not, purely because of this entry; it has to be there
  // before copy_ref meets the references.
  copier.page_map.emplace(ObjRef{9, 0}, page_copy);
  const Dict &dict = dict_at(target, *copier.copy_ref(target, {5, 0}));
  EXPECT_EQ(dict.reference("Copied"), page_copy);
  // A dictionary entry whose page was not copied is left out altogether, whereas in an array the
  // element turns null, so that the later ones keep their positions.
  EXPECT_FALSE(dict.contains("NotCopied"));
  EXPECT_FALSE(dict.contains("Tree"));
  EXPECT_FALSE(dict.contains("Step")) << "a go-to step to a page not copied is dropped";
  EXPECT_EQ(copier.copy_ref(target, {6, 0}), std::nullopt);
  // Object 7 goes to the copied page, so it survives when asked for directly, although object 6,
  // which names it as /Next, was dropped.
  const auto kept = copier.copy_ref(target, {7, 0});
  ASSERT_TRUE(kept);
  EXPECT_EQ(*dict_at(target, *kept).get("D"),
            Object(Array{Object(page_copy), Object::name("Fit")}));
}

// A catalog with "Dests" holding /Old, a name tree holding (Tree) and (Both), and pages 9 and 10.
Document destinations_source() {
  // (Both) leads to page 9 in the old dictionary but to page 10 in the tree, so the mapped page
  // tells which of the two was consulted.
  return open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R /Dests 3 0 R /Names << /Dests 4 0 R >> >>"},
       {2, "<< /Type /Pages /Kids [9 0 R 10 0 R] /Count 2 >>"},
       {3, "<< /Old [9 0 R /XYZ 0 792 0] /Both [9 0 R /Fit] >>"},
       {4, "<< /Kids [5 0 R] >>"},
       {5, "<< /Names [(Both) [10 0 R /Fit] (Tree) 6 0 R] >>"},
       {6, "<< /D << /D << /D [9 0 R /FitH 700] >> >> >>"},
       {9, "<< /Type /Page /Parent 2 0 R >>"},
       {10, "<< /Type /Page /Parent 2 0 R >>"}});
}

TEST(CopierTest, MapsDestinationsOntoCopiedPages) {
  const Document source = destinations_source();
  Copier copier(source);
  // No document holds object 40. Mapping a destination takes no target document, so a bare number
  // is enough.
  const ObjRef q{40, 0};
  copier.page_map.emplace(ObjRef{9, 0}, q);
  const auto arr = [](std::vector<Object> items) { return Array(items.begin(), items.end()); };
  struct Case {
    const char *name;
    Object destination;
    std::optional<Array> expected;
  };
  const std::vector<Case> cases = {
      {"explicit", Object(arr({Object(ObjRef{9, 0}), Object::name("XYZ"), Object(0), Object(792),
                               Object(0)})),
       arr({Object(q), Object::name("XYZ"), Object(0), Object(792), Object(0)})},
      {"page not copied", Object(arr({Object(ObjRef{10, 0}), Object::name("Fit")})), std::nullopt},
      {"name in Dests", Object::name("Old"),
       arr({Object(q), Object::name("XYZ"), Object(0), Object(792), Object(0)})},
      {"Dests wins over the tree", Object::string("Both"), arr({Object(q), Object::name("Fit")})},
      {"string in the tree, three dictionaries down (depth 4)", Object::string("Tree"),
       arr({Object(q), Object::name("FitH"), Object(700)})},
      {"unknown name", Object::string("None"), std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(copier.map_dest_depth(c.destination, 0), c.expected);
  }
  // One level deeper than the limit maps to nothing.
  Dict d;
  // Traced from depth 1: this wrapper is 1, object 6's dictionary 2, the two inside it 3 and 4,
  // and the array 5. From the string at depth 0 the same array is reached at 4, which is still
  // allowed.
  d.set("D", *source.get(6));
  EXPECT_EQ(copier.map_dest_depth(Object::string("Tree"), 0).has_value(), true);
  EXPECT_EQ(copier.map_dest_depth(Object(d), 1), std::nullopt);
}

// A name tree of the given depth, the key only in the deepest node; every inner node lists its
// child twice, so that a search without memory would walk 2^depth paths.
Document deep_tree(std::uint32_t levels) {
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}};
  // With 32 levels the inner nodes are 10 to 41 and the leaf is 42. Each inner node also lists the
  // root, object 10, so the tree has cycles as well as doubled children.
  for (std::uint32_t i = 0; i < levels; ++i)
    objects.emplace_back(10 + i, fmt::format("<< /Kids [{0} 0 R {0} 0 R 10 0 R] >>", 11 + i));
  objects.emplace_back(10 + levels, "<< /Names [(key) 42] >>");
  return open_objects(objects);
}

TEST(NameTreeTest, SearchesThirtyThreeLevelsAndEachNodeOnce) {
  // The root is at depth 0, so the leaf of deep_tree(32) sits at depth 32, the last one searched;
  // one more level puts the key out of reach.
  EXPECT_EQ(folvex_organize::import::name_tree_lookup(deep_tree(32), Object(ObjRef{10, 0}), "key", 0),
            std::optional(Object(42)));
  EXPECT_EQ(folvex_organize::import::name_tree_lookup(deep_tree(33), Object(ObjRef{10, 0}), "key", 0),
            std::nullopt);
  // An absent key gives no early exit, so the doubled children would mean 2^32 paths, over four
  // billion, if visited nodes were not remembered.
  EXPECT_EQ(folvex_organize::import::name_tree_lookup(deep_tree(32), Object(ObjRef{10, 0}), "nope", 0),
            std::nullopt);
}

} // namespace
} // namespace folvex_organize_tests
