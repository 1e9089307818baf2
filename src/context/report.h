// The report file "VRLDIAG.TXT" and its one stream, lent to each section in turn.
#pragma once
#include <cstdio>
#include <string>

// How an append command sends the interpreter's output to the null device; each command
// keeps the spelling it has always had (the trace shows the command lines).
enum class NullRedirect { Tight /* ">nul" */, Spaced /* "> nul" */ };

// Whose message a failed re-open of the report ends the program with.
enum class ReopenFailure {
    ForFile,    // "Error re-opening GP file for <what>: VRLDIAG.TXT."
    DiagFile,   // "Error re-opening diag file: VRLDIAG.TXT."
    NetConfig,  // "Error re-opening GP file NET.CFG: VRLDIAG.TXT."
};

class Report {
public:
    static constexpr const char* kFileName = "VRLDIAG.TXT";

    Report() = default;
    // A report over a stream already open (a test's temporary file); it owns the stream.
    explicit Report(FILE* stream) : stream_(stream) {}
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;
    Report& operator=(Report&& other) noexcept;  // takes the other's stream over
    ~Report();  // a stream still open is closed without the write check

    // Creates the report empty ("wt"); a failure ends the program through
    // fatalError("Error opening GP file: %s.", "VRLDIAG.TXT"). An open stream is closed first.
    void create();
    // Opens the report "at" when it is closed; false on failure.
    bool openAppend();
    // openAppend, or the end of the program with the failure's message.
    void reopenOrStop(ReopenFailure failure, const char* what = nullptr);
    // Flushes and closes the stream when open; a write error ends the program through
    // fatalError("Error writing GP file: %s.", "VRLDIAG.TXT").
    void close();

    bool isOpen() const { return stream_ != nullptr; }
    FILE* stream() const { return stream_; }  // null while closed

    // Formatted text into the open report; dropped while the report is closed.
    void print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void put(const char* text);

    // The one way a whole file gets into the report: on the open report, write the
    // heading, close the report and have the command interpreter run
    // "copy /b VRLDIAG.TXT + <file>" with the null-device redirection.
    void appendFile(const std::string& heading, const std::string& file, NullRedirect redirect);
    // The whole step: re-open (or stop with the failure's message for what), then appendFile.
    void appendStep(ReopenFailure failure, const char* what, const std::string& heading,
                    const std::string& file, NullRedirect redirect);

private:
    FILE* stream_ = nullptr;
};
