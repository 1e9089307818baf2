// Helpers of the vrlansi renderer: reading the input, what part of an ANSI file is drawn,
// and the default name of the screen image.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The bytes of an input file: a regular file is mapped read-only, anything else (a pipe, a
// device) is read to its end. A failure leaves errno set.
class AnsiInput {
public:
    AnsiInput() = default;
    AnsiInput(const AnsiInput&) = delete;
    AnsiInput& operator=(const AnsiInput&) = delete;
    ~AnsiInput();
    bool open(const char* path);
    std::string_view bytes() const { return {data_, size_}; }

private:
    const char* data_ = "";
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // bytes mapped at data_; 0 when read into read_
    std::string read_;
};

// Length of the bytes to draw: a trailing SAUCE record (the last 128 bytes starting
// "SAUCE"), any COMNT block before it and the 0x1A before that are metadata.
std::size_t ansiDrawnLength(const char* data, std::size_t n);
// The bytes to draw with every NUL dropped: data itself when it has none (one memchr),
// otherwise the other bytes copied into kept.
std::string_view withoutNul(std::string_view data, std::string& kept);
// INPUT with the extension of its last component replaced by .BIN (added when none), or
// .bin when the name is lower case: see vrlansi.cpp for mixed case.
std::string ansiOutputName(const std::string& input);
