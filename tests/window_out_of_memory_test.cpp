// An activation that cannot get memory, under a limit on the address space.

#include "window_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address space the process has mapped, in bytes; read without
// allocating, as it is read under a memory limit.
std::size_t MappedBytes()
{
    std::array<char, 128> statm{};
    const int file = open("/proc/self/statm", O_RDONLY);
    if (file == -1) {
        return 0;
    }
    const ssize_t read = ::read(file, statm.data(), statm.size() - 1);
    close(file);
    if (read <= 0) {
        return 0;
    }
    return std::strtoull(statm.data(), nullptr, 10) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// One allocation of `bytes`, or null; made through a volatile so that it
// cannot be left out.
void* Allocate(std::size_t bytes)
{
    void* volatile allocated = std::malloc(bytes);
    return allocated;
}

// While it lives, the process can map only `room` bytes beyond what it has
// mapped now, and the allocator keeps no free piece of `piece` bytes or more
// from before (it would hand one out within the limit): a piece past the room
// cannot be had, as on a machine out of memory.
class MemoryLimit {
public:
    MemoryLimit(std::size_t room, std::size_t piece)
    {
        if (getrlimit(RLIMIT_AS, &saved_) != 0) {
            return;
        }
        held_.reserve(4096);
        malloc_trim(0);
        rlimit limit = saved_;
        limit.rlim_cur = MappedBytes();
        if (limit.rlim_cur == 0 || limit.rlim_cur > saved_.rlim_max || setrlimit(RLIMIT_AS, &limit) != 0) {
            return;
        }
        set_ = true;
        // Nothing more can be mapped, so each piece had comes from what the
        // allocator keeps; it is held until the limit ends.
        while (held_.size() < held_.capacity()) {
            void* const block = Allocate(piece);
            if (block == nullptr) {
                break;
            }
            held_.push_back(block);
        }
        limit.rlim_cur = std::min<rlim_t>(MappedBytes() + room, saved_.rlim_max);
        setrlimit(RLIMIT_AS, &limit);
    }
    ~MemoryLimit()
    {
        if (set_) {
            setrlimit(RLIMIT_AS, &saved_);
        }
        for (void* block : held_) {
            std::free(block);
        }
    }
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;

    [[nodiscard]] bool set() const { return set_; }

private:
    rlimit saved_{};
    bool set_ = false;
    std::vector<void*> held_;
};

// How many blocks of `bytes` can be allocated at once, up to `most`.
int Allocatable(std::size_t bytes, int most)
{
    std::vector<void*> blocks;
    while (static_cast<int>(blocks.size()) < most) {
        void* const block = Allocate(bytes);
        if (block == nullptr) {
            break;
        }
        blocks.push_back(block);
    }
    for (void* block : blocks) {
        std::free(block);
    }
    return static_cast<int>(blocks.size());
}

} // namespace

class OutOfMemoryTest : public WindowFixture {
    Q_OBJECT

private slots:
    // A conversion that cannot get memory leaves both boxes as they were and
    // says so; once memory is back, the window converts again. Rows differ
    // in how many copies of the input fit in the memory left, so that the
    // click runs out at different steps (a conversion needs four or more:
    // the input, the core's result, the text for the box and the box's own).
    void outOfMemory_data()
    {
        QTest::addColumn<bool>("newMode");
        QTest::addColumn<int>("copies");
        for (const int copies : {0, 1, 2}) {
            QTest::addRow("newMode-room-for-%d", copies) << true << copies;
            QTest::addRow("trimOnly-room-for-%d", copies) << false << copies;
        }
    }

    void outOfMemory()
    {
        if (kAddressSanitizer) {
            QSKIP("AddressSanitizer maps its own memory: a limit on the address space stops it first");
        }
        QFETCH(bool, newMode);
        QFETCH(int, copies);
        c.newMode->setChecked(newMode);
        c.text1->setPlainText("page?a=1&b=");
        c.trim->click();
        const QString earlier = Held(c.text2);
        const QString earlierStatus = c.status->text();
        QVERIFY(!earlier.isEmpty());

        // Nothing is dropped, so the result is as long as the input.
        QString input = "https://example.com/p?";
        const qsizetype length = 4'000'000;
        input.reserve(length);
        while (input.size() < length - 4) {
            input += "k=v&";
        }
        input += "z=1";
        c.text1->setPlainText(input);
        const std::size_t copy = static_cast<std::size_t>(length) * sizeof(QChar);
        // Room for what the status line and the descriptions need.
        const std::size_t slack = 2u << 20;
        {
            const MemoryLimit limit(static_cast<std::size_t>(copies) * copy + slack, copy);
            if (!limit.set()) {
                QSKIP("the address space cannot be limited here");
            }
            QCOMPARE(Allocatable(copy, copies + 1), copies);
            c.trim->click();
        }
        const QString sentence = "Not enough memory to convert this address; both boxes are as they were.";
        QCOMPARE(c.status->text(), sentence);
        QCOMPARE(c.status->accessibleDescription(), sentence);
        QVERIFY(c.text2->accessibleDescription().startsWith(sentence));
        QCOMPARE(Held(c.text2), earlier);
        QVERIFY(Held(c.text1) == input);

        c.text1->setPlainText("page?a=1&b=");
        c.trim->click();
        QCOMPARE(Held(c.text2), earlier);
        QCOMPARE(c.status->text(), earlierStatus);
        c.text2->clear();
        QTest::keyClicks(c.text2, "ok");
        QCOMPARE(Held(c.text2), QString("ok"));
    }
};

namespace {
[[maybe_unused]] const bool added = AddSuite<OutOfMemoryTest>();
} // namespace

#include "window_out_of_memory_test.moc"
