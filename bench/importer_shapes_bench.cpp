// Recognition of small crafted documents whose shapes once made its cost grow with the square of
// their size: name cells of a short text and a long run of «1,», a long run of «Итого:» rows, one
// line of many organisations, «Основание:» followed by many titles, a heading over every goods row, a
// kit with a long run of parts, header cells of many « / », a deposit or a service under every
// goods row, the totals of many pages in the text, sheets alike but for their last line, rows of
// many cells beyond the header, an article's header of many words, the recognition traced, and (read
// from their files) a Word file of paragraphs joined by deleted marks and a PDF whose every row
// wraps in its ruled cells. Each is given as a reader gives
// it, at 1× (about 5 KB of text, the size of the crafted workbooks), 10× and 200× (about 1 MB);
// the bare figure is an ordinary transfer document of the same size. The review of those whose
// figures it holds against the lines is timed beside the review of a goods table as long. Beside
// them, the longest the
// window stops answering while such a workbook goes through the import to its review (counter
// stall_ms; the workbooks hold few goods lines, so that the review adds little), and the same
// timer's largest gap on the idle window.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <vector>

#include "app/base/money.h"
#include "app/documents/xlsx.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/read/reader_child.h"
#include "app/store/storage.h"
#include "app/ui/import/import_dialog.h"
#include "app/ui/import/run_import.h"
#include "app/ui/kit/asker.h"
#include "support/median.h"
#include "support/peak_memory.h"
#include "support/stall.h"
#include "support/stock_db.h"
#include "support/supplier_files.h"
#include "support/widget_bench.h"
#include "tests/support/pdf_sketch.h"
#include "tests/support/zip_maker.h"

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

// ---- shapes whose rules once cost more than the file ----

// Rows above the header, each one cell of «x / » written over and over: a header in two languages
// gone wrong, no half of which names a column.
DocContent header_slashes(int times) {
    DocContent c;
    c.text = TEXT;
    Table t;
    const int rows = std::min(times, 60);
    const qsizetype pieces = ONE_X_CHARS * times / rows / 4;
    for (int i = 0; i < rows; ++i) t.push_back({QStringLiteral("x / ").repeated(pieces) + QStringLiteral("x")});
    t.push_back(HEADER);
    for (int i = 0; i < 10; ++i) t.push_back(goods(i));
    c.tables.push_back(std::move(t));
    return c;
}

// Rows of a name and many figure columns under no header, one count, price and sum among them: the
// readings of the columns are searched by their figures alone.
DocContent figure_columns(int times) {
    DocContent c;
    c.text = TEXT;
    Table t;
    const qsizetype rows = ONE_X_CHARS * times / 78;
    for (qsizetype i = 0; i < rows; ++i) {
        const int qty = int(i % 7) + 1, price = 100 + int(i % 50);
        Row r{QStringLiteral("Деталь кузова %1").arg(i), QString::number(qty), QStringLiteral("%1,00").arg(price),
              QStringLiteral("%1,00").arg(qty * price)};
        for (int k = 0; k < 11; ++k) r.push_back(QString::number((i * (k + 3)) % 997 + k));
        t.push_back(std::move(r));
    }
    c.tables.push_back(std::move(t));
    return c;
}

// Each goods row followed by a row of `extra` (a deposit, a service), whose sum the payable holds.
DocContent goods_and(int times, const Row& extra) {
    DocContent c;
    Table t{HEADER};
    const qsizetype rows = ONE_X_CHARS * times / 80;
    for (qsizetype i = 0; i < rows; ++i) {
        t.push_back(goods(int(i)));
        t.push_back(extra);
    }
    c.tables.push_back(std::move(t));
    c.text = TEXT + QStringLiteral("Итого к оплате: %1,00\n").arg(rows * 200 + rows * 50);
    return c;
}

// A deposit for its container under every goods row: each a charge of the payable's.
DocContent deposits_run(int times) {
    return goods_and(times, {"", QStringLiteral("Залог за возвратную тару"), "1", "шт", "50,00", "50,00"});
}

// Half the rows services («усл»): each a charge of the payable's.
DocContent services_run(int times) {
    return goods_and(times, {"", QStringLiteral("Доставка"), "1", QStringLiteral("усл"), "50,00", "50,00"});
}

// A long goods table and, in the text, the totals of its pages, four charges and the payable.
DocContent page_totals(int times) {
    DocContent c;
    Table t{HEADER};
    const qsizetype rows = ONE_X_CHARS * times / 40;
    for (qsizetype i = 0; i < rows; ++i) t.push_back(goods(int(i)));
    c.tables.push_back(std::move(t));
    c.text = TEXT;
    constexpr int PAGES = 64;
    const qsizetype per_page = std::max<qsizetype>(1, rows / PAGES);
    // pages of a few lines more or fewer, each total a figure of its own
    for (int p = 0; p < PAGES; ++p)
        c.text += QStringLiteral("Итого по странице %1: %2,00\n").arg(p + 1).arg((per_page + p) * 200);
    const char16_t* const charges[] = {u"Доставка: 500,00", u"Упаковка: 300,00", u"Погрузка: 200,00",
                                       u"Транспортные услуги: 100,00"};
    for (const char16_t* ch : charges) c.text += QString::fromUtf16(ch) + u'\n';
    c.text += QStringLiteral("В том числе НДС 22 %: %1\n").arg(fmt_money(money(Decimal(rows * 200) * Decimal(22) / Decimal(122))));
    c.text += QStringLiteral("Всего к оплате: %1,00\n").arg(rows * 200 + 1100);
    return c;
}

// A short goods table and, in the text, the total of every page of a long document with its VAT.
DocContent totals_in_text(int times) {
    DocContent c = upd_content(30);
    const qsizetype pages = ONE_X_CHARS * times / 70;
    for (qsizetype p = 0; p < pages; ++p)
        c.text += QStringLiteral("\nИтого по странице %1: %2,00\nВ том числе НДС: %3,00").arg(p + 1).arg(1220 + p).arg(220 + p);
    return c;
}

// A long goods table and one total.
DocContent one_total(int times) {
    DocContent c;
    Table t{HEADER};
    const qsizetype rows = ONE_X_CHARS * times / 40;
    for (qsizetype i = 0; i < rows; ++i) t.push_back(goods(int(i)));
    c.tables.push_back(std::move(t));
    c.text = TEXT + QStringLiteral("Итого: %1,00\n").arg(rows * 200);
    return c;
}

// Sheets of a workbook alike but for their last line, as a copy per day of one bill.
DocContent sheets_alike(int times) {
    constexpr int ROWS = 20;
    DocContent c;
    c.text = TEXT;
    Table sheet{HEADER};
    for (int i = 0; i < ROWS; ++i) sheet.push_back(goods(i));
    const qsizetype sheets = std::max<qsizetype>(2, ONE_X_CHARS * times / (ROWS * 40));
    for (qsizetype k = 0; k < sheets; ++k) {
        sheet.back()[1] = QStringLiteral("Фильтр воздушный %1").arg(k);
        c.tables.push_back(sheet);
        c.table_info.push_back({{}, 0, -1, {}, QStringLiteral("Лист%1").arg(k + 1)});
    }
    return c;
}

// Goods rows each followed by a long run of cells beyond the header, every one of other words:
// none lands in a field, and each is named on its line.
DocContent unread_words(int times) {
    DocContent c;
    c.text = TEXT;
    Table t{HEADER};
    const qsizetype cells = ONE_X_CHARS * times / 10 / 12;
    for (int i = 0; i < 10; ++i) {
        Row r = goods(i);
        for (qsizetype k = 0; k < cells; ++k) r.push_back(QStringLiteral("слово %1").arg(k * 10 + i));
        t.push_back(std::move(r));
    }
    c.tables.push_back(std::move(t));
    return c;
}

// An article's header going on in a long run of words that name no other column, as a header over
// an article and a brand at once would.
DocContent long_article_header(int times) {
    DocContent c;
    c.text = TEXT;
    Row header = HEADER;
    header.insert(header.begin() + 2, QStringLiteral("Артикул") + QStringLiteral(" позиции").repeated(ONE_X_CHARS * times / 2 / 8));
    Table t{header};
    for (int i = 0; i < 10; ++i) {
        Row r = goods(i);
        r.insert(r.begin() + 2, QStringLiteral("OC %1 MAHLE").arg(90 + i));
        t.push_back(std::move(r));
    }
    c.tables.push_back(std::move(t));
    return c;
}

void recognize(benchmark::State& state, DocContent (*make)(int)) {
    const DocContent c = make(static_cast<int>(state.range(0)));
    std::size_t lines = 0;
    for (auto _ : state) {
        try {
            const ParsedDoc d = parse_content(c, QStringLiteral("crafted.xlsx"));
            lines = d.lines.size();
            state.counters["stated"] = double(d.stated.size());
        } catch (const ImportRefusal&) {
            lines = 0;  // a refusal ends the recognition as well
        }
    }
    state.counters["KB"] = double(size_of(c)) / 1000;
    state.counters["lines"] = double(lines);
}

void BM_NameRuns(benchmark::State& state) { recognize(state, name_runs); }
void BM_UnreadWords(benchmark::State& state) { recognize(state, unread_words); }
void BM_LongArticleHeader(benchmark::State& state) { recognize(state, long_article_header); }
void BM_TotalsRun(benchmark::State& state) { recognize(state, totals_run); }
void BM_Organisations(benchmark::State& state) { recognize(state, organisations); }
void BM_BasisTitles(benchmark::State& state) { recognize(state, basis_titles); }
void BM_SectionsRun(benchmark::State& state) { recognize(state, sections_run); }
void BM_PartsRun(benchmark::State& state) { recognize(state, parts_run); }
void BM_Plain_Bare(benchmark::State& state) { recognize(state, plain); }
void BM_HeaderSlashes(benchmark::State& state) { recognize(state, header_slashes); }
void BM_FigureColumns(benchmark::State& state) { recognize(state, figure_columns); }
void BM_DepositsRun(benchmark::State& state) { recognize(state, deposits_run); }
void BM_ServicesRun(benchmark::State& state) { recognize(state, services_run); }
void BM_PageTotals(benchmark::State& state) { recognize(state, page_totals); }
void BM_OneTotal(benchmark::State& state) { recognize(state, one_total); }
void BM_TotalsInText(benchmark::State& state) { recognize(state, totals_in_text); }
BENCHMARK(BM_NameRuns)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalsRun)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Organisations)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BasisTitles)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionsRun)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartsRun)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_Bare)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaderSlashes)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FigureColumns)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepositsRun)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServicesRun)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageTotals)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneTotal)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalsInText)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnreadWords)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongArticleHeader)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

// An ordinary document recognised with the pass of every field traced, as parse_probe --trace
// does, and the memory that adds at its peak beside the recognition alone (counter peak_MB).
void BM_Traced(benchmark::State& state) {
    const DocContent c = plain(static_cast<int>(state.range(0)));
    std::size_t lines = 0;
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        RecognitionTrace trace;
        lines = parse_content(c, QStringLiteral("crafted.xlsx"), {}, &trace).lines.size();
        peak = std::max(peak, memory.added_mb());
    }
    state.counters["KB"] = double(size_of(c)) / 1000;
    state.counters["lines"] = double(lines);
    state.counters["peak_MB"] = peak;
}
// the same recognition untraced, its memory measured alike
void BM_Untraced_Bare(benchmark::State& state) {
    const DocContent c = plain(static_cast<int>(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        benchmark::DoNotOptimize(parse_content(c, QStringLiteral("crafted.xlsx")).lines.size());
        peak = std::max(peak, memory.added_mb());
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_Traced)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Untraced_Bare)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

// The shape recognised and its review on screen: the review holds the lines against the figures
// the document states, a charge for each service or deposit row. Two reviews first, untimed: the
// first large reviews of a process pay for memory the later ones find ready (the allocator keeps
// such blocks only once one is freed, and its pages once they are used again), and would be held
// against a bare review that did not; the first review after start takes about twice as long.
void to_the_review(benchmark::State& state, DocContent (*make)(int)) {
    Storage& s = stock_store();
    const Settings settings = s.settings();
    const DocContent c = make(static_cast<int>(state.range(0)));
    for (int warm = 0; warm < 2; ++warm) {
        {
            ui::ImportDialog d(s, settings, parse_content(c, QStringLiteral("crafted.xlsx")));
            d.show();
            settle();
        }
        settle();
    }
    for (auto _ : state) {
        {
            ui::ImportDialog d(s, settings, parse_content(c, QStringLiteral("crafted.xlsx")));
            d.show();
            settle();
        }
        settle();
    }
    state.counters["KB"] = double(size_of(c)) / 1000;
}
void BM_ReviewDeposits(benchmark::State& state) { to_the_review(state, deposits_run); }
void BM_ReviewServices(benchmark::State& state) { to_the_review(state, services_run); }
void BM_ReviewPageTotals(benchmark::State& state) { to_the_review(state, page_totals); }
// as many lines as the shapes, one total
void BM_ReviewGoods_Bare(benchmark::State& state) { to_the_review(state, one_total); }
BENCHMARK(BM_ReviewDeposits)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReviewServices)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReviewPageTotals)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReviewGoods_Bare)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sheets of a workbook, recognised as the sheets of one file.
void BM_SheetsAlike(benchmark::State& state) {
    const DocContent c = sheets_alike(static_cast<int>(state.range(0)));
    std::size_t lines = 0;
    for (auto _ : state) lines = parse_content(c, QStringLiteral("crafted.xlsx")).lines.size();
    state.counters["KB"] = double(size_of(c)) / 1000;
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_SheetsAlike)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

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

// A Word file of paragraphs whose marks a tracked change deleted, each running on into the next,
// about `times` × 5 KB of text, then its goods table.
QString tracked_docx(int times) {
    const QString path = files_dir() + QStringLiteral("/tracked-%1.docx").arg(times);
    if (QFileInfo::exists(path)) return path;
    QByteArray body;
    const qsizetype paragraphs = ONE_X_CHARS * times / 12;
    body += "<w:p><w:r><w:t>" + TEXT.split(u'\n').front().toUtf8() + "</w:t></w:r></w:p>";
    for (qsizetype i = 0; i < paragraphs; ++i)
        body += "<w:p><w:pPr><w:rPr><w:del w:id=\"" + QByteArray::number(i) +
                "\" w:author=\"a\"/></w:rPr></w:pPr><w:r><w:t xml:space=\"preserve\">Абзац " + QByteArray::number(i * 7919 % 100000) +
                " </w:t></w:r></w:p>";
    body += "<w:p/><w:tbl>";
    for (int i = -1; i < 10; ++i) {
        body += "<w:tr>";
        for (const QString& cell : i < 0 ? HEADER : goods(i)) body += "<w:tc><w:p><w:r><w:t>" + cell.toUtf8() + "</w:t></w:r></w:p></w:tc>";
        body += "</w:tr>";
    }
    body += "</w:tbl>";
    write_zip(path, ooxml_parts::document(body));
    return path;
}

// The Word file read and recognised, as the import's worker and reading child do.
void BM_TrackedJoins(benchmark::State& state) {
    const QString path = tracked_docx(static_cast<int>(state.range(0)));
    std::size_t lines = 0;
    for (auto _ : state) lines = parse_content(read_in_process(path), path).lines.size();
    state.counters["KB"] = double(QFileInfo(path).size()) / 1000;
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_TrackedJoins)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

// A PDF whose every goods row wraps in its cells, on ruled pages or on pages without a line, where
// the row's other cells stand in the middle of its name's lines: a name of three lines, a price
// and a sum broken at their thousands space in narrow columns; 200× about 1 MB ruled, 0.7 MB
// without lines, near the most words the reader takes from one PDF.
QString wrapped_pdf(int times, bool ruled) {
    const QString path = files_dir() + QStringLiteral("/wrapped-%1-%2.pdf").arg(times).arg(ruled);
    if (QFileInfo::exists(path)) return path;
    sketch::Sketch s(path);
    const std::vector<double> xs = sketch::edges(20, {20, 150, 30, 30, 30, 34});
    const int rows_per_page = 30, rows = times * 36;
    for (int first = 0; first < rows; first += rows_per_page) {
        if (first) s.new_page();
        s.font(9);
        s.text(20, 40, TEXT.split(u'\n').front());
        s.font(6);
        std::vector<sketch::GridCell> cells;
        for (int c = 0; c < int(HEADER.size()); ++c) cells.push_back({0, c, 1, 1, HEADER[size_t(c)]});
        const int last = std::min(rows, first + rows_per_page);
        for (int i = first; i < last; ++i) {
            const int r = i - first + 1;
            const QStringList row = {QString::number(i + 1), QStringLiteral("Фильтр масляный\nдвигателя %1\nв сборе").arg(i), "2", "шт",
                                     QStringLiteral("1\n%1,00").arg(100 + i % 900), QStringLiteral("2\n%1,00").arg(200 + i % 700)};
            for (int c = 0; c < row.size(); ++c) cells.push_back({r, c, 1, 1, row[c]});
        }
        const std::vector<double> ys = sketch::edges(50, std::vector<double>(size_t(last - first + 1), 24));
        if (ruled) {
            sketch::draw_cells(s, xs, ys, cells);
            continue;
        }
        for (const sketch::GridCell& c : cells)
            s.text_in(QRectF(QPointF(xs[size_t(c.col)] + 2, ys[size_t(c.row)]), QPointF(xs[size_t(c.col) + 1] - 2, ys[size_t(c.row) + 1])),
                      c.text, (c.col >= 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return path;
}

// The PDF read and recognised, as the import's worker and reading child do.
void wrapped(benchmark::State& state, bool ruled) {
    const QString path = wrapped_pdf(static_cast<int>(state.range(0)), ruled);
    std::size_t lines = 0;
    for (auto _ : state) lines = parse_content(read_in_process(path), path).lines.size();
    state.counters["KB"] = double(QFileInfo(path).size()) / 1000;
    state.counters["lines"] = double(lines);
}
void BM_WrappedRuled(benchmark::State& state) { wrapped(state, true); }
void BM_WrappedUnruled(benchmark::State& state) { wrapped(state, false); }
BENCHMARK(BM_WrappedRuled)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrappedUnruled)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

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
