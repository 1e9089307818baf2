// The report file and its stream: create, re-open, close with the write check, and the
// append-a-file sequence through the command interpreter.
#include "context/report.h"

#include <cstdarg>

#include "fatal/fatal.h"
#include "platform/dosfs.h"
#include "platform/interpreter.h"

Report::~Report() {
    if (stream_) std::fclose(stream_);
}

Report& Report::operator=(Report&& other) noexcept {
    if (this != &other) {
        if (stream_) std::fclose(stream_);
        stream_ = other.stream_;
        other.stream_ = nullptr;
    }
    return *this;
}

void Report::create() {
    close();  // a stream left open by an earlier run is finished first
    stream_ = plat::dosOpen(kFileName, "wt");
    if (!stream_) fatalError("Error opening GP file: %s.", kFileName);
    setReportStage(ReportStage::Created);
}

bool Report::openAppend() {
    if (stream_) return true;
    stream_ = plat::dosOpen(kFileName, "at");
    return stream_ != nullptr;
}

void Report::reopenOrStop(ReopenFailure failure, const char* what) {
    if (openAppend()) return;
    switch (failure) {
    case ReopenFailure::ForFile:
        fatalError("Error re-opening GP file for %s: %s.", what ? what : "(null)", kFileName);
    case ReopenFailure::DiagFile: fatalError("Error re-opening diag file: %s.", kFileName);
    case ReopenFailure::NetConfig: fatalError("Error re-opening GP file NET.CFG: %s.", kFileName);
    }
    fatalError("Error re-opening diag file: %s.", kFileName);
}

void Report::close() {
    if (!stream_) return;
    FILE* f = stream_;
    stream_ = nullptr;
    // A report that lost text on its way to the disk must not pass for a complete one.
    bool failed = std::fflush(f) != 0;
    failed = std::ferror(f) != 0 || failed;
    failed = std::fclose(f) != 0 || failed;
    if (failed) fatalError("Error writing GP file: %s.", kFileName);
}

void Report::print(const char* fmt, ...) {
    if (!stream_) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stream_, fmt, ap);
    va_end(ap);
}

void Report::put(const char* text) {
    if (stream_) std::fputs(text, stream_);
}

void Report::appendFile(const std::string& heading, const std::string& file,
                        NullRedirect redirect) {
    put(heading.c_str());
    close();
    const std::string command = std::string("copy /b ") + kFileName + " + " + file +
                                (redirect == NullRedirect::Tight ? " >nul" : " > nul");
    plat::dosSystem(command.c_str());
}

void Report::appendStep(ReopenFailure failure, const char* what, const std::string& heading,
                        const std::string& file, NullRedirect redirect) {
    reopenOrStop(failure, what);
    appendFile(heading, file, redirect);
}
