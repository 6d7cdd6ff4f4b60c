/*
 * Checks the two ways in which goods arrive, receipt for cards already chosen and post_import for
 * the lines of a supplier's document, and the matching that ties such lines to cards. Both ways
 * write incoming movements under one batch and update the purchase price, and they set a sale
 * price from the markup when the card has none. post_import also creates missing cards and
 * remembers supplier articles as aliases, which match_item then uses. Either succeeds as a whole
 * or leaves the database as it was, and the failure cases compare the tables afterwards.
 */
#include "stock_fixture.h"

#include "app/base/errors.h"
#include "app/demo/demo.h"
#include "app/importer/recognise/parse.h"
#include "support/storage_probe.h"

using namespace malvek;
using malvek::test::StockTest;

using StockReceipts = StockTest;

// The purchase price becomes the price paid, and the sale price is made from the markup only where
// there was none: 500 × 1.30 = 650.00 for the first card, while 720.00 is kept for the second. A
// price of 0 is no price and leaves the card's 5.00 as it was.
TEST_F(StockReceipts, ReceiptPricesTheCards) {
    const long long fresh = card(QStringLiteral("Без цены"));
    const long long priced = card(QStringLiteral("С ценой"), {}, "1", "720.00");
    const long long odd = card(QStringLiteral("Полкопейки"));
    const long long blank = card(QStringLiteral("Пустая цена"));
    const long long zero = card(QStringLiteral("Бесплатно"), {}, "5.00", "0.00");
    // An empty text is put in directly to stand for a sale price that is missing. It has to count
    // like zero, so the card gets 199.99 × 1.30 = 259.987, rounded to 259.99.
    raw(s()).exec("UPDATE items SET sale_price = '' WHERE id = ?", blank);
    raw(s()).commit();
    s().receipt({{fresh, as_decimal("2"), as_decimal("500")},
                 {priced, as_decimal("0,5"), as_decimal("500")},
                 {odd, as_decimal("0.0005"), as_decimal("100.555")},
                 {blank, as_decimal("1"), as_decimal("199.99")},
                 {zero, as_decimal("1"), as_decimal("0")}},
                QStringLiteral("  ТН 17 "), QStringLiteral(" от Иванова "), as_decimal("30"));

    EXPECT_EQ(scalar("SELECT purchase_price || ' ' || sale_price FROM items WHERE id = ?", fresh),
              QStringLiteral("500.00 650.00"));
    EXPECT_EQ(scalar("SELECT purchase_price || ' ' || sale_price FROM items WHERE id = ?", priced),
              QStringLiteral("500.00 720.00"));
    // 100.555 × 1.30 = 130.7215, which gives 130.72. Rounding the price to 100.56 first would give
    // 130.73, as post_import does further down, so the two ways differ by a kopeck.
    EXPECT_EQ(scalar("SELECT purchase_price || ' ' || sale_price FROM items WHERE id = ?", odd),
              QStringLiteral("100.56 130.72"));  // from the unrounded 100.555
    EXPECT_EQ(scalar("SELECT sale_price FROM items WHERE id = ?", blank), QStringLiteral("259.99"));
    EXPECT_EQ(scalar("SELECT purchase_price || ' ' || sale_price FROM items WHERE id = ?", zero),
              QStringLiteral("5.00 0.00"));

    Statement st(raw(s()).db(), "SELECT qty_milli, price, cost, type, doc, comment, batch, date, order_id FROM movements "
                         "ORDER BY id");
    // Thousandths by line. «0,5» with a comma reads as 500, and 0.0005, which is half a
    // thousandth, is rounded up to 1 and not lost.
    const long long milli[] = {2000, 500, 1, 1000, 1000};
    const char* price[] = {"500.00", "500.00", "100.56", "199.99", "0.00"};
    QString batch, date;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.int64(0), milli[i]);
        EXPECT_EQ(st.text(1), QString::fromUtf8(price[i]));
        EXPECT_EQ(st.text(2), QString::fromUtf8(price[i]));
        EXPECT_EQ(st.text(3), QStringLiteral("in"));
        EXPECT_EQ(st.text(4), QStringLiteral("ТН 17"));
        EXPECT_EQ(st.text(5), QStringLiteral("от Иванова"));
        EXPECT_TRUE(st.is_null(8));
        // The first row sets the batch and the date, and the other rows must repeat them: the
        // lines of one receipt share both.
        if (i == 0) {
            batch = st.text(6);
            date = st.text(7);
        }
        EXPECT_EQ(st.text(6), batch);
        EXPECT_EQ(st.text(7), date);
    }
    // A second receipt gets a batch of its own, which makes two distinct ones in the table.
    s().receipt({{fresh, as_decimal("1"), as_decimal("1")}}, {}, {}, Decimal());
    EXPECT_EQ(count("SELECT COUNT(DISTINCT batch) FROM movements"), 2);
    // The text asked for is trimmed like the stored one, and the no-break space at its end is
    // trimmed as well.
    EXPECT_TRUE(s().doc_imported(QStringLiteral(" ТН 17\u00a0")));
}

TEST_F(StockReceipts, MarkupReadAnyWayAndEmptyReceipt) {
    // A receipt without lines is accepted and writes nothing, so no document «x» appears in the
    // journal.
    s().receipt({}, QStringLiteral("x"), {}, as_decimal("30"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);
    const long long a = card(QStringLiteral("A"));
    const long long b = card(QStringLiteral("B"));
    const long long c = card(QStringLiteral("C"));
    s().receipt({{a, as_decimal("1"), as_decimal("100")}}, {}, {}, as_decimal(30));
    // An empty text reads as a markup of zero, so the sale price equals the price paid.
    s().receipt({{b, as_decimal("1"), as_decimal("100")}}, {}, {}, as_decimal(QString()));
    // Lines are applied in turn. The first gives c a sale price of 100 × 1.10 = 110.00; the second
    // finds one already set and changes the purchase price alone, to 200.
    s().receipt({{c, as_decimal("1"), as_decimal("100")}, {c, as_decimal("1"), as_decimal("200")}}, {}, {}, as_decimal(QStringLiteral("10")));
    EXPECT_EQ(scalar("SELECT sale_price FROM items WHERE id = ?", a), QStringLiteral("130.00"));
    EXPECT_EQ(scalar("SELECT sale_price FROM items WHERE id = ?", b), QStringLiteral("100.00"));
    // The last price paid stays, the sale price comes from the first.
    EXPECT_EQ(scalar("SELECT purchase_price || ' ' || sale_price FROM items WHERE id = ?", c),
              QStringLiteral("200.00 110.00"));
}

// The good line comes first, so its movement and prices could already be written when the second
// line fails. 1e40 is a proper number and is refused for its size, unlike the other two.
TEST_F(StockReceipts, BadLineRollsBackTheWholeReceipt) {
    const long long a = card(QStringLiteral("A"));
    for (const char* bad : {"nan", "Infinity", "1e40"}) {
        EXPECT_THROW(s().receipt({{a, as_decimal("1"), as_decimal("100")}, {a, as_decimal(bad), as_decimal("5")}}, {}, {}, as_decimal(30)), UserError) << bad;
        EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);
        EXPECT_EQ(scalar("SELECT purchase_price || ' ' || sale_price FROM items WHERE id = ?", a),
                  QStringLiteral("0 0"));
    }
}

using StockImport = StockTest;

TEST_F(StockImport, DocImportedLooksForInRowsOnly) {
    const long long a = card(QStringLiteral("A"));
    // A missing or blank document text is never taken as imported, or lines without a document
    // would look like repeats of one another.
    EXPECT_FALSE(s().doc_imported(QString()));
    EXPECT_FALSE(s().doc_imported(QStringLiteral("   ")));
    s().add_movement(a, QStringLiteral("writeoff"), as_decimal("-1"), Decimal(), QStringLiteral("Поставщик №5"));
    // The write-off carries this very text, but only incoming rows tell that a document was
    // posted.
    EXPECT_FALSE(s().doc_imported(QStringLiteral("Поставщик №5")));
    s().post_import({PostingRow{a, {}, {}, {}, {}, {}, as_decimal("1"), as_decimal("1"), {}}}, QStringLiteral(" Поставщик №5 "), {},
                    as_decimal("30"));
    EXPECT_TRUE(s().doc_imported(QStringLiteral(" Поставщик №5 ")));
    // Spaces at the ends are ignored, letter case is not.
    EXPECT_FALSE(s().doc_imported(QStringLiteral("поставщик №5")));
}

TEST_F(StockImport, MatchPrecedence) {
    const long long oil = card(QStringLiteral("Масло"), QStringLiteral("AB-123"));
    const long long by_alias = card(QStringLiteral("По псевдониму"), QStringLiteral("ZZZ"), "0", "0", true);
    // An alias is made by posting a line with a supplier's article onto a chosen card. The price
    // of 0 keeps the card's prices out of it.
    s().post_import({PostingRow{by_alias, {}, {}, {}, {}, {}, as_decimal("1"), as_decimal("0"), {QStringLiteral("SUP-9")}}}, {}, {},
                    Decimal());
    // An alias of a later candidate wins over an earlier candidate's own article, archived or not.
    auto m = s().match_item(QStringLiteral("ab 123"), {QStringLiteral("sup9")}, {}, {});
    // The line's own article would lead to the oil card, AB-123. SUP-9 wins although it is given
    // second and its card is archived, because aliases are tried over all candidates before
    // articles.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->id, by_alias);
    m = s().match_item(QStringLiteral("АВ.123"), {}, {}, {});  // Cyrillic look-alikes
    ASSERT_TRUE(m);
    EXPECT_EQ(m->id, oil);

    // Brands filter only among several, and only when one of them fits.
    const long long x = card(QStringLiteral("Б-фильтр"), QStringLiteral("F1"), "0", "0", false, QStringLiteral("X"));
    // F1 and f-1 become the same key once case and punctuation are dropped, so two cards answer to
    // one article and the brand has to decide.
    const long long y = card(QStringLiteral("В-фильтр"), QStringLiteral("f-1"), "0", "0", false, QStringLiteral("Y"));
    EXPECT_EQ(s().match_item(QStringLiteral("F1"), {}, {}, QStringLiteral("y"))->id, y);
    // No card has the brand Z, so the filter is dropped instead of leaving nothing, and the first
    // card is taken.
    EXPECT_EQ(s().match_item(QStringLiteral("F1"), {}, {}, QStringLiteral("Z"))->id, x);
    EXPECT_EQ(s().match_item(QStringLiteral("F1"), {}, {}, {})->id, x);

    // Active cards first; only archived ones: the first of them.
    const long long arch1 = card(QStringLiteral("А-старый"), QStringLiteral("K7"), "0", "0", true);
    // This card is made later and also sorts after the archived one by name, so it can win only by
    // being active.
    const long long act = card(QStringLiteral("Я-новый"), QStringLiteral("K7"));
    EXPECT_EQ(s().match_item(QStringLiteral("K7"), {}, {}, {})->id, act);
    card(QStringLiteral("Б-старый"), QStringLiteral("K8"), "0", "0", true);
    // Made second but first by name. Its being found shows that the first card means the first in
    // list order and not the one with the lowest id.
    const long long arch3 = card(QStringLiteral("А-старый"), QStringLiteral("K8"), "0", "0", true);
    EXPECT_EQ(s().match_item(QStringLiteral("K8"), {}, {}, {})->id, arch3);
    (void)arch1;

    // Name last: unique, brand-compatible, archive state ignored.
    const long long lamp = card(QStringLiteral("Лампа H7"), QStringLiteral("L1"));
    // The alternative article « - » has nothing left once punctuation is dropped and is passed
    // over. The name is compared without case or punctuation, and a card without a brand does not
    // conflict with brand X.
    EXPECT_EQ(s().match_item({}, {QStringLiteral(" - ")}, QStringLiteral("лампа h-7"), QStringLiteral("X"))->id, lamp);
    EXPECT_FALSE(s().match_item(QStringLiteral("nope"), {}, QStringLiteral("   "), {}));
    // The second card differs only by a double space and is archived, yet it makes the name
    // ambiguous. No answer is given then, because a guess could post goods onto the wrong card.
    card(QStringLiteral("Лампа  H7"), QStringLiteral("L2"), "0", "0", true);
    EXPECT_FALSE(s().match_item({}, {}, QStringLiteral("Лампа H7"), {}));
    const long long branded = card(QStringLiteral("Ремень"), {}, "0", "0", false, QStringLiteral("Gates"));
    // By name a different brand rules the card out, while by article the brand only chose among
    // several.
    EXPECT_FALSE(s().match_item({}, {}, QStringLiteral("Ремень"), QStringLiteral("Dayco")));
    EXPECT_EQ(s().match_item({}, {}, QStringLiteral("Ремень"), QStringLiteral("GATES"))->id, branded);

    // A card changed since the last call is seen at once.
    Item renamed = *s().get_item(branded);
    // The card had no article before, so finding it by «r5» depends on the new text and not on a
    // lookup kept from earlier calls.
    renamed.article = QStringLiteral("R-5");
    s().save_item(renamed);
    EXPECT_EQ(s().match_item(QStringLiteral("r5"), {}, {}, {})->id, branded);

    // A document's lines matched at once: each line its own answer, in their order.
    const std::vector<MatchQuery> lines = {{QStringLiteral("ab 123"), {QStringLiteral("sup9")}, {}, {}},
                                           {QStringLiteral("F1"), {}, {}, QStringLiteral("y")},
                                           {QStringLiteral("K8"), {}, {}, {}},
                                           {{}, {}, QStringLiteral("Лампа H7"), {}},
                                           {QStringLiteral("r5"), {}, {}, {}},
                                           {QStringLiteral("nope"), {}, QStringLiteral("   "), {}},
                                           {{}, {}, QStringLiteral("Ремень"), QStringLiteral("Gates")}};
    // The optional ids keep a place for lines without a match, so an answer given to the wrong
    // line would shift the list and fail the comparison.
    std::vector<std::optional<long long>> ids;
    std::vector<bool> by_name;
    for (const std::optional<ItemMatch>& m : s().match_items(lines)) {
        ids.push_back(m ? m->item.id : std::nullopt);
        by_name.push_back(m && m->by_name);
    }
    EXPECT_EQ(ids, (std::vector<std::optional<long long>>{by_alias, y, arch3, std::nullopt, branded, std::nullopt,
                                                          branded}));
    // Only the last line was found by its name; the others were found by an article or an alias,
    // or not at all.
    EXPECT_EQ(by_name, (std::vector<bool>{false, false, false, false, false, false, true}));
}

// A bill's «Фильтр масляный | W 712/75 | MANN» was once taken for the demo's card of that name,
// W712/95 / MANN, and posted onto it: another filter's stock and purchase price. A name finds no
// card whose article the line's contradicts; a line or a card without an article still finds by it.
TEST_F(StockImport, ANameFindsNoCardWhoseArticleTheLineContradicts) {
    fill_demo(s(), QDate(2026, 12, 18));
    // The price and the stock of the demo card are taken before the posting, so that any change to
    // either shows afterwards.
    const Item demo_filter = *s().match_item(QStringLiteral("W712/95"), {}, {});
    ASSERT_EQ(demo_filter.purchase_price, as_decimal("430.00"));
    const Decimal demo_stock = stock_of(s().stock(), *demo_filter.id);

    const ParsedDoc bill = parse_document(QStringLiteral(MALVEK_FIXTURES_DIR "/importer/office/bill_short.xlsx"));
    ASSERT_EQ(bill.lines.size(), 4u);
    const ParsedLine& filter = bill.lines[3];
    ASSERT_EQ(filter.article, QStringLiteral("W 712/75"));
    // The queries are made from the parsed lines with all four fields, the name included, since it
    // is the name that could lead to the wrong card.
    std::vector<MatchQuery> queries;
    for (const ParsedLine& l : bill.lines)
        queries.push_back({l.article, {l.alt_articles.begin(), l.alt_articles.end()}, l.name, l.brand});
    for (const std::optional<ItemMatch>& m : s().match_items(queries)) EXPECT_FALSE(m) << m->item.name.toStdString();

    // Posted as the review posts an unmatched line: a card of its own.
    PostingRow row;
    // item_id is left unset, which tells post_import to find or create a card by the row's name
    // and article.
    row.name = filter.name;
    row.article = filter.article;
    row.brand = filter.brand;
    row.qty = filter.qty;
    row.price = filter.price_gross;
    // Exactly one new card must come out; zero would mean that the row was joined to a card
    // already there.
    EXPECT_EQ(s().post_import({row}, QStringLiteral("Счёт 36"), {}, Decimal(30)).new_items, 1);
    EXPECT_EQ(s().get_item(*demo_filter.id)->purchase_price, as_decimal("430.00"));
    EXPECT_EQ(stock_of(s().stock(), *demo_filter.id), demo_stock);
    // Found by its article alone. It must be a card other than the demo's, with the price from the
    // bill.
    const std::optional<Item> own = s().match_item(QStringLiteral("W 712/75"), {}, {});
    ASSERT_TRUE(own);
    EXPECT_NE(own->id, demo_filter.id);
    EXPECT_EQ(own->purchase_price, as_decimal("540.00"));

    // Without an article on either side the name still finds the card, and says so.
    const long long belt = card(QStringLiteral("Ремень приводной"), QStringLiteral("6PK1200"));
    const long long clamp = card(QStringLiteral("Хомут"));
    // Three lines found by name or not: the first has no article, the second has 6PK1210 against
    // the card's 6PK1200 and finds nothing, and the third has an article where the card has none.
    const std::vector<std::optional<ItemMatch>> found =
        s().match_items({{{}, {}, QStringLiteral("Ремень приводной"), {}},
                         {QStringLiteral("6PK1210"), {}, QStringLiteral("Ремень приводной"), {}},
                         {QStringLiteral("HX-20"), {}, QStringLiteral("хомут"), {}}});
    ASSERT_TRUE(found[0]);
    EXPECT_EQ(found[0]->item.id, belt);
    EXPECT_TRUE(found[0]->by_name);
    EXPECT_FALSE(found[1]);
    ASSERT_TRUE(found[2]);
    EXPECT_EQ(found[2]->item.id, clamp);
    EXPECT_TRUE(found[2]->by_name);
}

// Rows without a card id are joined by name and article, so six rows make three new cards: KP-1
// from two rows, KP-2 from one and «Мелочь» from two. The sixth row goes to a card that exists.
TEST_F(StockImport, PostingCreatesCardsRemembersAliasesAndPrices) {
    const long long old = card(QStringLiteral("Старая"), QStringLiteral("OLD"), "10.00", "0");
    const long long other = card(QStringLiteral("Другая"));
    // Gives the alias shared1 to another card first, so that the posting below has to move it and
    // not only add it.
    s().post_import({PostingRow{other, {}, {}, {}, {}, {}, as_decimal("1"), as_decimal("0"), {QStringLiteral("shared-1")}}}, {}, {},
                    Decimal());

    std::vector<PostingRow> rows;
    // The empty kind and the null unit take their defaults, «part» and «шт». The alias «--» has no
    // letters or digits and must not be stored.
    rows.push_back(PostingRow{std::nullopt, QString(), QStringLiteral(" Колодки "), QStringLiteral("KP-1"),
                              QStringLiteral(" TRW "), QString(), as_decimal("2"), as_decimal("100.555"), {QStringLiteral("--")}});
    // The same card as the row above, because «kp.1» and KP-1 agree once case and punctuation are
    // dropped. Its kind and unit are ignored, since the card's texts come from the first row, but
    // its price still counts.
    rows.push_back(PostingRow{std::nullopt, QStringLiteral("consumable"), QStringLiteral("колодки"),
                              QStringLiteral("kp.1"), {}, QStringLiteral("компл"), as_decimal("1"), as_decimal("90"), {}});
    rows.push_back(PostingRow{std::nullopt, std::nullopt, QStringLiteral("Колодки"), QStringLiteral("KP-2"), {},
                              std::nullopt, as_decimal("1"), as_decimal("0"), {}});
    // 0.004 rounds to 0.00 and so counts as no price; the next row for this name sets both prices.
    rows.push_back(PostingRow{std::nullopt, std::nullopt, QStringLiteral("Мелочь"), QString(), {}, std::nullopt,
                              as_decimal("1"), as_decimal("0.004"), {}});
    rows.push_back(PostingRow{std::nullopt, std::nullopt, QStringLiteral("Мелочь"), QString(), {}, std::nullopt,
                              as_decimal("3"), as_decimal("1"), {}});
    // A row with a card id updates prices and aliases and leaves the texts of the card alone. The
    // sale price was zero, so it becomes 20 × 1.30 = 26.00.
    rows.push_back(PostingRow{old, QStringLiteral("ignored"), QStringLiteral("ignored"), QStringLiteral("ignored"),
                              {}, {}, as_decimal("1"), as_decimal("20"), {QStringLiteral("Shared 1"), QStringLiteral("sup.77")}});
    const PostingResult r = s().post_import(rows, QStringLiteral(" Док "), QStringLiteral(" прим "), as_decimal("30"));
    EXPECT_EQ(r.new_items, 3);
    EXPECT_EQ(r.lines, 6);

    Statement cards(raw(s()).db(), "SELECT kind, name, article, brand, unit, purchase_price, sale_price, min_qty, note, "
                            "archived FROM items WHERE id > ? ORDER BY id");
    // This was the last card made before the posting, so a greater id means a card that the
    // posting created.
    cards.bind(1, other);
    ASSERT_TRUE(cards.step());  // the first row's texts; prices follow every row of the key
    EXPECT_EQ(cards.text(0), QStringLiteral("part"));
    EXPECT_EQ(cards.text(1), QStringLiteral("Колодки"));
    EXPECT_EQ(cards.text(2), QStringLiteral("KP-1"));
    EXPECT_EQ(cards.text(3), QStringLiteral("TRW"));
    EXPECT_EQ(cards.text(4), QStringLiteral("шт"));
    // The purchase price is the last one paid, 90, while the sale price beside it still comes from
    // the first row.
    EXPECT_EQ(cards.text(5), QStringLiteral("90.00"));
    EXPECT_EQ(cards.text(6), QStringLiteral("130.73"));  // from the price rounded first: 100.56
    EXPECT_EQ(cards.text(7), QStringLiteral("0"));
    ASSERT_TRUE(cards.step());
    EXPECT_EQ(cards.text(2), QStringLiteral("KP-2"));
    EXPECT_EQ(cards.text(5) + " " + cards.text(6), QStringLiteral("0.00 0.00"));
    ASSERT_TRUE(cards.step());
    EXPECT_EQ(cards.text(1), QStringLiteral("Мелочь"));
    EXPECT_EQ(cards.text(5) + " " + cards.text(6), QStringLiteral("1.00 1.30"));  // 0.004 rounded to 0 changed nothing
    EXPECT_FALSE(cards.step());

    EXPECT_EQ(scalar("SELECT name || ' ' || purchase_price || ' ' || sale_price FROM items WHERE id = ?", old),
              QStringLiteral("Старая 20.00 26.00"));
    // An alias belongs to one card at a time: the posting took shared1 from the card that had it.
    EXPECT_EQ(scalar("SELECT item_id FROM item_aliases WHERE alias = 'shared1'").toLongLong(), old);
    EXPECT_EQ(scalar("SELECT item_id FROM item_aliases WHERE alias = 'sup77'").toLongLong(), old);
    // Only shared1 and sup77 remain, so the move left no second row behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM item_aliases"), 2);

    Statement mv(raw(s()).db(), "SELECT COUNT(*), COUNT(DISTINCT batch), MIN(doc), MAX(comment), SUM(qty_milli) FROM "
                         "movements WHERE doc = 'Док'");
    ASSERT_TRUE(mv.step());
    EXPECT_EQ(mv.int64(0), 6);
    EXPECT_EQ(mv.int64(1), 1);
    EXPECT_EQ(mv.text(3), QStringLiteral("прим"));
    // The quantities 2 + 1 + 1 + 1 + 3 + 1 make 9 pieces, or 9000 thousandths.
    EXPECT_EQ(mv.int64(4), 9000);
    EXPECT_EQ(scalar("SELECT price FROM movements WHERE doc = 'Док' ORDER BY id LIMIT 1"), QStringLiteral("100.56"));

    EXPECT_EQ(s().post_import({}, QStringLiteral("x"), {}, as_decimal("30")).lines, 0);
}

// The rows ahead of the bad one would change a price, add aliases and create a card. After both
// failures the counts and the price must be as they were before.
TEST_F(StockImport, FailedPostingLeavesEverythingAsItWas) {
    const long long a = card(QStringLiteral("A"), QStringLiteral("A1"), "5.00", "0");
    std::vector<PostingRow> rows;
    rows.push_back(PostingRow{a, {}, {}, {}, {}, {}, as_decimal("1"), as_decimal("7"), {QStringLiteral("alias-a")}});
    rows.push_back(PostingRow{std::nullopt, {}, QStringLiteral("Новая"), QStringLiteral("N1"), {}, {}, as_decimal("1"),
                              as_decimal("3"), {QStringLiteral("alias-n")}});
    rows.push_back(PostingRow{a, {}, {}, {}, {}, {}, as_decimal("1"), std::nullopt, {}});  // no price
    EXPECT_THROW(s().post_import(rows, QStringLiteral("Д"), {}, as_decimal("30")), Error);
    // The price is supplied so that the quantity is the only fault left, and the second attempt
    // fails for its own reason.
    rows[2].price = as_decimal("1");
    rows[2].qty = as_decimal("nan");
    EXPECT_THROW(s().post_import(rows, QStringLiteral("Д"), {}, as_decimal("30")), UserError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM items"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM item_aliases"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM movements"), 0);
    // The query has no WHERE clause because a is the only card that may exist by now, and its sale
    // price is still the text it was made with.
    EXPECT_EQ(scalar("SELECT purchase_price || ' ' || sale_price FROM items"), QStringLiteral("5.00 0"));
}
