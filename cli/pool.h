// The lines of standard input converted on several threads, written in input order.
#pragma once

#include "converted.h"
#include "line_reader.h"
#include "output.h"
#include "trouble.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace morvane::cli {

/// At most this many blocks are read and not yet written with `jobs` threads converting: two for each
/// thread and two more, so that the threads go on converting while a write waits for a slow reader of the
/// output; memory grows with the jobs, and stays bounded on a machine with many processors:
/// BlocksInFlight(4) -> 10, BlocksInFlight(1024) -> 64.
[[nodiscard]] std::size_t BlocksInFlight(unsigned jobs);

/// Converts the lines `reader` brings and writes each block's results and messages through `output`, in
/// input order. With `jobs` of 1 this thread does everything; otherwise `jobs` threads (as many as can
/// start, at most BlocksInFlight(jobs)) each read a block in turn and convert it, while this thread writes
/// the converted blocks in order. On a failed write, or when memory runs out, every thread stops, and
/// `stopReading` is called to wake a read that waits for input. The output is the same for every `jobs`.
[[nodiscard]] Trouble ConvertLinesOf(BlockReader& reader, const Settings& settings, unsigned jobs,
                                     Output& output, const std::function<void()>& stopReading);

} // namespace morvane::cli
