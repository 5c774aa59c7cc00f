#pragma once
// What the Comments panel lists, computed from the summary's records without drawing: each
// comment's thread (replies, review status, checkmark), the search test, the filter chain, the
// sort and its headings, the page rows' counts and the header menus' choice lists.
//
// A model is built once per summary: replies are indexed by the name they answer, so a card
// never scans all records; a name carried by several comments gives its replies to the first. A listing is
// made once per choice of filters, search and sort, and kept until one of them changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/comments/comment_view.h"

namespace folvex_ui::comments_panel {

using folvex_render::inspect::Annotation;
using folvex_render::inspect::PageInfo;
using comments::CommentSort;

// The search test: the case-folded query occurs in the folded author, contents or English kind
// label of the record.
bool matches(const Annotation& record, std::string_view query);

// The replies to one name and what they say.
struct Thread {
  std::vector<std::size_t> replies;       // every reply, in summary order
  std::vector<std::size_t> text_replies;  // the replies without a state
  std::string status = "None";            // the latest state other than Marked and Unmarked
  bool checked = false;                   // the latest Marked or Unmarked says Marked
};

// The header menus' choice lists, from the top-level comments.
struct Choices {
  std::vector<std::string> types;    // English kind labels, ascending, once each
  std::vector<std::string> authors;  // "" for comments without author first
  struct Colour {
    std::string key;
    std::optional<std::array<float, 3>> colour;  // the first of the key, in summary order
  };
  std::vector<Colour> colours;  // ascending by key; "" without colour first
};

// Everything that depends on the records alone.
class Model {
 public:
  Model() = default;
  Model(const std::vector<Annotation>& records, std::size_t page_count);

  // The thread of a top-level record (by its position in the records); an empty thread for a
  // record without name or whose name an earlier comment carries.
  const Thread& thread(std::size_t record) const;
  // The positions of the top-level records, in summary order.
  const std::vector<std::size_t>& top_level() const { return top_; }
  // The number of top-level comments on the page.
  std::size_t on_page(std::size_t page) const;
  const Choices& choices() const { return choices_; }
  std::size_t record_count() const { return count_; }

  // The folded texts the search reads, made at the first search; and whether any reply of the
  // record's name matches the folded query (answered once per name and query).
  bool record_matches(const std::vector<Annotation>& records, std::size_t record,
                      std::string_view folded) const;
  bool reply_matches(const std::vector<Annotation>& records, std::size_t record,
                     std::string_view folded) const;
  // The author lower-cased by the full Unicode mapping, made at the first sort by author.
  const std::string& sort_author(const std::vector<Annotation>& records,
                                 std::size_t record) const;

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t count_ = 0;
  std::vector<std::size_t> top_;
  std::vector<Thread> threads_;          // one per distinct name answered or carried
  std::vector<std::size_t> thread_of_;   // per record: its name's thread, or none
  std::vector<std::size_t> page_counts_;
  Choices choices_;
  Thread empty_;
  // Made on demand.
  mutable std::vector<std::string> folded_;  // per record: author, "\x1f", contents, "\x1f", label
  mutable std::string reply_query_;
  mutable std::vector<std::int8_t> reply_hits_;  // per thread: -1 not asked, 0 no, 1 yes
  mutable std::vector<std::string> lowered_authors_;
};

// The panel state the listing follows.
struct ListChoice {
  std::vector<std::string> hidden_types, hidden_authors, hidden_statuses, hidden_colours,
      hidden_checkmarks;
  std::optional<std::string> search;
  CommentSort sort = CommentSort::Page;
  bool operator==(const ListChoice&) const = default;
  static ListChoice of(const comments::CommentView& view);
};

// A heading drawn before an entry: a page row (with its page) or a text.
struct Heading {
  std::string text;                 // the page's label, or the heading's English or user text
  std::optional<std::size_t> page;  // a page row
  bool translated = false;          // the text is English interface text
};
struct Entry {
  std::size_t record = 0;
  std::optional<Heading> heading;
};

// The query of a search text: the text as typed, none when it is blank after trimming.
std::optional<std::string> query_of(const std::optional<std::string>& search);
// The listed records, filtered, sorted and headed.
std::vector<Entry> list(const Model& model, const std::vector<Annotation>& records,
                        const std::vector<PageInfo>& pages, const ListChoice& choice);

}  // namespace folvex_ui::comments_panel
