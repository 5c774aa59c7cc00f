#pragma once
// Which time check the linked driver asks of a script target (run_watch.h says what each means):
// driver_afl.cpp defines Fuzzing, driver_replay.cpp Replay.

namespace folvex_fuzz {

enum class Watch { Fuzzing, Replay };

extern const Watch driver_watch;

} // namespace folvex_fuzz
