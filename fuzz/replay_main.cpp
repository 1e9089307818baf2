// Replays every file of the corpus directories given on the command line through the
// harness once, so the test suite checks the corpus without random runs. The paths are
// made absolute before the first input runs: several harnesses change directory.
// A corpus that cannot be listed, a file that cannot be read, or no input at all fails.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        fs::path dir = fs::absolute(argv[i], ec);
        std::size_t before = files.size();
        if (!ec)
            for (auto& e : fs::directory_iterator(dir, ec))
                if (e.is_regular_file()) files.push_back(e.path());
        if (ec) {
            std::fprintf(stderr, "replay: cannot list %s: %s\n", argv[i], ec.message().c_str());
            return 1;
        }
        std::sort(files.begin() + static_cast<std::ptrdiff_t>(before), files.end());
    }
    if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs (give the corpus directories)\n");
        return 1;
    }
    for (auto& p : files) {
        std::ifstream in(p, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", p.c_str());
            return 1;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
