// The summary text of a document's comments.
#include "folvex/engine/comment_summary.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "folvex/engine/names.h"

namespace folvex_engine {

namespace comment_summary_detail {

namespace {

using folvex_render::inspect::Annotation;

constexpr std::size_t max_depth = 64;

// The replies of each key in record order, and which records were written already.
struct Replies {
  std::unordered_map<std::string_view, std::vector<std::size_t>> by_parent;
  std::vector<bool> written;
};

void write(std::string &out, const std::vector<Annotation> &records, Replies &replies,
           std::string_view parent, std::size_t depth) {
  if (depth > max_depth)
    return;
  const auto found = replies.by_parent.find(parent);
  if (found == replies.by_parent.end())
    return;
  // A key's list is walked once: parents sharing the key, and replies that lead back to it,
  // find nothing left, so records sharing one name cost no more than distinct ones.
  const std::vector<std::size_t> list = std::move(found->second);
  replies.by_parent.erase(found);
  const std::string indent(4 * (depth + 1), ' ');
  for (const std::size_t i : list) {
    // A record reached again through a repeated key is not written twice, which keeps records
    // that share one key from multiplying the text.
    if (replies.written[i])
      continue;
    replies.written[i] = true;
    const Annotation &r = records[i];
    out += fmt::format("{}Author: {}  Subject: Reply  Date: {}\n", indent, r.author.value_or(""),
                       r.modified.value_or(""));
    if (r.contents) {
      std::string_view rest = *r.contents;
      while (!rest.empty()) {
        const std::size_t cut = rest.find('\n');
        std::string_view line = rest.substr(0, cut);
        if (cut != std::string_view::npos && !line.empty() && line.back() == '\r')
          line.remove_suffix(1);
        out += indent;
        out += line;
        out += '\n';
        if (cut == std::string_view::npos)
          break;
        rest.remove_prefix(cut + 1);
      }
    }
    if (r.name)
      write(out, records, replies, *r.name, depth + 1);
  }
}

Replies index(const std::vector<Annotation> &records) {
  Replies replies;
  replies.written.assign(records.size(), false);
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].in_reply_to && !records[i].state)
      replies.by_parent[*records[i].in_reply_to].push_back(i);
  return replies;
}

} // namespace

void write_replies(std::string &out, const std::vector<Annotation> &records,
                   std::string_view parent, std::size_t depth) {
  Replies replies = index(records);
  write(out, records, replies, parent, depth);
}

} // namespace comment_summary_detail

std::string comment_summary(std::string_view name,
                            const std::vector<folvex_render::inspect::Annotation> &records,
                            std::uint8_t order) {
  using folvex_render::inspect::Annotation;
  struct Top {
    const Annotation *record;
    std::size_t number;
    std::string kind;
  };
  std::vector<Top> tops;
  std::optional<std::uint64_t> page;
  std::size_t number = 0;
  for (const Annotation &r : records) {
    if (r.in_reply_to || r.state)
      continue;
    number = (page == r.page) ? number + 1 : 1;
    page = r.page;
    tops.push_back({&r, number, comment_kind(r)});
  }
  const auto by_optional = [](const std::optional<std::string> &a, const std::optional<std::string> &b) {
    if (!a || !b)
      return !a && b;
    return *a < *b;
  };
  if (order == 1)
    std::stable_sort(tops.begin(), tops.end(), [&](const Top &a, const Top &b) {
      return by_optional(a.record->author, b.record->author);
    });
  else if (order == 2)
    std::stable_sort(tops.begin(), tops.end(), [&](const Top &a, const Top &b) {
      return by_optional(a.record->modified, b.record->modified);
    });
  else if (order >= 3)
    std::stable_sort(tops.begin(), tops.end(), [](const Top &a, const Top &b) { return a.kind < b.kind; });

  std::string out = fmt::format("Summary of Comments on {}\n\n", name);
  if (tops.empty()) {
    out += "This document has no comments.\n";
    return out;
  }
  auto replies = comment_summary_detail::index(records);
  std::optional<std::uint64_t> last_page;
  for (const Top &t : tops) {
    const Annotation &r = *t.record;
    if (order == 0 && last_page != r.page)
      out += fmt::format("Page: {}\n", r.page + 1);
    last_page = r.page;
    out += fmt::format("Number: {}\n  Author: {}  Subject: {}", t.number, r.author.value_or(""), t.kind);
    if (order != 0)
      out += fmt::format("  Page: {}", r.page + 1);
    out += fmt::format("  Date: {}\n", r.modified.value_or(""));
    if (r.contents && !r.contents->empty())
      out += *r.contents + "\n";
    if (r.name)
      comment_summary_detail::write(out, records, replies, *r.name, 0);
    out += "\n";
  }
  return out;
}

} // namespace folvex_engine
