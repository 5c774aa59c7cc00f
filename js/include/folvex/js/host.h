#pragma once
// The per-run host state that the script objects read and change, and the value conversions and
// host lookup every script host shares.
#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/js/run.h"
#include "folvex/platform/duktape.h"

namespace folvex_js {

using Ctx = folvex_platform::duktape::Ctx;

// A run's copies of the snapshot and what its scripts recorded.
struct Host {
  std::vector<FieldState> fields;
  std::set<std::size_t> changed;  // positions in fields that a script wrote
  std::vector<std::string> alerts;
  std::vector<std::string> console;
  std::vector<Request> requests;
  std::string file_name;
  std::vector<std::pair<std::string, std::string>> info;
  std::uint64_t page_count = 0;
  std::uint64_t page = 0;
  std::size_t output_bytes = 0;  // texts copied out of the scripts so far

  // Bytes the scripts may still have copied.
  std::size_t output_left() const { return max_output_bytes - output_bytes; }
  // Counts bytes about to be recorded; throws the output error when they would pass the limit.
  void charge(Ctx &ctx, std::size_t bytes);
};

// Puts the host where the run's natives find it (the heap's data, tagged with the host type).
void attach_host(Ctx &ctx, Host *host);
// The run's host; throws "the script host is not set up" when it has none.
Host &host(Ctx &ctx);
// Throws a script type error with the message.
[[noreturn]] void error(Ctx &ctx, std::string_view message);

// The value's text: null and undefined give the empty text, anything else ToString.
std::string text(Ctx &ctx, int index);
// An array's texts (its length at most max_list_length), none for null or undefined, else one.
// The texts together may hold at most byte_limit bytes, else the output error is thrown.
std::vector<std::string> strings(Ctx &ctx, int index, std::size_t byte_limit);
// An object's member text (not for arrays or functions), else the value's own text.
std::string message(Ctx &ctx, int index, std::string_view member);
// The position of the field with that full name; throws "no field named {}".
std::size_t field_index(Ctx &ctx, std::string_view name);
// A copy of that field's current state.
FieldState read(Ctx &ctx, std::string_view name);

// Longest array the list conversion takes.
inline constexpr std::size_t max_list_length = 1'048'576;

// A limit's seconds to one decimal ("3.0").
std::string seconds_text(std::chrono::milliseconds budget);
// The outcome's error for a failed protected step; `budget` is the time a deadline names.
std::string failure_text(const folvex_platform::duktape::Failure &failure,
                         std::chrono::milliseconds budget);

// Throws the error of a run whose copied texts would pass max_output_bytes.
[[noreturn]] void output_error(Ctx &ctx);

} // namespace folvex_js
