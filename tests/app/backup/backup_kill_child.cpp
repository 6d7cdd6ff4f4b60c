// One of the program's long writes, for a parent that kills it meanwhile. Says "ready" on
// standard output just before it starts and "done" once it has ended.
//   copy DB SECOND              the day's copies as at closing, from a connection of their own
//   restore DB SOURCE PASSWORD  an encrypted copy put in place of the database
//   put_back DB SOURCE          a plain copy put in place from a thread of its own, as the window does
//   check DB SOURCE             a plain copy checked for a restore into the database, as the window checks it
//   export PATH ROWS            a report workbook of ROWS rows

#include "app/backup/restore_job.h"
#include "app/backup/daily_copy.h"
#include "app/base/money.h"
#include "app/reports/report_xlsx.h"
#include "app/store/storage.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <thread>

using namespace malvek;

namespace {

// A restore that checks the copy as the window does and is then answered No.
struct CheckOnly : RestoreJob::Host {
    std::optional<QString> ask_password() override { return QString(); }
    bool ask_to_replace(const QString&) override { return false; }
    bool save_open_order() override { return true; }
    bool run_step(const QString&, bool, std::function<void(const CheckProgress&)> step) override {
        step([](int, int) { return true; });
        return true;
    }
    void refused(const RestoreJob::Refusal&) override {}
    bool tell(const QString&) override { return false; }
    void record(std::exception_ptr, const QString&) override {}
    void relaunch() override {}
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.isEmpty()) return 2;
    const auto say = [](const char* what) {
        std::fputs(what, stdout);
        std::fflush(stdout);
    };
    if (a[0] == QLatin1String("copy") && a.size() == 3) {
        say("ready\n");
        DailyCopy::make_on_this_thread(DailyCopy::When::Always, a[1], a[2], std::nullopt);
    } else if (a[0] == QLatin1String("restore") && a.size() == 4) {
        Storage s(a[1]);
        say("ready\n");
        restore(s, a[2], a[3]);
    } else if (a[0] == QLatin1String("put_back") && a.size() == 3) {
        Storage s(a[1]);
        const LoadedCopy copy = LoadedCopy::load(a[2]);
        s.hand_over_for_restore();
        say("ready\n");
        std::thread worker([&] { RestoreJob::put_in_place(s.path, copy); });
        worker.join();
    } else if (a[0] == QLatin1String("check") && a.size() == 3) {
        Storage s(a[1]);
        RestoreJob job(s, a[2]);
        CheckOnly host;
        say("ready\n");
        job.run(host);
        if (job.refusal()) return 1;
    } else if (a[0] == QLatin1String("export") && a.size() == 3) {
        const std::size_t n = a[2].toULongLong();
        ReportRows rows{n, [](std::size_t k, ReportRow& row) {
                            row = {QStringLiteral("Строка отчёта %1").arg(k), static_cast<long long>(k),
                                   as_decimal("1234.56")};
                        }};
        say("ready\n");
        save_table_from(a[1], QStringLiteral("Отчёт"), QStringLiteral("Период"),
                        {QStringLiteral("Название"), QStringLiteral("Номер"), QStringLiteral("Сумма")}, rows,
                        std::nullopt, {}, {2}, {});
    } else {
        return 2;
    }
    say("done\n");
    return 0;
}
