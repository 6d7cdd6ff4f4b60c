/*
 * Builds the work order as a one-sheet workbook and saves it. The first three rows, for the
 * header, logo and title, have fixed addresses; from row 4 on, the sheet's row member is a shared
 * cursor that label_row and table write at and leave on the next free row. The blocks therefore
 * appear in the order of the calls in build_workbook, and a new one can be put between them
 * without renumbering. Amounts are written as finished values taken from the order, not as
 * formulas.
 */
#include "app/documents/order_xlsx.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

#include "app/documents/documents.h"
#include "app/model/models.h"
#include "app/base/money.h"
#include "app/documents/output_file.h"
#include "app/model/paths.h"
#include "app/base/text.h"

namespace malvek {

using xlsx::HAlign;
using xlsx::Sheet;
using xlsx::VAlign;
using xlsx::Value;

namespace order_sheet {

namespace {

QString at(char col, int row) { return QChar(col) + QString::number(row); }
// A range within one row: span('A', 'F', 4) gives "A4:F4".
QString span(char a, char b, int row) { return at(a, row) + u':' + at(b, row); }

}  // namespace

// Writes one caption and value pair at the cursor and moves it down a row. Text is passed raw, as
// a cell needs no HTML escaping.
void label_row(Sheet& s, const QString& label, const QString& value) {
    const int r = s.row;
    // The border goes to the merge as well as to the cell, since the cells covered by a merged
    // range keep edges of their own.
    s.merge(span('A', 'B', r), BOX);
    s.cell(at('A', r), label, {.bold = true, .fill = FILL_LABEL, .border = BOX});
    s.merge(span('C', 'F', r), BOX);
    s.cell(at('C', r), value, {.border = BOX, .h = HAlign::Left, .wrap = true});
    // Spreadsheet programs do not fit a row's height to wrapped text in merged cells, so it is
    // worked out here: three lines need 14.5 * 3 + 4 = 47.5. The call names no row, so it has to
    // come before the cursor moves.
    s.height(std::max(ROW_H, 14.5 * xlsx::lines_needed(value, 80) + 4));
    ++s.row;
}

// Writes a title row, a header row and one row for each line, leaving the cursor just below the
// last. Columns A to F match the six headers.
void table(Sheet& s, const QString& title, const QStringList& headers, const std::vector<TableLine>& rows) {
    s.merge(span('A', 'F', s.row));
    s.cell(at('A', s.row), title, {.bold = true, .size = 11, .v = VAlign::Bottom});
    s.height(24);
    ++s.row;
    for (int i = 0; i < 6; ++i)
        s.cell(at(char('A' + i), s.row), headers.value(i),
               {.bold = true, .size = 9, .fill = FILL_HEAD, .border = BOX, .h = HAlign::Center, .wrap = true});
    s.height(27.75);
    ++s.row;
    const std::vector<TableLine> one_empty{TableLine{}};
    const std::vector<TableLine>& lines = rows.empty() ? one_empty : rows;
    int i = 0;
    for (const TableLine& line : lines) {
        ++i;
        const int r = s.row;
        // A line without a name shows no number but is still counted: if the second of three has
        // none, the column reads 1, blank, 3.
        s.cell(at('A', r), line.name.isEmpty() ? Value() : Value(i), {.size = 9, .color = QStringLiteral("FF595959"), .border = BOX, .h = HAlign::Center});
        s.cell(at('B', r), line.name, {.border = BOX, .wrap = true});
        s.cell(at('C', r), line.extra, {.size = 9, .border = BOX, .wrap = true});
        s.cell(at('D', r), line.qty, {.border = BOX, .h = HAlign::Center});
        // An absent price leaves the cell empty rather than showing 0; the zero serves only to
        // pick a number format. The total below works the same way.
        s.cell(at('E', r), line.price ? Value(*line.price) : Value(),
               {.border = BOX, .fmt = xlsx::num_format(line.price.value_or(Decimal(0)))});
        s.cell(at('F', r), line.total ? Value(*line.total) : Value(),
               {.fill = FILL_LABEL, .border = BOX, .fmt = xlsx::num_format(line.total.value_or(Decimal(0)))});
        // The row is as high as the longer of its two wrapping texts needs: one line of name and
        // two of extra give n = 2 and 13.5 * 2 + 4 = 31.
        const int n = std::max(xlsx::lines_needed(line.name, 36), xlsx::lines_needed(line.extra, 32));
        s.height(std::max(ROW_H, 13.5 * n + 4));
        ++s.row;
    }
}

// Scales the picture to fit 104 by 122 with its proportions kept, and centres it across 270. A 208
// by 100 image gets k = min(0.5, 1.22) = 0.5, so 104 by 50 at offset 83; a smaller one is
// enlarged. Both sides must be above zero, as they are divisors.
LogoPlace logo_place(int image_width, int image_height) {
    const double k = std::min(104.0 / image_width, 122.0 / image_height);
    LogoPlace p;
    p.width = int(std::trunc(image_width * k));
    p.height = int(std::trunc(image_height * k));
    p.x_offset = std::max(0, (270 - p.width) / 2);
    return p;
}

void put_logo(Sheet& s, const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    QImageReader reader(path);
    const QImage img = reader.read();
    // An unreadable picture leaves the header without a logo, as on the printed form.
    if (img.isNull() || img.width() <= 0 || img.height() <= 0) return;
    const LogoPlace p = logo_place(img.width(), img.height());
    // A very long, thin picture can be cut down to nothing: 10000 by 10 scales to a height of
    // 0.104, truncated to 0, and is left out.
    if (p.width <= 0 || p.height <= 0) return;
    // The position is row 1, column 3, the merged C1:D1 cell that build_workbook leaves without
    // text. The image goes in at its own size, with the scaled width and height given beside it.
    s.add_picture({.at = {1, 3}, .image = img, .x_offset = p.x_offset, .y_offset = 12, .width = p.width, .height = p.height});
}

}  // namespace order_sheet

using namespace order_sheet;

xlsx::Workbook build_workbook(const Order& order, const Settings& settings) {
    xlsx::Workbook wb;
    Sheet& s = wb.add_sheet(QStringLiteral("Заказ-наряд"));
    s.font_name = FONT;
    for (int i = 0; i < 6; ++i) s.width(i + 1, COL_WIDTHS[i]);

    s.merge(u"A1:B1");
    s.cell(u"A1", header_name(settings), {.bold = true, .size = 12, .h = HAlign::Center, .wrap = true});
    s.merge(u"C1:D1");
    s.merge(u"E1:F1");
    QStringList contacts;
    for (const char* key : {"phone1", "phone2"}) {
        const QString phone = trim(setting_text(settings, QString::fromLatin1(key)));
        if (!phone.isEmpty()) contacts << QStringLiteral("Тел.: ") + phone;
    }
    const QString address = trim(setting_text(settings, QStringLiteral("address")));
    if (!address.isEmpty()) contacts << QStringLiteral("Адрес: ") + address;
    // The contacts are separate lines of one cell, which show as such only with wrapping on.
    s.cell(u"E1", contacts.join(u'\n'), {.size = 9, .color = QStringLiteral("FF262626"), .h = HAlign::Center, .wrap = true});
    s.height(109.5, 1);

    put_logo(s, logo_path(settings));

    const QString num = order_title(settings, order.number);
    const xlsx::Border under{std::nullopt, std::nullopt, std::nullopt, THICK};
    s.merge(u"C2:D2", under);
    s.cell(u"C2", QStringLiteral("ЗАКАЗ-НАРЯД № ") + num, {.bold = true, .size = 17, .border = under, .h = HAlign::Center});
    s.height(31.5, 2);
    s.height(7.5, 3);

    // Fixed addresses end here; everything below goes by the cursor, and a bare step of s.row
    // leaves a blank row.
    s.row = 4;
    label_row(s, QStringLiteral("Номер заказ-наряда"), num);
    label_row(s, QStringLiteral("Дата"), order.date);
    label_row(s, QStringLiteral("Клиент"), order.client);
    label_row(s, QStringLiteral("Телефон / мессенджер"), order.phone);
    label_row(s, QStringLiteral("Автомобиль (марка, модель, год)"), order.car);
    label_row(s, QStringLiteral("Госномер / VIN"), order.plate_vin);
    label_row(s, QStringLiteral("Пробег, км"), order.mileage);
    label_row(s, QStringLiteral("Причина обращения"), order.reason);
    ++s.row;

    std::vector<TableLine> works;
    // The fields follow TableLine's order: name, extra, quantity, price, total. The quantity stays
    // a number, so the sheet can calculate with it.
    for (const WorkLine& w : order.works) works.push_back({w.name, w.comment, Value(w.qty), w.price, w.total()});
    table(s, QStringLiteral("Работы"),
          {QStringLiteral("№"), QStringLiteral("Наименование работы"), QStringLiteral("Комментарий"), QStringLiteral("Кол-во"),
           QStringLiteral("Цена, ₽"), QStringLiteral("Сумма, ₽")},
          works);
    ++s.row;

    std::vector<TableLine> parts;
    for (const PartLine& p : order.parts) {
        // A count in pieces is a number; any other unit goes with its figure as text ("4,5 л").
        const bool pieces = p.unit.isEmpty() || p.unit == QStringLiteral("шт");
        parts.push_back({p.name, p.article, pieces ? Value(p.qty) : Value(p.qty_text()), p.price, p.total()});
    }
    table(s, QStringLiteral("Запчасти и материалы"),
          {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Артикул / производитель"),
           QStringLiteral("Кол-во"), QStringLiteral("Цена, ₽"), QStringLiteral("Сумма, ₽")},
          parts);
    s.height(9.75);
    ++s.row;

    QString disc_label = QStringLiteral("Скидка, ₽");
    // The same rule as in build_html, so that the sheet and the printed form label the discount
    // alike.
    if (order.discount_percent && as_decimal(order.discount) > Decimal(0))
        disc_label = QStringLiteral("Скидка (") + fmt_num(order.discount) + QStringLiteral("%), ₽");
    const struct {
        QString caption;
        Decimal amount;
        bool big;
    } totals[] = {{QStringLiteral("Итого работы, ₽"), order.works_total(), false},
                  {QStringLiteral("Итого запчасти, ₽"), order.parts_total(), false},
                  {disc_label, order.discount_amount(), false},
                  {QStringLiteral("К ОПЛАТЕ, ₽"), order.total(), true}};
    // The four totals share one layout, and the big flag gives the amount due larger type, a thick
    // box and a higher row. Each amount selects its own number format.
    for (const auto& t : totals) {
        const int r = s.row;
        s.merge(span('A', 'E', r));
        s.cell(at('A', r), t.caption, {.bold = true, .size = t.big ? 12.0 : 10.0, .h = HAlign::Right});
        s.cell(at('F', r), Value(t.amount),
               {.bold = t.big, .size = t.big ? 12.0 : 10.0, .border = t.big ? BOX_THICK : BOX, .h = HAlign::Right,
                .fmt = xlsx::num_format(t.amount)});
        s.height(t.big ? 25.5 : ROW_H);
        ++s.row;
    }
    s.height(9.75);
    ++s.row;

    label_row(s, QStringLiteral("Гарантия на работу"), order.warranty);
    label_row(s, QStringLiteral("Рекомендации мастера"), order.recommendations);
    label_row(s, QStringLiteral("Следующий визит"), order.next_visit);
    ++s.row;

    const QString agreement = setting_text(settings, QStringLiteral("agreement"));
    int r = s.row;
    s.merge(span('A', 'F', r));
    // The agreement goes into one merged cell as it stands, without the sorting into points and
    // closing phrase that agreement_html does. Its row height is estimated: ten lines need 11 * 10
    // + 4 = 114.
    s.cell(at('A', r), agreement, {.size = 8, .color = QStringLiteral("FF404040"), .v = VAlign::Top, .wrap = true});
    s.height(std::max(25.5, 11.0 * xlsx::lines_needed(agreement, 150) + 4));
    s.row += 2;

    // From here r is the signature row, the last one of the sheet, and the print area below ends
    // at it. A row added underneath would not be printed unless r moves too.
    r = s.row;
    const QString master = trim(order.master);
    s.merge(span('A', 'C', r));
    s.cell(at('A', r), QStringLiteral("Мастер: ") + (master.isEmpty() ? QString() : master + u' ') + QStringLiteral("______________________"),
           {.size = 9, .v = VAlign::Bottom});
    s.merge(span('D', 'F', r));
    s.cell(at('D', r), QStringLiteral("Клиент: ___________________________"), {.size = 9, .v = VAlign::Bottom});
    s.height(21.75);

    xlsx::PageSetup& pg = s.page();
    pg.print_area = xlsx::Range{{1, 1}, {r, 6}};
    pg.orientation = xlsx::Orientation::Portrait;
    pg.paper = 9;
    pg.fit_to = std::pair{1, 0};
    pg.margin_left = pg.margin_right = 0.4;
    pg.margin_top = pg.margin_bottom = 0.5;
    pg.hide_gridlines = true;
    return wb;
}

// The whole workbook is built before save() is called, so an error while building it comes up
// before the target file is touched. The folders are created first, and the path is returned
// unchanged.
QString save_xlsx(const Order& order, const Settings& settings, const QString& path) {
    make_parent_dirs(path);
    build_workbook(order, settings).save(path);
    return path;
}

}  // namespace malvek
