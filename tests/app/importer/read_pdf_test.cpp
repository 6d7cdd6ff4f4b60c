#include "app/importer/recognise/parse.h"
#include "app/importer/read/pdf/pdf_file.h"
#include "app/importer/read/readers.h"
#include "app/importer/records.h"

#include <QImage>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

#include "support/crafted_files.h"
#include "support/pdf_sketch.h"

using namespace malvek;

namespace {

const QString kNoText = QStringLiteral(
    "В PDF нет текста — похоже, это скан или фото. Такие документы программа не читает: попросите у поставщика PDF "
    "из учётной программы или Excel.");
const QString kOpenFailed = QStringLiteral("Не удалось открыть файл: ");

Row row_of(const QStringList& cells) { return Row(cells.begin(), cells.end()); }

QString refusal(const QString& path) {
    try {
        read_in_process(path);
    } catch (const ImportRefusal& e) {
        return e.text();
    }
    return QStringLiteral("(read)");
}

QString detail_of(const QString& path) {
    try {
        read_in_process(path);
    } catch (const ImportRefusal& e) {
        return refusal_detail(e);
    }
    return QStringLiteral("(read)");
}

class ReadPdf : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QString raw(const QString& name, const std::vector<sketch::RawPage>& pages) const {
        return raw_file(name, sketch::raw_pdf(pages));
    }
    QString raw_file(const QString& name, const QByteArray& bytes) const {
        EXPECT_TRUE(sketch::write_file(path(name), bytes));
        return path(name);
    }
};

// The goods table of a transfer document, page by page: the two-storey header with the merged
// positions absent, every line's cells, the totals row merged across seven columns.
TEST_F(ReadPdf, RuledTableOverTwoPagesWithMergedHeader) {
    sketch::draw_upd(path("upd.pdf"));
    const pdf::PdfFile file(path("upd.pdf"));
    ASSERT_EQ(file.page_count(), 2);
    pdf::FinderBudget budget;
    const std::vector<pdf::PdfTable> first = file.page(0).ruled_tables(budget);
    ASSERT_EQ(first.size(), 1u);
    const pdf::PdfTable& t = first[0];
    ASSERT_EQ(t.size(), 14u);  // two header storeys and twelve lines
    using pdf::Cell;
    const std::vector<Cell> head = {
        QStringLiteral("№\nп/п"), QStringLiteral("Код товара/\nработ, услуг"),
        QStringLiteral("Наименование товара\n(описание выполненных\nработ, оказанных услуг)"),
        QStringLiteral("Единица измерения"), std::nullopt, QStringLiteral("Количество\n(объём)"),
        QStringLiteral("Цена (тариф)\nза единицу\nизмерения"), QStringLiteral("Стоимость\nтоваров без\nналога — всего"),
        QStringLiteral("В том числе\nсумма акциза"), QStringLiteral("Налоговая\nставка"),
        QStringLiteral("Сумма налога,\nпредъявляемая\nпокупателю"), QStringLiteral("Стоимость\nтоваров с\nналогом — всего"),
        QStringLiteral("Страна происхождения"), std::nullopt,
        QStringLiteral("Регистрационный\nномер таможенной\nдекларации")};
    EXPECT_EQ(t[0], head);
    std::vector<Cell> second(15);
    second[3] = QStringLiteral("код");
    second[4] = QStringLiteral("условное\nобозначение");
    second[12] = QStringLiteral("цифровой\nкод");
    second[13] = QStringLiteral("краткое\nнаименование");
    EXPECT_EQ(t[1], second);
    for (int n = 1; n <= 12; ++n) {
        const QStringList expected = sketch::upd_row(n);
        EXPECT_EQ(t[size_t(n + 1)], std::vector<Cell>(expected.begin(), expected.end())) << "line " << n;
    }

    const DocContent doc = read_in_process(path("upd.pdf"));
    ASSERT_EQ(doc.tables.size(), 2u);
    EXPECT_EQ(doc.tables[0][0][4], QString());  // absent cells come as empty texts
    const Table& next = doc.tables[1];
    ASSERT_EQ(next.size(), 9u);
    for (int n = 13; n <= 20; ++n) EXPECT_EQ(next[size_t(n - 13)], row_of(sketch::upd_row(n))) << "line " << n;
    EXPECT_EQ(next[8], row_of({QStringLiteral("Всего к оплате"), "", "", "", "", "", "", QStringLiteral("66 030,00"),
                               QStringLiteral("X"), "", QStringLiteral("13 206,00"), QStringLiteral("79 236,00"), "", "",
                               ""}));
    EXPECT_TRUE(doc.text.startsWith(QStringLiteral("Счёт-фактура № 118 от 14 марта 2024 г.\nПродавец: ООО")));
    EXPECT_TRUE(doc.text.contains(QStringLiteral("\nФильтр масляный\n12 A1012 796 шт 3 1 250,50")));
}

// Borders drawn as thin filled bars read as the same grid as stroked lines.
TEST_F(ReadPdf, ThinFilledBarsRuleLikeLines) {
    sketch::draw_upd(path("lines.pdf"));
    sketch::draw_upd(path("bars.pdf"), 20, sketch::Rule::Bars);
    const DocContent lines = read_in_process(path("lines.pdf"));
    const DocContent bars = read_in_process(path("bars.pdf"));
    ASSERT_EQ(bars.tables.size(), 2u);
    EXPECT_EQ(bars.tables, lines.tables);
}

TEST_F(ReadPdf, UnruledBillGivesColumnsFromAlignment) {
    {
        sketch::Sketch s(path("bill.pdf"));
        sketch::draw_bill(s, 60);
    }
    const DocContent doc = read_in_process(path("bill.pdf"));
    ASSERT_EQ(doc.tables.size(), 1u);
    const Table& t = doc.tables[0];
    const Row head = row_of({QStringLiteral("№"), QStringLiteral("Товары (работы, услуги)"), QStringLiteral("Кол-во"),
                             QStringLiteral("Ед."), QStringLiteral("Цена"), QStringLiteral("Сумма")});
    const auto at = std::find(t.begin(), t.end(), head);
    ASSERT_NE(at, t.end());
    ASSERT_GE(t.end() - at, 7);
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(at[n], row_of(sketch::bill_row(n))) << "line " << n;
    EXPECT_TRUE(doc.text.contains(QStringLiteral("\n1 Свеча зажигания NGK BKR6E-1 2 шт 1 575,00 3 150,00\n")));
}

// Paragraphs lined up at the page's margin above and below the table (the parties, the signatures)
// make no column of their own: the narrow right-aligned row numbers and the articles beside them
// stay two columns.
TEST_F(ReadPdf, ParagraphsAtTheMarginKeepTheTablesFirstColumnsApart) {
    const std::vector<std::pair<double, double>> cols = {{40, 54}, {58, 130}, {136, 330}, {340, 390}, {400, 430}, {440, 490}, {500, 555}};
    const std::vector<bool> right = {true, false, false, true, false, true, true};
    const QStringList names = {QStringLiteral("Втулка стабилизатора"), QStringLiteral("Хомут пыльника ШРУС"),
                               QStringLiteral("Сальник коленвала передний"), QStringLiteral("Болт развальный")};
    const auto line = [&](int n) {
        return QStringList{QString::number(n), QStringLiteral("KR-%1").arg(4410 + n), names[n - 1],
                           QString::number(n + 1), QStringLiteral("шт"), QStringLiteral("%1,00").arg(310 + n),
                           QStringLiteral("%1,00").arg((310 + n) * (n + 1))};
    };
    {
        sketch::Sketch s(path("margin.pdf"));
        const auto put = [&](double y, const QStringList& cells) {
            for (size_t c = 0; c < cols.size(); ++c)
                s.text_in(QRectF(QPointF(cols[c].first, y), QPointF(cols[c].second, y + 14)), cells[qsizetype(c)],
                          (right[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        };
        const QStringList above = {QStringLiteral("Получатель"), QStringLiteral("Банк получателя"), QStringLiteral("Поставщик: ООО «Втулка»"),
                                   QStringLiteral("Покупатель: ИП Орлов"), QStringLiteral("Основание: заказ")};
        for (int k = 0; k < above.size(); ++k) s.text(40, 60 + 14.0 * k, above[k]);
        put(150, {QStringLiteral("№"), QStringLiteral("Артикул"), QStringLiteral("Наименование"), QStringLiteral("Кол-во"), QStringLiteral("Ед."),
                  QStringLiteral("Цена"), QStringLiteral("Сумма")});
        for (int n = 1; n <= 4; ++n) put(150 + 16.0 * n, line(n));
        const QStringList below = {QStringLiteral("Всего наименований 4"), QStringLiteral("Руководитель ______"),
                                   QStringLiteral("Бухгалтер ______"), QStringLiteral("М. П.")};
        for (int k = 0; k < below.size(); ++k) s.text(40, 260 + 14.0 * k, below[k]);
    }
    const DocContent doc = read_in_process(path("margin.pdf"));
    ASSERT_FALSE(doc.tables.empty());
    const Table& t = doc.tables[0];
    for (int n = 1; n <= 4; ++n) EXPECT_NE(std::find(t.begin(), t.end(), row_of(line(n))), t.end()) << "line " << n;
}

// A table without lines whose cells are set in the middle of their rows' height: a long name wraps
// onto two lines with the row's figures between them, a header's name onto two lines beside names
// of one, the header's names centred over numbers set to the right. Each row reads as one, its
// cells whole, and every line of goods is parsed with its unit.
TEST_F(ReadPdf, CellsWrappedInTheMiddleOfTheirRowsReadAsOneRow) {
    const std::vector<std::pair<double, double>> cols = {{40, 60}, {64, 230}, {234, 290}, {294, 330}, {334, 400}, {404, 470}};
    const std::vector<Qt::Alignment> align = {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
    const QStringList head = {QStringLiteral("№"), QStringLiteral("Товар"), QStringLiteral("Кол-во"), QStringLiteral("Ед.\nизм."),
                              QStringLiteral("Цена"), QStringLiteral("Сумма")};
    const std::vector<QStringList> goods = {
        {QStringLiteral("1"), QStringLiteral("Тормозной шланг задний\nправый в оплётке"), QStringLiteral("2"), QStringLiteral("шт"),
         QStringLiteral("940,00"), QStringLiteral("1 880,00")},
        {QStringLiteral("2"), QStringLiteral("Герметик прокладок"), QStringLiteral("3"), QStringLiteral("тюб"), QStringLiteral("315,50"),
         QStringLiteral("946,50")},
        {QStringLiteral("3"), QStringLiteral("Комплект роликов натяжителя\nприводного ремня"), QStringLiteral("1"), QStringLiteral("компл"),
         QStringLiteral("4 270,00"), QStringLiteral("4 270,00")},
        {QStringLiteral("4"), QStringLiteral("Провод высоковольтный"), QStringLiteral("4"), QStringLiteral("шт"), QStringLiteral("612,00"),
         QStringLiteral("2 448,00")},
    };
    {
        sketch::Sketch s(path("wrapped.pdf"));
        s.text(40, 60, QStringLiteral("Товарный чек № 118 от 3 марта 2026 г."));
        s.text(40, 80, QStringLiteral("Продавец: ИП Лаптев Олег Игоревич"));
        const auto put = [&](double y, const QStringList& cells) {
            for (size_t c = 0; c < cols.size(); ++c)
                s.text_in(QRectF(QPointF(cols[c].first, y), QPointF(cols[c].second, y + 26)), cells[qsizetype(c)], align[c] | Qt::AlignVCenter);
        };
        for (size_t c = 0; c < cols.size(); ++c)
            s.text_in(QRectF(QPointF(cols[c].first, 120), QPointF(cols[c].second, 146)), head[qsizetype(c)], Qt::AlignCenter);
        for (size_t n = 0; n < goods.size(); ++n) put(148 + 28.0 * double(n), goods[n]);
        s.text(334, 275, QStringLiteral("Итого: 9 544,50"));
    }
    const DocContent doc = read_in_process(path("wrapped.pdf"));
    ASSERT_FALSE(doc.tables.empty());
    const Table& t = doc.tables[0];
    const auto header = std::find(t.begin(), t.end(), row_of(head));
    ASSERT_NE(header, t.end());
    ASSERT_GE(t.end() - header, 5);
    for (size_t n = 0; n < goods.size(); ++n) EXPECT_EQ(header[std::ptrdiff_t(n) + 1], row_of(goods[n])) << "line " << n + 1;

    const ParsedDoc d = parse_document(path("wrapped.pdf"));
    ASSERT_EQ(d.lines.size(), goods.size());
    EXPECT_EQ(d.lines[0].name, QStringLiteral("Тормозной шланг задний правый в оплётке"));
    EXPECT_EQ(d.lines[2].unit, QStringLiteral("компл"));
    EXPECT_EQ(d.lines[2].qty.to_string(), QStringLiteral("1"));
}

// A form's table ruled between its rows only, the title set close over its first rule: the title
// is no row; the header is one band of two storeys, a group's name («Цена», «Сумма») over roubles
// and kopecks in cells of their own, names over both storeys whole (one centred over values set to
// the right of a wide cell, where the values alone would put a column's edge inside it), the
// columns' numbers a row of their own; a figure whose thousands stand apart stays in its column,
// and a heading alone in its row is one cell across the table.
TEST_F(ReadPdf, TableRuledBetweenRowsReadsItsHeaderAsItsCellsShowIt) {
    const std::vector<double> xs = {40, 60, 230, 320, 370, 392, 450, 472};
    const std::vector<Qt::Alignment> align = {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight,
                                              Qt::AlignRight,   Qt::AlignRight, Qt::AlignRight};
    const std::vector<QStringList> goods = {
        {QStringLiteral("1"), QStringLiteral("Шланг тормозной передний"), QStringLiteral("2"), QStringLiteral("845"), QStringLiteral("50"),
         QStringLiteral("1691"), QStringLiteral("00")},
        {QStringLiteral("2"), QStringLiteral("Подшипник ступицы задней"), QStringLiteral("1"), QStringLiteral("2 480"), QStringLiteral("00"),
         QStringLiteral("2 480"), QStringLiteral("00")},
        {QStringLiteral("3"), QStringLiteral("Прокладка поддона картера"), QStringLiteral("3"), QStringLiteral("312"), QStringLiteral("40"),
         QStringLiteral("937"), QStringLiteral("20")},
        {QStringLiteral("4"), QStringLiteral("Ящик пластиковый"), QStringLiteral("2"), QStringLiteral("150"), QStringLiteral("00"),
         QStringLiteral("300"), QStringLiteral("00")},
    };
    {
        sketch::Sketch s(path("row_rules.pdf"));
        QPainter& p = s.p();
        const auto cell = [&](size_t c, size_t span, double top, double bottom, const QString& text, Qt::Alignment a) {
            s.text_in(QRectF(QPointF(xs[c] + 2, top), QPointF(xs[c + span] - 2, bottom)), text, a | Qt::AlignVCenter);
        };
        s.font(9, true);
        s.text_in(QRectF(QPointF(40, 84), QPointF(472, 98)), QStringLiteral("Накладная № 17 от 3 марта 2026 г."), Qt::AlignCenter);
        s.font(7);
        cell(0, 1, 100, 124, QStringLiteral("№"), Qt::AlignHCenter);
        cell(1, 1, 100, 124, QStringLiteral("Наименование"), Qt::AlignHCenter);
        cell(2, 1, 100, 124, QStringLiteral("Количество (нетто)"), Qt::AlignHCenter);
        cell(3, 2, 100, 112, QStringLiteral("Цена"), Qt::AlignHCenter);
        cell(5, 2, 100, 112, QStringLiteral("Сумма"), Qt::AlignHCenter);
        for (size_t c : {3, 5}) {
            cell(c, 1, 112, 124, QStringLiteral("руб."), Qt::AlignHCenter);
            cell(c + 1, 1, 112, 124, QStringLiteral("коп."), Qt::AlignHCenter);
        }
        for (size_t c = 0; c + 1 < xs.size(); ++c) cell(c, 1, 124, 136, QString::number(c + 1), Qt::AlignHCenter);
        s.font(8);
        double y = 136;
        for (size_t n = 0; n < goods.size(); ++n) {
            if (n == 3) {
                cell(0, 7, y, y + 16, QStringLiteral("Возвратная тара"), Qt::AlignLeft);
                y += 16;
            }
            for (size_t c = 0; c + 1 < xs.size(); ++c) cell(c, 1, y, y + 16, goods[n][qsizetype(c)], align[c]);
            y += 16;
        }
        p.setPen(QPen(Qt::black, 0.5));
        for (double at : {100.0, 136.0, 152.0, 168.0, 184.0, 200.0, 216.0}) p.drawLine(QPointF(40, at), QPointF(472, at));
    }
    const DocContent doc = read_in_process(path("row_rules.pdf"));
    ASSERT_EQ(doc.tables.size(), 1u);
    const Table& t = doc.tables[0];
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[0], row_of({QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Количество (нетто)"), QStringLiteral("Цена"), "",
                            QStringLiteral("Сумма"), ""}));
    EXPECT_EQ(t[1], row_of({"", "", "", QStringLiteral("руб."), QStringLiteral("коп."), QStringLiteral("руб."), QStringLiteral("коп.")}));
    EXPECT_EQ(t[2], row_of({"1", "2", "3", "4", "5", "6", "7"}));
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(t[n + 3], row_of(goods[n])) << "line " << n + 1;
    EXPECT_EQ(t[6], row_of({QStringLiteral("Возвратная тара"), "", "", "", "", "", ""}));
    EXPECT_EQ(t[7], row_of(goods[3]));
}

// A receipt of two lines ruled between its rows: too few for their texts to line up in runs, its
// columns are where both lines and the header leave gaps between their texts.
TEST_F(ReadPdf, TwoLinesRuledBetweenRowsTakeTheirColumnsFromTheirGaps) {
    const std::vector<double> xs = {40, 64, 130, 330, 380, 410, 470, 530};
    const std::vector<Qt::Alignment> align = {Qt::AlignHCenter, Qt::AlignLeft,  Qt::AlignLeft, Qt::AlignRight,
                                              Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
    const QStringList head = {QStringLiteral("Поз."), QStringLiteral("Артикул"), QStringLiteral("Наименование"), QStringLiteral("Кол-во"),
                              QStringLiteral("Ед."), QStringLiteral("Цена"), QStringLiteral("Сумма")};
    const std::vector<QStringList> goods = {
        {QStringLiteral("1"), QStringLiteral("KL-2210"), QStringLiteral("Трос капота с оплёткой"), QStringLiteral("2"), QStringLiteral("шт"),
         QStringLiteral("412,00"), QStringLiteral("824,00")},
        {QStringLiteral("2"), QStringLiteral("8812403"), QStringLiteral("Щётка стеклоочистителя"), QStringLiteral("1,5"), QStringLiteral("компл"),
         QStringLiteral("1 230,00"), QStringLiteral("1 845,00")},
    };
    {
        sketch::Sketch s(path("two_lines.pdf"));
        s.text(40, 70, QStringLiteral("Товарный чек № 52 от 11 марта 2026 г."));
        const auto put = [&](double y, const QStringList& cells, bool header) {
            for (size_t c = 0; c + 1 < xs.size(); ++c)
                s.text_in(QRectF(QPointF(xs[c] + 2, y), QPointF(xs[c + 1] - 2, y + 16)), cells[qsizetype(c)],
                          (header ? Qt::AlignHCenter : align[c]) | Qt::AlignVCenter);
        };
        s.font(8);
        put(100, head, true);
        put(116, goods[0], false);
        put(132, goods[1], false);
        s.p().setPen(QPen(Qt::black, 0.5));
        for (double at : {100.0, 116.0, 132.0, 148.0}) s.p().drawLine(QPointF(40, at), QPointF(530, at));
    }
    const DocContent doc = read_in_process(path("two_lines.pdf"));
    ASSERT_EQ(doc.tables.size(), 1u);
    EXPECT_EQ(doc.tables[0], (Table{row_of(head), row_of(goods[0]), row_of(goods[1])}));
}

// A header over two lines without rules, the money named only on the upper one: a group's name
// centred over its two columns («Цена за ед.» over «без НДС» and «с НДС») is one text, in the
// first of them, and names both.
TEST_F(ReadPdf, AGroupsNameOverTwoUnruledColumnsNamesBoth) {
    const std::vector<std::pair<double, double>> cols = {{40, 56}, {62, 260}, {270, 310}, {320, 380}, {390, 450}, {460, 530}};
    const std::vector<bool> right = {true, false, true, true, true, true};
    const QStringList names = {QStringLiteral("Насос топливный"), QStringLiteral("Датчик ABS задний"), QStringLiteral("Тросик капота")};
    {
        sketch::Sketch s(path("group.pdf"));
        const auto put = [&](double y, const QStringList& cells) {
            for (size_t c = 0; c < cols.size(); ++c)
                s.text_in(QRectF(QPointF(cols[c].first, y), QPointF(cols[c].second, y + 12)), cells[qsizetype(c)],
                          (right[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        };
        s.text(40, 60, QStringLiteral("Поставщик: ООО «Топливо и датчики», ИНН 7701234567"));
        s.text(40, 80, QStringLiteral("Счёт № 88 от 02.03.2025"));
        // the line naming the goods names no money: the group's line over it does
        s.text_in(QRectF(QPointF(320, 110), QPointF(450, 122)), QStringLiteral("Цена за ед."), Qt::AlignHCenter | Qt::AlignVCenter);
        s.text_in(QRectF(QPointF(460, 110), QPointF(530, 122)), QStringLiteral("Сумма"), Qt::AlignRight | Qt::AlignVCenter);
        put(122, {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Кол-во"), QStringLiteral("без НДС"),
                  QStringLiteral("с НДС"), QStringLiteral("с НДС")});
        for (int n = 1; n <= 3; ++n)
            put(122 + 14.0 * n, {QString::number(n), names[n - 1], QString::number(n), QStringLiteral("%1,00").arg(1000 * n),
                                 QStringLiteral("%1,00").arg(1200 * n), QStringLiteral("%1,00").arg(1200 * n * n)});
        s.text(400, 200, QStringLiteral("Итого: 16 800,00"));
    }
    const DocContent doc = read_in_process(path("group.pdf"));
    ASSERT_FALSE(doc.tables.empty());
    const Table& t = doc.tables[0];
    EXPECT_NE(std::find(t.begin(), t.end(), row_of({"", "", "", QStringLiteral("Цена за ед."), "", QStringLiteral("Сумма")})), t.end());
    const ParsedDoc parsed = parse_content(doc, path("group.pdf"));
    ASSERT_EQ(parsed.lines.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(parsed.lines[size_t(n - 1)].price(false), Decimal(1000 * n)) << n;
        EXPECT_EQ(parsed.lines[size_t(n - 1)].price(true), Decimal(1200 * n)) << n;
    }
}

// A header without lines whose names are broken over one to three lines, each set in the middle
// of the header's height, is one row, a name per column. The header's lines, centred over one
// another, make no column of their own.
TEST_F(ReadPdf, AHeaderBrokenOverLinesWithoutRulesIsOneRow) {
    const std::vector<std::pair<double, double>> cols = {{40, 58}, {64, 240}, {246, 286}, {292, 322}, {328, 388}, {394, 454}};
    const std::vector<bool> right = {false, false, true, false, true, true};
    const QStringList head = {QStringLiteral("№\nп/п"), QStringLiteral("Наименование"), QStringLiteral("Коли-\nчество"),
                              QStringLiteral("Ед.\nизм."), QStringLiteral("Цена\nза ед.,\nруб."), QStringLiteral("Сумма,\nруб.")};
    const QStringList names = {QStringLiteral("Ступица задняя в сборе"), QStringLiteral("Термостат с прокладкой"),
                               QStringLiteral("Трос ручного тормоза")};
    {
        {
            sketch::Sketch s(path("broken.pdf"));
            s.text(40, 60, QStringLiteral("Счёт № 512 от 11.03.2026"));
            s.text(40, 80, QStringLiteral("Поставщик: ООО «Привод и ступица», ИНН 7705123456"));
            s.font(7);
            for (size_t c = 0; c < cols.size(); ++c)
                s.text_in(QRectF(QPointF(cols[c].first, 110), QPointF(cols[c].second, 138)), head[qsizetype(c)], Qt::AlignCenter);
            s.font(9);
            for (int n = 1; n <= 3; ++n) {
                const QStringList cells = {QString::number(n), names[n - 1], QString::number(2 * n), QStringLiteral("шт"),
                                           QStringLiteral("%1,00").arg(500 * n), QStringLiteral("%1,00").arg(1000 * n * n)};
                for (size_t c = 0; c < cols.size(); ++c)
                    s.text_in(QRectF(QPointF(cols[c].first, 126 + 13.0 * n), QPointF(cols[c].second, 138 + 13.0 * n)),
                              cells[qsizetype(c)], (right[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            }
            s.text(300, 220, QStringLiteral("Итого: 14 000,00"));
        }
        const DocContent doc = read_in_process(path("broken.pdf"));
        ASSERT_FALSE(doc.tables.empty());
        const Table& t = doc.tables[0];
        EXPECT_NE(std::find(t.begin(), t.end(), row_of(head)), t.end());
        const ParsedDoc parsed = parse_content(doc, path("broken.pdf"));
        ASSERT_EQ(parsed.lines.size(), 3u);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(parsed.lines[size_t(n - 1)].name, names[n - 1]);
            EXPECT_EQ(parsed.lines[size_t(n - 1)].qty, Decimal(2 * n)) << n;
            EXPECT_EQ(parsed.lines[size_t(n - 1)].price(false), Decimal(500 * n)) << n;
        }
    }
}

// Names set to the left of their column without lines stay whole where a header centred over
// the column lines up by chance with the centres of two equal names: that run of centres is the
// names' column seen by another edge, not a column cutting the names.
TEST_F(ReadPdf, NamesCentredAlikeByChanceMakeNoColumnOfTheirOwn) {
    const QString longest = QStringLiteral("Ремкомплект направляющих суппорта");
    const QStringList names = {longest, QStringLiteral("Втулка"), longest, QStringLiteral("Шплинт")};
    {
        sketch::Sketch s(path("centred.pdf"));
        s.text(40, 60, QStringLiteral("Счёт № 77 от 14.04.2026"));
        s.text(40, 80, QStringLiteral("Поставщик: ООО «Суппорт-Сервис», ИНН 7712345678"));
        const double width = QFontMetricsF(s.p().font()).horizontalAdvance(longest);
        const auto cell = [&](double x0, double x1, double y, const QString& text, Qt::Alignment a) {
            s.text_in(QRectF(QPointF(x0, y), QPointF(x1, y + 12)), text, a | Qt::AlignVCenter);
        };
        cell(40, 56, 110, QStringLiteral("№"), Qt::AlignHCenter);
        cell(62, 62 + width, 110, QStringLiteral("Наименование"), Qt::AlignHCenter);
        cell(300, 340, 110, QStringLiteral("Кол-во"), Qt::AlignRight);
        cell(350, 410, 110, QStringLiteral("Цена"), Qt::AlignRight);
        cell(420, 480, 110, QStringLiteral("Сумма"), Qt::AlignRight);
        for (int n = 1; n <= 4; ++n) {
            const double y = 110 + 14.0 * n;
            cell(40, 56, y, QString::number(n), Qt::AlignRight);
            cell(62, 290, y, names[n - 1], Qt::AlignLeft);
            cell(300, 340, y, QString::number(n), Qt::AlignRight);
            cell(350, 410, y, QStringLiteral("%1,00").arg(100 * n), Qt::AlignRight);
            cell(420, 480, y, QStringLiteral("%1,00").arg(100 * n * n), Qt::AlignRight);
        }
        s.text(400, 200, QStringLiteral("Итого: 3 000,00"));
    }
    const ParsedDoc parsed = parse_document(path("centred.pdf"));
    ASSERT_EQ(parsed.lines.size(), 4u);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(parsed.lines[size_t(n - 1)].name, names[n - 1]) << n;
        EXPECT_EQ(parsed.lines[size_t(n - 1)].price(false), Decimal(100 * n)) << n;
    }
}

// A table of two goods rows without lines: its quantities and prices are two values a column, as
// few as the figures of like names, yet the two rows' numbers line up in three columns and more,
// as only the rows of one table do; its articles and names, two texts a column lining up with no
// third, are columns under the header's words standing over them.
TEST_F(ReadPdf, TwoGoodsRowsWithoutLinesReadByTheirNumbersAndTheirHeader) {
    const std::vector<std::pair<double, double>> cols = {{40, 110}, {120, 290}, {300, 340}, {350, 370}, {380, 440}, {450, 510}};
    const QStringList head = {QStringLiteral("Артикул"), QStringLiteral("Наименование"), QStringLiteral("Кол-во"),
                              QStringLiteral("Ед."), QStringLiteral("Цена"), QStringLiteral("Сумма")};
    const QList<QStringList> goods = {{QStringLiteral("TA-3310"), QStringLiteral("Рулевая тяга в сборе"), QStringLiteral("2"),
                                       QStringLiteral("шт"), QStringLiteral("3 150,00"), QStringLiteral("6 300,00")},
                                      {QStringLiteral("PR-0815"), QStringLiteral("Пыльник рулевой рейки"), QStringLiteral("4"),
                                       QStringLiteral("шт"), QStringLiteral("412,50"), QStringLiteral("1 650,00")}};
    {
        sketch::Sketch s(path("two.pdf"));
        s.text(40, 60, QStringLiteral("Товарный чек № 31 от 19.03.2026"));
        s.text(40, 80, QStringLiteral("Продавец: ИП Рябов Пётр Ильич, ИНН 772012345678"));
        const auto put = [&](double y, const QStringList& cells, bool header) {
            for (size_t c = 0; c < cols.size(); ++c)
                s.text_in(QRectF(QPointF(cols[c].first, y), QPointF(cols[c].second, y + 12)), cells[qsizetype(c)],
                          (header || c == 3 ? Qt::AlignHCenter : c < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        };
        put(110, head, true);
        for (qsizetype n = 0; n < goods.size(); ++n) put(124 + 14.0 * double(n), goods[n], false);
        s.text(400, 166, QStringLiteral("Итого: 7 950,00"));
    }
    const ParsedDoc parsed = parse_document(path("two.pdf"));
    ASSERT_EQ(parsed.lines.size(), 2u);
    for (qsizetype n = 0; n < goods.size(); ++n) {
        EXPECT_EQ(parsed.lines[size_t(n)].article, goods[n][0]);
        EXPECT_EQ(parsed.lines[size_t(n)].name, goods[n][1]);
    }
    EXPECT_EQ(parsed.lines[1].qty, Decimal(4));
    EXPECT_EQ(parsed.lines[1].price(false).to_string(), QStringLiteral("412.50"));
}

// A name set on two lines above and below its row's figures, its first line running on past
// where the quantities' column begins, is the name's whole: also where the bill's date, set to
// the right, lines up with the sums far above them (the values begin where a line holds two).
TEST_F(ReadPdf, ANameRunningPastItsCellOverTheRowsFiguresStaysWhole) {
    const std::vector<std::pair<double, double>> cols = {{40, 56}, {62, 250}, {260, 310}, {320, 380}, {390, 450}};
    for (const bool date_over_sums : {false, true}) {
        SCOPED_TRACE(date_over_sums ? "the date over the sums" : "the date at the margin");
        {
            sketch::Sketch s(path("overrun.pdf"));
            const auto put = [&](double y, const QStringList& cells) {
                for (size_t c = 0; c < cols.size(); ++c)
                    s.text_in(QRectF(QPointF(cols[c].first, y), QPointF(cols[c].second, y + 12)), cells[qsizetype(c)],
                              (c == 1 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            };
            s.text(40, 60, QStringLiteral("Поставщик: ООО «Колесо и Ко», ИНН 7707654321"));
            if (date_over_sums)
                s.text_in(QRectF(QPointF(200, 70), QPointF(450, 82)), QStringLiteral("Счёт № 41 от 14.05.2025"),
                          Qt::AlignRight | Qt::AlignVCenter);
            else
                s.text(40, 80, QStringLiteral("Счёт № 41 от 14.05.2025"));
            put(110, {QStringLiteral("№"), QStringLiteral("Товар"), QStringLiteral("Кол-во"), QStringLiteral("Цена"), QStringLiteral("Сумма")});
            s.text(62, 129, QStringLiteral("Колпак колеса декоративный R15 комплект хром"));
            put(131, {QStringLiteral("1"), "", QStringLiteral("4"), QStringLiteral("650,00"), QStringLiteral("2 600,00")});
            s.text(62, 153, QStringLiteral("серебро"));
            put(160, {QStringLiteral("2"), QStringLiteral("Ниппель колёсный"), QStringLiteral("8"), QStringLiteral("45,00"),
                      QStringLiteral("360,00")});
            put(174, {QStringLiteral("3"), QStringLiteral("Груз балансировочный"), QStringLiteral("20"), QStringLiteral("12,50"),
                      QStringLiteral("250,00")});
            s.text(330, 200, QStringLiteral("Итого: 3 210,00"));
        }
        const ParsedDoc d = parse_document(path("overrun.pdf"));
        ASSERT_EQ(d.lines.size(), 3u);
        EXPECT_EQ(d.lines[0].name.toStdString(), "Колпак колеса декоративный R15 комплект хром серебро");
        EXPECT_EQ(d.lines[0].qty.to_string(), QStringLiteral("4"));
        EXPECT_EQ(d.lines[2].qty.to_string(), QStringLiteral("20"));
    }
}

// A date in the title lining up with the quantities above the table does not make the table begin
// at the title: the parties' lines at the page's margin between them are no column, so the row
// numbers set apart from the margin stay a column of their own, never the names' first words; nor
// is the title the articles' text, so a name running on past where the title begins stays whole.
TEST_F(ReadPdf, ATitlesDateOverTheQuantitiesTakesNoPartiesIntoTheTable) {
    for (const bool long_name : {false, true}) {
        SCOPED_TRACE(long_name ? "a name running past the title's start" : "names short of it");
        const std::vector<std::pair<double, double>> cols = {{30, 44}, {52, 280}, {284, 340}, {345, 396}, {400, 434}, {440, 496}, {505, 566}};
        const std::vector<Qt::Alignment> align = {Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter,
                                                  Qt::AlignRight, Qt::AlignRight};
        std::vector<QStringList> goods = {
            {"1", QStringLiteral("Трос капота в оболочке"), QStringLiteral("TK-204"), "2", QStringLiteral("шт"), QStringLiteral("1 215,00"),
             QStringLiteral("2 430,00")},
            {"2", QStringLiteral("Фиксатор резьбы средний, 10 мл"), QStringLiteral("243"), "1", QStringLiteral("шт"), QStringLiteral("688,00"),
             QStringLiteral("688,00")},
            {"3", QStringLiteral("Пружина подвески задняя"), QStringLiteral("SP 3315"), "2", QStringLiteral("шт"), QStringLiteral("3 140,50"),
             QStringLiteral("6 281,00")},
        };
        if (long_name) {
            goods[1][1] = QStringLiteral("Фиксатор резьбы средний синий, 10 ml");
            for (QStringList& line : goods) line[3] += QStringLiteral(",000");
        }
        {
            sketch::Sketch s(path("title.pdf"));
            s.text(28, 36, QStringLiteral("Запчасти у Дома"));
            // the title centred on the page, its date ending where the quantities end
            s.text_in(QRectF(QPointF(100, 40), QPointF(396, 54)), QStringLiteral("Товарный чек № 3190 от 11.02.2026"),
                      Qt::AlignRight | Qt::AlignVCenter);
            s.text(28, 64, QStringLiteral("Кому: ИП Сафонов Глеб Андреевич"));
            const QStringList head = {QStringLiteral("Поз."), QStringLiteral("Наименование"), QStringLiteral("Артикул"), QStringLiteral("Кол-во"),
                                      QStringLiteral("Ед."), QStringLiteral("Цена"), QStringLiteral("Сумма")};
            for (size_t c = 0; c < cols.size(); ++c)
                s.text_in(QRectF(QPointF(c == 0 ? 30 : cols[c].first, 72), QPointF(c == 0 ? 50 : cols[c].second, 84)), head[qsizetype(c)],
                          Qt::AlignCenter);
            for (size_t n = 0; n < goods.size(); ++n)
                for (size_t c = 0; c < cols.size(); ++c)
                    s.text_in(QRectF(QPointF(cols[c].first, 88 + 13.0 * double(n)), QPointF(cols[c].second, 100 + 13.0 * double(n))),
                              goods[n][qsizetype(c)], align[c] | Qt::AlignVCenter);
            s.text(440, 140, QStringLiteral("Всего:"));
            s.text_in(QRectF(QPointF(505, 130), QPointF(566, 142)), QStringLiteral("9 399,00"), Qt::AlignRight | Qt::AlignVCenter);
            s.text(28, 152, QStringLiteral("Без НДС"));
            s.text(28, 164, QStringLiteral("Всего отпущено на сумму: девять тысяч триста девяносто девять рублей ровно"));
            s.text(28, 176, QStringLiteral("Продавец ____________"));
            s.text(28, 188, QStringLiteral("Товар получил ____________"));
        }
        const DocContent doc = read_in_process(path("title.pdf"));
        ASSERT_FALSE(doc.tables.empty());
        const Table& t = doc.tables[0];
        for (const QStringList& line : goods) EXPECT_NE(std::find(t.begin(), t.end(), row_of(line)), t.end()) << line[1].toStdString();
        const ParsedDoc d = parse_content(doc, path("title.pdf"));
        ASSERT_EQ(d.lines.size(), goods.size());
        for (size_t n = 0; n < goods.size(); ++n) EXPECT_EQ(d.lines[n].name, goods[n][1]) << n;
    }
}

// A header's words a word space apart are one phrase where the first stands over no column's
// values: «Цена, руб» centred over prices set to the right of a wide cell names the prices'
// column, not the unit's before it.
TEST_F(ReadPdf, AHeadersPhraseOverValuesSetToTheRightNamesTheirColumn) {
    const std::vector<std::pair<double, double>> cols = {{30, 44}, {50, 250}, {256, 296}, {400, 424}, {434, 496}, {502, 560}};
    const std::vector<Qt::Alignment> align = {Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignRight,
                                              Qt::AlignRight};
    const QStringList head = {QStringLiteral("N"), QStringLiteral("Наименование товара"), QStringLiteral("Кол-во"), QStringLiteral("Ед."),
                              QStringLiteral("Цена, руб"), QStringLiteral("Сумма, руб")};
    const std::vector<QStringList> goods = {
        {"1", QStringLiteral("Шайба медная 14 мм"), "2", QStringLiteral("шт"), QStringLiteral("75,00"), QStringLiteral("150,00")},
        {"2", QStringLiteral("Комплект прокладок поддона"), "1", QStringLiteral("компл"), QStringLiteral("2 043,00"), QStringLiteral("2 043,00")},
        {"3", QStringLiteral("Герметик силиконовый"), "2", QStringLiteral("шт"), QStringLiteral("386,00"), QStringLiteral("772,00")},
    };
    {
        sketch::Sketch s(path("phrase.pdf"));
        s.text(30, 40, QStringLiteral("Товарный чек № 2210 от 04.02.2026"));
        s.text(30, 54, QStringLiteral("Продавец: ИП Кудрин Павел Сергеевич"));
        for (int c = 0; c < head.size(); ++c)
            s.text_in(QRectF(QPointF(cols[size_t(c)].first, 66), QPointF(cols[size_t(c)].second, 78)), head[c], Qt::AlignCenter);
        for (size_t n = 0; n < goods.size(); ++n)
            for (size_t c = 0; c < cols.size(); ++c)
                s.text_in(QRectF(QPointF(cols[c].first, 82 + 13.0 * double(n)), QPointF(cols[c].second, 94 + 13.0 * double(n))),
                          goods[n][qsizetype(c)], align[c] | Qt::AlignVCenter);
        s.text(440, 136, QStringLiteral("Итого: 2 965,00"));
    }
    const DocContent doc = read_in_process(path("phrase.pdf"));
    ASSERT_FALSE(doc.tables.empty());
    const Table& t = doc.tables[0];
    EXPECT_NE(std::find(t.begin(), t.end(), row_of(head)), t.end());
    const ParsedDoc d = parse_content(doc, path("phrase.pdf"));
    ASSERT_EQ(d.lines.size(), goods.size());
    for (size_t n = 0; n < goods.size(); ++n) {
        EXPECT_EQ(d.lines[n].unit, goods[n][3]) << n;
        EXPECT_EQ(d.lines[n].price(true).to_string(), QString(goods[n][4]).remove(u' ').replace(u',', u'.')) << n;
    }
}

// A header without lines whose cells hold one, two and three lines, each set in the middle of the
// header's height, is one row however its lines interleave; the paragraph right above it, lined up
// with its first column, is none of it.
TEST_F(ReadPdf, AHeadersCellsOfSeveralLinesSetInTheMiddleReadAsOneRow) {
    const std::vector<std::pair<double, double>> cols = {{30, 50}, {56, 210}, {216, 262}, {268, 300}, {306, 336}, {342, 410}, {420, 500}};
    const std::vector<Qt::Alignment> align = {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter,
                                              Qt::AlignRight, Qt::AlignRight};
    const QStringList head = {QStringLiteral("№ /\nNo."), QStringLiteral("Наименование /\nDescription"), QStringLiteral("Артикул\n/ Part\nNo."),
                              QStringLiteral("Кол-во /\nQty"), QStringLiteral("Ед. /\nUnit"), QStringLiteral("Цена /\nPrice"),
                              QStringLiteral("Сумма /\nAmount")};
    const std::vector<QStringList> goods = {
        {"1", QStringLiteral("Масло гидравлическое HLP 32"), QStringLiteral("HY-3205"), "4", QStringLiteral("л"), QStringLiteral("492,00"),
         QStringLiteral("1 968,00")},
        {"2", QStringLiteral("Ремкомплект суппорта"), QStringLiteral("RK-7710"), "1", QStringLiteral("компл"),
         QStringLiteral("1 620,00"), QStringLiteral("1 620,00")},
        {"3", QStringLiteral("Датчик уровня топлива"), QStringLiteral("FS-0931"), "2", QStringLiteral("шт"), QStringLiteral("2 646,00"),
         QStringLiteral("5 292,00")},
    };
    {
        sketch::Sketch s(path("storeys.pdf"));
        s.text(30, 40, QStringLiteral("Invoice / Счёт № 77-Е от 14.01.2026"));
        s.text(30, 54, QStringLiteral("Продавец / Seller: ООО «Гидравлика Плюс», ИНН 6671234509"));
        s.text(30, 80, QStringLiteral("Валюта / Currency: RUB"));
        for (int c = 0; c < head.size(); ++c)
            s.text_in(QRectF(QPointF(cols[size_t(c)].first, 84), QPointF(cols[size_t(c)].second, 120)), head[c], Qt::AlignCenter);
        for (size_t n = 0; n < goods.size(); ++n)
            for (size_t c = 0; c < cols.size(); ++c)
                s.text_in(QRectF(QPointF(cols[c].first, 124 + 13.0 * double(n)), QPointF(cols[c].second, 136 + 13.0 * double(n))),
                          goods[n][qsizetype(c)], align[c] | Qt::AlignVCenter);
        s.text(380, 180, QStringLiteral("Итого / Total: 8 880,00"));
    }
    const DocContent doc = read_in_process(path("storeys.pdf"));
    ASSERT_FALSE(doc.tables.empty());
    const Table& t = doc.tables[0];
    EXPECT_NE(std::find(t.begin(), t.end(), row_of(head)), t.end());
    const ParsedDoc d = parse_content(doc, path("storeys.pdf"));
    ASSERT_EQ(d.lines.size(), goods.size());
    for (size_t n = 0; n < goods.size(); ++n) {
        EXPECT_EQ(d.lines[n].article, goods[n][2]) << n;
        EXPECT_EQ(d.lines[n].unit, goods[n][4]) << n;
        EXPECT_EQ(d.lines[n].price(true).to_string(), QString(goods[n][5]).remove(u' ').replace(u',', u'.')) << n;
    }
}

// Figures set further apart than a word space stand in two cells, however much they look like a
// number's thousands: the kopecks of the sums and the country's code after them; a space between
// thousands is a word space.
TEST_F(ReadPdf, FiguresSetApartAreTwoCellsNotOneNumbersThousands) {
    const std::vector<std::pair<double, double>> cols = {{30, 44}, {50, 220}, {226, 256}, {262, 294}, {300, 320}, {325, 360}, {366, 430}};
    const std::vector<Qt::Alignment> align = {Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight,
                                              Qt::AlignLeft, Qt::AlignLeft};
    const std::vector<QStringList> goods = {
        {"1", QStringLiteral("Амортизатор задний"), "2", QStringLiteral("8 617"), "68", "276", QStringLiteral("ГЕРМАНИЯ")},
        {"2", QStringLiteral("Подшипник ступицы"), "1", "2 903", "40", "156", QStringLiteral("КИТАЙ")},
        {"3", QStringLiteral("Пыльник рейки"), "4", "1 366", "00", "392", QStringLiteral("ЯПОНИЯ")},
    };
    {
        sketch::Sketch s(path("apart.pdf"));
        s.text(30, 40, QStringLiteral("Поставщик: ООО «Ступица», ИНН 7802456781"));
        s.text(30, 54, QStringLiteral("Накладная № 95 от 02.02.2026"));
        const QStringList head = {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Кол."), QStringLiteral("руб."),
                                  QStringLiteral("коп."), QStringLiteral("Код"), QStringLiteral("Страна")};
        for (int c = 0; c < head.size(); ++c)
            s.text_in(QRectF(QPointF(cols[size_t(c)].first, 70), QPointF(cols[size_t(c)].second, 82)), head[c],
                      align[size_t(c)] | Qt::AlignVCenter);
        for (size_t n = 0; n < goods.size(); ++n)
            for (size_t c = 0; c < cols.size(); ++c)
                s.text_in(QRectF(QPointF(cols[c].first, 86 + 13.0 * double(n)), QPointF(cols[c].second, 98 + 13.0 * double(n))),
                          goods[n][qsizetype(c)], align[c] | Qt::AlignVCenter);
    }
    const DocContent doc = read_in_process(path("apart.pdf"));
    ASSERT_FALSE(doc.tables.empty());
    const Table& t = doc.tables[0];
    for (const QStringList& line : goods) EXPECT_NE(std::find(t.begin(), t.end(), row_of(line)), t.end()) << line[1].toStdString();
}

// A drawn frame around a note is a ruled box, beside which that page is still read by alignment,
// as the next page, without lines, is.
TEST_F(ReadPdf, RuledBoxesAndAlignedTablesPageByPage) {
    const QString note = QStringLiteral("Внимание! Счёт действителен три банковских дня.");
    {
        sketch::Sketch s(path("mixed.pdf"));
        sketch::draw_bill(s, 60);
        s.p().drawRect(QRectF(36, 320, 400, 30));
        s.text(44, 339, note);
        s.new_page();
        sketch::draw_bill(s, 60);
    }
    const pdf::PdfFile file(path("mixed.pdf"));
    pdf::FinderBudget budget;
    EXPECT_FALSE(file.page(0).aligned_tables(budget).empty());

    // a framed note is a box, not a table: the bill around it is still read by its alignment
    const DocContent doc = read_in_process(path("mixed.pdf"));
    ASSERT_EQ(doc.tables.size(), 3u);
    EXPECT_EQ(doc.tables[0], Table{Row{note}});
    for (size_t t : {1, 2})
        EXPECT_NE(std::find(doc.tables[t].begin(), doc.tables[t].end(), row_of(sketch::bill_row(3))), doc.tables[t].end());
    EXPECT_EQ(std::find(doc.tables[1].begin(), doc.tables[1].end(), Row{note}), doc.tables[1].end());
}

TEST_F(ReadPdf, PageTextsJoinedWithOneLineBreakEmptyPageIncluded) {
    {
        sketch::Sketch s(path("pages.pdf"));
        s.text(40, 60, QStringLiteral("Первая строка"));
        s.text(40, 80, QStringLiteral("вторая   строка"));
        s.new_page();
        s.new_page();
        s.text(40, 60, QStringLiteral("Третья"));
    }
    const DocContent doc = read_in_process(path("pages.pdf"));
    EXPECT_EQ(doc.text, QStringLiteral("Первая строка\nвторая строка\n\nТретья"));
    EXPECT_TRUE(doc.tables.empty());
}

// The title the document information states comes beside the pages: in UTF-16 as office programs
// write Russian, in the PDF's own encoding, trimmed; none when it states none or only a blank one.
TEST_F(ReadPdf, TheTitleTheDocumentInformationStates) {
    const QByteArray page = "BT /F1 12 Tf 72 720 Td (Text) Tj ET";
    QByteArray utf16 = "<FEFF";
    const QString russian = QStringLiteral("Товарная накладная № 5");
    for (const QChar c : russian) utf16 += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    utf16 += ">";
    struct Case {
        const char* name;
        QByteArray info;
        QString title;
    };
    const Case cases[] = {
        {"utf16.pdf", "<< /Title " + utf16 + " >>", russian},
        {"latin.pdf", "<< /Title (  Invoice 12 ) /Author (x) >>", QStringLiteral("Invoice 12")},
        {"blank.pdf", "<< /Title ( ) >>", QString()},
        {"author.pdf", "<< /Author (x) >>", QString()},
        {"long.pdf", "<< /Title (" + QByteArray(MAX_STATED_TITLE + 1, 'a') + ") >>", QString()},
        {"none.pdf", {}, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_in_process(raw_file(c.name, sketch::raw_pdf({{page}}, c.info))).stated_title, c.title) << c.name;
}

// A page shown turned by its /Rotate entry reads as the reader sees it: text drawn along the
// sheet's height, a grid drawn across.
TEST_F(ReadPdf, RotatedPageReadsUpright) {
    QByteArray content = "0.5 w ";
    for (int x : {200, 230, 260}) content += QByteArray::number(x) + " 100 m " + QByteArray::number(x) + " 400 l S ";
    for (int y : {100, 250, 400}) content += "200 " + QByteArray::number(y) + " m 260 " + QByteArray::number(y) + " l S ";
    content += "BT /F1 12 Tf 0 1 -1 0 224 110 Tm (Article) Tj 0 1 -1 0 224 260 Tm (Qty) Tj "
               "0 1 -1 0 254 110 Tm (A-1) Tj 0 1 -1 0 254 260 Tm (5) Tj ET";
    const DocContent doc = read_in_process(raw("turned.pdf", {{content, 90}}));
    EXPECT_EQ(doc.text, QStringLiteral("Article Qty\nA-1 5"));
    ASSERT_EQ(doc.tables.size(), 1u);
    EXPECT_EQ(doc.tables[0], (Table{row_of({QStringLiteral("Article"), QStringLiteral("Qty")}),
                                    row_of({QStringLiteral("A-1"), QStringLiteral("5")})}));
}

// Dashes of a fraction of a point, a hundred thousand of them, join into the lines of a grid.
TEST_F(ReadPdf, HundredThousandDashesJoinIntoOneGrid) {
    const DocContent doc = read_in_process(raw("dashes.pdf", {sketch::dash_grid_page()}));
    ASSERT_EQ(doc.tables.size(), 1u);
    ASSERT_EQ(doc.tables[0].size(), 49u);
    EXPECT_EQ(doc.tables[0][0].size(), 49u);
    EXPECT_EQ(doc.text, QStringLiteral("Grid"));
}

TEST_F(ReadPdf, FiveHundredPages) {
    std::vector<sketch::RawPage> pages;
    for (int i = 1; i <= 500; ++i) pages.push_back({"BT /F1 12 Tf 72 720 Td (Page " + QByteArray::number(i) + ") Tj ET"});
    const DocContent doc = read_in_process(raw("long.pdf", pages));
    const QStringList lines = doc.text.split(u'\n');
    ASSERT_EQ(lines.size(), 500);
    EXPECT_EQ(lines.front(), QStringLiteral("Page 1"));
    EXPECT_EQ(lines.back(), QStringLiteral("Page 500"));
}

// Pages without a text layer are refused after every page was read, ruled empty cells or not.
TEST_F(ReadPdf, NoTextRefused) {
    {
        sketch::Sketch s(path("photo.pdf"));
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::gray);
        s.p().drawImage(QRectF(40, 40, 400, 200), img);
    }
    {
        sketch::Sketch s(path("scan.pdf"));
        std::vector<sketch::GridCell> cells;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) cells.push_back({r, c});
        sketch::draw_cells(s, {40, 100, 160, 220}, {40, 60, 80, 100}, cells);
    }
    EXPECT_EQ(refusal(path("photo.pdf")), kNoText);
    EXPECT_EQ(refusal(path("scan.pdf")), kNoText);
    EXPECT_EQ(refusal(raw("nopages.pdf", {})), kNoText);
    EXPECT_EQ(refusal(raw("spaces.pdf", {{"BT /F1 12 Tf 72 720 Td (   ) Tj 0 -20 Td (  ) Tj ET"}})), kNoText);
}

TEST_F(ReadPdf, BadFilesRefusedThroughTheGeneralSentence) {
    // make_encrypted_pdf.sh beside the file made it; it opens only with a password.
    EXPECT_EQ(refusal(QStringLiteral(MALVEK_FIXTURES_DIR "/encrypted.pdf")),
              kOpenFailed + QStringLiteral("PDF защищён паролем — попросите у поставщика файл без пароля."));
    const QString damaged = kOpenFailed + QStringLiteral("файл повреждён или это не PDF.");
    ASSERT_TRUE(sketch::write_file(path("empty.pdf"), {}));
    EXPECT_EQ(refusal(path("empty.pdf")), damaged);
    ASSERT_TRUE(sketch::write_file(path("junk.pdf"), QByteArray("%PDF-1.4\n") + QByteArray(4000, '\x9c')));
    EXPECT_EQ(refusal(path("junk.pdf")), damaged);
    EXPECT_TRUE(detail_of(path("junk.pdf")).startsWith(QStringLiteral("Poppler could not open the document")));
    EXPECT_EQ(refusal(path("missing.pdf")),
              kOpenFailed + QStringLiteral("такого файла нет — возможно, его переместили или удалили."));
}

// Files that draw far more than they hold end in the readers' refusal, within the budget.
TEST_F(ReadPdf, AmplifyingFilesAreRefused) {
    // fresh fonts with every drawing of a form, or too many forms drawn
    const QString fonts = path("fonts.pdf"), forms = path("forms.pdf");
    ASSERT_TRUE(sketch::write_file(fonts, crafted::form_fan_out(9, 10)));
    ASSERT_TRUE(sketch::write_file(forms, crafted::form_fan_out(9, 10, "100 90 m 110 90 l S")));
    // Three pages each drawing a form that draws another 99 times, as often as one page may: the
    // third is past the document's budget.
    const long long draws = pdf::kPageSteps / pdf::kFormSteps / 100 - 1;
    QByteArray page_content = "BT /F1 12 Tf 72 720 Td (Logo) Tj ET";
    for (long long i = 0; i < draws; ++i) page_content += " /X Do";
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (int p = 0; p < 3; ++p)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> "
                          "/XObject << /X 8 0 R >> >> /Contents 7 0 R >>");
    objects.push_back(sketch::stream_object(page_content));
    QByteArray fan;
    for (int i = 0; i < 99; ++i) fan += "/L Do ";
    objects.push_back(sketch::stream_object(fan, "/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources "
                                                 "<< /XObject << /L 9 0 R >> >>"));
    objects.push_back(sketch::stream_object("100 90 m 110 90 l S", "/Type /XObject /Subtype /Form /BBox [0 0 595 842]"));
    const QString document = path("document.pdf");
    ASSERT_TRUE(sketch::write_file(document, sketch::pdf_of(objects)));
    const pdf::PdfFile counted(document);
    EXPECT_EQ(counted.page(0).text(), QStringLiteral("Logo"));
    EXPECT_EQ(counted.page(1).text(), QStringLiteral("Logo"));
    EXPECT_THROW(counted.page(2), ImportRefusal);

    // more characters on a page than a page holds, more words than a document holds, and words
    // lining up in more columns than the finder compares
    const QString crowded = path("crowded.pdf"), wordy = path("wordy.pdf"), stairs = path("stairs.pdf");
    ASSERT_TRUE(sketch::write_file(crowded, crafted::word_grid(int(std::sqrt(double(pdf::kPageChars) / 2)) + 1, "ab")));
    ASSERT_TRUE(sketch::write_file(wordy, crafted::many_words(int(pdf::kDocumentWords / 1000) + 1, 20)));
    ASSERT_TRUE(sketch::write_file(stairs, crafted::staircase(int(std::sqrt(double(pdf::kFinderSteps))))));
    for (const QString& file : {fonts, forms, document, crowded, wordy, stairs})
        EXPECT_EQ(refusal(file).toStdString(), unreadable_file_text().toStdString()) << file.toStdString();
}

// Forms drawn a few times over, a page of many small words and a document of many words read
// whole: the budgets are far above real documents.
TEST_F(ReadPdf, ManyWordsWithinTheBudgetRead) {
    const DocContent fanned = read_document(raw_file("fanned.pdf", crafted::form_fan_out(3, 10)));
    EXPECT_EQ(fanned.text, QStringLiteral("Fan\nx"));  // a hundred times in one place: kept once

    const DocContent grid = read_document(raw_file("grid.pdf", crafted::word_grid(200)));
    ASSERT_EQ(grid.tables.size(), 1u);
    EXPECT_EQ(grid.tables[0].size(), 200u);
    EXPECT_EQ(grid.tables[0][0], Row(200, QStringLiteral("w")));

    const DocContent words = read_document(raw_file("words.pdf", crafted::many_words(100, 20)));
    EXPECT_EQ(words.text.split(u'\n').size(), 100 * 50);
    EXPECT_EQ(words.text.count(u' '), 100 * 50 * 19);
}

// A page tree that gives none of the pages it promises is a damaged file, not a scan; one that
// gives some of them reads those.
TEST_F(ReadPdf, BrokenPageTreeIsDamagedNotAScan) {
    const QByteArray font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                            "/Contents 5 0 R >>";
    const QByteArray content = sketch::stream_object("BT /F1 12 Tf 72 720 Td (Text) Tj ET");
    struct Case {
        const char* name;
        QByteArray catalog, pages, kid;
    };
    const Case cases[] = {
        {"no root", "<< /Type /Catalog >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", page},
        {"root not a dictionary", "<< /Type /Catalog /Pages 2 0 R >>", "[4 0 R]", page},
        {"no count", "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] >>", page},
        {"count of none over a page", "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 0 >>", page},
        {"a kid that is its own parent", "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>", page},
    };
    for (const Case& c : cases) {
        const QString file = path(QString::fromUtf8(c.name) + ".pdf");
        ASSERT_TRUE(sketch::write_file(file, sketch::pdf_of({c.catalog, c.pages, font, c.kid, content})));
        EXPECT_EQ(refusal(file).toStdString(), (kOpenFailed + QStringLiteral("файл повреждён или это не PDF.")).toStdString())
            << c.name;
    }
    // the same tree whole reads, and one counting two pages more reads the page it gives
    for (const char* count : {"1", "3"}) {
        const QString file = path(QStringLiteral("count%1.pdf").arg(count));
        ASSERT_TRUE(sketch::write_file(file, sketch::pdf_of({"<< /Type /Catalog /Pages 2 0 R >>",
                                                             "<< /Type /Pages /Kids [4 0 R] /Count " + QByteArray(count) + " >>",
                                                             font, page, content})));
        EXPECT_EQ(read_document(file).text, QString(count) == "1" ? QStringLiteral("Text") : QStringLiteral("Text\n\n"));
    }
}

// A CMap that uses itself, or a ring of them, would have Poppler load the font until its stack is
// gone: the file is refused as damaged before any font is loaded. A chain that ends is read.
TEST_F(ReadPdf, CMapsUsingThemselvesAreRefusedBeforeAnyFontLoads) {
    const QString damaged = kOpenFailed + QStringLiteral("файл повреждён или это не PDF.");
    for (int chain : {1, 3, 40}) {
        const QString file = raw_file(QStringLiteral("loop%1.pdf").arg(chain), crafted::cmap_chain(chain));
        EXPECT_EQ(refusal(file).toStdString(), damaged.toStdString()) << chain;
        EXPECT_TRUE(detail_of(file).contains(QStringLiteral("/UseCMap"))) << chain;
    }
    // its glyph maps to no character: read, and refused only for having no text
    EXPECT_EQ(refusal(raw_file(QStringLiteral("chain.pdf"), crafted::cmap_chain(3, false))), kNoText);
}

// A file cut short reads what Poppler can recover, or is refused; it never crashes.
TEST_F(ReadPdf, TruncatedFileGivesResultOrRefusal) {
    sketch::draw_upd(path("whole.pdf"));
    QFile f(path("whole.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    for (double share : {0.1, 0.5, 0.9}) {
        const QString cut = path(QStringLiteral("cut%1.pdf").arg(share));
        ASSERT_TRUE(sketch::write_file(cut, bytes.left(qsizetype(double(bytes.size()) * share))));
        try {
            const DocContent doc = read_in_process(cut);
            EXPECT_FALSE(doc.text.trimmed().isEmpty());
        } catch (const ImportRefusal& e) {
            EXPECT_FALSE(e.text().isEmpty());
        }
    }
}

}  // namespace

// A header without lines over two storeys: a group's name centred over the names of its own
// columns (a «Стоимость, руб.» over «без НДС», «НДС» and «с НДС», its middle over the VAT's), the other
// columns' names set between the storeys, one broken over two lines. The group is one cell over
// its columns, each sub-name in the column it heads.
TEST_F(ReadPdf, AGroupsNameCentredOverItsColumnsWithoutLinesHeadsThemAll) {
    const std::vector<std::pair<double, double>> cols = {{40, 56},   {62, 230},  {236, 270}, {276, 296},
                                                         {302, 352}, {358, 408}, {414, 464}, {470, 510}, {516, 566}};
    const QStringList names = {QStringLiteral("Колодки тормозные задние"), QStringLiteral("Свеча зажигания"),
                               QStringLiteral("Ремень поликлиновый")};
    // wider than the VAT's column, or narrower, its middle over the VAT's name
    for (const QString& group : {QStringLiteral("Стоимость, руб."), QStringLiteral("Сумма")}) {
        SCOPED_TRACE(group.toStdString());
        {
            sketch::Sketch s(path("storeys.pdf"));
            s.text(40, 60, QStringLiteral("Счёт № 214 от 02.04.2026"));
            s.text(40, 80, QStringLiteral("Поставщик: ООО «Тормоз-Центр», ИНН 7714567890"));
            s.font(7);
            const auto head = [&](double x0, double x1, double y, const QString& text) {
                s.text_in(QRectF(QPointF(x0, y), QPointF(x1, y + 9)), text, Qt::AlignCenter);
            };
            head(302, 408, 104, QStringLiteral("Цена, руб."));
            head(414, 566, 104, group);
            const QStringList own = {QStringLiteral("№"), QStringLiteral("Наименование"), QString(), QStringLiteral("Ед.")};
            for (size_t c = 0; c < 4; ++c) head(cols[c].first, cols[c].second, 109, own[qsizetype(c)]);
            // a name broken over two lines, its second beside the sub-names
            s.text_in(QRectF(QPointF(cols[2].first, 106), QPointF(cols[2].second, 121)), QStringLiteral("Количест\nво"), Qt::AlignCenter);
            const QStringList sub = {QStringLiteral("без НДС"), QStringLiteral("с НДС"), QStringLiteral("без НДС"), QStringLiteral("НДС"),
                                     QStringLiteral("с НДС")};
            for (size_t c = 4; c < cols.size(); ++c) head(cols[c].first, cols[c].second, 114, sub[qsizetype(c - 4)]);
            s.font(9);
            for (int n = 1; n <= 3; ++n) {
                const int net = 1000 * n, vat = 200 * n;
                const QStringList cells = {QString::number(n), names[n - 1], QString::number(n), QStringLiteral("шт"),
                                           QStringLiteral("%1,00").arg(net), QStringLiteral("%1,00").arg(net + vat),
                                           QStringLiteral("%1,00").arg(net * n), QStringLiteral("%1,00").arg(vat * n),
                                           QStringLiteral("%1,00").arg((net + vat) * n)};
                for (size_t c = 0; c < cols.size(); ++c)
                    s.text_in(QRectF(QPointF(cols[c].first, 116 + 13.0 * n), QPointF(cols[c].second, 128 + 13.0 * n)),
                              cells[qsizetype(c)], (c == 1 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            }
            s.text(420, 200, QStringLiteral("Итого: 16 800,00"));
        }
        const ParsedDoc parsed = parse_document(path("storeys.pdf"));
        ASSERT_EQ(parsed.lines.size(), 3u);
        for (int n = 1; n <= 3; ++n) {
            const ParsedLine& l = parsed.lines[size_t(n - 1)];
            EXPECT_EQ(l.name, names[n - 1]);
            EXPECT_EQ(l.qty, Decimal(n));
            EXPECT_EQ(l.price_net, Decimal(1000 * n)) << n;
            EXPECT_EQ(l.price_gross, Decimal(1200 * n)) << n;
            EXPECT_EQ(l.sum_net, Decimal(1000 * n * n)) << n;
            EXPECT_EQ(l.sum_gross, Decimal(1200 * n * n)) << n;
        }
    }
}

// Prices a narrow ruled column wrapped, one after its kopecks' dash, one at its thousands space:
// each line reads its price from its own cell, with nothing to doubt.
TEST_F(ReadPdf, PricesWrappedInANarrowColumnReadAsPrinted) {
    const QStringList head = {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Кол-во"),
                              QStringLiteral("Цена"), QStringLiteral("Сумма")};
    const std::vector<QStringList> goods = {
        {"1", QStringLiteral("Бампер передний"), "1", QStringLiteral("9870-\n00"), QStringLiteral("9870-00")},
        {"2", QStringLiteral("Фильтр масляный"), "2", QStringLiteral("1\n450,50"), QStringLiteral("2 901,00")},
    };
    {
        sketch::Sketch s(path("narrow.pdf"));
        s.text(20, 40, QStringLiteral("Накладная № 31 от 05.03.2026"));
        s.text(20, 54, QStringLiteral("Поставщик: ООО «Кузов»"));
        std::vector<sketch::GridCell> cells;
        for (int c = 0; c < head.size(); ++c) cells.push_back({0, c, 1, 1, head[c]});
        for (size_t n = 0; n < goods.size(); ++n)
            for (int c = 0; c < head.size(); ++c) cells.push_back({int(n) + 1, c, 1, 1, goods[n][c]});
        cells.push_back({3, 0, 1, 4, QStringLiteral("Итого")});
        cells.push_back({3, 4, 1, 1, QStringLiteral("12 771,00")});
        s.font(7);
        const std::vector<double> xs = sketch::edges(20, {20, 150, 35, 30, 60});
        for (int c = 0; c < 2; ++c)  // neither price fits its cell on one line
            ASSERT_GT(s.p().fontMetrics().horizontalAdvance(QString(goods[size_t(c)][3]).replace(u'\n', u' ')), 26);
        sketch::draw_cells(s, xs, sketch::edges(70, {14, 22, 22, 14}), cells);
    }
    const ParsedDoc d = parse_document(path("narrow.pdf"));
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0].price_gross, Decimal::parse(QStringLiteral("9870.00")));
    EXPECT_EQ(d.lines[1].price_gross, Decimal::parse(QStringLiteral("1450.50")));
    for (const ParsedLine& l : d.lines) EXPECT_TRUE(l.doubts.isEmpty()) << l.doubts.join(u'|').toStdString();
    EXPECT_TRUE(d.warnings.isEmpty()) << d.warnings.join(u'|').toStdString();
}

// A table ruled by its columns alone, its rows set close in narrow columns: a quantity over the
// next row's is two figures, each its row's, though «2 100» would not fit the cell on one line.
TEST_F(ReadPdf, FiguresOfRowsSetCloseStayTheirRows) {
    const QStringList head = {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Кол."),
                              QStringLiteral("Цена"), QStringLiteral("Сумма")};
    const std::vector<QStringList> goods = {
        {"1", QStringLiteral("Шайба медная"), "2", "15,00", "30,00"},
        {"2", QStringLiteral("Хомут червячный"), "100", "12,00", "1 200,00"},
        {"3", QStringLiteral("Болт М8"), "4", "8,50", "34,00"},
    };
    {
        sketch::Sketch s(path("close.pdf"));
        s.text(20, 40, QStringLiteral("Накладная № 7 от 05.03.2026"));
        s.text(20, 54, QStringLiteral("Поставщик: ООО «Крепёж»"));
        s.font(7);
        const std::vector<double> xs = sketch::edges(20, {16, 150, 16, 40, 50});
        const double top = 70, head_h = 12, row_h = 8.5;
        QPainter& p = s.p();
        p.setPen(QPen(Qt::black, 0.5));
        const double bottom = top + head_h + row_h * double(goods.size()) + 2;
        for (double x : xs) p.drawLine(QPointF(x, top), QPointF(x, bottom));
        for (double y : {top, top + head_h, bottom}) p.drawLine(QPointF(xs.front(), y), QPointF(xs.back(), y));
        for (int c = 0; c < head.size(); ++c)
            s.text_in(QRectF(QPointF(xs[size_t(c)] + 1, top), QPointF(xs[size_t(c) + 1] - 1, top + head_h)), head[c], Qt::AlignCenter);
        for (size_t n = 0; n < goods.size(); ++n)
            for (int c = 0; c < head.size(); ++c) {
                const double y = top + head_h + 1 + row_h * double(n);
                s.text_in(QRectF(QPointF(xs[size_t(c)] + 1, y), QPointF(xs[size_t(c) + 1] - 1, y + row_h)), goods[n][c],
                          (c >= 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            }
        s.font(9);
        s.text(200, bottom + 14, QStringLiteral("Итого: 1 264,00"));
    }
    // the column's one cell holds each row's quantity on a line of its own
    const DocContent doc = read_in_process(path("close.pdf"));
    ASSERT_EQ(doc.tables.size(), 1u);
    ASSERT_EQ(doc.tables[0].size(), 2u);
    EXPECT_EQ(doc.tables[0][1], row_of({"1\n2\n3", QStringLiteral("Шайба медная\nХомут червячный\nБолт М8"), "2\n100\n4",
                                        "15,00\n12,00\n8,50", "30,00\n1 200,00\n34,00"}));
}

// A row the page's foot broke: its name's first lines and its figures at page 1's foot, the cell
// left open, the name's last line alone under page 2's repeated header. The row reads whole; a
// page whose table was closed keeps the next page's row of no figures (a section's heading) apart.
TEST_F(ReadPdf, ARowTheFootOfThePageBrokeReadsWhole) {
    const QStringList head = {QStringLiteral("№"), QStringLiteral("Товар"), QStringLiteral("Кол-во"), QStringLiteral("Цена"),
                              QStringLiteral("Сумма")};
    const std::vector<double> xs = sketch::edges(30, {20, 200, 40, 60, 60});
    const auto draw = [&](const QString& name, bool open) {
        sketch::Sketch s(path(name));
        s.text(30, 40, QStringLiteral("Накладная № 9 от 05.03.2026"));
        s.text(30, 54, QStringLiteral("Поставщик: ООО «Привод»"));
        std::vector<sketch::GridCell> cells;
        for (int c = 0; c < head.size(); ++c) cells.push_back({0, c, 1, 1, head[c]});
        const QStringList first = {"1", QStringLiteral("Фильтр масляный"), "2", "250,00", "500,00"};
        for (int c = 0; c < head.size(); ++c) cells.push_back({1, c, 1, 1, first[c]});
        const std::vector<double> ys = sketch::edges(70, {16, 16});
        sketch::draw_cells(s, xs, ys, cells);
        // the last row of page 1: two name lines and its figures, its bottom left open at the foot
        const double top = ys.back(), foot = 841;
        QPainter& p = s.p();
        p.setPen(QPen(Qt::black, 0.5));
        for (double x : xs) p.drawLine(QPointF(x, top), QPointF(x, open ? foot : top + 30));
        if (!open) p.drawLine(QPointF(xs.front(), top + 30), QPointF(xs.back(), top + 30));
        const QStringList second = {"2", QStringLiteral("Комплект сцепления в сборе\nдля двигателя"), "1", "8 940,00", "8 940,00"};
        for (int c = 0; c < head.size(); ++c)
            s.text_in(QRectF(QPointF(xs[size_t(c)] + 2, top + 1), QPointF(xs[size_t(c) + 1] - 2, top + 29)), second[c]);
        s.new_page();
        cells.clear();
        for (int c = 0; c < head.size(); ++c) cells.push_back({0, c, 1, 1, head[c]});
        const QStringList rest = {"", QStringLiteral("1,6 л 16 клапанов"), "", "", ""};
        const QStringList third = {"3", QStringLiteral("Свеча зажигания"), "4", "450,00", "1 800,00"};
        for (int c = 0; c < head.size(); ++c) cells.push_back({1, c, 1, 1, rest[c]}), cells.push_back({2, c, 1, 1, third[c]});
        sketch::draw_cells(s, xs, sketch::edges(40, {16, 16, 16}), cells);
        s.text(300, 100, QStringLiteral("Итого: 11 240,00"));
    };
    draw(QStringLiteral("open.pdf"), true);
    draw(QStringLiteral("closed.pdf"), false);
    const DocContent open = read_in_process(path("open.pdf"));
    ASSERT_EQ(open.tables.size(), 2u);
    EXPECT_EQ(open.tables[0].back(), row_of({"2", QStringLiteral("Комплект сцепления в сборе\nдля двигателя\n1,6 л 16 клапанов"),
                                             "1", QStringLiteral("8 940,00"), QStringLiteral("8 940,00")}));
    EXPECT_EQ(open.tables[1][1], row_of({"", "", "", "", ""}));
    const ParsedDoc d = parse_document(path("open.pdf"));
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(d.lines[1].name, QStringLiteral("Комплект сцепления в сборе для двигателя 1,6 л 16 клапанов"));

    const DocContent closed = read_in_process(path("closed.pdf"));
    ASSERT_EQ(closed.tables.size(), 2u);
    EXPECT_EQ(closed.tables[1][1], row_of({"", QStringLiteral("1,6 л 16 клапанов"), "", "", ""}));
}

// Old prices struck through above the prices paid: the cells hold what is paid, the page's text all
// it prints; an underline, a rule between rows and a line through part of a word strike nothing.
TEST_F(ReadPdf, WordsStruckThroughAreNoCellsText) {
    const QStringList head = {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Кол-во"), QStringLiteral("Цена"),
                              QStringLiteral("Сумма")};
    const std::vector<double> xs = sketch::edges(30, {20, 200, 40, 60, 60});
    const std::vector<double> ys = sketch::edges(70, {16, 30, 30, 16});
    {
        sketch::Sketch s(path("struck.pdf"));
        s.text(30, 40, QStringLiteral("Заказ № 55 от 05.03.2026"));
        s.text(30, 54, QStringLiteral("Продавец: ООО «Витрина»"));
        std::vector<sketch::GridCell> cells;
        for (int c = 0; c < head.size(); ++c) cells.push_back({0, c, 1, 1, head[c]});
        const std::vector<QStringList> goods = {{"1", QStringLiteral("Щётка стеклоочистителя"), "2", "", QStringLiteral("1 380,00")},
                                                {"2", QStringLiteral("Лампа H7"), "1", QStringLiteral("450,00"), QStringLiteral("450,00")}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < head.size(); ++c) cells.push_back({r + 1, c, 1, 1, goods[size_t(r)][c]});
        cells.push_back({3, 0, 1, 4, QStringLiteral("Итого")});
        cells.push_back({3, 4, 1, 1, QStringLiteral("1 830,00")});
        sketch::draw_cells(s, xs, ys, cells);
        QPainter& p = s.p();
        const QFontMetricsF m(p.font());
        // the old price over the new one in the first row's price cell, a line through its middle
        const QString old_price = QStringLiteral("890,00"), price = QStringLiteral("690,00");
        const double x = xs[3] + 4, base = ys[1] + 12;
        s.text(x, base, old_price);
        s.text(x, base + 12, price);
        p.setPen(QPen(Qt::black, 0.6));
        const double middle = base - m.xHeight() / 2;
        p.drawLine(QPointF(x - 1, middle), QPointF(x + m.horizontalAdvance(old_price) + 1, middle));
        // an underline under the name, and a line through the first half of «Лампа» only
        const double name_base = ys[1] + 19;
        p.drawLine(QPointF(xs[1] + 2, name_base + 2), QPointF(xs[1] + 2 + m.horizontalAdvance(QStringLiteral("Щётка")), name_base + 2));
        const double lamp = ys[2] + 19 - m.xHeight() / 2;
        p.drawLine(QPointF(xs[1] + 2, lamp), QPointF(xs[1] + 2 + m.horizontalAdvance(QStringLiteral("Ла")), lamp));
    }
    const DocContent doc = read_in_process(path("struck.pdf"));
    ASSERT_EQ(doc.tables.size(), 1u);
    ASSERT_EQ(doc.tables[0].size(), 4u);
    EXPECT_EQ(doc.tables[0][1][3], QStringLiteral("690,00"));
    EXPECT_EQ(doc.tables[0][2][1], QStringLiteral("Лампа H7"));
    EXPECT_TRUE(doc.text.contains(QStringLiteral("890,00")));
    const ParsedDoc d = parse_document(path("struck.pdf"));
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0].name, QStringLiteral("Щётка стеклоочистителя"));
    EXPECT_EQ(d.lines[0].price_gross, Decimal::parse(QStringLiteral("690.00")));
}
