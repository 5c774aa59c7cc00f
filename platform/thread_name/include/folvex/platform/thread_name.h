#pragma once
// Thread names for the log. The system keeps 15 characters of a name; the full name stays in a
// per-thread value that the logger prints.
#include <string>
#include <string_view>

namespace folvex_platform::thread_name {

// Names the calling thread: the full name for the log, its first 15 bytes for the system.
void set(std::string_view name);

// The calling thread's full name, or empty when it was never named.
const std::string &get();

} // namespace folvex_platform::thread_name
