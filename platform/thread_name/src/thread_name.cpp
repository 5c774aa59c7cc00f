/*
 * Keeps a name per calling thread, so set and get need no lock.
 */
#include "folvex/platform/thread_name.h"

#include <pthread.h>

namespace folvex_platform::thread_name {
namespace {
thread_local std::string full_name;
} // namespace

void set(std::string_view name) {
  full_name.assign(name);
  // Longer names fail with ERANGE; the copy adds the terminating null.
  std::string system_name(name.substr(0, 15));
  pthread_setname_np(pthread_self(), system_name.c_str());
}

const std::string &get() { return full_name; }

} // namespace folvex_platform::thread_name
