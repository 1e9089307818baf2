// Structure conversion: records between the unpacked layout (fields at their offsets) and
// the packed layout (fields back to back), with byte-order reversal and text-field forms.
//
// Every walk is bounded: no read leaves the source's available bytes, no write leaves the
// target's capacity, offsets and sizes stay within 0..32767, substructures nest at most
// kMaxDepth deep, and an unlimited substructure whose element consumes nothing is refused.
// Where no capacity is given, the target's capacity is the extent the list implies for the
// data at hand, found by a first walk that writes nothing.
#include "support/cvt.h"

#include <cstring>

#include "support/fail.h"
#include "support/memory.h"

namespace {

// Converts records by walking a list of CvtField entries and handing each element field to the
// converter that the shared table holds for its type code; substructures make the walk call
// itself. walkP2U and walkU2P are mirror images, one per direction. cvtp2u and cvtu2p run their
// walk twice through convertImplied, first to measure the target and then to write it, while
// cvtDataIP walks once into a shared scratch buffer and copies the result back. cvtData picks the
// direction from the format bits. cvtRegister alters the table for every later conversion.
void byteOrder(const uint8_t* src, uint8_t* dst, int16_t* consumed, int16_t* produced,
               int16_t count, int16_t size, uint32_t, int16_t mode) {
    int32_t total = int32_t{count} * size;
    if (total <= 0) total = 0;
    if ((mode & CVT_MODE_SWAP) && size > 1) {
        // Each element is reversed in a local buffer before it is stored, so the result is right
        // even when src and dst are the same place. A 4-byte element 12 34 56 78 becomes 78 56 34
        // 12.
        uint8_t element[64];
        std::size_t s = static_cast<std::size_t>(size) < sizeof element
                            ? static_cast<std::size_t>(size)
                            : sizeof element;
        for (int32_t i = 0; i < total; i += size) {
            for (std::size_t b = 0; b < s; ++b)
                element[b] = src[i + static_cast<int32_t>(s - 1 - b)];
            std::memcpy(dst + i, element, s);
        }
    } else if (total > 0) {
        std::memmove(dst, src, static_cast<std::size_t>(total));
    }
    *consumed = *produced = static_cast<int16_t>(total);
}

bool isSpaceChar(uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); }

// The flag must equal 2 exactly, and one of the text modes must be on. Flags 1 and 3, as in
// cvtText1 and cvtText3, therefore give a plain byte copy.
bool isTextField(uint32_t type, int16_t mode) {
    return (mode & (CVT_MODE_BF2TEXT | CVT_MODE_TEXT2BF)) && (type >> 16) == CVT_TEXT_FLAG;
}

// In a text field count includes the terminating NUL, which the blank-filled form does not have,
// so that side is one byte shorter. With count 6, the five bytes " AB  " become "AB" and four NULs
// (5 consumed, 6 produced); the other way, "AB" and its NULs become "AB" and three blanks (6
// consumed, 5 produced).
void byteCopyText(const uint8_t* src, uint8_t* dst, int16_t* consumed, int16_t* produced,
                  int16_t count, int16_t size, uint32_t type, int16_t mode) {
    int32_t total = int32_t{count} * size;
    if (!isTextField(type, mode)) {
        if (total < 0) total = 0;
        if (total > 0) std::memmove(dst, src, static_cast<std::size_t>(total));
        *consumed = *produced = static_cast<int16_t>(total);
        return;
    }
    if (total <= 0) {
        *consumed = *produced = 0;
        return;
    }
    // Stops at total - 1 because a blank-filled source has no more bytes than that, and so that
    // the NUL-terminated result keeps room for its terminator.
    int32_t n = 0;
    while (n < total - 1 && src[n] != 0) ++n;
    if (mode & CVT_MODE_BF2TEXT) {
        int32_t first = 0;
        while (first < n && isSpaceChar(src[first])) ++first;
        while (n > first && isSpaceChar(src[n - 1])) --n;
        std::memmove(dst, src + first, static_cast<std::size_t>(n - first));
        // At most total - 1 characters were copied, so at least one NUL is written here. A field
        // of blanks only becomes all NULs.
        std::memset(dst + (n - first), 0, static_cast<std::size_t>(total - (n - first)));
        *consumed = static_cast<int16_t>(total - 1);
        *produced = static_cast<int16_t>(total);
    } else {
        std::memmove(dst, src, static_cast<std::size_t>(n));
        std::memset(dst + n, ' ', static_cast<std::size_t>(total - 1 - n));
        *consumed = static_cast<int16_t>(total);
        *produced = static_cast<int16_t>(total - 1);
    }
}

struct Slot {
    CvtConverter converter;
    int16_t size;
};
constexpr int kSlots = 40;
// Indexed by type code. Entry 0 stays empty because type 0 ends a list, codes 1 to 9 are built in,
// and the other 30 entries start with a null converter, which slotOf refuses until cvtRegister
// fills them. The walks handle code 16, the substructure, before they look here.
Slot table[kSlots] = {
    {nullptr, 0},   {byteCopyText, 1}, {byteOrder, 2}, {byteOrder, 4}, {byteOrder, 4},
    {byteOrder, 8}, {byteCopyText, 1}, {byteOrder, 8}, {byteOrder, 2}, {byteOrder, 2},
};

// The largest int16_t, so sizes checked against it can be narrowed for the 16-bit interface
// without loss.
constexpr int32_t kMaxSize = 32767;
constexpr int kMaxDepth = 32;
uint8_t* scratch = nullptr;  // cvtDataIP's, created on first need

// What an element field will consume and produce.
void elementNeeds(const Slot& slot, uint32_t type, int16_t mode, int32_t count, int32_t* in,
                  int32_t* out) {
    int32_t total = count * slot.size;
    *in = *out = total;
    // Must agree with what byteCopyText reports, since the bounds are checked with these numbers
    // before it runs. Converters added through cvtRegister are taken to need count * size bytes on
    // both sides.
    if (slot.converter == byteCopyText && isTextField(type, mode)) {
        if (total <= 0)
            *in = *out = 0;
        else if (mode & CVT_MODE_BF2TEXT)
            *in = total - 1;
        else
            *out = total - 1;
    }
}

// One walk. src holds avail bytes; dst may take cap bytes. With measure set nothing is
// converted or written: the walk only records in *extent how far into the target, counted
// from its start (base is dst's distance from it), writes would reach.
struct Walk {
    int16_t mode;
    bool measure;
    // Null in a converting walk; reach tests measure before it touches the pointer.
    int32_t* extent;
};

// Keeps the maximum, because the offsets in a list need not rise and a later field may end before
// an earlier one.
void reach(const Walk& w, int32_t base, int32_t end) {
    if (w.measure && base + end > *w.extent) *w.extent = base + end;
}

// Converts one element field; false when it cannot be done within the bounds.
bool convertElements(const Walk& w, const CvtField& f, const Slot& slot, const uint8_t* src,
                     int32_t avail, uint8_t* dst, int32_t base, int32_t room, int32_t count,
                     int32_t* consumed, int32_t* produced) {
    if (count < 0 || count * slot.size > kMaxSize) return false;
    int32_t in, out;
    elementNeeds(slot, f.type, w.mode, count, &in, &out);
    // Checked before the converter runs, since converters get no limits of their own.
    if (in > avail || out > room) return false;
    if (w.measure) {
        *consumed = in;
        *produced = out;
        reach(w, base, out);
        return true;
    }
    int16_t c = 0, p = 0;
    slot.converter(src, dst, &c, &p, static_cast<int16_t>(count), slot.size, f.type, w.mode);
    // Catches a registered converter that reports more than there was. By then its bytes are
    // written, so this check does not replace the rule that a converter keeps to count * size.
    if (c < 0 || p < 0 || c > avail || p > room) return false;
    *consumed = c;
    *produced = p;
    return true;
}

const Slot* slotOf(const CvtField& f) {
    uint32_t code = f.type & 0xFFFFu;
    if (code >= kSlots || !table[code].converter) return nullptr;
    return &table[code];
}

// Packed to unpacked; returns the unpacked size (0: failure), *consumed the packed bytes.
int32_t walkP2U(const Walk& w, const uint8_t* src, int32_t avail, uint8_t* dst, int32_t base,
                int32_t cap, const CvtField* list, int depth, int32_t* consumed) {
    *consumed = 0;
    if (depth > kMaxDepth || !list) return 0;
    // P counts packed bytes read, U is the position in the unpacked target and n is the packed
    // data still left.
    int32_t P = 0, U = 0, n = avail;
    for (const CvtField* f = list; f->type != 0; ++f) {
        // Running out of data is a failure for a counted field, but an unlimited one (count 0) may
        // find nothing and convert no elements.
        if (n < 0 || (n == 0 && f->count != 0)) return 0;
        if (f->offset < 0 || f->offset > cap || f->count < 0) return 0;
        // U is set from the field's offset, not carried over, so gaps between fields are skipped
        // and left unwritten. The returned size is thus the end of the last listed field.
        U = f->offset;
        // Records the offset even if no byte follows. Otherwise an unlimited last field without
        // data would lie beyond the measured extent, and the converting walk would refuse it.
        reach(w, base, U);
        if ((f->type & 0xFFFFu) == CVT_SUBSTRUCT) {
            if (!f->sub) supportFatal("cvtp2u: NULL substructure definition");
            // Stops when the data runs out between elements, also for a counted substructure,
            // which then ends early without failing.
            for (int32_t i = 0; (f->count == 0 || i < f->count) && n > 0; ++i) {
                int32_t c = 0;
                // In a measuring walk dst is null and must stay null at every depth; base carries
                // the position instead.
                int32_t r = walkP2U(w, src + P, n, dst ? dst + U : nullptr, base + U, cap - U,
                                    f->sub, depth + 1, &c);
                // An unlimited substructure that consumes nothing would never bring n down to 0,
                // and the loop would not end.
                if (r == 0 || (c == 0 && f->count == 0)) return 0;
                n -= c;
                P += c;
                // The next element starts where the last field of this one ended; no padding is
                // added between elements.
                U += r;
            }
            continue;
        }
        const Slot* slot = slotOf(*f);
        if (!slot) return 0;
        // The division rounds down: 7 bytes left with 2-byte elements give 3 elements, and the odd
        // byte stays unconsumed.
        int32_t count = f->count != 0 ? f->count : n / slot->size;
        int32_t c = 0, p = 0;
        if (!convertElements(w, *f, *slot, src + P, n, dst ? dst + U : nullptr, base + U, cap - U,
                             count, &c, &p))
            return 0;
        n -= c;
        P += c;
        U += p;
    }
    *consumed = P;
    return U;
}

// Unpacked to packed; returns the packed size (0: failure), *consumed the unpacked bytes.
int32_t walkU2P(const Walk& w, const uint8_t* src, int32_t avail, uint8_t* dst, int32_t base,
                int32_t cap, const CvtField* list, int depth, int32_t* consumed) {
    *consumed = 0;
    if (depth > kMaxDepth || !list) return 0;
    int32_t P = 0, U = 0;
    for (const CvtField* f = list; f->type != 0; ++f) {
        if (f->offset < 0 || f->count < 0) return 0;
        U = f->offset;
        // Source bytes from this field's offset to the end. It is worked out afresh for each field
        // because offsets can jump, whereas P only moves forward.
        int32_t R = avail - U;
        if (R < 0 || (R == 0 && f->count != 0) || P > cap) return 0;
        reach(w, base, P);
        if ((f->type & 0xFFFFu) == CVT_SUBSTRUCT) {
            if (!f->sub) supportFatal("cvtu2p: NULL substructure definition");
            for (int32_t i = 0; (f->count == 0 || i < f->count) && R > 0; ++i) {
                int32_t c = 0;
                int32_t r = walkU2P(w, src + U, R, dst ? dst + P : nullptr, base + P, cap - P,
                                    f->sub, depth + 1, &c);
                if (r == 0 || (c == 0 && f->count == 0)) return 0;
                R -= c;
                // Steps by what the nested walk consumed, which is the end of its last listed
                // field, so trailing padding in a source element must be covered by a field.
                U += c;
                P += r;
            }
            continue;
        }
        const Slot* slot = slotOf(*f);
        if (!slot) return 0;
        int32_t count = f->count != 0 ? f->count : R / slot->size;
        int32_t c = 0, p = 0;
        if (!convertElements(w, *f, *slot, src + U, R, dst ? dst + P : nullptr, base + P, cap - P,
                             count, &c, &p))
            return 0;
        P += p;
        U += c;
    }
    *consumed = U;
    return P;
}

using WalkFn = int32_t (*)(const Walk&, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t,
                           const CvtField*, int, int32_t*);

// A conversion into a target whose capacity is the extent the list implies for this data.
int16_t convertImplied(WalkFn walk, const uint8_t* src, uint8_t* dst, int16_t available,
                       const CvtField* list, int16_t mode, int16_t* consumed) {
    // Example for cvtp2u: a short at offset 0 and a long at offset 4 take 6 packed bytes. The
    // measuring walk reaches 2, then 8, so the converting walk gets a capacity of 8 and returns 8,
    // leaving target bytes 2 and 3 as they were.
    int32_t extent = 0, c = 0;
    Walk measure{mode, true, &extent};
    // The result is not needed: with the built-in converters the second walk meets the same
    // failure and returns 0 itself. Fields before the failing one are written by then, so a return
    // of 0 does not mean an untouched target.
    walk(measure, src, available, nullptr, 0, kMaxSize, list, 0, &c);
    Walk convert{mode, false, nullptr};
    int32_t r = walk(convert, src, available, dst, 0, extent, list, 0, &c);
    if (consumed) *consumed = static_cast<int16_t>(c);
    return static_cast<int16_t>(r);
}

}  // namespace

// Ready-made one-field lists.
#define CVT_ONE(name, type, count) \
    const CvtField name[] = {{(type), (count), 0, nullptr}, {0, 0, 0, nullptr}}
// Count 1 converts a single element; count 0, in the plural and text lists, takes all the data
// available.
CVT_ONE(cvtChar, 1, 1);
CVT_ONE(cvtChars, 1, 0);
CVT_ONE(cvtShort, 2, 1);
CVT_ONE(cvtShorts, 2, 0);
CVT_ONE(cvtLong, 3, 1);
CVT_ONE(cvtLongs, 3, 0);
CVT_ONE(cvtFloat, 4, 1);
CVT_ONE(cvtFloats, 4, 0);
CVT_ONE(cvtDouble, 5, 1);
CVT_ONE(cvtDoubles, 5, 0);
CVT_ONE(cvtText1, 1 | (1u << 16), 0);
CVT_ONE(cvtText, 1 | (2u << 16), 0);
CVT_ONE(cvtText3, 1 | (3u << 16), 0);
#undef CVT_ONE

// Only differences between the two sides matter: two swapped or two blank-filled formats need no
// work. A source of CVT_SWAP | CVT_BLANKFILL (5) and a target of CVT_PACKED (2) give CVT_MODE_SWAP
// | CVT_MODE_BF2TEXT (3). CVT_PACKED has no mode bit; callers use it to choose the walk.
int16_t cvtMode(uint16_t s, uint16_t t) {
    int16_t mode = 0;
    if ((s ^ t) & CVT_SWAP) mode |= CVT_MODE_SWAP;
    if ((s & CVT_BLANKFILL) && !(t & CVT_BLANKFILL)) mode |= CVT_MODE_BF2TEXT;
    if ((t & CVT_BLANKFILL) && !(s & CVT_BLANKFILL)) mode |= CVT_MODE_TEXT2BF;
    return mode;
}

// Only the low 16 bits select the slot, so field flags in type are ignored. A refused call leaves
// the table as it was.
int cvtRegister(uint32_t type, CvtConverter converter, int16_t size, int replace) {
    uint32_t code = type & 0xFFFFu;
    if (code >= kSlots) return -3;
    if (!converter || size <= 0) return -2;  // a negative size is refused like 0
    if (table[code].converter && !replace) return -1;
    table[code] = {converter, size};
    return 0;
}

int16_t cvtp2u(const uint8_t* packed, uint8_t* unpacked, int16_t available, const CvtField* list,
               int16_t mode, int16_t* consumed) {
    return convertImplied(walkP2U, packed, unpacked, available, list, mode, consumed);
}

int16_t cvtu2p(const uint8_t* unpacked, uint8_t* packed, int16_t available, const CvtField* list,
               int16_t mode, int16_t* consumed) {
    return convertImplied(walkU2P, unpacked, packed, available, list, mode, consumed);
}

int16_t cvtData(const void* source, void* target, int16_t size, const CvtField* list,
                uint16_t sourceFormat, uint16_t targetFormat) {
    int16_t mode = cvtMode(sourceFormat, targetFormat);
    bool srcPacked = sourceFormat & CVT_PACKED, dstPacked = targetFormat & CVT_PACKED;
    auto* src = static_cast<const uint8_t*>(source);
    auto* dst = static_cast<uint8_t*>(target);
    int16_t consumed = 0;
    if (srcPacked && !dstPacked) return cvtp2u(src, dst, size, list, mode, &consumed);
    if (!srcPacked && dstPacked) return cvtu2p(src, dst, size, list, mode, &consumed);
    // With the same layout on both sides no list is walked, so element borders are unknown and
    // bytes cannot be reversed. Text modes have no effect on this path either.
    if (mode & CVT_MODE_SWAP)
        supportFatal(srcPacked ? "cvtData: can't byteswap packed to packed!"
                               : "cvtData: can't byteswap unpacked to unpacked!");
    if (size < 0) return 0;
    if (size > 0) std::memmove(dst, src, static_cast<std::size_t>(size));
    return size;
}

int16_t cvtDataIP(void* buffer, int16_t size, int16_t capacity, const CvtField* list,
                  uint16_t sourceFormat, uint16_t targetFormat) {
    int16_t mode = cvtMode(sourceFormat, targetFormat);
    bool srcPacked = sourceFormat & CVT_PACKED, dstPacked = targetFormat & CVT_PACKED;
    // Nothing to rearrange: the buffer stays as it is and size comes back before it is compared
    // with capacity.
    if (srcPacked == dstPacked) {
        if (mode & CVT_MODE_SWAP)
            supportFatal(srcPacked ? "cvtDataIP: can't byteswap packed to packed!"
                                   : "cvtDataIP: can't byteswap unpacked to unpacked!");
        return size;
    }
    // The data lies within the buffer: more of it than the buffer holds is refused.
    if (size < 0 || capacity < 0 || size > capacity) return 0;
    // Allocated once and reused by later calls. It holds the largest possible result, so the walk
    // needs no measuring pass.
    if (!scratch) scratch = static_cast<uint8_t*>(allocOrStop(static_cast<uint16_t>(kMaxSize)));
    auto* buf = static_cast<uint8_t*>(buffer);
    Walk convert{mode, false, nullptr};
    int32_t c = 0;
    int32_t n = srcPacked ? walkP2U(convert, buf, size, scratch, 0, kMaxSize, list, 0, &c)
                          : walkU2P(convert, buf, size, scratch, 0, kMaxSize, list, 0, &c);
    // A result of 8 bytes with capacity 6 copies 6 and still returns 8, so a caller detects
    // truncation by comparing the return value with capacity. On failure the buffer keeps its old
    // contents.
    if (n != 0) std::memcpy(buf, scratch, static_cast<std::size_t>(n < capacity ? n : capacity));
    return static_cast<int16_t>(n);
}
