/*
 * Parses one small bill held in memory and checks the trace that parse_content fills on request:
 * for each field looked at, the value and the pass that last set it. The same content is then
 * parsed with and without a trace, and the two results are compared field by field. Both tests
 * take their content from one helper, so its figures decide the expected values.
 */
#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"
#include "support/supplier_forms.h"

using namespace malvek;
using forms::row;

namespace {

// The result points into the caller's fields, so they must outlive it; null means that no entry
// has this name.
const TracedField* field(const TracedFields& fields, const char* name) {
    // Bound by reference on purpose: with a copy, &t would point at a loop variable that is gone
    // after the return.
    for (const auto& [f, t] : fields)
        if (f == QLatin1String(name)) return &t;
    return nullptr;
}

DocContent bill_with_delivery() {
    DocContent c;
    // The figures agree with each other: 2 × 600 + 200 = 1400, and the VAT inside 1400 at 20 % is
    // 1400 × 20 / 120 = 233,33.
    c.text = QStringLiteral(
        "Поставщик: ООО «Альфа»\nСчёт № 7 от 1.2.2024\nИтого: 1 400,00\nВ том числе НДС (20%): 233,33");
    c.tables = {{
        row({"Наименование", "Ед.", "Кол-во", "Цена", "Сумма"}),
        row({"Фильтр масляный", "шт", "2", "600,00", "1 200,00"}),
        row({"Доставка", "усл", "1", "200,00", "200,00"}),
    }};
    return c;
}

}  // namespace

// Each field names the pass that last set it: the reading's own value, and the pass a fault would
// be looked for in.
TEST(RecognitionTrace, NamesThePassThatSetEachField) {
    RecognitionTrace trace;
    const ParsedDoc d = parse_content(bill_with_delivery(), QStringLiteral("a.xlsx"), {}, &trace);
    // trace.lines runs parallel to d.lines, so the indexes below mean the same line in both.
    ASSERT_EQ(trace.lines.size(), d.lines.size());
    ASSERT_EQ(d.lines.size(), 2u);

    const TracedFields& goods = trace.lines[0];
    EXPECT_EQ(field(goods, "name")->value, QStringLiteral("Фильтр масляный"));
    EXPECT_EQ(field(goods, "name")->pass, QStringLiteral("lines: goods rows under the header"));
    // the net price comes from the document's rate, after the table was read with gross prices
    EXPECT_EQ(field(goods, "price_net")->value, QStringLiteral("500.00"));
    // 600,00 with 20 % VAT inside gives 600 / 1.2 = 500.00.
    EXPECT_EQ(field(goods, "price_net")->pass, QStringLiteral("figures: net prices by the document's rate"));

    // The delivery stays in the lines with left_out set, and its 200 still counts in the 1400
    // expected below.
    const TracedFields& delivery = trace.lines[1];
    EXPECT_EQ(field(delivery, "left_out")->value, QStringLiteral("true"));
    EXPECT_EQ(field(delivery, "left_out")->pass, QStringLiteral("structure: services"));

    EXPECT_EQ(field(trace.document, "supplier")->pass, QStringLiteral("parties: the supplier"));
    EXPECT_EQ(field(trace.document, "doc_title")->pass, QStringLiteral("title: the document's own heading"));
    EXPECT_EQ(field(trace.document, "total_gross")->value, QStringLiteral("1400.00"));
    EXPECT_EQ(field(trace.document, "total_gross")->pass, QStringLiteral("account: the totals the lines are held against"));
    EXPECT_EQ(field(trace.document, "warnings")->pass, QStringLiteral("doubts: the review's warnings"));
}

// Traced or not, the reading is the same.
TEST(RecognitionTrace, LeavesTheReadingAsItIs) {
    RecognitionTrace trace;
    const ParsedDoc traced = parse_content(bill_with_delivery(), QStringLiteral("a.xlsx"), {}, &trace);
    const ParsedDoc plain = parse_content(bill_with_delivery(), QStringLiteral("a.xlsx"));
    // Stops the test on a differing count, since the loop indexes both documents by k.
    ASSERT_EQ(traced.lines.size(), plain.lines.size());
    for (std::size_t k = 0; k < plain.lines.size(); ++k) {
        EXPECT_EQ(traced.lines[k].name, plain.lines[k].name);
        EXPECT_EQ(traced.lines[k].price_net, plain.lines[k].price_net);
        EXPECT_EQ(traced.lines[k].price_gross, plain.lines[k].price_gross);
        EXPECT_EQ(traced.lines[k].left_out, plain.lines[k].left_out);
        EXPECT_EQ(traced.lines[k].doubts, plain.lines[k].doubts);
    }
    EXPECT_EQ(traced.warnings, plain.warnings);
    EXPECT_EQ(traced.total_gross, plain.total_gross);
}
