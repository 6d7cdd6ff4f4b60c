#include "app/importer/reader_child.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <exception>

#include "app/importer/reader_frame.h"
#include "app/importer/records.h"

namespace malvek {

namespace {

// How often a waiting reader looks at the child and gives `wait` a turn.
constexpr int SLICE_MS = 10;

QString& named_program() {
    static QString path;
    return path;
}

QString program() {
    if (!named_program().isEmpty() || !QCoreApplication::instance()) return named_program();
#if defined(Q_OS_WIN)
    const QString name = QStringLiteral("malvek_reader.exe");
#else
    const QString name = QStringLiteral("malvek_reader");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// The child gave no content and no refusal of its own: `detail` says why, for errors.log.
[[noreturn]] void unreadable(const QString& detail) { refuse(unreadable_file_text(), detail); }

// The refusal as the child raised it: texts[i] (an ImportRefusal first, the causes as errors) with
// the texts after it nested in it.
[[noreturn]] void raise(const QStringList& texts, qsizetype i = 0) {
    if (i + 1 < texts.size()) {
        try {
            raise(texts, i + 1);
        } catch (...) {
            if (i == 0) std::throw_with_nested(ImportRefusal(texts[0]));
            std::throw_with_nested(Error(texts[i]));
        }
    }
    if (i == 0) throw ImportRefusal(texts[0]);
    throw Error(texts[i]);
}

void stop(QProcess& p) {
    p.kill();
    p.waitForFinished(-1);
}

}  // namespace

void set_reader_program(const QString& path) { named_program() = path; }

ReadingChild::ReadingChild() : process_(std::make_unique<QProcess>()) {
    // What the readers' libraries say goes where this program's own messages go.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString reader = program();
    if (!reader.isEmpty()) process_->start(reader, {QString::fromLatin1(READER_MODE)});
}

ReadingChild::~ReadingChild() {
    if (process_->state() != QProcess::NotRunning) stop(*process_);
}

std::optional<DocContent> ReadingChild::read(const QString& path, const ReadWait& wait, int deadline_ms) {
    const QString reader = program();
    if (reader.isEmpty()) throw Error(QStringLiteral("no reading program: none is named and no application runs to find one beside"));
    QProcess& p = *process_;
    // One that has gone meanwhile, or was never started, is started now.
    if (p.state() == QProcess::NotRunning) p.start(reader, {QString::fromLatin1(READER_MODE)});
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

}  // namespace malvek
