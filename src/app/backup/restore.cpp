#include "app/backup/restore.h"

#include "app/backup/backup.h"
#include "app/backup/copy_values.h"
#include "app/base/platform.h"
#include "app/base/text.h"
#include "app/store/file_connection.h"
#include "app/store/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

namespace malvek {

using backup_detail::WorkingCopy;

namespace {

const QString DAMAGED = QStringLiteral("файл повреждён");
const QString FOREIGN = QStringLiteral("это не база программы");
const QString STRANGERS = QStringLiteral("в копии есть триггеры или представления, которых программа не делает");

// Triggers and views of the main database: name, then its SQL.
std::map<QString, QString> triggers_and_views(const FileConnection& db) {
    std::map<QString, QString> out;
    Statement st = db.prepare("SELECT name, sql FROM sqlite_master WHERE type IN ('trigger', 'view')");
    while (st.step()) out[st.text(0)] = st.text(1);
    return out;
}

// What a database the program makes itself holds: the tables with their columns, and the
// triggers and views.
struct ProgramSchema {
    std::map<QString, std::vector<QString>> columns;
    std::map<QString, QString> objects;
};

const ProgramSchema& program_schema() {
    static const ProgramSchema schema = [] {
        const QString name = FileConnection::memory_name();
        // Keeps the in-memory database alive, and reads it beside the store.
        const FileConnection look(name, FileConnection::Access::SharedMemory);
        const Storage fresh(name);
        ProgramSchema out;
        Statement st = look.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
        while (st.step()) out.columns[st.text(0)] = fresh.table_columns(st.text(0));
        out.objects = triggers_and_views(look);
        return out;
    }();
    return schema;
}

const QString CHECK_FILE = QStringLiteral("restore-check.tmp");

// Pages the check's working copy takes at a step: about 16 MB of a database of the program's page size.
constexpr int CHECK_COPY_STEP = 4096;

// Deletes the working copy and its journal once the check is done with them (and their
// connections closed: declared before those), and the folder when the check made it.
class CheckLeftovers {
public:
    CheckLeftovers(QString folder, bool made) : folder_(std::move(folder)), made_(made) {}
    ~CheckLeftovers() {
        remove_check_leftovers(folder_);
        if (made_) QDir().rmdir(folder_);
    }
    CheckLeftovers(const CheckLeftovers&) = delete;
    CheckLeftovers& operator=(const CheckLeftovers&) = delete;

private:
    QString folder_;
    bool made_;
};

QString reason_of(const DbError& e) { return e.corrupt() ? DAMAGED : FOREIGN; }

// A working copy of the candidate opened as the program opens its database (the schema and
// every upgrade step), then read as a start reads it.
BackupCheck open_as_program(const FileConnection& candidate, bool in_memory, const QString& work_dir,
                            const std::function<bool(int, int)>& go_on) {
    // A decrypted copy never reaches the disk; a plain one, already on it, is not held in memory.
    std::optional<QTemporaryDir> folder;
    std::optional<CheckLeftovers> working;
    QString name;
    std::optional<FileConnection> hold;  // keeps the in-memory copy alive while the store works on it, and reads it
    if (in_memory) {
        name = FileConnection::memory_name();
        hold.emplace(name, FileConnection::Access::SharedMemory);
    } else {
        QString where = work_dir;
        bool made = false;
        if (where.isEmpty()) {
            folder.emplace(QDir(QDir::tempPath()).filePath(QStringLiteral("malvek-check-XXXXXX")));
            where = folder->isValid() ? folder->path() : QString();
        } else if (made = !QFileInfo::exists(where); QDir().mkpath(where)) {
            remove_check_leftovers(where);
        } else {
            where.clear();
        }
        if (where.isEmpty())
            return {QStringLiteral("не удалось создать папку для проверки копии: %1")
                        .arg(QDir::toNativeSeparators(work_dir.isEmpty() ? QDir::tempPath() : work_dir)),
                    {},
                    false,
                    true};
        working.emplace(where, made);
        const qint64 copy = qint64(candidate.page_count()) * candidate.page_size();
        // The working copy, what the opening may add to it, and its journal.
        const qint64 need = copy + copy / 10 + (64 << 20);
        const QStorageInfo disk(where);
        if (disk.isValid() && disk.bytesAvailable() < need)
            return {QStringLiteral("на диске не хватает места, чтобы проверить копию: нужно около %1 МБ в папке "
                                   "%2 (%3)")
                        .arg((need + (1 << 20) - 1) >> 20)
                        .arg(work_dir.isEmpty() ? QStringLiteral("временных файлов") : QStringLiteral("копий"))
                        .arg(QDir::toNativeSeparators(where)),
                    {},
                    false,
                    true};
        name = LoadedCopy::check_file(where);
        hold.emplace(name, FileConnection::Access::Create);
    }
    // Asked between the steps below with the figures last shown, and in steps within the long ones.
    std::pair<int, int> shown{0, 0};
    const auto still = [&go_on, &shown] { return go_on(shown.first, shown.second); };
    const auto keep_on = [&still] {
        if (!still()) throw BackupStopped();
    };
    // In steps, each a moment even for a copy of gigabytes.
    hold->copy_from(candidate, CHECK_COPY_STEP, [&go_on, &shown](int done, int total) {
        shown = {done, total};
        if (!go_on(done, total)) throw BackupStopped();
    });
    // The copy's log mark came with its first page: the working copy keeps the program's mode.
    if (hold->uses_wal()) hold->run("PRAGMA journal_mode=DELETE");
    keep_on();
    std::optional<Storage> s;
    try {
        s.emplace(name);
    } catch (const DbError& e) {
        return {reason_of(e), e.text()};
    } catch (const Error& e) {
        return {FOREIGN, e.text()};
    }
    keep_on();
    try {
        for (const auto& [table, wanted] : program_schema().columns) {
            const std::vector<QString> have = s->table_columns(table);
            for (const QString& column : wanted)
                if (std::find(have.begin(), have.end(), column) == have.end())
                    return {FOREIGN, QStringLiteral("no such column: %1.%2").arg(table, column)};
        }
        // The opening renews the program's own triggers; what else remains is not the program's.
        for (const auto& [object, sql] : triggers_and_views(*hold)) {
            const auto mine = program_schema().objects.find(object);
            if (mine == program_schema().objects.end() || mine->second != sql)
                return {STRANGERS, QStringLiteral("foreign trigger or view: ") + object};
        }
        // Texts first: a huge one would make every later read slow.
        const WorkingCopy read{&*hold, s->settings(), still};
        if (const QString reason = long_text(read); !reason.isEmpty()) return {reason, {}};
        std::vector<std::pair<long long, QString>> ids;
        {
            Statement st = hold->prepare("SELECT id, total FROM orders");
            while (st.step()) ids.emplace_back(st.int64(0), st.is_null(1) ? QString() : st.text(1));
        }
        const int total = int(ids.size());
        for (int i = 0; i < total; ++i) {
            shown = {i, total};
            if (i % 64 == 0) keep_on();
            Order order;
            try {
                order = s->load_order(ids[std::size_t(i)].first);
            } catch (const OrderBeyondBounds& e) {
                return {beyond_bounds(read, e), e.text()};
            }
            if (const QString reason = bad_order(read, order, ids[std::size_t(i)].second); !reason.isEmpty())
                return {reason, {}};
        }
        shown = {total, total};
        keep_on();
        s->items(true);
        keep_on();
        if (const QString reason = bad_numbers(read); !reason.isEmpty()) return {reason, {}};
    } catch (const DbError& e) {
        return {reason_of(e), e.text()};
    } catch (const Error& e) {
        // The program's own file, with a record it cannot read.
        return {DAMAGED, e.text()};
    } catch (const std::exception& e) {
        return {DAMAGED, QString::fromUtf8(e.what())};
    }
    return {};
}

}  // namespace

LoadedCopy LoadedCopy::load(const QString& path, const QString& password, const CheckProgress& progress) {
    LoadedCopy copy;
    const QFileInfo info(path);
    if (!info.exists()) throw BackupError(QStringLiteral("файл не найден"));
    if (info.isDir() || !QFileInfo(path).isReadable()) throw BackupError(QStringLiteral("файл не читается"));
    copy.path_ = info.absoluteFilePath();
    if (is_encrypted(path)) {
        // Decrypted data never reaches the disk: it is held here, and its working copy beside it.
        if (info.size() > MAX_DECRYPTED_BYTES)
            throw BackupError(QStringLiteral("зашифрованная копия больше %1 ГБ: расшифровать её можно только в "
                                             "памяти, а столько программа не удержит")
                                  .arg(MAX_DECRYPTED_BYTES >> 30));
        try {
            copy.image_ = decrypt_bytes(path, password, progress);
        } catch (const std::bad_alloc&) {
            throw BackupError(QStringLiteral("не хватает памяти, чтобы расшифровать копию (%1 МБ)").arg(info.size() >> 20));
        }
        // A copy kept with a write-ahead log is read, and restored, in the journal mode the
        // program uses: the log's mark in the header (bytes 18 and 19) is the only difference.
        static const QByteArray SQLITE_MAGIC("SQLite format 3\0", 16);
        if (copy.image_.size() >= 100 && copy.image_.startsWith(SQLITE_MAGIC)) {
            char* header = copy.image_.data();
            if (header[18] == 2 && header[19] == 2) header[18] = header[19] = 1;
        }
        copy.db_.emplace(FileConnection::over_image(copy.image_));
        return copy;
    }
    // A plain copy is read from its file by SQLite, with its write-ahead log when one lies beside
    // it. What SQLite makes beside the file to read a log is taken away again at the end.
    for (const QString& end : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (!QFileInfo::exists(copy.path_ + end)) copy.made_ << copy.path_ + end;
    copy.db_.emplace(copy.path_, FileConnection::Access::ReadOnly);
    // A read held from here to the end: what is checked is what is put back, whoever writes the file.
    copy.db_->run("BEGIN");
    try {
        Statement st = copy.db_->prepare("SELECT count(*) FROM sqlite_master");
        st.step();
    } catch (const DbError&) {
        // Not a database, or a damaged one: the check says which.
    }
    return copy;
}

LoadedCopy::LoadedCopy(LoadedCopy&& other) noexcept
    : image_(std::move(other.image_)), db_(std::move(other.db_)), path_(std::move(other.path_)), made_(std::move(other.made_)) {
    other.db_.reset();
    other.made_.clear();
}

LoadedCopy& LoadedCopy::operator=(LoadedCopy&& other) noexcept {
    std::swap(image_, other.image_);
    std::swap(db_, other.db_);
    std::swap(path_, other.path_);
    std::swap(made_, other.made_);
    return *this;
}

LoadedCopy::~LoadedCopy() {
    db_.reset();
    // Hundreds of megabytes: handed back in pieces (see give_back_pages). Only while no other
    // array shares them.
    if (!image_.isEmpty() && image_.isDetached()) give_back_pages(image_.data(), image_.size());
    for (const QString& file : made_) {
        const QFileInfo made(file);
        if (made.isFile() && (made.size() == 0 || file.endsWith(QStringLiteral("-shm")))) QFile::remove(file);
    }
}

QString LoadedCopy::check_file(const QString& work_dir) { return QDir(work_dir).filePath(CHECK_FILE); }

void remove_check_leftovers(const QString& folder) {
    const QString file = LoadedCopy::check_file(folder);
    for (const QString& end : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + end);
}

BackupCheck LoadedCopy::check(const CheckProgress& progress, const QString& work_dir) const {
    bool stopped = false;
    const auto go_on = [&](int done, int total) {
        if (!stopped && progress && !progress(done, total)) stopped = true;
        return !stopped;
    };
    try {
        if (const QString answer = db_->integrity_check([&] { return go_on(0, 0); }); !answer.isEmpty())
            return {DAMAGED, answer};
        bool settings = false;
        bool orders = false;
        {
            Statement st = db_->prepare("SELECT name FROM sqlite_master WHERE type='table'");
            while (st.step()) {
                const QString name = st.text(0);
                settings = settings || name == QStringLiteral("settings");
                orders = orders || name == QStringLiteral("orders");
            }
        }
        if (!settings || !orders) return {FOREIGN, QStringLiteral("no table settings or orders")};
        // Looked at before anything of the copy runs: a trigger of a name the program never gives
        // one would fire in the opening below.
        for (const auto& entry : triggers_and_views(*db_))
            if (!program_schema().objects.count(entry.first))
                return {STRANGERS, QStringLiteral("foreign trigger or view: ") + entry.first};
        return open_as_program(*db_, !image_.isEmpty(), work_dir, go_on);
    } catch (const BackupStopped&) {
        return {{}, {}, true};
    } catch (const DbError& e) {
        if (stopped) return {{}, {}, true};
        return {reason_of(e), e.text()};
    }
}

QString check_backup(const QString& path) { return check_backup(path, {}).reason; }

BackupCheck check_backup(const QString& path, const CheckProgress& progress) {
    try {
        return LoadedCopy::load(path).check(progress);
    } catch (const BackupError& e) {
        return {e.text(), {}};
    } catch (const DbError& e) {
        return {reason_of(e), e.text()};
    }
}

int rewrap_folder(const QString& folder_text, const std::optional<CryptoPair>& crypto) {
    const QString folder = trim(folder_text);
    if (!crypto || folder.isEmpty()) return 0;
    int count = 0;
    for (const QString& path : list_backups(folder)) {
        if (!path.endsWith(ENC_SUFFIX)) continue;
        try {
            rewrap_file(path, crypto->first, crypto->second);
            ++count;
        } catch (...) {
            // A copy that fails keeps its old key; the others are still re-keyed.
        }
    }
    return count;
}

}  // namespace malvek
