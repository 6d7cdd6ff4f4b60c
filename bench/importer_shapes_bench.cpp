// Recognition of small crafted documents whose shapes once made its cost grow with the square of
// their size: name cells of a short text and a long run of «1,», a long run of «Итого:» rows, one
// line of many organisations, «Основание:» followed by many titles, a heading over every goods row, a
// kit with a long run of parts. Each is given as a reader gives
// it, at 1× (about 5 KB of text, the size of the crafted workbooks), 10× and 200× (about 1 MB);
// the bare figure is an ordinary transfer document of the same size. Beside them, the longest the
// window stops answering while such a workbook goes through the import to its review (counter
// stall_ms; the workbooks hold few goods lines, so that the review adds little), and the same
// timer's largest gap on the idle window.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <vector>

#include "app/documents/xlsx.h"
#include "app/importer/parse.h"
#include "app/importer/reader_child.h"
#include "app/store/storage.h"
#include "app/ui/import/import_dialog.h"
#include "app/ui/import/run_import.h"
#include "app/ui/kit/asker.h"
#include "support/median.h"
#include "support/stall.h"
#include "support/stock_db.h"
#include "support/supplier_files.h"
#include "support/widget_bench.h"

using namespace malvek;
using namespace malvek::bench;

namespace {

// The text each shape has at 1×.
constexpr qsizetype ONE_X_CHARS = 5000;

const Row HEADER = {"№", "Наименование", "Кол-во", "Ед.", "Цена", "Сумма"};
const QString TEXT = QStringLiteral("Счет на оплату № 5 от 01.02.2024\nПоставщик: ООО «Альфа»\n");

Row goods(int i) {
    return {QString::number(i + 1), QStringLiteral("Фильтр масляный %1").arg(i), "2", "шт", "100,00", "200,00"};
}

qsizetype size_of(const DocContent& c) {
    qsizetype n = c.text.size();
    for (const Table& t : c.tables)
        for (const Row& r : t)
            for (const QString& cell : r) n += cell.size() + 1;
    return n;
}

// A goods table of ten rows whose names are a short text followed by a run of «1,».
DocContent name_runs(int times) {
    DocContent c;
    c.text = TEXT;
    Table t{HEADER};
    const qsizetype run = ONE_X_CHARS * times / 10 / 2;
    for (int i = 0; i < 10; ++i) {
        Row r = goods(i);
        r[1] = QStringLiteral("Фильтр, ") + QStringLiteral("1,").repeated(run);
        t.push_back(r);
    }
    c.tables.push_back(std::move(t));
    return c;
}

// Three goods rows, a run of «Итого:» rows (each the subtotal of a part, as goods follow it) and a
// last goods row.
DocContent totals_run(int times) {
    DocContent c;
    c.text = TEXT;
    Table t{HEADER};
    for (int i = 0; i < 3; ++i) t.push_back(goods(i));
    const Row total = {"", "Итого:", "", "", "", "600,00"};
    const qsizetype rows = ONE_X_CHARS * times / 15;
    for (qsizetype i = 0; i < rows; ++i) t.push_back(total);
    t.push_back(goods(3));
    c.tables.push_back(std::move(t));
    return c;
}

// One line of the text holding a run of organisations, none named as the seller.
DocContent organisations(int times) {
    DocContent c = upd_content(3);
    c.text = QStringLiteral("Покупатель: ") + QStringLiteral("ООО «Бета» ").repeated(ONE_X_CHARS * times / 11) +
             QStringLiteral("\nСчет на оплату № 5 от 01.02.2024");
    return c;
}

// «Основание:» and a run of the titles of other documents on its line.
DocContent basis_titles(int times) {
    DocContent c = upd_content(3);
    c.text = QStringLiteral("Поставщик: ООО «Альфа»\nОснование: ") +
             QStringLiteral("Счет № 880 от 13.03.2024, ").repeated(ONE_X_CHARS * times / 26);
    return c;
}

// A heading row before every goods row, each opening a section of its own; no total confirms any.
DocContent sections_run(int times) {
    DocContent c;
    c.text = TEXT;
    Table t{HEADER};
    const qsizetype rows = ONE_X_CHARS * times / 60;
    for (qsizetype i = 0; i < rows; ++i) {
        t.push_back({"", QStringLiteral("Раздел %1").arg(i), "", "", "", ""});
        t.push_back(goods(int(i)));
    }
    c.tables.push_back(std::move(t));
    return c;
}

// One priced line and a long run of parts under it without prices.
DocContent parts_run(int times) {
    DocContent c;
    c.text = TEXT;
    Table t{HEADER, goods(0), {"", QStringLiteral("в том числе:"), "", "", "", ""}};
    const qsizetype rows = ONE_X_CHARS * times / 25;
    for (qsizetype i = 0; i < rows; ++i) t.push_back({"", QStringLiteral("деталь %1").arg(i), "1", "шт", "", ""});
    t.push_back(goods(1));
    c.tables.push_back(std::move(t));
    return c;
}

// An ordinary transfer document of the shapes' size.
DocContent plain(int times) {
    const qsizetype row = size_of(upd_content(101)) - size_of(upd_content(100));
    return upd_content(static_cast<int>(std::max<qsizetype>(1, ONE_X_CHARS * times / row)));
}

void recognize(benchmark::State& state, DocContent (*make)(int)) {
    const DocContent c = make(static_cast<int>(state.range(0)));
    std::size_t lines = 0;
    for (auto _ : state) {
        try {
            lines = parse_content(c, QStringLiteral("crafted.xlsx")).lines.size();
        } catch (const ImportRefusal&) {
            lines = 0;  // a refusal ends the recognition as well
        }
    }
    state.counters["KB"] = double(size_of(c)) / 1000;
    state.counters["lines"] = double(lines);
}

void BM_NameRuns(benchmark::State& state) { recognize(state, name_runs); }
void BM_TotalsRun(benchmark::State& state) { recognize(state, totals_run); }
void BM_Organisations(benchmark::State& state) { recognize(state, organisations); }
void BM_BasisTitles(benchmark::State& state) { recognize(state, basis_titles); }
void BM_SectionsRun(benchmark::State& state) { recognize(state, sections_run); }
void BM_PartsRun(benchmark::State& state) { recognize(state, parts_run); }
void BM_Plain_Bare(benchmark::State& state) { recognize(state, plain); }
BENCHMARK(BM_NameRuns)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalsRun)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Organisations)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BasisTitles)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionsRun)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartsRun)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_Bare)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

// ---- the window while a crafted workbook is recognised ----

QString files_dir() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/importer_shapes-XXXXXX"));
    return dir.path();
}

// A cell holds at most 32,767 characters: a longer line of text goes over the cells of its row
// (which the reader joins with a space), cut at spaces.
constexpr qsizetype CELL_CHARS = 30000;

QString cell_name(int col, int row) {
    QString letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.prepend(QChar(char16_t(u'A' + (c - 1) % 26)));
    return letters + QString::number(row);
}

// The shape as a workbook of one sheet: its text lines, then its table.
QString workbook_of(const DocContent& c, const QString& name) {
    const QString path = files_dir() + u'/' + name;
    xlsx::Workbook wb;
    xlsx::Sheet& s = wb.add_sheet(QStringLiteral("Товары"));
    int r = 1;
    for (const QString& l : c.text.split(u'\n')) {
        int col = 0;
        for (qsizetype from = 0; from < l.size();) {
            qsizetype to = std::min(l.size(), from + CELL_CHARS);
            if (to < l.size()) to = std::max(from + 1, l.lastIndexOf(u' ', to) + 1);
            s.cell(cell_name(col++, r), l.mid(from, to - from).trimmed());
            from = to;
        }
        ++r;
    }
    ++r;
    for (const Table& t : c.tables)
        for (const Row& row : t) {
            for (std::size_t k = 0; k < row.size(); ++k)
                if (!row[k].isEmpty()) s.cell(cell_name(int(k), r), row[k]);
            ++r;
        }
    wb.save(path);
    return path;
}

// Says nothing: a refusal would end the import before its review.
struct QuietAsker : ui::Asker {
    QStringList told;
    bool question(QWidget*, const QString&, const QString&) override { return false; }
    void warning(QWidget*, const QString& title, const QString& text) override { told << title + ": " + text; }
    void information(QWidget*, const QString& title, const QString& text) override { told << title + ": " + text; }
};

void BM_Idle(benchmark::State& state) {
    std::vector<double> stalls;
    for (auto _ : state) stalls.push_back(idle_stall(1000));
    state.counters["stall_ms"] = median(stalls);
}
BENCHMARK(BM_Idle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// From the file handed to the import until its review is on screen; the review is then closed.
void through_import(benchmark::State& state, const QString& path) {
    Storage& s = stock_store();
    std::vector<double> stalls;
    for (auto _ : state) {
        QuietAsker asker;
        StallWatch watch;
        double stall = -1;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* review = qobject_cast<ui::ImportDialog*>(QApplication::activeModalWidget());
            if (!review || !review->isVisible()) return;
            stall = watch.longest();
            look.stop();
            review->reject();
        });
        QElapsedTimer clock;
        clock.start();
        watch.start();
        look.start();
        QTimer::singleShot(0, [&] { ui::run_import(nullptr, s, s.settings(), path, &asker); });
        while (stall < 0 && asker.told.isEmpty() && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (stall < 0) {
            state.SkipWithError(asker.told.isEmpty() ? "the review did not come" : qPrintable(asker.told.join(' ')));
            break;
        }
        stalls.push_back(stall);
    }
    state.counters["stall_ms"] = median(stalls);
}

void BM_ImportNameRuns(benchmark::State& state) {
    static const QString path = workbook_of(name_runs(10), QStringLiteral("name_runs.xlsx"));
    through_import(state, path);
}
void BM_ImportOrganisations(benchmark::State& state) {
    static const QString path = workbook_of(organisations(200), QStringLiteral("organisations.xlsx"));
    through_import(state, path);
}
BENCHMARK(BM_ImportNameRuns)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ImportOrganisations)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The reader this build made, wherever the benchmark runs from.
    set_reader_program(QStringLiteral(MALVEK_READER));
    return widget_bench_main(argc, argv, [] { stock_store(); });
}
