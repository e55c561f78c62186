// A fresh directory for one end-to-end test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

struct WorkDir {
    WorkDir() {
        std::random_device rd;
        // The random number keeps test runs going on at once apart.
        path = std::filesystem::temp_directory_path() / ("talvo-e2e-" + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~WorkDir() {
        std::error_code ec;
        // A failed removal is ignored here; thrown from a destructor, it would end the program.
        std::filesystem::remove_all(path, ec);
    }
    // A copy's destructor would remove the directory the original still uses.
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string.
    std::string read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path path;
};
