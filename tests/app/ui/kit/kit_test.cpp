/*
 * Checks the shared widget builders and small text helpers against real Qt widgets, mostly by
 * reading back what a builder set and, where behaviour counts, by clicking, showing or sorting the
 * widget. There is no fixture: each test builds its own objects, and a widget returned without a
 * parent goes into a unique_ptr so that the test frees it. Tests that depend on layout show the
 * window and wait for its exposure first, since geometry isn't settled before that. Modal dialogs
 * are answered by a timer armed before the blocking call.
 */
#include "app/ui/kit/kit.h"

#include "app/ui/kit/asker.h"
#include "support/app_look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace malvek;
using namespace malvek::ui;

TEST(Kit, Labels) {
    std::unique_ptr<QLabel> t(_title(QStringLiteral("Приход товара")));
    // The capitals are in the stored text itself, not added by styling, so text() returns them;
    // _label below keeps its text as given.
    EXPECT_EQ(t->text(), QStringLiteral("ПРИХОД ТОВАРА"));
    EXPECT_EQ(t->objectName(), QStringLiteral("CardTitle"));
    EXPECT_EQ(t->parent(), nullptr);
    std::unique_ptr<QLabel> l(_label(QStringLiteral("Цена")));
    EXPECT_EQ(l->text(), QStringLiteral("Цена"));
    EXPECT_EQ(l->objectName(), QStringLiteral("FieldLabel"));
    std::unique_ptr<QLabel> h(hint_label(QStringLiteral("подсказка")));
    EXPECT_EQ(h->objectName(), QStringLiteral("Hint"));
    EXPECT_TRUE(h->wordWrap());
}

// The callback, object name and tooltip are optional. Leaving them out must leave Qt's empty
// defaults, because a style sheet can select a widget by its object name and a stray name could
// change the look.
TEST(Kit, ButtonAppliesOnlyWhatIsGiven) {
    std::unique_ptr<QPushButton> plain(push_button(QStringLiteral("ОК")));
    EXPECT_TRUE(plain->objectName().isEmpty());
    EXPECT_TRUE(plain->toolTip().isEmpty());
    EXPECT_EQ(plain->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(plain.get(), Qt::LeftButton);  // nothing connected: nothing happens

    int clicks = 0;
    std::unique_ptr<QPushButton> b(push_button(QStringLiteral("ОК"), [&] { ++clicks; }, QStringLiteral("Primary"),
                                        QStringLiteral("совет")));
    EXPECT_EQ(b->objectName(), QStringLiteral("Primary"));
    EXPECT_EQ(b->toolTip(), QStringLiteral("совет"));
    // mouseClick delivers press and release before it returns, so the counter can be read on the
    // next line without running an event loop.
    QTest::mouseClick(b.get(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(Kit, SpinBoxes) {
    std::unique_ptr<QDoubleSpinBox> q(_qty_spin());
    EXPECT_EQ(q->minimum(), 0);
    EXPECT_EQ(q->maximum(), 1000000);
    EXPECT_EQ(q->decimals(), 2);
    EXPECT_EQ(q->singleStep(), 1);
    EXPECT_TRUE(q->isGroupSeparatorShown());
    // The alignment is a set of flags, so the test masks out the right-align bit and accepts a
    // vertical flag beside it.
    EXPECT_TRUE(q->alignment() & Qt::AlignRight);
    // The spin box clamps instead of refusing: -5 lies below the minimum and is stored as 0.
    q->setValue(-5);
    EXPECT_EQ(q->value(), 0);

    std::unique_ptr<QDoubleSpinBox> m(_money_spin());
    EXPECT_EQ(m->maximum(), 100000000);
    EXPECT_EQ(m->decimals(), 2);
    EXPECT_EQ(m->singleStep(), 10);

    // The arguments are the number of decimals, then the maximum.
    std::unique_ptr<QDoubleSpinBox> q3(_qty_spin(3, 50));
    EXPECT_EQ(q3->decimals(), 3);
    EXPECT_EQ(q3->maximum(), 50);
}

TEST(Kit, QtyUnit) {
    EXPECT_EQ(_qty_unit(Decimal(2), QStringLiteral("шт")), QStringLiteral("2 шт"));
    // Trailing zeros go and the point becomes a comma, so 1.500 reads "1,5". With an empty unit no
    // space is left at the end.
    EXPECT_EQ(_qty_unit(*Decimal::parse(u"1.500"), QString()), QStringLiteral("1,5"));
    EXPECT_EQ(_qty_unit(*Decimal::parse(u"0.25"), QStringLiteral("л")), QStringLiteral("0,25 л"));
}

TEST(Kit, TableIsReadOnlyWithFixedAndStretchColumns) {
    // The second list gives a width for each column: a positive number fixes the column at that
    // many pixels, and 0 makes it stretch.
    std::unique_ptr<QTableWidget> t(_table({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {80, 0, 0}));
    EXPECT_EQ(t->columnCount(), 3);
    EXPECT_EQ(t->horizontalHeaderItem(1)->text(), QStringLiteral("B"));
    EXPECT_FALSE(t->verticalHeader()->isVisible());
    EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(t->columnWidth(0), 80);
    EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_EQ(t->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(t->selectionMode(), QAbstractItemView::SingleSelection);

    t->setRowCount(2);
    t->setItem(0, 1, new QTableWidgetItem(QStringLiteral("x")));
    t->resize(400, 200);
    t->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.get()));
    EXPECT_EQ(t->rowHeight(0), 34);
    const QRect cell = t->visualItemRect(t->item(0, 1));
    // An item view takes mouse events on its viewport, and visualItemRect gives viewport
    // coordinates, so the click goes there and not to the table itself.
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // An opened text cell would put a line edit among the table's children; finding none proves
    // that the double click started no editing.
    EXPECT_EQ(t->findChild<QLineEdit*>(), nullptr);
}

TEST(Kit, FitColumnsWidensOnlyFixedColumnsTooNarrowForTheirText) {
    const QString phone = QStringLiteral("+7 900 000-00-00");
    std::unique_ptr<QTableWidget> t(_table({QStringLiteral("Телефон"), QStringLiteral("Длинный заголовок столбца"),
                                            QStringLiteral("Имя"), QStringLiteral("№")},
                                           {20, 20, 0, 400}));
    t->setRowCount(2);
    // The sample texts match the columns by position. Column 0 must grow from 20 for its sample,
    // column 1 has an empty sample and must grow for its header, and column 3 already has 400 and
    // keeps it.
    _fit_columns(t.get(), {phone, QString(), phone, QStringLiteral("1")});
    const QFontMetrics fm = t->fontMetrics();
    EXPECT_GT(t->columnWidth(0), fm.horizontalAdvance(phone));
    EXPECT_GT(t->columnWidth(1), fm.horizontalAdvance(QStringLiteral("Длинный заголовок")));  // its header
    EXPECT_EQ(t->columnWidth(3), 400);  // wide enough already
    // Fitting must leave the table's rows as they were, with no measuring row left behind.
    EXPECT_EQ(t->rowCount(), 2);
    // The stretching column takes what the fixed ones leave.
    t->resize(1200, 200);
    t->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.get()));
    // This sum holds only while the fixed columns leave some room for the stretching one, which is
    // why the table is made 1200 wide.
    EXPECT_EQ(t->columnWidth(0) + t->columnWidth(1) + t->columnWidth(2) + t->columnWidth(3), t->viewport()->width());
}

TEST(Kit, AMissingFolderGivesTheNearestOneThatExists) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("есть")));
    const QString there = QDir(dir.path()).filePath(QStringLiteral("есть"));
    EXPECT_EQ(existing_folder(there), QFileInfo(there).absoluteFilePath());
    // Two missing levels are added below a folder that exists. The search has to climb past both
    // and stop at that folder, not at the temporary root above it.
    EXPECT_EQ(existing_folder(there + QStringLiteral("/нет/и этой нет")), QFileInfo(there).absoluteFilePath());
    // An empty path has no parent to climb to, so the home folder is the answer.
    EXPECT_EQ(existing_folder(QString()), QDir::homePath());
}

TEST(Kit, MessageBoxesShowNoStockIconsAndThePasswordPromptWraps) {
    const AppLook look;
    // The starting values are ones the checks below reject. If the timer never meets a message
    // box, the test fails instead of passing on untouched defaults.
    QMessageBox::Icon icon = QMessageBox::Warning;
    int button_icons = -1;
    QSize prompt_box;
    // The dialogs block in their own event loop, and the zero timer fires inside it. So answer()
    // must be called before each dialog, once per dialog; it records what it sees and then closes
    // the window to let the call return.
    auto answer = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                icon = box->icon();
                button_icons = 0;
                for (QAbstractButton* b : box->buttons()) button_icons += b->icon().isNull() ? 0 : 1;
            }
            if (modal) {
                // The message boxes store their size here too. The prompt comes last, so its size
                // is the one left for the width checks.
                prompt_box = modal->size();
                modal->close();
            }
        });
    };
    answer();
    default_asker().question(nullptr, QStringLiteral("Вопрос"), QStringLiteral("Удалить?"));
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(button_icons, 0);
    // Set back to the rejected value, or the result of the question box would satisfy the check
    // for the warning box.
    icon = QMessageBox::Warning;
    answer();
    default_asker().warning(nullptr, QStringLiteral("Внимание"), QStringLiteral("Не сохранено"));
    EXPECT_EQ(icon, QMessageBox::NoIcon);

    answer();
    EXPECT_EQ(ask_secret(nullptr, QStringLiteral("Зашифрованная копия"),
                         QStringLiteral("Копия зашифрована. Введите пароль владельца — тот, что был задан, когда "
                                        "копию сделали (после смены пароля копии во второй папке перешифровываются "
                                        "новым):")),
              std::nullopt);
    // The long text must wrap near the set width. The window may be wider by its margins, but by
    // less than 120 pixels; a text kept on one line would push it far beyond.
    EXPECT_GT(prompt_box.width(), SECRET_PROMPT_WIDTH);
    EXPECT_LT(prompt_box.width(), SECRET_PROMPT_WIDTH + 120);
}

TEST(Kit, SegmentsCheckFirstAndCarryValues) {
    QWidget host;
    auto* layout = new QHBoxLayout(&host);
    QButtonGroup* g = _segments(layout, {{QStringLiteral("Все"), QStringLiteral("all")}, {QStringLiteral("Нет"), QVariant()}});
    // The group belongs to the layout, which belongs to the host, so all of them go when the host
    // leaves the scope.
    EXPECT_EQ(g->parent(), layout);
    ASSERT_EQ(g->buttons().size(), 2);
    // Ids follow the order of the list from 0, and the first segment starts checked.
    EXPECT_TRUE(g->button(0)->isChecked());
    EXPECT_EQ(g->checkedButton()->property("value").toString(), QStringLiteral("all"));
    EXPECT_EQ(g->button(1)->objectName(), QStringLiteral("Seg"));
    // An invalid QVariant stays invalid when read back, so a segment can carry "no value" as
    // distinct from an empty string.
    EXPECT_FALSE(g->button(1)->property("value").isValid());

    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy spy(g, &QButtonGroup::idClicked);
    QTest::mouseClick(g->button(1), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(g->button(1)->isChecked());
    EXPECT_FALSE(g->button(0)->isChecked());
}

TEST(Kit, NumItemSortsByNumberAndPlainCellsAsZero) {
    QTableWidget t(0, 1);
    // Sorted as text, "10" and "100" would come before "9"; the numbers must decide.
    const std::vector<std::pair<QString, double>> cells = {{"10", 10}, {"9", 9}, {"100", 100}, {"-1", -1}};
    for (const auto& [text, v] : cells) {
        t.insertRow(t.rowCount());
        t.setItem(t.rowCount() - 1, 0, new NumItem(text, v));
    }
    t.insertRow(t.rowCount());
    t.setItem(t.rowCount() - 1, 0, new NumItem(QStringLiteral("0,5"), *Decimal::parse(u"0.5")));
    t.sortItems(0, Qt::AscendingOrder);
    QStringList order;
    for (int r = 0; r < t.rowCount(); ++r) order << t.item(r, 0)->text();
    EXPECT_EQ(order.join(' '), QStringLiteral("-1 0,5 9 10 100"));

    const QTableWidgetItem plain(QStringLiteral("zzz"));
    // A plain item counts as 0 whatever its text: -1 is less than it, while 0 and 1 are not.
    EXPECT_TRUE(NumItem(QStringLiteral("-1"), -1) < plain);
    EXPECT_FALSE(NumItem(QStringLiteral("0"), 0) < plain);
    EXPECT_FALSE(NumItem(QStringLiteral("1"), 1) < plain);
    EXPECT_TRUE(NumItem(QStringLiteral("0"), 0) < NumItem(QStringLiteral("1"), 1));

    NumItem a(QStringLiteral("1"), 1), b(QStringLiteral("1"), 1);
    // Equal numbers compare false both ways, as a sort needs for a consistent order.
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_EQ(a.textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST(Kit, PlainTipShowsMarkupCharacters) {
    EXPECT_EQ(plain_tip(QStringLiteral("На складе: 5 шт.")), QStringLiteral("На складе: 5 шт."));
    for (const QString& t : {QStringLiteral("<b>Жирный</b> &lt; 5"), QStringLiteral("<i>a</i>\nдве строки")}) {
        QTextDocument doc;
        // Rendering the tip as rich text and reading it back must return the original, tags,
        // entity and line break included.
        doc.setHtml(plain_tip(t));
        EXPECT_EQ(doc.toPlainText(), t) << t.toStdString();
    }
}

// A cell reads the rouble typed after a number; text that is no number, and a negative where a
// count or an amount is asked, are refused with the message that the old value stays.
TEST(Kit, ACellNumberIsReadWithItsRoubleOrRefusedWithTheReason) {
    // Each row fills either value or refusal, and the loop branches on value. The last row has 101
    // digits, one past the limit named in its message.
    const struct {
        QString typed;
        const char* value;      // nullptr: refused
        const char* refusal;    // a piece of the message
    } cases[] = {
        {QStringLiteral("1 500,50 руб."), "1500.50", nullptr},
        {QStringLiteral("1500руб"), "1500", nullptr},
        {QStringLiteral(" 2 "), "2", nullptr},
        {QStringLiteral(""), "0", nullptr},
        {QStringLiteral("-0"), "0", nullptr},
        {QStringLiteral("пятьсот"), nullptr, "впишите обычное число"},
        {QStringLiteral("nan"), nullptr, "впишите обычное число"},
        {QStringLiteral("-inf"), nullptr, "впишите обычное число"},
        {QStringLiteral("-3"), nullptr, "не может быть отрицательным"},
        {QStringLiteral("-1 500 ₽"), nullptr, "не может быть отрицательным"},
        {QString(101, u'1'), nullptr, "длиннее 100 знаков"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const CellNumber got = read_cell_number(c.typed);
        if (c.value) {
            ASSERT_TRUE(got.value);
            EXPECT_EQ(got.value->to_string(), c.value);
            // "-0" must lose its sign as well, so a zero cell can't later show or count as
            // negative.
            EXPECT_FALSE(got.value->is_signed());
            EXPECT_TRUE(got.refusal.isEmpty());
        } else {
            EXPECT_FALSE(got.value);
            EXPECT_TRUE(got.refusal.contains(QString::fromUtf8(c.refusal))) << got.refusal.toStdString();
            EXPECT_TRUE(got.refusal.endsWith(QStringLiteral("В строке осталось прежнее значение.")));
        }
    }
}
