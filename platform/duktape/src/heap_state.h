#pragma once
// The state one heap's allocator, interrupt check and fatal handler share.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "duktape.h"
#include "heap_arena.h"
#include "folvex/platform/duktape.h"

namespace folvex_platform::duktape {

// Allocations between two looks at the clock from the allocator (a power of two).
inline constexpr std::uint64_t allocations_per_check = 64;
// Instructions charged for one loop iteration, as the engine counts no loops.
inline constexpr std::uint64_t instructions_per_loop = 64;
// Calls the host itself keeps on the call stack besides the script's (the program being run and
// a protected step), so that a recursion limit of n lets the script nest n calls.
inline constexpr unsigned long host_call_frames = 4;

struct HeapState {
  Limits limits;
  std::uint64_t instruction_budget = 0;
  std::uint64_t instructions = 0;
  std::size_t used = 0;  // bytes held by the heap's blocks
  std::uint64_t allocations = 0;
  Arena arena;           // its small blocks; outlives the engine's heap, as it is destroyed first
  Stop stop = Stop::None;
  const void *user_tag = nullptr;
  void *user = nullptr;
  duk_context *ctx = nullptr;
  // The natives of this heap's functions, and each one's index among them.
  std::vector<Native> natives;
  std::unordered_map<Native, std::uint32_t> native_of;
  // A native function's magic number names one of these: its native (by index) and the text
  // it was built with, so that neither is a property the function object must carry. Functions
  // of the same native and text share an entry; past max_closures entries a text goes on the
  // function object instead.
  struct Closure {
    std::uint32_t native = 0;
    std::uint32_t text = no_text;
  };
  static constexpr std::uint32_t no_text = UINT32_MAX;
  static constexpr std::size_t max_closures = 0x8000;  // the magic number is a signed 16 bits
  // Entries with a text leave room for natives without one, which a text past the table needs.
  static constexpr std::size_t max_text_closures = max_closures - 1024;
  std::vector<Closure> closures;
  std::vector<std::vector<std::uint16_t>> closure_of;  // see closure_entry
  std::vector<std::string> texts;      // as Ctx::captured gives them back
  std::vector<std::string> text_keys;  // as built
  std::unordered_map<std::string, std::uint32_t> text_of;  // by the text as built
  std::uint32_t last_text = no_text;   // the text the last function was built with
  // The stashed values that live on the engine's heap, by key, so that reading one back needs no
  // property lookup; the stash keeps each alive.
  std::vector<std::pair<std::string, void *>> stashed;
};

HeapState &state_of(duk_context *ctx);
// Whether the heap is stopped, stopping it when its deadline has passed.
bool past_deadline(HeapState &state);

// Duktape's error text for an exhausted call stack and for native recursion.
inline constexpr const char *callstack_text = "callstack limit";
inline constexpr const char *native_stack_text = "C stack depth limit";

} // namespace folvex_platform::duktape
