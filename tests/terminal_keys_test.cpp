// terminal_keys_test.cpp -- the terminal's input, bytes and escape sequences, turned into key codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "screen/record.h"
#include "screen/terminal/keys.h"
#include "screen/terminal/tty_posix.h"

using namespace screen;

TEST(TerminalKeysTest, BytesAndSequencesBecomeKeys) {
    struct Case {
        std::string bytes;
        std::vector<uint16_t> keys;  // after a flush
    };
    const Case cases[] = {
        {"+-", {43, 45}},
        {"\r", {13}},
        {"\n", {13}},
        {"\x1b", {27}},
        {"\x7f", {8}},
        {"\x1b[A", {kExtended | 72}},
        {"\x1bOP", {kExtended | 59}},
        {"\x1b[21~", {}},  // F10 gives nothing
        {"\x1b[5~x", {kExtended | 73, 'x'}},
        {"\xc3\xa4", {132}},
        {"\x1bx", {}},  // Alt+x
        {"\xff\xfe", {}},
        {"\xe4\r+", {13, 43}},  // a Latin-1 byte does not swallow what follows
        {"\xc3\x1b[A", {kExtended | 72}},
    };
    for (const Case& c : cases) {
        TerminalKeys parser;
        std::vector<uint16_t> keys;
        parser.feed(c.bytes.data(), c.bytes.size(), keys);
        parser.flush(keys);
        EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.bytes);
    }
}

TEST(TerminalKeysTest, ASequenceSplitAcrossReadsIsStillOneKey) {
    TerminalKeys parser;
    std::vector<uint16_t> keys;
    parser.feed("\x1b", 1, keys);
    EXPECT_TRUE(parser.pending());
    parser.feed("[B", 2, keys);
    EXPECT_EQ(keys, std::vector<uint16_t>{kExtended | 80});
}

namespace {

// What the terminal's reader takes from a pipe that carries `bytes`, read to its end.
std::vector<uint16_t> keys_from_pipe(const std::string& bytes, bool close_input) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    if (write(ends[1], bytes.data(), bytes.size()) != ssize_t(bytes.size())) throw std::runtime_error("write");
    if (close_input) close(ends[1]);
    TerminalKeys parser;
    std::vector<uint16_t> keys;
    // Each read waits at most 1 ms; with the input left open the reads go on until the pipe is
    // drained and nothing more comes.
    for (int reads = 0; reads < 10; ++reads) {
        std::string got;
        const bool open = read_input(ends[0], 1, got);
        parser.take(got, open, keys);
        if (!open) break;
    }
    close(ends[0]);
    if (!close_input) close(ends[1]);
    return keys;
}

}  // namespace

TEST(TerminalKeysTest, AnEscapeTypedLastBeforeTheInputEndsIsAKey) {
    struct Case {
        const char* name;
        std::string bytes;
        bool close_input;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {"Escape, then the input ends", "+\x1b", true, {43, 27}},
        {"Escape, and the input stays open", "+\x1b", false, {43, 27}},
        {"an unfinished sequence at the end is no key", "\x1b[", true, {}},
        {"a whole sequence, then the end", "\x1b[A", true, {kExtended | 72}},
        {"nothing at all", "", true, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_from_pipe(c.bytes, c.close_input), c.keys) << c.name;
}

TEST(TerminalKeysTest, TheReaderSaysWhenTheInputHasEnded) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string bytes;
    EXPECT_TRUE(read_input(ends[0], 0, bytes)) << "open and quiet";
    close(ends[1]);
    EXPECT_FALSE(read_input(ends[0], 0, bytes)) << "closed";
    close(ends[0]);
    const int null_input = open("/dev/null", O_RDONLY);
    EXPECT_FALSE(read_input(null_input, 0, bytes)) << "/dev/null";
    close(null_input);
    EXPECT_TRUE(bytes.empty());
}
