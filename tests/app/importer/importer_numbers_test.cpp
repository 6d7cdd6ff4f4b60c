// The number reader beyond the plain forms: exponents, words inside a number, the English form,
// packs and pieces, and the store's bounds.

#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"
#include "app/importer/recognise/parse_internals.h"

using namespace malvek;

namespace {

// An empty optional becomes "none", so one table can hold numbers and refusals side by side.
// to_plain_string writes the digits out, which lets 1E+30 be compared with its thirty zeros.
QString text(const std::optional<Decimal>& v) { return v ? v->to_plain_string() : QStringLiteral("none"); }

}  // namespace

TEST(Numbers, ExponentFormsAreThatNumberOrNone) {
    // Grouping spaces are resolved before the exponent applies: «1 200e1» is 1200 times ten,
    // 12000. The exponent's sign is its own, so -2.5E-1 is -0.25 and not a second minus inside the
    // number.
    const std::pair<const char*, const char*> cases[] = {
        {"1,5E+03", "1500"}, {"2e3", "2000"}, {"3,5e2", "350"}, {"1E+30", "1000000000000000000000000000000"},
        {"-2.5E-1", "-0.25"}, {"1 200e1", "12000"},
        // an exponent beyond any amount, or a broken one, is no number: never its digits glued
        {"1e99999", "none"}, {"1,5,0E3", "none"}, {"2e3e4", "none"},
    };
    for (const auto& [cell, want] : cases) EXPECT_EQ(text(read_number(QString::fromUtf8(cell))), QString::fromUtf8(want)) << cell;
}

TEST(Numbers, ALetterOrSignInsideANumberLeavesNone) {
    // What counts is whether digits follow on both sides of the foreign sign. «2 (два)» still
    // gives 2 because the bracket holds no digits, while «1 уп. (10 шт)» holds a second number and
    // gives none.
    const std::pair<const char*, const char*> cases[] = {
        {"1/2", "none"}, {"20/120", "none"}, {"1 уп. (10 шт)", "none"}, {"12x3", "none"}, {"7701234567/771201001", "none"},
        // around the number they are still left out
        {"№ 5", "5"}, {"5 шт.", "5"}, {"(5)", "5"}, {"12,5%", "12.5"}, {"2 (два)", "2"},
    };
    for (const auto& [cell, want] : cases) EXPECT_EQ(text(read_number(QString::fromUtf8(cell))), QString::fromUtf8(want)) << cell;
}

TEST(Numbers, SpacesBetweenDigitsGroupThousandsOrTwoFiguresRunTogether) {
    // After the first space every group must have exactly three digits. «1 123,82» passes, «1 1
    // 123,82» fails on its second group of one digit, and «10 00,5» on a group of two. A no-break
    // space or a doubled space separates groups just as a single one does.
    const std::pair<const char*, const char*> cases[] = {
        {"1 123,82", "1123.82"}, {"12 345 678", "12345678"}, {"1\u00a0000,50", "1000.50"}, {"1  000", "1000"},
        {"5 шт", "5"},
        // a quantity glued to the price beside it, or two counts, are no one number
        {"1 1 123,82", "none"}, {"2 1 447,85", "none"}, {"3 4", "none"}, {"1 2345", "none"}, {"10 00,5", "none"},
    };
    for (const auto& [cell, want] : cases) EXPECT_EQ(text(read_number(QString::fromUtf8(cell))), QString::fromUtf8(want)) << cell;
}

TEST(Numbers, TheEnglishFormGroupsWithCommas) {
    // A comma must be followed by a full group of three, so «1,5» is refused here instead of
    // becoming one and a half. Trailing zeros survive: 185.00 does not shrink to 185. A currency
    // word is refused in this form, unlike the usual one.
    const std::pair<const char*, const char*> cases[] = {
        {"2,408.33", "2408.33"}, {"12,408.33", "12408.33"}, {"1,234,567.00", "1234567.00"}, {"1,500", "1500"},
        {"185.00", "185.00"}, {"1,5", "none"}, {"1,2345.00", "none"}, {"2,408.33 руб.", "none"},
    };
    for (const auto& [cell, want] : cases)
        EXPECT_EQ(text(read_number(QString::fromUtf8(cell), NumberForm::english)), QString::fromUtf8(want)) << cell;
    // the usual form never takes a comma and a point together
    EXPECT_EQ(text(read_number(QStringLiteral("2,408.33"))), QStringLiteral("none"));
    // read_amount accepts the currency word that read_number has just refused for the same form.
    EXPECT_EQ(text(read_amount(QStringLiteral("2,408.33 руб."), NumberForm::english)), QStringLiteral("2408.33"));
}

TEST(Numbers, ShapesTellTheDocumentsForm) {
    // «plain» marks a number that fits more than one form and so proves nothing, such as 2.000.
    // «either» is kept for a lone comma before three digits. A space settles that case: «1
    // 500,000» already has its groups, so its comma must be decimal. «1.23,5» is «other» because
    // 23 is no group of three.
    const std::pair<const char*, NumberShape> cases[] = {
        {"2,408.33", NumberShape::english}, {"1,234,567", NumberShape::english}, {"1 234,50", NumberShape::usual},
        {"1,5", NumberShape::usual},        {"315,00 руб.", NumberShape::usual},  {"1,500", NumberShape::either},
        {"1 500,000", NumberShape::usual},  {"1500", NumberShape::plain},       {"2408.33", NumberShape::plain},
        {"20%", NumberShape::plain},        {"шт", NumberShape::other},         {"1.234,56", NumberShape::dotted},
        {"1.234.567", NumberShape::dotted}, {"2.000", NumberShape::plain},      {"1 480-00", NumberShape::usual},
        {"1.23,5", NumberShape::other},
    };
    for (const auto& [cell, want] : cases) EXPECT_EQ(number_shape(QString::fromUtf8(cell)), want) << cell;
}

TEST(Numbers, PacksAndPiecesAreTwoReadings) {
    // The cell read_number refuses gives two readings here, in the order they are written, and the
    // unit loses its dot.
    const auto r = quantity_readings(QStringLiteral("1 уп. (10 шт)"), NumberForm::usual);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].value, Decimal(1));
    EXPECT_EQ(r[0].unit, QStringLiteral("уп"));
    EXPECT_EQ(r[1].value, Decimal(10));
    EXPECT_EQ(r[1].unit, QStringLiteral("шт"));
    EXPECT_EQ(quantity_readings(QStringLiteral("2,5 л."), NumberForm::usual).size(), 1u);
    // Without a unit on either number nothing tells packs from pieces, so there are no readings at
    // all.
    EXPECT_TRUE(quantity_readings(QStringLiteral("1 (10)"), NumberForm::usual).empty());
}

TEST(Numbers, TheStoresBounds) {
    // The optional is dereferenced unchecked, so each literal passed in must be one that
    // Decimal::parse accepts.
    const auto d = [](const char* s) { return *Decimal::parse(std::string_view(s)); };
    EXPECT_TRUE(is_quantity(d("999999999.999")));
    EXPECT_FALSE(is_quantity(d("1000000000")));
    // The lower edge lies between 0.0004 and 0.0005, half a thousandth.
    EXPECT_TRUE(is_quantity(d("0.0005")));
    EXPECT_FALSE(is_quantity(d("0.0004")));  // no thousandth left of it
    // Zero itself passes: the refusal above is for a value that would be lost, not for a small
    // one.
    EXPECT_TRUE(is_quantity(d("0")));
    EXPECT_TRUE(is_amount(d("999999999999999.99")));
    // One hundredth above the largest amount accepted just before.
    EXPECT_FALSE(is_amount(d("1E+15")));
    EXPECT_FALSE(is_amount(d("-1E+308")));
    EXPECT_FALSE(is_amount(d("0.001")));
    // Decimal can hold infinity and NaN, so the bounds have to turn these away as well.
    EXPECT_FALSE(is_amount(Decimal::infinity()));
    EXPECT_FALSE(is_amount(Decimal::nan()));
}

TEST(Numbers, ADocumentThatDoesNotTellItsFormLetsTheSumDecideOrSaysSo) {
    // The text supplies a title and a supplier but no totals, so the table's cells alone can
    // settle how «1,500» is read.
    const auto parse = [](std::initializer_list<std::initializer_list<const char*>> rows) {
        DocContent c;
        Table t;
        for (const auto& r : rows) {
            Row row;
            for (const char* cell : r) row.push_back(QString::fromUtf8(cell));
            t.push_back(row);
        }
        c.tables = {t};
        c.text = QStringLiteral("Счёт № 5 от 01.03.2024\nПоставщик: ООО «Альфа»");
        return parse_content(c, QStringLiteral("bill.xlsx"));
    };
    // «1,500» beside a sum of 3 000 at 2 each: fifteen hundred
    const ParsedDoc by_sum = parse({{"Наименование", "Кол-во", "Цена", "Сумма"}, {"Шайба", "1,500", "2", "3000"}});
    ASSERT_EQ(by_sum.lines.size(), 1u);
    // 1500 × 2 = 3000 matches the sum, whereas 1.5 × 2 = 3 does not.
    EXPECT_EQ(by_sum.lines[0].qty, Decimal(1500));
    EXPECT_TRUE(by_sum.lines[0].doubts.isEmpty());
    // without a sum it is read as the decimal comma would have it, and the line says so
    const ParsedDoc unsure = parse({{"Наименование", "Кол-во", "Цена"}, {"Шайба", "1,500", "2"}});
    ASSERT_EQ(unsure.lines.size(), 1u);
    EXPECT_EQ(unsure.lines[0].qty.to_string(), QStringLiteral("1.500"));
    EXPECT_EQ(unsure.lines[0].doubts,
              QStringList{QStringLiteral("Число «1,500» можно прочесть как 1,5 и как 1500 — проверьте")});
    // a decimal comma elsewhere in the document tells: no doubt
    const ParsedDoc usual = parse({{"Наименование", "Кол-во", "Цена"}, {"Шайба", "1,500", "2,50"}});
    // «2,50» has two digits after its comma, which cannot be a thousands group, so the comma in
    // «1,500» is decimal too.
    EXPECT_TRUE(usual.lines[0].doubts.isEmpty());
}

TEST(Numbers, DotsGroupingThousandsAndTheKopecksDash) {
    // In the dotted form a point must be followed by three digits, hence «2.000» is 2000 and
    // «2.00» none. The usual form keeps «2.000» as two. A dash before two last digits splits off
    // the kopecks, and a leading minus stays a sign: «-15-50» is -15.50.
    const std::tuple<const char*, NumberForm, const char*> cases[] = {
        {"6.315,00", NumberForm::dotted, "6315.00"},   {"2.000", NumberForm::dotted, "2000"},
        {"1.234.567,5", NumberForm::dotted, "1234567.5"}, {"12,5", NumberForm::dotted, "12.5"},
        {"5 шт.", NumberForm::dotted, "5"},           {"185.00", NumberForm::dotted, "none"},
        {"2.00", NumberForm::dotted, "none"},         {"2.000", NumberForm::usual, "2.000"},
        {"1 480-00", NumberForm::usual, "1480.00"},   {"1480-00", NumberForm::dotted, "1480.00"},
        {"1.480-00", NumberForm::dotted, "1480.00"},  {"-15-50", NumberForm::usual, "-15.50"},
        // a dash with other than two digits of kopecks, or beside a decimal mark, is no number
        {"1 480-0", NumberForm::usual, "none"},       {"1 480-000", NumberForm::usual, "none"},
        {"1,5-00", NumberForm::usual, "none"},        {"10-12-14", NumberForm::usual, "none"},
        {"1,480-00", NumberForm::english, "none"},
    };
    for (const auto& [cell, form, want] : cases)
        EXPECT_EQ(text(read_number(QString::fromUtf8(cell), form)), QString::fromUtf8(want)) << cell;
    EXPECT_EQ(text(read_amount(QStringLiteral("1 480-00 руб."), NumberForm::usual)), QStringLiteral("1480.00"));
    EXPECT_EQ(text(read_amount(QStringLiteral("6.315,00 руб."), NumberForm::dotted)), QStringLiteral("6315.00"));
}

TEST(Numbers, TheDocumentsCellsVoteForItsForm) {
    // Returns the winning form together with the flag for commas that no cell could explain.
    const auto vote = [](std::initializer_list<const char*> cells) {
        NumberVote v;
        for (const char* c : cells) v.add(QString::fromUtf8(c));
        return std::pair{v.form(), v.unsure_commas()};
    };
    // The «2.000» and «1» do not count against the dotted cells.
    EXPECT_EQ(vote({"6.315,00", "2.000", "1", "3.157,50"}).first, NumberForm::dotted);
    // Two points in one number can only be grouping, so no decimal comma is needed as proof.
    EXPECT_EQ(vote({"1.234.567", "12"}).first, NumberForm::dotted);
    // a point that groups nothing, or an English number, says the dots are not groups
    EXPECT_EQ(vote({"6.315,00", "185.00"}).first, NumberForm::usual);
    EXPECT_EQ(vote({"6.315,00", "2,408.33"}).first, NumberForm::usual);
    // «2.000» alone tells nothing: two, as before
    EXPECT_EQ(vote({"2.000", "15"}).first, NumberForm::usual);
    EXPECT_EQ(vote({"2,408.33", "1,500"}).first, NumberForm::english);
    // The usual form is the fallback, and the flag is what later puts a doubt on the line. In the
    // next two votes a decisive cell clears it.
    EXPECT_EQ(vote({"1,500", "2"}), std::pair(NumberForm::usual, true));
    EXPECT_EQ(vote({"1,500", "6.315,00"}), std::pair(NumberForm::dotted, false));
    EXPECT_EQ(vote({"1 480-00", "1,500"}), std::pair(NumberForm::usual, false));
}

TEST(Numbers, ADottedDocumentReadsAsWritten) {
    DocContent c;
    c.tables = {{{"Наименование", "Кол-во", "Цена", "Сумма"},
                 {"Масло моторное 5W-40, 4 л", "2", "3.157,50", "6.315,00"},
                 {"Шайба медная 14 мм", "2.000", "1,50", "3.000,00"},
                 {"Итого", "", "", "9.315,00"}}};
    c.text = QStringLiteral("Счёт № 18 от 02.03.2024\nПоставщик: ООО «Бета»\nИтого: 9.315,00");
    const ParsedDoc doc = parse_content(c, QStringLiteral("bill.xlsx"));
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_EQ(doc.lines[0].qty, Decimal(2));
    EXPECT_EQ(doc.lines[0].price_gross, Decimal::parse(std::string_view("3157.50")));
    // «2.000» alone would be two. The other cells make the document dotted, and 2000 × 1.50 = 3000
    // agrees with the row's sum.
    EXPECT_EQ(doc.lines[1].qty, Decimal(2000));
    EXPECT_EQ(doc.lines[1].price_gross, Decimal::parse(std::string_view("1.50")));
    EXPECT_TRUE(doc.lines[1].doubts.isEmpty());
    // The «Итого» row becomes the total, 6315 + 3000, and not a third line.
    EXPECT_EQ(doc.total_gross, Decimal(9315));
    EXPECT_TRUE(doc.warnings.contains(QStringLiteral("Разряды чисел в документе разделены точками (1.234,50) и прочитаны так.")));
}
