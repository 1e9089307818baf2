// Video set-up, colour choice, cursor shapes and screen byte copies.
#include "console/video.h"

#include <cstdio>
#include <cstring>

#include "platform/messages.h"
#include "platform/trace.h"
#include "platform/video.h"
#include "support/memory.h"

uint8_t* videoPointer = nullptr;
char* formatBuffer = nullptr;
int16_t colourDisplay = 1;
int16_t cursorShape = 1;
int16_t shapeHistory[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

namespace {

constexpr uint16_t kFormatBufferSize = 8192;
constexpr uint16_t kScreenBytes = plat::kScreenBytes;

uint16_t videoSegment = 0;
uint8_t segmentFound = 0;

// Start and end scan lines: rows 0-2 for colour modes, rows 3-5 for mode 7.
struct ShapeLines {
    uint8_t start, end;
};
constexpr ShapeLines kShapes[6] = {
    {0x20, 0}, {6, 7},   {4, 7},   // hidden, normal, half block
    {0x20, 0}, {11, 12}, {6, 12},  // the same in mode 7
};

// Shapes outside the table show the normal cursor. A terminal showing the screen gets the
// new shape at once: the normal cursor set just before the program exits is followed by no
// more text that would draw it.
void applyShape(int16_t shape) {
    plat::trace("cursor %d", shape);
    int row = (shape >= 0 && shape <= 2) ? shape : 1;
    if (plat::biosVideoMode() == 7) row += 3;
    plat::biosSetCursorType(kShapes[row].start, kShapes[row].end);
    plat::screenRefresh();
}

void warnNotInitialized() { plat::noteError("WARNING: VIDEO NOT INITIALIZED PROPERLY\n\a"); }

// The part of offset..offset+count that lies on the screen.
uint16_t clipped(uint16_t offset, uint16_t count) {
    if (offset >= kScreenBytes) return 0;
    return count < kScreenBytes - offset ? count : static_cast<uint16_t>(kScreenBytes - offset);
}

}  // namespace

uint16_t screenSegment() {
    if (!segmentFound) {
        segmentFound = 1;
        videoSegment = plat::biosVideoMode() == 7 ? 0xB000 : 0xB800;
    }
    return videoSegment;
}

void setupVideo() {
    screenSegment();
    videoPointer = plat::videoMemory();
    if (!formatBuffer) formatBuffer = static_cast<char*>(allocOrStop(kFormatBufferSize));
}

void releaseVideo() {
    videoPointer = nullptr;
    if (formatBuffer) {
        freeBlock(formatBuffer);
        formatBuffer = nullptr;
    }
}

void setupGuard() {
    if (videoPointer) return;
    setupVideo();
    warnNotInitialized();
}

void formatGuard() {
    if (formatBuffer) return;
    setupVideo();
    warnNotInitialized();
}

void chooseColourMode(DisplayKind kind) {
    setupGuard();
    if (kind == DisplayKind::Detect)
        detectColourMode();
    else
        colourDisplay = kind == DisplayKind::Colour ? 1 : 0;
}

int16_t displayIsColour() { return colourDisplay; }

int16_t detectColourMode() {
    setupGuard();
    colourDisplay = screenSegment() == 0xB000 ? 0 : 1;
    return colourDisplay;
}

void setCursorShape(int16_t shape) {
    std::memmove(shapeHistory + 1, shapeHistory, sizeof shapeHistory - sizeof shapeHistory[0]);
    shapeHistory[0] = cursorShape;
    cursorShape = shape;
    applyShape(shape);
}

void restoreCursorShape() {
    cursorShape = shapeHistory[0];
    std::memmove(shapeHistory, shapeHistory + 1, sizeof shapeHistory - sizeof shapeHistory[0]);
    applyShape(cursorShape);
}

// The copies below are clipped to the 4000 bytes of the screen.
void saveScreenBytes(uint8_t* buffer, uint16_t offset, uint16_t count) {
    setupGuard();
    if (uint16_t n = clipped(offset, count)) moveBytes(videoPointer + offset, buffer, n);
}

void restoreScreenBytes(const uint8_t* buffer, uint16_t offset, uint16_t count) {
    setupGuard();
    if (uint16_t n = clipped(offset, count)) moveBytes(buffer, videoPointer + offset, n);
}

void moveScreenBytes(uint16_t from, uint16_t to, uint16_t count) {
    setupGuard();
    uint16_t n = clipped(from, count);
    n = clipped(to, n);
    if (n) moveBytes(videoPointer + from, videoPointer + to, n);
}

uint8_t readScreenByte(uint16_t offset) {
    setupGuard();
    return offset < kScreenBytes ? videoPointer[offset] : 0;
}

void writeScreenByte(uint16_t offset, uint8_t value) {
    setupGuard();
    if (offset < kScreenBytes) videoPointer[offset] = value;
}

void moveBytes(const void* source, void* destination, uint16_t count) {
    if (count) std::memmove(destination, source, count);
}
