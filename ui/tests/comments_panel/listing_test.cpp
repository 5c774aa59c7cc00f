// The Comments panel's listing over summary records built in memory: threads (status,
// checkmark, text replies), the search and its case folding, the filter chain, each sort with
// its headings, the page rows' counts, the header's choice lists, and records whose names
// repeat or answer each other.
#include <gtest/gtest.h>

#include <map>

#include "folvex/ui/comments_panel/labels.h"
#include "folvex/ui/comments_panel/listing.h"

// The records are written with designated initializers that leave out what a case ignores.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace folvex_ui::comments_panel;
using folvex_render::inspect::PageInfo;

// Optional fields keep "absent" apart from "empty", a difference the cases rely on for names and
// reply targets. Designated initializers must follow declaration order, so moving a field here
// breaks the lists that name it.
struct Rec {
  std::string subtype = "Text";
  std::optional<std::string> author, contents, modified, name, in_reply_to, state, intent;
  std::optional<std::array<float, 3>> colour;
  std::uint64_t page = 0;
};

// Copies each Rec into an Annotation, keeping the order given, which the tests treat as summary
// order. A position in the result is therefore the record number that Model::thread and
// Entry::record use.
std::vector<Annotation> records_of(std::initializer_list<Rec> list) {
  std::vector<Annotation> out;
  std::map<std::uint64_t, std::uint64_t> next;
  for (const Rec& r : list) {
    Annotation a;
    a.subtype = r.subtype;
    a.author = r.author;
    a.contents = r.contents;
    a.modified = r.modified;
    a.name = r.name;
    a.in_reply_to = r.in_reply_to;
    a.state = r.state;
    a.intent = r.intent;
    a.color = r.colour;
    a.page = r.page;
    // Indices count separately on each page, starting from 0: records on pages 0, 1, 0 get 0, 0,
    // 1.
    a.index = next[r.page]++;
    // The rectangles are all the same, so position on the page cannot influence an expected order.
    a.rect = {10, 10, 30, 30};
    out.push_back(std::move(a));
  }
  return out;
}

// Labels start at 1 while page numbers start at 0, so a heading "2" stands for page 1.
std::vector<PageInfo> pages(std::size_t n) {
  std::vector<PageInfo> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i].label = std::to_string(i + 1);
  return out;
}

// The listed comments by contents, and the headings drawn before them ("" for none).
struct Shown {
  std::vector<std::string> contents, headings;
};
// Runs the whole path from records to model to listing. The two result vectors grow together, so
// headings[i] belongs to contents[i]; n must cover the highest page used in the records.
Shown shown(const std::vector<Annotation>& records, const ListChoice& choice, std::size_t n = 2) {
  const Model model(records, n);
  Shown out;
  for (const Entry& e : list(model, records, pages(n), choice)) {
    out.contents.push_back(records[e.record].contents.value_or("-"));
    out.headings.push_back(e.heading ? e.heading->text : "");
  }
  return out;
}

using Strings = std::vector<std::string>;

// Review states and checkmarks are followed separately. After "Accepted", "Marked", "Rejected" the
// status is "Rejected" and the check stays on; a later "Unmarked" clears the check and leaves the
// status. "None" is a state too and replaces "Rejected". A state with no badge, such as
// "Reviewed", is still reported as the status.
TEST(CommentThreads, LatestStatusAndCheckmarkRepliesDecideAndOnlyTextRepliesShow) {
  struct Case {
    const char* what;
    std::vector<const char*> states;  // replies in order; "" is a text reply
    const char* status;
    bool checked;
    std::size_t text_replies;
  };
  const Case cases[] = {
      {"no replies", {}, "None", false, 0},
      {"accepted, marked, rejected", {"Accepted", "Marked", "Rejected"}, "Rejected", true, 0},
      {"then unmarked", {"Accepted", "Marked", "Rejected", "Unmarked"}, "Rejected", false, 0},
      {"then none", {"Accepted", "Marked", "Rejected", "Unmarked", "None"}, "None", false, 0},
      {"text replies between", {"", "Completed", ""}, "Completed", false, 2},
      {"a state outside the table", {"Accepted", "Reviewed"}, "Reviewed", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Annotation> records = records_of({{.contents = "top", .name = "A"}});
    for (const char* s : c.states) {
      // The replies carry no modified date, so the latest one is the last in the list.
      Annotation r;
      r.subtype = "Text";
      r.in_reply_to = "A";
      // A text reply leaves the state unset rather than setting it to an empty string.
      if (*s) r.state = s;
      records.push_back(r);
    }
    const Model model(records, 1);
    const Thread& t = model.thread(0);
    EXPECT_EQ(t.status, c.status);
    EXPECT_EQ(t.checked, c.checked);
    EXPECT_EQ(t.text_replies.size(), c.text_replies);
  }
}

// An empty in_reply_to must not be matched with a comment that has no name. The two replies stay
// unattached, yet they still count as replies, so neither is listed as a comment of its own.
TEST(CommentThreads, ACommentWithoutNameHasNoRepliesIsUncheckedAndItsRepliesAreNotSearched) {
  const auto records = records_of({
      {.author = "Ada", .contents = "first"},
      {.author = "Bo", .contents = "tomato", .in_reply_to = "", .state = std::nullopt},
      {.contents = "marked", .in_reply_to = "", .state = "Marked"},
  });
  const Model model(records, 1);
  EXPECT_TRUE(model.thread(0).replies.empty());
  EXPECT_FALSE(model.thread(0).checked);
  ListChoice c;
  // "tomato" stands only in the unattached reply, so it must not bring up "first".
  c.search = "tomato";
  EXPECT_TRUE(shown(records, c, 1).contents.empty());
  c = {};
  // The "Marked" reply does not reach "first", which therefore survives hiding the checked
  // comments.
  c.hidden_checkmarks = {"Checked"};
  EXPECT_EQ(shown(records, c, 1).contents, Strings{"first"});
  c = {};
  c.hidden_statuses = {"None"};
  EXPECT_TRUE(shown(records, c, 1).contents.empty()) << "a comment without name is None";
}

// A comment is listed when it or one of its replies matches: "agreed" finds "marked text" through
// its reply. A query of spaces lists everything, but other queries are not trimmed, so "totals "
// fails against a text ending in "totals". Dotted and dotless i fold together, in either case.
// Kind labels are searched, hence "rectangle" for Square.
TEST(CommentSearch, FoldsCaseSpacesListAllAndKindLabelsMatch) {
  const auto records = records_of({
      {.author = "Ada", .contents = "Check the totals", .name = "a"},
      {.subtype = "Square", .author = "İlker", .contents = "Fix", .name = "b"},
      {.subtype = "Highlight", .author = "Cy", .contents = "marked text", .name = "c"},
      {.subtype = "Text", .contents = "agreed", .in_reply_to = "c"},
      {.subtype = "Square", .author = "Dee", .contents = "x", .name = "d"},
      {.subtype = "Text", .in_reply_to = "d", .state = "Accepted"},
  });
  struct Case {
    const char* query;
    Strings listed;
  };
  const Case cases[] = {
      {"   ", {"Check the totals", "Fix", "marked text", "x"}},
      // Notes, and comments with a reply made as a note (a status reply is a note too).
      {"note", {"Check the totals", "marked text", "x"}},
      {"TOTALS", {"Check the totals"}},
      {"totals ", {}},
      {"ılker", {"Fix"}},
      {"ilker", {"Fix"}},
      {"ILKER", {"Fix"}},
      {"İLKER", {"Fix"}},
      {"agreed", {"marked text"}},
      {"rectangle", {"Fix", "x"}},
      {"2026", {}},  // dates, subtypes and pages are not searched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ListChoice choice;
    choice.search = c.query;
    EXPECT_EQ(shown(records, choice).contents, c.listed);
  }
  // Given a single record, matches cannot see replies; finding a comment through its thread is the
  // work of list.
  EXPECT_TRUE(matches(records[0], "CHECK"));
  EXPECT_FALSE(matches(records[0], "totals "));
}

// Values are compared exactly: hiding "Ada" keeps "ada", and hiding "Polygon" hides nothing
// because the cloud's label is "Cloud". An empty string stands for a missing author or colour. A
// checkmark is not a status, so "c", which has only a "Marked" reply, goes when "None" is hidden.
TEST(CommentFilters, EachListHidesExactlyItsValues) {
  const auto records = records_of({
      {.author = "Ada", .contents = "a", .name = "a", .colour = std::array{1.0f, 0.94f, 0.0f}},
      {.subtype = "Polygon", .contents = "cloud", .name = "b", .intent = "PolygonCloud"},
      {.author = "ada", .contents = "c", .name = "c", .colour = std::array{0.0f, 0.47f, 0.84f}},
      {.in_reply_to = "c", .state = "Marked"},
      {.in_reply_to = "a", .state = "Accepted"},
  });
  struct Case {
    const char* what;
    ListChoice choice;
    Strings listed;
  };
  const Case cases[] = {
      {"types", {.hidden_types = {"Cloud"}}, {"a", "c"}},
      {"type labels are exact", {.hidden_types = {"Polygon"}}, {"a", "cloud", "c"}},
      {"authors", {.hidden_authors = {"Ada"}}, {"cloud", "c"}},
      {"no author", {.hidden_authors = {""}}, {"a", "c"}},
      {"status None", {.hidden_statuses = {"None"}}, {"a"}},
      {"status Accepted", {.hidden_statuses = {"Accepted"}}, {"cloud", "c"}},
      {"colour", {.hidden_colours = {"FFEF00"}}, {"cloud", "c"}},
      {"no colour", {.hidden_colours = {""}}, {"a", "c"}},
      {"checked", {.hidden_checkmarks = {"Checked"}}, {"a", "cloud"}},
      {"unchecked", {.hidden_checkmarks = {"Unchecked"}}, {"c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown(records, c.choice).contents, c.listed);
  }
}

// Ties keep summary order, as the three notes by "bo" and "Bo" show. Colour groups follow the
// truncated key: 0.5 and 0.501 times 255 are 127.5 and 127.755, both 7F, and "0077D6" sorts before
// "7F7F7F". A heading appears where its text changes, so an empty one means the entry continues
// the group above.
TEST(CommentSort, EachOrderWithItsHeadings) {
  const auto records = records_of({
      {.author = "bo", .contents = "1", .modified = "2026-01-02 10:00", .name = "1",
       .colour = std::array{0.5f, 0.5f, 0.5f}},
      {.subtype = "Square", .contents = "2", .name = "2"},
      {.author = "Bo", .contents = "3", .modified = "2026-03-01 09:00", .name = "3",
       .colour = std::array{0.501f, 0.501f, 0.5f}, .page = 1},
      {.author = "Ada", .contents = "4", .name = "4", .colour = std::array{0.0f, 0.47f, 0.84f},
       .page = 1},
      {.author = "bo", .contents = "5", .modified = "2026-02-01 09:00", .name = "5", .page = 1},
  });
  struct Case {
    CommentSort sort;
    Strings order, headings;
  };
  const Case cases[] = {
      {CommentSort::Page, {"1", "2", "3", "4", "5"}, {"1", "", "2", "", ""}},
      // Without author first; "bo" and "Bo" sort together in summary order, and each change
      // of the written form starts a heading.
      {CommentSort::Author, {"2", "4", "1", "3", "5"},
       {"Unknown author", "Ada", "bo", "Bo", "bo"}},
      // Newest first, undated last in summary order; no headings.
      {CommentSort::Date, {"3", "5", "1", "2", "4"}, {"", "", "", "", ""}},
      {CommentSort::Type, {"1", "3", "4", "5", "2"}, {"Note", "", "", "", "Rectangle"}},
      // Uncoloured first; the two greys truncate to the same bytes and share a group.
      {CommentSort::Colour, {"2", "5", "4", "1", "3"}, {"No colour", "", "#0077D6", "#7F7F7F", ""}},
  };
  for (const Case& c : cases) {
    // The enumerator is traced as a number, which follows its declaration order and not the order
    // of the cases.
    SCOPED_TRACE(static_cast<int>(c.sort));
    ListChoice choice;
    choice.sort = c.sort;
    const Shown s = shown(records, choice);
    EXPECT_EQ(s.contents, c.order);
    EXPECT_EQ(s.headings, c.headings);
  }
}

// The model counts before any filter is applied. With Bo hidden, one entry is listed, yet page 0
// still counts Ada's and Bo's comments, and page 1 counts its one comment although no row is drawn
// for it.
TEST(CommentSort, PageRowsCountTheCommentsTheFiltersHide) {
  const auto records = records_of({
      {.author = "Ada", .contents = "1", .name = "1"},
      {.author = "Bo", .contents = "2", .name = "2"},
      {.contents = "reply", .in_reply_to = "1"},
      {.author = "Bo", .contents = "3", .page = 1},
  });
  const Model model(records, 2);
  ListChoice choice;
  choice.hidden_authors = {"Bo"};
  const auto entries = list(model, records, pages(2), choice);
  ASSERT_EQ(entries.size(), 1u);
  // Both optionals are checked before the next lines read through them.
  ASSERT_TRUE(entries[0].heading && entries[0].heading->page);
  EXPECT_EQ(model.on_page(*entries[0].heading->page), 2u) << "replies do not count";
  EXPECT_EQ(model.on_page(1), 1u);
}

// The choices come from top-level comments: the Line by "Bo" is a reply, so "Line" is not offered.
// The comment without author or colour adds the empty entries, which sort first. Both greys have
// the key 7F7F7F and make one choice.
TEST(CommentChoices, SortedOnceEachWithTheFirstColourOfAKey) {
  const auto records = records_of({
      {.subtype = "Square", .author = "Bo", .colour = std::array{0.501f, 0.5f, 0.5f}},
      {.author = "Ada", .colour = std::array{0.5f, 0.5f, 0.5f}},
      {.subtype = "Polygon", .intent = "PolygonCloud"},
      {.subtype = "Line", .author = "Bo", .in_reply_to = "x"},
  });
  const Model model(records, 1);
  const Choices& c = model.choices();
  EXPECT_EQ(c.types, (Strings{"Cloud", "Note", "Rectangle"}));
  EXPECT_EQ(c.authors, (Strings{"", "Ada", "Bo"}));
  ASSERT_EQ(c.colours.size(), 2u);
  EXPECT_EQ(c.colours[0].key, "");
  EXPECT_EQ(c.colours[1].key, "7F7F7F");
  EXPECT_FLOAT_EQ((*c.colours[1].colour)[0], 0.501f) << "the first in summary order";
}

// Attaching every reply to every comment of the same name would make 4000 × 4000 = 16 million
// links, and following names without a guard would never leave the loops. Each reply therefore
// goes to one comment, the first top-level one with that name.
TEST(CommentThreads, NamesSharedOrAnsweringEachOtherNeitherLoopNorMultiply) {
  // Replies naming each other and themselves, and thousands of comments sharing one name with
  // thousands of replies to it.
  std::vector<Annotation> records = records_of({
      {.contents = "loop a", .name = "A", .in_reply_to = "B"},
      {.contents = "loop b", .name = "B", .in_reply_to = "A"},
      {.contents = "self", .name = "S", .in_reply_to = "S"},
  });
  constexpr std::size_t shared = 4000;
  // Comments and replies alternate after the three looping records, so comments sit at 3, 5, 7 and
  // replies at 4, 6, 8; the record numbers checked below depend on this.
  for (std::size_t i = 0; i < shared; ++i) {
    Annotation top;
    top.subtype = "Text";
    top.name = "same";
    top.contents = "top";
    records.push_back(top);
    Annotation reply;
    reply.subtype = "Text";
    // The reply bears the very name it answers, so looking up its target by name must pass over
    // replies, itself included.
    reply.name = "same";
    reply.in_reply_to = "same";
    reply.contents = "reply";
    records.push_back(reply);
  }
  const Model model(records, 1);
  EXPECT_EQ(model.top_level().size(), shared) << "replies in a loop are not top-level";
  // The first comment of the name holds each reply once; the others of that name hold none.
  EXPECT_EQ(model.thread(3).replies.size(), shared);
  // Record 5 is the second comment of the shared name; without replies its status falls back to
  // "None".
  EXPECT_TRUE(model.thread(5).replies.empty());
  EXPECT_EQ(model.thread(5).status, "None");
  // A search that only the replies answer finds the comment they belong to.
  ListChoice choice;
  choice.search = "reply";
  const auto found = list(model, records, pages(1), choice);
  // One result and not 4000, because the matching replies all hang on record 3.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].record, 3u);
  choice.search = "nothing like it";
  // A query that matches nothing has to go through every reply before giving up, so this also
  // shows that the search ends.
  EXPECT_TRUE(list(model, records, pages(1), choice).empty());
}

}  // namespace
