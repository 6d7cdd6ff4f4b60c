// The client card: what it shows, saving, merging with its two questions, and the requests
// for opening and starting work orders.
#include "clients_fixture.h"
#include "support/storage_probe.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QSignalSpy>

using namespace malvek;
using malvek::ui::ClientsPageTest;
using samples::work;

namespace {

// The controls that must be enabled exactly when a client is shown; both halves of the first test
// go through this list.
std::vector<QWidget*> card_controls(ui::ClientsPage& p) {
    return {p.f_name, p.f_phone, p.f_note, p.save_btn, p.new_btn, p.open_btn, p.merge_btn};
}

}  // namespace

// Opening the page does not choose a client, even though the store holds one; that happens at
// reload(). The test covers the gap between the two, when the card has nothing to act on.
TEST_F(ClientsPageTest, WithoutAClientTheCardIsEmptyAndItsCommandsDoNothing) {
    visit({"Анна", "+7 900 000-00-01", "Kia Rio", "К001КК99", ""});
    auto& p = open();
    EXPECT_EQ(p.card_title->text(), QStringLiteral("КАРТОЧКА КЛИЕНТА"));
    for (QWidget* w : card_controls(p)) EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_EQ(p.cars->rowCount(), 0);
    EXPECT_EQ(p.history->rowCount(), 0);
    EXPECT_EQ(p.summary->text(), QString());

    QSignalSpy opened(&p, &ui::ClientsPage::open_order_requested);
    QSignalSpy started(&p, &ui::ClientsPage::new_order_requested);
    // The methods are called directly because disabled buttons would swallow a click; each one has
    // to notice the missing client by itself, with no signal, no picker and no write.
    p._save();
    p._merge();
    p._new_order();
    p._open_selected();
    EXPECT_EQ(opened.count() + started.count(), 0);
    EXPECT_TRUE(asker->chosen.empty());
    // client_of() takes an order id and gives its client; the first visit in this store made order
    // 1.
    EXPECT_EQ(s->client(client_of(1))->name, QStringLiteral("Анна"));

    p.reload();
    for (QWidget* w : card_controls(p)) EXPECT_TRUE(w->isEnabled());
}

// One client with three visits, each leaving something out: the first has a blank work line, the
// second a plate but no car name or works, the third a car name without a plate. The tables must
// cope with the gaps, and the totals must follow the order status.
TEST_F(ClientsPageTest, CardShowsContactsCarsHistoryAndSummary) {
    const long long first = visit({"Иванов Пётр", "+7 900 123-45-67", "Лада Веста", "а123вс77", "85000", "closed",
                                   {work("Диагностика", "1", "1500.5"), work("   ", "1", "100"),
                                    work("Замена масла", "1", "1000"), work("Развал", "1", "999")},
                                   "01.02.2026"});
    // A plate alone is enough to make a car in the client's list. The visit after it has a car
    // name but no plate and adds none, so two cars stand against three orders.
    visit({"Иванов Пётр", "+7 900 123-45-67", "", "К777КК99", "", "closed", {}, "05.02.2026"});
    const long long last = visit({"Иванов Пётр", "+7 900 123-45-67", "Kia Rio", "", "250000 км", "open",
                                  {work("Шиномонтаж", "1", "2000")}, "07.02.2026"});
    // Visits carry no note, so the note is written to the client separately.
    s->update_client(client_of(first), QStringLiteral("Иванов Пётр"), QStringLiteral("+7 900 123-45-67"),
                     QStringLiteral("Скидка 5%\nПостоянный"));
    auto& p = open();
    p.reload();

    EXPECT_EQ(p.card_title->text(), QStringLiteral("КЛИЕНТ: ИВАНОВ ПЁТР"));
    EXPECT_EQ(p.f_name->text(), QStringLiteral("Иванов Пётр"));
    EXPECT_EQ(p.f_phone->text(), QStringLiteral("+7 900 123-45-67"));
    EXPECT_EQ(p.f_note->toPlainText(), QStringLiteral("Скидка 5%\nПостоянный"));

    // Cars newest first, the newest one chosen.
    EXPECT_EQ(column(p.cars, 0), (QStringList{"К777КК99", "А123ВС77"}));
    // Plain digits are grouped for reading; the history below shows that a mileage with other
    // text, "250000 км", is left as typed.
    EXPECT_EQ(column(p.cars, 2), (QStringList{"", "85 000"}));
    EXPECT_EQ(p.cars->currentRow(), 0);
    EXPECT_TRUE(p.cars->item(0, 0)->isSelected());
    // Each row carries the car's id. The second row matches the last entry of client_cars(), so
    // the table keeps the store's order.
    EXPECT_EQ(p.cars->item(1, 0)->data(Qt::UserRole).toLongLong(), s->client_cars(client_of(first)).back().id);

    // History newest order first.
    ASSERT_EQ(p.history->rowCount(), 3);
    EXPECT_EQ(column(p.history, 0), (QStringList{"07.02.2026", "05.02.2026", "01.02.2026"}));
    EXPECT_EQ(p.history->item(0, 0)->data(Qt::UserRole).toLongLong(), last);
    EXPECT_EQ(column(p.history, 1), (QStringList{"3", "2", "1"}));
    // Car name and plate are joined, and a missing one leaves no stray space.
    EXPECT_EQ(column(p.history, 2), (QStringList{"Kia Rio", "К777КК99", "Лада Веста А123ВС77"}));
    EXPECT_EQ(column(p.history, 3), (QStringList{"250000 км", "", "85 000"}));
    // The blank work line is skipped in the names, in the cell as well as the tool tip, but its
    // 100 still counts in the sum: 1500.5 + 100 + 1000 + 999 = 3599.50.
    EXPECT_EQ(column(p.history, 4), (QStringList{"Шиномонтаж", "", "Диагностика; Замена масла; Развал"}));
    EXPECT_EQ(p.history->item(2, 4)->toolTip(), QStringLiteral("Диагностика\nЗамена масла\nРазвал"));
    EXPECT_EQ(column(p.history, 5), (QStringList{"2\u00a0000", "0", "3\u00a0599,50"}));
    EXPECT_EQ(column(p.history, 6), (QStringList{"в работе", "закрыт", "закрыт"}));
    EXPECT_EQ(p.history->item(0, 5)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));

    // The open order counts as a visit, not as paid; the last visit is the newest order's date.
    EXPECT_EQ(p.summary->text(),
              QStringLiteral("Визитов: 3 · оплачено 3\u00a0599,50 ₽ · последний визит 07.02.2026"));
}

// The heading uses the name, then the phone, then a fixed text. The summary drops the last-visit
// part when there are no orders.
TEST_F(ClientsPageTest, HeadingAndSummaryFallBack) {
    const long long only_phone = visit({"", "+7 900 000-00-09", "", "", "", "open", {}, "03.03.2026"});
    const long long nobody = visit({"Кто-то", "+7 900 000-00-07", "", "", ""});
    s->update_client(client_of(nobody), QString(), QString(), QString());
    const long long idle = visit({"Без нарядов", "+7 900 000-00-08", "", "", ""});
    // Read before the order is deleted, since the client is found through the order. The client
    // itself outlives its last order.
    const long long idle_client = client_of(idle);
    s->delete_order(idle);
    auto& p = open();
    p.reload();

    // Sets the id and redraws the card without going through the list, so even an id that no row
    // has can be tried.
    auto show = [&](long long client) {
        p.client_id = client;
        p._show_card();
    };
    show(client_of(only_phone));
    EXPECT_EQ(p.card_title->text(), QStringLiteral("КЛИЕНТ: +7 900 000-00-09"));
    // The open order counts as a visit with its date but adds nothing to the paid sum.
    EXPECT_EQ(p.summary->text(), QStringLiteral("Визитов: 1 · оплачено 0 ₽ · последний визит 03.03.2026"));
    show(client_of(nobody));
    EXPECT_EQ(p.card_title->text(), QStringLiteral("КЛИЕНТ: БЕЗ ИМЕНИ"));
    show(idle_client);
    EXPECT_EQ(p.summary->text(), QStringLiteral("Визитов: 0 · оплачено 0 ₽"));
    show(999);  // gone from the store: the empty card
    EXPECT_EQ(p.card_title->text(), QStringLiteral("КАРТОЧКА КЛИЕНТА"));
    EXPECT_FALSE(p.save_btn->isEnabled());
}

// Qt labels detect markup by default, so text typed by users must be set as plain text or a name
// with tags would change how it looks.
TEST_F(ClientsPageTest, NamesNotesCarsAndWorksAreShownAsPlainText) {
    visit({"<b>Жирный</b> &amp;", "+7 900 000-00-01", "<i>Kia</i>", "<u>К1</u>", "", "closed",
           {work("<b>Масло</b>", "1", "10"), work("<i>Фильтр</i>", "1", "10")}});
    auto& p = open();
    p.reload();
    EXPECT_EQ(p.card_title->textFormat(), Qt::PlainText);
    // The heading is upper-cased as raw text, entity included: "&amp;" becomes "&AMP;", which
    // shows that nothing was decoded on the way.
    EXPECT_EQ(p.card_title->text(), QStringLiteral("КЛИЕНТ: <B>ЖИРНЫЙ</B> &AMP;"));
    EXPECT_EQ(cell(p.list, 0, 0).toString(), QStringLiteral("<b>Жирный</b> &amp;"));
    // A tool tip that looks like markup would be read as markup: it is given escaped.
    const QString tip = p.history->item(0, 4)->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;Масло&lt;/b&gt;"))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
    // Sweeps the whole page, not just the heading, so a label that shows user text with an angle
    // bracket fails here unless it is plain text.
    for (QLabel* l : p.findChildren<QLabel*>()) {
        if (!l->text().contains(QLatin1Char('<'))) continue;
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
    }
}

// Saving changes the client record and not the orders already written, which keep the name they
// were made with.
TEST_F(ClientsPageTest, SaveWritesTheCardTrimmedAndKeepsTheOrdersAsTyped) {
    const long long o = visit({"Иван", "+7 900 000-00-01", "Kia Rio", "К001КК99", ""});
    visit({"Борис", "+7 900 000-00-02", "Kia Ceed", "К002КК99", ""});
    const long long ivan = client_of(o);
    auto& p = open();
    p.reload();
    // The newest client comes first, so Борис is row 0 and Иван row 1.
    p.list->selectRow(1);
    ASSERT_EQ(p.client_id, ivan);

    p.f_name->setText(QStringLiteral("  Иван Сергеевич  "));
    p.f_phone->setText(QStringLiteral(" 8 (901) 555-44-33 "));
    p.f_note->setPlainText(QStringLiteral("  долг 500\n"));
    QTest::mouseClick(p.save_btn, Qt::LeftButton);

    const auto rec = s->client(ivan);
    EXPECT_EQ(rec->name, QStringLiteral("Иван Сергеевич"));
    EXPECT_EQ(rec->phone, QStringLiteral("8 (901) 555-44-33"));
    // The search form of the phone drops punctuation and the leading 8, leaving ten digits, while
    // the phone field keeps the typed form apart from the trimmed ends.
    EXPECT_EQ(rec->phone_norm, QStringLiteral("9015554433"));
    EXPECT_EQ(rec->note, QStringLiteral("долг 500"));
    EXPECT_EQ(s->load_order(o).client, QStringLiteral("Иван"));
    EXPECT_EQ(s->client(client_of(2))->name, QStringLiteral("Борис"));  // the other card untouched

    // The list and the card read it back; the same client stays chosen.
    EXPECT_EQ(p.client_id, ivan);
    EXPECT_EQ(current_name(), QStringLiteral("Иван Сергеевич"));
    EXPECT_EQ(p.f_name->text(), QStringLiteral("Иван Сергеевич"));
    EXPECT_EQ(p.f_note->toPlainText(), QStringLiteral("долг 500"));

    // Renamed out of the search: the first listed client is chosen instead.
    search_for(QStringLiteral("иван"));
    ASSERT_EQ(p.client_id, ivan);
    p.f_name->setText(QStringLiteral("Пётр"));
    p._save();
    // Neither "Пётр" nor "Борис" matches "иван", so the list is empty and there is no first client
    // to fall back to; the chosen id must be cleared with it.
    EXPECT_EQ(list_rows(), 0);
    EXPECT_FALSE(p.client_id);
}

// The card on screen survives and the picked client disappears. The kept client has no name and
// the other has one, and both have a phone and a note, so each way of combining a field gets
// checked: fill if empty, keep if present, join the notes.
TEST_F(ClientsPageTest, MergeMovesOrdersAndCarsOfThePickedClientAndRemovesIt) {
    const long long keep_order = visit({"", "+7 900 000-00-01", "Kia Rio", "К001КК99", ""});
    const long long other_order = visit({"Анна Петрова", "+7 900 000-00-02", "Лада", "А002АА77", ""});
    const long long keep = client_of(keep_order);
    const long long other = client_of(other_order);
    // Notes can't come from a visit. The update repeats the name and phone because it writes the
    // three fields together.
    s->update_client(keep, QString(), QStringLiteral("+7 900 000-00-01"), QStringLiteral("первая"));
    s->update_client(other, QStringLiteral("Анна Петрова"), QStringLiteral("+7 900 000-00-02"), QStringLiteral("вторая"));
    auto& p = open();
    p.reload();
    p.list->selectRow(1);
    ASSERT_EQ(p.client_id, keep);

    // Cancelled at the picker, then No at the question: nothing changes.
    p._merge();
    ASSERT_EQ(asker->chosen.size(), 1u);
    EXPECT_EQ(asker->chosen[0].title, QStringLiteral("Объединить клиентов"));
    EXPECT_EQ(asker->chosen[0].text, QStringLiteral("С кем объединить «+7 900 000-00-01»?\nЕго машины и наряды "
                                                    "перейдут в эту карточку, вторая карточка исчезнет."));
    // The shown client is not offered as its own partner, so a single entry is left out of two
    // clients.
    EXPECT_EQ(asker->chosen[0].items, QStringList{"Анна Петрова · +7 900 000-00-02 · А002АА77"});
    EXPECT_TRUE(asker->questions.empty());
    // Entry 0 is picked but the question is answered No, so both dialogs have now been reached and
    // both records must still be there.
    asker->picks = {0};
    asker->answers = {false};
    QTest::mouseClick(p.merge_btn, Qt::LeftButton);
    ASSERT_EQ(asker->questions.size(), 1u);
    EXPECT_EQ(asker->questions[0].text,
              QStringLiteral("Объединить с «Анна Петрова · +7 900 000-00-02 · А002АА77»? Отменить будет нельзя."));
    EXPECT_TRUE(s->client(other));

    asker->picks = {0};
    asker->answers = {true};
    p._merge();
    EXPECT_FALSE(s->client(other));
    // The order now leads to the kept client, while the name written in the order stays as it was.
    EXPECT_EQ(client_of(other_order), keep);
    EXPECT_EQ(s->client_cars(keep).size(), 2u);
    const auto rec = s->client(keep);
    EXPECT_EQ(rec->name, QStringLiteral("Анна Петрова"));  // empty name taken from the other
    EXPECT_EQ(rec->phone, QStringLiteral("+7 900 000-00-01"));
    EXPECT_EQ(rec->note, QStringLiteral("первая\nвторая"));
    EXPECT_EQ(s->load_order(other_order).client, QStringLiteral("Анна Петрова"));

    // The page has reloaded itself after the merge: one row left, the same client chosen, and the
    // orders and cars of both on its card.
    EXPECT_EQ(list_rows(), 1);
    EXPECT_EQ(p.client_id, keep);
    EXPECT_EQ(p.history->rowCount(), 2);
    EXPECT_EQ(p.cars->rowCount(), 2);

    // Alone in the store: nothing to merge with, nothing asked.
    asker->chosen.clear();
    p._merge();
    EXPECT_TRUE(asker->chosen.empty());
}

// Two clients can read the same in the picker, so the choice has to travel as a position. Going by
// the text would find the first of the equal entries and remove the wrong client.
TEST_F(ClientsPageTest, MergeTakesThePickedOneOfTwoClientsListedAlike) {
    const long long shown = client_of(visit({"Ольга", "+7 900 000-00-09", "Kia Rio", "К009КК99", ""}));
    const long long older = client_of(visit({"Петров", "+7 900 000-00-01", "", "", ""}));
    const long long newer = client_of(visit({"Петров", "+7 900 000-00-02", "", "", ""}));
    // The second Петров is entered under another phone and only then given the first one's, so
    // that the two stay separate clients; visits with the same name and phone gather under one
    // client elsewhere in these tests.
    s->update_client(newer, QStringLiteral("Петров"), QStringLiteral("+7 900 000-00-01"), QString());
    auto& p = open();
    p.reload();
    // Ольга is the oldest of the three and not the row chosen at reload, so the id is set by hand.
    p.client_id = shown;
    asker->picks = {1};  // the second of the two equal entries: the older Петров
    asker->answers = {true};
    p._merge();
    ASSERT_EQ(asker->chosen.size(), 1u);
    const QString same = QStringLiteral("Петров · +7 900 000-00-01 · БЕЗ МАШИНЫ");
    EXPECT_EQ(asker->chosen[0].items, (QStringList{same, same}));
    EXPECT_FALSE(s->client(older));
    EXPECT_TRUE(s->client(newer));
    // Her own order plus the one taken over from the older Петров.
    EXPECT_EQ(s->client_history(shown).size(), 2u);
}

// Runs the real message box. The question blocks until it is answered, so the answer is queued on
// a zero timer beforehand and runs inside the box's own event loop.
TEST(ClientsAsker, MergeQuestionSaysNoOnEnterAndShowsPlainText) {
    ui::Asker asker;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        format = box->textFormat();
        // Enter presses the default button. For a step that can't be undone that has to be No, so
        // the call returns false.
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_FALSE(asker.question(nullptr, QStringLiteral("Объединить клиентов"), QStringLiteral("<b>Иванов</b>?")));
    EXPECT_EQ(format, Qt::PlainText);

    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        // Yes takes a deliberate press of its button, the one way to true tried here.
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(asker.question(nullptr, QStringLiteral("Объединить клиентов"), QStringLiteral("Да?")));
}

TEST(ClientsAsker, PickerGivesTheIndexOfTheChosenEntry) {
    ui::Asker asker;
    // The first two entries are equal on purpose: only an index can tell that the second was
    // chosen.
    const QStringList same{"Петров · 1 · БЕЗ МАШИНЫ", "Петров · 1 · БЕЗ МАШИНЫ", "Иванов · 2 · К1"};
    // Starts at a value no entry has, so the later check for 0 also fails if the queued function
    // never reached the dialog.
    int preselected = -1;
    bool plain_prompt = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* combo = dialog->findChild<QComboBox*>();
        ASSERT_TRUE(combo);
        // A fixed list keeps the user from typing a text that matches no entry and so has no
        // index.
        EXPECT_FALSE(combo->isEditable());
        preselected = combo->currentIndex();
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("С кем"))) plain_prompt = l->textFormat() == Qt::PlainText;
        combo->setCurrentIndex(1);
        dialog->accept();
    });
    EXPECT_EQ(asker.choose(nullptr, QStringLiteral("Объединить клиентов"), QStringLiteral("С кем <b>объединить</b>?"),
                           same),
              1);
    EXPECT_EQ(preselected, 0);
    EXPECT_TRUE(plain_prompt);

    // Closing the window counts as cancelling and gives no value, which the caller can tell apart
    // from index 0.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(asker.choose(nullptr, QStringLiteral("Объединить клиентов"), QStringLiteral("?"), same), std::nullopt);
}

TEST_F(ClientsPageTest, HistoryRowsOpenTheirOrder) {
    const long long a = visit({"Иван", "+7 900 000-00-01", "Kia Rio", "К001КК99", "", "closed", {}, "01.01.2026"});
    const long long b = visit({"Иван", "+7 900 000-00-01", "Kia Rio", "К001КК99", "", "open", {}, "02.01.2026"});
    auto& p = open();
    p.reload();
    QSignalSpy opened(&p, &ui::ClientsPage::open_order_requested);

    // With no current row the open button must do nothing; reload() may have left one, so it is
    // cleared first.
    p.history->setCurrentCell(-1, -1);
    QTest::mouseClick(p.open_btn, Qt::LeftButton);
    EXPECT_EQ(opened.count(), 0);

    // Each column gets a single click and then a double click. Three signals for three columns
    // mean that the double click opens the order and the single one does not, wherever in the row
    // it lands.
    for (int col : {0, 4, 6}) {
        const QPoint at = p.history->visualItemRect(p.history->item(1, col)).center();
        QTest::mouseClick(p.history->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(p.history->viewport(), Qt::LeftButton, {}, at);
    }
    ASSERT_EQ(opened.count(), 3);
    // Order a is the older one and stands in row 1 under b; each signal must carry its id, not the
    // row number.
    for (const auto& args : opened) EXPECT_EQ(args.at(0).toLongLong(), a);

    // The button follows the selected row, here the newest order, so the id differs from the one
    // the double clicks gave.
    p.history->selectRow(0);
    QTest::mouseClick(p.open_btn, Qt::LeftButton);
    ASSERT_EQ(opened.count(), 4);
    EXPECT_EQ(opened.last().at(0).toLongLong(), b);
}

// Five fields go into the new order. A client without a car still sends all five, the car ones
// empty, so the receiver finds each key. The mileage goes out as stored, "120000" and not the
// grouped form the card shows.
TEST_F(ClientsPageTest, NewOrderCarriesTheClientAndTheChosenCarAsStored) {
    visit({"Иван", "+7 900 000-00-01", "Kia Rio", "К001КК99", "120000"});
    // Same name and phone as the visit before, so this is a second car of one client. Its plate is
    // typed in small letters and comes out in capitals.
    visit({"Иван", "+7 900 000-00-01", "Лада Веста", "а002аа77", "5 000"});
    visit({"Без машины", "+7 900 000-00-05", "", "", ""});
    auto& p = open();
    p.reload();
    std::vector<ui::OrderFields> sent;
    QObject::connect(&p, &ui::ClientsPage::new_order_requested, [&](const ui::OrderFields& v) { sent.push_back(v); });

    QTest::mouseClick(p.new_btn, Qt::LeftButton);  // Без машины is the newest client
    p.list->selectRow(1);
    QTest::mouseClick(p.new_btn, Qt::LeftButton);  // his newest car is preselected
    // Row 1 is the older car, the Kia; the client stays the same and only the car fields of the
    // next order change.
    p.cars->selectRow(1);
    QTest::mouseClick(p.new_btn, Qt::LeftButton);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (ui::OrderFields{{"client", "Без машины"}, {"phone", "+7 900 000-00-05"}, {"plate", ""},
                                       {"car", ""}, {"mileage", ""}}));
    EXPECT_EQ(sent[1], (ui::OrderFields{{"client", "Иван"}, {"phone", "+7 900 000-00-01"}, {"plate", "А002АА77"},
                                       {"car", "Лада Веста"}, {"mileage", "5 000"}}));
    EXPECT_EQ(sent[2], (ui::OrderFields{{"client", "Иван"}, {"phone", "+7 900 000-00-01"}, {"plate", "К001КК99"},
                                       {"car", "Kia Rio"}, {"mileage", "120000"}}));
}

// Makes the database itself refuse the writes, to show that an error reaches the caller, that the
// store is left as it was, and that the typed text is not lost to a reload.
TEST_F(ClientsPageTest, AFailedSaveOrMergeChangesNothingAndKeepsTheTypedCard) {
    const long long o = visit({"Иван", "+7 900 000-00-01", "Kia Rio", "К001КК99", ""});
    const long long other_order = visit({"Пётр", "+7 900 000-00-02", "Лада", "А002АА77", ""});
    const long long ivan = client_of(o);
    const long long other = client_of(other_order);
    auto& p = open();
    p.reload();
    p.list->selectRow(1);
    ASSERT_EQ(p.client_id, ivan);
    // RAISE(ABORT) fails any update of a client, so both saving and merging run into an error. The
    // second trigger does the same for deleting the merged client.
    raw(*s).exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON clients BEGIN SELECT RAISE(ABORT, 'нельзя'); END");
    raw(*s).exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON clients BEGIN SELECT RAISE(ABORT, 'нельзя'); END");
    // SQLite keeps schema changes inside the transaction, so an uncommitted trigger would vanish
    // with the first rollback and the later merge would succeed.
    raw(*s).commit();

    p.f_name->setText(QStringLiteral("Иван Иванович"));
    EXPECT_THROW(p._save(), DbError);
    EXPECT_EQ(s->client(ivan)->name, QStringLiteral("Иван"));
    // The card still shows the typed name although the store has the old one, so the user can try
    // again without retyping.
    EXPECT_EQ(p.f_name->text(), QStringLiteral("Иван Иванович"));

    asker->picks = {0};
    asker->answers = {true};
    EXPECT_THROW(p._merge(), DbError);
    EXPECT_TRUE(s->client(other));
    // The merge has several parts, so a failure in one must leave none of the others behind: the
    // order still belongs to the other client and no car has moved.
    EXPECT_EQ(client_of(other_order), other);
    EXPECT_EQ(s->client_cars(ivan).size(), 1u);
    EXPECT_EQ(p.f_name->text(), QStringLiteral("Иван Иванович"));
    EXPECT_EQ(list_rows(), 2);
}
