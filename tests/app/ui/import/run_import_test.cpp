// The whole road of an import without a person: a supplier's file of each kind through
// run_import, the review driven through its widgets, the receipt posted and the stock read back.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QThread>
#include <QThreadPool>
#include <QWindow>

#include <atomic>
#include <memory>

#include "app/base/worker.h"
#include "app/documents/xlsx.h"
#include "app/importer/read/docx_writer.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/read/reader_child.h"
#include "app/ui/import/run_import.h"
#include "app/ui/kit/error_hook.h"
#include "import_fixture.h"
#include "support/pdf_sketch.h"

using namespace import_test;

namespace {

using Fixture = ImportDialogFixture;

// Number, date and supplier stand above the goods in every file made below; REF joins the same
// words into the reference expected on the stock movements, so the two change together.
const QStringList TEXT = {QStringLiteral("Счет на оплату № 5 от 01.02.2024"), QStringLiteral("Поставщик: ООО «Альфа»")};
const QStringList HEADER = {"№", "Наименование", "Артикул", "Кол-во", "Ед.", "Цена без НДС", "Цена с НДС", "Сумма с НДС"};
// Each line is consistent in itself: the gross price is the net one plus 20 %, and quantity ×
// gross price is the sum, as in 2 × 120,00 = 240,00. Both prices are given so that a receipt can
// be posted with VAT or without it.
const std::vector<QStringList> GOODS = {
    {"1", "Фильтр масляный", "W712", "2", "шт", "100,00", "120,00", "240,00"},
    {"2", "Свеча зажигания", "BKR6", "4", "шт", "50,00", "60,00", "240,00"},
    {"3", "Ремень ГРМ", "CT1028", "1", "шт", "300,00", "360,00", "360,00"},
};
const QString REF = QStringLiteral("ООО «Альфа», Счет на оплату № 5 от 01.02.2024");

QString make_xlsx(const QString& dir) {
    const QString path = dir + QStringLiteral("/bill.xlsx");
    xlsx::Workbook wb;
    xlsx::Sheet& s = wb.add_sheet(QStringLiteral("Счет"));
    int r = 1;
    for (const QString& t : TEXT) s.cell(QStringLiteral("A%1").arg(r++), t);
    // The two text lines took A1 and A2; this leaves row 3 blank, so the header falls on row 4 and
    // the goods on rows 5 to 7.
    ++r;
    for (const QStringList& row : [] {
             std::vector<QStringList> all{HEADER};
             all.insert(all.end(), GOODS.begin(), GOODS.end());
             return all;
         }()) {
        // The column letter is counted from A, which works for up to 26 columns; the eight of
        // HEADER end at H.
        for (int c = 0; c < row.size(); ++c) s.cell(QString(QChar(u'A' + c)) + QString::number(r), row[c]);
        ++r;
    }
    wb.save(path);
    return path;
}

// The heading lines go in as a one-column table of their own, since the writer is given tables;
// the goods follow as a second table with the header as its first row.
QString make_docx(const QString& dir) {
    const QString path = dir + QStringLiteral("/bill.docx");
    Table title, goods;
    for (const QString& t : TEXT) title.push_back(Row{t});
    goods.push_back(Row(HEADER.begin(), HEADER.end()));
    for (const QStringList& g : GOODS) goods.push_back(Row(g.begin(), g.end()));
    save_docx(path, {title, goods});
    return path;
}

// Draws the bill at fixed places on a page: the two heading lines as text, then the goods as a
// grid of cells.
QString make_pdf(const QString& dir) {
    const QString path = dir + QStringLiteral("/bill.pdf");
    sketch::Sketch s(path, true);
    s.font(10, true);
    s.text(30, 40, TEXT[0]);
    s.font(9);
    s.text(30, 58, TEXT[1]);
    std::vector<sketch::GridCell> cells;
    // The header is row 0 of the grid, which is why the goods below are shifted by one.
    for (int c = 0; c < HEADER.size(); ++c) cells.push_back({0, c, 1, 1, HEADER[c]});
    for (int r = 0; r < static_cast<int>(GOODS.size()); ++r)
        for (int c = 0; c < GOODS[size_t(r)].size(); ++c) cells.push_back({r + 1, c, 1, 1, GOODS[size_t(r)][c]});
    // Eight widths for the eight columns of HEADER, four heights for the header and the three
    // goods: a column or a row added to the data needs its figure here as well.
    sketch::draw_cells(s, sketch::edges(30, {25, 200, 80, 50, 35, 80, 80, 80}), sketch::edges(80, {24, 18, 18, 18}),
                       cells);
    s.finish();
    return path;
}

// Finds a button by its exact label and gives null if there is none. Callers click the result
// unchecked, so a label changed in the program has to be changed in these tests too.
QPushButton* button(QWidget* w, const QString& text) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// The review as a user goes through it: the belt sent to the stock's belt by hand, the price
// choice set, the receipt posted.
void review_and_post(QWidget* w, bool with_vat, const QString& pick) {
    // ASSERT leaves just this helper, not the test that called it; the test notices through the
    // result of run_import.
    auto* d = qobject_cast<ImportDialog*>(w);
    ASSERT_TRUE(d);
    auto* table = d->findChild<QTableWidget*>();
    // The row is looked up by the name in the document, so the helper doesn't depend on the order
    // of lines.
    int belt = -1;
    for (int i = 0; i < table->rowCount(); ++i)
        if (table->item(i, C_NAME)->text() == QStringLiteral("Ремень ГРМ")) belt = i;
    ASSERT_GE(belt, 0);
    // The handler has to be in place before click_edit: the picker is modal, and it is the handler
    // that types the search, chooses the item and so lets the click return.
    when_modal([pick](QWidget* c) {
        auto* search = c->findChild<QLineEdit*>();
        type_keys(search, pick);
        QTest::mouseClick(button(c, QStringLiteral("ВЫБРАТЬ")), Qt::LeftButton);
    });
    click_edit(table, belt);
    QAbstractButton* vat = button(d, with_vat ? QStringLiteral("С НДС") : QStringLiteral("БЕЗ НДС"));
    // A disabled button means that this price choice can't be made for the document; the review
    // then keeps the one it has.
    if (vat->isEnabled()) QTest::mouseClick(vat, Qt::LeftButton);
    QTest::mouseClick(button(d, QStringLiteral("ПРОВЕСТИ ПРИХОД")), Qt::LeftButton);
}

// A click as the window system gives it: to the widget's window, through Qt's own checks of which
// window may take it (none under a modal box).
void system_click(QWidget* w) {
    // The click goes to the window, so the widget's centre is mapped to the window's coordinates.
    // The window must have been shown already, since windowHandle() is null until the native
    // window exists.
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
}

// Gives a copy of the first item with exactly this name, or nothing.
std::optional<Item> by_name(Fixture& f, const QString& name) {
    for (const Item& it : f.s->items())
        if (it.name == name) return it;
    return std::nullopt;
}

// An item without an entry in the stock map counts as zero. The map is held in a local so that the
// iterator stays valid while it is read.
Decimal stock_of(Fixture& f, long long id) {
    const StockMap m = f.s->stock();
    const auto it = m.find(id);
    return it == m.end() ? Decimal(0) : it->second;
}

}  // namespace

// The parameter is the kind of file as a string; the test compares it to choose the maker of the
// file.
class RunImport : public ::testing::TestWithParam<const char*> {};

// Runs the same bill twice. The first run covers the three ways a line finds its card: the filter
// by article, the belt by hand, the plug as a new card. The second shows that the hand-made match
// is remembered and that a repeated document is asked about.
TEST_P(RunImport, AFileOfEachKindIsReviewedPostedAndRemembered) {
    Fixture f;
    const QString kind = QString::fromLatin1(GetParam());
    const QString path = kind == "xlsx" ? make_xlsx(f.dir.path()) : kind == "docx" ? make_docx(f.dir.path())
                                                                                   : make_pdf(f.dir.path());
    // The article differs from the document's W712 by a space and has to match all the same.
    const long long filter = f.add_item(QStringLiteral("Фильтр Mann"), QStringLiteral("W 712"), QStringLiteral("MANN"));
    // The article has nothing in common with the document's CT1028, so this belt is reached by
    // hand; the other belt below gives the picker something it must not choose.
    const long long belt = f.add_item(QStringLiteral("Ремень Gates"), QStringLiteral("5457XS"), QStringLiteral("Gates"));
    f.add_item(QStringLiteral("Ремень генератора"), QStringLiteral("6PK"));
    Settings settings = f.s->settings();
    settings[QStringLiteral("default_markup")] = QStringLiteral("25");
    f.s->save_settings(settings);
    // The PDF is posted at net prices and the other two kinds at gross ones, so both choices are
    // covered without doubling the runs.
    const bool with_vat = kind != "pdf";

    // Set before run_import, which doesn't return until its review is closed.
    when_modal([&](QWidget* w) { review_and_post(w, with_vat, QStringLiteral("gates")); });
    const std::optional<PostingResult> result = run_import(nullptr, *f.s, f.s->settings(), path, &f.asker);
    ASSERT_TRUE(result) << kind.toStdString();
    EXPECT_EQ(result->lines, 3);
    // Three lines but one new card: the filter and the belt went to items already in stock.
    EXPECT_EQ(result->new_items, 1);
    ASSERT_EQ(f.asker.infos.size(), 1u);
    EXPECT_EQ(f.asker.infos[0].title, QStringLiteral("Приход проведён"));
    EXPECT_EQ(f.asker.infos[0].text, QStringLiteral("Загружено строк: 3.\nСоздано новых карточек: 1."));
    EXPECT_EQ(setting_text(f.s->settings(), QStringLiteral("import_dir")), f.dir.path());
    // The choice of price is kept in the settings as the text True or False.
    EXPECT_EQ(setting_text(f.s->settings(), QStringLiteral("import_with_vat")),
              with_vat ? QStringLiteral("True") : QStringLiteral("False"));

    EXPECT_EQ(stock_of(f, filter), Decimal(2));
    EXPECT_EQ(stock_of(f, belt), Decimal(1));
    // The cards were added before the import; posting gives them the document's price of the
    // chosen kind.
    EXPECT_EQ(f.s->get_item(filter)->purchase_price, with_vat ? dec("120.00") : dec("100.00"));
    EXPECT_EQ(f.s->get_item(belt)->purchase_price, with_vat ? dec("360.00") : dec("300.00"));
    const std::optional<Item> plug = by_name(f, QStringLiteral("Свеча зажигания"));
    ASSERT_TRUE(plug);
    EXPECT_EQ(plug->article, QStringLiteral("BKR6"));
    EXPECT_EQ(stock_of(f, *plug->id), Decimal(4));
    EXPECT_EQ(plug->purchase_price, with_vat ? dec("60.00") : dec("50.00"));
    // The markup of 25 % on the purchase price: 60,00 × 1,25 = 75,00 with VAT, 50,00 × 1,25 =
    // 62,50 without.
    EXPECT_EQ(plug->sale_price, with_vat ? dec("75.00") : dec("62.50"));
    EXPECT_EQ(f.s->movements(filter).front().doc, REF);

    // the same document again: every line finds its item by itself, and posting it twice is asked
    bool all_matched = false;
    // The flag starts as false, so a review that never opens fails the test. The belt, too, must
    // now be found by its article, although its card carries another one.
    when_modal([&](QWidget* w) {
        auto* table = w->findChild<QTableWidget*>();
        all_matched = table->rowCount() == 3;
        for (int i = 0; i < table->rowCount(); ++i)
            all_matched = all_matched && table->item(i, C_MATCH)->text().startsWith(QStringLiteral("✓ ")) &&
                          table->item(i, C_MATCH)->toolTip().endsWith(QStringLiteral("Найдено по артикулу"));
        // With no answer queued the question counts as answered No and the review stays open,
        // which is why it has to be cancelled next.
        QTest::mouseClick(button(w, QStringLiteral("ПРОВЕСТИ ПРИХОД")), Qt::LeftButton);  // asked: No
        QTest::mouseClick(button(w, QStringLiteral("ОТМЕНА")), Qt::LeftButton);
    });
    EXPECT_FALSE(run_import(nullptr, *f.s, f.s->settings(), path, &f.asker));
    EXPECT_TRUE(all_matched);
    // One question over both runs: the first posting raised none, and leaving the untouched review
    // raises none either.
    ASSERT_EQ(f.asker.questions.size(), 1u);
    EXPECT_EQ(f.asker.questions[0].title, QStringLiteral("Документ уже загружали"));
    // Still the 2 of the first run: nothing was received again.
    EXPECT_EQ(stock_of(f, filter), Decimal(2));
}

// A kind added here needs a maker and a branch in the test; any string other than xlsx and docx is
// taken as pdf.
INSTANTIATE_TEST_SUITE_P(Kinds, RunImport, ::testing::Values("xlsx", "docx", "pdf"));

TEST(RunImportXls, ALegacyWorkbookOfTwoWarehousesIsPostedWhole) {
    // saved by an office suite: both parts end in a subtotal, the VAT rate stands under the table
    Fixture f;
    // One of the four lines has a card with this article; the other three become new cards.
    const long long plug = f.add_item(QStringLiteral("Свеча NGK"), QStringLiteral("BKR6E"));
    const QString path = QStringLiteral(MALVEK_FIXTURES_DIR "/importer/office/two_stores.xls");
    QStringList names;
    bool all_included = true;
    when_modal([&](QWidget* w) {
        auto* table = w->findChild<QTableWidget*>();
        for (int i = 0; i < table->rowCount(); ++i) {
            names << table->item(i, C_NAME)->text();
            all_included = all_included && table->item(i, 0)->checkState() == Qt::Checked;
        }
        EXPECT_TRUE(button(w, QStringLiteral("БЕЗ НДС"))->isEnabled());  // net prices from the stated rate
        QTest::mouseClick(button(w, QStringLiteral("БЕЗ НДС")), Qt::LeftButton);
        QTest::mouseClick(button(w, QStringLiteral("ПРОВЕСТИ ПРИХОД")), Qt::LeftButton);
    });
    const std::optional<PostingResult> result = run_import(nullptr, *f.s, f.s->settings(), path, &f.asker);
    // The exact list also shows that neither warehouse's subtotal was taken for a line, and that
    // lines of both are there in order.
    EXPECT_EQ(names, (QStringList{"Свеча зажигания NGK", "Щетка стеклоочистителя 600 мм", "Вентиль бескамерный",
                                  "Грузик балансировочный 10 г"}));
    EXPECT_TRUE(all_included);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->lines, 4);
    EXPECT_EQ(result->new_items, 3);
    EXPECT_EQ(stock_of(f, plug), Decimal(4));
    EXPECT_EQ(f.s->get_item(plug)->purchase_price, dec("325.00"));
    const std::optional<Item> weight = by_name(f, QStringLiteral("Грузик балансировочный 10 г"));
    ASSERT_TRUE(weight);
    EXPECT_EQ(stock_of(f, *weight->id), Decimal(100));
    // Prices below one rouble's precision matter here: 100 pieces at 3,75 make 375,00, and a
    // rounded price would not.
    EXPECT_EQ(weight->purchase_price, dec("3.75"));
    EXPECT_EQ(f.s->movements(plug).front().doc, QStringLiteral("ООО «Гамма-Авто», Расходная накладная № 77 от 20.03.2024"));
}

// Three ways to leave without a receipt, on one store so that the remembered folder can be
// followed: the file question cancelled, a dropped file refused, and the review closed.
TEST(RunImportEntry, CancelRefusalAndAClosedReview) {
    Fixture f;
    QString asked_folder;
    // The replacement is global and refers to locals of this test, so it is taken away at the end.
    // An empty path returned stands for a cancelled question.
    set_open_file_fn([&](QWidget*, const QString& title, const QString& folder, const QString& filter) {
        asked_folder = folder;
        EXPECT_EQ(title, QStringLiteral("Документ поставщика"));
        EXPECT_EQ(filter, FILE_FILTER);
        return QString();
    });
    EXPECT_FALSE(run_import(nullptr, *f.s, f.s->settings(), QString(), &f.asker));
    // No folder has been remembered yet, so the question starts in Downloads; cancelling it leaves
    // the setting empty.
    EXPECT_EQ(asked_folder, QDir::home().filePath(QStringLiteral("Downloads")));
    EXPECT_EQ(setting_text(f.s->settings(), QStringLiteral("import_dir")), QString());

    // a dropped file the parser refuses: its reason, and the folder moved there all the same
    const QString sub = f.dir.filePath(QStringLiteral("drop"));
    QDir().mkpath(sub);
    // The file doesn't exist, yet the reason given is its format: the refusal comes from the name.
    EXPECT_FALSE(run_import(nullptr, *f.s, f.s->settings(), sub + QStringLiteral("/old.doc"), &f.asker));
    ASSERT_EQ(f.asker.warnings.size(), 1u);
    EXPECT_EQ(f.asker.warnings[0].title, QStringLiteral("Документ не разобран"));
    EXPECT_TRUE(f.asker.warnings[0].text.startsWith(QStringLiteral("Старый формат Word (.doc) не поддерживается.")));
    EXPECT_EQ(setting_text(f.s->settings(), QStringLiteral("import_dir")), sub);

    // the next question starts there; the chosen file's review closed without posting
    const QString xlsx = make_xlsx(f.dir.path());
    set_open_file_fn([&](QWidget*, const QString&, const QString& folder, const QString&) {
        asked_folder = folder;
        return xlsx;
    });
    // Closing the review ends the import without a result, but the folder of the chosen file has
    // been remembered by then.
    when_modal([](QWidget* w) { w->close(); });
    EXPECT_FALSE(run_import(nullptr, *f.s, f.s->settings(), QString(), &f.asker));
    EXPECT_EQ(asked_folder, sub);
    EXPECT_EQ(setting_text(f.s->settings(), QStringLiteral("import_dir")), f.dir.path());
    EXPECT_TRUE(f.asker.infos.empty());
    EXPECT_TRUE(f.s->items().empty());
    set_open_file_fn(nullptr);
}

// The user reads the refusal's Russian sentence; what the system said of it goes to errors.log in
// the form of the error hook's records, and no box of its own is shown.
TEST(RunImportEntry, ARefusalsOwnWordsGoToTheErrorLog) {
    Fixture f;
    // The log's folder is global too, and the function refers to the fixture; it is reset before
    // the fixture goes away.
    set_error_log_dir([&f] { return f.dir.path(); });
    const QString missing = f.dir.filePath(QStringLiteral("нет.pdf"));
    EXPECT_FALSE(run_import(nullptr, *f.s, f.s->settings(), missing, &f.asker));
    ASSERT_EQ(f.asker.warnings.size(), 1u);
    const QString sentence = QStringLiteral("Не удалось открыть файл: такого файла нет — возможно, его переместили или удалили.");
    EXPECT_EQ(f.asker.warnings[0].text, sentence);
    // Gives the whole log with line ends made uniform, or an empty string if it can't be opened.
    auto log = [&f] {
        QFile file(f.dir.filePath(QStringLiteral("errors.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                              : QString();
    };
    const QString written = log();
    EXPECT_TRUE(written.startsWith(QStringLiteral("\n=== "))) << written.toStdString();
    const qsizetype cause = written.indexOf(QStringLiteral("\nmalvek::Error: No such file or directory: ") + missing + u'\n');
    const qsizetype then = written.indexOf(QStringLiteral("\nThe above exception was the direct cause of the following exception:\n"));
    const qsizetype refusal = written.indexOf(QStringLiteral("\nmalvek::ImportRefusal: ") + sentence + u'\n');
    // indexOf gives −1 for a missing part, so the comparison checks presence and order at once:
    // the system's words first, then the linking sentence, then the refusal shown to the user.
    EXPECT_TRUE(cause > 0 && then > cause && refusal > then) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("  reading ") + missing + u'\n'));

    // a refusal that carries no words of the system's is the user's alone
    EXPECT_FALSE(run_import(nullptr, *f.s, f.s->settings(), f.dir.filePath(QStringLiteral("old.doc")), &f.asker));
    EXPECT_EQ(f.asker.warnings.size(), 2u);
    // The second refusal is shown, but the log is word for word what it was.
    EXPECT_EQ(log(), written);
    set_error_log_dir(nullptr);
}

// A reader missing beside the program: the refusal, the reason in errors.log, and the next import
// reads once the reader is back.
TEST(RunImportEntry, AMissingReaderIsARefusalWithItsReasonLogged) {
    Fixture f;
    set_error_log_dir([&f] { return f.dir.path(); });
    const QString missing = f.dir.filePath(QStringLiteral("malvek_reader"));
    // Points to a place in the temporary folder where nothing lies, so starting the child fails.
    set_reader_program(missing);
    const QString xlsx = make_xlsx(f.dir.path());
    EXPECT_FALSE(run_import(nullptr, *f.s, f.s->settings(), xlsx, &f.asker));
    // Put back right after the import and before any ASSERT, because the path is global and a test
    // that stopped early would leave it broken for the next ones.
    set_reader_program(QStringLiteral(MALVEK_READER));
    ASSERT_EQ(f.asker.warnings.size(), 1u);
    EXPECT_EQ(f.asker.warnings[0].text, QStringLiteral("Не удалось открыть файл: программа не смогла начать его чтение."));
    QFile log(f.dir.filePath(QStringLiteral("errors.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("the reading child did not start: "))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("(") + missing + QStringLiteral(")"))) << written.toStdString();
    set_error_log_dir(nullptr);

    // Nothing has to be restarted or reset: the same store takes the same file, now with a working
    // reader.
    when_modal([](QWidget* w) { QTest::mouseClick(button(w, QStringLiteral("ПРОВЕСТИ ПРИХОД")), Qt::LeftButton); });
    const std::optional<PostingResult> result = run_import(nullptr, *f.s, f.s->settings(), xlsx, &f.asker);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->lines, 3);
}

// Against a stand-in of the reading child that fails on purpose (by the file's name).
class RunImportChild : public ::testing::Test {
protected:
    // The reader's path is global, so the destructor puts the real one back, also after a failed
    // ASSERT.
    RunImportChild() { set_reader_program(QStringLiteral(MALVEK_READER_STUB)); }
    ~RunImportChild() override { set_reader_program(QStringLiteral(MALVEK_READER)); }
    Fixture f;
};

TEST_F(RunImportChild, AChildThatCrashesIsTheRefusalNamingTheFileAndTheProgramGoesOn) {
    EXPECT_FALSE(run_import(nullptr, *f.s, f.s->settings(), f.dir.filePath(QStringLiteral("abort.xlsx")), &f.asker));
    ASSERT_EQ(f.asker.warnings.size(), 1u);
    EXPECT_EQ(f.asker.warnings[0].title, QStringLiteral("Документ не разобран"));
    // The file is named above the general sentence.
    EXPECT_EQ(f.asker.warnings[0].text, QStringLiteral("«abort.xlsx»\n\n") + unreadable_file_text());
    EXPECT_TRUE(f.s->items().empty());

    set_reader_program(QStringLiteral(MALVEK_READER));
    when_modal([](QWidget* w) { QTest::mouseClick(button(w, QStringLiteral("ПРОВЕСТИ ПРИХОД")), Qt::LeftButton); });
    const std::optional<PostingResult> result = run_import(nullptr, *f.s, f.s->settings(), make_xlsx(f.dir.path()), &f.asker);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->lines, 3);
}

TEST_F(RunImportChild, AReadingShowsItsBoxAndItsCancelStopsItQuietly) {
    QElapsedTimer clock;
    clock.start();
    QString label;
    QTimer poll;
    poll.setInterval(5);
    // run_import blocks this function, so the box is watched for from a timer that fires inside
    // its event loop. Stopping the timer before the click keeps a later tick from clicking again.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        label = box->findChild<QLabel*>()->text();
        QTest::mouseClick(button(box, QStringLiteral("ОТМЕНА")), Qt::LeftButton);
    });
    poll.start();
    EXPECT_FALSE(run_import(nullptr, *f.s, f.s->settings(), f.dir.filePath(QStringLiteral("hang.xlsx")), &f.asker));
    EXPECT_LT(clock.elapsed(), 20000);  // the stand-in would wait a minute
    EXPECT_EQ(label, QStringLiteral("Чтение файла «hang.xlsx»…"));
    // A reading stopped by the user is no refusal: neither a warning nor a message follows.
    EXPECT_TRUE(f.asker.warnings.empty());
    EXPECT_TRUE(f.asker.infos.empty());
}

// A box the program raises while a file is read (the day's copy finding the database damaged, the
// clock behind, the error hook) takes the user's own click, and then the reading's box takes its
// ОТМЕНА. A box that no click reaches is closed by a watchdog, so that the fault fails the test
// instead of hanging it.
TEST_F(RunImportChild, ABoxRaisedWhileAFileIsReadTakesTheUsersClick) {
    QWidget window;
    window.resize(400, 300);
    window.show();
    bool clicked = false, answered = false, watchdog = false, stopped = false;
    QTimer click, watch, stop;
    click.setSingleShot(true);
    watch.setSingleShot(true);
    stop.setInterval(20);
    // Fires once, 100 ms after the box is raised. If the box isn't the active one by then, clicked
    // stays false and the test fails.
    QObject::connect(&click, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            system_click(box->button(QMessageBox::Ok));
            clicked = true;
        }
    });
    // The way out if the click is not taken: after five seconds the box is closed from code, and
    // the flag records that it was needed.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            watchdog = true;
            box->done(QMessageBox::Ok);
        }
    });
    // Started only after the raised box has been answered, so it meets the reading's own box again
    // and cancels it.
    QObject::connect(&stop, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!box) return;
        stop.stop();
        system_click(button(box, QStringLiteral("ОТМЕНА")));
        stopped = true;
    });
    QTimer::singleShot(50, &window, [&] {
        // Both timers are started before show_critical, which doesn't return until its box is
        // closed; what follows it runs after the answer.
        click.start(100);
        watch.start(5000);
        show_critical(DAMAGED_TITLE, QStringLiteral("База данных повреждена."));
        answered = true;
        stop.start();
    });
    EXPECT_FALSE(run_import(&window, *f.s, f.s->settings(), f.dir.filePath(QStringLiteral("hang.xlsx")), &f.asker));
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(watchdog) << "the box took no click while the file was read";
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(f.asker.warnings.empty());
}

// Meanwhile the window under the reading's box takes no click: no second import starts from it and
// it is not closed under the import; afterwards it takes clicks as ever.
TEST_F(RunImportChild, WhileAFileIsReadTheWindowUnderItsBoxTakesNoClick) {
    QWidget window;
    auto* again = new QPushButton(QStringLiteral("ИЗ ФАЙЛА"), &window);
    again->setGeometry(20, 20, 160, 40);
    window.resize(400, 300);
    window.show();
    int pressed = 0;
    // A click that got through would both be counted and close the window, so the two effects can
    // be checked apart.
    QObject::connect(again, &QPushButton::clicked, [&] {
        ++pressed;
        window.close();
    });
    bool under_box = false;
    QTimer::singleShot(100, &window, [&] {
        auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        under_box = box != nullptr;
        // The click on the window comes first, while the reading's box is still up; cancelling
        // before it would lift the block being tested.
        system_click(again);
        if (box) system_click(button(box, QStringLiteral("ОТМЕНА")));
    });
    EXPECT_FALSE(run_import(&window, *f.s, f.s->settings(), f.dir.filePath(QStringLiteral("hang.xlsx")), &f.asker));
    EXPECT_TRUE(under_box);
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(window.isVisible());
    // The counterpart that gives the zero above its meaning: the same click on the same button
    // does work once the box is gone.
    system_click(again);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(window.isVisible());
}

// The recognition runs on a worker while the window answers (its timer ticks under the reading's
// box), and the box's ОТМЕНА ends the import at once, the worker's result dropped.
TEST(RunImportEntry, ALongRecognitionRunsOffTheWindowsThreadAndItsCancelEndsTheImport) {
    Fixture f;
    const QString xlsx = make_xlsx(f.dir.path());
    // Shared between two threads, hence atomic, and held by a shared pointer because the worker
    // may outlive the call of run_import. The starting values are the failing or unfinished ones:
    // a recognition that never ran would leave on_window_thread true.
    struct Shared {
        std::atomic<bool> released{false};
        std::atomic<bool> on_window_thread{true};
        std::atomic<int> lines{-1};
    };
    const auto shared = std::make_shared<Shared>();
    QThread* window = QThread::currentThread();
    set_recognise_fn([shared, window](const DocContent& content, const QString& path) {
        shared->on_window_thread = QThread::currentThread() == window;
        // The wait has a limit, so the worker ends by itself after 20 seconds if it is never
        // released.
        QElapsedTimer waited;
        waited.start();
        while (!shared->released && waited.elapsed() < 20000) QThread::msleep(5);
        ParsedDoc doc = parse_content(content, path);
        shared->lines = static_cast<int>(doc.lines.size());
        return doc;
    });
    // the window's own timer keeps ticking meanwhile
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    QElapsedTimer clock;
    clock.start();
    QString label;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        // More than 30 ticks of 10 ms must have come before the cancel, which proves that the
        // window's event loop goes on while the worker waits.
        if (!box || ticks <= 30) return;
        look.stop();
        label = box->findChild<QLabel*>()->text();
        QTest::mouseClick(button(box, QStringLiteral("ОТМЕНА")), Qt::LeftButton);
    });
    look.start();
    EXPECT_FALSE(run_import(nullptr, *f.s, f.s->settings(), xlsx, &f.asker));
    // Far below the worker's own limit of 20 seconds, so the import can't have waited for it to
    // finish.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(label, QStringLiteral("Чтение файла «bill.xlsx»…"));
    EXPECT_TRUE(f.asker.warnings.empty());
    EXPECT_TRUE(f.asker.infos.empty());
    EXPECT_FALSE(shared->on_window_thread);
    EXPECT_EQ(shared->lines, -1);  // still waiting when the import ended
    shared->released = true;
    // The worker has to be done before its count is read and before the recognition function is
    // replaced. It then has the three lines of the bill, although the import dropped them.
    malvek::worker_pool().waitForDone();
    EXPECT_EQ(shared->lines, 3);

    // without the wait, the review comes and what the worker found is posted
    set_recognise_fn(nullptr);
    when_modal([](QWidget* w) { QTest::mouseClick(button(w, QStringLiteral("ПРОВЕСТИ ПРИХОД")), Qt::LeftButton); });
    const std::optional<PostingResult> result = run_import(nullptr, *f.s, f.s->settings(), xlsx, &f.asker);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->lines, 3);
}

// A refusal made on the worker reaches the user as a refusal of the window's own.
TEST(RunImportEntry, ARefusalOfTheRecognitionOnTheWorkerIsShown) {
    Fixture f;
    // The refusal is thrown in the recognition's place, so it has to cross from the worker to the
    // window's thread to be shown.
    set_recognise_fn([](const DocContent&, const QString&) -> ParsedDoc { throw ImportRefusal(QStringLiteral("Нет товаров.")); });
    EXPECT_FALSE(run_import(nullptr, *f.s, f.s->settings(), make_xlsx(f.dir.path()), &f.asker));
    // Reset before the ASSERT below, so that a failure there doesn't leave the throwing function
    // to later tests.
    set_recognise_fn(nullptr);
    ASSERT_EQ(f.asker.warnings.size(), 1u);
    EXPECT_EQ(f.asker.warnings[0].title, QStringLiteral("Документ не разобран"));
    EXPECT_EQ(f.asker.warnings[0].text, QStringLiteral("Нет товаров."));
}
