#pragma once
// The state one heap's allocator, interrupt check and fatal handler share.
#include <cstdint>
#include <vector>

#include "duktape.h"
#include "folvex/platform/duktape.h"

namespace folvex_platform::duktape {

// Instructions between two interrupt checks (Duktape's interrupt counter period).
inline constexpr std::uint64_t instructions_per_check = 256 * 1024;
// Instructions charged for one loop iteration, as the engine counts no loops.
inline constexpr std::uint64_t instructions_per_loop = 64;
// Calls the host itself keeps on the call stack besides the script's (the program being run and
// a protected step), so that a recursion limit of n lets the script nest n calls.
inline constexpr unsigned long host_call_frames = 4;

struct HeapState {
  Limits limits;
  std::uint64_t instruction_budget = 0;
  std::uint64_t instructions = 0;
  bool checked = false;  // the interrupt check has run once
  std::size_t used = 0;  // bytes held by the heap's blocks
  Stop stop = Stop::None;
  const void *user_tag = nullptr;
  void *user = nullptr;
  duk_context *ctx = nullptr;
  // The natives of this heap's functions, found by the function's magic number.
  std::vector<Native> natives;
};

HeapState &state_of(duk_context *ctx);
// Whether the heap is stopped, stopping it when its deadline has passed.
bool past_deadline(HeapState &state);

// Duktape's error text for an exhausted call stack and for native recursion.
inline constexpr const char *callstack_text = "callstack limit";
inline constexpr const char *native_stack_text = "C stack depth limit";

} // namespace folvex_platform::duktape
