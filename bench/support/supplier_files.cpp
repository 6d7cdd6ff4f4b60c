/*
 * Makes one invented transfer document in two forms, as the tables and text a reader would return
 * and as a workbook, plus a goods list in PDF. Both forms take their header, text and rows from
 * the same constants and upd_goods_row, so they agree cell for cell. The two file makers go
 * through made_once, which keeps their results in one temporary folder and hands back a path.
 */
#include "support/supplier_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <map>

#include "../tests/support/pdf_sketch.h"
#include "app/documents/xlsx.h"

namespace malvek::bench {

namespace {

QString files_dir() {
    // Created by the first call and deleted with its contents when the program ends, so a path
    // from here must not outlive the run.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/supplier_files-XXXXXX"));
    return dir.path();
}

// One letter only, so col must be 0 to 25: 0 gives A, and 9, the last header column, gives J.
QString column_letter(int col) { return QString(QChar(u'A' + col)); }

// The file made by `make` at `name`, made once.
template <typename Make>
QString made_once(const QString& name, Make make) {
    // The name is the only key, so it must carry whatever shapes the file, as the row count does
    // in "upd-100.xlsx". Each caller's lambda type has a map of its own.
    static std::map<QString, QString> made;
    auto it = made.find(name);
    if (it == made.end()) {
        const QString path = files_dir() + u'/' + name;
        make(path);
        // Noted only after make returns: when it throws, the next call tries again.
        it = made.emplace(name, path).first;
    }
    return it->second;
}

}  // namespace

const QStringList UPD_HEADER = {
    "№ п/п", "Код товара/ работ, услуг", "Наименование товара (описание выполненных работ, оказанных услуг)",
    "Единица измерения", "Количество (объем)", "Цена (тариф) за единицу измерения",
    "Стоимость товаров (работ, услуг) без налога - всего", "Налоговая ставка", "Сумма налога, предъявляемая покупателю",
    "Стоимость товаров (работ, услуг) с налогом - всего"};

const QString UPD_TEXT = QStringLiteral(
    "Универсальный передаточный документ\nСчет-фактура № 123 от 05.03.2024\nПродавец: ООО «Альфа»\n"
    "Покупатель: ООО «Бета»\nИтого: 1 200,00\nВ том числе НДС: 200,00");

QStringList upd_goods_row(int i) {
    // Row 4 has quantity 5 and price 104: 520 without tax, 104 tax, 624 with it. Whole-number
    // division drops kopecks, yet the last column stays the sum of the other two: row 1 gives 202,
    // 40 and 242.
    const int qty = i % 7 + 1;
    const int price = 100 + i % 900;
    return {QString::number(i + 1),
            QStringLiteral("A%1").arg(10000 + i),
            QStringLiteral("XYZ, AB-%1 Фильтр масляный номер %1").arg(i),
            QStringLiteral("шт"),
            QString::number(qty),
            QStringLiteral("%1,00").arg(price),
            QStringLiteral("%1,00").arg(price * qty),
            QStringLiteral("20%"),
            QStringLiteral("%1,00").arg(price * qty / 5),
            QStringLiteral("%1,00").arg(price * qty * 6 / 5)};
}

DocContent upd_content(int rows) {
    DocContent c;
    c.text = UPD_TEXT;
    Table t;
    t.push_back(Row(UPD_HEADER.begin(), UPD_HEADER.end()));
    for (int i = 0; i < rows; ++i) {
        const QStringList r = upd_goods_row(i);
        t.push_back(Row(r.begin(), r.end()));
    }
    c.tables.push_back(std::move(t));
    return c;
}

QString upd_xlsx(int rows) {
    return made_once(QStringLiteral("upd-%1.xlsx").arg(rows), [rows](const QString& path) {
        xlsx::Workbook wb;
        xlsx::Sheet& s = wb.add_sheet(QStringLiteral("Товары"));
        // Sheet rows count from 1: the six text lines take rows 1 to 6, the header row 7 and the
        // goods start at row 8.
        int r = 1;
        for (const QString& l : UPD_TEXT.split(u'\n')) s.cell(QStringLiteral("A%1").arg(r++), l);
        for (int c = 0; c < UPD_HEADER.size(); ++c) s.cell(column_letter(c) + QString::number(r), UPD_HEADER[c]);
        ++r;
        for (int i = 0; i < rows; ++i, ++r) {
            const QStringList g = upd_goods_row(i);
            for (int c = 0; c < g.size(); ++c) s.cell(column_letter(c) + QString::number(r), g[c]);
        }
        wb.save(path);
    });
}

QString goods_list_pdf(int pages) {
    return made_once(QStringLiteral("list-%1.pdf").arg(pages),
                     [pages](const QString& path) { sketch::draw_goods_list(path, 30 * pages, 30); });
}

}  // namespace malvek::bench
