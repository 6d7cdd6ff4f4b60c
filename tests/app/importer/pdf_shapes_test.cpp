// PDF documents whose goods stand in no plain table: a table printed wider than its page, item
// cards of a web shop's page, a fiscal receipt's item blocks, a table ruled between its rows only.
// Drawn here with Qt's PDF writer.

#include <QFontMetricsF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"
#include "app/importer/read/readers.h"
#include "app/base/money.h"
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

// ---- item cards of a web shop's page: «2 шт × 845.00 ₽» beside the name, the sum under it

const char* const CARD_BRANDS[] = {"MANN-FILTER", "TRW", "NGK"};
const char* const CARD_ARTICLES[] = {"W 712/95", "GDB1550", "BKR6E-11"};

// A money figure as a web page prints it: «1 690.00».
QString web_rub(long long kopecks) { return sketch::rub(kopecks).replace(u',', u'.'); }

void card_page(sketch::Sketch& s, long long first_sum) {
    s.text(40, 40, QStringLiteral("15.12.2026, 18:42 Заказ № 771245 — Запчасти 24"));
    s.font(14, true);
    s.text(40, 70, QStringLiteral("Заказ № 771245 от 15.12.2026"));
    s.font(9);
    s.text(40, 90, QStringLiteral("Покупатель: ООО «Мастерская Ключ»"));
    double top = 110;
    for (int k = 0; k < int(std::size(GOODS)); ++k, top += 70) {
        const Good& g = GOODS[k];
        s.p().drawRect(QRectF(40, top, 500, 60));
        s.text(50, top + 15, QString::fromUtf8(g.name));
        const QString times = QStringLiteral("%1 шт × %2 ₽").arg(g.qty).arg(web_rub(g.price));
        s.text(380, top + 15, times);
        s.text(50, top + 30, QStringLiteral("%1 · Артикул: %2").arg(CARD_BRANDS[k], CARD_ARTICLES[k]));
        s.text(460, top + 35, web_rub(k == 0 ? first_sum : g.qty * g.price) + QStringLiteral(" ₽"));
        s.text(50, top + 48, QStringLiteral("В наличии · Выдан"));
    }
    s.text(40, top + 10, QStringLiteral("Итого к оплате: ") + web_rub(total()) + QStringLiteral(" ₽"));
    s.text(40, top + 25, QStringLiteral("Продавец: ООО «Запчасти 24», ИНН 5262778899"));
}

TEST_F(PdfShapes, ItemCardsAreGoodsLines) {
    {
        sketch::Sketch s(path("cards.pdf"));
        card_page(s, GOODS[0].qty * GOODS[0].price);
    }
    const ParsedDoc doc = parse("cards.pdf");
    expect_goods(doc);
    EXPECT_EQ(doc.supplier, QStringLiteral("ООО «Запчасти 24»"));
    EXPECT_EQ(doc.doc_title, QStringLiteral("Заказ № 771245 от 15.12.2026"));
    for (std::size_t k = 0; k < std::size(GOODS); ++k) {
        EXPECT_EQ(doc.lines[k].article, QString::fromUtf8(CARD_ARTICLES[k])) << k;
        EXPECT_EQ(doc.lines[k].brand, QString::fromUtf8(CARD_BRANDS[k])) << k;
    }
}

// A card whose sum is not its quantity times its price is no item of the list.
TEST_F(PdfShapes, ACardWhoseSumDisagreesIsNoItem) {
    {
        sketch::Sketch s(path("cards_off.pdf"));
        card_page(s, GOODS[0].qty * GOODS[0].price + 100);
    }
    const ParsedDoc doc = parse("cards_off.pdf");
    ASSERT_EQ(doc.lines.size(), std::size(GOODS) - 1);
    EXPECT_EQ(doc.lines[0].name, QString::fromUtf8(GOODS[1].name));
    // the review holds the lines against the page's own total, which they now fall short of
    EXPECT_EQ(doc.total_gross, Decimal(total()) / Decimal(100));
}

// ---- a fiscal receipt on a narrow strip: numbered names, «1 шт. x 2 450,00 =2 450,00», the VAT under

void receipt_strip(sketch::Sketch& s, const std::vector<int>& numbers) {
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPointSizeF(8);
    s.p().setFont(mono);
    double y = 40;
    const auto line = [&](const QString& t) { s.text(20, y += 11, t); };
    line(QStringLiteral("ООО \"ДЕТАЛЬКА-САМАРА\""));
    line(QStringLiteral("КАССОВЫЙ ЧЕК"));
    line(QStringLiteral("ПРИХОД"));
    line(QStringLiteral("Чек № 45        Смена № 112"));
    line(QStringLiteral("15.12.2026 14:22    СНО: ОСН"));
    for (std::size_t k = 0; k < std::size(GOODS); ++k) {
        const Good& g = GOODS[k];
        // the name wraps at the strip's width
        const QString name = QString::fromUtf8(g.name);
        const qsizetype cut = name.indexOf(u' ');
        line(QStringLiteral("%1. %2").arg(numbers[k]).arg(name.left(cut)));
        line(name.mid(cut + 1));
        const long long sum = g.qty * g.price;
        line(QStringLiteral("%1 шт. x %2  =%3").arg(g.qty).arg(sketch::rub(g.price), sketch::rub(sum)));
        line(QStringLiteral("НДС 22%   =") + sketch::rub((sum * 22 + 61) / 122));
        line(QStringLiteral("Признак: ТОВАР, ПОЛНЫЙ РАСЧЕТ"));
    }
    line(QStringLiteral("ИТОГ   =") + sketch::rub(total()));
    line(QStringLiteral("СУММА НДС 22%   =") + sketch::rub((total() * 22 + 61) / 122));
    line(QStringLiteral("Покупатель: ООО \"Автосервис Гайка\""));
}

TEST_F(PdfShapes, AReceiptsItemsAreGoodsLinesWithTheirVat) {
    {
        sketch::Sketch s(path("receipt.pdf"));
        receipt_strip(s, {1, 2, 3});
    }
    const ParsedDoc doc = parse("receipt.pdf");
    expect_goods(doc);
    EXPECT_EQ(doc.supplier, QStringLiteral("ООО \"ДЕТАЛЬКА-САМАРА\""));
    EXPECT_EQ(doc.doc_title, QStringLiteral("Чек № 45 от 15.12.2026"));
    for (std::size_t k = 0; k < std::size(GOODS); ++k) {
        EXPECT_EQ(doc.lines[k].price_net, money(Decimal(GOODS[k].price) / Decimal(122))) << k;
        EXPECT_EQ(doc.lines[k].vat_rate, Decimal(22)) << k;
    }
}

// A receipt's items count up from one: a name under another number is not an item's.
TEST_F(PdfShapes, AReceiptsItemsCountUp) {
    {
        sketch::Sketch s(path("receipt_numbers.pdf"));
        receipt_strip(s, {1, 3, 4});
    }
    const ParsedDoc doc = parse("receipt_numbers.pdf");
    ASSERT_EQ(doc.lines.size(), 1u);
    EXPECT_EQ(doc.lines[0].name, QString::fromUtf8(GOODS[0].name));
}

// ---- a table ruled between its rows only, as a document library's light horizontal lines draw it:
// a rule under the header and between rows, none over the header nor under the last row, under a
// bank box of the same width, drawn with its columns or with rules between its rows too

struct LightLines {
    bool wrapped_header = false;
    bool box_columns = true;
};

void light_lines_bill(sketch::Sketch& s, LightLines shape) {
    QPainter& p = s.p();
    p.setPen(QPen(Qt::black, 0.5));
    // the bank box: three rows, three columns
    const std::vector<double> box_xs = sketch::edges(40, {300, 60, 155}), box_ys = sketch::edges(60, {18, 18, 30});
    const std::vector<sketch::GridCell> box = {{0, 0, 2, 1, QStringLiteral("ПАО Сбербанк\nБанк получателя")},
                                               {0, 1, 1, 1, QStringLiteral("БИК")},
                                               {0, 2, 1, 1, QStringLiteral("043601607")},
                                               {1, 1, 1, 1, QStringLiteral("Сч. №")},
                                               {1, 2, 1, 1, QStringLiteral("30101810200000000607")},
                                               {2, 0, 1, 1, QStringLiteral("ООО «Электрика Авто»\nПолучатель")},
                                               {2, 1, 1, 1, QStringLiteral("Сч. №")},
                                               {2, 2, 1, 1, QStringLiteral("40702810631200001566")}};
    if (shape.box_columns) {
        sketch::draw_cells(s, box_xs, box_ys, box);
    } else {
        for (double y : box_ys) p.drawLine(QPointF(40, y), QPointF(555, y));
        for (const sketch::GridCell& c : box)
            s.text_in(QRectF(QPointF(box_xs[size_t(c.col)] + 2, box_ys[size_t(c.row)] + 1),
                             QPointF(box_xs[size_t(c.col + c.cols)] - 2, box_ys[size_t(c.row + c.rows)] - 1)),
                      c.text);
    }
    const bool wrapped_header = shape.wrapped_header;
    s.text(40, 150, QStringLiteral("Счет на оплату № ЭА-00419 от 17.12.2026"));
    s.text(40, 170, QStringLiteral("Поставщик: ООО «Электрика Авто», ИНН 6312445566, КПП 631201001, г. Самара, ул. Авроры, д. 150"));
    s.text(40, 182, QStringLiteral("Покупатель: ООО «Автосервис Кардан», ИНН 6321456780, КПП 632101001, г. Тольятти"));
    QFontMetricsF fm(p.font());
    const auto right = [&](double r, double y, const QString& t) { s.text(r - fm.horizontalAdvance(t), y, t); };
    const double x_num = 40, x_name = 60, r_qty = 390, x_unit = 400, r_price = 480, r_sum = 555;
    double y = 210;
    s.text(x_num, y, QStringLiteral("№"));
    s.text(x_name, y, QStringLiteral("Наименование"));
    if (wrapped_header) {
        right(r_qty, y, QStringLiteral("Кол-"));
        right(r_qty, y + 10, QStringLiteral("во"));
    } else {
        right(r_qty, y, QStringLiteral("Кол-во"));
    }
    s.text(x_unit, y, QStringLiteral("Ед."));
    right(r_price, y, QStringLiteral("Цена"));
    right(r_sum, y, QStringLiteral("Сумма"));
    double rule = y + (wrapped_header ? 16 : 6);
    for (int k = 0; k < int(std::size(GOODS)); ++k) {
        p.drawLine(QPointF(40, rule), QPointF(555, rule));
        y = rule + 12;
        const Good& g = GOODS[k];
        s.text(x_num, y, QString::number(k + 1));
        s.text(x_name, y, QString::fromUtf8(g.name));
        right(r_qty, y, QString::number(g.qty));
        s.text(x_unit, y, QStringLiteral("шт"));
        right(r_price, y, sketch::rub(g.price) + QStringLiteral(" ₽"));
        right(r_sum, y, sketch::rub(g.qty * g.price) + QStringLiteral(" ₽"));
        rule = y + 6;
    }
    // no rule under the last row; the totals a line further down
    right(r_sum, rule + 22, QStringLiteral("Итого: ") + sketch::rub(total()) + QStringLiteral(" ₽"));
    right(r_sum, rule + 34, QStringLiteral("В том числе НДС 22%: ") + sketch::rub((total() * 22 + 61) / 122) + QStringLiteral(" ₽"));
}

TEST_F(PdfShapes, ATableRuledBetweenItsRowsOnlyIsReadWholeUnderABox) {
    const std::pair<const char*, LightLines> shapes[] = {
        {"light.pdf", {false, true}}, {"light_wrapped.pdf", {true, true}}, {"light_rows.pdf", {true, false}}};
    for (const auto& [name, shape] : shapes) {
        {
            sketch::Sketch s(path(name));
            light_lines_bill(s, shape);
        }
        const ParsedDoc doc = parse(name);
        SCOPED_TRACE(name);
        expect_goods(doc);
        EXPECT_EQ(doc.supplier, QStringLiteral("ООО «Электрика Авто»"));
    }
}

}  // namespace pdf_shapes
