// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target once over each input of the files and folders named,
// without libFuzzer: the seeds and the kept corpus become a regression test of
// the ordinary build and of its sanitizer builds.
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Only some targets set themselves up.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The input that runs, named when a check aborts.
std::string current;

extern "C" void nameInputAndAbort(int) {
    const std::string line = "input: " + current + "\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

}  // namespace

int main(int argc, char* argv[]) {
    namespace fs = std::filesystem;
    // Paths first, as absolute ones: a target may change the working folder.
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path path = fs::absolute(argv[i]);
        if (fs::is_directory(path)) {
            for (const auto& entry : fs::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else if (fs::is_regular_file(path)) {
            files.push_back(path);
        } else {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::uint8_t>> inputs;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (in) inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.is_open() || in.bad()) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 2;
        }
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::signal(SIGABRT, nameInputAndAbort);
    for (std::size_t i = 0; i < files.size(); ++i) {
        current = files[i].string();
        LLVMFuzzerTestOneInput(inputs[i].data(), inputs[i].size());
    }
    std::printf("%zu inputs ran without a failed check\n", files.size());
    return files.empty() ? 2 : 0;
}
