// The one way the program stops on an error: the error screen, the catastrophe log
// "VRLCAT.OUT", and the stop for memory exhaustion.
#include "fatal/fatal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/boxes.h"
#include "console/engine.h"
#include "console/video.h"
#include "platform/dosfs.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "support/datetime.h"
#include "support/keys.h"
#include "support/text.h"

int16_t errorDepth = 0;

namespace {

void noHook(const char*) {}

constexpr int kMessageSize = 1024;
char message[kMessageSize];
int rememberedColumn = 0, rememberedRow = 0;
ReportStage reportStage = ReportStage::NotCreated;

constexpr int kColumns = 80;
constexpr int kBoxWidth = 67, kBoxHeight = 9;
constexpr const char kUnexpectedExit[] = "\n\nUnexpected exit, no recovery method supplied...\n";

void rememberCursor() {
    rememberedColumn = cursorColumn();
    rememberedRow = cursorRow();
}

// Reached from a second error while the first is shown. It writes through the engine
// straight, so it needs no format buffer (whose allocation may be what failed).
[[noreturn]] void nestedErrorStop() {
    setWindow(nullptr, 12, 10, 70, 14, 0);
    moveCursor(rememberedColumn, rememberedRow);
    setTextAttribute(0x4E);
    consoleWrite("\n         \x10\x10\x10 YOU SHOULD REBOOT YOUR COMPUTER \x11\x11\x11\n");
    setCursorTracking(1);
    moveCursor(0, 23);
    plat::platformExit(80);
}

void enterError() {
    setCursorShape(kCursorNormal);
    ++errorDepth;
    if (errorDepth >= 2) nestedErrorStop();
}

[[noreturn]] void unexpectedExit() {
    printHere("%s", kUnexpectedExit);
    moveCursor(0, 23);
    plat::platformExit(90);
}

// The stop said in one line on standard error, for a user who sees no box (no terminal,
// or a terminal the shell draws over): the message, where it was logged, and what became
// of the report. Control bytes of the message show as blanks, so it stays one line and
// sends the terminal nothing but text. Held like every message while the screen is drawn.
void noteStop(const char* text, int logError) {
    char shown[kMessageSize];
    std::size_t n = 0;
    for (; text[n] && n + 1 < sizeof shown; ++n) {
        const unsigned char c = static_cast<unsigned char>(text[n]);
        shown[n] = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    shown[n] = 0;
    char logged[160];
    if (logError == 0)
        std::snprintf(logged, sizeof logged, "(logged in VRLCAT.OUT)");
    else
        std::snprintf(logged, sizeof logged, "(VRLCAT.OUT could not be written: %s)",
                      std::strerror(logError));
    const char* tail = reportStage == ReportStage::NotCreated ? "; VRLDIAG.TXT was not written"
                       : reportStage == ReportStage::Created  ? "; VRLDIAG.TXT is incomplete"
                                                              : "";
    plat::noteError("%s: %s %s%s\n", plat::programName(), shown, logged, tail);
}

void putCell(uint8_t* image, int column, int row, uint8_t c, uint8_t attribute) {
    image[(row * kColumns + column) * 2] = c;
    image[(row * kColumns + column) * 2 + 1] = attribute;
}

// The error box: an outer blinking frame, a gap, an inner yellow-on-red frame and a
// 61 x 5 interior of bright white on red, in columns 0-66 and rows 0-8 of an image.
void buildErrorBox(uint8_t* image) {
    constexpr uint8_t kFull = 0xDB, kUpper = 0xDF, kLower = 0xDC;
    constexpr uint8_t kOuter = 0xDE, kInner = 0x4E, kInside = 0x4F;
    const int last = kBoxWidth - 1;
    for (int c = 0; c < kBoxWidth; ++c) {
        putCell(image, c, 0, kUpper, kOuter);
        putCell(image, c, kBoxHeight - 1, kLower, kOuter);
    }
    putCell(image, 0, 0, kFull, kOuter);
    putCell(image, last, 0, kFull, kOuter);
    putCell(image, 0, kBoxHeight - 1, kFull, kOuter);
    putCell(image, last, kBoxHeight - 1, kFull, kOuter);
    for (int r = 1; r < kBoxHeight - 1; ++r) {
        putCell(image, 0, r, kFull, kOuter);
        putCell(image, 1, r, ' ', kOuter);
        putCell(image, last - 1, r, ' ', kOuter);
        putCell(image, last, r, kFull, kOuter);
        putCell(image, 2, r, kFull, kInner);
        putCell(image, last - 2, r, kFull, kInner);
        const bool edge = r == 1 || r == kBoxHeight - 2;
        const uint8_t fill = r == 1 ? kUpper : r == kBoxHeight - 2 ? kLower : ' ';
        for (int c = 3; c < last - 2; ++c) putCell(image, c, r, fill, edge ? kInner : kInside);
    }
}

}  // namespace

void (*afterLogHook)(const char* fileName) = noHook;

void catastropheLog(int blink, const char* text) {
    if (!text) text = "(null)";
    static uint8_t image[kBoxHeight * kColumns * 2];
    buildErrorBox(image);
    const bool colour = displayIsColour() != 0;
    for (int r = 0; r < kBoxHeight; ++r)
        for (int c = 0; c < kBoxWidth; ++c) {
            uint8_t& a = image[(r * kColumns + c) * 2 + 1];
            if (!colour) a = static_cast<uint8_t>((a & 0x80) | 0x0F);
            if (!blink) a &= 0x7F;
        }
    showBox(image, 0, 0, kBoxWidth - 1, kBoxHeight - 1, 7, 8);

    setWindow(nullptr, 12, 10, 70, 14, 0);
    moveCursor(12, 10);
    setTextAttribute(0x4F);
    char date[16], time[16];
    copyBounded(date, orNull(dateTextWithMonthName(packedDateNow())), sizeof date);
    copyBounded(time, orNull(timeText(packedTimeNow())), sizeof time);
    printHere("%s %s\n", date, time);
    printHere("%s", text);
    printHere("\n");
    rememberCursor();

    int logError = 0;
    if (FILE* log = plat::dosOpen("VRLCAT.OUT", "at")) {
        errno = 0;
        std::fprintf(log, "\n%s %s ", date, time);
        std::fputs(text, log);
        std::fputs("\n", log);
        if (std::ferror(log)) logError = errno ? errno : EIO;
        if (std::fclose(log) != 0 && logError == 0) logError = errno ? errno : EIO;
    } else {
        logError = errno ? errno : EIO;
        printHere("(Can't open VRLCAT.OUT)\n");
    }
    // Only the first stop is said: a second one is never formatted (see nestedErrorStop).
    if (errorDepth <= 1) noteStop(text, logError);

    if (errorDepth > 1 || !blink) return;
    setTextAttribute(textAttribute() | 0x80);
    printHere("                One moment please...");
    if (afterLogHook) afterLogHook("VRLCAT.OUT");
    setTextAttribute(textAttribute() & 0x7F);
    printHere("\r%36s\r", "");
    rememberCursor();
}

void setReportStage(ReportStage stage) { reportStage = stage; }

void fatalError(const char* fmt, ...) {
    enterError();
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(message, sizeof message, fmt ? fmt : "(null)", ap);
    va_end(ap);
    if (n < 0) message[0] = 0;
    catastropheLog(1, message);
    rememberCursor();
    setCursorShape(kCursorNormal);
    unexpectedExit();
}

void outOfMemory() {
    enterError();
    copyBounded(message, "There is not enough memory to continue.", sizeof message);
    catastropheLog(0, message);
    printHere("Please either reduce your memory requirements\n");
    printHere("or install more memory, and try again.\n");
    setTextAttribute(0x4E);
    printHere("    << Press any key to proceed >>");
    readKey();
    rememberCursor();
    unexpectedExit();
}
