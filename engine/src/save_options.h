#pragma once
// What every whole-file write of a session shares: its writer options and the signed test.
#include <chrono>

#include "folvex/cos/writer.h"
#include "folvex/engine/document.h"

namespace folvex_engine::detail {

// Dated at the given time (no date before 1970), the standard identifier seed, object streams.
folvex_cos::writer::WriteOptions save_options_at(std::chrono::system_clock::time_point now);
// The same, dated by the engine's one clock (`dates::clock_secs`): saves and reopenings alike.
folvex_cos::writer::WriteOptions save_options_now();
// Whether any signature of the document is signed: a rewrite would invalidate it.
bool is_signed_record(const Document &record);

} // namespace folvex_engine::detail
