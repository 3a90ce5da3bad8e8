#include "pool.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sys/mman.h>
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

// Address space reserved, and never touched, until it goes out of scope: it counts against a limit on the
// address space as memory does.
class HeldAddressSpace {
public:
    explicit HeldAddressSpace(std::size_t bytes)
        : bytes_(bytes),
          at_(mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
    {
    }
    ~HeldAddressSpace()
    {
        if (Held()) {
            munmap(at_, bytes_);
        }
    }
    HeldAddressSpace(const HeldAddressSpace&) = delete;
    HeldAddressSpace& operator=(const HeldAddressSpace&) = delete;

    [[nodiscard]] bool Held() const { return at_ != MAP_FAILED; }

private:
    std::size_t bytes_;
    void* at_;
};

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
        ConvertLines(block.Padded(), settings, batch);
        if (const Trouble trouble = WriteLines(output, batch); trouble.error != 0) {
            return trouble;
        }
    }
}

// Blocks pass through a ring of slots: a worker reads block n into slot n and
// converts it there, and the writer (the thread that runs the pipeline) writes
// the slots in order and frees each for block n + the ring's size. Reading
// passes from worker to worker under a lock, and with it the partial line the
// reader carries, so blocks are read one after another and numbered so. No
// worker waits for a write: while the writer is blocked on a slow reader of
// the output, the workers go on converting into the free slots, and wait only
// once the ring is full, which bounds the memory.
class Pipeline {
public:
    Pipeline(BlockReader& reader, const Settings& settings, Output& output, unsigned jobs)
        : reader_(reader),
          settings_(settings),
          output_(output),
          slots_(BlocksInFlight(jobs)),
          workers_(std::min<std::size_t>(jobs, slots_.size()))
    {
    }

    Trouble Run(const std::function<void()>& stopReading)
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers_);
        // A thread that cannot start (its stack and its state take memory too)
        // leaves fewer workers; without one, this thread does it all, as
        // nothing has been read yet. Where the address space is limited, the
        // stacks could take all of it: so the room that the blocks in flight
        // need (each block, and its results up to twice its size) is held
        // while the threads start, and the workers begin once it is given back.
        try {
            const HeldAddressSpace held(slots_.size() * 3 * reader_.BlockSize());
            for (std::size_t i = 0; held.Held() && i < workers_; ++i) {
                threads.emplace_back([this] { Work(); });
            }
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
        if (threads.empty()) {
            return ConvertOnThisThread(reader_, settings_, output_);
        }
        {
            const std::scoped_lock state(state_);
            started_ = true;
        }
        roomFreed_.notify_all();
        Trouble writeTrouble;
        try {
            writeTrouble = WriteInOrder();
        } catch (...) {
            // Memory that ran out for the messages: the workers stop before they are joined.
            StopOnFailure();
        }
        // A worker may be waiting for input that is not coming.
        if (Stopped() && stopReading) {
            stopReading();
        }
        threads.clear(); // joins them
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return writeTrouble.error != 0 ? writeTrouble : readTrouble_;
    }

private:
    struct Slot {
        Block block;
        Batch batch;
        bool converted = false; // the writer's to write
    };

    BlockReader& reader_;
    const Settings& settings_;
    Output& output_;
    std::vector<Slot> slots_;
    std::size_t workers_;

    std::mutex reading_;   // held by the worker that reads, over what it reads
    std::size_t read_ = 0; // blocks read

    std::mutex state_;                  // over what follows
    std::condition_variable roomFreed_; // for the worker that waits to read
    std::condition_variable converted_; // for the writer
    std::size_t written_ = 0;           // blocks written
    std::size_t blocks_ = 0;            // the number of blocks, once the input ended
    bool inputEnded_ = false;
    bool started_ = false;       // every worker that could start has
    bool stopped_ = false;       // every thread ends
    Trouble readTrouble_;        // told once the blocks before it are written
    std::exception_ptr failure_; // what a thread threw, thrown on by Run

    Slot& SlotOf(std::size_t number) { return slots_[number % slots_.size()]; }

    bool Stopped()
    {
        const std::scoped_lock lock(state_);
        return stopped_;
    }

    void Work()
    {
        try {
            for (;;) {
                std::unique_lock reading(reading_);
                const std::size_t number = read_;
                {
                    std::unique_lock state(state_);
                    roomFreed_.wait(state, [&] {
                        return stopped_ || inputEnded_ || (started_ && number - written_ < slots_.size());
                    });
                    if (stopped_ || inputEnded_) {
                        return;
                    }
                }
                // The slot is this worker's alone until it says it is converted.
                Slot& slot = SlotOf(number);
                const Trouble trouble = ReadNext(reader_, slot.block);
                if (trouble.error != 0 || slot.block.size == 0) {
                    const std::scoped_lock state(state_);
                    readTrouble_ = trouble;
                    blocks_ = number;
                    inputEnded_ = true;
                    roomFreed_.notify_all();
                    converted_.notify_one();
                    return;
                }
                ++read_;
                reading.unlock();
                slot.batch.Clear(reader_.BlockSize());
                ConvertLines(slot.block.Padded(), settings_, slot.batch);
                const std::scoped_lock state(state_);
                slot.converted = true;
                if (number == written_) {
                    converted_.notify_one();
                }
            }
        } catch (...) {
            StopOnFailure();
        }
    }

    // Writes the blocks in order until the last is written or the run stops.
    Trouble WriteInOrder()
    {
        std::unique_lock state(state_);
        for (;;) {
            converted_.wait(state, [this] {
                return stopped_ || SlotOf(written_).converted || (inputEnded_ && written_ == blocks_);
            });
            if (stopped_ || !SlotOf(written_).converted) {
                return {};
            }
            Slot& slot = SlotOf(written_);
            state.unlock();
            const Trouble trouble = WriteLines(output_, slot.batch);
            state.lock();
            slot.converted = false;
            ++written_;
            if (trouble.error != 0) {
                StopLocked();
                return trouble;
            }
            roomFreed_.notify_one();
        }
    }

    // Keeps what the calling thread threw, unless another thread's came first, for Run to throw on, and ends
    // every thread.
    void StopOnFailure()
    {
        const std::scoped_lock state(state_);
        if (!failure_) {
            failure_ = std::current_exception();
        }
        StopLocked();
    }

    // Ends every thread at its next step; state_ is held.
    void StopLocked()
    {
        stopped_ = true;
        roomFreed_.notify_all();
        converted_.notify_all();
    }
};

} // namespace

std::size_t BlocksInFlight(unsigned jobs)
{
    // 64 blocks of input and their results stay within 32 MiB.
    return std::min<std::size_t>(2 * std::size_t{jobs} + 2, 64);
}

Trouble ConvertLinesOf(BlockReader& reader, const Settings& settings, unsigned jobs, Output& output,
                       const std::function<void()>& stopReading)
{
    if (jobs <= 1) {
        return ConvertOnThisThread(reader, settings, output);
    }
    Pipeline pipeline(reader, settings, output, jobs);
    return pipeline.Run(stopReading);
}

} // namespace morvane::cli
