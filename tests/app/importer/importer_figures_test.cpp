// The figures a document states besides its lines: each one explained by the reading of the lines
// or named, the VAT on top chosen where it alone explains them, a line's own figures and rate, and
// money in two columns. The fixtures are tests/fixtures/importer/figures (make_figures.py).

#include <gtest/gtest.h>

#include "app/importer/recognise/figures.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"

using namespace malvek;

namespace {

Decimal dec(const char* s) { return *Decimal::parse(std::string_view(s)); }

Row cells(std::initializer_list<const char*> texts) {
    Row r;
    for (const char* t : texts) r.push_back(QString::fromUtf8(t));
    return r;
}

// A document of one table (the header given, else «Наименование, Кол-во, Цена, Сумма») with the
// text below it; the text holds the table's rows as the readers give them.
ParsedDoc doc_of(std::vector<Row> rows, const char* below, Row header = {}) {
    DocContent c;
    Table t = {header.empty() ? cells({"Наименование", "Кол-во", "Цена", "Сумма"}) : header};
    for (Row& r : rows) t.push_back(std::move(r));
    QStringList lines = {QStringLiteral("Счёт № 5 от 01.03.2025"), QStringLiteral("Поставщик: ООО «Альфа»")};
    for (const Row& r : t) lines << QStringList(r.begin(), r.end()).join(u' ');
    lines << QString::fromUtf8(below);
    c.tables = {t};
    c.text = lines.join(u'\n');
    return parse_content(c, QStringLiteral("/tmp/bill.xlsx"));
}

QStringList unexplained_texts(const ParsedDoc& d) {
    const LinesSums sums = sums_of(d.lines);
    QStringList out;
    for (const StatedFigure& f : unexplained(d.stated, sums)) out << unexplained_text(f, int(sums.lines.size()));
    return out;
}

QString fixture(const char* name) {
    return QStringLiteral(MALVEK_FIXTURES_DIR "/importer/figures/") + QString::fromUtf8(name);
}

}  // namespace

// Net prices under VAT added on top, in the wordings accounting programs use: the gross prices
// are the net ones with the rate, and every figure below the table is explained.
TEST(StatedFigures, VatAddedOnTopInAnyWordingIsChosenByTheFigures) {
    const char* wordings[] = {
        "Итого: 1 000,00\nКроме того НДС 22 %: 220,00\nВсего к оплате: 1 220,00",
        "Итого: 1 000,00\nНДС 22 % сверху: 220,00\nСумма к оплате: 1 220,00",
        "Итого: 1 000,00\nНачислено НДС: 220,00\nИтого к оплате: 1 220,00",
        "Итого: 1 000,00\nНДС (22 %)\n220,00\nВсего к оплате: 1 220,00",
        "Сумма: 1 000,00\nСумма налога: 220,00\nВсего к оплате: 1 220,00",
        // the net named as such: the price column, named by no VAT, is still net
        "Сумма без НДС: 1 000,00\nНДС (22 %): 220,00\nСумма к оплате: 1 220,00",
        "Сумма без НДС: 1 000,00\nНалог на добавленную стоимость 22%: 220,00\nК оплате: 1 220,00",
        // the tax and its rate just before the amount, whatever word leads them («плюс» holds no «с НДС»)
        "Стоимость товаров: 1 000,00\nПлюс НДС 22 %: 220,00\nК оплате с налогом: 1 220,00",
        "Итого: 1 000,00\nДобавлен НДС по ставке 22 % — 220,00\nВсего: 1 220,00",
    };
    for (const char* below : wordings) {
        SCOPED_TRACE(below);
        const ParsedDoc d = doc_of({cells({"Фильтр салона", "4", "250,00", "1 000,00"})}, below);
        ASSERT_EQ(d.lines.size(), 1u);
        EXPECT_EQ(d.lines[0].price_net, dec("250.00"));
        EXPECT_EQ(d.lines[0].price_gross, dec("305.00"));
        EXPECT_EQ(d.total_gross, dec("1220.00"));
        EXPECT_EQ(unexplained_texts(d), QStringList());
    }
    // a delivery billed among the lines is in the net the VAT is reckoned on
    const ParsedDoc delivered = doc_of({cells({"Фильтр салона", "4", "шт", "250,00", "1 000,00"}),
                                        cells({"Свеча зажигания", "3", "шт", "410,30", "1 230,90"}),
                                        cells({"Доставка", "1", "усл", "701,90", "701,90"})},
                                       "Сумма без НДС: 2 932,80\nНДС (22 %): 645,22\nВсего к оплате: 3 578,02",
                                       cells({"Наименование", "Кол-во", "Ед.", "Цена", "Сумма"}));
    ASSERT_EQ(delivered.lines.size(), 3u);
    EXPECT_EQ(delivered.lines[0].price_net, dec("250.00"));
    EXPECT_EQ(delivered.lines[0].price_gross, dec("305.00"));

    // the VAT of the lines' rate stands on top of the charges too: those stated below the table,
    // and a delivery billed among the lines, which its «Итого» counts where the packing is not;
    // the review holds the lines with VAT against the goods' net total with their VAT
    const Row with_unit = cells({"Наименование", "Кол-во", "Ед.", "Цена", "Сумма"});
    struct Charged {
        const char* what;
        std::vector<Row> rows;
        const char* below;
        bool explained;
        const char* total_gross = nullptr;
    };
    const Charged charged[] = {
        {"charges below the table",
         {cells({"Щётка стеклоочистителя", "2", "шт", "450,00", "900,00"})},
         "Итого: 900,00\nДоставка: 300,00\nУпаковка: 100,00\nНДС 20%: 260,00\nВсего к оплате: 1 560,00",
         true, "1080.00"},
        {"a delivery row and a packing below",
         {cells({"Щётка стеклоочистителя", "2", "шт", "450,00", "900,00"}),
          cells({"Доставка до склада", "1", "усл", "300,00", "300,00"})},
         "Итого: 1 200,00\nУпаковка: 100,00\nНДС 20%: 260,00\nВсего к оплате: 1 560,00",
         true},
        {"VAT held within the prices and the delivery",
         {cells({"Щётка стеклоочистителя", "2", "шт", "540,00", "1 080,00"})},
         "Итого: 1 080,00\nДоставка: 300,00\nВсего к оплате: 1 380,00\nВ т.ч. НДС 20%: 230,00",
         true},
        {"a VAT of no rate of them",
         {cells({"Щётка стеклоочистителя", "2", "шт", "450,00", "900,00"})},
         "Итого: 900,00\nДоставка: 300,00\nНДС 20%: 250,00\nВсего к оплате: 1 450,00",
         false},
    };
    for (const Charged& c : charged) {
        SCOPED_TRACE(c.what);
        const ParsedDoc d = doc_of(c.rows, c.below, with_unit);
        ASSERT_FALSE(d.lines.empty());
        EXPECT_EQ(unexplained_texts(d).isEmpty(), c.explained) << unexplained_texts(d).join(u';').toStdString();
        if (c.explained) {
            EXPECT_EQ(d.lines[0].price_net, dec("450.00"));
            EXPECT_EQ(d.lines[0].price_gross, dec("540.00"));
        }
        if (c.total_gross) {
            EXPECT_EQ(d.total_gross, dec(c.total_gross));
        }
    }

    // where two rates explain the figures (20 % of the goods, or 10 % of the goods and an equal
    // delivery), the one the VAT's words name is the reading
    const ParsedDoc named = doc_of({cells({"Щётка стеклоочистителя", "2", "шт", "500,00", "1 000,00"})},
                                   "Доставка: 1 000,00\nНДС 20%: 200,00\nВсего к оплате: 2 200,00",
                                   with_unit);
    ASSERT_EQ(named.lines.size(), 1u);
    EXPECT_EQ(named.lines[0].price_gross, dec("600.00"));

    // prices of a column without VAT under «в т.ч. НДС»: the total holds the VAT, the prices do not,
    // and a rate beside the figure in the VAT's column is no figure
    const ParsedDoc net_column = doc_of({cells({"Фильтр салона", "4", "250,00", "1 000,00", "220,00", "1 220,00"}),
                                         cells({"", "", "", "", "Итого:", "1 220,00"}),
                                         cells({"", "", "", "в т.ч. НДС", "22%:", "220,00"})},
                                        "", cells({"Наименование", "Кол-во", "Цена без НДС", "Сумма без НДС", "НДС", ""}));
    ASSERT_EQ(net_column.lines.size(), 1u);
    EXPECT_EQ(net_column.lines[0].price_net, dec("250.00"));
    EXPECT_EQ(net_column.lines[0].price_gross, dec("305.00"));
    EXPECT_EQ(unexplained_texts(net_column), QStringList());
}

// Of the stated figures, each one the lines leave unexplained is named with its value; the
// payable, the last, is checked even where an «Итого» above it agrees.
TEST(StatedFigures, WhatTheLinesLeaveUnexplainedIsNamed) {
    struct Case {
        const char* what;
        const char* below;
        QStringList named;
    };
    const Case cases[] = {
        {"the payable beyond the lines", "Итого: 1 000,00\nСумма к оплате: 1 300,00",
         {"Сумма к оплате 1\u00a0300,00 ₽ не объяснена строками"}},
        {"VAT held within", "Итого: 1 000,00\nВ т. ч. НДС (22 %): 180,33", {}},
        {"a VAT of no rate", "Итого: 1 000,00\nВ том числе НДС: 150,00", {"В том числе НДС 150,00 ₽ не объяснена строками"}},
        {"a discount and a delivery", "Итого: 1 000,00\nСкидка: 100,00\nДоставка: 50,00\nИтого к оплате: 950,00", {}},
        {"a discount the lines already carry", "Итого: 1 050,00\nСкидка 5 %: 50,00\nИтого со скидкой: 1 000,00", {}},
        {"a web shop's order", "Товары на сумму: 1 000 ₽\nДоставка курьером: 300 ₽\nСкидка по промокоду: 200 ₽\nИтого к оплате: 1 100 ₽",
         {}},
        {"a web shop's order that forgot its delivery", "Товары на сумму: 1 000 ₽\nСтоимость доставки: 300 ₽\nИтого к оплате: 1 400 ₽",
         {"Итого к оплате 1\u00a0400,00 ₽ не объяснена строками"}},
        {"a delivery left out of the payable", "Итого: 1 000,00\nДоставка: 350,00\nВсего к оплате: 1 000,00", {}},
        {"the count of lines", "Всего наименований 3, на сумму 1 000,00", {"Всего наименований 3, а строк в таблице 1"}},
        {"the sum in words", "Итого: 1 000,00\nСумма прописью: Одна тысяча двести рублей 00 копеек",
         {"Сумма прописью 1\u00a0200,00 ₽ не объяснена строками"}},
        {"the sum in words agreeing", "Итого: 1 000,00\nВсего к оплате: Одна тысяча рублей 00 копеек", {}},
        {"roubles and kopecks in the text", "Всего к оплате: 1 000 руб. 00 коп.", {}},
        {"roubles and kopecks not agreeing", "Всего к оплате: 1 000 руб. 40 коп.",
         {"Всего к оплате 1\u00a0000,40 ₽ не объяснена строками"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedDoc d = doc_of({cells({"Фильтр салона", "4", "250,00", "1 000,00"})}, c.below);
        EXPECT_EQ(unexplained_texts(d), c.named);
    }
}

// The kopecks of a sum in words are no figure of their own: on a total's line and on its own.
TEST(StatedFigures, TheKopecksOfASumInWordsAreNoFigure) {
    for (const char* below : {"Итого: 1 000,40\nВсего отпущено на сумму: Одна тысяча рублей 40 копеек",
                              "Итого: 1 000,40\nОдна тысяча рублей 40 копеек", "Всего к оплате: Одна тысяча рублей 40 коп."}) {
        SCOPED_TRACE(below);
        const ParsedDoc d = doc_of({cells({"Фильтр салона", "4", "250,10", "1 000,40"})}, below);
        EXPECT_EQ(unexplained_texts(d), QStringList());
    }
    const ParsedDoc wrong = doc_of({cells({"Фильтр салона", "4", "250,10", "1 000,40"})},
                                   "Итого: 1 000,40\nВсего отпущено на сумму: Одна тысяча сто рублей 40 копеек");
    EXPECT_EQ(unexplained_texts(wrong), QStringList({"Сумма прописью 1\u00a0100,40 ₽ не объяснена строками"}));
}

// Page totals and a sum carried over are the totals of the lines above them.
TEST(StatedFigures, PageTotalsAreTheirLinesSums) {
    LinesSums sums;
    sums.has_gross = true;
    for (const char* v : {"100.00", "250.00", "50.00", "400.00"}) sums.lines.push_back({dec(v), dec(v), dec("0.01")});
    const auto total = [](const char* v, const char* label) {
        return StatedFigure{StatedFigure::Kind::total, dec(v), QString::fromUtf8(label)};
    };
    EXPECT_TRUE(unexplained({total("350.00", "Итого по странице"), total("450.00", "Итого по странице"),
                             total("800.00", "Всего")},
                            sums)
                    .empty());
    // a part of the lines is no payable
    const auto named = unexplained({total("350.00", "Итого по странице"), total("700.00", "Всего")}, sums);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].value, dec("700.00"));
}

// One delivery under one title, a table for each store with its own «Итого» (a workbook's sheets, a
// Word file's tables): each total is its own table's lines, and the document's is theirs together.
TEST(StatedFigures, EachTablesTotalIsItsOwnLines) {
    struct Case {
        const char* file;
        std::size_t lines;
        const char* total;
    };
    for (const Case& c : {Case{"two_stores.xlsx", 6, "14730"}, Case{"two_stores.docx", 5, "9540.00"}}) {
        SCOPED_TRACE(c.file);
        const ParsedDoc d = parse_document(fixture(c.file));
        ASSERT_EQ(d.lines.size(), c.lines);
        EXPECT_EQ(d.total_gross, dec(c.total));
        EXPECT_EQ(unexplained_texts(d), QStringList());
        // a line of the second table lost: its table's total is named, the first's still explained
        ParsedDoc lost = d;
        lost.lines.pop_back();
        const QStringList named = unexplained_texts(lost);
        ASSERT_EQ(named.size(), 1u) << named.join(u'|').toStdString();
        EXPECT_TRUE(named[0].startsWith(QStringLiteral("Итого "))) << named[0].toStdString();
    }
    // the same total stated in a table no line stands in is no table's own: the lines must make it
    LinesSums sums;
    sums.has_gross = true;
    sums.lines.push_back({dec("100.00"), dec("100.00"), dec("0.01"), std::nullopt, 0});
    sums.lines.push_back({dec("250.00"), dec("250.00"), dec("0.01"), std::nullopt, 1});
    const auto total = [](const char* v, std::optional<int> table) {
        return StatedFigure{StatedFigure::Kind::total, dec(v), QStringLiteral("Итого"), std::nullopt, table};
    };
    EXPECT_TRUE(unexplained({total("100.00", 0), total("250.00", 1)}, sums).empty());
    EXPECT_EQ(unexplained({total("100.00", 0), total("250.00", 2)}, sums).size(), 1u);
}

// The text's figures are read once: a line that states the total and its VAT gives the goods
// tables and the account both figures, so the total the lines are held against is the one stated.
TEST(StatedFigures, ATotalAndItsVatOnOneLineAreTheDocumentsTotal) {
    for (const char* below : {"Всего к оплате: 1 920,00 руб., в том числе НДС 22% 346,23 руб.",
                              "Итого: 1 920,00 В том числе НДС: 346,23", "Итого по странице: 1 920,00"}) {
        SCOPED_TRACE(below);
        const ParsedDoc d = doc_of({cells({"Масло ATF, 1 л", "3", "640,00", "1 920,00"})}, below);
        EXPECT_EQ(d.total_gross, dec("1920.00"));
        EXPECT_EQ(unexplained_texts(d), QStringList());
    }
    const std::vector<TotalFigure> totals =
        totals_of(text_figures(QStringLiteral("Всего к оплате: 22 568,03 руб., в том числе НДС 22% 4 069,65 руб."), NumberForm::usual));
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0].value, dec("22568.03"));
    EXPECT_EQ(totals[0].kind, TotalKind::gross);
    EXPECT_EQ(totals[1].value, dec("4069.65"));
    EXPECT_EQ(totals[1].kind, TotalKind::vat);
}

// A scan whose text layer breaks its figures: no total agrees with the lines, and the one held is
// the total whose VAT the document states, not a fragment of it the table's last row gives.
TEST(StatedFigures, WhereNoTotalAgreesTheOneItsVatConfirmsIsHeld) {
    const ParsedDoc d = parse_document(QStringLiteral(MALVEK_TESTDATA_DIR "/reference/set-4/18_scan_ocr.pdf"));
    EXPECT_EQ(d.total_gross, dec("28560.00"));
    EXPECT_EQ(d.total_net, dec("23409.84"));
    // every line the text layer broke says so on the line
    for (const ParsedLine& l : d.lines) EXPECT_FALSE(l.doubts.isEmpty()) << l.name.toStdString();
}

// What the buyer paid already and the rest to pay, or a payable its words give as a share of the
// total, are explained by the total; a rest or a share the total does not make is named.
TEST(StatedFigures, APaymentMadeAndTheRestToPay) {
    struct Case {
        const char* below;
        QStringList named;
    };
    const Case cases[] = {
        {"Итого: 1 920,00\nПредоплата: 500,00\nОсталось оплатить: 1 420,00", {}},
        {"Итого: 1 920,00\nВсего оплачено: 500,00\nИтого к оплате: 1 420,00", {}},
        {"Всего: 1 920,00\nК оплате (предоплата 50 %): 960,00", {}},
        {"Итого: 1 920,00\nПолучен аванс: 500,00", {}},
        {"Итого: 1 920,00\nПредоплата: 500,00\nОсталось оплатить: 1 520,00",
         {QStringLiteral("Осталось оплатить 1\u00a0520,00 ₽ не объяснена строками")}},
        {"Всего: 1 920,00\nК оплате (предоплата 50 %): 900,00",
         {QStringLiteral("К оплате (предоплата 50 %) 900,00 ₽ не объяснена строками")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        const ParsedDoc d = doc_of({cells({"Масло ATF, 1 л", "3", "640,00", "1 920,00"})}, c.below);
        EXPECT_EQ(unexplained_texts(d), c.named);
        EXPECT_EQ(d.total_gross, dec("1920.00"));
    }
    const ParsedDoc d = parse_document(fixture("prepaid.docx"));
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.total_gross, dec("25580.00"));
    EXPECT_EQ(unexplained_texts(d), QStringList());
    EXPECT_TRUE(std::any_of(d.stated.begin(), d.stated.end(), [](const StatedFigure& f) {
        return f.kind == StatedFigure::Kind::paid && f.value == dec("10000.00");
    }));
}

// A line's own rate decides its net price: «Без НДС» and 0 % are net as they stand, whatever rate
// the document states first.
TEST(StatedFigures, ALinesOwnRateDecidesItsNet) {
    const ParsedDoc d = parse_document(fixture("rates.xlsx"));
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(d.lines[0].price_net, dec("1000.00"));
    EXPECT_EQ(d.lines[1].price_net, dec("500.00"));
    EXPECT_EQ(d.lines[2].price_net, dec("300.00"));
    EXPECT_EQ(d.lines[2].vat_rate, Decimal(0));
    EXPECT_EQ(unexplained_texts(d), QStringList());

    const ParsedDoc zero = doc_of({cells({"Масло", "1", "300,00", "0 %", "300,00"})}, "НДС 22 %: 0,00",
                                  cells({"Наименование", "Кол-во", "Цена", "Ставка НДС", "Сумма"}));
    ASSERT_EQ(zero.lines.size(), 1u);
    EXPECT_EQ(zero.lines[0].price_net, dec("300.00"));

    // a price beside only its rate and its VAT: the VAT says whether it holds it (10 of 110) or
    // stands on top of it (10 of 100)
    const Row header = cells({"Наименование", "Кол-во", "Цена", "Ставка НДС", "НДС", "Сумма"});
    const ParsedDoc within = doc_of({cells({"Датчик", "2", "1 100,00", "10%", "200,00", "2 200,00"}),
                                     cells({"Шина", "1", "700,00", "Без НДС", "без НДС", "700,00"})},
                                    "Итого: 2 900,00\nВ том числе НДС: 200,00", header);
    ASSERT_EQ(within.lines.size(), 2u);
    EXPECT_EQ(within.lines[0].price_net, dec("1000.00"));
    EXPECT_EQ(within.lines[0].price_gross, dec("1100.00"));
    EXPECT_EQ(within.lines[1].price(false), dec("700.00"));
    EXPECT_EQ(within.lines[1].price(true), dec("700.00"));
    const ParsedDoc on_top = doc_of({cells({"Датчик", "2", "1 000,00", "10%", "200,00", "2 000,00"})},
                                    "Итого: 2 000,00\nНДС сверху: 200,00\nВсего к оплате: 2 200,00", header);
    ASSERT_EQ(on_top.lines.size(), 1u);
    EXPECT_EQ(on_top.lines[0].price_net, dec("1000.00"));
    EXPECT_EQ(on_top.lines[0].price_gross, dec("1100.00"));

    // prices without VAT, each line's rate printed in its «НДС, %» column: that rate goes on top
    const ParsedDoc printed = doc_of({cells({"Ремень ГРМ", "2", "1 000,00", "22%", "440,00", "2 000,00"}),
                                      cells({"Тяга стабилизатора", "1", "500,00", "Без НДС", "без НДС", "500,00"})},
                                     "Итого без НДС: 2 500,00\nНДС 22%: 440,00\nВсего к оплате: 2 940,00",
                                     cells({"Наименование", "Кол-во", "Цена", "НДС, %", "НДС", "Сумма"}));
    ASSERT_EQ(printed.lines.size(), 2u);
    EXPECT_EQ(printed.lines[0].price_net, dec("1000.00"));
    EXPECT_EQ(printed.lines[0].price_gross, dec("1220.00"));
    EXPECT_EQ(printed.lines[1].price(true), dec("500.00"));
    EXPECT_EQ(unexplained_texts(printed), QStringList());
}

// A price for a hundred is divided where the line's sum confirms it, and only there.
TEST(StatedFigures, ALinesOwnFigures) {
    const ParsedDoc d = parse_document(fixture("per_units.xlsx"));
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(d.lines[0].price(true), dec("3.50"));
    EXPECT_EQ(d.lines[1].price(true), dec("12.40"));
    EXPECT_TRUE(d.lines[0].doubts.isEmpty());
    // its sum is no hundredth of its product either: the price stands, for the review to show
    EXPECT_EQ(d.lines[2].price(true), dec("95.00"));
    EXPECT_EQ(d.lines[2].own_sum(true), dec("105.00"));

    const struct {
        Row row;
        const char* price;
        const char* unit;
    } cases[] = {
        {cells({"Винт М6 (цена за 1000 шт)", "500", "шт", "2 000,00", "1 000,00"}), "2.00", "шт"},
        {cells({"Заклёпка 4х10", "300", "100 шт", "180,00", "540,00"}), "1.80", "шт"},
        // under a column «за 1000 шт» a line whose sum gives it for a hundred; the price with VAT
        // that is the line's sum by its quantity stays as it is
        {cells({"Шайба медная", "750", "шт", "1 823,00", "13 672,50"}), "18.23", "шт"},
        // the sum gives the price as it stands: it stays
        {cells({"Гайка М8 (за 100 шт)", "10", "шт", "15,00", "150,00"}), "15.00", "шт"},
    };
    for (const auto& c : cases) {
        const ParsedDoc one = doc_of({c.row}, "", cells({"Наименование", "Кол-во", "Ед.", "Цена за 1000 шт", "Сумма"}));
        ASSERT_EQ(one.lines.size(), 1u) << c.price;
        EXPECT_EQ(one.lines[0].price(true), dec(c.price));
        EXPECT_EQ(one.lines[0].unit, QString::fromUtf8(c.unit));
        EXPECT_TRUE(one.lines[0].doubts.isEmpty()) << one.lines[0].doubts.join(u';').toStdString();
    }
    // the net price for a thousand, the gross one the line's sum by its quantity
    const ParsedDoc torg = doc_of({cells({"Клипса", "850", "17 514,00", "14 886,90", "18 162,02"})}, "",
                                  cells({"Наименование", "Кол-во", "Цена за 1000 шт, руб. коп.", "Сумма без учета НДС", "Сумма с учетом НДС"}));
    ASSERT_EQ(torg.lines.size(), 1u);
    EXPECT_EQ(torg.lines[0].price_net, dec("17.51"));
    EXPECT_EQ(torg.lines[0].price_gross, dec("21.37"));
}

// Roubles and kopecks in two columns under a two-storey header are one amount, in the lines and in
// the totals; so is the payable in words.
TEST(StatedFigures, MoneyInTwoColumns) {
    const ParsedDoc d = parse_document(fixture("kopecks.xlsx"));
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(d.lines[0].price(true), dec("2150.20"));
    EXPECT_EQ(d.lines[1].price(true), dec("612.50"));
    EXPECT_EQ(d.lines[2].price(true), dec("18.05"));
    EXPECT_EQ(d.lines[2].sum_gross, dec("90.25"));
    EXPECT_EQ(d.total_gross, dec("6228.15"));
    EXPECT_EQ(unexplained_texts(d), QStringList());
    EXPECT_EQ(d.supplier, QStringLiteral("ООО «Маслолюб»"));

    // the roubles' cell merged over two columns: the kopecks stand one further
    const ParsedDoc apart = doc_of({cells({"Фильтр салона", "2", "150", "", "50", "301,00"})}, "Итого: 301,00",
                                   cells({"Наименование", "Кол-во", "Цена, руб.", "", "коп.", "Сумма"}));
    ASSERT_EQ(apart.lines.size(), 1u);
    EXPECT_EQ(apart.lines[0].price(true), dec("150.50"));
    EXPECT_EQ(unexplained_texts(apart), QStringList());

    // «Цена за ед.» over the roubles and the kopecks, its last word over the kopecks: the unit's
    // column keeps its role
    const ParsedDoc cut = doc_of({cells({"Трубка тормозная медная", "8", "м", "197", "00", "1 576,00"})}, "Итого: 1 576,00",
                                 cells({"Наименование", "Кол-во", "Ед.", "Цена за руб.", "ед. коп.", "Сумма"}));
    ASSERT_EQ(cut.lines.size(), 1u);
    EXPECT_EQ(cut.lines[0].unit, QStringLiteral("м"));
    EXPECT_EQ(cut.lines[0].price(true), dec("197.00"));
}

// The seller's letterhead in a Word file's header, its signature line in the footer; the buyer,
// named by «Кому», is never the supplier.
TEST(StatedFigures, ALetterheadNamesTheSeller) {
    const ParsedDoc d = parse_document(fixture("letterhead.docx"));
    EXPECT_EQ(d.supplier, QStringLiteral("ООО «Техноснаб-Волга»"));
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0].price_gross, dec("951.60"));
    EXPECT_EQ(unexplained_texts(d), QStringList());
    // the workshop's own name is no supplier either
    EXPECT_EQ(parse_content(read_document(fixture("letterhead.docx")), fixture("letterhead.docx"),
                            QStringLiteral("Техноснаб-Волга"))
                  .supplier,
              QString());
}

TEST(FindSupplier, TheSellersSideAndNeverTheBuyer) {
    struct Case {
        QString text, own, supplier;
    };
    const Case cases[] = {
        // the seller only in a signature line of the real forms
        {"Грузополучатель: ООО «Колесо»\nОтпуск груза разрешил ООО «Альфа» директор Иванов И. И.", "", "ООО «Альфа»"},
        {"Покупатель: ООО «Колесо»\nТовар (груз) передал: ООО «Альфа», кладовщик", "", "ООО «Альфа»"},
        {"Руководитель организации ООО «Альфа» ____ Груз принял ООО «Колесо»", "", "ООО «Альфа»"},
        {"Плательщик: ООО «Колесо»\n\nАО «Гамма»\nГлавный бухгалтер", "", "АО «Гамма»"},
        {"Кому: ООО «Ключ»\nПолучил ____________\nВыдал ____________ Белова Н. Г. (ПАО «Колесо Плюс»)", "", "ПАО «Колесо Плюс»"},
        // every party a buyer: none is the supplier
        {"Клиент: ООО «Колесо»", "", ""},
        {"Принял: ООО «Колесо»\n\nИП Сомов Пётр", "", "ИП Сомов Пётр"},
        {"Расходная накладная № 4\nПолучатель: ООО «Колесо»", "", ""},
        {"Кому: ООО «Колесо»\nЗаказчик: АО «Гамма»", "", ""},
        // the workshop's own letterhead, or its name as the party, is never the supplier
        {"ООО «Колесо и Ко»\nИНН 6901234567\n\nООО «Альфа», ИНН 7701234567", "Колесо и Ко", "ООО «Альфа»"},
        {"Поставщик: ООО «Колесо»", "ООО «Колесо»", ""},
        {"Поставщик: ООО «Колесо»", "", "ООО «Колесо»"},
        // a role's word bent to another case on the line above is no label: the bank is none of the parties
        {"Экземпляр поставщика\nАО «Сбербанк» г. Тверь БИК 042809679\nБанк получателя Сч. № 30101810700000000679\n"
         "ООО «Альфа»\nПолучатель\nПродавец: ООО «Альфа»",
         "", "ООО «Альфа»"},
    };
    for (const Case& c : cases) EXPECT_EQ(find_supplier(c.text, c.own), c.supplier) << c.text.toStdString();
}

// The documents of the earlier rounds state figures their lines explain, page totals and the VAT
// of pages too: only the one whose total counts a line the table lacks is named.
TEST(StatedFigures, EarlierDocumentsNameOnlyWhatTheyContradict) {
    const struct {
        const char* file;
        QStringList named;
    } documents[] = {
        {"office/bill_mismatch.docx", {"Всего к оплате 3\u00a0580,00 ₽ не объяснена строками"}},
        {"office/torg12_word.docx", {}},
        {"office/torg12_lo.docx", {}},
        {"office/torg12_pages.xlsx", {}},
        {"office/upd2021.xlsx", {}},
        {"office/vat_below.xlsx", {}},
        {"office/bill_discount.xlsx", {}},
        {"office/pages_carried.xlsx", {}},
        {"office/shipment_groups.xlsx", {}},
        {"office/bill_rules.pdf", {}},
        {"parties/torg12_box.xlsx", {}},
    };
    for (const auto& doc : documents) {
        SCOPED_TRACE(doc.file);
        EXPECT_EQ(unexplained_texts(parse_document(QStringLiteral(MALVEK_FIXTURES_DIR "/importer/") + QString::fromUtf8(doc.file))),
                  doc.named);
    }
}

// A rate column is named by its word of its own: a web shop's «Срок поставки» («3 дня») is none.
TEST(StatedFigures, ADeliveryTimeIsNoRate) {
    EXPECT_NE(column_role(header_words(QStringLiteral("Срок поставки"))), Role::vat_rate);
    EXPECT_EQ(column_role(header_words(QStringLiteral("Ставка НДС"))), Role::vat_rate);
    const ParsedDoc d = doc_of({cells({"Колодки тормозные", "3", "3 дня", "3 035,00", "9 105,00"})}, "В т.ч. НДС 22%: 1 641,89",
                               cells({"Наименование", "Кол-во", "Срок поставки", "Цена", "Стоимость"}));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0].price_net, dec("2487.70"));
}

// Money in every form documents write it, in the table's cells and in the text below it: with
// a dot, kopecks after a dash, thin, narrow and no-break spaces between the thousands, a sign or a
// word of the currency after it, a sum a script left unrounded. Each is read and explained.
TEST(StatedFigures, MoneyInEveryWrittenForm) {
    struct Form {
        const char* price;  // in the cell
        const char* total;  // below the table
    };
    const Form forms[] = {
        {"1450.5", "Итого: 1450.5"},
        {"1 450,50", "Итого: 1 450,50"},
        {"1 450-50", "Итого: 1 450-50"},
        {"1\u2009450,50", "Итого: 1\u2009450,50"},
        {"1\u202f450,50", "Итого: 1\u202f450,50"},
        {"1\u00a0450,50", "Итого: 1\u00a0450,50"},
        {"1 450,50 ₽", "Итого: 1 450,50 ₽"},
        {"1 450,50 руб.", "Итого: 1 450,50 руб."},
        {"1 450,50 р.", "Всего к оплате 1 450,50 р."},
        {"1450.5000000000002", "Итого: 1450.4999999999998"},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.total);
        const ParsedDoc d = doc_of({cells({"Стартер", "1", f.price, f.price})}, f.total);
        ASSERT_EQ(d.lines.size(), 1u);
        EXPECT_EQ(d.lines[0].price(true), dec("1450.50"));
        EXPECT_EQ(d.total_gross, dec("1450.50"));
        EXPECT_EQ(unexplained_texts(d), QStringList());
    }
    // an amount in any of those forms that the lines do not explain is named
    const ParsedDoc wrong = doc_of({cells({"Стартер", "1", "1 450,50", "1 450,50"})}, "Итого: 1 450,50\nК оплате: 1\u2009650-50 руб.");
    EXPECT_EQ(unexplained_texts(wrong), QStringList({"К оплате 1\u00a0650,50 ₽ не объяснена строками"}));
}

// The figures decide whether the VAT is held within the prices or added on top; the words choose
// only between readings the figures allow equally.
TEST(StatedFigures, TheFiguresDecideTheVatWhateverItsWords) {
    struct Case {
        const char* what;
        const char* below;
        const char* net;
        const char* gross;
    };
    const Case cases[] = {
        // «В том числе НДС» under a VAT the figures put on top of the prices
        {"«в том числе» on top", "Итого: 1 000,00\nВ том числе НДС: 220,00\nВсего к оплате: 1 220,00", "250.00", "305.00"},
        {"«в т.ч.» on top, its rate named", "Итого 1 000,00\nв т.ч. НДС 22%: 220,00\nВсего к оплате: 1 220,00", "250.00", "305.00"},
        // within, the rate given by the figures alone (its share 180,33 of 1 000,00 is 22 %'s)
        {"a VAT of no rate, within", "Итого: 1 000,00\nВ том числе НДС: 180,33", "204.92", "250.00"},
        // a seller of no VAT: the price is both
        {"«В том числе НДС: Без НДС»", "Итого: 1 000,00\nВ том числе НДС: Без НДС\nВсего к оплате: 1 000,00", "250.00", "250.00"},
        {"«НДС не облагается»", "Итого: 1 000,00\nНДС не облагается (ст. 346.11 НК РФ)", "250.00", "250.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedDoc d = doc_of({cells({"Фильтр салона", "4", "250,00", "1 000,00"})}, c.below);
        ASSERT_EQ(d.lines.size(), 1u);
        EXPECT_EQ(d.lines[0].price(false), dec(c.net));
        EXPECT_EQ(d.lines[0].price(true), dec(c.gross));
        EXPECT_TRUE(d.has_net);
        EXPECT_EQ(unexplained_texts(d), QStringList());
    }
}

// A line may state several figures, each under its own words: each is explained or named alone.
TEST(StatedFigures, EachFigureOfALineUnderItsOwnWords) {
    const ParsedDoc d = doc_of({cells({"Фильтр салона", "4", "250,00", "1 000,00"})},
                               "Всего на сумму 1 000,00 в т.ч. НДС (22%) 180,33");
    EXPECT_EQ(unexplained_texts(d), QStringList());
    EXPECT_EQ(d.lines[0].price_net, dec("204.92"));
    const ParsedDoc wrong = doc_of({cells({"Фильтр салона", "4", "250,00", "1 000,00"})},
                                   "Всего на сумму 1 000,00, в т.ч. НДС 22% 150,00");
    EXPECT_EQ(unexplained_texts(wrong), QStringList({"в т.ч. НДС 22% 150,00 ₽ не объяснена строками"}));

    // a totals row whose label and its rate stand over the sum columns: the rate is no figure, the
    // words say the one beside it is the VAT
    const ParsedDoc row = doc_of({cells({"Фильтр салона", "4", "250,00", "1 000,00", "1 220,00"}),
                                  cells({"", "", "Итого по документу:", "1 000,00", "1 220,00"}),
                                  cells({"", "", "Включая НДС", "(22%):", "220,00"})},
                                 "", cells({"Наименование", "Кол-во", "Цена", "Сумма без НДС", "Сумма с НДС"}));
    EXPECT_EQ(row.total_net, dec("1000.00"));
    EXPECT_EQ(unexplained_texts(row), QStringList());
}

// Numbers beside money that are no money — a count, a percent, a clause or a contract's number, a
// date, a code of the seller, a column's number — are never named.
TEST(StatedFigures, FiguresThatAreNoMoneyAreNeverNamed) {
    const char* belows[] = {
        "Итого: 1 000,00\nИтого позиций: 3",
        "Итого: 1 000,00\nВсего мест 2, массой 14,5 кг",
        "Итого: 1 000,00\nПени 0,1 % в день, скидка 5% не применяется",
        "Итого: 1 000,00\nОплата в течение 5 банковских дней согласно п. 4.2 договора № 17 от 01.02.2025",
        "Итого: 1 000,00\nНа основании ст. 168 НК РФ, раздел 3.1",
        "Итого: 1 000,00\nИНН 7701234567 КПП 770101001 БИК 044525225",
        "Итого: 1 000,00\nГарантия 12 месяцев, срок поставки 3 дня",
        "Всего к оплате (9): 1 000,00",
        "Итого: 1 000,00\nСтраница 1 из 2, лист 2, экз. 1",
        "Итого: 1 000,00\nДата отгрузки 03.03.2025 12:30, тел. 8-800-555-35-35, д. 14, кв. 7",
    };
    for (const char* below : belows) {
        SCOPED_TRACE(below);
        const ParsedDoc d = doc_of({cells({"Фильтр салона", "4", "250,00", "1 000,00"})}, below);
        EXPECT_EQ(unexplained_texts(d), QStringList());
    }
}

// A delivery billed as a sum only, in a row of no quantity, is a charge the total counts, no goods.
TEST(StatedFigures, AServiceRowOfASumOnlyIsACharge) {
    const ParsedDoc d = doc_of({cells({"Аккумулятор 6СТ-60", "1", "8 950,00", "8 950,00"}),
                                cells({"Организация доставки груза", "", "", "600,00"})},
                               "Итого: 9 550,00\nБез НДС");
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0].price(false), dec("8950.00"));
    EXPECT_EQ(unexplained_texts(d), QStringList());
}

// What a document takes back from the payable (a return written with its minus, goods taken from
// the buyer in part payment) is no receipt: where its figures are the payable's difference the
// lines leave it out and say so; where they are not, it stays a line for the user to tick.
TEST(StatedFigures, WhatTheDocumentTakesBackIsNoReceipt) {
    const Row header = cells({"Наименование", "Кол-во", "Цена", "Сумма"});
    const ParsedDoc netted = doc_of({cells({"Бампер передний", "1", "6 000,00", "6 000,00"}),
                                     cells({"Фара противотуманная", "2", "1 500,00", "3 000,00"}),
                                     cells({"Возврат: крыло переднее", "\u22121", "2 000,00", "\u22122 000,00"})},
                                    "Итого: 7 000,00\nВ том числе НДС 22%: 1 262,30", header);
    ASSERT_EQ(netted.lines.size(), 2u);
    EXPECT_EQ(netted.lines[1].name, QStringLiteral("Фара противотуманная"));
    EXPECT_EQ(unexplained_texts(netted), QStringList());
    ASSERT_EQ(netted.warnings.size(), 1);
    EXPECT_TRUE(netted.warnings[0].contains(QStringLiteral("вычитает из суммы к оплате"))) << netted.warnings[0].toStdString();

    const ParsedDoc taken = doc_of({cells({"Аккумулятор 60 Ач", "2", "9 000,00", "18 000,00"}),
                                    cells({"Итого отгружено:", "", "", "18 000,00"}),
                                    cells({"Принято от покупателя в зачет стоимости (б/у аккумуляторы):", "", "", ""}),
                                    cells({"Аккумулятор б/у 60 Ач", "2", "1 050,00", "2 100,00"}),
                                    cells({"Итого принято в зачет:", "", "", "2 100,00"}),
                                    cells({"Итого к оплате:", "", "", "15 900,00"}),
                                    cells({"В том числе НДС (22%):", "", "", "2 867,21"})},
                                   "", header);
    ASSERT_EQ(taken.lines.size(), 1u);
    EXPECT_EQ(taken.lines[0].name, QStringLiteral("Аккумулятор 60 Ач"));
    EXPECT_EQ(taken.lines[0].price_net, dec("7377.05"));
    EXPECT_EQ(unexplained_texts(taken), QStringList());

    // the payable does not take the return back: it stays, unticked, and the review's sums say so
    const ParsedDoc kept = doc_of({cells({"Бампер передний", "1", "6 000,00", "6 000,00"}),
                                   cells({"Возврат: крыло переднее", "\u22121", "2 000,00", "\u22122 000,00"})},
                                  "Итого: 6 000,00", header);
    ASSERT_EQ(kept.lines.size(), 2u);
    EXPECT_TRUE(kept.lines[1].left_out);
    EXPECT_EQ(unexplained_texts(kept), QStringList());
}

// A line whose own figures contradict each other — its VAT is no reading of its rate and its sums,
// or its two sums stand apart by another rate — carries a doubt; a line they reconcile has none.
TEST(StatedFigures, ALineWhoseOwnFiguresContradictCarriesADoubt) {
    const Row with_vat = cells({"Наименование", "Кол-во", "Цена", "Ставка НДС", "Сумма НДС", "Сумма"});
    const Row two_sums = cells({"Наименование", "Кол-во", "Цена", "Ставка НДС", "Сумма без НДС", "Сумма с НДС"});
    struct Case {
        const char* what;
        Row header, row;
        const char* doubt;  // its start, or none
    };
    const Case cases[] = {
        {"VAT on top of the sum", with_vat, cells({"Датчик", "2", "500,00", "22%", "220,00", "1 000,00"}), nullptr},
        {"VAT within the sum", with_vat, cells({"Датчик", "2", "500,00", "22%", "180,33", "1 000,00"}), nullptr},
        {"VAT of another rate", with_vat, cells({"Датчик", "2", "500,00", "22%", "300,00", "1 000,00"}), "НДС строки 300,00 ₽ не сходится со ставкой 22 %"},
        {"sums of its rate", two_sums, cells({"Датчик", "2", "500,00", "22%", "1 000,00", "1 220,00"}), nullptr},
        {"sums of another rate", two_sums, cells({"Датчик", "2", "500,00", "22%", "1 000,00", "1 300,00"}),
         "Цена или сумма строки без НДС 1\u00a0000,00 ₽ и с НДС 1\u00a0300,00 ₽ не сходятся со ставкой 22 %"},
        {"sums of rounded prices", two_sums, cells({"Свеча", "4", "320,83", "20%", "1 283,32", "1 540,00"}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedDoc d = doc_of({c.row}, "", c.header);
        ASSERT_EQ(d.lines.size(), 1u);
        const QStringList& doubts = d.lines[0].doubts;
        if (!c.doubt) {
            EXPECT_TRUE(doubts.isEmpty()) << doubts.join(u';').toStdString();
        } else {
            ASSERT_EQ(doubts.size(), 1) << doubts.join(u';').toStdString();
            EXPECT_TRUE(doubts[0].startsWith(QString::fromUtf8(c.doubt))) << doubts[0].toStdString();
        }
    }
}
