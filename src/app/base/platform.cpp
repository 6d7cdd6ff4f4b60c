/*
 * Asks the operating system about memory, processes, files and disks, and sets limits on the
 * running process, with a Windows and a POSIX body for each task chosen at compile time. The
 * functions keep no variables of their own between calls, but limit_this_process and
 * warm_heap_until_input change settings of the whole process that last until it ends. Queries
 * report trouble through an empty optional, false or a WriteProbe value, while the limiting and
 * heap functions do what they can and stay silent. On both systems probe_write hands the system's
 * error code to probe_of, which sorts it into the few outcomes a caller can act on.
 */
#include "app/base/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#endif

#if defined(Q_OS_WIN)
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include <cerrno>
#include <csignal>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#endif

// The address sanitizer maps far more address space than a process uses: no limit holds it.
#if defined(__SANITIZE_ADDRESS__)
#define MALVEK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a compiler without __has_feature could not parse the call, even
// behind a defined() in the same condition.
#define MALVEK_ASAN 1
#endif
#endif

#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#endif

namespace malvek {

QString type_full_name(const std::type_info& type) {
#if defined(__GNUG__)
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the pointer is released with std::free
    // and not with delete. A failed call leaves it null, and the raw name is returned instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    if (status == 0 && name) return QString::fromUtf8(name.get());
    return QString::fromUtf8(type.name());
#else
    // MSVC already gives a readable name, prefixed by its kind.
    QString name = QString::fromUtf8(type.name());
    for (const char* prefix : {"class ", "struct "}) {
        if (name.startsWith(QLatin1String(prefix))) return name.mid(int(qstrlen(prefix)));
    }
    return name;
#endif
}

QString type_short_name(const std::type_info& type) {
    QString full = type_full_name(type);
    // Template arguments may contain "::" too: look only before the first '<'.
    int end = full.indexOf(QLatin1Char('<'));
    // A negative start counts from the end of the text, so this one points at the character before
    // '<'. For "malvek::Box<std::string>" the size is 24 and end is 11, which gives -14, that is
    // index 10; the search back finds "::" at 6 and the result is "Box<std::string>". Without a
    // '<' the search starts at the last character.
    int cut = full.lastIndexOf(QLatin1String("::"), end < 0 ? -1 : end - full.size() - 1);
    return cut < 0 ? full : full.mid(cut + 2);
}

std::optional<ProcessMemory> process_memory() {
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS c{};
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c)) return std::nullopt;
    return ProcessMemory{static_cast<long long>(c.WorkingSetSize), static_cast<long long>(c.PeakWorkingSetSize)};
#else
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Both stay empty until their line is seen, so a system that lists only one of them gives no
    // answer instead of a zero.
    std::optional<long long> rss, hwm;
    // Lines such as "VmRSS:     123456 kB".
    const auto kib = [](const QByteArray& line) { return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024; };
    // Both labels are six characters long, which is what kib cuts off before it reads the number:
    // 123456 kB becomes 126418944 bytes.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) rss = kib(line);
        if (line.startsWith("VmHWM:")) hwm = kib(line);
    }
    if (!rss || !hwm) return std::nullopt;
    return ProcessMemory{*rss, *hwm};
#endif
}

bool reset_peak_memory() {
#if defined(_WIN32)
    return false;
#else
    // Linux starts the peak over when 5 is written here.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
#endif
}

bool process_running(long long pid) {
    // Zero and negative ids must not reach kill(), where they stand for process groups or for
    // every process that may be signalled.
    if (pid <= 0) return false;
#if defined(_WIN32)
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;  // another user's process is still one
    DWORD code = 0;
    const bool alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return alive;
#else
    // Signal 0 delivers nothing and only checks that the target exists. EPERM means that it does
    // exist but belongs to someone this process may not signal.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

void allow_foreground(long long pid) {
#if defined(_WIN32)
    // Windows grants this only while the calling process may itself set the foreground, so the
    // call has to come while the user is still working with this program.
    AllowSetForegroundWindow(static_cast<DWORD>(pid));
#else
    (void)pid;  // the window manager decides, and lets a raised window forward
#endif
}

#if defined(Q_OS_WIN)

namespace {

// Runs on a thread of the timer queue when the wall time is over. TerminateProcess does not wait
// for the other threads and runs no destructors, so a stuck main thread cannot hold it up; the
// exit code is 3.
VOID CALLBACK end_now(PVOID, BOOLEAN) { TerminateProcess(GetCurrentProcess(), 3); }

}  // namespace

void limit_this_process(const ProcessLimits& limits) {
    // A crash ends the process at once instead of waiting on a dialog that nobody sees.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // The first argument holds the new values of the flags named in the second: 0 turns off both
    // the abort message and the error report.
    _set_abort_behavior(0, _WRITE_ABORT_MSG | _CALL_REPORTFAULT);
    // The job's handle stays open for the life of the process, and the limits with it.
    if (HANDLE job = CreateJobObjectW(nullptr, nullptr)) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
        info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_TIME | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
        // The limit counts user time in steps of 100 ns, ten million to the second, so 30 seconds
        // become 300000000.
        info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart = LONGLONG(limits.cpu_seconds) * 10000000;  // 100 ns
#if !defined(MALVEK_ASAN)
        info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        info.ProcessMemoryLimit = SIZE_T(limits.address_space);
#endif
        // The process joins the job only once the limits are in it. If either step fails it runs
        // on without them, and the timer below still holds.
        if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info))
            AssignProcessToJobObject(job, GetCurrentProcess());
    }
    HANDLE timer = nullptr;
    // The due time is in milliseconds, and a period of 0 makes the timer fire once. It measures
    // elapsed time, so it also ends a process that waits without using the processor, which the
    // job's time limit does not.
    CreateTimerQueueTimer(&timer, nullptr, end_now, nullptr, DWORD(limits.wall_seconds) * 1000, 0, WT_EXECUTEONLYONCE);
}

void binary_std_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

void give_back_pages(void*, long long) {}

void warm_heap_until_input(long long) {}

#else

namespace {

// Never above what the process may take already: lowering is all it can do.
template <typename Resource>
void set_limit(Resource resource, rlim_t soft, rlim_t hard) {
    rlimit now{};
    if (getrlimit(resource, &now) != 0) return;
    // An unlimited hard limit needs no clamping. Otherwise both values are cut to it, because an
    // unprivileged process may not raise it and setrlimit would refuse the whole request: with a
    // present maximum of 10, a wish for 30 and 31 becomes 10 and 10.
    if (now.rlim_max != RLIM_INFINITY) {
        soft = std::min(soft, now.rlim_max);
        hard = std::min(hard, now.rlim_max);
    }
    const rlimit wanted{soft, hard};
    setrlimit(resource, &wanted);
}

}  // namespace

void limit_this_process(const ProcessLimits& limits) {
    set_limit(RLIMIT_CORE, 0, 0);
#if !defined(MALVEK_ASAN)
    const auto space = rlim_t(limits.address_space);
    // Soft and hard limit are the same, so the process cannot raise its allowance again later.
    // Allocations past it fail instead of taking more memory.
    set_limit(RLIMIT_AS, space, space);
#endif
    // Past the soft limit the process gets a signal that ends it; past the hard one it is killed.
    set_limit(RLIMIT_CPU, rlim_t(limits.cpu_seconds), rlim_t(limits.cpu_seconds) + 1);
    // Counts elapsed time, waiting included, while RLIMIT_CPU counts only processor time. SIGALRM
    // ends a process that has no handler for it; another alarm() call would replace this one.
    alarm(unsigned(limits.wall_seconds));
}

void binary_std_streams() {}

void give_back_pages(void* data, long long size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (!data || size <= 0 || page == 0) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Only whole pages inside the block may go, since the partial ones at its ends can hold a
    // neighbour's data: the start is rounded up and the end down. With 4096-byte pages, a block at
    // 5000 of 10000 bytes gives 8192 to 12288, one page.
    std::uintptr_t at = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + std::uintptr_t(size)) / page * page;
    constexpr std::uintptr_t CHUNK = 8u << 20;
    // A block that covers no whole page has its end at or below its start here, and nothing is
    // done. 20 MiB go in steps of 8, 8 and 4, so other threads get a turn at the address space
    // between the calls.
    while (at < end) {
        const std::uintptr_t n = std::min(CHUNK, end - at);
        madvise(reinterpret_cast<void*>(at), n, MADV_DONTNEED);
        at += n;
    }
}

void warm_heap_until_input(long long bytes) {
#if defined(__GLIBC__) && !defined(MALVEK_ASAN)
    if (bytes <= 0 || bytes > (1LL << 30)) return;
    // Freed pages below this stay the process's own; blocks up to a few megabytes come from them
    // instead of being mapped, and unmapped, one by one.
    mallopt(M_TRIM_THRESHOLD, int(2 * bytes));
    // Setting a threshold by hand also stops glibc from adjusting these thresholds by itself as
    // blocks are freed, so both values hold from here on.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    // Small blocks, so that they come from the heap itself and go back to it together.
    constexpr long long BLOCK = 64 << 10;
    const auto page = static_cast<long long>(sysconf(_SC_PAGESIZE));
    std::vector<char*> blocks;
    blocks.reserve(std::size_t(bytes / BLOCK + 1));
    pollfd input{STDIN_FILENO, POLLIN, 0};
    for (long long taken = 0; taken < bytes; taken += BLOCK) {
        // A timeout of 0 makes poll look and return at once, so the check costs little before each
        // block.
        if (poll(&input, 1, 0) != 0) break;  // input, its end or an error: the work starts now
        // The 64 bytes left out make room for malloc's own bookkeeping, so that a block with its
        // header stays within 64 KiB.
        auto* block = static_cast<char*>(std::malloc(std::size_t(BLOCK - 64)));
        if (!block) break;
        // The system supplies a page only when it is first touched, so one byte is written in
        // each: 16 writes for a block with 4096-byte pages. Without volatile the compiler could
        // drop writes that nobody reads.
        for (long long at = 0; at < BLOCK - 64; at += page > 0 ? page : 4096) static_cast<volatile char*>(block)[at] = 0;
        blocks.push_back(block);
    }
    // Freed only after the loop: a block freed inside it would be handed out again by the next
    // malloc, and the heap would not grow.
    for (char* block : blocks) std::free(block);
#else
    (void)bytes;
#endif
}

#endif

std::optional<QString> device_id(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return std::nullopt;
#if defined(_WIN32)
    // The volume's serial number: a drive letter goes to whichever stick is plugged in first.
    const std::wstring native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    // The root is looked up from the path rather than taken from its first letter, because a
    // volume can also be mounted in a folder.
    wchar_t root[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(native.c_str(), root, MAX_PATH + 1)) return std::nullopt;
    DWORD serial = 0;
    if (!GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return std::nullopt;
    return QStringLiteral("vol:") + QString::number(quint32(serial), 16);
#else
    struct stat st {};
    // stat follows symbolic links, so the answer is for the disk that holds the target and not the
    // link.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return QStringLiteral("dev:") + QString::number(quint64(st.st_dev));
#endif
}

std::optional<QString> file_identity(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
#if defined(_WIN32)
    // Opened for no access at all, sharing everything: the database's own handle is not disturbed.
    const std::wstring native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder as well as a file.
    const HANDLE h = CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool told = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!told) return std::nullopt;
    const quint64 index = (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow);
    return QStringLiteral("vol:%1:%2").arg(quint32(info.dwVolumeSerialNumber), 0, 16).arg(index, 0, 16);
#else
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    // An inode number is unique only within its device, so the two are needed together.
    return QStringLiteral("dev:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
#endif
}

#if defined(_WIN32)

// A descriptor without an open file yields INVALID_HANDLE_VALUE and so false. FlushFileBuffers
// needs a handle opened for writing.
bool sync_to_device(int fd) {
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
}

namespace {

WriteProbe probe_of(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED:
        return WriteProbe::Full;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
        return WriteProbe::Denied;
    default:
        return WriteProbe::Failed;
    }
}

}  // namespace

WriteProbe probe_write(const QString& path, long long bytes) {
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // CREATE_NEW refuses a name that is already taken, and that return comes before the delete
    // below, so an existing file is neither overwritten nor removed.
    const HANDLE h = CreateFileW(native.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h == INVALID_HANDLE_VALUE) return probe_of(GetLastError());
    WriteProbe result = WriteProbe::Written;
    const std::string block(64 * 1024, '\0');
    // Writes blocks of 64 KiB and then the rest: 150000 bytes go as 65536, 65536 and 18928. With 0
    // bytes only the creation of the file is tried.
    for (long long left = bytes; left > 0 && result == WriteProbe::Written;) {
        const DWORD n = DWORD(std::min<long long>(left, long long(block.size())));
        DWORD written = 0;
        if (!WriteFile(h, block.data(), n, &written, nullptr) || written != n) result = probe_of(GetLastError());
        left -= n;
    }
    // Written data may still lie in the system's cache, and a refusal by the device can show up
    // only at the flush.
    if (result == WriteProbe::Written && !FlushFileBuffers(h)) result = probe_of(GetLastError());
    CloseHandle(h);
    DeleteFileW(native.c_str());
    return result;
}

#else

bool sync_to_device(int fd) { return ::fsync(fd) == 0; }

namespace {

WriteProbe probe_of(int error) {
    switch (error) {
    case ENOSPC:
#if defined(EDQUOT)
    case EDQUOT:
#endif
        return WriteProbe::Full;
    case EACCES:
    case EPERM:
    case EROFS:
        return WriteProbe::Denied;
    default:
        return WriteProbe::Failed;
    }
}

}  // namespace

WriteProbe probe_write(const QString& path, long long bytes) {
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL fails on an existing name, so the unlink below removes only a file made here.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return probe_of(errno);
    WriteProbe result = WriteProbe::Written;
    const std::string block(64 * 1024, '\0');
    for (long long left = bytes; left > 0 && result == WriteProbe::Written;) {
        const auto n = size_t(std::min<long long>(left, (long long)block.size()));
        const ssize_t w = ::write(fd, block.data(), n);
        if (w < 0) {
            // A signal interrupted the call before anything was written; left is unchanged and the
            // same block is tried again.
            if (errno == EINTR) continue;
            result = probe_of(errno);
        } else if (w == 0) {
            result = WriteProbe::Full;
        } else {
            // write may take fewer bytes than offered, so the count goes down by what was really
            // taken and the loop offers the rest.
            left -= w;
        }
    }
    // errno is read before close and unlink, which could overwrite it.
    if (result == WriteProbe::Written && ::fsync(fd) != 0) result = probe_of(errno);
    ::close(fd);
    ::unlink(name.constData());
    return result;
}

#endif

}  // namespace malvek
