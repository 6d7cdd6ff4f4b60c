#include "warehouse_fixture.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>

#include "app/ui/stock/reserve_dialog.h"
#include "support/app_look.h"
#include "support/storage_probe.h"

using namespace malvek;
using malvek::ui::ClickTile;

namespace {

struct FilterCase {
    const char* query;
    int kind;  // segment id: 0 all, 1 parts, 2 consumables
    bool low;
    std::vector<const char*> names;
};

}  // namespace

class WarehousePageTest : public WarehouseFixture {
protected:
    std::map<long long, QString> names;
    std::vector<QString> shown_names() {
        std::vector<QString> out;
        for (long long id : shown()) out.push_back(names[id]);
        return out;
    }
    long long named(const char* name, const char* buy = "0", const char* min = "0",
                    const QString& kind = QStringLiteral("part"), bool archived = false) {
        const long long id = card(QString::fromUtf8(name), buy, "0", min, kind, archived);
        names[id] = QString::fromUtf8(name);
        return id;
    }
};

TEST_F(WarehousePageTest, KindLowAndSearchFiltersCombine) {
    const long long oil = named("Масло Mobil", "0", "5", QStringLiteral("consumable"));  // low: 2 free <= 5
    const long long filt = named("Фильтр масляный", "0", "1");                          // low: 0 free
    const long long pad = named("Колодки", "0", "1");                                    // not low: 4 free
    named("Антифриз", "0", "0", QStringLiteral("consumable"));                           // min 0: never low
    move(oil, "2");
    move(pad, "4");
    (void)filt;
    p().reload();

    const std::vector<FilterCase> cases = {
        {"", 0, false, {"Антифриз", "Колодки", "Масло Mobil", "Фильтр масляный"}},
        {"", 1, false, {"Колодки", "Фильтр масляный"}},
        {"", 2, false, {"Антифриз", "Масло Mobil"}},
        {"", 0, true, {"Масло Mobil", "Фильтр масляный"}},
        {"", 2, true, {"Масло Mobil"}},
        {"  МАСЛ ", 0, false, {"Масло Mobil", "Фильтр масляный"}},
        {"масл", 1, false, {"Фильтр масляный"}},
        {"масл", 1, true, {"Фильтр масляный"}},
        {"mobil", 1, false, {}},
        {"колодки", 0, true, {}},
    };
    for (const FilterCase& c : cases) {
        kind()->button(c.kind)->click();
        f_low()->setChecked(c.low);
        type(QString::fromUtf8(c.query));
        std::vector<QString> want;
        for (const char* n : c.names) want.push_back(QString::fromUtf8(n));
        EXPECT_EQ(shown_names(), want) << c.query << " kind " << c.kind << " low " << c.low;
    }
    // No row left: no current item and the card is empty, its commands off.
    EXPECT_FALSE(current());
    EXPECT_EQ(c_name()->text(), QStringLiteral("Выберите позицию"));
    for (QPushButton* b : buttons()) EXPECT_FALSE(b->isEnabled());
}

TEST_F(WarehousePageTest, TilesCountActiveItemsAndTheValueCountsArchivedToo) {
    const long long a = named("А", "10.005", "3");
    const long long b = named("Б", "2.5");
    const long long old = named("Старьё", "100", "5", QStringLiteral("part"), true);
    move(a, "3");
    move(b, "4");
    move(old, "1");
    order(7, b, "1");
    f_arch()->setChecked(true);  // reloads
    EXPECT_EQ(shown().size(), 3u);
    EXPECT_EQ(tile(0)->text(), QStringLiteral("2"));
    EXPECT_EQ(tile(1)->text(), fmt_money(as_decimal("140.02")));  // 30.015 + 10 + 100, to kopecks
    EXPECT_EQ(tile(2)->text(), QStringLiteral("1"));
    EXPECT_EQ(tile(3)->text(), QStringLiteral("1"));
    // Archived rows: grey italics; the free cell stays bold.
    const int row = 2;
    ASSERT_EQ(shown()[row], old);
    EXPECT_EQ(model()->index(row, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(QStringLiteral("#6d6a64")));
    EXPECT_TRUE(model()->index(row, 0).data(Qt::FontRole).value<QFont>().italic());
    EXPECT_TRUE(model()->index(row, 5).data(Qt::FontRole).value<QFont>().bold());
    // Filters never change the counts.
    type(QStringLiteral("zzz"));
    EXPECT_EQ(tile(0)->text(), QStringLiteral("2"));
}

TEST_F(WarehousePageTest, CellsShowTheirTextsColoursAndMarks) {
    const long long neg = named("Минус", "100");
    const long long zero = named("Ноль", "0", "0");
    const long long low = named("Мало", "0", "3");
    move(neg, "1");
    order(1, neg, "2.5");
    move(low, "2");
    p().reload();
    auto row_of = [&](long long id) { return *model()->row_of(id); };
    const int n = row_of(neg), z = row_of(zero), l = row_of(low);
    EXPECT_EQ(cell(n, 4), QStringLiteral("2,5"));
    EXPECT_EQ(cell(n, 5), QStringLiteral("-1,5"));
    EXPECT_EQ(cell(z, 4), QStringLiteral("—"));
    EXPECT_EQ(cell(z, 6), QStringLiteral("—"));
    EXPECT_EQ(cell(l, 6), QStringLiteral("3"));
    EXPECT_EQ(cell(n, 9), QStringLiteral("100"));
    auto color = [&](int r, int c) { return model()->index(r, c).data(Qt::ForegroundRole).value<QColor>(); };
    EXPECT_EQ(color(n, 0), QColor(ui::RED));  // negative free marks the name red
    EXPECT_EQ(cell(n, 0, Qt::ToolTipRole), QStringLiteral("Заканчивается: свободно не больше минимального остатка"));
    EXPECT_EQ(color(l, 0), QColor(ui::ORANGE));
    EXPECT_EQ(color(l, 5), QColor(ui::ORANGE));
    EXPECT_FALSE(model()->index(z, 0).data(Qt::ForegroundRole).isValid());  // nothing free but not low
    EXPECT_EQ(color(z, 5), QColor(ui::RED));
    EXPECT_EQ(cell(z, 0, Qt::ToolTipRole), QStringLiteral("Запчасть: Ноль"));
}

TEST_F(WarehousePageTest, EveryNumericColumnSortsByItsExactValue) {
    // As text "10" < "9" and "1 000" < "200"; by value they go the other way.
    const long long a = named("а", "9");
    const long long b = named("б", "10");
    const long long c = named("в", "1000");
    move(a, "9");
    move(b, "10");
    move(c, "0.001");
    p().reload();
    table()->sortByColumn(3, Qt::AscendingOrder);
    EXPECT_EQ(shown(), (std::vector<long long>{c, a, b}));
    table()->sortByColumn(7, Qt::AscendingOrder);
    EXPECT_EQ(shown(), (std::vector<long long>{a, b, c}));
    table()->sortByColumn(9, Qt::DescendingOrder);  // 100, 81, 1
    EXPECT_EQ(shown(), (std::vector<long long>{b, a, c}));
    table()->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(shown(), (std::vector<long long>{c, b, a}));
}

TEST_F(WarehousePageTest, ChosenItemKeepsItsRowThroughSortSearchAndReload) {
    const long long cheap = named("Болт", "1");
    const long long dear = named("Насос", "5000");
    const long long mid = named("Фильтр", "300");
    for (long long id : {cheap, dear, mid}) move(id, "1");
    p().reload();
    EXPECT_EQ(current(), cheap);  // first row by name
    p().sort_by_value();
    EXPECT_EQ(current(), dear);
    select_row(1);
    EXPECT_EQ(current(), mid);
    type(QStringLiteral("ф"));
    EXPECT_EQ(selected(), mid);
    type(QString());
    EXPECT_EQ(selected(), mid);
    EXPECT_EQ(shown()[1], mid);

    // A reload (say, after a change made elsewhere) keeps the item and shows its new values.
    move(mid, "4");
    p().reload();
    EXPECT_EQ(current(), mid);
    EXPECT_EQ(selected(), mid);
    EXPECT_EQ(c_name()->text(), QStringLiteral("Фильтр"));
    EXPECT_EQ(val("ОСТАТОК"), QStringLiteral("5 шт"));
}

// Shown again with nothing changed, the page reads nothing; a movement, a card or an order
// written since is read.
TEST_F(WarehousePageTest, ShownAgainReadsOnlyAfterAChange) {
    const long long bolt = named("Болт");
    move(bolt, "2");
    p().refresh();
    ASSERT_EQ(val("ОСТАТОК"), QStringLiteral("2 шт"));
    QSignalSpy resets(model(), &QAbstractItemModel::modelReset);
    p().refresh();
    EXPECT_EQ(resets.size(), 0);
    move(bolt, "3");
    p().refresh();
    EXPECT_GT(resets.size(), 0);
    EXPECT_EQ(val("ОСТАТОК"), QStringLiteral("5 шт"));
    resets.clear();
    order(1, bolt, "1");
    p().refresh();
    EXPECT_GT(resets.size(), 0);
}

TEST_F(WarehousePageTest, AHiddenItemIsNeverActedOn) {
    const long long bolt = named("Болт");
    const long long nut = named("Гайка");
    p().reload();
    select_row(1);
    ASSERT_EQ(current(), nut);
    // The search hides the chosen item: the first shown row becomes the chosen one.
    type(QStringLiteral("болт"));
    EXPECT_EQ(current(), bolt);
    EXPECT_EQ(c_name()->text(), QStringLiteral("Болт"));
    // With nothing shown the card is cleared, its commands are off and none reaches a hidden card.
    type(QStringLiteral("шайба"));
    EXPECT_FALSE(current());
    for (QPushButton* b : buttons()) EXPECT_FALSE(b->isEnabled());
    set_current(nut);  // even when something put a hidden id back
    p().toggle_archive();
    EXPECT_FALSE(s->get_item(nut)->archived);
    asker.answers = {true};
    p().delete_item();
    EXPECT_TRUE(asker.questions.empty());
    EXPECT_TRUE(s->get_item(nut));
}

TEST_F(WarehousePageTest, ShowAllResetsFiltersReadsAgainAndSortsByName) {
    const long long a = named("Альфа", "1");
    named("Бета", "5");
    named("Старое", "0", "0", QStringLiteral("part"), true);
    f_arch()->setChecked(true);
    EXPECT_EQ(shown().size(), 3u);
    f_low()->setChecked(true);
    kind()->button(2)->click();
    type(QStringLiteral("x"));
    p().sort_by_value();
    p().show_all();
    EXPECT_TRUE(search()->text().isEmpty());
    EXPECT_TRUE(kind()->button(0)->isChecked());
    EXPECT_FALSE(f_low()->isChecked());
    EXPECT_FALSE(f_arch()->isChecked());
    EXPECT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown().front(), a);
    // Twice "ЗАКАНЧИВАЮТСЯ" leaves the box as it was.
    p().show_low();
    p().show_low();
    EXPECT_FALSE(f_low()->isChecked());
    EXPECT_EQ(shown().size(), 2u);
}

TEST_F(WarehousePageTest, EmptyStockShowsZerosAndTheEmptyCard) {
    p().reload();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tile(i)->text(), QStringLiteral("0"));
    EXPECT_EQ(c_name()->text(), QStringLiteral("Склад пуст. Нажмите «+ Позиция», чтобы добавить первую."));
    p().sort_by_value();
    EXPECT_FALSE(selected());
}

TEST_F(WarehousePageTest, ATileActsOnALeftReleaseInsideOnly) {
    ClickTile tile;
    tile.resize(200, 80);
    QSignalSpy spy(&tile, &ClickTile::clicked);
    QTest::mouseRelease(&tile, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(spy.count(), 1);
    QTest::mouseRelease(&tile, Qt::LeftButton, {}, QPoint(250, 10));
    QTest::mouseRelease(&tile, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(WarehousePageTest, TheReserveTileOpensTheChosenOrder) {
    const long long id = named("Масло");
    const long long o = order(12, id, "1");
    p().reload();
    QSignalSpy spy(&p(), &ui::Page::open_order_requested);
    on_dialog = [&](QDialog& d) {
        auto& r = dynamic_cast<ui::ReserveDialog&>(d);
        r.open_order_id = o;
        return int(QDialog::Accepted);
    };
    p().show_reserve();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), o);
    on_dialog = {};
    p().show_reserve();
    EXPECT_EQ(spy.count(), 1);
}

// A sum of seven figures is wider than its designed column: the column widens rather than cut
// it, the name column takes only what is left, and a search that hides that row moves nothing.
TEST_F(WarehousePageTest, AWideFigureWidensItsColumnAndColumnsKeepStillWhileSearching) {
    AppLook look;
    const long long tyre = card(QStringLiteral("Шина R17"), "12345.67", "14500");
    move(tyre, "120");
    move(card(QStringLiteral("Болт"), "10", "20"), "5");
    make_page();
    p().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p()));
    p().reload();
    QCoreApplication::processEvents();
    ASSERT_EQ(cell(1, 9), QStringLiteral("1\u00a0481\u00a0480,40"));
    const QHeaderView* h = table()->horizontalHeader();
    const int sum = h->sectionSize(9);
    EXPECT_GT(sum, 100);
    EXPECT_GE(sum, static_cast<QAbstractItemView*>(table())->sizeHintForColumn(9));
    EXPECT_EQ(h->length(), table()->viewport()->width());
    type(QStringLiteral("болт"));
    QCoreApplication::processEvents();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(h->sectionSize(9), sum);
}

// The first reading of a long stock shows the rows a screen holds at once and the rest, with the
// tiles' figures, once they are painted: the same rows in the same order as the whole reading
// (names in either case, with ё, alike twice, archived cards left out), with their own figures,
// and the chosen card untouched by the rest coming.
TEST_F(WarehousePageTest, FirstReadingShowsTheFirstRowsThenTheRest) {
    {
        WriteScope batch(raw(*s).db());
        const char* stems[] = {"фильтр", "Фильтр", "ФИЛЬТР", "ёмкость", "Емкость", "масло", "Масло", "свеча", "А", "я"};
        for (int i = 0; i < 90; ++i) {
            const QByteArray name = QByteArray(stems[i % 10]) + QByteArray::number(i / 30);
            const long long id = named(name.constData(), "10", i % 4 == 0 ? "5" : "0", QStringLiteral("part"), i % 9 == 4);
            move(id, QByteArray::number(i % 7).constData());
            if (i % 5 == 0) order(100 + i, id, "1");
        }
        batch.commit();
    }
    p().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p()));
    p().reload();
    const int first = model()->rowCount();
    EXPECT_LT(first, 80);
    std::vector<QStringList> early;
    for (int r = 0; r < first; ++r) {
        QStringList row;
        for (int c = 0; c < model()->columnCount(); ++c) row << cell(r, c);
        early.push_back(row);
    }
    EXPECT_EQ(tile(1)->text(), QStringLiteral("…"));
    const std::optional<long long> chosen = selected();
    ASSERT_TRUE(chosen);
    const QString card_name = c_name()->text();

    ASSERT_TRUE(QTest::qWaitFor([this] { return model()->rowCount() == 80; }, 5000));
    for (int r = 0; r < first; ++r) {
        QStringList row;
        for (int c = 0; c < model()->columnCount(); ++c) row << cell(r, c);
        EXPECT_EQ(row, early[size_t(r)]) << r;
    }
    EXPECT_EQ(selected(), chosen);
    EXPECT_EQ(c_name()->text(), card_name);
    EXPECT_EQ(tile(0)->text(), QStringLiteral("80"));
    EXPECT_NE(tile(1)->text(), QStringLiteral("…"));
}

// The rest of a long first reading comes a few cards at a time, the window answering between the
// slices; a card written meanwhile is among the rows once they are whole, with its figures.
TEST_F(WarehousePageTest, TheRestComesInSlicesAndWhatIsWrittenMeanwhileIsRead) {
    {
        WriteScope batch(raw(*s).db());
        for (int i = 0; i < 90; ++i) move(card(QStringLiteral("деталь %1").arg(i, 2, 10, QLatin1Char('0')), "10"), "1");
        batch.commit();
    }
    read_rest_by(7);
    p().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p()));
    p().reload();
    EXPECT_LT(model()->rowCount(), 90);
    ASSERT_TRUE(QTest::qWaitFor([this] { return rest_on_its_way(); }, 5000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(rest_on_its_way());
    move(card(QStringLiteral("деталь 00 новая"), "10"), "3");

    ASSERT_TRUE(QTest::qWaitFor([this] { return !rest_on_its_way() && model()->rowCount() == 91; }, 5000));
    EXPECT_EQ(tile(0)->text(), QStringLiteral("91"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("деталь 00 новая"));
    // Again without a change: the slices alone make up the same rows.
    make_page();
    read_rest_by(7);
    p().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p()));
    p().reload();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !rest_on_its_way() && model()->rowCount() == 91; }, 5000));
    EXPECT_EQ(cell(0, 0), QStringLiteral("деталь 00"));
    EXPECT_EQ(cell(90, 0), QStringLiteral("деталь 89"));
    EXPECT_EQ(tile(0)->text(), QStringLiteral("91"));
}
