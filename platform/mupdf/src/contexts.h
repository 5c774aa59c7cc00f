#pragma once
// MuPDF contexts shared by the adapter's sources: silenced output, process-wide base contexts
// with their locks, and per-thread clones.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <pthread.h>

#include <array>
#include <memory>

namespace folvex_platform::mupdf::detail {

inline void silent(void*, const char*) {}

// Nothing MuPDF would print reaches standard error.
inline void silence(fz_context* ctx) {
  if (!ctx) return;
  fz_set_error_callback(ctx, silent, nullptr);
  fz_set_warning_callback(ctx, silent, nullptr);
}

struct ContextDrop {
  void operator()(fz_context* ctx) const { fz_drop_context(ctx); }
};
using ContextPtr = std::unique_ptr<fz_context, ContextDrop>;

// The interpreter's locks, shared by every thread that uses it. Each guards a few instructions
// (a reference count, one allocation) taken very often by every thread: a waiter spins a
// little before it sleeps, so that interpreting threads do not queue through the scheduler.
class SpinningLocks {
 public:
  SpinningLocks() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
    for (auto& m : locks_) pthread_mutex_init(&m, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~SpinningLocks() {
    for (auto& m : locks_) pthread_mutex_destroy(&m);
  }
  SpinningLocks(const SpinningLocks&) = delete;
  SpinningLocks& operator=(const SpinningLocks&) = delete;
  void lock(int n) { pthread_mutex_lock(&locks_[static_cast<std::size_t>(n)]); }
  void unlock(int n) { pthread_mutex_unlock(&locks_[static_cast<std::size_t>(n)]); }

 private:
  std::array<pthread_mutex_t, FZ_LOCK_MAX> locks_;
};

// A base context that lives for the whole process: contexts cloned from it on threads that
// outlive their users keep using its store and locks.
struct BaseContext {
  SpinningLocks locks;
  fz_locks_context lock_funcs{};
  fz_alloc_context alloc{};
  fz_context* ctx = nullptr;
};

inline void lock_base(void* user, int lock) { static_cast<BaseContext*>(user)->locks.lock(lock); }
inline void unlock_base(void* user, int lock) {
  static_cast<BaseContext*>(user)->locks.unlock(lock);
}

// Makes base.ctx with base's locks and, when given, an allocator of its own.
inline void start_base(BaseContext& base, const fz_alloc_context* alloc) {
  base.lock_funcs.user = &base;
  base.lock_funcs.lock = lock_base;
  base.lock_funcs.unlock = unlock_base;
  if (alloc) base.alloc = *alloc;
  base.ctx = fz_new_context(alloc ? &base.alloc : nullptr, &base.lock_funcs, FZ_STORE_DEFAULT);
  silence(base.ctx);
}

// Drops a document whose context shares its store with other threads' contexts (a clone of a
// base). The interpreter frees a document's objects before it takes the document's items (fonts,
// images, … keyed by its objects) out of the shared store, and a look-up on another thread
// meanwhile compares its key with theirs, which reads the freed cross-reference table: a page
// drawn while another document's parse was dropped crashed so. The items go first.
inline void drop_shared(fz_context* ctx, pdf_document* doc) {
  if (!doc) return;
  fz_try(ctx) pdf_empty_store(ctx, doc);
  fz_catch(ctx) {}  // the document's own drop empties the store again
  pdf_drop_document(ctx, doc);
}
inline void drop_shared(fz_context* ctx, fz_document* doc) {
  if (!doc) return;
  if (pdf_document* pdf = pdf_specifics(ctx, doc)) {
    drop_shared(ctx, pdf);
    return;
  }
  fz_drop_document(ctx, doc);
}

// A silenced clone of a base context for the calling thread (null when there is no base).
inline ContextPtr clone_for_thread(fz_context* base) {
  fz_context* ctx = base ? fz_clone_context(base) : nullptr;
  silence(ctx);
  return ContextPtr(ctx);
}

}  // namespace folvex_platform::mupdf::detail
