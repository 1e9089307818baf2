// Linked into every libFuzzer program: makes the corpus directories and the path flags
// absolute before libFuzzer reads them. Several harnesses change directory at their
// first input, after which libFuzzer would read (and write) relative paths from there.
#include <cstring>
#include <filesystem>
#include <string>

namespace {

char* keep(const std::string& s) {  // lives as long as the process, as argv does
    char* p = new char[s.size() + 1];
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

std::string absolute(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.string();
}

// -seed_inputs takes a comma-separated list, or @FILE naming a file that holds one.
std::string absoluteList(const std::string& list) {
    if (!list.empty() && list[0] == '@') return "@" + absolute(list.substr(1));
    std::string out;
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t comma = list.find(',', from);
        if (comma == std::string::npos) comma = list.size();
        if (!out.empty()) out += ',';
        out += absolute(list.substr(from, comma - from));
        from = comma + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static const char* const pathFlags[] = {
        "-artifact_prefix=", "-exact_artifact_path=", "-dict=",
        "-features_dir=",    "-merge_control_file=",  "-seed_inputs="};
    char** args = *argv;
    for (int i = 1; i < *argc; ++i) {
        std::string arg = args[i];
        if (arg.empty()) continue;
        if (arg[0] != '-') {
            args[i] = keep(absolute(arg));
            continue;
        }
        for (const char* flag : pathFlags) {
            std::size_t n = std::strlen(flag);
            if (arg.compare(0, n, flag) != 0) continue;
            std::string value = arg.substr(n);
            args[i] = keep(flag + (std::strcmp(flag, "-seed_inputs=") == 0 ? absoluteList(value)
                                                                           : absolute(value)));
        }
    }
    return 0;
}
