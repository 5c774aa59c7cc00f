#pragma once
// The optimiser: makes a document in memory smaller by replacing objects with strictly smaller
// ones and detaching what nothing needs. It writes no file: its caller merges identical objects
// and writes the whole file, which leaves out everything detached here.
#include <cstdint>
#include <expected>
#include <optional>

#include "folvex/cos/document.h"
#include "folvex/optimize/options.h"

namespace folvex_optimize {

// Streams with less stored data than this are not worth a Flate pass.
constexpr std::size_t min_flate_stream = 64;

// Images, unused XObject entries, the chosen removals and the Flate pass, in that order. On an
// error the document may be partly changed; the caller drops its copy.
std::expected<OptimizeReport, OptimizeError>
optimize_with_progress(folvex_cos::document::Document &document, const OptimizeOptions &options,
                       const Progress &progress);

// The stream without its leading ASCII85 or ASCIIHex filter, when another filter follows and
// the result takes strictly fewer bytes in the file; none otherwise.
std::optional<folvex_cos::object::Stream>
strip_ascii_wrapper(const folvex_cos::object::Stream &stream);

// Bytes the stream takes in the file: its dictionary as written with /Length set to its stored
// data length, plus that data; none when the sum overflows.
std::optional<std::uint64_t> stored_len(const folvex_cos::object::Stream &stream);

} // namespace folvex_optimize
