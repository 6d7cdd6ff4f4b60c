#include "app/importer/read/reader_child.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>
#include <QTimer>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "app/importer/read/reader_frame.h"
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

void kill_and_wait(QProcess& p) {
    p.kill();
    p.waitForFinished(-1);
}

}  // namespace

void set_reader_program(const QString& path) { named_program() = path; }

// One start()'s reading: its promise, its deadline and its hold on the child's signals. A refusal
// decided on this side (past the deadline, too much written) ends the child and waits for its end.
struct ReadingChild::Reading {
    QPromise<DocContent> promise;
    QTimer deadline;
    std::vector<QMetaObject::Connection> links;
    std::optional<std::pair<QString, QString>> refusal;  // sentence, detail
    bool ended = false;
};

ReadingChild::ReadingChild() : process_(std::make_unique<QProcess>()) {
    // What the readers' libraries say goes where this program's own messages go.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString reader = program();
    if (!reader.isEmpty()) process_->start(reader, {QString::fromLatin1(READER_MODE)});
}

ReadingChild::~ReadingChild() { stop(); }

void ReadingChild::hand_file(const QString& path, int deadline_ms) {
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
}

DocContent ReadingChild::collect() {
    QProcess& p = *process_;
    if (p.exitStatus() != QProcess::NormalExit) unreadable(QStringLiteral("the reading child crashed (signal or status %1)").arg(p.exitCode()));
    if (p.exitCode() != 0) unreadable(QStringLiteral("the reading child ended with exit code %1").arg(p.exitCode()));
    auto frame = reader_frame::decode(p.readAllStandardOutput());
    if (!frame) unreadable(QStringLiteral("the reading child handed back no whole frame"));
    if (auto* content = std::get_if<DocContent>(&*frame)) return std::move(*content);
    raise(std::get<reader_frame::Refusal>(*frame).texts);
}

DocContent ReadingChild::read(const QString& path, int deadline_ms) {
    hand_file(path, deadline_ms);
    QProcess& p = *process_;
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning) {
        p.waitForFinished(SLICE_MS);
        if (p.state() == QProcess::NotRunning) break;
        if (p.bytesAvailable() > reader_frame::MAX_FRAME) {
            kill_and_wait(p);
            unreadable(QStringLiteral("the reading child wrote more than %1 bytes").arg(reader_frame::MAX_FRAME));
        }
        if (clock.elapsed() > deadline_ms) {
            kill_and_wait(p);
            refuse(slow_file_text(), QStringLiteral("the reading child ran past its deadline of %1 ms").arg(deadline_ms));
        }
    }
    return collect();
}

QFuture<DocContent> ReadingChild::start(const QString& path, int deadline_ms) {
    stop_reading();
    const QString reader = program();
    if (reader.isEmpty()) throw Error(QStringLiteral("no reading program: none is named and no application runs to find one beside"));
    reading_ = std::make_unique<Reading>();
    Reading& r = *reading_;
    r.promise.start();
    QProcess& p = *process_;
    // Ends the child; its finished signal then ends the reading with the refusal.
    const auto end_child = [this, &p](const QString& sentence, const QString& detail) {
        reading_->refusal.emplace(sentence, detail);
        p.kill();
    };
    const auto not_started = [this, &p, reader](const QString& why) {
        reading_->refusal.emplace(open_failed_text(QStringLiteral("программа не смогла начать его чтение.")),
                                  QStringLiteral("the reading child did not start: %1 (%2)").arg(why, reader));
        if (p.state() != QProcess::NotRunning) kill_and_wait(p);
        end_reading();
    };
    r.links.push_back(QObject::connect(&p, &QProcess::finished, &p, [this] { end_reading(); }));
    r.links.push_back(QObject::connect(&p, &QProcess::errorOccurred, &p, [&p, not_started](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) not_started(p.errorString());
    }));
    r.links.push_back(QObject::connect(&p, &QProcess::readyReadStandardOutput, &p, [&p, end_child] {
        if (p.bytesAvailable() > reader_frame::MAX_FRAME)
            end_child(unreadable_file_text(),
                      QStringLiteral("the reading child wrote more than %1 bytes").arg(reader_frame::MAX_FRAME));
    }));
    r.deadline.setSingleShot(true);
    QObject::connect(&r.deadline, &QTimer::timeout, &p, [&p, end_child, not_started, deadline_ms] {
        if (p.state() != QProcess::Running) not_started(QStringLiteral("still starting after %1 ms").arg(deadline_ms));
        else end_child(slow_file_text(), QStringLiteral("the reading child ran past its deadline of %1 ms").arg(deadline_ms));
    });
    r.deadline.start(deadline_ms);
    QFuture<DocContent> future = r.promise.future();
    // The file goes to a child that runs. One that has gone meanwhile, or was never started, is
    // started now and given the file once the system has started it: the window answers meanwhile.
    const auto hand = [&p, file = QFileInfo(path).absoluteFilePath()] {
        p.write(file.toUtf8());
        p.closeWriteChannel();
    };
    if (p.state() == QProcess::Running) {
        hand();
    } else {
        r.links.push_back(QObject::connect(&p, &QProcess::started, &p, hand));
        if (p.state() == QProcess::NotRunning) p.start(reader, {QString::fromLatin1(READER_MODE)});
    }
    // Gone before it was asked (it had crashed while it waited): its end has been told already.
    if (!r.ended && p.state() == QProcess::NotRunning) end_reading();
    return future;
}

void ReadingChild::end_reading() {
    Reading& r = *reading_;
    if (r.ended) return;
    r.ended = true;
    for (const QMetaObject::Connection& link : r.links) QObject::disconnect(link);
    r.deadline.stop();
    try {
        if (r.refusal) refuse(r.refusal->first, r.refusal->second);
        r.promise.addResult(collect());
    } catch (...) {
        r.promise.setException(std::current_exception());
    }
    r.promise.finish();
}

void ReadingChild::stop_reading() {
    if (!reading_ || reading_->ended) return;
    Reading& r = *reading_;
    r.ended = true;
    for (const QMetaObject::Connection& link : r.links) QObject::disconnect(link);
    r.deadline.stop();
    r.promise.future().cancel();
    r.promise.finish();
}

void ReadingChild::stop() {
    stop_reading();
    if (process_->state() != QProcess::NotRunning) kill_and_wait(*process_);
}

DocContent read_in_child(const QString& path, int deadline_ms) { return ReadingChild().read(path, deadline_ms); }

}  // namespace malvek
