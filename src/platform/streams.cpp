// Streams on DOS paths: binary as the host has them, text with DOS line ends and Ctrl-Z.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/cleanup.h"
#include "platform/dircache.h"
#include "platform/dosfs.h"
#include "platform/process.h"

namespace plat {

namespace {

// A stream that reads keeps two small buffers: the bytes as read, and stdio's own of
// the text made of them. One that writes keeps the bytes written (line ends already
// translated) until it is closed, seeked, flushed by flushTextStreams or full; stdio's
// own buffering stays off, so a signal handler can write out what is held with write(2).
constexpr std::size_t kTextBuffer = 1024;
constexpr std::size_t kWriteBuffer = 8192;

struct TextFile {
    int fd = -1;
    bool ended = false;                    // a Ctrl-Z was read: the text ends there
    std::unique_ptr<unsigned char[]> buf;  // kTextBuffer raw bytes, then stdio's kTextBuffer
    std::size_t pos = 0, len = 0;
    std::unique_ptr<char[]> out;  // kWriteBuffer bytes written and not yet sent
    // Bytes [0, held) of out are whole; a signal handler may send them at any moment.
    volatile std::size_t held = 0;
};

// Text streams have no descriptor of their own for fileno(); this maps them to it.
std::vector<std::pair<FILE*, TextFile*>> textStreams;

// The streams that hold written bytes, in fixed storage a signal handler can walk. A
// stream opened while every place is taken writes straight through instead.
constexpr int kWriters = 16;
TextFile* volatile writers[kWriters];

// Sends what the stream holds. Signals are held off meanwhile: a handler that came
// between a write(2) and the note of it would send the same bytes again.
bool sendHeld(TextFile* t) {
    if (t->held == 0) return true;
    sigset_t all, old;
    sigfillset(&all);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) sigdelset(&all, s);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    bool ok = writeAll(t->fd, t->out.get(), t->held);
    t->held = 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

ssize_t textRead(void* cookie, char* out, size_t size) {
    TextFile* t = static_cast<TextFile*>(cookie);
    if (!sendHeld(t)) return -1;
    size_t n = 0;
    while (n < size && !t->ended) {
        if (t->pos == t->len) {
            if (n > 0) break;
            ssize_t r = read(t->fd, t->buf.get(), kTextBuffer);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return -1;
            if (r == 0) break;
            t->pos = 0;
            t->len = static_cast<std::size_t>(r);
        }
        unsigned char c = t->buf[t->pos++];
        if (c == '\r') continue;
        if (c == 0x1A) {
            t->ended = true;
            break;
        }
        out[n++] = static_cast<char>(c);
    }
    return static_cast<ssize_t>(n);
}

ssize_t textWrite(void* cookie, const char* data, size_t size) {
    TextFile* t = static_cast<TextFile*>(cookie);
    char direct[8192];
    char* out = t->out ? t->out.get() : direct;
    const std::size_t room = t->out ? kWriteBuffer : sizeof direct;
    std::size_t o = t->out ? t->held : 0;
    for (size_t i = 0; i < size; ++i) {
        if (o + 2 > room) {
            if (t->out) {
                t->held = o;
                if (!sendHeld(t)) return 0;
            } else if (!writeAll(t->fd, out, o)) {
                return 0;
            }
            o = 0;
        }
        if (data[i] == '\n') out[o++] = '\r';
        out[o++] = data[i];
        // Whole characters only become visible to a signal handler.
        if (t->out) t->held = o;
    }
    if (!t->out && !writeAll(t->fd, out, o)) return 0;
    return static_cast<ssize_t>(size);
}

int textSeek(void* cookie, off64_t* offset, int whence) {
    TextFile* t = static_cast<TextFile*>(cookie);
    if (!sendHeld(t)) return -1;
    off64_t target = *offset;
    if (whence == SEEK_CUR) target -= static_cast<off64_t>(t->len - t->pos);
    off64_t r = lseek64(t->fd, target, whence);
    if (r < 0) return -1;
    t->pos = t->len = 0;
    t->ended = false;
    *offset = r;
    return 0;
}

int textClose(void* cookie) {
    TextFile* t = static_cast<TextFile*>(cookie);
    for (std::size_t i = 0; i < textStreams.size(); ++i) {
        if (textStreams[i].second == t) {
            textStreams.erase(textStreams.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    bool sent = sendHeld(t);
    for (auto& w : writers)
        if (w == t) w = nullptr;
    int r = close(t->fd);
    delete t;
    return sent ? r : -1;
}

}  // namespace

bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

int openHostFile(const std::string& hostPath, int flags, int mode, bool& created, struct stat& st) {
    created = false;
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    // Truncation waits until the file is known to be one that may be written. A file that
    // is there already is opened as such first; only one that is not gets created.
    const int base = (flags & ~(O_TRUNC | O_CREAT)) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open(hostPath.c_str(), base, mode);
    const bool existed = fd >= 0;
    if (fd < 0 && errno == ENOENT && (flags & O_CREAT)) {
        // A file made new here may be one of the run's temporaries: it is known as such
        // before a signal can end the program, and one that appeared meanwhile is not ours.
        const bool expected = temporaryExpected(hostPath);
        EndSignalsHeld held(expected);
        fd = open(hostPath.c_str(), base | O_CREAT | O_EXCL, mode);
        if (fd >= 0 && expected)
            temporaryCreated(hostPath);
        else if (fd < 0 && errno == EEXIST)
            fd = open(hostPath.c_str(), base | O_CREAT, mode);
    }
    if (fd < 0) return -1;
    created = !existed;
    // A device may be written (like DOS's own, such as a disk that is full), never read.
    bool ok = fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || hostPath == "/dev/null" ||
                                      (S_ISCHR(st.st_mode) && (flags & O_ACCMODE) == O_WRONLY));
    // A read-only file is not written, as DOS refuses it, even where the host would let
    // the program (run as root) write it.
    if (ok && writing && existed && S_ISREG(st.st_mode) &&
        (hostAttributes(hostPath, st) & ATTR_READONLY))
        ok = false;
    // Truncated by opening it again so: an ftruncate of the open file costs the file system
    // a wait of its own, as much as the rest of a whole run.
    if (ok && (flags & O_TRUNC) && writing && S_ISREG(st.st_mode) && st.st_size > 0) {
        const int truncated = open(hostPath.c_str(), base | O_TRUNC, mode);
        close(fd);
        fd = truncated;
        ok = fd >= 0;
        if (!ok) return -1;
    }
    if (!ok) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    // Whatever keeps this file's contents looks at it again.
    if (writing) noteFileWritten(st.st_dev, st.st_ino);
    // O_NONBLOCK means nothing to a regular file; a device is written blocking. F_SETFL
    // sets only the status flags, of which O_APPEND is the one asked for.
    if (!S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, flags & O_APPEND);
    return fd;
}

int openHostFile(const std::string& hostPath, int flags, int mode) {
    bool created;
    struct stat st;
    return openHostFile(hostPath, flags, mode, created, st);
}

FILE* dosOpen(const char* dosPath, const char* mode) {
    if (!mode || !std::strchr("rwa", mode[0])) {
        errno = EINVAL;
        return nullptr;
    }
    char kind = mode[0];
    bool plus = std::strchr(mode + 1, '+') != nullptr;
    bool binary = std::strchr(mode + 1, 'b') != nullptr;
    std::string host;
    if (!resolvePath(dosPath, host, kind != 'r')) {
        errno = ENOENT;
        return nullptr;
    }
    // A file opened again, for reading or writing, holds all that was written to it.
    flushTextStreams();
    char hostMode[4] = {kind, 0, 0, 0};
    if (plus) hostMode[1] = '+';
    int flags = plus ? O_RDWR : (kind == 'r' ? O_RDONLY : O_WRONLY);
    if (kind == 'w') flags |= O_CREAT | O_TRUNC;
    if (kind == 'a') flags |= O_CREAT | O_APPEND;
    // A name that appears changes the directory's listing; truncation leaves it as it was.
    bool created;
    struct stat st;
    int fd = openHostFile(host, flags, 0666, created, st);
    if (created) dirCacheNoteAdded(host);
    if (fd < 0) return nullptr;
    if (binary) {
        FILE* f = fdopen(fd, hostMode);
        if (!f) close(fd);
        return f;
    }
    TextFile* t = new TextFile;
    t->fd = fd;
    bool readOnly = kind == 'r' && !plus;
    if (kind == 'r' || plus)
        t->buf.reset(new unsigned char[readOnly ? 2 * kTextBuffer : kTextBuffer]);
    cookie_io_functions_t io = {textRead, textWrite, textSeek, textClose};
    FILE* f = fopencookie(t, hostMode, io);
    if (!f) {
        close(fd);
        delete t;
        return nullptr;
    }
    // stdio holds nothing back: what is written waits only in the stream's own buffer.
    // A device is written at once: its errors (a full disk) show at the write.
    const bool regular = S_ISREG(st.st_mode);
    if (!readOnly) {
        setvbuf(f, nullptr, _IONBF, 0);
        for (auto& w : writers) {
            if (!regular) break;
            if (w) continue;
            t->out.reset(new char[kWriteBuffer]);
            w = t;
            break;
        }
    } else
        setvbuf(f, reinterpret_cast<char*>(t->buf.get() + kTextBuffer), _IOFBF, kTextBuffer);
    textStreams.emplace_back(f, t);
    return f;
}

bool dosFileTime(FILE* f, uint16_t* date, uint16_t* time) {
    if (!f || !date || !time) return false;
    int fd = -1;
    for (const auto& s : textStreams)
        if (s.first == f) {
            sendHeld(s.second);
            fd = s.second->fd;
        }
    if (fd < 0) fd = fileno(f);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    packDosTime(static_cast<long long>(st.st_mtime), date, time);
    return true;
}

void flushTextStreams() {
    for (TextFile* t : writers)
        if (t) sendHeld(t);
}

void flushTextStreamsFromSignal() {
    for (TextFile* t : writers) {
        if (!t || t->held == 0) continue;
        writeAll(t->fd, t->out.get(), t->held);
        t->held = 0;
    }
}

}  // namespace plat
