// Finding sensitive text with the matcher of a kind, the kinds' labels, and word lists.
#include "folvex/redact/patterns.h"

#include <unordered_set>

#include "folvex/cos/utf8.h"

namespace folvex_redact::patterns {

std::string_view label(PatternKind kind) {
  switch (kind) {
  case PatternKind::Phone:
    return "Phone Numbers";
  case PatternKind::Email:
    return "Email Addresses";
  case PatternKind::CreditCard:
    return "Credit Cards";
  case PatternKind::Ssn:
    return "Social Security Numbers";
  case PatternKind::Date:
    return "Dates";
  }
  // Reached only for a value that is none of the enumerators; the label is then empty.
  return {};
}

namespace {

Matcher matcher_of(PatternKind kind) {
  switch (kind) {
  case PatternKind::Phone:
    return phone;
  case PatternKind::Email:
    return email;
  case PatternKind::CreditCard:
    return credit_card;
  case PatternKind::Ssn:
    return ssn;
  case PatternKind::Date:
    return date;
  }
  // find takes this null as a kind without a matcher and returns no ranges.
  return nullptr;
}

// The first `count` characters of the UTF-8 text (all of it when shorter).
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  // Steps by whole decoded characters, so the cut falls between them: for "aéb" and a count of 2,
  // pos goes to 1 and then 3.
  for (std::size_t n = 0; n < count && pos < text.size(); ++n)
    pos += folvex_cos::utf8::decode_at(text, pos).length;
  return text.substr(0, pos);
}

} // namespace

// Ranges are half-open, in text order, and never overlap, because the scan resumes just past each
// match. The matcher gets the whole text and a position, not a tail, so that it can check the
// character before.
std::vector<Range> find(PatternKind kind, Text text) {
  std::vector<Range> out;
  const Matcher match = matcher_of(kind);
  if (match == nullptr)
    return out;
  for (std::size_t p = 0; p < text.size();) {
    const auto n = match(text, p);
    if (n && *n >= 1) {
      out.push_back({p, p + *n});
      p += *n;
    } else {
      ++p;
    }
  }
  return out;
}

std::vector<std::string> word_list(std::string_view text) {
  std::vector<std::string> entries;
  // Holds views into the caller's text rather than into entries, whose strings may move as the
  // vector grows.
  std::unordered_set<std::string_view> seen;
  while (!text.empty() && entries.size() < max_word_list_entries) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    // Duplicates are compared after trimming and cutting, so lines that differ only past the limit
    // become one entry.
    line = first_chars(folvex_cos::utf8::trim_white_space(line), max_word_list_entry);
    if (line.empty() || !seen.insert(line).second)
      continue;
    entries.emplace_back(line);
  }
  return entries;
}

} // namespace folvex_redact::patterns
