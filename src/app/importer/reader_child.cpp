#include "app/importer/reader_child.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/base/platform.h"
#include "app/importer/reader_frame.h"
#include "app/importer/records.h"

namespace malvek {

namespace {

// Not on any list of options: only the program itself starts it.
constexpr const char* MODE = "--read-supplier-file";
// How often a waiting reader looks at the child and gives `wait` a turn.
constexpr int SLICE_MS = 10;
// A file's path, as the child reads it from its standard input.
constexpr std::size_t MAX_PATH_BYTES = 64 * 1024;

QString& named_program() {
    static QString path;
    return path;
}
bool serves_itself = false;

QString program() {
    if (!named_program().isEmpty() || !serves_itself) return named_program();
    return QCoreApplication::applicationFilePath();
}

// The child gave no content and no refusal of its own: `detail` says why, for errors.log.
[[noreturn]] void unreadable(const QString& detail) { refuse(unreadable_file_text(), detail); }

// The refusal as the child raised it: texts[i] (an ImportError_ first, the causes as errors) with
// the texts after it nested in it.
[[noreturn]] void raise(const QStringList& texts, qsizetype i = 0) {
    if (i + 1 < texts.size()) {
        try {
            raise(texts, i + 1);
        } catch (...) {
            if (i == 0) std::throw_with_nested(ImportError_(texts[0]));
            std::throw_with_nested(Error(texts[i]));
        }
    }
    if (i == 0) throw ImportError_(texts[0]);
    throw Error(texts[i]);
}

void stop(QProcess& p) {
    p.kill();
    p.waitForFinished(-1);
}

// The texts of an error and of the causes nested in it, outermost first.
void collect(const std::exception& e, QStringList& texts) {
    const auto* own = dynamic_cast<const Error*>(&e);
    texts << (own ? own->text() : QString::fromUtf8(e.what()));
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& cause) {
        collect(cause, texts);
    } catch (...) {
    }
}

QByteArray read_all_input() {
    QByteArray in;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0 && std::size_t(in.size()) <= MAX_PATH_BYTES)
        in.append(buf, qsizetype(n));
    return in;
}

QByteArray child_frame(const QString& path) {
    try {
        return reader_frame::encode(read_in_process(path));
    } catch (const ImportError_& e) {
        reader_frame::Refusal r;
        collect(e, r.texts);
        return reader_frame::encode(r);
    } catch (...) {
        return reader_frame::encode(reader_frame::Refusal{{unreadable_file_text(), QStringLiteral("an error of no known kind")}});
    }
}

}  // namespace

void set_reader_program(const QString& path) { named_program() = path; }

ReadingChild::ReadingChild() : process_(std::make_unique<QProcess>()) {
    // What the readers' libraries say goes where this program's own messages go.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString reader = program();
    if (!reader.isEmpty()) process_->start(reader, {QString::fromLatin1(MODE)});
}

ReadingChild::~ReadingChild() {
    if (process_->state() != QProcess::NotRunning) stop(*process_);
}

std::optional<DocContent> ReadingChild::read(const QString& path, const ReadWait& wait, int deadline_ms) {
    const QString reader = program();
    if (reader.isEmpty()) throw Error(QStringLiteral("no program is named to read documents"));
    QProcess& p = *process_;
    // One that has gone meanwhile, or was never started, is started now.
    if (p.state() == QProcess::NotRunning) p.start(reader, {QString::fromLatin1(MODE)});
    if (!p.waitForStarted(deadline_ms))
        refuse(open_failed_text(QStringLiteral("программа не смогла начать его чтение.")),
               QStringLiteral("the reading child did not start: %1 (%2)").arg(p.errorString(), reader));
    p.write(QFileInfo(path).absoluteFilePath().toUtf8());
    p.closeWriteChannel();

    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning) {
        p.waitForFinished(SLICE_MS);
        if (p.state() == QProcess::NotRunning) break;
        if (p.bytesAvailable() > reader_frame::MAX_FRAME) {
            stop(p);
            unreadable(QStringLiteral("the reading child wrote more than %1 bytes").arg(reader_frame::MAX_FRAME));
        }
        if (clock.elapsed() > deadline_ms) {
            stop(p);
            refuse(slow_file_text(), QStringLiteral("the reading child ran past its deadline of %1 ms").arg(deadline_ms));
        }
        if (wait && !wait(clock.elapsed())) {
            stop(p);
            return std::nullopt;
        }
    }
    if (p.exitStatus() != QProcess::NormalExit) unreadable(QStringLiteral("the reading child crashed (signal or status %1)").arg(p.exitCode()));
    if (p.exitCode() != 0) unreadable(QStringLiteral("the reading child ended with exit code %1").arg(p.exitCode()));
    auto frame = reader_frame::decode(p.readAllStandardOutput());
    if (!frame) unreadable(QStringLiteral("the reading child handed back no whole frame"));
    if (auto* content = std::get_if<DocContent>(&*frame)) return std::move(*content);
    raise(std::get<reader_frame::Refusal>(*frame).texts);
}

std::optional<DocContent> read_in_child(const QString& path, const ReadWait& wait, int deadline_ms) {
    return ReadingChild().read(path, wait, deadline_ms);
}

std::optional<int> run_reader_child(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], MODE) != 0) {
        serves_itself = true;
        return std::nullopt;
    }
    binary_std_streams();
    // A child started ahead waits for its file as long as the user chooses: the limits count from it.
    const QByteArray path = read_all_input();
    limit_this_process({READ_ADDRESS_SPACE, READ_CPU_SECONDS, READ_DEADLINE_MS / 1000 + 2});
    const QByteArray frame =
        path.size() <= qsizetype(MAX_PATH_BYTES)
            ? child_frame(QString::fromUtf8(path))
            : reader_frame::encode(reader_frame::Refusal{{unreadable_file_text(), QStringLiteral("the path given is too long")}});
    const bool written = std::fwrite(frame.constData(), 1, std::size_t(frame.size()), stdout) == std::size_t(frame.size()) &&
                         std::fflush(stdout) == 0;
    return written ? 0 : 1;
}

}  // namespace malvek
