#pragma once
// Appending operator text (numbers through the one number writer, separated by single spaces)
// and reading numbers.
#include <cctype>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/annot/basics.h"

namespace folvex_annot::detail {

// An integer (converted) or a real; none for anything else.
inline std::optional<double> number_of(const folvex_cos::object::Object &o) {
  if (const auto *i = std::get_if<std::int64_t>(&o.value()))
    return static_cast<double>(*i);
  if (const auto *d = std::get_if<double>(&o.value()))
    return *d;
  return std::nullopt;
}

// The numbers joined by single spaces, then the text.
inline void put(std::string &out, std::initializer_list<double> numbers, std::string_view then) {
  bool first = true;
  for (const double v : numbers) {
    if (!first)
      out.push_back(' ');
    first = false;
    append_n(out, v);
  }
  out.append(then);
}

// The text split at white space.
inline std::vector<std::string_view> tokens(std::string_view all) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < all.size();) {
    while (i < all.size() && std::isspace(static_cast<unsigned char>(all[i])))
      ++i;
    const std::size_t start = i;
    while (i < all.size() && !std::isspace(static_cast<unsigned char>(all[i])))
      ++i;
    if (i > start)
      out.push_back(all.substr(start, i - start));
  }
  return out;
}

} // namespace folvex_annot::detail
