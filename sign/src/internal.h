#pragma once
// What the signature library's sources share and nobody else sees.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// Binds var to the value of expr, an expected, or returns its error from the calling function.
#define SIGN_TRY(var, expr)                                                                        \
  auto var = (expr);                                                                               \
  if (!var)                                                                                        \
  return std::unexpected(std::move(var.error()))

namespace folvex_sign::detail {

// Appends a verification note once.
inline void add_note(std::vector<std::string> &notes, std::string_view note) {
  if (std::find(notes.begin(), notes.end(), note) == notes.end())
    notes.emplace_back(note);
}

} // namespace folvex_sign::detail
