// A reading child that fails on purpose, for the tests of the side that waits for it: the name of
// the file it is given says how. "abort" aborts; "hang" never answers; "spin" works past a limit of
// one second of processor time; "greedy" asks for more memory than a reading child may take;
// "short", "long" and "garbage" hand back a frame cut off, one with bytes after it and no frame at
// all; "exit" hands back a whole frame and fails; "fine" hands back a whole frame and ends well.

#include <QByteArray>
#include <QFileInfo>
#include <QThread>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/base/platform.h"
#include "app/importer/read/reader_child.h"
#include "app/importer/read/reader_frame.h"

using namespace malvek;

namespace {

volatile unsigned long long sink = 0;

void put(const QByteArray& b) {
    std::fwrite(b.constData(), 1, std::size_t(b.size()), stdout);
    std::fflush(stdout);
}

}  // namespace

int main() {
    binary_std_streams();
    QByteArray in;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;) in.append(buf, qsizetype(n));
    const QString how = QFileInfo(QString::fromUtf8(in)).baseName();

    DocContent c;
    c.tables = {{{QStringLiteral("Наименование"), QString()}}};
    c.text = QStringLiteral("Счёт");
    const QByteArray frame = reader_frame::encode(c);

    if (how == QLatin1String("abort")) std::abort();
    if (how == QLatin1String("hang")) QThread::sleep(60);
    if (how == QLatin1String("spin")) {
        limit_this_process({READ_ADDRESS_SPACE, 1, 60});
        for (unsigned long long k = 0;; ++k) sink = k;
    }
    if (how == QLatin1String("greedy")) {
        limit_this_process({READ_ADDRESS_SPACE, READ_CPU_SECONDS, 60});
        // an uncaught refusal of the memory ends the process, as it would end a reader
        const std::unique_ptr<char[]> block(new char[std::size_t(2) * READ_ADDRESS_SPACE]);
        sink = reinterpret_cast<std::uintptr_t>(block.get());
    }
    if (how == QLatin1String("short")) put(frame.left(frame.size() - 3));
    else if (how == QLatin1String("long")) put(frame + "x");
    else if (how == QLatin1String("garbage")) put(QByteArray(100, '\x7f'));
    else put(frame);
    return how == QLatin1String("exit") ? 3 : 0;
}
