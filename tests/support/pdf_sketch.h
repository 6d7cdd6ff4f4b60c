#pragma once

// Supplier-like PDF files for the reader's tests and benchmark: drawn with Qt's PDF writer at
// 72 dpi, so painter units are the page's points, or written by hand where Qt cannot make the
// shape (no pages, a page turned by its /Rotate entry, bare line segments).

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

#include <memory>
#include <numeric>
#include <vector>

namespace sketch {

// A PDF being drawn; the file is complete when the object goes or finish() is called.
class Sketch {
public:
    explicit Sketch(const QString& path, bool landscape = false) : writer_(path) {
        writer_.setResolution(72);
        writer_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                          landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
        painter_ = std::make_unique<QPainter>(&writer_);
        font(9);
    }
    ~Sketch() { finish(); }

    QPainter& p() { return *painter_; }
    void font(double size, bool bold = false) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(size);
        f.setBold(bold);
        painter_->setFont(f);
    }
    // Text with its baseline at y, starting at x.
    void text(double x, double y, const QString& s) { painter_->drawText(QPointF(x, y), s); }
    // Text inside a box; "\n" breaks lines.
    void text_in(const QRectF& r, const QString& s, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
        painter_->drawText(r, int(a), s);
    }
    void new_page() { writer_.newPage(); }
    void finish() {
        if (painter_) painter_->end();
        painter_.reset();
    }

private:
    QPdfWriter writer_;
    std::unique_ptr<QPainter> painter_;
};

// How a grid's borders are drawn: stroked lines, or thin filled bars as some programs do.
enum class Rule { Lines, Bars };

struct GridCell {
    int row = 0;
    int col = 0;
    int rows = 1;
    int cols = 1;
    QString text{};
};

// Each cell drawn as its own bordered box with its text, as accounting programs draw tables;
// `xs` and `ys` are the edges of the grid's columns and rows.
inline void draw_cells(Sketch& s, const std::vector<double>& xs, const std::vector<double>& ys,
                       const std::vector<GridCell>& cells, Rule rule = Rule::Lines) {
    QPainter& p = s.p();
    p.setPen(QPen(Qt::black, 0.5));
    for (const GridCell& c : cells) {
        const QRectF r(QPointF(xs[size_t(c.col)], ys[size_t(c.row)]),
                       QPointF(xs[size_t(c.col + c.cols)], ys[size_t(c.row + c.rows)]));
        if (rule == Rule::Lines) {
            p.drawRect(r);
        } else {
            const double t = 0.6;
            p.fillRect(QRectF(r.left(), r.top() - t / 2, r.width(), t), Qt::black);
            p.fillRect(QRectF(r.left(), r.bottom() - t / 2, r.width(), t), Qt::black);
            p.fillRect(QRectF(r.left() - t / 2, r.top(), t, r.height()), Qt::black);
            p.fillRect(QRectF(r.right() - t / 2, r.top(), t, r.height()), Qt::black);
        }
        s.text_in(r.adjusted(2, 1, -2, -1), c.text);
    }
}

inline std::vector<double> edges(double start, const std::vector<double>& sizes) {
    std::vector<double> out{start};
    for (double w : sizes) out.push_back(out.back() + w);
    return out;
}

// Money as the documents print it: "1 250,00".
inline QString rub(long long kopecks) {
    QString whole = QString::number(kopecks / 100);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u' ');
    return whole + u',' + QStringLiteral("%1").arg(kopecks % 100, 2, 10, QLatin1Char('0'));
}

// ---- A universal transfer document: 15 columns, a two-storey header, merged cells.

inline const std::vector<double> kUpdWidths = {22, 50, 150, 30, 40, 45, 55, 60, 45, 35, 55, 60, 35, 55, 65};

// The header's cells as drawn: most span both storeys, two groups split into two columns.
inline std::vector<GridCell> upd_header() {
    std::vector<GridCell> h;
    const QStringList tall = {
        QStringLiteral("№\nп/п"), QStringLiteral("Код товара/\nработ, услуг"),
        QStringLiteral("Наименование товара\n(описание выполненных\nработ, оказанных услуг)")};
    for (int c = 0; c < 3; ++c) h.push_back({0, c, 2, 1, tall[c]});
    h.push_back({0, 3, 1, 2, QStringLiteral("Единица измерения")});
    const QStringList middle = {QStringLiteral("Количество\n(объём)"),
                                QStringLiteral("Цена (тариф)\nза единицу\nизмерения"),
                                QStringLiteral("Стоимость\nтоваров без\nналога — всего"),
                                QStringLiteral("В том числе\nсумма акциза"),
                                QStringLiteral("Налоговая\nставка"),
                                QStringLiteral("Сумма налога,\nпредъявляемая\nпокупателю"),
                                QStringLiteral("Стоимость\nтоваров с\nналогом — всего")};
    for (int i = 0; i < 7; ++i) h.push_back({0, 5 + i, 2, 1, middle[i]});
    h.push_back({0, 12, 1, 2, QStringLiteral("Страна происхождения")});
    h.push_back({0, 14, 2, 1, QStringLiteral("Регистрационный\nномер таможенной\nдекларации")});
    h.push_back({1, 3, 1, 1, QStringLiteral("код")});
    h.push_back({1, 4, 1, 1, QStringLiteral("условное\nобозначение")});
    h.push_back({1, 12, 1, 1, QStringLiteral("цифровой\nкод")});
    h.push_back({1, 13, 1, 1, QStringLiteral("краткое\nнаименование")});
    return h;
}

struct UpdLine {
    long long qty = 0;
    long long price = 0;  // kopecks, without VAT
    long long net() const { return qty * price; }
    long long vat() const { return net() / 5; }
};

inline UpdLine upd_line(int n) { return {n % 5 + 1, 10000LL * n + 5050}; }

// The cell texts of goods line n (from 1), as drawn.
inline QStringList upd_row(int n) {
    const UpdLine l = upd_line(n);
    return {QString::number(n), QStringLiteral("A%1").arg(1000 + n),
            QStringLiteral("Фильтр масляный\nMANN W 712/%1").arg(n), QStringLiteral("796"), QStringLiteral("шт"),
            QString::number(l.qty), rub(l.price), rub(l.net()), QStringLiteral("без акциза"), QStringLiteral("20%"),
            rub(l.vat()), rub(l.net() + l.vat()), QStringLiteral("276"), QStringLiteral("ГЕРМАНИЯ"),
            QStringLiteral("10130010/140324/%1").arg(n, 4, 10, QLatin1Char('0'))};
}

// Draws one page's part of the goods table: the header on the first page, the lines, and the
// totals row (merged across the first seven columns) on the last.
inline void draw_upd_table(Sketch& s, int first, int last, bool header, bool totals, int lines_in_doc,
                           Rule rule = Rule::Lines) {
    const std::vector<double> xs = edges(20, kUpdWidths);
    std::vector<double> heights;
    std::vector<GridCell> cells;
    if (header) {
        cells = upd_header();
        heights = {34, 20};
    }
    for (int n = first; n <= last; ++n) {
        const QStringList row = upd_row(n);
        for (int c = 0; c < 15; ++c) cells.push_back({int(heights.size()), c, 1, 1, row[c]});
        heights.push_back(22);
    }
    if (totals) {
        long long net = 0, vat = 0;
        for (int n = 1; n <= lines_in_doc; ++n) net += upd_line(n).net(), vat += upd_line(n).vat();
        const int r = int(heights.size());
        cells.push_back({r, 0, 1, 7, QStringLiteral("Всего к оплате")});
        cells.push_back({r, 7, 1, 1, rub(net)});
        cells.push_back({r, 8, 1, 2, QStringLiteral("X")});
        cells.push_back({r, 10, 1, 1, rub(vat)});
        cells.push_back({r, 11, 1, 1, rub(net + vat)});
        cells.push_back({r, 12, 1, 3, QString()});
        heights.push_back(16);
    }
    s.font(6);
    draw_cells(s, xs, edges(header ? 110 : 40, heights), cells, rule);
}

// A two-page transfer document: title and parties above, lines 1..12 on the first page, the
// rest and the totals on the second.
inline void draw_upd(const QString& path, int lines = 20, Rule rule = Rule::Lines) {
    Sketch s(path, true);
    s.font(11, true);
    s.text(20, 40, QStringLiteral("Счёт-фактура № 118 от 14 марта 2024 г."));
    s.font(8);
    s.text(20, 60, QStringLiteral("Продавец: ООО «Автодеталь-Снаб»"));
    s.text(20, 74, QStringLiteral("ИНН/КПП продавца: 7701234567/770101001"));
    s.text(20, 88, QStringLiteral("Покупатель: ИП Соколов Андрей Петрович"));
    draw_upd_table(s, 1, std::min(12, lines), true, lines <= 12, lines, rule);
    if (lines > 12) {
        s.new_page();
        draw_upd_table(s, 13, lines, false, true, lines, rule);
        s.font(8);
        s.text(20, 570, QStringLiteral("Руководитель организации ____________ Главный бухгалтер ____________"));
    }
}

// ---- A bill whose goods table has no lines: its columns are only aligned text.

inline QStringList bill_row(int n) {
    const long long price = 150000LL * n + 7500;
    return {QString::number(n), QStringLiteral("Свеча зажигания NGK BKR6E-%1").arg(n), QString::number(n * 2),
            QStringLiteral("шт"), rub(price), rub(price * n * 2)};
}

// The bill's title and parties, then its table from `top` on: number and name left-aligned,
// quantity, price and sum right-aligned, the unit left-aligned.
inline void draw_bill(Sketch& s, double top, int rows = 6) {
    s.font(12, true);
    s.text(40, top, QStringLiteral("Счёт на оплату № 15 от 12 марта 2024 г."));
    s.font(9);
    s.text(40, top + 22, QStringLiteral("Поставщик: ООО «Свечи и фильтры», ИНН 7812345678"));
    s.text(40, top + 36, QStringLiteral("Покупатель: ИП Соколов А. П."));
    const QStringList head = {QStringLiteral("№"),   QStringLiteral("Товары (работы, услуги)"),
                              QStringLiteral("Кол-во"), QStringLiteral("Ед."),
                              QStringLiteral("Цена"), QStringLiteral("Сумма")};
    // Left and right ends of each column; numbers stand to the right.
    const std::vector<std::pair<double, double>> cols = {{40, 60}, {70, 330}, {340, 390}, {400, 430}, {440, 490}, {500, 555}};
    const std::vector<bool> right = {false, false, true, false, true, true};
    auto put_row = [&](double y, const QStringList& cells) {
        for (size_t c = 0; c < cols.size(); ++c)
            s.text_in(QRectF(QPointF(cols[c].first, y), QPointF(cols[c].second, y + 14)), cells[qsizetype(c)],
                      (right[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    };
    s.font(9, true);
    put_row(top + 60, head);
    s.font(9);
    long long total = 0;
    for (int n = 1; n <= rows; ++n) {
        put_row(top + 60 + 18.0 * n, bill_row(n));
        total += (150000LL * n + 7500) * n * 2;
    }
    s.font(9, true);
    s.text(380, top + 60 + 18.0 * (rows + 2), QStringLiteral("Итого: ") + rub(total));
}

// ---- A long goods list: a ruled table of eight columns, rows_per_page lines on each page.

inline QStringList list_row(int n) {
    return {QString::number(n), QStringLiteral("%1-%2").arg(90915).arg(10000 + n),
            QStringLiteral("Колодки тормозные передние, комплект %1").arg(n), QStringLiteral("TOYOTA"),
            QStringLiteral("шт"), QString::number(n % 7 + 1), rub(12000LL * n + 99), rub((12000LL * n + 99) * (n % 7 + 1))};
}

inline void draw_goods_list(const QString& path, int rows, int rows_per_page) {
    Sketch s(path);
    const std::vector<double> xs = edges(20, {25, 70, 220, 60, 25, 35, 60, 60});
    const QStringList head = {QStringLiteral("№"),  QStringLiteral("Артикул"), QStringLiteral("Товар"),
                              QStringLiteral("Бренд"), QStringLiteral("Ед."), QStringLiteral("Кол-во"),
                              QStringLiteral("Цена"), QStringLiteral("Сумма")};
    for (int first = 1; first <= rows; first += rows_per_page) {
        if (first > 1) s.new_page();
        s.font(9, true);
        s.text(20, 40, QStringLiteral("Расходная накладная № 77 от 02.04.2024, лист %1").arg(first / rows_per_page + 1));
        std::vector<GridCell> cells;
        for (int c = 0; c < 8; ++c) cells.push_back({0, c, 1, 1, head[c]});
        const int last = std::min(rows, first + rows_per_page - 1);
        for (int n = first; n <= last; ++n) {
            const QStringList r = list_row(n);
            for (int c = 0; c < 8; ++c) cells.push_back({n - first + 1, c, 1, 1, r[c]});
        }
        s.font(7);
        draw_cells(s, xs, edges(60, std::vector<double>(size_t(last - first + 2), 16)), cells);
    }
}

// ---- PDF files written by hand.

struct RawPage {
    QByteArray content{};  // the page's content stream; font /F1 is Helvetica
    int rotate = 0;
    double width = 595;
    double height = 842;
};

// A complete PDF of the given objects, object n + 1 at index n (the first is the catalogue), with
// a correct cross-reference table; `trailer` holds further entries of the trailer.
inline QByteArray pdf_of(const std::vector<QByteArray>& objects, const QByteArray& trailer = {}) {
    QByteArray out = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += QByteArray::number(int(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(int(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(int(objects.size() + 1)) + " /Root 1 0 R " + trailer + " >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A stream object of that content, its dictionary's other entries given.
inline QByteArray stream_object(const QByteArray& content, const QByteArray& entries = {}) {
    return "<< " + entries + " /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
}

// A complete PDF with the given pages (none is allowed); `info`, when given, is the dictionary of
// its document information.
inline QByteArray raw_pdf(const std::vector<RawPage>& pages, const QByteArray& info = {}) {
    std::vector<QByteArray> objects;  // object n + 1 at index n
    QByteArray kids;
    for (size_t i = 0; i < pages.size(); ++i) kids += QByteArray::number(int(4 + 2 * i)) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(int(pages.size())) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const RawPage& pg = pages[i];
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(pg.width) + ' ' +
                          QByteArray::number(pg.height) + "] /Rotate " + QByteArray::number(pg.rotate) +
                          " /Resources << /Font << /F1 3 0 R >> >> /Contents " + QByteArray::number(int(5 + 2 * i)) +
                          " 0 R >>");
        objects.push_back(stream_object(pg.content));
    }
    if (info.isEmpty()) return pdf_of(objects);
    objects.push_back(info);
    return pdf_of(objects, "/Info " + QByteArray::number(int(objects.size())) + " 0 R");
}

// A page ruled by dashes only: 50 horizontal and 50 vertical lines, each drawn as 1000 strokes
// of under half a point, a hundred thousand in all; a word stands above the grid.
inline RawPage dash_grid_page() {
    QByteArray content = "0.3 w ";
    for (int i = 0; i < 50; ++i) {
        const double y = 100 + 12 * i, x = 50 + 10 * i;
        for (int k = 0; k < 1000; ++k) {
            const double hx = 50 + 0.49 * k, vy = 100 + 0.588 * k;
            content += QByteArray::number(hx, 'f', 2) + ' ' + QByteArray::number(y) + " m " +
                       QByteArray::number(hx + 0.4, 'f', 2) + ' ' + QByteArray::number(y) + " l S ";
            content += QByteArray::number(x) + ' ' + QByteArray::number(vy, 'f', 3) + " m " + QByteArray::number(x) +
                       ' ' + QByteArray::number(vy + 0.45, 'f', 3) + " l S ";
        }
    }
    content += "BT /F1 10 Tf 52 92 Td (Grid) Tj ET";
    return {content};
}

inline bool write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace sketch
