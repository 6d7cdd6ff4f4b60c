// The clients list: its cells, the search by each kind of key with its pause, and which
// client stays chosen across reloads.
#include "clients_fixture.h"
#include "app/base/money.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>

#include <sqlite3.h>

#include "support/app_look.h"
#include "support/storage_probe.h"

using namespace malvek;
using malvek::ui::ClientsPageTest;

TEST(ClientsHelpers, MileageIsRegroupedOnlyWhenItIsAllDigits) {
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, ""},          {QString(""), ""},           {QString("250000"), "250 000"},
        {QString("1000"), "1 000"},  {QString("999"), "999"},     {QString("007"), "7"},
        {QString("000"), "0"},       {QString("25 00 00"), "250 000"},
        {QString("250000 км"), "250000 км"}, {QString("   "), "   "},
        {QString("12345678901234567890"), "12 345 678 901 234 567 890"},
        {QString("250\u00a0000"), "250\u00a0000"},  // only U+0020 is a space to drop
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ui::_km(in), out) << in.value_or("<none>").toStdString();
}

TEST(ClientsHelpers, CellTextAlignmentAndData) {
    std::unique_ptr<QTableWidgetItem> zero(ui::_cell(0, true, 0));
    EXPECT_EQ(zero->text(), QString());
    EXPECT_EQ(zero->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(zero->data(Qt::UserRole), QVariant(0));
    for (const QVariant& empty : {QVariant(), QVariant(QString()), QVariant(false), QVariant(0LL)})
        EXPECT_EQ(std::unique_ptr<QTableWidgetItem>(ui::_cell(empty))->text(), QString());
    std::unique_ptr<QTableWidgetItem> plain(ui::_cell(QStringLiteral("Иванов"), false, 7LL));
    EXPECT_EQ(plain->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(plain->data(Qt::UserRole).toLongLong(), 7);
    EXPECT_FALSE(std::unique_ptr<QTableWidgetItem>(ui::_cell(12))->data(Qt::UserRole).isValid());
    EXPECT_EQ(std::unique_ptr<QTableWidgetItem>(ui::_cell(12))->text(), QStringLiteral("12"));
}

TEST_F(ClientsPageTest, FreshPageIsEmptyUntilTheFirstReloadPicksTheNewestClient) {
    visit({"Петров Иван", "+7 900 111-22-33", "Лада Веста", "А123ВС77", "1000"});
    visit({"Сидоров Пётр", "+7 900 444-55-66", "Kia Rio", "В456ОР99", "2000"});
    auto& p = open();
    EXPECT_EQ(list_rows(), 0);
    EXPECT_EQ(p.count->text(), QString());
    EXPECT_FALSE(p.client_id);
    EXPECT_EQ(p.card_title->text(), QStringLiteral("КАРТОЧКА КЛИЕНТА"));
    EXPECT_EQ(p.objectName(), QStringLiteral("Page"));
    EXPECT_EQ(p.findChild<QSplitter*>()->sizes().size(), 2);
    // Whatever the face, a whole phone and a whole date fit their columns.
    EXPECT_GT(p.list->columnWidth(1), p.list->fontMetrics().horizontalAdvance(QStringLiteral("+7 900 000-00-00")));
    EXPECT_GT(p.history->columnWidth(0), p.history->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")));

    p.reload();
    EXPECT_EQ(names(), (QStringList{"Сидоров Пётр", "Петров Иван"}));
    EXPECT_EQ(current_row(), 0);
    EXPECT_EQ(p.card_title->text(), QStringLiteral("КЛИЕНТ: СИДОРОВ ПЁТР"));
    EXPECT_EQ(p.count->text(), QStringLiteral("Клиентов: 2"));
}

TEST_F(ClientsPageTest, ListCellsShowFallbacksUpperCasedPlatesAndSums) {
    const long long paid = visit({"Кузнецов", "+7 912 000-00-01", "Lada", "a123bc77", "", "closed",
                                  {samples::work("Диагностика", "1", "12345.5")}});
    visit({"", "+7 912 000-00-02", "", "", "", "closed", {samples::work("Замена", "2", "1000")}});
    const long long gone = visit({"Без визитов", "+7 912 000-00-03", "", "", ""});
    s->delete_order(gone);  // the client stays, without orders
    auto& p = open();
    p.reload();
    ASSERT_EQ(list_rows(), 3);
    EXPECT_EQ(column(p.list, 0), (QStringList{"без имени", "Кузнецов", "Без визитов"}));
    EXPECT_EQ(column(p.list, 1), (QStringList{"+7 912 000-00-02", "+7 912 000-00-01", "+7 912 000-00-03"}));
    EXPECT_EQ(column(p.list, 2), (QStringList{"", "А123ВС77", ""}));  // the plate's own letters
    EXPECT_EQ(column(p.list, 3), (QStringList{"1", "1", ""}));
    EXPECT_EQ(column(p.list, 4), (QStringList{"2\u00a0000", "12\u00a0345,50", "0"}));
    EXPECT_EQ(cell(p.list, 1, 0, Qt::UserRole).toLongLong(), client_of(paid));
    EXPECT_EQ(cell(p.list, 1, 3, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(p.count->text(), QStringLiteral("Клиентов: 3"));
}

TEST_F(ClientsPageTest, SearchFindsByNamePhonePlateAndCarIgnoringCyrillicCase) {
    visit({"Иванов Сергей", "+7 912 345-67-89", "Лада Веста", "А123ВС77", ""});
    visit({"Петрова Анна", "+7 900 000-11-22", "Kia Rio", "К777КК99", ""});
    visit({"Смирнов Олег", "+7 901 912-00-00", "Skoda Octavia", "Х001ХХ750", ""});
    auto& p = open();
    p.reload();
    const std::pair<QString, QStringList> cases[] = {
        {"иВАНОВ", {"Иванов Сергей"}},                       // name, any case
        {"ПЕТРОВА", {"Петрова Анна"}},
        {"912", {"Смирнов Олег", "Иванов Сергей"}},          // phone digits anywhere
        {"(912) 345", {"Иванов Сергей"}},                    // phone typed another way
        {"91", {}},                                          // two digits are no phone key
        {"a123bc", {"Иванов Сергей"}},                       // plate in Latin look-alikes
        {"к 777", {"Петрова Анна"}},                         // plate with a space, lower case
        {"ВЕСТА", {"Иванов Сергей"}},                        // car model
        {"octavia", {"Смирнов Олег"}},
        {"  веста  ", {"Иванов Сергей"}},                    // trimmed
        {"Нет такого", {}},
    };
    for (const auto& [query, expected] : cases) {
        search_for(query);
        EXPECT_EQ(names(), expected) << query.toStdString();
        EXPECT_EQ(p.count->text(), QStringLiteral("Клиентов: ") + QString::number(expected.size()));
    }
}

namespace {

// Counts the client list queries run on the store's connection.
int list_queries = 0;
int count_list_queries(unsigned, void*, void* stmt, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql && QByteArray(sql).startsWith("SELECT id, name, phone, note FROM clients")) ++list_queries;
    return 0;
}

}  // namespace

TEST_F(ClientsPageTest, EachKeystrokeRestartsThePauseAndThePauseQueriesOnce) {
    visit({"Иванов Сергей", "+7 912 345-67-89", "Лада Веста", "А123ВС77", ""});
    visit({"Петрова Анна", "+7 900 000-11-22", "Kia Rio", "К777КК99", ""});
    auto& p = open();
    p.reload();
    EXPECT_TRUE(search_timer()->isSingleShot());
    EXPECT_EQ(search_timer()->interval(), 200);

    list_queries = 0;
    sqlite3_trace_v2(raw(*s).db(), SQLITE_TRACE_STMT, count_list_queries, nullptr);
    QElapsedTimer since_last_key;
    for (const QString& ch : {QStringLiteral("и"), QStringLiteral("в"), QStringLiteral("а")}) {
        type_into(p.search, ch);
        since_last_key.start();
        EXPECT_TRUE(search_timer()->isActive());
        EXPECT_GT(search_timer()->remainingTime(), 150);  // started afresh by this key
        QTest::qWait(60);
        EXPECT_EQ(list_queries, 0);
        EXPECT_EQ(names().size(), 2);
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return list_queries > 0; }, 2000));
    EXPECT_GE(since_last_key.elapsed(), 190);
    EXPECT_EQ(names(), QStringList{"Иванов Сергей"});
    QTest::qWait(250);
    EXPECT_EQ(list_queries, 1);

    // The clear button empties the field: that too is one change and one query.
    p.search->clear();
    ASSERT_TRUE(QTest::qWaitFor([] { return list_queries > 1; }, 2000));
    EXPECT_EQ(names().size(), 2);
    sqlite3_trace_v2(raw(*s).db(), 0, nullptr, nullptr);
    EXPECT_EQ(list_queries, 2);
}

TEST_F(ClientsPageTest, ChosenClientStaysWhileListedWhateverItsRow) {
    const long long anna = client_of(visit({"Анна Петрова", "+7 900 000-00-01", "Kia Rio", "К001КК99", ""}));
    visit({"Борис Петров", "+7 900 000-00-02", "Kia Ceed", "К002КК99", ""});
    visit({"Вера Смирнова", "+7 900 000-00-03", "Лада", "К003КК99", ""});
    auto& p = open();
    p.reload();
    p.list->selectRow(2);  // Анна, the oldest
    EXPECT_EQ(p.client_id, anna);
    EXPECT_EQ(p.card_title->text(), QStringLiteral("КЛИЕНТ: АННА ПЕТРОВА"));

    search_for(QStringLiteral("петров"));  // still listed, now on row 1
    EXPECT_EQ(names(), (QStringList{"Борис Петров", "Анна Петрова"}));
    EXPECT_EQ(current_row(), 1);
    EXPECT_EQ(p.client_id, anna);

    search_for(QStringLiteral("ceed"));  // no longer listed: the first match is chosen
    EXPECT_EQ(current_name(), QStringLiteral("Борис Петров"));
    EXPECT_EQ(p.card_title->text(), QStringLiteral("КЛИЕНТ: БОРИС ПЕТРОВ"));

    search_for(QStringLiteral("никого"));
    EXPECT_EQ(list_rows(), 0);
    EXPECT_EQ(p.count->text(), QStringLiteral("Клиентов: 0"));
    EXPECT_FALSE(p.client_id);
    EXPECT_EQ(p.card_title->text(), QStringLiteral("КАРТОЧКА КЛИЕНТА"));
    EXPECT_FALSE(p.f_name->isEnabled());

    p.search->clear();
    ASSERT_TRUE(QTest::qWaitFor([this] { return list_rows() == 3; }, 2000));
    EXPECT_EQ(current_row(), 0);
    EXPECT_EQ(current_name(), QStringLiteral("Вера Смирнова"));
}

TEST_F(ClientsPageTest, PickingARowShowsThatClientsCard) {
    visit({"Анна Петрова", "+7 900 000-00-01", "Kia Rio", "К001КК99", ""});
    visit({"Борис Петров", "+7 900 000-00-02", "Kia Ceed", "К002КК99", ""});
    auto& p = open();
    p.reload();
    QTest::mouseClick(p.list->viewport(), Qt::LeftButton, {}, p.list->visualRect(p.list->model()->index(1, 2)).center());
    EXPECT_EQ(current_row(), 1);
    EXPECT_EQ(p.f_name->text(), QStringLiteral("Анна Петрова"));
    EXPECT_EQ(p.cars->item(0, 0)->text(), QStringLiteral("К001КК99"));
}

TEST_F(ClientsPageTest, ColumnTitlesStayWholeAtTheSmallestWindow) {
    AppLook look;
    for (int i = 0; i < 30; ++i)
        visit({QStringLiteral("Клиент %1").arg(i), QStringLiteral("+7 900 000-00-%1").arg(i, 2, 10, QLatin1Char('0')),
               "Lada Vesta", QStringLiteral("А%1ВС77").arg(i, 3, 10, QLatin1Char('0')), "1000"});
    for (int i = 0; i < 8; ++i) visit({"Постоянный Клиент", "+7 900 111-22-33", "Kia Rio", "В456ОР99", "2000"});
    auto& p = open();
    // The page's share of a 1200 x 760 window, with both lists long enough to scroll.
    p.resize(1200, 650);
    p.reload();
    QCoreApplication::processEvents();
    ASSERT_EQ(p.f_name->text(), QStringLiteral("Постоянный Клиент"));
    for (QTableView* t : {static_cast<QTableView*>(p.list), static_cast<QTableView*>(p.history)}) {
        ASSERT_TRUE(t->verticalScrollBar()->isVisible());
        const QHeaderView* h = t->horizontalHeader();
        int total = 0;
        for (int i = 0; i < h->count(); ++i) {
            EXPECT_GE(h->sectionSize(i), h->sectionSizeHint(i)) << h->model()->headerData(i, Qt::Horizontal).toString().toStdString();
            total += h->sectionSize(i);
        }
        EXPECT_LE(total, t->viewport()->width());
    }
    // A plate shows whole; the client's name is cut only once the phone and figures are down to
    // their titles and cells, and then shows whole in its tooltip.
    QHeaderView* h = p.list->horizontalHeader();
    auto* view = static_cast<QAbstractItemView*>(p.list);
    EXPECT_GE(p.list->columnWidth(2), view->sizeHintForColumn(2));
    if (p.list->columnWidth(0) < view->sizeHintForColumn(0)) {
        for (int c : {1, 3, 4}) {
            EXPECT_LE(p.list->columnWidth(c), std::max(h->sectionSizeHint(c), view->sizeHintForColumn(c)) + 8) << c;
        }
    }
}

// Shown again with nothing changed, the page keeps what it shows, a card being edited too; a
// client or an order written since is read.
TEST_F(ClientsPageTest, ShownAgainReadsOnlyAfterAChange) {
    visit({"Иванов", "+7 900 111-22-33", "Kia", "А001АА77", "1000"});
    open();
    page->refresh();
    ASSERT_EQ(names(), QStringList{QStringLiteral("Иванов")});
    page->f_name->setText(QStringLiteral("Иванов Иван"));
    page->refresh();
    EXPECT_EQ(page->f_name->text(), QStringLiteral("Иванов Иван"));
    visit({"Петров", "+7 900 444-55-66", "Lada", "В002ВВ77", "2000"});
    page->refresh();
    EXPECT_EQ(names().size(), 2);
    EXPECT_EQ(page->f_name->text(), QStringLiteral("Иванов"));
}

// The first reading of a long list shows the rows a screen holds at once and the rest once they
// are painted: the same rows as one whole reading, the chosen client and what is typed on its
// card untouched by the rest coming.
TEST_F(ClientsPageTest, FirstReadingShowsTheFirstRowsThenTheRest) {
    {
        WriteScope batch(raw(*s).db());
        for (int i = 0; i < 70; ++i)
            visit({QStringLiteral("Клиент %1").arg(i), QStringLiteral("+7 900 000-%1").arg(i, 4, 10, QLatin1Char('0')),
                   "Kia Rio", QStringLiteral("А%1ВС77").arg(i, 3, 10, QLatin1Char('0')), ""});
        batch.commit();
    }
    QStringList all;
    for (const ClientRow& r : s->clients()) all << r.name;
    ASSERT_EQ(all.size(), 70);
    auto& p = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    p.reload();
    const int first = list_rows();
    EXPECT_LT(first, 70);
    EXPECT_EQ(names(), all.mid(0, first));
    EXPECT_EQ(current_name(), QStringLiteral("Клиент 69"));
    p.f_note->setPlainText(QStringLiteral("пишу"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return list_rows() == 70; }, 5000));
    EXPECT_EQ(names(), all);
    EXPECT_EQ(current_name(), QStringLiteral("Клиент 69"));
    EXPECT_EQ(p.f_note->toPlainText(), QStringLiteral("пишу"));
    EXPECT_EQ(p.count->text(), QStringLiteral("Клиентов: 70"));
}

// The rest comes a few rows at a time, the window answering between the slices; a client changed
// meanwhile, among the rows already read, is listed as it is now once the list is whole.
TEST_F(ClientsPageTest, TheRestComesInSlicesAndAChangeMeanwhileIsListed) {
    long long first_order = 0;
    {
        WriteScope batch(raw(*s).db());
        for (int i = 0; i < 70; ++i) {
            const long long id =
                visit({QStringLiteral("Клиент %1").arg(i), QStringLiteral("+7 900 000-%1").arg(i, 4, 10, QLatin1Char('0')),
                       "Kia Rio", QStringLiteral("А%1ВС77").arg(i, 3, 10, QLatin1Char('0')), ""});
            if (i == 0) first_order = id;
        }
        batch.commit();
    }
    auto& p = open();
    read_rest_by(5);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    p.reload();
    ASSERT_TRUE(QTest::qWaitFor([this] { return rest_on_its_way(); }, 5000));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(rest_on_its_way());
    s->update_client(client_of(first_order), QStringLiteral("Переименованный"), QStringLiteral("+7 900 000-0000"), {});

    ASSERT_TRUE(QTest::qWaitFor([this] { return !rest_on_its_way() && list_rows() == 70; }, 5000));
    QStringList all;
    for (const ClientRow& r : s->clients()) all << r.name;
    EXPECT_EQ(names(), all);
    EXPECT_EQ(all.back(), QStringLiteral("Переименованный"));
    EXPECT_EQ(p.count->text(), QStringLiteral("Клиентов: 70"));
}

// A total beyond what the program computes, from a copy made elsewhere, once threw out of the
// list's paint again and again: it shows as an error line, and the page paints.
TEST_F(ClientsPageTest, ATotalBeyondWhatTheProgramComputesShowsAsAnErrorLine) {
    const long long huge = visit({"Кузнецов", "+7 912 000-00-01", "", "", "", "closed", {samples::work("Диагностика", "1", "100")}});
    visit({"Сидоров", "+7 912 000-00-02", "", "", "", "closed", {samples::work("Замена", "1", "100")}});
    raw(*s).exec("UPDATE orders SET total = '1e308' WHERE id = ?", huge);
    raw(*s).commit();
    auto& p = open();
    p.reload();
    ASSERT_EQ(list_rows(), 2);
    EXPECT_EQ(column(p.list, 4), (QStringList{"100", UNSHOWN}));
    EXPECT_NO_THROW(p.list->viewport()->grab());
    EXPECT_NO_THROW(p.grab());
}
