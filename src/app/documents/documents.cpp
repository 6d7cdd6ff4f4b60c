/*
 * Turns a work order into one HTML text, lays it out with QTextDocument and paints it on a paged
 * device or into a PDF file. build_html puts the header, the order's data, the two line tables,
 * the totals and the agreement together; make_document loads the result with the logo, and
 * paint_form fits it to the device's page and draws it page by page. If _accept_split finds the
 * closing phrase and the client's signature on different pages, paint_form builds the document
 * again with a page break before them. save_pdf sends a QPdfWriter down the same path, and
 * pdf_whole judges a finished file by its end.
 */
#include "app/documents/documents.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/model/models.h"
#include "app/base/money.h"
#include "app/documents/output_file.h"
#include "app/model/paths.h"
#include "app/base/text.h"

namespace malvek {

namespace {

// Each code here ends a line by itself; the pair CR LF is joined by split_lines, so this test
// looks at one character only.
bool is_line_break(char32_t c) {
    switch (c) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x1C: case 0x1D: case 0x1E: case 0x85:
    case 0x2028: case 0x2029: return true;
    default: return false;
    }
}

// Lines split at every line break ("\r\n" counts once).
QStringList split_lines(const QString& text) {
    QStringList lines;
    QString cur;
    // Working on code points keeps a character outside the basic plane whole: its surrogate pair
    // arrives as one value, and fromUcs4 writes both halves back.
    const QList<uint> cps = text.toUcs4();
    for (qsizetype i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        if (is_line_break(c)) {
            if (c == 0x0D && i + 1 < cps.size() && cps[i + 1] == 0x0A) ++i;
            lines << cur;
            cur.clear();
        } else {
            cur += QString::fromUcs4(&c, 1);
        }
    }
    // A break at the very end adds no empty line: "a\n" gives just "a", while "a\n\nb" gives "a",
    // "" and "b".
    if (!cur.isEmpty()) lines << cur;
    return lines;
}

// Runs of white space as one blank: the way the laid-out document shows a line of the HTML.
QString collapse_ws(const QString& text) { return split_ws(text).join(u' '); }

// A cell with its own style attribute loses the sheet's border in Qt's rich text, so it names it again.
const QString CELL_BORDER = QStringLiteral("border:1px solid %1").arg(GRID);

// Builds a titled six-column table. The title, headers and cells go into the HTML as they are, so
// the caller escapes whatever came from a user; build_html does so when it fills work_rows and
// part_rows.
QString lines_table(const QString& title, const QStringList& headers, const std::vector<QStringList>& rows) {
    // The six shares add up to 100%; a changed column has to be balanced by another.
    static const char* const widths[] = {"4%", "35%", "24%", "9%", "13%", "15%"};
    QString h = QStringLiteral("<p class=\"sec\">%1</p>").arg(title);
    h += QStringLiteral("<table class=\"grid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"2\"><tr>");
    for (int i = 0; i < 6; ++i)
        h += QStringLiteral("<th width=\"%1\" bgcolor=\"#e3e3e3\">%2</th>").arg(QLatin1String(widths[i]), headers.value(i));
    h += QStringLiteral("</tr>");
    int n = 0;
    // The seven arguments of a row are filled in by one arg() call, which replaces all the markers
    // in a single pass. With chained calls, a part name holding "%2" would be taken for a marker
    // and swallow the next value.
    for (const QStringList& r : rows) {
        // r: escaped name, escaped extra, quantity text, price, total (the last three already formatted)
        h += QStringLiteral(
                 "<tr><td align=\"center\" style=\"color:#595959; %7\">%1</td><td>%2</td>"
                 "<td style=\"font-size:8pt; %7\">%3</td><td align=\"center\">%4</td>"
                 "<td align=\"right\">%5</td><td align=\"right\" bgcolor=\"#f2f2f2\">%6</td></tr>")
                 .arg(QString::number(++n), r.value(0), r.value(1), r.value(2), r.value(3), r.value(4), CELL_BORDER);
    }
    // A section without lines still prints one ruled row; the no-break space gives it the height
    // of a text line.
    if (rows.empty()) h += QStringLiteral("<tr><td>&nbsp;</td><td></td><td></td><td></td><td></td><td></td></tr>");
    h += QStringLiteral("</table>");
    return h;
}

// Unlike lines_table, this escapes both the caption and the value itself, so callers pass raw
// text; escaping it beforehand would print the references literally. Line feeds in a value become
// <br> and make the row taller.
QString info_rows(const std::vector<std::pair<QString, QString>>& pairs) {
    QString h;
    for (const auto& [caption, value] : pairs)
        h += QStringLiteral("<tr><td width=\"38%\" bgcolor=\"#f2f2f2\"><b>%1</b></td><td>%2</td></tr>")
                 .arg(_e(caption), _e(value));
    return h;
}

QString grid_table(const QString& rows) {
    return QStringLiteral("<table class=\"grid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">") + rows +
           QStringLiteral("</table>");
}

// %1 stands for the grid colour and occurs twice; build_html fills both with one arg(GRID).
// Another "%" followed by a digit in this text would be treated as a marker as well.
const QString CSS = QStringLiteral(
    "body { font-family: Arial; font-size: 9pt; color: #000; }\n"
    "table.grid { border-collapse: collapse; }\n"
    "table.grid td, table.grid th { border: 1px solid %1; vertical-align: middle; }\n"
    "th { font-size: 8.5pt; }\n"
    "td.cell { border: 1px solid %1; }\n"
    "td.big { border: 2px solid #000; font-size: 12pt; }\n"
    "p.sec { font-size: 11pt; font-weight: bold; margin-top: 12px; margin-bottom: 4px; }\n");

}  // namespace

// Works in one pass over the characters, so an ampersand it has just written is not escaped again.
// Applying it twice does show: "<" becomes "&lt;" and then "&amp;lt;". Escape each text once,
// where it enters the HTML.
QString _e(const QString& text) {
    if (text.isEmpty()) return {};
    QString s;
    s.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': s += QLatin1String("&amp;"); break;
        case u'<': s += QLatin1String("&lt;"); break;
        case u'>': s += QLatin1String("&gt;"); break;
        case u'"': s += QLatin1String("&quot;"); break;
        case u'\'': s += QLatin1String("&#x27;"); break;
        case u'\n': s += QLatin1String("<br>"); break;
        default: s += c;
        }
    }
    return s;
}

// Both agreement_html and _accept_split split the text through this method, so they see the same
// lines when they sort them into title, points and closing phrase.
QStringList agreement_lines(const QString& text) {
    QStringList out;
    for (const QString& line : split_lines(text)) {
        const QString t = trim(line);
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// Digits and punctuation do not count either way: "РАЗДЕЛ 2" is true, "Раздел 2" is false at its
// first small letter, and "123" is false because cased was never set.
bool is_upper_line(const QString& line) {
    bool cased = false;
    for (const uint cp : line.toUcs4()) {
        switch (QChar::category(char32_t(cp))) {
        case QChar::Letter_Uppercase: cased = true; break;
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase: return false;
        default: break;
        }
    }
    return cased;
}

// Only the character right after the leading digits matters: "12) text" and "1.5 text" are points,
// "10 days" is not, and a bare "7" is not because nothing follows it.
bool is_point_line(const QString& line) {
    const QList<uint> cps = line.toUcs4();
    qsizetype i = 0;
    while (i < cps.size() && QChar::isDigit(char32_t(cps[i]))) ++i;
    return i > 0 && i < cps.size() && (cps[i] == u'.' || cps[i] == u')');
}

// Sorts the lines into a title, numbered points and the rest. Points are printed first and the
// rest after them in bold above the signatures, each group in its own order, even where the source
// text mixes them.
QString agreement_html(const QString& text, const QString& master, bool break_before) {
    QStringList lines = agreement_lines(text);
    QString title;
    // Only the first line can become the title; a later line in capitals goes to the points or to
    // the closing phrase like any other.
    if (!lines.isEmpty() && is_upper_line(lines.first())) title = lines.takeFirst();
    QStringList items, rest;
    for (const QString& l : lines) (is_point_line(l) ? items : rest) << l;
    QStringList accept_lines;
    for (const QString& l : rest) accept_lines << _e(l);
    const QString accept = accept_lines.join(QStringLiteral("<br>"));
    const QString signer = QStringLiteral("Мастер: ") + (master.isEmpty() ? QString() : _e(master + u' ')) +
                           QStringLiteral("______________________");
    // The break is put on the closing table alone, so the title and the points stay on the earlier
    // page while the closing phrase and the signatures move together.
    const QString brk = break_before ? QStringLiteral("page-break-before: always; ") : QString();

    QString h;
    if (!title.isEmpty())
        h += QStringLiteral("<p style=\"font-size:7.5pt; margin-top:8px; margin-bottom:2px\"><b>%1</b></p>").arg(_e(title));
    if (items.size() >= 6) {
        // The left column takes the odd one: 7 points give half = 4, so points 0 to 3 stand on the
        // left and 4 to 6 on the right.
        const qsizetype half = (items.size() + 1) / 2;
        const auto column = [&](qsizetype from, qsizetype to) {
            QString c;
            for (qsizetype i = from; i < to; ++i)
                c += QStringLiteral("<p style=\"font-size:6.5pt; color:#303030; margin:0 0 1px 0\">%1</p>").arg(_e(items[i]));
            return c;
        };
        h += QStringLiteral(
                 "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"font-size:6.8pt; color:#303030\"><tr>"
                 "<td width=\"50%\" valign=\"top\" style=\"padding-right:8px\">%1</td>"
                 "<td width=\"50%\" valign=\"top\" style=\"padding-left:8px\">%2</td></tr></table>")
                 .arg(column(0, half), column(half, items.size()));
    } else {
        for (const QString& item : items)
            h += QStringLiteral("<p style=\"font-size:7.5pt; color:#404040; margin:0 0 2px 0\">%1</p>").arg(_e(item));
    }
    // The closing phrase and both signatures share one table, so that a single page break moves
    // them all. The phrase's row is left out when the text has no such lines, and the signature
    // row is printed regardless.
    h += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"%1margin-top:8px\">").arg(brk);
    if (!accept.isEmpty())
        h += QStringLiteral("<tr><td colspan=\"2\" style=\"font-size:8pt; padding-bottom:16px\"><b>%1</b></td></tr>").arg(accept);
    h += QStringLiteral(
             "<tr><td width=\"50%\">%1</td><td width=\"50%\" align=\"right\">Клиент: ___________________________</td></tr>"
             "</table>")
             .arg(signer);
    return h;
}

// Blanks are trimmed only for the test: a slogan of blanks counts as none, but a real one is
// returned with its own spacing.
QString header_name(const Settings& settings) {
    const QString slogan = setting_text(settings, QStringLiteral("slogan"));
    return slogan.trimmed().isEmpty() ? setting_text(settings, QStringLiteral("org_name")) : slogan;
}

QString build_html(const Order& order, const Settings& settings, bool break_before_accept) {
    const QString num = order_title(settings, order.number);
    QStringList contacts;
    for (const char* key : {"phone1", "phone2"}) {
        const QString phone = trim(setting_text(settings, QString::fromLatin1(key)));
        if (!phone.isEmpty()) contacts << QStringLiteral("Тел.: ") + _e(phone);
    }
    const QString address = trim(setting_text(settings, QStringLiteral("address")));
    if (!address.isEmpty()) contacts << QStringLiteral("Адрес: ") + _e(address);

    QString disc_label = QStringLiteral("Скидка, ₽");
    // The label names the rate only for a percentage discount above zero, such as "Скидка (10%),
    // ₽" for 10; the amount beside it comes from discount_amount() in either case.
    if (order.discount_percent && as_decimal(order.discount) > Decimal(0))
        disc_label = QStringLiteral("Скидка (") + fmt_num(order.discount) + QStringLiteral("%), ₽");

    const auto thin = [](const QString& caption, const Decimal& value) {
        return QStringLiteral("<tr><td align=\"right\"><b>%1</b></td><td width=\"19%\" align=\"right\" class=\"cell\">%2</td></tr>")
            .arg(caption, fmt_money(value));
    };
    QString totals = thin(QStringLiteral("Итого работы, ₽"), order.works_total()) +
                     thin(QStringLiteral("Итого запчасти, ₽"), order.parts_total()) +
                     thin(disc_label, order.discount_amount());
    totals += QStringLiteral(
                  "<tr><td align=\"right\" style=\"font-size:12pt\"><b>К ОПЛАТЕ, ₽</b></td>"
                  "<td width=\"19%\" align=\"right\" class=\"big\"><b>%1</b></td></tr>")
                  .arg(fmt_money(order.total()));
    const QString master = trim(order.master);

    // The cells follow the order lines_table reads them in: name, extra, quantity, price, total. A
    // part's quantity is escaped because qty_text() can carry the unit, which is text; a work's
    // quantity is a bare formatted number.
    std::vector<QStringList> work_rows, part_rows;
    for (const WorkLine& w : order.works)
        work_rows.push_back({_e(w.name), _e(w.comment), fmt_num(w.qty), fmt_money(w.price), fmt_money(w.total())});
    for (const PartLine& p : order.parts)
        part_rows.push_back({_e(p.name), _e(p.article), _e(p.qty_text()), fmt_money(p.price), fmt_money(p.total())});

    QString h = QStringLiteral("<html><head><style>") + CSS.arg(GRID) + QStringLiteral("</style></head><body>");
    h += QStringLiteral(
             "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
             "<td width=\"33%\" align=\"center\" valign=\"middle\" style=\"font-size:12pt; font-weight:bold\">%1</td>"
             "<td width=\"34%\" align=\"center\"><img src=\"logo\" height=\"92\"></td>"
             "<td width=\"33%\" align=\"center\" valign=\"middle\" style=\"font-size:8.5pt; color:#262626\">%2</td>"
             "</tr></table>")
             .arg(_e(header_name(settings)), contacts.join(QStringLiteral("<br>")));
    h += QStringLiteral("<p align=\"center\" style=\"font-size:17pt; margin-top:6px; margin-bottom:0\"><b>ЗАКАЗ-НАРЯД № %1</b></p>")
             .arg(num);
    // Qt ignores percentage margins on <hr>: the rule is the middle cell of a table. It is that
    // cell's top border, as an empty cell is a whole line high whatever its height or font.
    h += QStringLiteral(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:6px; margin-bottom:0\"><tr>"
        "<td width=\"28%\"></td><td width=\"44%\" style=\"border-top:2px solid #000\"></td>"
        "<td width=\"28%\"></td></tr></table>");
    h += grid_table(info_rows({{QStringLiteral("Дата"), order.date},
                               {QStringLiteral("Клиент"), order.client},
                               {QStringLiteral("Телефон / мессенджер"), order.phone},
                               {QStringLiteral("Автомобиль (марка, модель, год)"), order.car},
                               {QStringLiteral("Госномер / VIN"), order.plate_vin},
                               {QStringLiteral("Пробег, км"), order.mileage},
                               {QStringLiteral("Причина обращения"), order.reason}}));
    h += lines_table(QStringLiteral("Работы"),
                     {QStringLiteral("№"), QStringLiteral("Наименование работы"), QStringLiteral("Комментарий"),
                      QStringLiteral("Кол-во"), QStringLiteral("Цена, ₽"), QStringLiteral("Сумма, ₽")},
                     work_rows);
    h += lines_table(QStringLiteral("Запчасти и материалы"),
                     {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Артикул / производитель"),
                      QStringLiteral("Кол-во"), QStringLiteral("Цена, ₽"), QStringLiteral("Сумма, ₽")},
                     part_rows);
    h += QStringLiteral("<br><table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">") + totals + QStringLiteral("</table>");
    h += QStringLiteral("<br>") + grid_table(info_rows({{QStringLiteral("Гарантия на работу"), order.warranty},
                                                         {QStringLiteral("Рекомендации мастера"), order.recommendations},
                                                         {QStringLiteral("Следующий визит"), order.next_visit}}));
    h += agreement_html(setting_text(settings, QStringLiteral("agreement")), master, break_before_accept);
    h += QStringLiteral("</body></html>");
    return h;
}

// The resource name "logo" must match the img src in build_html, as that is how the layout finds
// the picture. An image that cannot be read is simply not registered.
std::unique_ptr<QTextDocument> make_document(const Order& order, const Settings& settings,
                                             bool break_before_accept) {
    auto doc = std::make_unique<QTextDocument>();
    const QImage logo(logo_path(settings));
    if (!logo.isNull()) doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")), logo);
    // Qt's default document margin would come on top of the page margins and shrink the text area;
    // the page size set later is already the printable area.
    doc->setDocumentMargin(0);
    doc->setHtml(build_html(order, settings, break_before_accept));
    return doc;
}

bool _accept_split(QTextDocument& doc, const Settings& settings) {
    const QStringList lines = agreement_lines(setting_text(settings, QStringLiteral("agreement")));
    QString accept;
    // Walks up from the last line to the nearest one that is neither a point nor in capitals,
    // which is the end of the closing phrase as agreement_html prints it. Without such a line
    // there is nothing to keep together.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!is_point_line(lines[i]) && !is_upper_line(lines[i])) {
            accept = lines[i];
            break;
        }
    }
    if (accept.isEmpty()) return false;
    // The laid-out text shows a run of blanks as one: search for it that way.
    const QString needle = collapse_ws(accept).left(30);
    // find() looks through the laid-out text, not the HTML, so the needle is unescaped. The second
    // search relies on the exact wording of the signature line in agreement_html; change one and
    // the other must follow, or the split goes unnoticed.
    const QTextCursor start = doc.find(needle);
    const QTextCursor end = doc.find(QStringLiteral("Клиент: ___"));
    if (start.isNull() || end.isNull()) return false;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const double h = doc.pageSize().height();
    // A document whose page size was not set has a height of -1, and a page number cannot be
    // worked out from it.
    if (!(h > 0)) return false;
    // Lines joined with <br> form one block, so this is the top of the whole closing phrase,
    // although the search was for its last line.
    const double y1 = layout->blockBoundingRect(start.block()).top();
    const double y2 = layout->blockBoundingRect(end.block()).bottom();
    // Dividing by the page height gives the page index: with pages 1000 high, a top at 980 is on
    // page 0 and a bottom at 1030 on page 1, so the block is torn.
    return std::floor(y1 / h) != std::floor(y2 / h);
}

QPageLayout form_page_layout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 8, 12, 8),
                       QPageLayout::Millimeter);
}

QSizeF document_page_size(const QPageLayout& layout) {
    // From millimetres: the layout's rectangle in points is rounded to whole points.
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    // Comes to 96 / 25.4, about 3.78 units per millimetre. The form's A4 page less its margins is
    // 186 by 281 mm, which gives about 703 by 1062.
    const double to_px = 72.0 / 25.4 * 96.0 / 72.0;
    return {mm.width() * to_px, mm.height() * to_px};
}

bool paint_form(QPagedPaintDevice& device, const Order& order, const Settings& settings, const PageRange& range) {
    const QSizeF size = document_page_size(device.pageLayout());
    auto doc = make_document(order, settings);
    doc->setPageSize(size);
    // The split shows only after a layout with the real page size, hence the second build. The
    // page size has to be set again, as the new document starts without one.
    if (_accept_split(*doc, settings)) {
        doc = make_document(order, settings, true);
        doc->setPageSize(size);
    }

    QPainter p;
    if (!p.begin(&device)) return false;
    // Painted page by page, as QTextDocument::print does for a paginated document, so that a
    // device that cannot start is reported instead of ignored.
    const int pages = doc->pageCount();
    int from = range.from > 0 ? std::max(1, range.from) : 1;
    int to = range.to > 0 ? std::min(pages, range.to) : pages;
    // Limits are clamped to the pages there are: from 2 to 0 of 3 pages means 2 and 3. A range
    // starting past the end, such as from 5 of 3, paints nothing and still counts as success.
    if (to < from) return true;
    if (range.last_first) std::swap(from, to);
    // Maps document units to device pixels; for the PDF at 1200 dpi the factor is about 1200 / 96
    // = 12.5.
    p.scale(device.width() / size.width(), device.height() / size.height());
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // The end is tested in the middle so that newPage() runs only between pages; calling it after
    // the last would add a blank sheet. For three pages in reverse order the loop goes 3, 2, 1.
    for (int page = from;; page += range.last_first ? -1 : 1) {
        p.save();
        // All pages lie one below another in a single tall document. The painter is moved up to
        // the wanted strip and clipped to it, and save/restore drops both before the next page.
        const QRectF view(0, (page - 1) * size.height(), size.width(), size.height());
        p.translate(0, -view.top());
        p.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = view;
        // Text without a colour of its own takes the palette's, which follows the desktop theme
        // and could be light on white paper.
        ctx.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&p, ctx);
        p.restore();
        if (page == to) break;
        if (!device.newPage()) throw Error(QStringLiteral("Не удалось начать новую страницу печати"));
    }
    return true;
}

bool pdf_whole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 size = f.size();
    // The size is checked before any seek, so a stub of a file is turned away at once.
    if (size < 64 || !f.read(8).startsWith("%PDF-")) return false;
    if (!f.seek(std::max<qint64>(0, size - 1024))) return false;
    const QByteArray tail = f.readAll();
    const qsizetype end = tail.lastIndexOf("%%EOF");
    // Only white space may follow the end mark; any other bytes after it mean the file does not
    // finish there.
    if (end < 0 || !tail.mid(end + 5).trimmed().isEmpty()) return false;
    const qsizetype mark = tail.lastIndexOf("startxref", end);
    if (mark < 0) return false;
    bool ok = false;
    // The text between the two keywords is the table's offset: "startxref\n5120\n%%EOF" yields
    // 5120, skipping the 9 letters of the keyword. It must lie inside the file and lead to the
    // word "xref".
    const qint64 at = tail.mid(mark + 9, end - mark - 9).trimmed().toLongLong(&ok);
    if (!ok || at <= 0 || at >= size || !f.seek(at)) return false;
    return f.read(4) == "xref";
}

QString save_pdf(const Order& order, const Settings& settings, const QString& path) {
    make_parent_dirs(path);
    write_output_to(
        path,
        [&](QIODevice& file) {
            QPdfWriter writer(&file);
            // Resolution and layout are set before paint_form, which takes both the document's
            // page size and the scale from the device.
            writer.setResolution(1200);
            writer.setPageLayout(form_page_layout());
            // The painter inside paint_form ends when that method returns, and this is when Qt
            // writes the PDF's closing part. The writer and the file therefore have to outlive the
            // call.
            if (!paint_form(writer, order, settings)) throw PermissionError(path);
        },
        pdf_whole);
    return path;
}

}  // namespace malvek
