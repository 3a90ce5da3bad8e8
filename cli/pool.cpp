#include "pool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace morvane::cli {
namespace {

// Memory that ran out on the line after those written.
constexpr Trouble kOutOfMemoryOnNextLine{kOutOfMemory, ENOMEM, Label::Line, 1};

// Reads the next block; a line too long for memory is a trouble of its own.
Trouble ReadNext(BlockReader& reader, Block& block)
{
    try {
        if (const int error = reader.Next(block); error != 0) {
            return {kReadError, error};
        }
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryOnNextLine;
    }
    return {};
}

// Writes a block's lines, up to the one that memory ran out on.
Trouble WriteLines(Output& output, const Batch& batch)
{
    if (const int error = output.Write(batch, Label::Line); error != 0) {
        return {kWriteError, error};
    }
    return batch.outOfMemory ? kOutOfMemoryOnNextLine : Trouble{};
}

Trouble ConvertOnThisThread(BlockReader& reader, const Settings& settings, Output& output)
{
    Block block;
    Batch batch;
    for (;;) {
        if (const Trouble trouble = ReadNext(reader, block); trouble.error != 0) {
            return trouble;
        }
        if (block.size == 0) {
            return {};
        }
        batch.Clear(reader.BlockSize());
        ConvertLines(block.Lines(), settings, batch);
        if (const Trouble trouble = WriteLines(output, batch); trouble.error != 0) {
            return trouble;
        }
    }
}

// Each worker reads a block, converts it and writes its results, so that the
// bytes stay in the cache of the core that handles them. Reading passes from
// worker to worker under a lock, and with it the partial line the reader
// carries, so blocks are read one after another and numbered so. Writing
// passes on in the same order: block n's turn comes once block n - 1 is
// written, and the turn after the last block ends the run. Each turn wakes
// only the worker whose turn it is.
class Pipeline {
public:
    Pipeline(BlockReader& reader, const Settings& settings, Output& output, unsigned workers)
        : reader_(reader),
          settings_(settings),
          output_(output),
          workers_(workers),
          turns_(std::make_unique<std::atomic<std::size_t>[]>(workers + std::size_t{1}))
    {
        // More turns than blocks in flight, so no two blocks in flight share one.
        for (std::size_t i = 1; i <= workers; ++i) {
            turns_[i] = kNotYet;
        }
    }

    Trouble Run(const std::function<void()>& stopReading)
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers_);
        // A thread that cannot start (its stack takes memory too) leaves fewer
        // workers; without one, this thread does it all, as nothing has been
        // read yet.
        try {
            for (unsigned i = 0; i < workers_; ++i) {
                threads.emplace_back([this] { Work(); });
            }
        } catch (const std::system_error&) {
        }
        if (threads.empty()) {
            return ConvertOnThisThread(reader_, settings_, output_);
        }
        finished_.wait(false);
        // A worker may be waiting for input that is not coming.
        if (stopped_ && stopReading) {
            stopReading();
        }
        threads.clear(); // joins them
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return writeTrouble_.error != 0 ? writeTrouble_ : readTrouble_;
    }

private:
    // What a turn holds before its first block, and once the run stops.
    static constexpr std::size_t kNotYet = SIZE_MAX - 1;
    static constexpr std::size_t kStopped = SIZE_MAX;

    BlockReader& reader_;
    const Settings& settings_;
    Output& output_;
    unsigned workers_;

    std::mutex reading_;      // held by the worker that reads, over what follows
    std::size_t read_ = 0;    // blocks read
    bool inputEnded_ = false; // read_ is final
    Trouble readTrouble_;     // told once the blocks before it are written

    std::unique_ptr<std::atomic<std::size_t>[]> turns_; // turns_[n % size] == n: block n's turn
    std::atomic<bool> stopped_{false};                  // a write failed: every thread ends
    std::atomic<bool> finished_{false};                 // for Run
    Trouble writeTrouble_;                              // of the worker that stopped
    std::mutex failureMutex_;
    std::exception_ptr failure_; // what a worker threw, thrown on by Run

    std::atomic<std::size_t>& TurnOf(std::size_t number)
    {
        return turns_[number % (workers_ + std::size_t{1})];
    }

    void Work()
    {
        try {
            Block block;
            Batch batch;
            for (;;) {
                bool last = false;
                const std::optional<std::size_t> number = ReadBlock(block, last);
                if (!number) {
                    return;
                }
                if (last) {
                    // Past the last block: the run ends once the blocks are written.
                    if (WaitForTurn(*number)) {
                        Finish();
                    }
                    return;
                }
                batch.Clear(reader_.BlockSize());
                ConvertLines(block.Lines(), settings_, batch);
                if (!WaitForTurn(*number)) {
                    return;
                }
                if (const Trouble trouble = WriteLines(output_, batch); trouble.error != 0) {
                    writeTrouble_ = trouble;
                    Stop();
                    return;
                }
                PassTurn(*number);
            }
        } catch (...) {
            {
                const std::scoped_lock lock(failureMutex_);
                if (!failure_) {
                    failure_ = std::current_exception();
                }
            }
            Stop();
        }
    }

    // Reads the next block into `block` and returns its number; at the end of
    // input, or when a read fails, the number of blocks with `last` set, to
    // the one worker that finds it; nothing after that, or once stopped.
    std::optional<std::size_t> ReadBlock(Block& block, bool& last)
    {
        const std::scoped_lock reading(reading_);
        if (stopped_ || inputEnded_) {
            return {};
        }
        const Trouble trouble = ReadNext(reader_, block);
        if (trouble.error != 0 || block.size == 0) {
            readTrouble_ = trouble;
            inputEnded_ = true;
            last = true;
            return read_;
        }
        return read_++;
    }

    // Waits until block `number` may be written; false once stopped.
    bool WaitForTurn(std::size_t number)
    {
        std::atomic<std::size_t>& turn = TurnOf(number);
        for (;;) {
            const std::size_t now = turn.load();
            if (now == number) {
                return true;
            }
            if (now == kStopped) {
                return false;
            }
            turn.wait(now);
        }
    }

    // Gives the turn to the block after `number`, unless the run stopped.
    void PassTurn(std::size_t number)
    {
        std::atomic<std::size_t>& next = TurnOf(number + 1);
        std::size_t now = next.load();
        while (now != kStopped && !next.compare_exchange_weak(now, number + 1)) {}
        next.notify_one();
    }

    void Finish()
    {
        finished_ = true;
        finished_.notify_one();
    }

    // Ends every thread at its next step.
    void Stop()
    {
        stopped_ = true;
        for (std::size_t i = 0; i <= workers_; ++i) {
            turns_[i] = kStopped;
            turns_[i].notify_all();
        }
        Finish();
    }
};

} // namespace

std::size_t BlocksInFlight(unsigned jobs)
{
    // 64 blocks of input and their results stay within 32 MiB.
    return std::min<std::size_t>(jobs, 64);
}

Trouble ConvertLinesOf(BlockReader& reader, const Settings& settings, unsigned jobs, Output& output,
                       const std::function<void()>& stopReading)
{
    if (jobs <= 1) {
        return ConvertOnThisThread(reader, settings, output);
    }
    Pipeline pipeline(reader, settings, output, static_cast<unsigned>(BlocksInFlight(jobs)));
    return pipeline.Run(stopReading);
}

} // namespace morvane::cli
