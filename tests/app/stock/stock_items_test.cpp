/*
 * Checks how item cards are saved, read, listed, found as duplicates, deleted and marked as used
 * by orders. A case makes its cards through the fixture, acts through the storage, and then reads
 * tables directly or asks the storage again. Raw SQL plays the part of old files, damaged rows and
 * writes that go past the storage. Several cases ask a question once before changing the data, so
 * that an answer kept from the first call would show up as stale in the second. The later cases
 * cover order_part_items, the table of part lines kept beside the orders, including its rebuilding
 * when a file that lacks it is opened.
 */
#include "stock_fixture.h"

#include "app/base/errors.h"
#include "support/storage_probe.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

using namespace malvek;
using malvek::test::StockTest;

using StockItems = StockTest;

// A null unit and a blank one are different input: null is stored as the default «шт», while
// spaces are trimmed to an empty text and stay empty. The caller's record gets the new id and is
// otherwise left alone.
TEST_F(StockItems, SaveTrimsStoredTextsButLeavesTheRecord) {
    Item it;
    it.name = QStringLiteral("  Масло 5W-30 ");
    it.unit = QString();
    it.purchase_price = as_decimal("450.50");
    it.sale_price = Decimal(0);
    const long long id = s().save_item(it);
    EXPECT_EQ(it.id, id);
    EXPECT_EQ(it.name, QStringLiteral("  Масло 5W-30 "));
    EXPECT_EQ(it.unit, QString());
    EXPECT_EQ(scalar("SELECT name FROM items WHERE id = ?", id), QStringLiteral("Масло 5W-30"));
    EXPECT_EQ(scalar("SELECT unit FROM items WHERE id = ?", id), QStringLiteral("шт"));
    EXPECT_EQ(scalar("SELECT purchase_price FROM items WHERE id = ?", id), QStringLiteral("450.50"));
    EXPECT_EQ(scalar("SELECT sale_price FROM items WHERE id = ?", id), QStringLiteral("0"));

    // The record carries its id since the first save, so this save edits the same row and the
    // count stays at 1.
    it.unit = QStringLiteral("  ");
    EXPECT_EQ(s().save_item(it), id);
    EXPECT_EQ(count("SELECT COUNT(*) FROM items"), 1);
    EXPECT_EQ(scalar("SELECT unit FROM items WHERE id = ?", id), QString(""));

    // Prices are kept as text, so the trailing zero of 450.50 survives the round trip; a binary
    // floating-point column would give back 450.5.
    const Item back = *s().get_item(id);
    EXPECT_EQ(back.purchase_price.to_string(), QStringLiteral("450.50"));
    EXPECT_EQ(back.name, QStringLiteral("Масло 5W-30"));
}

TEST_F(StockItems, ReadingForgivesBadTextsAndUnknownIdsChangeNothing) {
    const long long id = card(QStringLiteral("Фильтр"));
    // Written past save_item, since a word in place of a price has to reach the table for the read
    // to be tested. It reads as zero and the rest of the row, such as the archived mark, still
    // comes through.
    raw(s()).exec("UPDATE items SET purchase_price = 'дорого', archived = 1 WHERE id = ?", id);
    const Item back = *s().get_item(id);
    EXPECT_TRUE(back.purchase_price.is_zero());
    EXPECT_TRUE(back.archived);

    Item ghost;
    // An id in the record makes the save an edit, and with no row 9999 it must throw instead of
    // quietly inserting a new card.
    ghost.id = 9999;
    ghost.name = QStringLiteral("Призрак");
    EXPECT_THROW(s().save_item(ghost), RowMissing);  // an edit of a card gone is not lost without a word
    EXPECT_EQ(count("SELECT COUNT(*) FROM items"), 1);
    EXPECT_FALSE(s().get_item(9999).has_value());
}

// Lower-cased, «Ёлка» begins with U+0451, which lies after «я» at U+044F, so it comes last and not
// next to «е» as a dictionary would have it. Latin «brake» comes before all Cyrillic names.
// «Фильтр» and «фильтр» are equal once lower-cased and keep the order in which they were made.
TEST_F(StockItems, ListedByCodePointOfLowerCasedNameStably) {
    const long long yab = card(QStringLiteral("Яблоко"));
    const long long arb = card(QStringLiteral("арбуз"));
    const long long yol = card(QStringLiteral("Ёлка"));
    const long long brk = card(QStringLiteral("Brake"));
    const long long f1 = card(QStringLiteral("Фильтр"));
    const long long f2 = card(QStringLiteral("фильтр"));
    const long long old = card(QStringLiteral("Архив"), {}, "0", "0", true);
    std::vector<long long> ids;
    for (const Item& it : s().items()) ids.push_back(*it.id);
    EXPECT_EQ(ids, (std::vector<long long>{brk, arb, f1, f2, yab, yol}));
    ids.clear();
    // With true the archived cards are merged into the same order and not put at the end: «архив»
    // falls between «арбуз» and «фильтр».
    for (const Item& it : s().items(true)) ids.push_back(*it.id);
    EXPECT_EQ(ids, (std::vector<long long>{brk, arb, old, f1, f2, yab, yol}));

    // Beyond the Basic Multilingual Plane the order is still by code point, not by UTF-16 unit.
    const long long emoji = card(QString::fromUtf16(u"\U0001F527 ключ"));
    // The wrench sign is stored in UTF-16 as the pair D83D DD27, and D83D is less than FF21. A
    // comparison by unit would put it before this wide letter, although its code point 1F527 is
    // the greater.
    const long long wide = card(QString::fromUtf16(u"\uFF21"));
    ids.clear();
    for (const Item& it : s().items()) ids.push_back(*it.id);
    EXPECT_EQ(std::vector<long long>(ids.end() - 2, ids.end()), (std::vector<long long>{wide, emoji}));
}

TEST_F(StockItems, DuplicateByTrimmedLowerCasedNameAndArticle) {
    // The card is archived on purpose: a duplicate is reported even when the card is hidden from
    // the usual list.
    const long long oil = card(QStringLiteral("Масло"), QStringLiteral("abc"), "0", "0", true);
    card(QStringLiteral("Масло"));  // same name, empty article: no duplicate of ABC
    const auto dup = s().find_duplicate_item(QStringLiteral("масло "), QStringLiteral("ABC"), std::nullopt);
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->id, oil);
    // The last argument is a card to leave out, as when a card is checked against the others while
    // being edited. Without oil nothing is left, since the other «Масло» has an empty article.
    EXPECT_FALSE(s().find_duplicate_item(QStringLiteral("масло"), QStringLiteral("ABC"), oil));
    const long long third = card(QStringLiteral("МАСЛО"), QStringLiteral(" Abc"));
    EXPECT_EQ(s().find_duplicate_item(QStringLiteral("масло"), QStringLiteral("ABC"), oil)->id, third);
    // Punctuation counts here, so A-BC is not ABC. This is stricter than match_item, which finds
    // the article AB-123 by «ab 123».
    EXPECT_FALSE(s().find_duplicate_item(QStringLiteral("масло"), QStringLiteral("A-BC"), std::nullopt));
}

// A movement, a line in a closed order and a nameless line of zero quantity each make a card used,
// and each refuses the deletion with the same text. An alias does not count as use and goes away
// together with its card.
TEST_F(StockItems, UsedCardsCannotBeDeleted) {
    const long long moved = card(QStringLiteral("С движением"));
    const long long ordered = card(QStringLiteral("В наряде"));
    const long long zero_line = card(QStringLiteral("Строка без имени"));
    const long long fresh = card(QStringLiteral("Новая"));
    s().add_movement(moved, QStringLiteral("initial"), as_decimal("1"));

    Order o;  // closed orders count too, and so does a line without a name
    o.status = QStringLiteral("closed");
    o.parts.push_back(StockTest::part(QStringLiteral("В наряде"), ordered, "1", "100"));
    o.parts.push_back(StockTest::part(QStringLiteral(""), zero_line, "0", "0"));
    // Inserted directly, so the lines reach the table as built here, the empty name and zero
    // quantity included, whatever save_order would do with them.
    raw(s()).exec("INSERT INTO orders (number, status, data) VALUES (1, 'closed', ?)", o.to_json());

    raw(s()).exec("INSERT INTO item_aliases VALUES ('x1', ?)", fresh);
    raw(s()).commit();

    for (long long id : {moved, ordered, zero_line}) {
        EXPECT_TRUE(s().item_in_use(id));
        try {
            s().delete_item(id);
            // The try block is used in place of EXPECT_THROW because the text of the error is
            // checked too; without this line a deletion that went through would pass unnoticed.
            ADD_FAILURE() << "deleted " << id;
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Позиция уже использовалась — её можно только убрать в архив"));
        }
        EXPECT_TRUE(s().get_item(id));
    }
    EXPECT_FALSE(s().item_in_use(fresh));
    s().delete_item(fresh);
    EXPECT_FALSE(s().get_item(fresh));
    EXPECT_EQ(count("SELECT COUNT(*) FROM item_aliases"), 0);
}

TEST_F(StockItems, UseFollowsEveryWriteOfTheOrders) {
    const long long id = card(QStringLiteral("Ремень"));
    EXPECT_FALSE(s().item_in_use(id));  // builds the view of the orders
    // Asked before the rename made below through another connection, so that a name lookup kept
    // from this moment would be caught giving the old answer.
    EXPECT_TRUE(s().match_item({}, {}, QStringLiteral("Ремень")).has_value());

    Order o;
    o.parts.push_back(StockTest::part(QStringLiteral("Ремень"), id, "1", "10"));
    s().save_order(o);
    EXPECT_TRUE(s().item_in_use(id));
    // Saving the order again without the line must release the card: use follows the present lines
    // of an order, not those it once had.
    o.parts.clear();
    s().save_order(o);
    EXPECT_FALSE(s().item_in_use(id));
    o.parts.push_back(StockTest::part(QStringLiteral("Ремень"), id, "1", "10"));
    s().save_order(o);
    // The first save_order filled db_id, so the later saves rewrote that one order and deleting it
    // leaves no line naming the card.
    s().delete_order(*o.db_id);
    EXPECT_FALSE(s().item_in_use(id));

    // Another connection's commit, and a truncating delete, are seen too.
    {
        // A second connection to the same file. It is closed at the end of the block, so the
        // checks after it rely on the first connection noticing the changes by itself.
        Storage other(store->path);
        Order p;
        p.parts.push_back(StockTest::part(QStringLiteral("Ремень"), id, "2", "10"));
        other.save_order(p);
        Item renamed = *other.get_item(id);
        renamed.name = QStringLiteral("Ремень ГРМ");
        other.save_item(renamed);
    }
    EXPECT_TRUE(s().item_in_use(id));
    EXPECT_FALSE(s().match_item({}, {}, QStringLiteral("Ремень")).has_value());
    EXPECT_TRUE(s().match_item({}, {}, QStringLiteral("Ремень ГРМ")).has_value());
    // All orders go in one statement, past delete_order, so the storage gets no call from which it
    // could learn that the card is free.
    raw(s()).exec("DELETE FROM orders");
    raw(s()).commit();
    EXPECT_FALSE(s().item_in_use(id));
}

// The backup overwrites the database under a connection that stays open. Both answers taken before
// it must turn round: the card becomes used by the copied order, and its name is no longer found
// because the copy has no cards.
TEST_F(StockItems, RestoreIntoTheOpenConnectionIsSeen) {
    const long long id = card(QStringLiteral("Фара"));
    EXPECT_FALSE(s().item_in_use(id));
    ASSERT_TRUE(s().match_item({}, {}, QStringLiteral("Фара")).has_value());
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    {
        Storage other(copy);
        Order p;
        p.parts.push_back(StockTest::part(QStringLiteral("Фара"), id, "1", "10"));
        other.save_order(p);  // the copy's order names the card's id, and the copy has no cards
    }
    sqlite3* src = nullptr;
    ASSERT_EQ(sqlite3_open(copy.toUtf8().constData(), &src), SQLITE_OK);
    // The open connection is the destination and the copy is the source. SQLite returns null here
    // if the destination has a transaction open, so a statement left unfinished on it would fail
    // the next assertion.
    sqlite3_backup* b = sqlite3_backup_init(raw(s()).db(), "main", src, "main");
    ASSERT_NE(b, nullptr);
    // A page count of -1 copies the whole database in one step, so SQLITE_DONE is expected at
    // once.
    EXPECT_EQ(sqlite3_backup_step(b, -1), SQLITE_DONE);
    // The backup has to be finished before its source is closed, because SQLite refuses to close a
    // connection that still has an unfinished backup.
    sqlite3_backup_finish(b);
    sqlite3_close(src);
    EXPECT_TRUE(s().item_in_use(id));
    EXPECT_FALSE(s().match_item({}, {}, QStringLiteral("Фара")).has_value());
}

TEST_F(StockItems, FileOfAnEarlierVersionGetsItsPartLinesAtOpening) {
    const long long used = card(QStringLiteral("Свеча"));
    const long long text_id = card(QStringLiteral("Фильтр"));
    // Removing the triggers together with their table gives the file the shape it had before part
    // lines were kept. The orders inserted below are therefore not indexed as they are written.
    raw(s()).exec_script(
        "DROP TRIGGER order_part_items_ins; DROP TRIGGER order_part_items_upd; DROP TRIGGER order_part_items_del;"
        "DROP TABLE order_part_items;");
    Order o;
    o.parts.push_back(StockTest::part(QStringLiteral("Свеча"), used, "4", "300"));
    // The table has no orders yet, so the number comes out as 1, and the two rows after it can
    // take 2 and 3.
    raw(s()).exec("INSERT INTO orders (number, status, data) VALUES ((SELECT ifnull(max(number), 0) + 1 FROM orders), 'open', ?)", o.to_json());
    // an id kept as text names no card; a broken row is skipped, not fatal
    raw(s()).exec("INSERT INTO orders (number, status, data) VALUES (2, 'open', ?)",
             QStringLiteral("{\"parts\": [{\"name\": \"Фильтр\", \"item_id\": \"%1\"}]}").arg(text_id));
    raw(s()).exec("INSERT INTO orders (number, status, data) VALUES (3, 'open', '{broken')");
    raw(s()).commit();
    // Dropped under the open connection, as a restore of an older file does, and on reopening.
    EXPECT_TRUE(s().item_in_use(used));
    // Checked on the same open connection as the card before it. The item_id in that order is the
    // quoted text of the id, and only a JSON number or boolean names a card.
    EXPECT_FALSE(s().item_in_use(text_id));
    const QString path = store->path;
    // The old storage is closed first. With a plain assignment the new one would be opened while
    // the old was still alive, and two connections would share the file. The path is copied
    // beforehand because it belongs to the object destroyed here.
    store.reset();
    store = std::make_unique<Storage>(path);
    EXPECT_TRUE(s().item_in_use(used));
}

// The part-line index built at the opening of an earlier version's file holds what the triggers'
// own statement gives for each order, whatever form its lines have.
TEST_F(StockItems, PartLinesBuiltAtOpeningAreTheTriggersOwn) {
    // With the triggers gone, the orders below stay unindexed until the file is opened again, so
    // the table compared at the end was filled by the opening and not by the inserts.
    raw(s()).exec_script(
        "DROP TRIGGER order_part_items_ins; DROP TRIGGER order_part_items_upd; DROP TRIGGER order_part_items_del;"
        "DROP TABLE order_part_items;");
    // Forms of part lines on which two readers of JSON could disagree: nested ids, booleans,
    // reals, repeated keys, a number past 64 bits, an object in place of the array, an escaped
    // key, a root that is an array, and texts that are not JSON.
    const char* const datas[] = {
        R"({"parts": [{"item_id": 3, "name": "a"}, {"item_id": null}, {"name": "b"}, {"item_id": 7, "x": [1, {"item_id": 9}]}]})",
        R"({"parts": [{"item_id": true}, {"item_id": false}, {"item_id": "4"}, 5, [6], {"item_id": -2}]})",
        R"({"parts": [{"item_id": 5.0}, {"item_id": 5.5}, {"item_id": 1e2}]})",
        R"({"parts": [{"item_id": 1, "item_id": 2}]})",
        R"({"parts": [{"item_id": 99999999999999999999}]})",
        R"({"parts": {"a": {"item_id": 8}}})",
        R"({"parts": [{"item_id": 4}], "parts": [{"item_id": 5}]})",
        R"({"parts": [{"item\u005fid": 6}], "client": "\u0418"})",
        R"({"works": [{"item_id": 10}], "parts": []})",
        R"([{"item_id": 11}])",
        "{broken",
        "",
    };
    for (const char* d : datas) raw(s()).exec("INSERT INTO orders (number, status, data) VALUES ((SELECT ifnull(max(number), 0) + 1 FROM orders), 'open', ?)", QString::fromUtf8(d));
    // A null in data is a case apart from the empty text: json_valid gives null for it, and the
    // CASE in the query below then takes its ELSE branch.
    raw(s()).exec("INSERT INTO orders (number, status, data) VALUES ((SELECT ifnull(max(number), 0) + 1 FROM orders), 'open', NULL)");
    raw(s()).commit();
    // The storage class is printed beside the value, so rows that look the same as text but are
    // kept as an integer in one table and a real in the other still differ.
    const auto rows = [&](const char* sql) {
        QStringList out;
        Statement st(raw(s()).db(), sql);
        while (st.step()) out << st.text(0) + u' ' + st.text(1) + u' ' + QString::number(st.column_type(1));
        return out.join(u'\n').toStdString();
    };
    const QString path = store->path;
    store.reset();
    store = std::make_unique<Storage>(path);
    // The expected rows are worked out by SQLite's own JSON functions. The CASE puts '{}' in place
    // of invalid data, since json_each fails on malformed text. The INTEGER column turns 5.0 into
    // 5 and leaves 5.5 a real, as column affinity does.
    raw(s()).exec_script(
        "CREATE TEMP TABLE want_lines(order_id INTEGER NOT NULL, item_id INTEGER NOT NULL);"
        "INSERT INTO want_lines SELECT o.id, json_extract(p.value, '$.item_id') FROM orders o, "
        "json_each(CASE WHEN json_valid(o.data) THEN o.data ELSE '{}' END, '$.parts') p "
        "WHERE p.type = 'object' AND json_type(p.value, '$.item_id') IN ('integer', 'real', 'true', 'false');");
    const std::string want = rows("SELECT order_id, item_id FROM want_lines ORDER BY 1, 2");
    EXPECT_EQ(rows("SELECT order_id, item_id FROM order_part_items ORDER BY 1, 2"), want);
    // Two empty results would compare equal, so a floor is set. Rows are joined without a break
    // after the last, so eight breaks mean at least nine rows; the first three orders alone give
    // 2, 3 and 3.
    EXPECT_GE(std::count(want.begin(), want.end(), '\n'), 8);
}
