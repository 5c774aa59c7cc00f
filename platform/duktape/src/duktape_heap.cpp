// Creating and dropping heaps, with the allocator that caps their memory, the interrupt check
// that ends a run at its instruction budget or deadline, and the fatal handler that ends the run
// instead of the process.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "heap_state.h"
#include "text_codec.h"

// Read by the engine's call path; set from the heap's recursion limit on the thread that creates
// the heap, which is the thread that runs it.
thread_local unsigned long folvex_duk_callstack_limit = 10000;
// Steps of the engine's loops that run no instructions (matching, searching), on this thread.
thread_local unsigned long folvex_duk_ticks = 0;

// The engine's interrupt check, about once per 262,144 instructions and at each entry from C;
// `executed` is what ran since the check before. Once it has said stop it keeps saying so, so
// the error it raises cannot be caught and resumed.
bool folvex_duk_exec_timeout(void *udata, unsigned long executed) {
  using namespace folvex_platform::duktape;
  auto *state = static_cast<HeapState *>(udata);
  if (state->stop != Stop::None)
    return true;
  state->instructions += executed;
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

// The engine's allocation slow path: once the heap is stopped, allocations fail at once instead
// of running the collector again.
bool folvex_duk_memory_stopped(void *udata) {
  using namespace folvex_platform::duktape;
  return static_cast<HeapState *>(udata)->stop != Stop::None;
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

// Every block carries its size in front, so that the heap's total is known on free and realloc,
// and where it came from: the heap's arena, or malloc for large blocks and past the arena's bound.
constexpr std::size_t block_header = 16;
enum class From : std::size_t { Arena, Malloc };

struct Header {
  std::size_t size;
  From from;
};
static_assert(sizeof(Header) <= block_header);

Header header_of(void *ptr) {
  Header h;
  std::memcpy(&h, static_cast<char *>(ptr) - block_header, sizeof h);
  return h;
}

void *with_header(void *base, std::size_t size, From from) {
  const Header h{size, from};
  std::memcpy(base, &h, sizeof h);
  return static_cast<char *>(base) + block_header;
}

void release(HeapState &state, void *ptr, const Header &h) {
  void *base = static_cast<char *>(ptr) - block_header;
  if (h.from == From::Arena)
    state.arena.give(base, h.size + block_header);
  else
    std::free(base);
}

// A new block of `size` bytes, from the arena when it is small and the arena has room.
void *fresh(HeapState &state, std::size_t size) {
  if (size <= Arena::max_small - block_header)
    if (void *base = state.arena.take(size + block_header))
      return with_header(base, size, From::Arena);
  void *base = std::malloc(size + block_header);
  return base ? with_header(base, size, From::Malloc) : nullptr;
}

void *heap_realloc(void *udata, void *ptr, duk_size_t size) {
  auto *state = static_cast<HeapState *>(udata);
  const Header old = ptr ? header_of(ptr) : Header{0, From::Malloc};
  if (ptr && size == 0) {
    state->used -= old.size;
    release(*state, ptr, old);
    return nullptr;
  }
  // Refused, the engine collects garbage and tries again before it gives up.
  if (size > state->limits.memory_limit || state->used - old.size > state->limits.memory_limit - size)
    return nullptr;
  // A built-in that builds strings or lists runs no instructions while it does, however long it
  // takes: its allocations are where the deadline is seen. Refused past it, the allocation fails
  // for good and the next instruction raises the interrupt's error.
  if ((++state->allocations & (allocations_per_check - 1)) == 0 && past_deadline(*state))
    return nullptr;
  void *block = nullptr;
  if (!ptr) {
    block = fresh(*state, size);
  } else if (old.from == From::Arena && Arena::same_block(old.size + block_header, size + block_header)) {
    block = with_header(static_cast<char *>(ptr) - block_header, size, From::Arena);
  } else if (old.from == From::Malloc && size > Arena::max_small - block_header) {
    void *base = std::realloc(static_cast<char *>(ptr) - block_header, size + block_header);
    block = base ? with_header(base, size, From::Malloc) : nullptr;
  } else {
    block = fresh(*state, size);
    if (block) {
      std::memcpy(block, ptr, std::min(old.size, std::size_t{size}));
      release(*state, ptr, old);
    }
  }
  if (!block)
    return nullptr;
  state->used = state->used - old.size + size;
  return block;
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

namespace {

void apply_limits(HeapState &state, const Limits &limits) {
  state.limits = limits;
  if (__builtin_mul_overflow(limits.loop_limit, instructions_per_loop, &state.instruction_budget))
    state.instruction_budget = UINT64_MAX;
  folvex_duk_callstack_limit = limits.recursion_limit + host_call_frames;
}

} // namespace

std::expected<Heap, std::string> Heap::create(const Limits &limits) {
  auto state = std::make_unique<HeapState>();
  state->limits = limits;
  state->ctx = duk_create_heap(heap_alloc, heap_realloc, heap_free, state.get(), heap_fatal);
  if (!state->ctx)
    return std::unexpected(std::string("the script engine could not create its heap"));
  apply_limits(*state, limits);
  return Heap(std::move(state));
}

void Heap::set_limits(const Limits &limits) { apply_limits(*state_, limits); }

namespace {

// A dropped heap runs no more script: the finalizers a script left behind, which the engine runs
// as it destroys the heap, stop at their first instruction instead of running on to the deadline
// after the run has ended.
void destroy(HeapState &state) {
  if (!state.ctx)
    return;
  state.stop = Stop::Deadline;
  duk_destroy_heap(state.ctx);
  state.ctx = nullptr;
}

} // namespace

Heap::Heap(std::unique_ptr<HeapState> state) : state_(std::move(state)) {}
Heap::Heap(Heap &&) noexcept = default;
Heap &Heap::operator=(Heap &&other) noexcept {
  if (this != &other) {
    if (state_)
      destroy(*state_);
    state_ = std::move(other.state_);
  }
  return *this;
}

Heap::~Heap() {
  if (state_)
    destroy(*state_);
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

namespace {

struct Compiling {
  std::string_view source;
  std::string bytecode;
};

void compile_and_dump(Ctx &c, void *data) {
  auto &job = *static_cast<Compiling *>(data);
  duk_context *ctx = static_cast<duk_context *>(c.raw());
  const std::string s = to_engine(job.source);
  duk_push_string(ctx, "script");
  duk_compile_lstring_filename(ctx, 0, s.data(), s.size());
  duk_dump_function(ctx);
  duk_size_t size = 0;
  const void *bytes = duk_get_buffer_data(ctx, -1, &size);
  job.bytecode.assign(static_cast<const char *>(bytes), size);
  duk_pop(ctx);
}

} // namespace

std::expected<std::string, std::string> bytecode_of(std::string_view source) {
  // The heap made for compiling must not change the calling thread's call-stack limit, which a
  // heap of a run on this thread may be using.
  const unsigned long callstack_limit = folvex_duk_callstack_limit;
  std::expected<std::string, std::string> out;
  {
    auto heap = Heap::create(Limits{});
    if (!heap) {
      out = std::unexpected(heap.error());
    } else {
      Compiling job{source, {}};
      Ctx ctx = heap->ctx();
      if (auto failure = ctx.protect(compile_and_dump, &job))
        out = std::unexpected(failure->text);
      else
        out = std::move(job.bytecode);
    }
  }
  folvex_duk_callstack_limit = callstack_limit;
  return out;
}

bool past_limits(Ctx &ctx) { return past_deadline(state_of(static_cast<duk_context *>(ctx.raw()))); }

} // namespace folvex_platform::duktape
