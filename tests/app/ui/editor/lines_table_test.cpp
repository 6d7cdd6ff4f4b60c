/*
 * Drives the table of order lines mostly by real key presses and clicks, then compares the
 * caller's list, the text in the cells and the signals sent. The table edits the caller's own
 * vector, so the tests read their lists directly after each step. A good entry changes the line
 * and sends changed; a refused one sends input_refused and leaves the line as it was. Two fixtures
 * open an active window with works or parts and start counting signals only after loading. Further
 * tests swap lists to see rows reused, and the last ones measure widths under the application's
 * style sheet.
 */
#include "app/ui/editor/lines_table.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/style.h"

#include "app/base/money.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace malvek;
using namespace malvek::ui;

namespace {

// The parse result is used without a check, so pass only well-formed numbers with a point, such as
// "1.5".
Decimal dec(const char* s) { return *Decimal::parse(std::string_view(s)); }

// The quantity is left at the line's own default, which the tests see as 1. With manual false the
// price is one that follows the rate.
WorkLine work(const QString& name, const Decimal& hours = Decimal(0), const Decimal& price = Decimal(0),
              bool manual = false) {
    WorkLine l;
    l.name = name;
    l.hours = hours;
    l.price = price;
    l.price_manual = manual;
    return l;
}

// The item id decides the kind of line: with one it belongs to a stock card, with std::nullopt it
// is typed in by hand.
PartLine part(const QString& name, const QString& article, const Decimal& qty, const Decimal& price,
              std::optional<long long> item_id, const QString& unit = QStringLiteral("шт")) {
    PartLine l;
    l.name = name;
    l.article = article;
    l.qty = qty;
    l.price = price;
    l.item_id = item_id;
    l.unit = unit;
    return l;
}

// Searches the columns of the given table, so it serves both works and parts. An unknown name
// gives -1, for which the table has no item, so a caller that dereferences the cell needs a name
// that exists.
int col_of(const LinesTable& t, const char* attr) {
    for (int i = 0; i < static_cast<int>(t.cols.size()); ++i)
        if (t.cols[static_cast<size_t>(i)].attr == QLatin1String(attr)) return i;
    return -1;
}

// Sends one key click per character. The key code is unknown and the text carries the letter, so
// Cyrillic needs no key of its own. Fields that report each edit therefore report once per
// character.
void send_text(QWidget* w, const QString& text) {
    for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Types into a cell the way a user does: the cell becomes current (which opens its editor),
// the old text is replaced, Enter commits.
void type_into(LinesTable& t, int row, int col, const QString& text) {
    t.setFocus();
    t.setCurrentCell(row, col);
    // If the cell was already current, setting it again changes nothing and opens no editor, so it
    // is opened by hand.
    if (!qobject_cast<QLineEdit*>(QApplication::focusWidget())) t.editItem(t.item(row, col));
    QWidget* editor = QApplication::focusWidget();
    // A failed assertion leaves only this helper; the calling test runs on, so its later checks
    // may fail as well.
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor)) << "no cell editor opened";
    // Selecting all and deleting makes the entry replace the old text, whether or not the editor
    // opened with it selected.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    send_text(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits through a queued call
}

// Starts each test with one work of 1.5 hours at a rate of 2000, so the price and total begin at
// 3000 and the quantity at 1.
class WorksTable : public ::testing::Test {
protected:
    void SetUp() override {
        table = std::make_unique<LinesTable>(WORK_COLS);
        lines = {work(QStringLiteral("Замена масла"), dec("1.5"))};
        // The price is worked out before the table sees the line: 1.5 × 2000 = 3000.
        for (auto& l : lines) l.recalc_price(Decimal(2000));
        table->set_lines(lines, Decimal(2000));
        table->resize(1000, 300);
        table->show();
        table->activateWindow();
        // Typing relies on QApplication::focusWidget(), which gives the cell editor only while
        // this window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(table.get()));
        // Created last, so nothing sent while the table was being filled is counted.
        spy = std::make_unique<QSignalSpy>(table.get(), &LinesTable::changed);
    }
    QTableWidgetItem* cell(int r, const char* attr) { return table->item(r, col_of(*table, attr)); }

    // Declared before the table because members are destroyed in reverse order: the spy goes
    // first, then the table, and the list it works on last.
    std::vector<WorkLine> lines;
    std::unique_ptr<LinesTable> table;
    std::unique_ptr<QSignalSpy> spy;
};

// Starts each test with two lines of opposite kinds: row 0 comes from stock card 7, and row 1 is
// typed in, with no card and no article.
class PartsTable : public ::testing::Test {
protected:
    void SetUp() override {
        table = std::make_unique<LinesTable>(PART_COLS);
        // Set before the lines are loaded, so the first fill already asks it. Tests that count
        // calls reset avail_calls first, as loading has raised it.
        table->avail_fn = [this](const PartLine& l) {
            ++avail_calls;
            return l.item_id ? Avail{QStringLiteral("есть 5"), QStringLiteral("ok"), QStringLiteral("на складе 5")}
                             : Avail{QStringLiteral("—"), QStringLiteral("none"), QString()};
        };
        lines = {part(QStringLiteral("Фильтр масляный"), QStringLiteral("W 712"), Decimal(1), Decimal(450), 7),
                 part(QStringLiteral("Масло 5W-30"), QString(), dec("4.5"), Decimal(800), std::nullopt, QStringLiteral("л"))};
        table->set_lines(lines, Decimal(0));
        table->resize(1000, 300);
        table->show();
        table->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(table.get()));
        spy = std::make_unique<QSignalSpy>(table.get(), &LinesTable::changed);
    }
    QTableWidgetItem* cell(int r, const char* attr) { return table->item(r, col_of(*table, attr)); }

    int avail_calls = 0;
    std::vector<PartLine> lines;
    std::unique_ptr<LinesTable> table;
    std::unique_ptr<QSignalSpy> spy;
};

}  // namespace

TEST_F(WorksTable, PriceFollowsRateUntilTypedAndReturnsWhenHoursChange) {
    EXPECT_EQ(cell(0, "hours")->text(), QStringLiteral("1,5"));
    EXPECT_EQ(cell(0, "price")->text(), QStringLiteral("3\u00a0000"));
    EXPECT_FALSE(cell(0, "price")->font().italic());
    EXPECT_EQ(cell(0, "price")->toolTip(), QStringLiteral("Н/ч × ставка 2\u00a0000 ₽"));
    EXPECT_EQ(cell(0, "total")->text(), QStringLiteral("3\u00a0000"));
    EXPECT_TRUE(cell(0, "total")->font().bold());

    type_into(*table, 0, col_of(*table, "price"), QStringLiteral("1 800,555"));
    // The typed text has a space between thousands and a decimal comma. The price is kept to the
    // kopeck, so 1800.555 becomes 1800.56.
    EXPECT_EQ(lines[0].price, dec("1800.56"));
    EXPECT_TRUE(lines[0].price_manual);
    EXPECT_EQ(cell(0, "price")->text(), QStringLiteral("1\u00a0800,56"));
    EXPECT_TRUE(cell(0, "price")->font().italic());
    EXPECT_EQ(cell(0, "price")->toolTip(),
              QStringLiteral("Цена вписана вручную. Измените Н/ч, чтобы снова считать по ставке."));
    EXPECT_EQ(spy->count(), 1);

    type_into(*table, 0, col_of(*table, "qty"), QStringLiteral("2"));
    EXPECT_EQ(lines[0].price, dec("1800.56"));
    // 2 × 1800.56 = 3601.12. Changing the quantity moves the total but leaves the price marked as
    // typed.
    EXPECT_EQ(cell(0, "total")->text(), QStringLiteral("3\u00a0601,12"));
    EXPECT_TRUE(cell(0, "price")->font().italic());

    table->set_rate(Decimal(2500));  // a typed price stays
    EXPECT_EQ(lines[0].price, dec("1800.56"));

    type_into(*table, 0, col_of(*table, "hours"), QStringLiteral("2"));
    // Changing the hours gives up the typed price and counts from the rate again, using the one
    // set a moment ago: 2 × 2500 = 5000.
    EXPECT_FALSE(lines[0].price_manual);
    EXPECT_EQ(lines[0].price, Decimal(5000));
    EXPECT_EQ(cell(0, "price")->text(), QStringLiteral("5\u00a0000"));
    EXPECT_FALSE(cell(0, "price")->font().italic());
    // One signal each for the price, the quantity and the hours; set_rate added none.
    EXPECT_EQ(spy->count(), 3);
}

TEST_F(WorksTable, SetRateRepricesOnlyLinesThatFollowTheRateAndEmitsNothing) {
    // The added work lands in the fixture's own list as lines[1], with a price marked as typed.
    table->add_line(work(QStringLiteral("Своя цена"), Decimal(1), Decimal(999), true));
    spy->clear();
    table->set_rate(Decimal(1000));
    // 1.5 × 1000 = 1500 for the line that follows the rate, while the typed 999 below stays.
    EXPECT_EQ(lines[0].price, Decimal(1500));
    EXPECT_EQ(lines[1].price, Decimal(999));
    EXPECT_EQ(cell(0, "price")->toolTip(), QStringLiteral("Н/ч × ставка 1\u00a0000 ₽"));
    EXPECT_TRUE(spy->isEmpty());
}

TEST_F(WorksTable, NumericCellsReadTheRoubleTypedAfterANumberAndShowTheStoredValue) {
    struct Case { const char* attr; QString typed; const char* stored; QString shown; };
    // The value stored and the text shown are separate checks: "2.50" is shown as 2,5 in a
    // quantity but as 2,50 in a price. A negative zero is taken as plain 0. 1000 is the most hours
    // a line accepts, and it is shown without a separator, unlike a price.
    const std::vector<Case> cases = {
        {"qty", QStringLiteral("-0"), "0", QStringLiteral("0")},
        {"qty", QStringLiteral("2.50"), "2.50", QStringLiteral("2,5")},
        {"price", QStringLiteral("2.50"), "2.50", QStringLiteral("2,50")},
        {"hours", QStringLiteral("0,25"), "0.25", QStringLiteral("0,25")},
        {"hours", QStringLiteral("1000"), "1000", QStringLiteral("1000")},
        {"price", QStringLiteral("1 500,50 руб."), "1500.50", QStringLiteral("1\u00a0500,50")},
        {"price", QStringLiteral("1500руб"), "1500.00", QStringLiteral("1\u00a0500")},
        {"price", QStringLiteral("1 500 р."), "1500.00", QStringLiteral("1\u00a0500")},
        {"price", QStringLiteral("1 500 ₽"), "1500.00", QStringLiteral("1\u00a0500")},
    };
    // The cases run one after another on the same line, so each entry replaces what earlier cases
    // left there.
    for (const Case& c : cases) {
        type_into(*table, 0, col_of(*table, c.attr), c.typed);
        const Decimal got = std::string_view(c.attr) == "qty" ? lines[0].qty
                            : std::string_view(c.attr) == "price" ? lines[0].price : lines[0].hours;
        EXPECT_EQ(got, dec(c.stored)) << c.attr << " " << c.typed.toStdString();
        EXPECT_EQ(cell(0, c.attr)->text(), c.shown) << c.attr << " " << c.typed.toStdString();
    }
}

// Text that is no number once made a price 0 and lost the old one without a word; a minus was
// dropped in silence; -1 or 1e9 norm hours priced lines that lowered or exploded the sum.
TEST_F(WorksTable, LettersNegativesAndAbsurdHoursAreRefusedAndTheLineKeepsItsValue) {
    // Typing a price first marks it as set by hand, so the line has a typed price that a refused
    // entry could damage.
    type_into(*table, 0, col_of(*table, "price"), QStringLiteral("3 200"));
    QSignalSpy refused(table.get(), &LinesTable::input_refused);
    spy->clear();
    // The whole line is kept for comparison, so a refused entry that cleared the typed-price mark
    // or recounted the price would be caught too.
    const WorkLine before = lines[0];
    struct Case { const char* attr; QString typed; const char* reason; };
    // Each case names the reason expected in its message. Hours of 1000,5 fall just past the
    // limit, and 1e9 is read as a number and refused by range, not as letters.
    const std::vector<Case> cases = {
        {"price", QStringLiteral("три тысячи"), "впишите обычное число"},
        {"price", QStringLiteral("1 500 $"), "впишите обычное число"},
        {"qty", QStringLiteral("abc"), "впишите обычное число"},
        {"qty", QStringLiteral("-3"), "не может быть отрицательным"},
        {"price", QStringLiteral("-100"), "не может быть отрицательным"},
        {"hours", QStringLiteral("-1"), "не может быть отрицательным"},
        {"hours", QStringLiteral("1000,5"), "от 0 до 1000"},
        {"hours", QStringLiteral("1e9"), "от 0 до 1000"},
    };
    for (const Case& c : cases) {
        type_into(*table, 0, col_of(*table, c.attr), c.typed);
        EXPECT_EQ(lines[0], before) << c.attr << " " << c.typed.toStdString();
    }
    // One message per case, in the order typed. The loop below relies on this to pair message i
    // with case i.
    ASSERT_EQ(refused.count(), static_cast<int>(cases.size()));
    for (int i = 0; i < refused.count(); ++i) {
        const QString message = refused.at(i).at(0).toString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(cases[size_t(i)].reason))) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("В строке осталось прежнее значение."))) << message.toStdString();
    }
    // A refusal must not look like an edit: changed is never sent.
    EXPECT_TRUE(spy->isEmpty());
    // The cell goes back to the stored value, so the refused text does not stay on show.
    EXPECT_EQ(cell(0, "price")->text(), QStringLiteral("3\u00a0200"));
    EXPECT_EQ(cell(0, "hours")->text(), QStringLiteral("1,5"));
}

TEST_F(WorksTable, NonFiniteOrHugeNumbersAreRefusedAndTheLineKeepsItsValue) {
    QSignalSpy refused(table.get(), &LinesTable::input_refused);
    const WorkLine before = lines[0];
    struct Case { const char* attr; QString typed; };
    // Covers words that decimal notation accepts as special values, such as nan, sNaN and
    // Infinity, together with finite numbers far too large for an order, written with an exponent
    // or in full.
    const std::vector<Case> cases = {
        {"price", QStringLiteral("nan")},       {"price", QStringLiteral("Infinity")},
        {"qty", QStringLiteral("-inf")},        {"hours", QStringLiteral("sNaN")},
        {"price", QStringLiteral("1e30")},      {"qty", QStringLiteral("1e26")},
        {"hours", QStringLiteral("1E+999999")}, {"qty", QStringLiteral("100000000000000000000000")},
    };
    for (const Case& c : cases) {
        type_into(*table, 0, col_of(*table, c.attr), c.typed);
        // Compared after each entry, so a failure points to the very text that got through.
        EXPECT_EQ(lines[0], before) << c.attr << " " << c.typed.toStdString();
    }
    EXPECT_EQ(refused.count(), static_cast<int>(cases.size()));
    EXPECT_TRUE(spy->isEmpty());
    EXPECT_EQ(cell(0, "price")->text(), QStringLiteral("3\u00a0000"));
    EXPECT_EQ(cell(0, "qty")->text(), QStringLiteral("1"));
    // The message quotes what was typed, here the «nan» of the first case.
    EXPECT_TRUE(refused.at(0).at(0).toString().contains(QStringLiteral("nan")));
}

// «1e9» in a quantity was once a billion of a work, stored as 1E+9, and its order's sum ran to
// hundreds of milliards: a quantity or price beyond what an order reaches is refused in words.
TEST(LinesTable, QuantitiesAndPricesBeyondAnOrdersReachAreRefusedInWords) {
    struct Case {
        const char* attr;
        const char* typed;
        const char* shown;  // what the cell shows afterwards: the kept value, or the one taken
    };
    // The limits themselves are allowed: a quantity of 10000 and a price of 10 000 000 are taken,
    // while 10 000,001 and 10 000 000,01 are refused. For a refused entry the last field is the
    // starting value, 1 or 100.
    const Case cases[] = {
        {"qty", "1e9", "1"},           {"qty", "10 000,001", "1"},
        {"qty", "10000", "10000"},     {"price", "1e8", "100"},
        {"price", "10 000 000,01", "100"}, {"price", "10 000 000 ₽", "10\u00a0000\u00a0000"},
    };
    const QString qty_words = QStringLiteral("Слишком большое количество «%1»: в одной строке не бывает больше "
                                             "10\u00a0000, укажите меньше. В строке осталось прежнее значение.");
    const QString price_words = QStringLiteral("Слишком большая цена «%1»: в наряде не бывает цены больше "
                                               "10\u00a0000\u00a0000 ₽ за единицу, укажите меньше. В строке осталось "
                                               "прежнее значение.");
    // The same cases run on both layouts, since works and parts must hold to the same limits and
    // wording.
    for (const bool parts : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(parts ? "parts " : "works ") + c.attr + " " + c.typed);
            // A new table and new lines for each case, so an accepted 10000 cannot pass for the
            // kept value of the next one.
            LinesTable table(parts ? PART_COLS : WORK_COLS);
            // Marked as a typed price, so 100 stands although the hours and the rate are both
            // zero.
            std::vector<WorkLine> works{work(QStringLiteral("Шиномонтаж"), Decimal(0), Decimal(100), true)};
            std::vector<PartLine> part_lines{part(QStringLiteral("Болт"), {}, Decimal(1), Decimal(100), std::nullopt)};
            if (parts) table.set_lines(part_lines, Decimal(0));
            else table.set_lines(works, Decimal(0));
            table.resize(1000, 300);
            table.show();
            table.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
            QSignalSpy refused(&table, &LinesTable::input_refused);
            const QString typed = QString::fromUtf8(c.typed);
            type_into(table, 0, col_of(table, c.attr), typed);
            const QString shown = table.item(0, col_of(table, c.attr))->text();
            EXPECT_EQ(shown, QString::fromUtf8(c.shown));
            // The text alone tells the two outcomes apart: lines start with quantity 1 and price
            // 100, and no accepted case shows either of these.
            const bool kept = shown == QStringLiteral("1") || shown == QStringLiteral("100");
            ASSERT_EQ(refused.count(), kept ? 1 : 0);
            if (kept) {
                // The whole sentence is compared, with the typed text quoted as it was entered,
                // spaces and commas included.
                EXPECT_EQ(refused.at(0).at(0).toString(),
                          (std::string_view(c.attr) == "qty" ? qty_words : price_words).arg(typed));
                // A refused entry leaves 1 × 100 = 100.00, so the total did not move either.
                EXPECT_EQ(parts ? part_lines[0].total() : works[0].total(), as_decimal("100.00"));
            }
        }
    }
}

TEST_F(WorksTable, ANumberLongerThanTheLimitIsRefusedBeforeItIsRead) {
    QSignalSpy refused(table.get(), &LinesTable::input_refused);
    const WorkLine before = lines[0];
    // Leading zeros keep the value plain, so only the length can refuse it.
    const QString too_long = QString(malvek::ui::MAX_NUMBER_CHARS, QLatin1Char('0')) + QLatin1Char('5');
    // The text is one character over the limit, though its value would be just 5, a quantity that
    // is otherwise allowed.
    type_into(*table, 0, col_of(*table, "qty"), too_long);
    EXPECT_EQ(lines[0], before);
    EXPECT_TRUE(spy->isEmpty());
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(),
              QStringLiteral("Число длиннее 100 знаков не принято. В строке осталось прежнее значение."));
    EXPECT_EQ(cell(0, "qty")->text(), QStringLiteral("1"));
    // A pasted text of a million digits never reaches the reader either.
    cell(0, "price")->setText(QString(1000000, QLatin1Char('9')));
    // The text was set on the item itself, with no cell editor in between, so the check has to sit
    // where the table takes in a changed item.
    EXPECT_EQ(lines[0], before);
    EXPECT_EQ(refused.count(), 2);
    // At the limit it is read as usual.
    type_into(*table, 0, col_of(*table, "qty"), too_long.mid(1));
    // Without one leading zero the text has exactly the permitted length, 99 zeros and a 5, and is
    // read as 5.
    EXPECT_EQ(lines[0].qty, dec("5"));
}

TEST_F(WorksTable, TextCellsStoreStrippedText) {
    type_into(*table, 0, col_of(*table, "comment"), QStringLiteral("  стучит слева  "));
    // Spaces at both ends are dropped before storing, and the cell is rewritten to match what was
    // stored.
    EXPECT_EQ(lines[0].comment, QStringLiteral("стучит слева"));
    EXPECT_EQ(cell(0, "comment")->text(), QStringLiteral("стучит слева"));
    // Writing the stripped text back into the cell must not count as a second edit.
    EXPECT_EQ(spy->count(), 1);
}

TEST_F(WorksTable, DeleteButtonRemovesTheLiveLineAfterInPlaceEdits) {
    table->add_line(work(QStringLiteral("Вторая")));
    table->add_line(work(QStringLiteral("Третья")));
    // The row's name and quantity change after its delete button was made. A button that looked
    // for the line as it was then would find nothing to remove.
    type_into(*table, 1, col_of(*table, "name"), QStringLiteral("Вторая, правленая"));
    type_into(*table, 1, col_of(*table, "qty"), QStringLiteral("3"));
    spy->clear();
    // The delete button is a cell widget in the last column, so it is reached through cellWidget
    // and not through item.
    auto* del = qobject_cast<QPushButton*>(table->cellWidget(1, static_cast<int>(WORK_COLS.size()) - 1));
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->text(), QStringLiteral("✕"));
    EXPECT_EQ(del->objectName(), QStringLiteral("Del"));
    QTest::mouseClick(del, Qt::LeftButton);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, QStringLiteral("Замена масла"));
    EXPECT_EQ(lines[1].name, QStringLiteral("Третья"));
    EXPECT_EQ(table->rowCount(), 2);
    // The rows below move up, so the cells of row 1 must now show what was the third line.
    EXPECT_EQ(cell(1, "name")->text(), QStringLiteral("Третья"));
    EXPECT_EQ(spy->count(), 1);
}

TEST_F(WorksTable, EqualEarlierLineGoesFirstAndAbsentLineChangesNothing) {
    // Makes two equal lines, then a different one after them.
    table->add_line(lines[0]);
    table->add_line(work(QStringLiteral("Другая")));
    spy->clear();
    QTest::mouseClick(qobject_cast<QPushButton*>(table->cellWidget(1, static_cast<int>(WORK_COLS.size()) - 1)),
                      Qt::LeftButton);
    // One click takes away one line and not both equal ones. The remaining copy stands before the
    // other work, so the order is kept.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, QStringLiteral("Замена масла"));
    EXPECT_EQ(lines[1].name, QStringLiteral("Другая"));
    table->remove_line(work(QStringLiteral("нет такой")));
    EXPECT_EQ(lines.size(), 2u);
    // The count is still the 1 from the click: removing a line that is not in the list sends
    // nothing.
    EXPECT_EQ(spy->count(), 1);
}

TEST_F(WorksTable, SetLinesEmitsNothingAddLineOnceAndFocusOpensTheCell) {
    std::vector<WorkLine> other = {work(QStringLiteral("a")), work(QStringLiteral("b"))};
    table->set_lines(other, Decimal(1000));
    EXPECT_TRUE(spy->isEmpty());
    EXPECT_EQ(table->rowCount(), 2);

    table->setCurrentCell(0, col_of(*table, "name"));
    // Making the cell current opened its editor. It is closed here so that a later move of the
    // current cell can come only from add_line.
    QApplication::focusWidget()->clearFocus();
    table->closePersistentEditor(table->currentItem());
    const int before_row = table->currentRow();
    table->add_line(work(QStringLiteral("c")));
    EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(other.size(), 3u);  // the caller's own list
    // A move to the new line could come through the event loop, so it is given time to happen
    // before the row is compared.
    QTest::qWait(10);
    EXPECT_EQ(table->currentRow(), before_row);

    // The second argument names the column in which the new line is opened for typing. Lines a, b,
    // c and d make this one row 3.
    table->add_line(work(QStringLiteral("d")), QStringLiteral("hours"));
    EXPECT_EQ(spy->count(), 2);
    QTest::qWait(10);
    EXPECT_EQ(table->currentRow(), 3);
    EXPECT_EQ(table->currentColumn(), col_of(*table, "hours"));
    EXPECT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));

    // The unknown column is reported only after the work was added and announced: the list grows
    // to 5 and the third signal is sent. A caller that catches the exception must not add the line
    // again.
    EXPECT_THROW(table->add_line(work(QStringLiteral("e")), QStringLiteral("nope")), std::invalid_argument);
    EXPECT_EQ(other.size(), 5u);
    EXPECT_EQ(spy->count(), 3);
}

TEST_F(WorksTable, CellsAlignmentReadOnlyColumnsAndRowNumbers) {
    table->add_line(work(QStringLiteral("Вторая")));
    QTableWidgetItem* num = table->item(1, 0);
    // Rows are numbered from 1, so row index 1 shows 2.
    EXPECT_EQ(num->text(), QStringLiteral("2"));
    EXPECT_EQ(num->foreground().color(), QColor(Qt::gray));
    EXPECT_FALSE(num->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(cell(0, "total")->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(cell(0, "name")->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(num->textAlignment(), int(Qt::AlignCenter));
    EXPECT_EQ(cell(0, "hours")->textAlignment(), int(Qt::AlignCenter));
    EXPECT_EQ(cell(0, "price")->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(cell(0, "total")->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    // The name cell gets no alignment of its own, so it equals that of a freshly made item.
    EXPECT_EQ(cell(0, "name")->textAlignment(), QTableWidgetItem().textAlignment());
    for (int r = 0; r < 2; ++r) {
        // The mechanic's box and the delete button are widgets placed in the cell, with no item
        // beneath. Code that walks a row must expect a null item in these two columns.
        EXPECT_EQ(cell(r, "master"), nullptr);
        EXPECT_TRUE(qobject_cast<QComboBox*>(table->cellWidget(r, col_of(*table, "master"))));
        EXPECT_EQ(table->item(r, static_cast<int>(WORK_COLS.size()) - 1), nullptr);
    }
}

TEST_F(WorksTable, MechanicComboListsMastersKeepsUnknownNameAndStoresTypedText) {
    // Written straight into the list, so the table learns of it when set_masters fills the boxes
    // again.
    lines[0].master = QStringLiteral("Пётр");
    table->set_masters({QStringLiteral("Иван"), QStringLiteral("Сергей")});
    auto* box = qobject_cast<QComboBox*>(table->cellWidget(0, col_of(*table, "master")));
    ASSERT_NE(box, nullptr);
    QStringList entries;
    for (int i = 0; i < box->count(); ++i) entries << box->itemText(i);
    // The box offers a blank first, then the known mechanics in the order given, and last the
    // line's own name, because it is not among them. Otherwise showing the line would lose Пётр.
    EXPECT_EQ(entries, (QStringList{QString(), QStringLiteral("Иван"), QStringLiteral("Сергей"), QStringLiteral("Пётр")}));
    EXPECT_EQ(box->currentText(), QStringLiteral("Пётр"));
    EXPECT_EQ(box->lineEdit()->placeholderText(), QStringLiteral("кто делал"));
    EXPECT_TRUE(spy->isEmpty());

    box->lineEdit()->setFocus();
    box->lineEdit()->clear();
    // Emptying the field was itself an edit, so the count starts again before typing.
    spy->clear();
    send_text(box->lineEdit(), QStringLiteral("Оля"));
    EXPECT_EQ(lines[0].master, QStringLiteral("Оля"));
    // Each letter is stored as it is typed, so three letters give three signals.
    EXPECT_EQ(spy->count(), 3);
    send_text(box->lineEdit(), QStringLiteral(" "));
    EXPECT_EQ(lines[0].master, QStringLiteral("Оля"));
    // The added space is stripped, the stored name stays the same, and no signal is sent.
    EXPECT_EQ(spy->count(), 3);
    box->setCurrentIndex(1);
    // Index 0 is the blank entry, so index 1 is the first known mechanic.
    EXPECT_EQ(lines[0].master, QStringLiteral("Иван"));
}

TEST_F(WorksTable, RowHeightsFollowWrappingAndTheTableFitsItsRows) {
    const int head = table->horizontalHeader()->height();
    EXPECT_EQ(table->rowHeight(0), 38);
    // The table is as tall as its header, its rows and 4 px more, so the rows need no scrolling of
    // their own. A row with one line of text is 38 px.
    EXPECT_EQ(table->height(), head + 4 + 38);

    table->add_line(work(QStringLiteral("Очень длинное наименование работы, которое точно не уместится "
                                                    "в своей колонке и будет перенесено на следующую строку")));
    EXPECT_GT(table->rowHeight(1), 38);
    EXPECT_EQ(table->height(), head + 4 + table->rowHeight(0) + table->rowHeight(1));

    // At 3000 px the long name fits on one line, so the row must shrink back and not only grow.
    table->resize(3000, table->height());
    // The wait lets the event loop run, in case row heights are fitted to the new width after the
    // resize call returns.
    QTest::qWait(20);
    EXPECT_EQ(table->rowHeight(1), 38);
    table->resize(700, table->height());
    QTest::qWait(20);
    EXPECT_GT(table->rowHeight(1), 38);
    EXPECT_EQ(table->height(), head + 4 + table->rowHeight(0) + table->rowHeight(1));

    std::vector<WorkLine> none;
    table->set_lines(none, Decimal(0));
    EXPECT_EQ(table->rowCount(), 0);
    // Without rows the table keeps 48 px below the header, in place of the rows and the 4 px.
    EXPECT_EQ(table->height(), head + 48);
}

TEST_F(PartsTable, StockLinesLockCardFieldsAndShowAvailability) {
    const QString tip = QStringLiteral(
        "Позиция со склада: название, артикул и единица берутся из номенклатуры. Править — на вкладке «Склад».");
    for (const char* attr : {"name", "article", "unit"}) {
        // Row 0 comes from a card, so these three fields are locked and explain why. Row 1 has no
        // card, so the same fields are open and carry no tip.
        EXPECT_FALSE(cell(0, attr)->flags() & Qt::ItemIsEditable) << attr;
        EXPECT_EQ(cell(0, attr)->toolTip(), tip) << attr;
        EXPECT_TRUE(cell(1, attr)->flags() & Qt::ItemIsEditable) << attr;
        EXPECT_TRUE(cell(1, attr)->toolTip().isEmpty()) << attr;
    }
    // The quantity and price belong to the order and not to the card, so they stay open on a stock
    // line too.
    EXPECT_TRUE(cell(0, "qty")->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(cell(0, "price")->flags() & Qt::ItemIsEditable);
    QTableWidgetItem* avail = table->item(0, 3);
    EXPECT_EQ(avail->text(), QStringLiteral("есть 5"));
    // The colour follows the state that avail_fn returned: this one is for "ok", and the grey
    // below is for "none".
    EXPECT_EQ(avail->foreground().color(), QColor(QStringLiteral("#7fae5b")));
    EXPECT_EQ(avail->toolTip(), QStringLiteral("на складе 5"));
    EXPECT_FALSE(avail->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(table->item(1, 3)->foreground().color(), QColor(QStringLiteral("#9b978e")));
    EXPECT_EQ(cell(1, "unit")->textAlignment(), int(Qt::AlignCenter));
    EXPECT_EQ(cell(1, "qty")->text(), QStringLiteral("4,5"));
    // 4.5 × 800 = 3600.
    EXPECT_EQ(cell(1, "total")->text(), QStringLiteral("3\u00a0600"));
    // A part's price is not counted from a rate, so it gets neither the italics nor the tip that a
    // typed price has on a work.
    EXPECT_FALSE(cell(1, "price")->font().italic());
    EXPECT_TRUE(cell(1, "price")->toolTip().isEmpty());
}

TEST_F(PartsTable, EveryEditAsksAvailabilityOfEveryLine) {
    avail_calls = 0;
    type_into(*table, 1, col_of(*table, "qty"), QStringLiteral("5"));
    EXPECT_EQ(lines[1].qty, Decimal(5));
    // One edit asks once for each of the two lines, not just for the edited one.
    EXPECT_EQ(avail_calls, 2);
    EXPECT_EQ(spy->count(), 1);
    type_into(*table, 0, col_of(*table, "price"), QStringLiteral("inf"));
    EXPECT_EQ(lines[0].price, Decimal(450));
    // The refused "inf" added no signal, so the count is still that of the quantity edit.
    EXPECT_EQ(spy->count(), 1);
}

TEST(LinesTable, EmptyTableHasHeadersOnlyAndKeepsTheCallersList) {
    LinesTable t(PART_COLS);
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_EQ(t.columnCount(), 9);
    EXPECT_EQ(t.horizontalHeaderItem(3)->text(), QStringLiteral("Наличие"));
    // The table was never shown, so the header's size hint is used here in place of its real
    // height.
    EXPECT_EQ(t.height(), t.horizontalHeader()->sizeHint().height() + 48);
    std::vector<PartLine> parts;
    t.set_lines(parts, Decimal(0));
    QSignalSpy spy(&t, &LinesTable::changed);
    t.add_line(part(QStringLiteral("Свеча"), QString(), Decimal(1), Decimal(0), std::nullopt));
    EXPECT_EQ(parts.size(), 1u);
    EXPECT_EQ(spy.count(), 1);
    // A table with part columns takes only part lines, and a work is turned away with an
    // exception.
    EXPECT_THROW(t.add_line(WorkLine()), std::logic_error);
}

TEST_F(WorksTable, AnotherListReusesTheRowsAndShowsEachLineAsNew) {
    lines[0].master = QStringLiteral("Пётр");
    table->set_masters({QStringLiteral("Иван")});
    const int master = col_of(*table, "master");
    const int del = static_cast<int>(WORK_COLS.size()) - 1;
    // The widgets' addresses are kept to prove later that the row was filled anew and not rebuilt.
    QWidget* box0 = table->cellWidget(0, master);
    QWidget* del0 = table->cellWidget(0, del);

    std::vector<WorkLine> other = {work(QStringLiteral("Развал-схождение"), Decimal(1)),
                                   work(QStringLiteral("Балансировка"), Decimal(2))};
    other[1].master = QStringLiteral("Иван");
    for (auto& l : other) l.recalc_price(Decimal(2000));
    table->set_lines(other, Decimal(2000));
    // Row 0 existed before, so its box and button stay the same objects; row 1 is new to this
    // table.
    EXPECT_EQ(table->cellWidget(0, master), box0);
    EXPECT_EQ(table->cellWidget(0, del), del0);
    auto* box = qobject_cast<QComboBox*>(table->cellWidget(0, master));
    QStringList entries;
    for (int i = 0; i < box->count(); ++i) entries << box->itemText(i);
    EXPECT_EQ(entries, (QStringList{QString(), QStringLiteral("Иван")}));  // Пётр was the old line's
    EXPECT_EQ(box->currentText(), QString());
    EXPECT_EQ(qobject_cast<QComboBox*>(table->cellWidget(1, master))->currentText(), QStringLiteral("Иван"));
    EXPECT_EQ(cell(1, "name")->text(), QStringLiteral("Балансировка"));
    // 2 × 2000 = 4000, so the new row shows its own line's figures.
    EXPECT_EQ(cell(1, "total")->text(), QStringLiteral("4\u00a0000"));
    EXPECT_TRUE(spy->isEmpty());

    // The reused button and box act on the new list.
    box->setCurrentIndex(1);
    // The choice goes into the list now on show. The old list still names Пётр, so the box did not
    // keep hold of its first line.
    EXPECT_EQ(other[0].master, QStringLiteral("Иван"));
    EXPECT_EQ(lines[0].master, QStringLiteral("Пётр"));
    // The button was made for the old list's line, yet it must remove row 0 of the new list and
    // leave the old list whole.
    QTest::mouseClick(qobject_cast<QPushButton*>(del0), Qt::LeftButton);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].name, QStringLiteral("Балансировка"));
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(WorksTable, TheSameListShownAgainShowsWhatChangedOutsideTheTable) {
    table->add_line(work(QStringLiteral("Вторая"), Decimal(1)));
    QWidget* box = table->cellWidget(1, col_of(*table, "master"));
    table->set_lines(lines, Decimal(2000));  // nothing changed: the rows stay as they are
    // The same widget is still there, so showing an unchanged list does not tear its rows down.
    EXPECT_EQ(table->cellWidget(1, col_of(*table, "master")), box);

    // These changes are made in the list behind the table's back. The cells catch up only when
    // set_lines is called again.
    lines[1].qty = Decimal(3);
    lines[1].master = QStringLiteral("Оля");
    table->set_lines(lines, Decimal(2000));
    EXPECT_EQ(cell(1, "qty")->text(), QStringLiteral("3"));
    EXPECT_EQ(qobject_cast<QComboBox*>(table->cellWidget(1, col_of(*table, "master")))->currentText(),
              QStringLiteral("Оля"));

    // A typed value put back from outside is shown back, not left as typed.
    const WorkLine before = lines[0];
    type_into(*table, 0, col_of(*table, "qty"), QStringLiteral("7"));
    EXPECT_EQ(cell(0, "qty")->text(), QStringLiteral("7"));
    // The list is now as it was before the typing, while the cell still shows 7. The table must
    // not take the list for unchanged and leave the typed text standing.
    lines[0] = before;
    table->set_lines(lines, Decimal(2000));
    EXPECT_EQ(cell(0, "qty")->text(), QStringLiteral("1"));
    EXPECT_EQ(cell(0, "total")->text(), QStringLiteral("3\u00a0000"));
}

TEST_F(PartsTable, AReusedRowFollowsItsNewLineLockAndAvailability) {
    // Taken from the stock line in row 0 so that the same wording can be looked for on row 1 after
    // the swap.
    const QString tip = cell(0, "name")->toolTip();
    ASSERT_FALSE(tip.isEmpty());
    // The kinds are reversed: row 0 turns from a stock line into a typed one, and row 1 the other
    // way round. Locks and tips must therefore be both removed and added.
    std::vector<PartLine> other = {part(QStringLiteral("Хомут"), QString(), Decimal(2), Decimal(30), std::nullopt),
                                   part(QStringLiteral("Свеча"), QStringLiteral("BKR6"), Decimal(4), Decimal(300), 9)};
    table->set_lines(other, Decimal(0));
    for (const char* attr : {"name", "article", "unit"}) {
        EXPECT_TRUE(cell(0, attr)->flags() & Qt::ItemIsEditable) << attr;
        EXPECT_TRUE(cell(0, attr)->toolTip().isEmpty()) << attr;
        EXPECT_FALSE(cell(1, attr)->flags() & Qt::ItemIsEditable) << attr;
        EXPECT_EQ(cell(1, attr)->toolTip(), tip) << attr;
    }
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("—"));
    EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("есть 5"));

    // Shown again unchanged, the availability is still asked anew: the stock may have moved.
    avail_calls = 0;
    table->set_lines(other, Decimal(0));
    // Two lines, two questions, although nothing in the list itself has changed.
    EXPECT_EQ(avail_calls, 2);
    EXPECT_TRUE(spy->isEmpty());
}

// Under the application's style sheet, in whatever face stands in for the designed one (the
// tests' own: a wide one), the texts of the fixed columns are shown whole.
class StyledTables : public ::testing::Test {
protected:
    // The sheet belongs to the whole application, so TearDown takes it off again; otherwise tests
    // run later in this process would measure styled tables.
    void SetUp() override { qApp->setStyleSheet(QSS()); }
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

TEST_F(StyledTables, TheMechanicsNameHasTheWholeFieldLeftOfTheDropDown) {
    LinesTable table(WORK_COLS);
    std::vector<WorkLine> lines = {work(QStringLiteral("Замена ремня ГРМ"))};
    lines[0].master = QStringLiteral("Смирнов Д. И.");
    table.set_lines(lines, Decimal(2000));
    table.resize(1000, 200);
    table.show();
    // Layout and style are settled only once the window is on screen, so widths are not read
    // before that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    auto* box = qobject_cast<QComboBox*>(table.cellWidget(0, col_of(table, "master")));
    ASSERT_NE(box, nullptr);
    QLineEdit* field = box->lineEdit();
    // The line edit keeps 2 px on either side of its text.
    EXPECT_LE(field->fontMetrics().horizontalAdvance(box->currentText()), field->contentsRect().width() - 4);
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    // initFrom copies what any widget has, such as the rectangle and state. That the box is
    // editable must be added by hand, as the style may place the arrow differently for it.
    opt.editable = true;
    opt.subControls = QStyle::SC_All;
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
    // The field is a child of the box, so both positions are in the box's coordinates and can be
    // compared directly.
    EXPECT_GE(field->geometry().right(), arrow.left() - 2);  // no padding beside the drop-down
    // The box fills its cell: no strip of the cell's selection shows beside it.
    const int master = col_of(table, "master");
    // The cell's rectangle is in the coordinates of the table's viewport, where the box is placed
    // as well.
    EXPECT_EQ(box->geometry(), table.visualRect(table.model()->index(0, master)));
}

TEST_F(StyledTables, UnitAndAvailabilityFitTheirColumnsOnOneLine) {
    LinesTable table(PART_COLS);
    // Long texts for both outcomes, enough and too little, so the column is measured with wide
    // content in each row.
    table.avail_fn = [](const PartLine& l) {
        return l.item_id ? Avail{QStringLiteral("✓ есть 1084,4"), QStringLiteral("ok"), QString()}
                         : Avail{QStringLiteral("не хватает 1084,4"), QStringLiteral("bad"), QString()};
    };
    std::vector<PartLine> lines = {part(QStringLiteral("Комплект ГРМ"), QString(), Decimal(1), Decimal(5400), 3,
                                        QStringLiteral("компл")),
                                   part(QStringLiteral("Хомут"), QString(), Decimal(2), Decimal(30), std::nullopt,
                                        QStringLiteral("компл"))};
    table.set_lines(lines, Decimal(0));
    table.resize(1000, 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const int unit = col_of(table, "unit");
    int avail = -1;
    // The availability column is found by its kind. Were there none, -1 would remain and the width
    // checks below would fail.
    for (int c = 0; c < table.columnCount(); ++c)
        if (PART_COLS[static_cast<size_t>(c)].kind == ColKind::Avail) avail = c;
    // What the view itself needs to show each cell's text unbroken.
    EXPECT_GE(table.columnWidth(unit), static_cast<QAbstractItemView&>(table).sizeHintForColumn(unit));
    // The cast goes through the base class because QTableView makes this method protected, while
    // QAbstractItemView leaves it public.
    EXPECT_GE(table.columnWidth(avail), static_cast<QAbstractItemView&>(table).sizeHintForColumn(avail));
    EXPECT_GE(table.columnWidth(unit), 66);  // never narrower than drawn
    EXPECT_GE(table.columnWidth(avail), 128);
    // 38 px is the height of a row with one line of text, so nothing in either row has wrapped.
    EXPECT_EQ(table.rowHeight(0), 38);
    EXPECT_EQ(table.rowHeight(1), 38);
}
