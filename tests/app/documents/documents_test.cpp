/*
 * Checks the printed order form at four stages: the HTML string, the laid-out QTextDocument, its
 * painted pixels and the saved PDF. HTML checks compare exact fragments with their inline styles,
 * so even a harmless change of markup has to be repeated here. The PDF checks start pdftotext,
 * pdfinfo and pdftoppm as separate programs, which must be on the search path. For the page break,
 * a helper first searches for an order length that splits the closing block, and the test then
 * saves an order of that length and reads its pages one by one.
 */
#include "app/documents/documents.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextTable>
#include <QFile>
#include <QPageLayout>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/documents/output_file.h"
#include "support/order_samples.h"

using namespace malvek;

namespace {

// Waits at most 30 seconds and returns standard output alone; the exit code is not looked at. A
// program that cannot start gives an empty string, so a check that some text is present then
// fails.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pages count from 1, and 0 means the whole document. The closing "-" makes pdftotext write to
// standard output, which is what run() collects.
QString pdf_text(const QString& path, int page = 0) {
    QStringList args;
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return run("pdftotext", args << path << "-");
}

// Goes through Qt's HTML parser, so entities come back as characters and a label is found even
// where tags divide it.
QString plain(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

int count(const QString& haystack, const QString& needle) { return int(haystack.count(needle)); }

// The first line is upper case and so becomes the title, two numbered lines become points, and the
// unnumbered last line becomes the closing phrase. Two points stay below the six that would start
// a second column.
QString torn_agreement(const QString& closing) {
    return "УСЛОВИЯ\n1. Первое.\n2. Второе.\n" + closing;
}

// The smallest number of labour lines that makes the closing block fall across a page break.
int works_that_tear(const samples::Settings& settings) {
    // Tries 1 to 119 lines, each time with a fresh order and document, and returns the first count
    // that splits. The result depends on fonts and layout, so the tests compute it instead of
    // fixing a number.
    for (int n = 1; n < 120; ++n) {
        Order o = samples::empty_order();
        for (int i = 0; i < n; ++i) o.works.push_back(samples::work("Работа", "1", "100"));
        auto doc = make_document(o, settings);
        // The page size has to be set before the split is looked for: a QTextDocument without a
        // page height is laid out as one endless page and has no breaks.
        doc->setPageSize(document_page_size(form_page_layout()));
        if (_accept_split(*doc, settings)) return n;
    }
    // No split up to 119 lines. This is also the expected answer for an agreement without a
    // closing phrase.
    return -1;
}

// Whether a grid line lies within a few pixels outside the cell's text, leftwards or upwards.
bool dark_near(const QImage& img, QPointF from, int dx, int dy) {
    // The search starts one pixel away from the given point and goes six pixels at most, in the
    // direction given by dx and dy as -1, 0 or 1.
    for (int k = 1; k <= 6; ++k) {
        const QPoint at = (from + QPointF(dx * k, dy * k)).toPoint();
        // The bounds check comes first because pixel() is not valid outside the image. A threshold
        // of 200 lies between the border grey #6e6e6e (110) and the caption fill #f2f2f2 (242), so
        // a fill is not taken for a line.
        if (img.rect().contains(at) && qGray(img.pixel(at)) < 200) return true;
    }
    return false;
}

}  // namespace

// Escaping must not touch its own output: were the ampersand replaced after "<", the result would
// be "&amp;lt;" instead of "&lt;". The line break becomes a real tag, so it has to be added after
// the escaping. Text that already looks like an entity is escaped again and so prints as typed.
TEST(DocumentsEscape, Cases) {
    EXPECT_EQ(_e(""), "");
    EXPECT_EQ(_e("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&#x27;");
    EXPECT_EQ(_e("&lt;"), "&amp;lt;");
    EXPECT_EQ(_e("строка 1\nстрока 2"), "строка 1<br>строка 2");
}

// The twelve points of the default text are shared six and six between the columns.
TEST(DocumentsAgreement, DefaultTextHasTitleTwoColumnsAndClosingBlock) {
    const QString h = agreement_html(EXTENDED_AGREEMENT, "Сидоров");
    EXPECT_TRUE(h.startsWith("<p style=\"font-size:7.5pt; margin-top:8px; margin-bottom:2px\"><b>УСЛОВИЯ ВЫПОЛНЕНИЯ РАБОТ</b></p>"));
    // This padding occurs first at the right column, so its position cuts the HTML into a left and
    // a right part whose points can be counted separately.
    const qsizetype split = h.indexOf("padding-left:8px");
    ASSERT_GT(split, 0);
    EXPECT_EQ(count(h.left(split), "font-size:6.5pt"), 6);
    EXPECT_EQ(count(h.mid(split), "font-size:6.5pt"), 6);
    EXPECT_TRUE(h.contains("padding-bottom:16px\"><b>Автомобиль получил."));
    EXPECT_TRUE(h.contains("Мастер: Сидоров ______________________"));
    EXPECT_TRUE(h.contains("Клиент: ___________________________"));
    EXPECT_FALSE(h.contains("page-break-before"));
}

TEST(DocumentsAgreement, PointsColumnsTitleAndClosingCases) {
    const auto points = [](int n) {
        QString t;
        // Odd numbers get "1." and even ones "2)", so both ways of marking a point are covered in
        // one text.
        for (int i = 1; i <= n; ++i) t += QString::number(i) + (i % 2 ? ". " : ") ") + "пункт\n";
        return t;
    };
    // up to five points: one column of paragraphs in the flow; from six: two columns, the left one longer
    struct Case { int n; int left; int right; };
    // With an odd number the left column takes the extra point: 7 gives 4 and 3.
    for (const Case c : {Case{5, 5, 0}, Case{6, 3, 3}, Case{7, 4, 3}, Case{12, 6, 6}}) {
        const QString h = agreement_html(points(c.n), "");
        const qsizetype split = h.indexOf("padding-left:8px");
        if (c.right == 0) {
            EXPECT_EQ(split, -1);
            // In a single column the points are set at 7.5pt in grey; in two columns they shrink
            // to 6.5pt, which is why the two branches count different styles.
            EXPECT_EQ(count(h, "font-size:7.5pt; color:#404040"), c.n);
        } else {
            EXPECT_EQ(count(h.left(split), "font-size:6.5pt"), c.left) << c.n;
            EXPECT_EQ(count(h.mid(split), "font-size:6.5pt"), c.right) << c.n;
        }
        EXPECT_FALSE(h.contains("colspan")) << "no closing phrase";
    }
    // One plain sentence: no title, no points, the sentence is the closing phrase.
    const QString s = agreement_html(SHORT_AGREEMENT, "");
    EXPECT_FALSE(s.contains("<p"));
    EXPECT_TRUE(s.contains("<b>" + SHORT_AGREEMENT + "</b>"));
    EXPECT_TRUE(s.contains("Мастер: ______________________"));
    // Empty text: only the signature row; blank lines and spaces change nothing.
    const QString e = agreement_html("", "");
    EXPECT_FALSE(e.contains("colspan"));
    EXPECT_TRUE(e.contains("Клиент: ___"));
    // Lines are trimmed and blank ones dropped before they are sorted into title, points and
    // closing phrase, so both texts must give identical HTML.
    EXPECT_EQ(agreement_html("\n  ПРАВИЛА  \n\n 1. Один \n\t\nИтог  \n", ""), agreement_html("ПРАВИЛА\n1. Один\nИтог", ""));
    // Only the first line can be the title; a later upper-case line stays where it falls.
    const QString later = agreement_html("вступление\nВАЖНО\n1. Один", "");
    EXPECT_FALSE(later.contains("margin-bottom:2px"));
    // The first line is not upper case, so there is no title. Both unnumbered lines go to the
    // closing phrase, joined by a break, although a point follows them.
    EXPECT_TRUE(later.contains("<b>вступление<br>ВАЖНО</b>"));
    // A number further on does not open a point; "3)" does.
    const QString mixed = agreement_html("Срок 3. дня\n3) точно", "");
    EXPECT_TRUE(mixed.contains("<b>Срок 3. дня</b>"));
    EXPECT_TRUE(mixed.contains(">3) точно</p>"));
    // A master's name prints literally; the break flag adds only the page break.
    EXPECT_TRUE(agreement_html("", "<Ли & Ко>").contains("Мастер: &lt;Ли &amp; Ко&gt; ____"));
    QString broken = agreement_html(EXTENDED_AGREEMENT, "М", true);
    EXPECT_TRUE(broken.contains("style=\"page-break-before: always; margin-top:8px\""));
    // remove() changes the string in place and returns it. With that one declaration gone the HTML
    // must equal the unbroken form exactly, which proves that the flag changes nothing else.
    EXPECT_EQ(broken.remove("page-break-before: always; "), agreement_html(EXTENDED_AGREEMENT, "М"));
}

TEST(DocumentsHtml, EmptyOrderPrintsEveryRowAndOneEmptyLinePerTable) {
    const QString h = build_html(samples::empty_order(), samples::settings());
    // One blank line for the works and one for the parts; a table without lines would otherwise be
    // just a header.
    EXPECT_EQ(count(h, "<tr><td>&nbsp;</td><td></td><td></td><td></td><td></td><td></td></tr>"), 2);
    EXPECT_TRUE(h.contains("<b>Дата</b></td><td>15.12.2026</td>"));
    for (const char* caption : {"Клиент", "Телефон / мессенджер", "Автомобиль (марка, модель, год)", "Госномер / VIN",
                                "Пробег, км", "Причина обращения", "Гарантия на работу", "Рекомендации мастера", "Следующий визит"})
        EXPECT_TRUE(h.contains(QString("bgcolor=\"#f2f2f2\"><b>%1</b></td><td></td>").arg(QString::fromUtf8(caption)))) << caption;
    // These labels are looked for in the plain text, so the check does not depend on the tags
    // around them.
    const QString text = plain(h);
    for (const char* t : {"ЗАКАЗ-НАРЯД № 0001", "Тел.: +7 ___ ___-__-__", "Адрес: _______________", "Итого работы, ₽",
                          "Итого запчасти, ₽", "Скидка, ₽", "К ОПЛАТЕ, ₽", "Мастер: ______________________"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(count(h, "Тел.: "), 2);
    // The amount to pay is not among these three zeros, as its cell has the class "big".
    EXPECT_EQ(count(h, "class=\"cell\">0</td>"), 3);

    samples::Settings blank = samples::settings();
    // A phone of blanks, an empty phone and a missing address key must all count as not given, so
    // that the contact cell is left empty without stray captions.
    blank["phone1"] = "  ";
    blank["phone2"] = "";
    blank.erase("address");
    EXPECT_TRUE(build_html(samples::empty_order(), blank).contains("color:#262626\"></td>"));
}

TEST(DocumentsHtml, LinesTotalsAndEscapedValues) {
    Order o = samples::full_order();
    o.client = "<&\"'>";
    o.recommendations = "Заменить колодки\nЧерез 5000 км";
    // This third part makes the parts table as long as the works table, which the count of cells
    // numbered 3 below relies on. Its unit holds angle brackets to show that units are escaped
    // too.
    o.parts.push_back(samples::part("Антифриз", "", "2", "300", "<л>"));
    const QString h = build_html(o, samples::settings());
    const QString text = plain(h);
    // The parser has turned the entities back into characters, so finding the client's name
    // unchanged shows that it was escaped once and not twice.
    EXPECT_TRUE(text.contains("<&\"'>"));
    EXPECT_TRUE(h.contains("Заменить колодки<br>Через 5000 км"));
    // quantities: labour through fmt_num, parts as their text with the unit, escaped like every value
    EXPECT_TRUE(h.contains("<td align=\"center\">1,5</td>"));
    EXPECT_TRUE(h.contains("<td align=\"center\">4,5 л</td>"));
    EXPECT_TRUE(h.contains("<td align=\"center\">2 &lt;л&gt;</td>"));
    // The thousands are separated by a no-break space, so an amount cannot wrap inside its cell;
    // an ordinary space in the expected text would not match.
    EXPECT_TRUE(h.contains("<td align=\"right\">1\u00a0200,50</td>"));
    EXPECT_TRUE(text.contains("Скидка (10%), ₽"));
    EXPECT_TRUE(h.contains("class=\"big\"><b>" + fmt_money(o.total()) + "</b>"));
    EXPECT_TRUE(text.contains("Мастер: Сидоров ____"));
    EXPECT_EQ(count(h, "; border:1px solid #6e6e6e\">3</td>"), 2);  // both tables number their lines from 1
    QString broken = build_html(o, samples::settings(), true);
    EXPECT_EQ(broken.remove("page-break-before: always; "), h);
}

// The percentage appears only for a percent discount other than zero. It is printed with a decimal
// comma, and a value above 100 is shown as entered, not cut to 100.
TEST(DocumentsHtml, DiscountCaption) {
    struct Case { const char* discount; bool percent; const char* caption; };
    for (const Case c : {Case{"10", true, "Скидка (10%), ₽"}, Case{"7.5", true, "Скидка (7,5%), ₽"}, Case{"0", true, "Скидка, ₽"},
                         Case{"500", false, "Скидка, ₽"}, Case{"150", true, "Скидка (150%), ₽"}}) {
        Order o = samples::full_order();
        o.discount = as_decimal(c.discount);
        o.discount_percent = c.percent;
        EXPECT_TRUE(build_html(o, samples::settings()).contains(QString("<b>%1</b>").arg(QString::fromUtf8(c.caption)))) << c.caption;
    }
}

TEST(DocumentsPaint, EveryCellOfTheLinesTablesHasItsBorder) {
    // The empty order is included because its blank lines need borders just as filled ones do.
    for (const Order& o : {samples::full_order(), samples::empty_order()}) {
        auto doc = make_document(o, samples::settings());
        // The width has to be set before size() is asked for, since the height follows from how
        // the text wraps.
        doc->setTextWidth(700);
        // A margin round the page, so that the outer borders are painted too.
        QImage img(doc->size().toSize() + QSize(20, 20), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, and without the fill stray dark ones could pass for
        // borders.
        img.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&img);
            p.translate(10, 10);
            doc->drawContents(&p);
        }
        QAbstractTextDocumentLayout* layout = doc->documentLayout();
        int tables = 0;
        for (QTextFrame* frame : doc->rootFrame()->childFrames()) {
            auto* table = qobject_cast<QTextTable*>(frame);
            // The tables of works and parts are recognised by their six columns; other frames and
            // tables are passed over.
            if (!table || table->columns() != 6) continue;
            ++tables;
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < 6; ++c) {
                    // The layout gives document coordinates, so the box is moved by the same 10
                    // pixels as the painter. For each cell the left and upper lines are looked
                    // for; between two cells the line on the right is the neighbour's left one.
                    const QRectF box = layout->blockBoundingRect(table->cellAt(r, c).firstCursorPosition().block())
                                           .translated(10, 10);
                    EXPECT_TRUE(dark_near(img, QPointF(box.left(), box.center().y()), -1, 0)) << r << "," << c;
                    EXPECT_TRUE(dark_near(img, QPointF(box.center().x(), box.top()), 0, -1)) << r << "," << c;
                }
        }
        // Without this count the test would pass even if no table had been found.
        EXPECT_EQ(tables, 2);
    }
}

// The workshop's name stands in for a missing slogan and disappears once there is one. Both are
// escaped, and a slogan may have several lines.
TEST(DocumentsHtml, HeaderNamesTheWorkshopWhileThereIsNoSlogan) {
    samples::Settings st = samples::settings();
    st["org_name"] = "Гараж <№1>";
    st["slogan"] = "";
    EXPECT_TRUE(build_html(samples::empty_order(), st).contains("font-weight:bold\">Гараж &lt;№1&gt;</td>"));
    st["slogan"] = "Ремонт\nбез сюрпризов";
    const QString h = build_html(samples::empty_order(), st);
    EXPECT_TRUE(h.contains("font-weight:bold\">Ремонт<br>без сюрпризов</td>"));
    EXPECT_FALSE(h.contains("Гараж"));
}

TEST(DocumentsPaint, TheRuleUnderTheTitleKeepsItsMargins) {
    auto doc = make_document(samples::empty_order(), samples::settings());
    // At a width of 1000 pixels one pixel is a tenth of a percent, so the expected ends can be
    // read as shares: 28 % is left free on each side and the rule takes 44 %.
    doc->setTextWidth(1000);
    QImage img(doc->size().toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        doc->drawContents(&p);
    }
    // The first row below the title that is black in its middle is the rule.
    const QRectF title = doc->documentLayout()->blockBoundingRect(doc->find("ЗАКАЗ-НАРЯД").block());
    // Walks down from the title in the middle column until it meets a nearly black pixel.
    int y = int(title.bottom());
    while (y < img.height() && qGray(img.pixel(500, y)) > 60) ++y;
    // The limit of 40 pixels keeps a darker line further down the form from being taken for the
    // rule.
    ASSERT_LT(y, int(title.bottom()) + 40);
    // From the middle the run is widened to both sides as long as the neighbouring pixel is dark.
    int left = 500, right = 500;
    while (left > 0 && qGray(img.pixel(left - 1, y)) < 60) --left;
    while (right < img.width() - 1 && qGray(img.pixel(right + 1, y)) < 60) ++right;
    EXPECT_NEAR(left, 280, 6);
    EXPECT_NEAR(right, 720, 6);
}

TEST(DocumentsPdf, TheRuleUnderTheTitleIsTwoPixelsThickAtAHundredDpi) {
    // 2 px of the form's 96 per inch; the rule is the only dark run across about 44 % of the
    // sheet's text width (the tables' borders run across all of it).
    QTemporaryDir dir;
    const QString path = dir.filePath("rule.pdf");
    save_pdf(samples::full_order(), samples::settings(), path);
    // At 100 dpi the two pixels of 1/96 inch become 2 / 96 * 100 = 2.08 rows, which may touch a
    // third row; hence the accepted 2 to 3 rows.
    run("pdftoppm", {"-r", "100", "-gray", "-png", "-f", "1", "-l", "1", "-singlefile", path, dir.filePath("page")});
    const QImage page(dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    // A4 is 210 mm wide, and 24 mm are taken off for the two side margins. On a page 827 pixels
    // wide that leaves about 732.
    const double text_width = page.width() * (210.0 - 24.0) / 210.0;
    QList<int> rows;
    for (int y = 0; y < page.height(); ++y) {
        int run_length = 0, longest = 0;
        for (int x = 0; x < page.width(); ++x) {
            run_length = qGray(page.pixel(x, y)) < 128 ? run_length + 1 : 0;
            // The longest unbroken dark run decides, so a row of text with many short strokes does
            // not count as a line.
            longest = std::max(longest, run_length);
        }
        // For a text width of 732 this accepts runs of about 300 to 344 pixels, well short of a
        // table border across the whole width.
        if (std::abs(longest - 0.44 * text_width) < 0.03 * text_width) rows << y;
    }
    ASSERT_FALSE(rows.isEmpty());
    // The rows must follow one another without a gap; a second line of the same length elsewhere
    // would make the span larger than the count.
    EXPECT_EQ(rows.last() - rows.first() + 1, rows.size());  // one rule
    EXPECT_GE(rows.size(), 2);
    EXPECT_LE(rows.size(), 3);
}

TEST(DocumentsPrint, ClosingBlockMovesToTheNextPageWhenTorn) {
    samples::Settings st = samples::settings();
    st["agreement"] = torn_agreement("Автомобиль получил, претензий к работам не имею.");
    const int n = works_that_tear(st);
    // Also stops the test when the search came back with -1.
    ASSERT_GT(n, 1);
    // A closing line with a run of blanks prints with one blank; it is still found.
    samples::Settings spaced = st;
    spaced["agreement"] = torn_agreement("Автомобиль  получил,   претензий к работам не имею.");
    EXPECT_EQ(works_that_tear(spaced), n);
    // Title and points only: nothing to keep together.
    samples::Settings points = st;
    points["agreement"] = "УСЛОВИЯ\n1. Первое.\n2. Второе.";
    EXPECT_EQ(works_that_tear(points), -1);

    QTemporaryDir dir;
    Order o = samples::empty_order();
    // Must build the same lines as works_that_tear, or n would no longer be the length at which
    // the block splits.
    for (int i = 0; i < n; ++i) o.works.push_back(samples::work("Работа", "1", "100"));
    const QString path = dir.filePath("torn.pdf");
    save_pdf(o, spaced, path);
    const QString page2 = pdf_text(path, 2);
    EXPECT_TRUE(page2.contains("Автомобиль получил")) << page2.toStdString();
    EXPECT_TRUE(page2.contains("Клиент: ___"));
    // The phrase must be gone from page 1, not merely present on page 2: the block moves as a
    // whole.
    EXPECT_FALSE(pdf_text(path, 1).contains("Автомобиль получил"));
}

TEST(DocumentsPdf, WritesA4WithTheFormsText) {
    QTemporaryDir dir;
    // Neither folder exists yet, so saving has to create both, and the Cyrillic names must survive
    // the way to the file system.
    const QString path = dir.filePath("вложенная/папка/0001.pdf");
    Order o = samples::full_order();
    EXPECT_EQ(save_pdf(o, samples::settings(), path), path);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_GT(QFileInfo(path).size(), 1000);
    EXPECT_TRUE(run("pdfinfo", {path}).contains(QRegularExpression("Page size: +595(\\.\\d+)? x 842 pts \\(A4\\)")));
    const QString text = pdf_text(path);
    for (const char* t : {"ЗАКАЗ-НАРЯД № 0001", "Иванов Пётр", "А123ВС77", "К ОПЛАТЕ, ₽", "УСЛОВИЯ ВЫПОЛНЕНИЯ РАБОТ",
                          "Фильтр масляный"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
}

// What tells a PDF written whole from one a full disk cut: 0 bytes, or 20 KB without the end.
TEST(DocumentsPdf, APdfIsWholeOnlyWithItsEnd) {
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.pdf");
    save_pdf(samples::full_order(), samples::settings(), whole);
    EXPECT_TRUE(pdf_whole(whole));
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Makes sure that the 20 KB piece below is really a shortened file.
    ASSERT_GT(bytes.size(), 20480);
    QByteArray moved = bytes;  // the table the end points to is not where it says
    // The line break before the word keeps "startxref" from matching, so the position is that of
    // the table itself.
    const qsizetype xref = moved.lastIndexOf("\nxref");
    ASSERT_GT(xref, 0);
    // One byte changes while the length and the end mark stay as they were, so the damage shows
    // only if the offset at the end is followed to the table.
    moved[xref + 1] = 'X';
    const std::pair<const char*, QByteArray> cut[] = {
        {"empty", {}}, {"20 KB", bytes.left(20480)}, {"no end mark", bytes.left(bytes.lastIndexOf("%%EOF"))}, {"moved", moved}};
    for (const auto& [why, content] : cut) {
        const QString path = dir.filePath("cut.pdf");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        // Closing flushes the bytes to disk before the file is examined.
        out.close();
        EXPECT_FALSE(pdf_whole(path)) << why;
    }
}

TEST(DocumentsPdf, UnreadableLogoIsSkippedAndUnwritableFileRaises) {
    QTemporaryDir dir;
    const QString junk = dir.filePath("logo.png");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    samples::Settings st = samples::settings();
    st["logo_path"] = junk;
    auto doc = make_document(samples::empty_order(), st);
    // The document asks for its picture under the name "logo"; a null resource means that the
    // unreadable file was not registered.
    EXPECT_TRUE(doc->resource(QTextDocument::ImageResource, QUrl("logo")).isNull());
    const QString ok = dir.filePath("ok.pdf");
    save_pdf(samples::empty_order(), st, ok);
    EXPECT_GT(QFileInfo(ok).size(), 1000);

    // A target the printer cannot open is an error, not a silent success.
    ASSERT_TRUE(QDir(dir.path()).mkdir("busy.pdf"));
    // A folder already has the target's name, so the file cannot be opened for writing whatever
    // rights the user has.
    EXPECT_THROW(save_pdf(samples::empty_order(), st, dir.filePath("busy.pdf")), PermissionError);
}
