// temp_folder.h -- runs a test inside a fresh, empty working folder (the high-score file's home).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "files.h"

class TempFolder {
public:
    explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        previous_ = std::filesystem::current_path();
        path_ = new_temp_folder(base);
        std::filesystem::current_path(path_);
    }
    ~TempFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

    // A folder in memory where the system has one, else the usual one: for tests that make many
    // files and care for the order of writes, not for their way to the disk.
    static std::filesystem::path memory_base() {
        std::error_code error;
        if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }

    static void write(const std::string& name, const std::string& bytes) { write_file(name, bytes); }
    static std::string read(const std::string& name) { return read_file(name); }
    // The names in the folder, sorted.
    std::string listing() const { return names_in(path_); }
    static std::string listing_of(const std::filesystem::path& folder) { return names_in(folder); }

private:
    std::filesystem::path previous_, path_;
};
