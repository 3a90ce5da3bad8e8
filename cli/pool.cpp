#include "pool.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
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

// Blocks pass through a ring of slots: the reader fills slot n, a worker
// converts it, and the writer writes it and frees it for block n + the
// ring's size. Sequence numbers only grow, so a slot's number says whose it is.
class Pipeline {
public:
    Pipeline(BlockReader& reader, const Settings& settings, unsigned jobs, Output& output)
        : reader_(reader), settings_(settings), output_(output), slots_(BlocksInFlight(jobs)), jobs_(jobs)
    {
    }

    Trouble Run(const std::function<void()>& stopReading)
    {
        std::vector<std::jthread> threads;
        threads.reserve(jobs_ + 1);
        // A thread that cannot start (its stack takes memory too) leaves fewer
        // workers; without a worker or the reader, this thread does it all, as
        // nothing has been read yet.
        try {
            for (unsigned i = 0; i < jobs_; ++i) {
                threads.emplace_back([this] { Convert(); });
            }
        } catch (const std::system_error&) {
        }
        try {
            if (!threads.empty()) {
                threads.emplace_back([this] { Read(); });
            }
        } catch (const std::system_error&) {
            Stop();
            threads.clear();
        }
        if (threads.empty()) {
            return ConvertOnThisThread(reader_, settings_, output_);
        }
        Trouble trouble;
        try {
            trouble = Write();
        } catch (...) {
            // Every thread ends before the error goes on.
            Stop();
            if (stopReading) {
                stopReading();
            }
            throw;
        }
        if (trouble.error != 0 && stopReading) {
            stopReading();
        }
        threads.clear(); // joins them
        return trouble.error != 0 ? trouble : readTrouble_;
    }

private:
    struct Slot {
        Block input;
        Batch output;
        bool converted = false;
    };

    BlockReader& reader_;
    const Settings& settings_;
    Output& output_;
    std::vector<Slot> slots_;
    unsigned jobs_;

    std::mutex mutex_;
    std::condition_variable roomFreed_;  // for the reader
    std::condition_variable blockRead_;  // for the workers
    std::condition_variable blockReady_; // for the writer
    std::size_t read_ = 0;               // blocks read
    std::size_t taken_ = 0;              // blocks a worker has taken
    std::size_t written_ = 0;            // blocks written
    bool inputEnded_ = false;            // read_ is final
    bool stopped_ = false;               // a write failed
    Trouble readTrouble_;

    Slot& SlotOf(std::size_t number) { return slots_[number % slots_.size()]; }

    void Read()
    {
        for (;;) {
            std::unique_lock lock(mutex_);
            roomFreed_.wait(lock, [this] { return stopped_ || read_ - written_ < slots_.size(); });
            if (stopped_) {
                break;
            }
            Slot& slot = SlotOf(read_);
            lock.unlock();
            // The slot is the reader's alone until read_ counts it.
            const Trouble trouble = ReadNext(reader_, slot.input);
            lock.lock();
            if (trouble.error != 0 || slot.input.size == 0) {
                // Told once the blocks before it are written.
                readTrouble_ = trouble;
                break;
            }
            ++read_;
            blockRead_.notify_one();
        }
        std::scoped_lock lock(mutex_);
        inputEnded_ = true;
        blockRead_.notify_all();
        blockReady_.notify_all();
    }

    void Convert()
    {
        for (;;) {
            std::unique_lock lock(mutex_);
            blockRead_.wait(lock, [this] { return stopped_ || taken_ < read_ || inputEnded_; });
            if (stopped_ || taken_ == read_) {
                return;
            }
            const std::size_t number = taken_++;
            Slot& slot = SlotOf(number);
            lock.unlock();
            slot.output.Clear(reader_.BlockSize());
            ConvertLines(slot.input.Lines(), settings_, slot.output);
            lock.lock();
            slot.converted = true;
            if (number == written_) {
                blockReady_.notify_one();
            }
        }
    }

    Trouble Write()
    {
        for (;;) {
            std::unique_lock lock(mutex_);
            blockReady_.wait(lock, [this] {
                return (written_ < read_ && SlotOf(written_).converted) || (inputEnded_ && written_ == read_);
            });
            if (written_ == read_) {
                return {};
            }
            Slot& slot = SlotOf(written_);
            lock.unlock();
            const Trouble trouble = WriteLines(output_, slot.output);
            lock.lock();
            slot.converted = false;
            ++written_;
            roomFreed_.notify_one();
            if (trouble.error != 0) {
                lock.unlock();
                Stop();
                return trouble;
            }
        }
    }

    // Ends every thread at its next step.
    void Stop()
    {
        std::scoped_lock lock(mutex_);
        stopped_ = true;
        roomFreed_.notify_all();
        blockRead_.notify_all();
    }
};

} // namespace

std::size_t BlocksInFlight(unsigned jobs)
{
    // 64 blocks of input and their results stay within 32 MiB.
    return std::clamp<std::size_t>(2 * std::size_t{jobs} + 2, 4, 64);
}

Trouble ConvertLinesOf(BlockReader& reader, const Settings& settings, unsigned jobs, Output& output,
                       const std::function<void()>& stopReading)
{
    if (jobs <= 1) {
        return ConvertOnThisThread(reader, settings, output);
    }
    Pipeline pipeline(reader, settings, jobs, output);
    return pipeline.Run(stopReading);
}

} // namespace morvane::cli
