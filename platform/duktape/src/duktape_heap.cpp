// Creating and dropping heaps, with the allocator that caps their memory, the interrupt check
// that ends a run at its instruction budget or deadline, and the fatal handler that ends the run
// instead of the process.
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "heap_state.h"

// Read by the engine's call path; set from the heap's recursion limit on the thread that creates
// the heap, which is the thread that runs it.
thread_local unsigned long folvex_duk_callstack_limit = 10000;

// The engine's interrupt check, about once per 262,144 instructions. Once it has said stop it
// keeps saying so, so the error it raises cannot be caught and resumed.
bool folvex_duk_exec_timeout(void *udata) {
  using namespace folvex_platform::duktape;
  auto *state = static_cast<HeapState *>(udata);
  if (state->stop != Stop::None)
    return true;
  // The first check comes at the first instruction; every later one a full period after the
  // one before.
  if (state->checked)
    state->instructions += instructions_per_check;
  state->checked = true;
  if (state->instructions > state->instruction_budget) {
    state->stop = Stop::Loops;
    return true;
  }
  if (std::chrono::steady_clock::now() >= state->limits.deadline) {
    state->stop = Stop::Deadline;
    return true;
  }
  return false;
}

// The engine's allocation slow path: once the heap is stopped for memory, allocations fail at
// once instead of running the collector again.
bool folvex_duk_memory_stopped(void *udata) {
  using namespace folvex_platform::duktape;
  const Stop stop = static_cast<HeapState *>(udata)->stop;
  return stop == Stop::Memory || stop == Stop::Fatal;
}

// The regular-expression matcher's own check of the stop and the deadline.
bool folvex_duk_should_stop(void *udata) {
  using namespace folvex_platform::duktape;
  return past_deadline(*static_cast<HeapState *>(udata));
}

// An allocation failed even after collecting garbage: the heap is full.
void folvex_duk_memory_exhausted(void *udata) {
  using namespace folvex_platform::duktape;
  auto *state = static_cast<HeapState *>(udata);
  if (state->stop == Stop::None)
    state->stop = Stop::Memory;
}

namespace folvex_platform::duktape {
namespace {

// Every block carries its size in front, so that the heap's total is known on free and realloc.
constexpr std::size_t block_header = 16;

std::size_t block_size(void *ptr) {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<char *>(ptr) - block_header, sizeof size);
  return size;
}

void *heap_realloc(void *udata, void *ptr, duk_size_t size) {
  auto *state = static_cast<HeapState *>(udata);
  const std::size_t old = ptr ? block_size(ptr) : 0;
  if (ptr && size == 0) {
    state->used -= old;
    std::free(static_cast<char *>(ptr) - block_header);
    return nullptr;
  }
  // Refused, the engine collects garbage and tries again before it gives up.
  if (size > state->limits.memory_limit || state->used - old > state->limits.memory_limit - size)
    return nullptr;
  void *base = ptr ? std::realloc(static_cast<char *>(ptr) - block_header, size + block_header)
                   : std::malloc(size + block_header);
  if (!base)
    return nullptr;
  std::memcpy(base, &size, sizeof size);
  state->used = state->used - old + size;
  return static_cast<char *>(base) + block_header;
}

void *heap_alloc(void *udata, duk_size_t size) { return heap_realloc(udata, nullptr, size); }

void heap_free(void *udata, void *ptr) {
  if (ptr)
    heap_realloc(udata, ptr, 0);
}

// Thrown out of the engine instead of aborting the process; the protected step that was running
// catches it as an error, and the heap's stop tells the run it was an internal failure.
struct FatalStop {};

[[noreturn]] void heap_fatal(void *udata, const char *) {
  static_cast<HeapState *>(udata)->stop = Stop::Fatal;
  throw FatalStop{};
}

} // namespace

HeapState &state_of(duk_context *ctx) {
  duk_memory_functions funcs;
  duk_get_memory_functions(ctx, &funcs);
  return *static_cast<HeapState *>(funcs.udata);
}

std::expected<Heap, std::string> Heap::create(const Limits &limits) {
  auto state = std::make_unique<HeapState>();
  state->limits = limits;
  if (__builtin_mul_overflow(limits.loop_limit, instructions_per_loop, &state->instruction_budget))
    state->instruction_budget = UINT64_MAX;
  state->ctx = duk_create_heap(heap_alloc, heap_realloc, heap_free, state.get(), heap_fatal);
  if (!state->ctx)
    return std::unexpected(std::string("the script engine could not create its heap"));
  folvex_duk_callstack_limit = limits.recursion_limit + host_call_frames;
  return Heap(std::move(state));
}

Heap::Heap(std::unique_ptr<HeapState> state) : state_(std::move(state)) {}
Heap::Heap(Heap &&) noexcept = default;
Heap &Heap::operator=(Heap &&other) noexcept {
  if (this != &other) {
    if (state_ && state_->ctx)
      duk_destroy_heap(state_->ctx);
    state_ = std::move(other.state_);
  }
  return *this;
}

Heap::~Heap() {
  if (state_ && state_->ctx)
    duk_destroy_heap(state_->ctx);
}

Ctx Heap::ctx() const { return Ctx(state_->ctx); }
Stop Heap::stop() const { return state_->stop; }
std::uint64_t Heap::instructions() const { return state_->instructions; }

bool past_deadline(HeapState &state) {
  if (state.stop != Stop::None)
    return true;
  if (std::chrono::steady_clock::now() >= state.limits.deadline) {
    state.stop = Stop::Deadline;
    return true;
  }
  return false;
}

bool past_limits(Ctx &ctx) { return past_deadline(state_of(static_cast<duk_context *>(ctx.raw()))); }

} // namespace folvex_platform::duktape
