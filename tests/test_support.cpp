#include "tests/test_support.h"

#include <fstream>
#include <iterator>
#include <random>

TempDir::TempDir() {
    old = std::filesystem::current_path();
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("talvo-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::current_path(old, ec);
    std::filesystem::remove_all(path, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(path / name); }

Screen::Screen(int mode) : host(mode) {
    toolkit_attach(host);
    video_init();
    video_shadow_query();
    win_init();
}
