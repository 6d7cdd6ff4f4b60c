#include "app/base/platform.h"

#include <QFile>

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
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
    std::optional<long long> rss, hwm;
    // Lines such as "VmRSS:     123456 kB".
    const auto kib = [](const QByteArray& line) { return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024; };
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

}  // namespace malvek
