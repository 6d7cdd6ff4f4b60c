// PDF pages as web shops, OCR programs and hand-made templates draw them: letters placed one by
// one, a framed box beside a goods table drawn without lines, rules between rows only. Drawn here
// with Qt's PDF writer.

#include <QFontMetricsF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/importer/recognise/parse.h"
#include "app/importer/read/readers.h"
#include "support/pdf_sketch.h"

using namespace malvek;

namespace {

// Each test draws a PDF into a temporary directory, lets the sketch go out of scope before
// reading, then runs the file through `read_in_process` and `parse_content`. The first four draw
// the same goods through `unruled_goods` and take their expected sum from `total()`, so the
// drawing and the checks share one source. They check both the raw text or tables and the parsed
// document, which tells a layout mistake from a parsing one. The last test builds its own ruled
// grid and checks only the parsed units and their doubts.
struct Good {
    const char* name;
    const char* unit;
    int qty;
    long long price;  // kopecks
};

// The rows add up to 2×84500 + 126000 + 3×39750 + 218000 = 632250 kopecks. Some checks state
// results of this data literally, «6 322,50» and the last row's «компл» and 2180 among them, so a
// changed row needs those changed too. The units differ on purpose to the checks: «шт» given for
// every line would fail.
const Good GOODS[] = {
    {"Тормозной шланг передний", "шт", 2, 84500},
    {"Трос ручного тормоза", "шт", 1, 126000},
    {"Смазка для направляющих суппорта", "уп", 3, 39750},
    {"Комплект пыльников ШРУСа", "компл", 1, 218000},
};

// Each letter of `text` placed on its own, `spacing` points after the one before.
void letters(sketch::Sketch& s, double x, double y, const QString& text, double spacing) {
    const QFontMetricsF fm(s.p().font());
    for (const QChar c : text) {
        // A space is never drawn but still moves x on, so the page holds only a gap where it stood
        // and the reader must find word breaks from distances.
        if (c != u' ') s.text(x, y, QString(c));
        // With spacing 3, letters typed with one space between them end up a space's width plus 6
        // points apart, and words typed with three spaces between them three such widths plus 12.
        x += fm.horizontalAdvance(c) + spacing;
    }
}

// The goods table without lines: name left-aligned, the figures right-aligned under their headers.
void unruled_goods(sketch::Sketch& s, double top, double row_h = 16) {
    const double x_name = 40, r_qty = 330, x_unit = 345, r_price = 450, r_sum = 550;
    // Measured once from the font set at the time of the call, so the caller must choose the font
    // first or the right edges will not line up.
    QFontMetricsF fm(s.p().font());
    // Subtracting the text's width makes it end at `r`, whatever its length; the `r_` positions
    // are therefore right edges and the `x_` ones left edges.
    const auto right = [&](double r, double y, const QString& t) { s.text(r - fm.horizontalAdvance(t), y, t); };
    s.text(x_name, top, QStringLiteral("Наименование"));
    right(r_qty, top, QStringLiteral("Кол-во"));
    s.text(x_unit, top, QStringLiteral("Ед."));
    right(r_price, top, QStringLiteral("Цена"));
    right(r_sum, top, QStringLiteral("Сумма"));
    double y = top;
    for (const Good& g : GOODS) {
        // The header sits on `top` itself and row k on top + k × row_h: from 130 with the default
        // height the goods stand at 146, 162, 178 and 194.
        y += row_h;
        s.text(x_name, y, QString::fromUtf8(g.name));
        right(r_qty, y, QString::number(g.qty));
        s.text(x_unit, y, QString::fromUtf8(g.unit));
        right(r_price, y, sketch::rub(g.price));
        right(r_sum, y, sketch::rub(g.price * g.qty));
    }
}

long long total() {
    long long t = 0;
    // Summed in whole kopecks, so nothing is rounded before the checks divide by 100 as `Decimal`.
    for (const Good& g : GOODS) t += g.price * g.qty;
    return t;
}

class PdfLayers : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each gets its own directory, which Qt
    // removes with the object.
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

}  // namespace

TEST_F(PdfLayers, LettersPlacedOneByOneAreJoinedIntoWords) {
    {
        sketch::Sketch s(path("spaced.pdf"));
        s.font(14, true);
        letters(s, 150, 60, QStringLiteral("Н А К Л А Д Н А Я   №  2 0 4"), 3);
        s.font(9);
        // an OCR layer: every letter on its own, a little apart
        letters(s, 40, 90, QStringLiteral("Поставщик: ООО «Вектор-Сервис»"), 2.2);
        unruled_goods(s, 130);
        letters(s, 300, 230, QStringLiteral("Итого: ") + sketch::rub(total()), 2.2);
        // single figures far apart are values of their own, not letters of a word
        for (int k = 0; k < 6; ++k) s.text(40 + 40 * k, 260, QString::number(k + 1));
    }
    const DocContent doc = read_in_process(path("spaced.pdf"));
    const QStringList lines = doc.text.split(u'\n');
    // Stops the test before the indexing below could run past a shorter list.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("НАКЛАДНАЯ № 204"));
    EXPECT_EQ(lines[1], QStringLiteral("Поставщик: ООО «Вектор-Сервис»"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Итого: 6 322,50")));
    EXPECT_EQ(lines.back(), QStringLiteral("1 2 3 4 5 6"));
    const ParsedDoc parsed = parse_content(doc, path("spaced.pdf"));
    EXPECT_EQ(parsed.supplier, QStringLiteral("ООО «Вектор-Сервис»"));
    EXPECT_EQ(parsed.doc_title, QStringLiteral("НАКЛАДНАЯ № 204"));
    ASSERT_EQ(parsed.lines.size(), std::size(GOODS));
    for (std::size_t k = 0; k < std::size(GOODS); ++k) EXPECT_EQ(parsed.lines[k].unit, QString::fromUtf8(GOODS[k].unit)) << k;
    EXPECT_EQ(parsed.total_gross, Decimal(total()) / Decimal(100));
}

// A heading spaced out whole, its short words too: «о т» is «от» as the number and date beside it.
TEST_F(PdfLayers, ATitleSpacedOutWholeIsReadWithItsDate) {
    {
        sketch::Sketch s(path("dated.pdf"));
        s.font(11, true);
        // The date's digits are spaced like the letters, so «1 2» must join into «12» here, while
        // the lone figures at the foot must not.
        letters(s, 40, 60, QStringLiteral("Н А К Л А Д Н А Я   №  2 0 4   о т   1 2 . 0 4 . 2 0 2 4"), 3);
        s.font(9);
        s.text(40, 90, QStringLiteral("Поставщик: ООО «Вектор-Сервис»"));
        unruled_goods(s, 130);
        s.text(300, 230, QStringLiteral("Итого: ") + sketch::rub(total()));
        // two figures alone, far from any spaced text, stay apart
        s.text(40, 260, QStringLiteral("7"));
        // Only 12 points from the start of the 7, much closer than the 40 points between the
        // single figures of the test above.
        s.text(52, 260, QStringLiteral("8"));
    }
    const DocContent doc = read_in_process(path("dated.pdf"));
    const QStringList lines = doc.text.split(u'\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("НАКЛАДНАЯ № 204 от 12.04.2024"));
    EXPECT_EQ(lines.back(), QStringLiteral("7 8"));
    const ParsedDoc parsed = parse_content(doc, path("dated.pdf"));
    EXPECT_EQ(parsed.doc_title, QStringLiteral("НАКЛАДНАЯ № 204 от 12.04.2024"));
    EXPECT_EQ(parsed.lines.size(), std::size(GOODS));
}

TEST_F(PdfLayers, AFramedBoxDoesNotHideTheGoodsTableBesideIt) {
    {
        sketch::Sketch s(path("boxed.pdf"));
        s.text(40, 50, QStringLiteral("Счёт № 58 от 11.06.2025"));
        s.text(40, 70, QStringLiteral("Поставщик: ООО «Вектор-Сервис»"));
        unruled_goods(s, 110);
        // a totals frame of two rows and a signature box
        s.p().setPen(QPen(Qt::black, 0.7));
        // The frame spans x 380 to 550, under the price and sum columns, and begins 26 points
        // below the last goods baseline at 174. The two lines after it cut it into two rows and
        // two columns.
        s.p().drawRect(QRectF(380, 200, 170, 40));
        s.p().drawLine(QLineF(380, 220, 550, 220));
        s.p().drawLine(QLineF(470, 200, 470, 240));
        s.text(385, 214, QStringLiteral("Итого:"));
        s.text(475, 214, sketch::rub(total()));
        s.text(385, 234, QStringLiteral("Без НДС"));
        s.p().drawRect(QRectF(40, 280, 200, 50));
        s.text(45, 300, QStringLiteral("Отпустил ____________"));
    }
    const DocContent doc = read_in_process(path("boxed.pdf"));
    // The totals frame, the signature box and the goods. The frame is expected at index 0 although
    // the goods are drawn above it, so the order of tables is not their order down the page.
    ASSERT_EQ(doc.tables.size(), 3u);
    EXPECT_EQ(doc.tables[0], (Table{{QStringLiteral("Итого:"), sketch::rub(total())}, {QStringLiteral("Без НДС"), QString()}}));
    const ParsedDoc parsed = parse_content(doc, path("boxed.pdf"));
    ASSERT_EQ(parsed.lines.size(), std::size(GOODS));
    EXPECT_EQ(parsed.lines[3].unit, QStringLiteral("компл"));
    EXPECT_EQ(parsed.lines[3].price(true), Decimal(2180));
    EXPECT_EQ(parsed.doc_title, QStringLiteral("Счёт № 58 от 11.06.2025"));
}

TEST_F(PdfLayers, RulesBetweenRowsOnlyUnderAHeaderWithoutOne) {
    {
        sketch::Sketch s(path("rules.pdf"));
        s.text(40, 50, QStringLiteral("Заказ № 7731 от 11.06.2025"));
        s.text(40, 70, QStringLiteral("Продавец: ООО «Вектор-Сервис»"));
        unruled_goods(s, 110, 20);
        // a web shop's light rules: under the header and under every row, none over the header
        s.p().setPen(QPen(QColor(180, 180, 180), 0.5));
        // The `<=` gives five rules for four goods, at 115, 135, 155, 175 and 195, each 5 points
        // below the baseline of the header or of a row.
        for (int r = 0; r <= int(std::size(GOODS)); ++r) s.p().drawLine(QLineF(40, 115 + 20 * r, 550, 115 + 20 * r));
        s.text(400, 230, QStringLiteral("Итого: ") + sketch::rub(total()));
    }
    const DocContent doc = read_in_process(path("rules.pdf"));
    ASSERT_EQ(doc.tables.size(), 1u);
    // Four goods and the header, which has no rule above it; the total printed at 230 must stay
    // out of the table.
    ASSERT_EQ(doc.tables[0].size(), std::size(GOODS) + 1);
    EXPECT_EQ(doc.tables[0][0], (Row{QStringLiteral("Наименование"), QStringLiteral("Кол-во"), QStringLiteral("Ед."),
                                     QStringLiteral("Цена"), QStringLiteral("Сумма")}));
    const ParsedDoc parsed = parse_content(doc, path("rules.pdf"));
    ASSERT_EQ(parsed.lines.size(), std::size(GOODS));
    for (size_t i = 0; i < std::size(GOODS); ++i) {
        EXPECT_EQ(parsed.lines[i].qty, Decimal(GOODS[i].qty));
        EXPECT_EQ(parsed.lines[i].price(true), Decimal(GOODS[i].price) / Decimal(100));
    }
    EXPECT_EQ(parsed.total_gross, Decimal(total()) / Decimal(100));
}

// A transfer document's narrow unit columns: a unit wrapped over two lines, one given as its code
// alone, one cut away; the document's units, never «шт» unsaid.
TEST_F(PdfLayers, UnitsOfNarrowUnitColumnsAreTheDocumentsOwn) {
    struct Unit {
        const char* code;
        const char* name;
    };
    // Expected in order: the wrapped «ком-» and «пл» join into «компл»; «л» is kept; 778 standing
    // in the name's column is read as «уп»; with the name empty, the code in its own column does
    // not fill it, and the line gets «шт» with a doubt.
    const Unit units[] = {{"839", "ком-\nпл"}, {"112", "л"}, {"", "778"}, {"778", ""}};
    {
        sketch::Sketch s(path("upd_units.pdf"), true);
        s.text(20, 40, QStringLiteral("Универсальный передаточный документ"));
        s.text(20, 60, QStringLiteral("Счет-фактура № 88 от 02.06.2025"));
        s.text(20, 80, QStringLiteral("Продавец: ООО «Вектор-Сервис»"));
        std::vector<sketch::GridCell> cells = sketch::upd_header();
        // The heights of the two header rows that `upd_header` fills; goods rows follow from index
        // 2.
        std::vector<double> heights = {34, 20};
        int n = 0;
        for (const Unit& u : units) {
            ++n;
            // In kopecks, with 20% VAT: for n = 3 the price is 30000, net 90000, VAT 18000 and the
            // sum with VAT 108000. Net is a multiple of 10000, so the division by 5 is exact.
            const long long price = 10000LL * n, net = price * n, vat = net / 5;
            const QStringList row = {QString::number(n), QStringLiteral("VS-%1").arg(n), QStringLiteral("Товар %1").arg(n),
                                     QString::fromUtf8(u.code), QString::fromUtf8(u.name), QString::number(n),
                                     sketch::rub(price), sketch::rub(net), QStringLiteral("без акциза"),
                                     QStringLiteral("20%"), sketch::rub(vat), sketch::rub(net + vat), QStringLiteral("--"),
                                     QStringLiteral("--"), QStringLiteral("--")};
            // `heights.size()` serves as the row's index, so the row's height must be added only
            // after its cells. The 15 must match the number of texts in `row`.
            for (int c = 0; c < 15; ++c) cells.push_back({int(heights.size()), c, 1, 1, row[c]});
            heights.push_back(22);
        }
        s.font(6);
        sketch::draw_cells(s, sketch::edges(20, sketch::kUpdWidths), sketch::edges(110, heights), cells);
    }
    const ParsedDoc doc = parse_content(read_in_process(path("upd_units.pdf")), path("upd_units.pdf"));
    ASSERT_EQ(doc.lines.size(), 4u);
    // Must equal the parser's message exactly. The checks for its absence would pass on a reworded
    // message, but the last line's check for its presence would then fail.
    const QString unread = QStringLiteral("Единица измерения не прочитана — указана «шт», проверьте");
    EXPECT_EQ(doc.lines[0].unit, QStringLiteral("компл"));
    EXPECT_EQ(doc.lines[1].unit, QStringLiteral("л"));
    EXPECT_EQ(doc.lines[2].unit, QStringLiteral("уп"));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(doc.lines[size_t(i)].doubts.contains(unread)) << i;
    EXPECT_EQ(doc.lines[3].unit, QStringLiteral("шт"));
    EXPECT_TRUE(doc.lines[3].doubts.contains(unread));
}
