// The write and read loops every file writer uses: short writes, interrupted calls, the end of a file.
#include "FdTransfer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace brivel {
namespace {

// A write call that takes at most 3 bytes, is interrupted every other call, and can be told to fail
// or to accept nothing once `limit` bytes are in.
struct Scripted {
    static inline std::string written;
    static inline int calls = 0;
    static inline std::size_t limit = 1000;
    static inline int failWith = 0;  // errno once the limit is reached; 0: accept nothing instead

    static long Write(int, const void* data, std::size_t size) {
        if (++calls % 2 == 0) {
            errno = EINTR;
            return -1;
        }
        if (written.size() >= limit) {
            if (failWith == 0) return 0;
            errno = failWith;
            return -1;
        }
        const std::size_t n = std::min<std::size_t>({size, 3, limit - written.size()});
        written.append(static_cast<const char*>(data), n);
        return static_cast<long>(n);
    }
    static void Reset(std::size_t newLimit, int error) {
        written.clear();
        calls = 0;
        limit = newLimit;
        failWith = error;
    }
};

TEST(FdTransferTest, WritesEverythingThroughShortAndInterruptedWrites) {
    const std::string text = "eleven bytes and then some more";
    Scripted::Reset(1000, 0);
    EXPECT_TRUE(WriteFully(-1, text.data(), text.size(), &Scripted::Write));
    EXPECT_EQ(Scripted::written, text);
    EXPECT_TRUE(WriteFully(-1, text.data(), 0, &Scripted::Write));  // nothing to write is done at once

    struct Case {
        int error;
        const char* what;
    };
    for (const Case& c : {Case{ENOSPC, "an error"}, Case{0, "a write of nothing"}}) {
        Scripted::Reset(7, c.error);
        EXPECT_FALSE(WriteFully(-1, text.data(), text.size(), &Scripted::Write)) << c.what;
        EXPECT_EQ(Scripted::written, text.substr(0, 7)) << c.what;
    }
}

TEST(FdTransferTest, ReadsUpToTheEndOfTheFile) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Two separate writes: the first read returns only the first, the loop must go on.
    ASSERT_TRUE(WriteFully(pipeEnds[1], "abc", 3));
    ASSERT_TRUE(WriteFully(pipeEnds[1], "defg", 4));
    ::close(pipeEnds[1]);
    std::vector<char> buffer(16, '\0');
    EXPECT_EQ(ReadFully(pipeEnds[0], buffer.data(), buffer.size()), 7);
    EXPECT_EQ(std::string(buffer.data(), 7), "abcdefg");
    EXPECT_EQ(ReadOnce(pipeEnds[0], buffer.data(), buffer.size()), 0);  // the end
    ::close(pipeEnds[0]);
    EXPECT_EQ(ReadFully(pipeEnds[0], buffer.data(), buffer.size()), -1);  // a closed descriptor
    EXPECT_EQ(ReadOnce(-1, buffer.data(), buffer.size()), -1);
}

}  // namespace
}  // namespace brivel
