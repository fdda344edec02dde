// highscore_fuzz.cpp -- any bytes as the content of the high-score file.
//
// Every input is parsed and compared with a model of the first-line rule. A sample of them is
// also written as a real file and read back through load_high_score, and a sample of those is
// saved over (written only when higher) and read back again; the file work runs in a private
// folder made at start-up.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "check.h"
#include "game/highscore.h"

namespace {

// The rule as the header states it, written out afresh: blanks and tabs skipped, the field up to a
// blank, tab, comma or line end, an optional sign, the digits, and 32-bit limits.
int32_t model_score(std::string_view content) {
    const size_t start = std::min(content.find_first_not_of(" \t"), content.size());
    const size_t end = std::min(content.find_first_of(" \t,\r\n", start), content.size());
    std::string_view field = content.substr(start, end - start);
    bool negative = false;
    if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
        negative = field[0] == '-';
        field.remove_prefix(1);
    }
    int64_t magnitude = 0;
    for (char ch : field) {
        if (ch < '0' || ch > '9') break;
        magnitude = std::min<int64_t>(magnitude * 10 + (ch - '0'), int64_t{1} << 40);
    }
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A line as save_high_score writes it, "-17\r\n", when the content is exactly one such line
// whose number fits: then the parse must give that number.
bool plain_line(std::string_view content, int32_t& value) {
    if (content.size() < 3 || content.substr(content.size() - 2) != "\r\n") return false;
    const std::string_view number = content.substr(0, content.size() - 2);
    const size_t digits = number.size() - (number[0] == '-' ? 1 : 0);
    if (digits < 1 || digits > 10) return false;
    if (number.find_first_not_of("0123456789", number[0] == '-' ? 1 : 0) != std::string_view::npos) return false;
    int64_t wide = 0;
    std::from_chars(number.data(), number.data() + number.size(), wide);
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(wide);
    return true;
}

std::string read_file(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The names in the working folder, but "." and "..".
std::string listing() {
    std::string names;
    if (DIR* dir = opendir(".")) {
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            names += names.empty() ? "" : " ";
            names += name;
        }
        closedir(dir);
    }
    return names;
}

// A small hash of the input picks the sample, so that a saved crash input takes the same path.
uint32_t fnv1a(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

std::string g_folder;
int g_start_folder = -1;

void remove_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

// What the file functions gave, gathered in the private folder; checked after stepping out, so
// that libFuzzer writes a crash input where it was told to and not in there.
struct FileResults {
    int32_t loaded = 0;
    bool saved = false;
    int32_t saved_value = 0, reloaded = 0;
    std::string saved_bytes, names;
};

FileResults run_in_folder(const std::string& content, bool save, int32_t value) {
    FileResults r;
    FUZZ_CHECK(chdir(g_folder.c_str()) == 0);
    std::ofstream("highscore", std::ios::binary | std::ios::trunc) << content;
    r.loaded = game::load_high_score();
    if (save) {
        r.saved = true;
        r.saved_value = value;
        // A save of a score no higher than the stored one says so on standard error: not the
        // fuzzer's business, so the line goes nowhere.
        const int error_out = dup(STDERR_FILENO), nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        FUZZ_CHECK(error_out >= 0 && nowhere >= 0 && dup2(nowhere, STDERR_FILENO) >= 0);
        game::save_high_score(value);
        game::close_high_score_file();
        FUZZ_CHECK(dup2(error_out, STDERR_FILENO) >= 0);
        close(error_out);
        close(nowhere);
        r.reloaded = game::load_high_score();
        r.saved_bytes = read_file("highscore");
        r.names = listing();
    }
    FUZZ_CHECK(fchdir(g_start_folder) == 0);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string folder = (std::filesystem::temp_directory_path() / "morvaltrek-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(folder.data()) != nullptr);
    g_folder = folder;
    g_start_folder = open(".", O_RDONLY | O_DIRECTORY);
    FUZZ_CHECK(g_start_folder >= 0);
    std::atexit(remove_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    const int32_t parsed = game::parse_high_score(content);
    FUZZ_CHECK(parsed == model_score(content));
    if (int32_t line_value; plain_line(content, line_value)) FUZZ_CHECK(parsed == line_value);

    // Files are slow (a save syncs the disk), so only a sample goes through them.
    const uint32_t hash = fnv1a(data, size);
    if (hash % 8 != 0) return 0;
    // The saved value: the parsed score, or by another bit of the hash the first four bytes as
    // they stand, which reach values no short text spells.
    int32_t value = parsed;
    if (size >= 4 && (hash & 0x100)) std::memcpy(&value, data, 4);
    const FileResults r = run_in_folder(content, hash % 64 == 0, value);
    FUZZ_CHECK(r.loaded == parsed);
    if (r.saved) {
        // Only a higher score replaces the record; a lower or equal one leaves the file as it was.
        if (r.saved_value > parsed) {
            FUZZ_CHECK(r.reloaded == r.saved_value);
            FUZZ_CHECK(r.saved_bytes == std::to_string(r.saved_value) + "\r\n");
        } else {
            FUZZ_CHECK(r.reloaded == parsed);
            FUZZ_CHECK(r.saved_bytes == content);
        }
        FUZZ_CHECK(r.names == "highscore");  // the new file of the save is gone
    }
    return 0;
}
