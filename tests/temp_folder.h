// temp_folder.h -- runs a test inside a fresh, empty working folder (the high-score file's home).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

class TempFolder {
public:
    TempFolder() {
        previous_ = std::filesystem::current_path();
        std::string dir = (std::filesystem::temp_directory_path() / "morvaltrek-test-XXXXXX").string();
        if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
        path_ = dir;
        std::filesystem::current_path(path_);
    }
    ~TempFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

    static void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    // The names in the folder, sorted.
    std::string listing() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) names.insert(entry.path().filename());
        std::string out;
        for (const std::string& n : names) {
            if (!out.empty()) out += ' ';
            out += n;
        }
        return out;
    }

private:
    std::filesystem::path previous_, path_;
};
