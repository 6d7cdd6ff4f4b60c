/*
 * Drives the order list much as a user does, over a real store in a temporary folder: a test saves
 * orders, shows the list, calls reload and then reads cards, counters, hints and signals. Reload
 * gives the model a row for each listed order, but card widgets exist just for rows in or near
 * sight, so card_at can return null. Changes to the store or the settings reach the cards at the
 * next reload. Dropped cards may wait for a deferred delete, so tests that count card widgets send
 * those events first.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>

#include "app/base/json.h"
#include "app/model/models.h"
#include "app/store/storage.h"
#include "app/ui/order_list/order_list.h"
#include "support/app_look.h"
#include "support/drawn_texts.h"
#include "support/storage_probe.h"

using namespace malvek;
using namespace malvek::ui;

TEST(OrderList, DaysText) {
    // The day is passed in, so the results don't depend on the clock.
    const QDate today(2026, 3, 10);
    EXPECT_EQ(_days_text(QStringLiteral("10.03.2026"), today), QStringLiteral("сегодня"));
    // A date after today counts as today and gives no negative age.
    EXPECT_EQ(_days_text(QStringLiteral("15.03.2026"), today), QStringLiteral("сегодня"));
    EXPECT_EQ(_days_text(QStringLiteral("09.03.2026"), today), QStringLiteral("вчера"));
    // The 8th to the 10th makes 2 days. The next line shows that day and month may also be written
    // with a single digit.
    EXPECT_EQ(_days_text(QStringLiteral("08.03.2026"), today), QStringLiteral("2 дн. в работе"));
    EXPECT_EQ(_days_text(QStringLiteral("8.3.2026"), today), QStringLiteral("2 дн. в работе"));
    // Another order of the parts, a year of two digits and an empty date all give an empty text,
    // so a card shows no age instead of a wrong one.
    EXPECT_EQ(_days_text(QStringLiteral("2026-03-08"), today), QString());
    EXPECT_EQ(_days_text(QStringLiteral("08.03.26"), today), QString());
    EXPECT_EQ(_days_text(QString(), today), QString());
}

TEST(OrderList, PlatePart) {
    // The part before the slash is kept and trimmed. Without a slash the whole text is the plate,
    // and with nothing before it the result is empty.
    EXPECT_EQ(_plate_part(QStringLiteral(" А123ВС 77 / XTA2107 ")), QStringLiteral("А123ВС 77"));
    EXPECT_EQ(_plate_part(QStringLiteral("/XTA2107")), QString());
    EXPECT_EQ(_plate_part(QStringLiteral("К001КК")), QStringLiteral("К001КК"));
}

// A store in a temporary folder, and the list's parts as the tests reach them.
class OrderListFixture {
public:
    // Declared before the store so that it is destroyed after it: the database closes before its
    // folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<Storage> s;
    OrderListFixture() { s = std::make_unique<Storage>(dir.filePath(QStringLiteral("data.db"))); }
    // Saves one order dated today and returns its id. The number comes from the store, so a fresh
    // fixture counts up from 1. A closed order gets a fixed closing day, which lets a test compare
    // the caption on an archive card exactly.
    long long add(const QString& client, const QString& plate, const QString& car = QString(),
                  const QString& status = QStringLiteral("open"), const QString& phone = QString()) {
        Order o;
        o.number = s->peek_next_number();
        o.date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        o.client = client;
        o.plate_vin = plate;
        o.car = car;
        o.phone = phone;
        o.status = status;
        if (status == QLatin1String("closed")) o.closed = QStringLiteral("01.02.2026");
        return s->save_order(o);
    }

    static QStringList heads(OrderList& l) {
        QStringList out;
        // Rows without a card are skipped, so the result equals the whole list only when all rows
        // fit in sight. The tests that use it keep to a few orders.
        for (int r = 0; r < l.model->rowCount(); ++r)
            if (OrderCard* c = l.card_at(r)) out << c->head->text();
        return out;
    }
    static QPushButton* btn_open(OrderList& l) { return l.btn_open; }
    static QPushButton* btn_closed(OrderList& l) { return l.btn_closed; }
    static QLabel* empty(OrderList& l) { return l.empty; }
    static QLineEdit* search(OrderList& l) { return l.search; }
    static QListView* list(OrderList& l) { return l.list; }
    static OrderListModel* model(OrderList& l) { return l.model; }
    static OrderCard* card_at(OrderList& l, int row) { return l.card_at(row); }
    // The list's own limit on how many cards may exist at once, used as the upper bound in the
    // scrolling test.
    static int max_cards(OrderList& l) { return l.screenful(); }
    // A card's lines: number, age or closing day, heading, car (none without one), client, sum.
    static QLabel* num(OrderCard* c) { return c->num; }
    static QLabel* head(OrderCard* c) { return c->head; }
    static QLabel* when(OrderCard* c) { return c->when; }
    static QLabel* car(OrderCard* c) { return c->car; }
    static QLabel* who(OrderCard* c) { return c->who; }
    static QLabel* total(OrderCard* c) { return c->total; }
};

namespace {

using Fixture = OrderListFixture;

// Sends a key event for each character, so the field gets its text as from a keyboard and may
// search after each one; setText would replace it in one step.
void type_text(QWidget* w, const QString& text) {
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace

TEST(OrderList, EmptyDatabaseHints) {
    Fixture f;
    OrderList l(*f.s, f.s->settings());
    l.resize(310, 600);
    l.show();
    l.reload();
    EXPECT_EQ(f.btn_open(l)->text(), QStringLiteral("В РАБОТЕ  0"));
    EXPECT_EQ(f.btn_closed(l)->text(), QStringLiteral("АРХИВ  0"));
    EXPECT_EQ(f.empty(l)->text(), QStringLiteral("Нарядов в работе нет.\nНажмите «+ Новый наряд»."));
    QTest::mouseClick(f.btn_closed(l), Qt::LeftButton);
    // The click alone switches the list and its hint; no reload is needed.
    EXPECT_EQ(f.empty(l)->text(), QStringLiteral("Архив пуст"));
    // Spaces alone count as no search, so the hint still speaks of an empty archive and not of a
    // failed search.
    f.search(l)->setText(QStringLiteral("   "));
    EXPECT_EQ(f.empty(l)->text(), QStringLiteral("Архив пуст"));
    f.search(l)->setText(QStringLiteral("zzz"));
    EXPECT_EQ(f.empty(l)->text(), QStringLiteral("Ничего не найдено"));
}

TEST(OrderList, CardsCountersAndSearch) {
    Fixture f;
    f.add(QStringLiteral("Иванов Пётр"), QStringLiteral("А123ВС 77/XTA21"), QStringLiteral("Лада Веста"));
    f.add(QStringLiteral("Смирнова"), QString(), QString(), QStringLiteral("open"), QStringLiteral("+7 900"));
    f.add(QString(), QString(), QString(), QStringLiteral("open"), QStringLiteral("555"));
    f.add(QStringLiteral("Архивный"), QStringLiteral("Е001КХ"), QString(), QStringLiteral("closed"));
    OrderList l(*f.s, f.s->settings());
    l.resize(310, 700);
    l.show();
    l.reload();
    EXPECT_EQ(f.btn_open(l)->text(), QStringLiteral("В РАБОТЕ  3"));
    EXPECT_EQ(f.btn_closed(l)->text(), QStringLiteral("АРХИВ  1"));
    // The heading falls back from the plate to the client, then to a fixed text. The third order
    // has a phone, but a phone doesn't serve as a heading.
    ASSERT_EQ(f.heads(l), (QStringList{QStringLiteral("А123ВС 77"), QStringLiteral("Смирнова"), QStringLiteral("Без номера")}));
    OrderCard* first = f.card_at(l, 0);
    EXPECT_EQ(f.num(first)->text(), QStringLiteral("№ 0001"));
    EXPECT_EQ(f.who(first)->text(), QStringLiteral("Иванов Пётр"));
    ASSERT_NE(f.car(first), nullptr);
    // Without a car the label isn't created at all, so the pointer is null and must be checked
    // before use.
    EXPECT_EQ(f.car(f.card_at(l, 1)), nullptr);
    // The client's name has moved up into the heading, so this line shows the phone instead of
    // repeating it.
    EXPECT_EQ(f.who(f.card_at(l, 1))->text(), QStringLiteral("+7 900"));
    EXPECT_EQ(f.when(first)->text(), QStringLiteral("сегодня"));
    // A card with a car line is taller.
    EXPECT_GT(f.list(l)->visualRect(f.model(l)->index(0)).height(), f.list(l)->visualRect(f.model(l)->index(1)).height());

    // Case-insensitive Cyrillic search; counters ignore it.
    type_text(f.search(l), QStringLiteral("ИВАН"));
    EXPECT_EQ(f.heads(l), QStringList{QStringLiteral("А123ВС 77")});
    EXPECT_EQ(f.btn_open(l)->text(), QStringLiteral("В РАБОТЕ  3"));
    // The number matches by its plain digits only.
    f.search(l)->setText(QStringLiteral("0002"));
    // The card shows the number padded as 0002, yet the padded form finds nothing.
    EXPECT_EQ(f.model(l)->rowCount(), 0);
    f.search(l)->setText(QStringLiteral("2"));
    // A lone 2 may match other orders too, as in the XTA21 of the first one, so the test asks only
    // that this order is among the results.
    EXPECT_TRUE(f.heads(l).contains(QStringLiteral("Смирнова")));
    // The search applies to the archive as well, so it is cleared before switching.
    f.search(l)->clear();

    QTest::mouseClick(f.btn_closed(l), Qt::LeftButton);
    ASSERT_EQ(f.heads(l), QStringList{QStringLiteral("Е001КХ")});
    EXPECT_EQ(f.when(f.card_at(l, 0))->text(), QStringLiteral("закрыт 01.02.2026"));
}

TEST(OrderList, ClickMarkAndMenu) {
    Fixture f;
    const long long a = f.add(QStringLiteral("А"), QStringLiteral("А1"));
    const long long b = f.add(QStringLiteral("Б"), QStringLiteral("Б2"));
    OrderList l(*f.s, f.s->settings());
    l.resize(310, 700);
    l.show();
    l.reload();
    // The spy is in place before mark_current, so the zero count below also proves that marking a
    // card from code doesn't announce it as opened.
    QSignalSpy opened(&l, &OrderList::opened);
    l.mark_current(a);
    EXPECT_TRUE(f.card_at(l, 0)->property("selected").toBool());
    EXPECT_FALSE(f.card_at(l, 1)->property("selected").toBool());

    // Clicking the highlighted card says nothing; another card is opened once. The press lands on
    // the card, as a person's does.
    OrderCard* first = f.card_at(l, 0);
    OrderCard* second = f.card_at(l, 1);
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    EXPECT_EQ(opened.count(), 0);
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toLongLong(), b);
    // The highlight waits for the editor.
    EXPECT_TRUE(f.card_at(l, 0)->property("selected").toBool());

    // The card's menu names its commands and acts on that card.
    QSignalSpy copied(&l, &OrderList::copy_requested);
    QStringList items;
    // The menu holds the sendEvent call below until it closes, so the timer that answers it must
    // be armed first.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // If no menu is up, the list of commands stays empty and the comparison after the event
        // fails.
        if (!menu) return;
        for (QAction* act : menu->actions())
            if (!act->isSeparator()) items << act->text();
        for (QAction* act : menu->actions())
            if (act->text() == QStringLiteral("Новый наряд по образцу")) act->trigger();
        // Closing the menu ends its event loop and lets sendEvent return.
        menu->close();
    });
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, second->rect().center(), second->mapToGlobal(second->rect().center()));
    QApplication::sendEvent(second, &menu_event);
    // Separators were left out above, so this fixes the wording and order of the commands without
    // tying the test to how they are grouped.
    EXPECT_EQ(items, (QStringList{QStringLiteral("Открыть"), QStringLiteral("Новый наряд по образцу"), QStringLiteral("Удалить…")}));
    ASSERT_EQ(copied.count(), 1);
    EXPECT_EQ(copied.at(0).at(0).toLongLong(), b);

    // The highlight survives a reload; show_status alone changes nothing.
    l.reload();
    EXPECT_TRUE(f.card_at(l, 0)->property("selected").toBool());
    l.show_status(QStringLiteral("closed"));
    // Two open orders are still listed although status() already says closed: the rows follow at
    // the next reload.
    EXPECT_EQ(f.model(l)->rowCount(), 2);
    EXPECT_EQ(l.status(), QStringLiteral("closed"));
}

// After one order is written, a reload listing the same orders makes anew only that order's card.
TEST(OrderList, ReloadRemakesOnlyTheCardsThatChanged) {
    Fixture f;
    const long long a = f.add(QStringLiteral("Иванов"), QStringLiteral("А001АА"));
    f.add(QStringLiteral("Петров"), QStringLiteral("В002ВВ"));
    OrderList l(*f.s, f.s->settings());
    l.resize(310, 500);
    l.show();
    l.reload();
    // Kept to compare identity. After the reload the first pointer may belong to a deleted card,
    // so it is compared but not followed.
    OrderCard* first = f.card_at(l, 0);
    OrderCard* second = f.card_at(l, 1);
    Order o = f.s->load_order(a);
    o.plate_vin = QStringLiteral("Е003ЕЕ");
    // The order was loaded with its id, so this updates the same row and its place in the list
    // stays.
    f.s->save_order(o);
    l.reload();
    // The same pointer means that the untouched order kept its widget.
    EXPECT_EQ(f.card_at(l, 1), second);
    ASSERT_NE(f.card_at(l, 0), first);
    EXPECT_EQ(f.head(f.card_at(l, 0))->text(), QStringLiteral("Е003ЕЕ"));
    // An order added: the places change and the list is laid out anew.
    f.add(QStringLiteral("Сидоров"), QStringLiteral("К004КК"));
    l.reload();
    EXPECT_EQ(f.heads(l), (QStringList{QStringLiteral("Е003ЕЕ"), QStringLiteral("В002ВВ"), QStringLiteral("К004КК")}));
    EXPECT_EQ(f.btn_open(l)->text(), QStringLiteral("В РАБОТЕ  3"));
}

TEST(OrderList, NumberWidthFromSettingsAtNextReload) {
    Fixture f;
    f.add(QStringLiteral("А"), QStringLiteral("А1"));
    OrderList l(*f.s, f.s->settings());
    l.resize(310, 500);
    l.show();
    l.reload();
    EXPECT_EQ(f.num(f.card_at(l, 0))->text(), QStringLiteral("№ 0001"));
    Settings narrow = f.s->settings();
    // With a width of 0 the number gets no leading zeros, so № 0001 becomes № 1.
    narrow[QStringLiteral("number_width")] = Json(0);
    l.set_settings(narrow);
    // Setting the width leaves existing cards alone; they must be rebuilt to show it.
    EXPECT_EQ(f.num(f.card_at(l, 0))->text(), QStringLiteral("№ 0001"));
    l.reload();
    EXPECT_EQ(f.num(f.card_at(l, 0))->text(), QStringLiteral("№ 1"));
}

TEST(OrderList, ManyOrdersKeepOnlyAScreenfulOfCards) {
    Fixture f;
    for (int i = 0; i < 300; ++i) f.add(QStringLiteral("Клиент ") + QString::number(i), QStringLiteral("А") + QString::number(i));
    OrderList l(*f.s, f.s->settings());
    l.resize(310, 600);
    l.show();
    l.reload();
    EXPECT_EQ(f.model(l)->rowCount(), 300);
    // Cards waiting for their deferred delete are still children of the list and would be counted
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int cards = int(f.list(l)->findChildren<OrderCard*>().size());
    // A loose bound: 600 pixels hold far fewer than 40 cards, while a card for each row would make
    // 300.
    EXPECT_LT(cards, 40);
    // Scrolling to the end brings the last cards in.
    l.mark_current(f.model(l)->id_at(299));
    EXPECT_NE(f.card_at(l, 299), nullptr);
    EXPECT_TRUE(f.card_at(l, 299)->property("selected").toBool());
}

TEST(OrderList, CardsFollowTheListWidthWhenShownLater) {
    Fixture f;
    f.add(QStringLiteral("Иванов"), QStringLiteral("А1"));
    OrderList l(*f.s, f.s->settings());
    l.reload();  // built before the window is laid out, as the main window does
    l.resize(310, 500);
    l.show();
    // Lets the resize and layout events run, so the widths compared below are the final ones.
    QCoreApplication::processEvents();
    OrderCard* card = f.card_at(l, 0);
    ASSERT_NE(card, nullptr);
    EXPECT_LE(card->geometry().right(), f.list(l)->viewport()->width());
    EXPECT_LE(f.total(card)->geometry().right(), card->width());
}

TEST(OrderList, NoScrollOffsetBringsMoreThanAScreenfulOfCards) {
    OrderListFixture f;
    WriteScope batch(raw(*f.s).db());  // one transaction for the fixture's orders
    for (int i = 0; i < 2000; ++i)
        f.add(QStringLiteral("Клиент ") + QString::number(i), QStringLiteral("А") + QString::number(i),
              i % 3 == 0 ? QStringLiteral("Лада") : QString());
    batch.commit();
    OrderList l(*f.s, f.s->settings());
    l.resize(310, 600);
    l.show();
    l.reload();
    QCoreApplication::processEvents();
    // The limit comes from the list itself, so the next lines check it against an independent
    // estimate; a limit that grew with the orders would make the later checks pass for nothing.
    const int cap = f.max_cards(l);
    // Row 1 has no car, since 1 % 3 isn't 0, and so is one of the shorter cards. Its height plus
    // the spacing on both sides gives the largest number that fits in the viewport.
    const int shortest = f.list(l)->viewport()->height() / (f.list(l)->sizeHintForRow(1) + 2 * f.list(l)->spacing());
    EXPECT_LE(cap, shortest + 4);
    QScrollBar* bar = f.list(l)->verticalScrollBar();
    // More than 40 scroll steps for each of the 2000 orders shows that the bar moves in pixels and
    // spans them all, not just the rows that have cards.
    ASSERT_GT(bar->maximum(), 2000 * 40);
    int worst = 0;
    // A card's height and a pixel a step: the offset within a card moves on by about a pixel each
    // time, so every offset within a card is met, all down the list.
    const int step = f.list(l)->sizeHintForRow(1) + 2 * f.list(l)->spacing() + 1;
    for (int y = 0; y <= bar->maximum(); y += step) {
        bar->setValue(y);
        // Without this, cards from earlier offsets would add up and the count would grow with each
        // step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        worst = std::max(worst, int(f.list(l)->findChildren<OrderCard*>().size()));
        // Stops at the first offset over the limit, which names the place once instead of failing
        // at each step after it.
        if (worst > cap) {
            ADD_FAILURE() << "offset " << y << ": " << worst << " cards";
            break;
        }
    }
    EXPECT_LE(worst, cap);
    // Selecting an order far down scrolls it into sight without a card per row.
    for (int r : {1999, 1000, 7, 1500}) {
        // The rows jump from the end to the middle, near the top and down again, so cards are
        // dropped and made in both directions.
        l.mark_current(f.model(l)->id_at(r));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A null card would crash the lines below, so the test stops here instead.
        ASSERT_NE(f.card_at(l, r), nullptr);
        EXPECT_TRUE(f.card_at(l, r)->property("selected").toBool());
        // Each card coming into sight reads its own order's row.
        EXPECT_EQ(f.head(f.card_at(l, r))->text(), QStringLiteral("А") + QString::number(r));
        EXPECT_LE(int(f.list(l)->findChildren<OrderCard*>().size()), cap);
    }
}

// An order deleted behind the list's back (another program on the file) leaves its place without
// a card; its neighbours keep their own rows, and the next reload drops the place.
TEST(OrderList, OrderGoneSinceTheReloadGetsNoCard) {
    OrderListFixture f;
    WriteScope batch(raw(*f.s).db());
    for (int i = 0; i < 300; ++i) f.add(QStringLiteral("Клиент ") + QString::number(i), QStringLiteral("А") + QString::number(i));
    batch.commit();
    OrderList l(*f.s, f.s->settings());
    l.resize(310, 600);
    l.show();
    l.reload();
    // Written straight to the database, so the list isn't told: its model still has 300 rows and
    // the id at row 250 now points to nothing. Row 250 is far below the first screen, so its order
    // hasn't been read for a card yet.
    raw(*f.s).exec("DELETE FROM orders WHERE id=?", f.model(l)->id_at(250));
    raw(*f.s).commit();
    // Scrolls to the row after the gap, which brings 249, 250 and 251 into sight together and
    // makes the list read the missing one.
    l.mark_current(f.model(l)->id_at(251));
    EXPECT_EQ(f.card_at(l, 250), nullptr);
    ASSERT_NE(f.card_at(l, 249), nullptr);
    ASSERT_NE(f.card_at(l, 251), nullptr);
    EXPECT_EQ(f.head(f.card_at(l, 249))->text(), QStringLiteral("А249"));
    EXPECT_EQ(f.head(f.card_at(l, 251))->text(), QStringLiteral("А251"));
    l.reload();
    EXPECT_EQ(f.model(l)->rowCount(), 299);
    // The rows after the gap have moved up by one, so row 250 now holds the order that was at 251.
    EXPECT_EQ(f.head(f.card_at(l, 250))->text(), QStringLiteral("А251"));
}

// A car text longer than the card is cut with "…" and shows whole in its tooltip; so are the
// heading and the client's name.
TEST(OrderList, ALongCarTextIsCutWithAnEllipsisAndWholeInItsTooltip) {
    const AppLook look;
    Fixture f;
    const QString car = QStringLiteral("Renault Logan «Stepway» 2015 — очень длинное описание машины клиента");
    const QString client = QStringLiteral("Константинопольский Александр Вениаминович");
    f.add(client, QStringLiteral("А123ВС77"), car);
    OrderList l(*f.s, f.s->settings());
    l.resize(300, 500);
    l.show();
    l.reload();
    QCoreApplication::processEvents();
    OrderCard* card = f.card_at(l, 0);
    ASSERT_NE(card, nullptr);
    for (QLabel* label : {f.car(card), f.who(card)}) {
        ASSERT_NE(label, nullptr);
        // text() returns the full string even when it is drawn shortened, so it serves as the
        // expected tooltip.
        const QString whole = label->text();
        // Makes sure that the text really is too wide for its label; with a wider card the checks
        // below would prove nothing.
        ASSERT_GT(label->fontMetrics().horizontalAdvance(whole), label->width()) << whole.toStdString();
        EXPECT_LE(label->geometry().right(), card->width());
        // Drawn in runs of one script each, on one line.
        std::vector<DrawnText> runs = drawn_texts(label);
        // Sorted from left to right, so joining the runs gives the line as it is read, whatever
        // order they were painted in.
        std::sort(runs.begin(), runs.end(), [](const DrawnText& a, const DrawnText& b) { return a.at.x() < b.at.x(); });
        QString shown;
        for (const DrawnText& d : runs) shown += d.text;
        // Without its last character, the ellipsis, the drawn text must be the beginning of the
        // full one, so the cut falls at the end and not in the middle.
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1))) << shown.toStdString();
        // Hides the tip left by the previous label, which could otherwise pass for this one's.
        QToolTip::hideText();
        const QPoint at = label->rect().center();
        // Sending the help event directly shows the tip without waiting for the pointer to rest on
        // the label.
        QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
        QApplication::sendEvent(label, &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), whole);
    }
    // The tooltip belongs to the whole application, so it is hidden before the next test runs.
    QToolTip::hideText();
}
