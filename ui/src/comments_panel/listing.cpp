// The threads, the search, the filter chain, the sort with its headings and the choice lists.
#include "folvex/ui/comments_panel/listing.h"

#include <algorithm>
#include <unordered_map>

#include "folvex/platform/icu.h"
#include "folvex/render/text/text.h"
#include "folvex/ui/comments_panel/labels.h"
#include "comments_panel/panel_bits.h"

namespace folvex_ui::comments_panel {

namespace {

// Builds the comment list in two steps. Model reads the records once into top-level comments,
// their threads, page counts and the filter choices; list() then searches, filters, sorts and adds
// headings for one ListChoice. Both refer to records by index, so a model belongs to the exact
// record vector it was built from and must be rebuilt when that changes. The search and author
// caches are filled inside const calls, so one model must not be used from two threads at once.
constexpr char field_gap = '\x1f';  // between the folded fields: no query spans two of them

bool is_checkmark(std::string_view state) { return state == "Marked" || state == "Unmarked"; }

bool listed_in(const std::vector<std::string>& list, std::string_view value) {
  return std::ranges::find(list, value) != list.end();
}

// The three folded fields the search reads, in its order.
std::string folded_fields(const Annotation& a) {
  using folvex_render::text::fold_case;
  // Both gaps are added even when the author or contents are absent, so the fields stay apart.
  std::string out;
  if (a.author) out += fold_case(*a.author);
  out += field_gap;
  if (a.contents) out += fold_case(*a.contents);
  out += field_gap;
  out += fold_case(kind_label(a));
  return out;
}

bool folded_hit(std::string_view fields, std::string_view folded_query) {
  // A query holding the gap byte could join two fields; it cannot come from typing.
  return fields.find(folded_query) != std::string_view::npos;
}

}  // namespace

// Folds the record anew on each call, unlike Model::record_matches, which keeps the folded text.
// An empty query matches every record.
bool matches(const Annotation& record, std::string_view query) {
  using folvex_render::text::fold_case;
  const std::string q = fold_case(query);
  if (record.author && fold_case(*record.author).find(q) != std::string::npos) return true;
  if (record.contents && fold_case(*record.contents).find(q) != std::string::npos) return true;
  return fold_case(kind_label(record)).find(q) != std::string::npos;
}

Model::Model(const std::vector<Annotation>& records, std::size_t page_count)
    : count_(records.size()), thread_of_(records.size(), none), page_counts_(page_count, 0) {
  // One thread per name; a record joins the thread it answers once, and replies are never
  // followed further. The first top-level comment carrying a name owns its thread: others of
  // the same name show none, so a name shared by thousands of records does not multiply.
  std::unordered_map<std::string_view, std::size_t> by_name;
  std::vector<bool> owned;
  const auto thread_for = [&](std::string_view name) {
    // A new name gets the index its thread is about to take. Either a reply or its parent may come
    // first in the records, as both create the thread on demand.
    const auto [at, added] = by_name.try_emplace(name, threads_.size());
    if (added) {
      threads_.emplace_back();
      owned.push_back(false);
    }
    return at->second;
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Annotation& a = records[i];
    if (!a.in_reply_to) {
      top_.push_back(i);
      if (a.name) {
        const std::size_t t = thread_for(*a.name);
        // With records 0 and 3 both named "A", record 0 gets the thread and record 3 keeps none.
        if (!owned[t]) thread_of_[i] = t;
        owned[t] = true;
      }
      // Only top-level comments are counted, and one on a page past the end is left out of the
      // counts but stays in the list.
      if (a.page < page_counts_.size()) ++page_counts_[a.page];
      continue;
    }
    Thread& t = threads_[thread_for(*a.in_reply_to)];
    t.replies.push_back(i);
    // State replies set the thread's checkmark or status instead of showing as text. Later records
    // overwrite earlier ones: "Marked" followed by "Unmarked" leaves the thread unchecked.
    if (!a.state) {
      t.text_replies.push_back(i);
    } else if (is_checkmark(*a.state)) {
      t.checked = *a.state == "Marked";
    } else {
      t.status = *a.state;
    }
  }
  // Threads of names no top-level comment carries are never shown: their index stays.
  std::vector<std::string> types, authors;
  std::vector<Choices::Colour> colours;
  for (const std::size_t i : top_) {
    const Annotation& a = records[i];
    types.emplace_back(kind_label(a));
    // A missing author becomes the empty string, the same value list() looks up in hidden_authors.
    authors.push_back(a.author.value_or(""));
    colours.push_back({colour_key(a.color), a.color});
  }
  std::ranges::sort(types);
  types.erase(std::unique(types.begin(), types.end()), types.end());
  std::ranges::sort(authors);
  authors.erase(std::unique(authors.begin(), authors.end()), authors.end());
  // The sort is stable so that unique keeps the earliest record's exact colour: channels 0.5 and
  // 0.501 both give 7F, and the first one represents them.
  std::ranges::stable_sort(colours, {}, &Choices::Colour::key);
  colours.erase(std::unique(colours.begin(), colours.end(),
                            [](const auto& x, const auto& y) { return x.key == y.key; }),
                colours.end());
  choices_ = {std::move(types), std::move(authors), std::move(colours)};
}

const Thread& Model::thread(std::size_t record) const {
  // Replies, unnamed comments and later holders of a taken name all get the shared empty thread,
  // so callers need no null check.
  if (record >= thread_of_.size() || thread_of_[record] == none) return empty_;
  return threads_[thread_of_[record]];
}

std::size_t Model::on_page(std::size_t page) const {
  return page < page_counts_.size() ? page_counts_[page] : 0;
}

bool Model::record_matches(const std::vector<Annotation>& records, std::size_t record,
                           std::string_view folded) const {
  // The first search folds all records, and later ones only scan the kept text. The query passed
  // in must already be folded.
  if (folded_.size() != count_) {
    folded_.clear();
    folded_.reserve(count_);
    for (std::size_t i = 0; i < count_ && i < records.size(); ++i)
      folded_.push_back(folded_fields(records[i]));
  }
  return record < folded_.size() && folded_hit(folded_[record], folded);
}

bool Model::reply_matches(const std::vector<Annotation>& records, std::size_t record,
                          std::string_view folded) const {
  if (record >= thread_of_.size() || thread_of_[record] == none) return false;
  // Each thread's answer is kept for one query: -1 is not yet searched, 0 no hit, 1 a hit. Another
  // query resets them all.
  if (reply_query_ != folded || reply_hits_.size() != threads_.size()) {
    reply_query_ = folded;
    reply_hits_.assign(threads_.size(), -1);
  }
  std::int8_t& hit = reply_hits_[thread_of_[record]];
  if (hit < 0) {
    hit = 0;
    // Goes through all replies, state replies included, and their type labels count too: "note"
    // finds a comment with a reply of subtype Text.
    for (const std::size_t r : threads_[thread_of_[record]].replies)
      if (record_matches(records, r, folded)) {
        hit = 1;
        break;
      }
  }
  return hit == 1;
}

const std::string& Model::sort_author(const std::vector<Annotation>& records,
                                      std::size_t record) const {
  if (lowered_authors_.size() != count_) {
    lowered_authors_.assign(count_, {});
    // Only top-level comments get a lowered name; other entries stay empty. A comment without an
    // author therefore sorts first.
    for (const std::size_t i : top_) {
      if (i >= records.size() || !records[i].author) continue;
      auto lower = folvex_platform::icu::to_lower(*records[i].author);
      lowered_authors_[i] = lower ? std::move(*lower) : *records[i].author;
    }
  }
  return lowered_authors_[record];
}

// Memory compares this copy to decide whether to list again, so a view setting that list() is to
// obey must be carried here.
ListChoice ListChoice::of(const comments::CommentView& v) {
  return {v.hidden_types, v.hidden_authors, v.hidden_statuses, v.hidden_colours,
          v.hidden_checkmarks, v.search, v.sort};
}

std::optional<std::string> query_of(const std::optional<std::string>& search) {
  // A blank search counts as none and lists everything; any other text is kept with its outer
  // spaces.
  if (!search || bits::blank(*search)) return std::nullopt;
  return *search;
}

std::vector<Entry> list(const Model& model, const std::vector<Annotation>& records,
                        const std::vector<PageInfo>& pages, const ListChoice& choice) {
  std::vector<Entry> out;
  // A model of another record count would give indices that do not fit these records.
  if (model.record_count() != records.size()) return out;
  const std::optional<std::string> query = query_of(choice.search);
  const std::string folded = query ? folvex_render::text::fold_case(*query) : std::string();
  std::vector<std::size_t> shown;
  for (const std::size_t i : model.top_level()) {
    const Annotation& a = records[i];
    if (query && !model.record_matches(records, i, folded) &&
        !model.reply_matches(records, i, folded))
      continue;
    // These values must be formed as in the Model constructor, or a choice offered there would
    // hide nothing.
    if (listed_in(choice.hidden_types, kind_label(a))) continue;
    if (listed_in(choice.hidden_authors, a.author.value_or(""))) continue;
    const Thread& t = model.thread(i);
    if (listed_in(choice.hidden_statuses, t.status)) continue;
    if (listed_in(choice.hidden_colours, colour_key(a.color))) continue;
    if (listed_in(choice.hidden_checkmarks, t.checked ? "Checked" : "Unchecked")) continue;
    shown.push_back(i);
  }
  // The sorts are stable, so equal entries keep record order. Page sorts nothing and relies on the
  // order of the records.
  switch (choice.sort) {
    case CommentSort::Page: break;
    case CommentSort::Author:
      std::ranges::stable_sort(shown, {}, [&](std::size_t i) -> const std::string& {
        return model.sort_author(records, i);
      });
      break;
    case CommentSort::Date:
      std::ranges::stable_sort(shown, [&](std::size_t x, std::size_t y) {
        const auto& a = records[x].modified;
        const auto& b = records[y].modified;
        if (a && b) return *a > *b;
        // Dated comments go before undated ones, and two undated ones compare equal, which keeps
        // the ordering valid.
        return a.has_value() && !b.has_value();
      });
      break;
    case CommentSort::Type:
      std::ranges::stable_sort(shown, {}, [&](std::size_t i) { return kind_label(records[i]); });
      break;
    case CommentSort::Colour: {
      // Keys are formatted once per comment rather than at each comparison, and are indexed by
      // record, not by place in shown.
      std::vector<std::string> keys(records.size());
      for (const std::size_t i : shown) keys[i] = colour_key(records[i].color);
      std::ranges::stable_sort(shown, {}, [&](std::size_t i) -> const std::string& {
        return keys[i];
      });
      break;
    }
  }
  // A heading wherever the group value changes.
  std::optional<std::string> last;
  out.reserve(shown.size());
  for (const std::size_t i : shown) {
    const Annotation& a = records[i];
    Entry e{i, std::nullopt};
    std::string value;
    Heading h;
    switch (choice.sort) {
      case CommentSort::Page:
        value = std::to_string(a.page);
        h.page = static_cast<std::size_t>(a.page);
        // A page without a known label shows its number counted from one: index 4 reads "5".
        h.text = a.page < pages.size() ? pages[a.page].label : std::to_string(a.page + 1);
        break;
      case CommentSort::Author:
        // The prefix keeps a missing author apart from one actually named "Unknown author"; only
        // the former's heading is translated.
        value = a.author ? "a" + *a.author : "u";
        h.text = a.author.value_or("Unknown author");
        h.translated = !a.author;
        break;
      case CommentSort::Date: break;
      case CommentSort::Type:
        value = h.text = std::string(kind_label(a));
        h.translated = true;
        break;
      case CommentSort::Colour: {
        const std::string key = colour_key(a.color);
        value = h.text = key.empty() ? std::string("No colour") : "#" + key;
        h.translated = true;
        break;
      }
    }
    // An unset last gives the first entry its heading. Pages 0, 0, 1 put headings on the first and
    // third entries.
    if (choice.sort != CommentSort::Date && (!last || *last != value)) e.heading = std::move(h);
    last = std::move(value);
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace folvex_ui::comments_panel
