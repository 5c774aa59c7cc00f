#pragma once
// The thread every script run gets: a name, a 1 GiB stack, a wait with a time limit, and a
// process-wide count of the threads given up on that still run.
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace folvex_js {

// Script threads given up on that may still be running at once, over every kind of script; each
// keeps its stack mapping and heap until its script ends.
inline constexpr std::size_t max_abandoned_threads = 4;

enum class ThreadEnd { Finished, Abandoned, Failed };

// Runs the body on a thread of that name with a stack of script_stack_bytes and waits until it
// returns or the give-up instant passes; a thread still busy then runs on alone and is counted
// until it ends. The thread is a new one, or one parked (as "folvex-parked") after an earlier run
// that ended in time, which holds nothing of that run; one given up on is never used again. Failed: the body threw. The error is the refusal when too many abandoned threads
// still run, or the system's reason when no thread could start.
std::expected<ThreadEnd, std::string> on_script_thread(std::string_view name,
                                                       std::function<void()> body,
                                                       std::chrono::steady_clock::time_point give_up);

// Now plus the duration, or none when that instant lies past the clock's range.
std::optional<std::chrono::steady_clock::time_point> deadline_after(std::chrono::milliseconds d);

// What a body calls when its script is about to run; callable from the body's thread only.
using Notifier = std::function<void()>;
enum class StartedEnd { Finished, Failed, NoStart, Abandoned };

// The same, in two waits: up to start_wait for the body to call its notifier (or end), then up
// to run_limit from that call for it to end. NoStart and Abandoned leave the thread running
// alone, counted as above.
std::expected<StartedEnd, std::string>
on_started_script_thread(std::string_view name, std::function<void(const Notifier &)> body,
                         std::chrono::steady_clock::duration start_wait,
                         std::chrono::milliseconds run_limit);

// Work the body leaves to its thread for after the caller has been told the run ended, such as
// dropping the run's heap or making the next run's: the caller does not wait for it. The thread
// does it before it parks, so a run is never handed to a thread still busy with it. Callable from
// a body only.
void after_reported(std::move_only_function<void()> work);

// How many abandoned script threads still run.
std::size_t abandoned_script_threads();
// Waits until fewer than n abandoned script threads still run.
void wait_for_abandoned_below(std::size_t n);

} // namespace folvex_js
