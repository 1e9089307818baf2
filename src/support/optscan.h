// The item scanner of option files over a file held whole in memory: the items parsed so
// far, parsed on only as far as a lookup needs, and a table of their names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace optscan {

// Zero bytes the caller keeps after the file's last byte (the searches read ahead).
constexpr std::size_t kPadding = 64;

struct Item {
    std::size_t nameAt = 0;
    std::size_t valueStart = 0, valueEnd = 0;  // up to the closing brace
    uint8_t nameLen = 0;
};

// How the file ends after the last item parsed so far.
enum class Tail : uint8_t { Unparsed, Clean, LongName, Unclosed };

struct Index {
    const char* data = nullptr;
    std::size_t size = 0;
    std::vector<Item> items;  // in file order
    std::size_t resume = 0;   // where the next item starts
    Tail tail = Tail::Unparsed;
    char tailName[9] = {};        // the name the fatal message of the tail gives
    std::size_t tailAt = 0;       // where that item's free text starts
    std::vector<uint32_t> table;  // open addressing: item number + 1, 0 free
    std::size_t tabled = 0;       // items entered in the table
    bool searched = false;        // the search for one name went over it once
};

enum class Outcome : uint8_t { Value, None, LongName, Unclosed };

struct Found {
    Outcome outcome = Outcome::None;
    std::size_t valueStart = 0, valueEnd = 0;  // with Value: the value in the file
    char name[9] = {};                         // with LongName and Unclosed
};

// Starts over on data[0, size), which is followed by kPadding zero bytes.
void reset(Index& index, const char* data, std::size_t size);

// What a scan of the file from its first byte finds for name: the first item of that name
// (compared without regard to ASCII case), or the fatal condition met before it, or none.
Found find(Index& index, const char* name);

// The vector code that finds the braces: "avx512" or "avx2" (the widest this processor
// has; VRLDIAG_SIMD=avx2 keeps to AVX2), "sse2" (the x86-64 baseline, VRLDIAG_SIMD=baseline)
// or "scalar" (VRLDIAG_SIMD=scalar, and other processors).
const char* simdPath();

}  // namespace optscan
