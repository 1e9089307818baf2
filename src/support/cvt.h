// Structure conversion between packed and unpacked record layouts.
#pragma once
#include <cstdint>

enum : uint16_t { CVT_SWAP = 1, CVT_PACKED = 2, CVT_BLANKFILL = 4 };  // layout format bits
enum : int16_t { CVT_MODE_SWAP = 1, CVT_MODE_BF2TEXT = 2, CVT_MODE_TEXT2BF = 4 };  // mode bits
constexpr uint32_t CVT_TEXT_FLAG = 2;  // field flag (high 16 bits of the type word)
constexpr uint16_t CVT_SUBSTRUCT = 16;

struct CvtField {
    uint32_t type;        // low 16: element type code, high 16: field flags; 0 ends the list
    int16_t count;        // 0: as many as the remaining data holds
    int16_t offset;       // offset in the unpacked record
    const CvtField* sub;  // substructure list for type 16
};

using CvtConverter = void (*)(const uint8_t* src, uint8_t* dst, int16_t* consumed,
                              int16_t* produced, int16_t count, int16_t size, uint32_t type,
                              int16_t mode);

// Sizes, counts and offsets are 16-bit: no record exceeds 32767 bytes. A conversion that
// would read outside the source's bytes, write outside the target, nest substructures more
// than 32 deep, or repeat an unlimited substructure whose element consumes nothing returns 0.
// cvtData, cvtp2u and cvtu2p write at most the record the list describes for the data given:
// the largest offset plus field size of an unpacked target, the sum of the fields of a
// packed one; the target must hold that much. cvtDataIP writes at most capacity bytes back
// and returns the whole result's size, which may be larger.
int16_t cvtData(const void* source, void* target, int16_t size, const CvtField* list,
                uint16_t sourceFormat, uint16_t targetFormat);
int16_t cvtDataIP(void* buffer, int16_t size, int16_t capacity, const CvtField* list,
                  uint16_t sourceFormat, uint16_t targetFormat);
int16_t cvtp2u(const uint8_t* packed, uint8_t* unpacked, int16_t available, const CvtField* list,
               int16_t mode, int16_t* consumed);
int16_t cvtu2p(const uint8_t* unpacked, uint8_t* packed, int16_t available, const CvtField* list,
               int16_t mode, int16_t* consumed);
// 0, or -3 for a code above 39, -2 without a converter or with a size below 1, -1 when the
// slot is taken and replace is 0. A converter must consume and produce at most count * size
// bytes (the built-in text converter one less on one side).
int cvtRegister(uint32_t type, CvtConverter converter, int16_t size, int replace);
int16_t cvtMode(uint16_t sourceFormat, uint16_t targetFormat);

// The ready-made one-field lists.
extern const CvtField cvtChar[], cvtChars[], cvtShort[], cvtShorts[], cvtLong[], cvtLongs[],
    cvtFloat[], cvtFloats[], cvtDouble[], cvtDoubles[], cvtText1[], cvtText[], cvtText3[];
