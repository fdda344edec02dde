// files.h -- the small files the tests look at: read whole, written whole, and listed.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

// A new, empty folder of its own under `base`, named after the game, for a test's files.
inline std::filesystem::path new_temp_folder(
    const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    // As mkdtemp does, on every system: a name nobody has taken, for the owner alone.
    static std::mt19937_64 names{std::random_device{}()};
    for (int tries = 0; tries < 100; ++tries) {
        char suffix[7];
        for (char& c : suffix) c = "abcdefghijklmnopqrstuvwxyz0123456789"[names() % 36];
        suffix[6] = '\0';
        const std::filesystem::path dir = base / (std::string("morvaltrek-test-") + suffix);
        if (std::filesystem::create_directory(dir)) {
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
            return dir.string();
        }
    }
    throw std::runtime_error("no new folder in " + base.string());
}

// The file's bytes; empty when it can't be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder, hidden ones included, sorted and joined by blanks.
inline std::string names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += ' ';
        out += n;
    }
    return out;
}
