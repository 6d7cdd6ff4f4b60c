// PDF documents whose goods stand in no plain table: a table printed wider than its page, item
// cards of a web shop's page, a fiscal receipt's item blocks, a table ruled between its rows only.
// Drawn here with Qt's PDF writer.

#include <QFontMetricsF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/importer/parse.h"
#include "app/importer/readers.h"
#include "app/importer/records.h"
#include "support/pdf_sketch.h"

using namespace malvek;

namespace pdf_shapes {

struct Good {
    const char* name;
    int qty;
    long long price;  // kopecks, with VAT
};

const Good GOODS[] = {
    {"Фильтр масляный", 2, 84500},
    {"Колодки тормозные передние", 1, 345000},
    {"Свеча зажигания", 4, 38550},
};

long long total() {
    long long t = 0;
    for (const Good& g : GOODS) t += g.qty * g.price;
    return t;
}

class PdfShapes : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    ParsedDoc parse(const char* name) const { return parse_content(read_in_process(path(name)), path(name)); }
};

void expect_goods(const ParsedDoc& doc) {
    ASSERT_EQ(doc.lines.size(), std::size(GOODS));
    for (std::size_t k = 0; k < std::size(GOODS); ++k) {
        const ParsedLine& l = doc.lines[k];
        EXPECT_EQ(l.name, QString::fromUtf8(GOODS[k].name)) << k;
        EXPECT_EQ(l.qty, Decimal(GOODS[k].qty)) << k;
        EXPECT_EQ(l.price_gross, Decimal(GOODS[k].price) / Decimal(100)) << k;
        EXPECT_TRUE(l.doubts.isEmpty()) << k;
    }
    EXPECT_EQ(doc.total_gross, Decimal(total()) / Decimal(100));
}

// ---- a table wider than its page: names and quantities on page 1, the same rows' prices on page 2

void wide_bill(sketch::Sketch& s, std::size_t price_rows) {
    s.text(40, 50, QStringLiteral("Счет на оплату № 58 от 16.12.2026"));
    s.text(40, 70, QStringLiteral("Поставщик: ООО «Автохим»"));
    const std::vector<double> ys = sketch::edges(100, std::vector<double>(std::size(GOODS) + 1, 18));
    std::vector<sketch::GridCell> left = {{0, 0, 1, 1, QStringLiteral("№")},
                                          {0, 1, 1, 1, QStringLiteral("Наименование")},
                                          {0, 2, 1, 1, QStringLiteral("Кол-во")},
                                          {0, 3, 1, 1, QStringLiteral("Ед.")}};
    for (int k = 0; k < int(std::size(GOODS)); ++k) {
        left.push_back({k + 1, 0, 1, 1, QString::number(k + 1)});
        left.push_back({k + 1, 1, 1, 1, QString::fromUtf8(GOODS[k].name)});
        left.push_back({k + 1, 2, 1, 1, QString::number(GOODS[k].qty)});
        left.push_back({k + 1, 3, 1, 1, QStringLiteral("шт")});
    }
    sketch::draw_cells(s, sketch::edges(40, {30, 300, 60, 40}), ys, left);
    s.new_page();
    std::vector<sketch::GridCell> right = {{0, 0, 1, 1, QStringLiteral("Цена")}, {0, 1, 1, 1, QStringLiteral("Сумма")}};
    for (int k = 0; k < int(price_rows); ++k) {
        right.push_back({k + 1, 0, 1, 1, sketch::rub(GOODS[k].price)});
        right.push_back({k + 1, 1, 1, 1, sketch::rub(GOODS[k].qty * GOODS[k].price)});
    }
    const std::vector<double> right_ys(ys.begin(), ys.begin() + std::ptrdiff_t(price_rows + 2));
    sketch::draw_cells(s, sketch::edges(40, {90, 90}), right_ys, right);
    s.text(40, right_ys.back() + 20, QStringLiteral("Итого: ") + sketch::rub(total()));
}

TEST_F(PdfShapes, ATableWiderThanItsPageIsReadSideBySide) {
    {
        sketch::Sketch s(path("wide.pdf"));
        wide_bill(s, std::size(GOODS));
    }
    const ParsedDoc doc = parse("wide.pdf");
    expect_goods(doc);
    EXPECT_EQ(doc.doc_title, QStringLiteral("Счет на оплату № 58 от 16.12.2026"));
}

// Row k of the second page continues row k of the first only where both hold the same rows.
TEST_F(PdfShapes, PagesOfOtherRowsAreNoWideTable) {
    {
        sketch::Sketch s(path("uneven.pdf"));
        wide_bill(s, std::size(GOODS) - 1);
    }
    EXPECT_THROW(parse("uneven.pdf"), ImportRefusal);
}

}  // namespace pdf_shapes
