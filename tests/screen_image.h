// The 80 x 25 text screen as the tests read it: cells of a character then an attribute,
// row by row, as video memory and the screen image a run writes both hold them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace screen {

inline constexpr int kColumns = 80, kRows = 25;

inline std::size_t offset(int col, int row) {
    return static_cast<std::size_t>(row * kColumns + col) * 2;
}

// The characters of n cells from (col, row) on; cells past the end of the buffer are left out.
inline std::string text(const uint8_t* cells, std::size_t size, int col, int row, std::size_t n) {
    std::string s;
    for (std::size_t i = 0, at = offset(col, row); i < n && at < size; ++i, at += 2)
        s += static_cast<char>(cells[at]);
    return s;
}

// A screen image file's bytes; a short image reads as far as it goes, and 0 past its end.
struct Image {
    std::string bytes;

    uint8_t ch(int col, int row) const { return cell(offset(col, row)); }
    uint8_t attr(int col, int row) const { return cell(offset(col, row) + 1); }
    std::string text(int col, int row, std::size_t n) const {
        return screen::text(data(), bytes.size(), col, row, n);
    }
    std::string row(int r) const { return text(0, r, kColumns); }
    // Every cell of row from column `from` to column `to` holds c in attribute a.
    bool filled(int row, int from, int to, uint8_t c, uint8_t a) const {
        for (int col = from; col <= to; ++col)
            if (ch(col, row) != c || attr(col, row) != a) return false;
        return true;
    }
    bool inAttribute(int row, int from, int to, uint8_t a) const {
        for (int col = from; col <= to; ++col)
            if (attr(col, row) != a) return false;
        return true;
    }
    // Every row, each ended by a line feed.
    std::string all() const {
        std::string s;
        for (int r = 0; r < kRows && offset(0, r) < bytes.size(); ++r) s += row(r) + "\n";
        return s;
    }

private:
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
    uint8_t cell(std::size_t at) const { return at < bytes.size() ? data()[at] : 0; }
};

}  // namespace screen
