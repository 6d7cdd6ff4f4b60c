#include "app/ui/window/folder_lock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProgressDialog>
#include <QSysInfo>
#include <QWidget>

#include "app/base/platform.h"
#include "app/base/worker.h"
#include "app/model/version.h"
#include "app/ui/kit/progress.h"

#include <atomic>
#include <memory>

namespace malvek::ui {

namespace {

const QString LOCK_NAME = QStringLiteral("malvek.lock");
const QByteArray RAISE_ASK = QByteArrayLiteral("front\n");
const QByteArray DONE = QByteArrayLiteral("done\n");

}  // namespace

std::unique_ptr<QLockFile> lock_data_folder(const QString& folder, int wait_ms) {
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(LOCK_NAME));
    // Held for the whole run, however long: only a lock whose program is gone counts as stale.
    lock->setStaleLockTime(0);
    // A folder where no lock file can be made at all is refused by the store's own opening.
    if (!lock->tryLock(wait_ms) && lock->error() == QLockFile::LockFailedError) return nullptr;
    return lock;
}

namespace {

// On a worker: the lock once the closing program has let go of it (ten minutes at most), none
// when it still holds it then or once the user has left the wait.
std::unique_ptr<QLockFile> lock_once_closed(const QString& folder, const std::atomic<bool>& left) {
    QElapsedTimer waited;
    waited.start();
    while (!left && QFileInfo::exists(ClosingMark::path(folder)) && waited.elapsed() < 10 * 60 * 1000)
        if (auto lock = lock_data_folder(folder, 200)) return lock;
    // The closing program lets go of the folder once its store has closed, a moment after its mark.
    QElapsedTimer grace;
    grace.start();
    while (!left && grace.elapsed() < 3000)
        if (auto lock = lock_data_folder(folder, 200)) return lock;
    return nullptr;
}

}  // namespace

std::unique_ptr<QLockFile> wait_for_data_folder(const QString& folder, bool* end_quietly) {
    // A program just relaunched waits for the one that started it to end. One that has just taken
    // the lock may not yet listen or show its window when first asked to bring it forward. Nothing
    // of this program's is on the screen yet: the thread waits.
    QElapsedTimer first;
    first.start();
    while (first.elapsed() < 3000) {
        if (auto lock = lock_data_folder(folder, 250)) return lock;
        if (end_quietly && !QFileInfo::exists(ClosingMark::path(folder)) && raise_running_window(folder, 1000)) {
            *end_quietly = true;
            return nullptr;
        }
    }
    if (!QFileInfo::exists(ClosingMark::path(folder))) return nullptr;
    // The program holding it is closing, its copy taking what it takes: said in a box that answers
    // while a worker waits for the lock, and that the user may leave (ОТМЕНА, Escape or closing it).
    const std::unique_ptr<QProgressDialog> box = progress_box(
        nullptr, PRODUCT_NAME, QStringLiteral("Программа закрывается и сохраняет копию базы. Подождите…"), true);
    const auto left = std::make_shared<std::atomic<bool>>(false);
    QFuture<std::unique_ptr<QLockFile>> waiting = run_off_thread([folder, left] { return lock_once_closed(folder, *left); });
    box->show();
    if (wait_answering(waiting, box.get(), &QProgressDialog::canceled)) return take_result(waiting);
    // Left: the worker ends at its next try, and a lock it took meanwhile is let go with it.
    *left = true;
    wait_answering(waiting);
    take_result(waiting);
    if (end_quietly) *end_quietly = true;
    return nullptr;
}

ClosingMark::ClosingMark(const QString& folder) : path_(path(folder)) {
    QFile f(path_);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();  // without it a start just waits less
}

ClosingMark::~ClosingMark() { QFile::remove(path_); }

QString ClosingMark::path(const QString& folder) { return QDir(folder).filePath(QStringLiteral("malvek.closing")); }

QString stuck_lock(const QString& folder) {
    const QString path = QDir(folder).filePath(LOCK_NAME);
    if (!QFileInfo::exists(path)) return {};
    if (QFileInfo(path).isDir()) return path;
    qint64 pid = 0;
    QString host;
    QString app;
    const QLockFile lock(path);
    if (!lock.getLockInfo(&pid, &host, &app)) return path;
    // A program on another computer sharing the folder cannot be asked: it counts as running.
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) return {};
    return process_running(pid) ? QString() : path;
}

QString already_running_text(const QString& folder) {
    return QStringLiteral(
               "Программа уже запущена с этой папкой данных:\n%1\n\n"
               "Две программы на одной базе портят записи друг друга, поэтому вторая не откроется. "
               "Перейдите в окно, которое уже открыто (оно может быть свёрнуто на панели задач).")
        .arg(QDir::toNativeSeparators(folder));
}

QString stuck_lock_text(const QString& lock_path) {
    return QStringLiteral(
               "Программа не запущена, но в папке данных остался файл блокировки, который она не может "
               "убрать сама (его оставила программа, запущенная от имени другого пользователя или "
               "администратора):\n%1\n\n"
               "Удалите этот %2 (может понадобиться вход администратора) и запустите программу снова. "
               "Данные он не хранит.")
        .arg(QDir::toNativeSeparators(lock_path),
             QFileInfo(lock_path).isDir() ? QStringLiteral("элемент — это папка с таким именем")
                                          : QStringLiteral("файл"));
}

QString window_raiser_key(const QString& folder) {
    QString where = QFileInfo(folder).canonicalFilePath();
    if (where.isEmpty()) where = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
#ifdef Q_OS_WIN
    where = where.toLower();
#endif
    return QStringLiteral("malvek-") +
           QString::fromLatin1(QCryptographicHash::hash(where.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

bool raise_running_window(const QString& folder, int wait_ms) {
    QLocalSocket socket;
    socket.connectToServer(window_raiser_key(folder));
    if (!socket.waitForConnected(wait_ms)) return false;
    // The running program may only take the foreground when the one the user just started lets it.
    qint64 pid = 0;
    QString host;
    QString app;
    if (QLockFile(QDir(folder).filePath(LOCK_NAME)).getLockInfo(&pid, &host, &app)) allow_foreground(pid);
    socket.write(RAISE_ASK);
    if (!socket.waitForBytesWritten(wait_ms)) return false;
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine() && waited.elapsed() < wait_ms)
        if (!socket.waitForReadyRead(int(wait_ms - waited.elapsed()))) break;
    return socket.canReadLine() && socket.readLine() == DONE;
}

WindowRaiser::WindowRaiser(const QString& folder, QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString key = window_raiser_key(folder);
    // The folder's lock is held: a name left by a run that was killed belongs to nobody.
    if (!server_->listen(key)) {
        QLocalServer::removeServer(key);
        server_->listen(key);  // without it a later start only shows its message
    }
    connect(server_, &QLocalServer::newConnection, this, [this] { answer(); });
}

WindowRaiser::~WindowRaiser() { server_->close(); }

void WindowRaiser::set_window(QWidget* window) { window_ = window; }

void WindowRaiser::answer() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) return;
            if (socket->readLine() != RAISE_ASK) {
                socket->disconnectFromServer();
                return;
            }
            QWidget* w = QApplication::activeModalWidget();
            if (!w && window_ && window_->isVisible()) w = window_;
            if (!w)
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible() && top->isWindow()) {
                        w = top;
                        break;
                    }
            // With no window shown (the program is ending) the later start tells its own message.
            if (w) {
                if (w->isMinimized()) w->showNormal();
                w->raise();
                w->activateWindow();
                if (on_front) on_front(w);
                socket->write(DONE);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

}  // namespace malvek::ui
