#include "inspect/summary_threads.h"

#include <algorithm>

#include <pthread.h>
#include <unistd.h>

namespace folvex_render::detail {

unsigned summary_threads() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (online <= 0)
    return 1;
  return static_cast<unsigned>(std::clamp<long>(online, 1, 8));
}

void name_summary_thread() { pthread_setname_np(pthread_self(), "folvex-summary"); }

} // namespace folvex_render::detail
