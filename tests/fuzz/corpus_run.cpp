// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target over every file in the folders or files given: its corpus as an ordinary test
// in every build. A crash or an abort fails the test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv)
{
    std::size_t runs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path given(argv[i]);
        if (std::filesystem::is_directory(given)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(given)) {
                if (!e.is_regular_file()) continue;
                runFile(e.path());
                ++runs;
            }
        } else if (std::filesystem::is_regular_file(given)) {
            runFile(given);
            ++runs;
        } else {
            std::fprintf(stderr, "no corpus at %s\n", argv[i]);
            return 1;
        }
    }
    // The empty input, which no corpus file need hold.
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::printf("%zu inputs read\n", runs + 1);
    return 0;
}
