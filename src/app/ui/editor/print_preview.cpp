/*
 * Paints the order form on a printer and fits Qt's print preview to the program. print_to serves
 * the preview's paint requests as well as real printing, and the printer's paint engine tells it
 * whether a file is being written. russian_zoom and program_icons change a dialog that already
 * exists, searching its child widgets, so they are called after it is built. The zoom field then
 * swaps between two spellings: the Russian one while it is shown, and Qt's own for the moment Qt
 * reads it.
 */
#include "app/ui/editor/print_preview.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>

#include <optional>

#include "app/base/errors.h"
#include "app/base/money.h"
#include "app/documents/documents.h"
#include "app/documents/output_file.h"
#include "app/model/models.h"
#include "app/ui/kit/style.h"

namespace malvek::ui {

void setup_printer(QPrinter& printer) { printer.setPageLayout(form_page_layout()); }

// Throws PermissionError when a file could not be written and Error when a printer would not
// start, so a caller inside Qt's painting code has to catch both.
void print_to(QPrinter& printer, const Order& order, const Settings& settings) {
    // Qt gives 0 for both pages when no range was chosen.
    const PageRange range{printer.fromPage(), printer.toPage(), printer.pageOrder() == QPrinter::LastPageFirst};
    // The preview paints on the same printer through an engine of its own, which writes no file.
    const bool to_file = printer.outputFormat() == QPrinter::PdfFormat && printer.paintEngine() &&
                         printer.paintEngine()->type() == QPaintEngine::Pdf;
    // Left empty for the preview and for a real printer, which sends both to the direct painting
    // below.
    const QString file = to_file ? printer.outputFileName() : QString();
    if (!file.isEmpty()) {
        // Printed to a file: written whole, as every file the program writes, or the older one stays.
        write_output(
            file,
            [&](const QString& temp) {
                // The printer is pointed at the temporary file only while painting. The dialog
                // owns the job and may paint again, so the user's file name is put back on success
                // and on an exception alike; otherwise a later print would go to the temporary
                // path.
                printer.setOutputFileName(temp);
                bool painted = false;
                try {
                    painted = paint_form(printer, order, settings, range);
                } catch (...) {
                    printer.setOutputFileName(file);
                    throw;
                }
                printer.setOutputFileName(file);
                // Thrown after the name is restored, and with the user's file, so the message does
                // not show a temporary path.
                if (!painted) throw PermissionError(file);
            },
            pdf_whole);
        return;
    }
    if (paint_form(printer, order, settings, range)) return;
    if (printer.outputFormat() == QPrinter::PdfFormat) throw PermissionError(printer.outputFileName());
    throw Error(QStringLiteral("Не удалось начать печать на принтере «%1»").arg(printer.printerName()));
}

// Rounds to one decimal and joins the sign with a no-break space, so 70.249 is shown as "70,2 %".
QString russian_percent(double value) {
    return fmt_num(as_decimal(QString::number(value, 'f', 1))) + QStringLiteral("\u00a0%");
}

std::optional<double> read_percent(QString text) {
    text.remove(QLatin1Char('%')).remove(QLatin1Char(' ')).remove(QChar(0x00a0)).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

namespace {

// The preview's zoom field: Qt writes and reads it as "70.2%". The user sees "70,2 %" and may
// type either; Qt is handed its own form just before it reads the field. Qt's validator, which
// reads the field by the default locale, gives way: the form it wants is not Qt's own.
class ZoomText : public QObject {
public:
    // The dialog becomes the parent, so this object lives as long as the widgets it points to and
    // is deleted along with them.
    ZoomText(QComboBox* combo, QPrintPreviewWidget* preview, QObject* owner)
        : QObject(owner), combo(combo), edit(combo->lineEdit()), preview(preview) {
        // Entries that are not percentages are left as they are.
        for (int i = 0; i < combo->count(); ++i)
            if (const auto v = read_percent(combo->itemText(i))) combo->setItemText(i, russian_percent(*v));
        edit->setValidator(nullptr);
        edit->setMaxLength(12);
        edit->installEventFilter(this);
        // Before the combo box's own textActivated, which Qt reads the field on.
        connect(combo, &QComboBox::activated, this, [this](int i) {
            if (const auto v = read_percent(this->combo->itemText(i))) hand_over(*v);
        });
        // textEdited comes from the user's typing only, not from setText, so the rewrites made by
        // this class do not count as typing.
        connect(edit, &QLineEdit::textEdited, this, [this] { typing = true; });
        // Put off to the next turn of the event loop, so the field is not rewritten in the middle
        // of the change being reported.
        connect(edit, &QLineEdit::textChanged, this, [this] { QTimer::singleShot(0, this, [this] { show(); }); });
        show();
    }

protected:
    // Puts Qt's spelling into the field and returns false, so that the key or the focus change
    // goes on to Qt, which then reads a form it understands.
    bool eventFilter(QObject*, QEvent* e) override {
        const bool enter = e->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return ||
                                                              static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter);
        // Leaving the field untouched changes nothing; Qt reads the shown form as no number.
        if (enter || (e->type() == QEvent::FocusOut && typing)) {
            // Cleared first, as show does nothing while it is set.
            typing = false;
            // Empty, zero or negative input falls back to the current zoom: a factor of 0.702 is
            // handed over as 70.2.
            const auto v = read_percent(edit->text());
            // What cannot be read shows the zoom in force again.
            hand_over(v && *v > 0 ? *v : preview->zoomFactor() * 100);
        }
        return false;
    }

private:
    QComboBox* combo;
    QLineEdit* edit;
    QPrintPreviewWidget* preview;
    // While set, the field holds Qt's spelling and show must leave it alone.
    bool handing = false;
    // While set, the user is in the middle of an entry, and reformatting would change the text
    // under the cursor.
    bool typing = false;

    void hand_over(double value) {
        handing = true;
        // Six significant digits without trailing zeros: 70.2 gives "70.2%" and 100 gives "100%".
        edit->setText(QString::number(value, 'g', 6) + QLatin1Char('%'));
        // Runs once the present event is over and Qt has read the field. The show queued by
        // setText comes earlier and finds handing still set, so show is called again here.
        QTimer::singleShot(0, this, [this] {
            handing = false;
            show();
        });
    }

    // Rewrites a readable number in the Russian form. That sets off textChanged and one more pass,
    // which reads the same value, finds the text equal and stops.
    void show() {
        if (handing || typing) return;
        const auto v = read_percent(edit->text());
        if (!v) return;
        const QString shown = russian_percent(*v);
        if (edit->text() != shown) edit->setText(shown);
    }
};

}  // namespace

namespace {

// The tool bar's pictures, drawn in the program's colours on a 24 px square: lines in the text
// colour, the print command in the accent; muted where the command is off.
enum class Glyph { FitWidth, FitPage, ZoomOut, ZoomIn, Portrait, Landscape, First, Previous, Next, Last,
                   Single, Facing, Overview, PageSetup, Print };

// Expects the pen set and no brush, as glyph_icon prepares them. Shapes that are filled or dotted
// save and restore the painter, so the change does not reach what is drawn after them.
void draw_glyph(QPainter& p, Glyph g) {
    const auto page = [&p](QRectF r) { p.drawRoundedRect(r, 1.5, 1.5); };
    const auto arrow = [&p](double x, double dir) {  // a filled triangle pointing by dir
        p.save();
        p.setBrush(p.pen().color());
        // The tip lies 5 from x towards dir and the base 2 behind it. Next, at 13.5 with dir 1,
        // spans 11.5 to 18.5; Previous, at 10.5 with dir -1, spans 12.5 to 5.5, its mirror image
        // about the middle at 12.
        const QPointF tri[] = {{x + 5 * dir, 12}, {x - 2 * dir, 6.5}, {x - 2 * dir, 17.5}};
        p.drawPolygon(tri, 3);
        p.restore();
    };
    switch (g) {
    case Glyph::FitWidth:
        page({5, 3, 14, 18});
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
        p.drawLine(QPointF(7.5, 12), QPointF(10, 9.5));
        p.drawLine(QPointF(7.5, 12), QPointF(10, 14.5));
        p.drawLine(QPointF(16.5, 12), QPointF(14, 9.5));
        p.drawLine(QPointF(16.5, 12), QPointF(14, 14.5));
        break;
    case Glyph::FitPage:
        page({5, 3, 14, 18});
        p.drawRect(QRectF(8.5, 6.5, 7, 11));
        break;
    case Glyph::ZoomOut:
    case Glyph::ZoomIn:
        p.drawEllipse(QRectF(3.5, 3.5, 12, 12));
        p.drawLine(QPointF(14, 14), QPointF(20.5, 20.5));
        p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
        // Both zoom pictures share the lens, the handle and the level stroke; the upright one
        // turns the minus into a plus.
        if (g == Glyph::ZoomIn) p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
        break;
    case Glyph::Portrait:
        page({6.5, 3, 11, 18});
        break;
    case Glyph::Landscape:
        page({3, 6.5, 18, 11});
        break;
    case Glyph::First:
        p.drawLine(QPointF(6, 6), QPointF(6, 18));
        arrow(10, -1);
        break;
    case Glyph::Previous:
        arrow(10.5, -1);
        break;
    case Glyph::Next:
        arrow(13.5, 1);
        break;
    case Glyph::Last:
        arrow(14, 1);
        p.drawLine(QPointF(18, 6), QPointF(18, 18));
        break;
    case Glyph::Single:
        page({7, 3, 10, 18});
        break;
    case Glyph::Facing:
        page({2.5, 4, 9, 16});
        page({12.5, 4, 9, 16});
        break;
    case Glyph::Overview:
        for (double x : {3.5, 13.0})
            for (double y : {3.0, 13.0}) page({x, y, 7.5, 8});
        break;
    case Glyph::PageSetup:
        page({5, 3, 14, 18});
        p.save();
        p.setPen(QPen(p.pen().color(), 1, Qt::DotLine));
        p.drawRect(QRectF(8, 6, 8, 12));
        p.restore();
        break;
    case Glyph::Print:
        p.drawRect(QRectF(7, 3.5, 10, 5));
        p.drawRoundedRect(QRectF(3, 8.5, 18, 8.5), 2, 2);
        p.save();
        p.setBrush(p.pen().color());
        p.drawRect(QRectF(7, 14, 10, 6.5));
        p.restore();
        break;
    }
}

// Draws the picture four times, for the normal and disabled states at single and double density,
// and QIcon picks the fitting one.
QIcon glyph_icon(Glyph g) {
    QIcon icon;
    const QColor colour(g == Glyph::Print ? C.accent : C.text);
    for (const auto& [mode, pen] : {std::pair{QIcon::Normal, colour}, std::pair{QIcon::Disabled, QColor(C.line2)}})
        for (const int scale : {1, 2}) {
            QPixmap pm(24 * scale, 24 * scale);
            // At scale 2 the pixmap has 48 pixels a side, but with this ratio the painter still
            // works in 24 units, so draw_glyph needs no scaling. It must be set before the painter
            // starts.
            pm.setDevicePixelRatio(scale);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(pen, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            draw_glyph(p, g);
            // Painting has to end before the pixmap is handed to the icon.
            p.end();
            icon.addPixmap(pm, mode);
        }
    return icon;
}

}  // namespace

void program_icons(QPrintPreviewDialog& dialog) {
    // Qt's own commands, known by their texts in its translation (or as they stand without one).
    static const std::pair<const char*, Glyph> commands[] = {
        {"Fit width", Glyph::FitWidth},         {"Fit page", Glyph::FitPage},
        {"Zoom out", Glyph::ZoomOut},           {"Zoom in", Glyph::ZoomIn},
        {"Portrait", Glyph::Portrait},          {"Landscape", Glyph::Landscape},
        {"First page", Glyph::First},           {"Previous page", Glyph::Previous},
        {"Next page", Glyph::Next},             {"Last page", Glyph::Last},
        {"Show single page", Glyph::Single},    {"Show facing pages", Glyph::Facing},
        {"Show overview of all pages", Glyph::Overview}, {"Page setup", Glyph::PageSetup},
        {"Print", Glyph::Print},
    };
    // Each action's text is compared with the translation of Qt's English one, so this works in
    // whichever language the dialog was built. An action that matches nothing keeps the icon it
    // had.
    for (QToolBar* bar : dialog.findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            for (const auto& [english, glyph] : commands)
                if (action->text() == QCoreApplication::translate("QPrintPreviewDialog", english)) {
                    action->setIcon(glyph_icon(glyph));
                    break;
                }
}

void russian_zoom(QPrintPreviewDialog& dialog) {
    // Without a preview widget there is no zoom to fall back on, so the combo boxes stay as Qt
    // made them.
    auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    if (!preview) return;
    for (QComboBox* combo : dialog.findChildren<QComboBox*>())
        if (combo->isEditable() && combo->lineEdit()) new ZoomText(combo, preview, &dialog);
}

}  // namespace malvek::ui
