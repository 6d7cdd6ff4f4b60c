#include "support/peak_memory.h"

#include <QFile>

namespace malvek::bench {

namespace {

// A line of /proc/self/status in kilobytes, such as "VmHWM:".
long long status_kb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

}  // namespace

PeakMemory::PeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");  // resets the high-water mark
    start_kb_ = status_kb("VmRSS:");
}

double PeakMemory::added_mb() const { return double(status_kb("VmHWM:") - start_kb_) / 1024.0; }

}  // namespace malvek::bench
