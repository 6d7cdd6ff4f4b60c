#include "app/ui/editor/print_preview.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <optional>

#include "app/base/errors.h"
#include "app/base/money.h"
#include "app/documents/documents.h"
#include "app/documents/output_file.h"
#include "app/model/models.h"

namespace malvek::ui {

void setup_printer(QPrinter& printer) { printer.setPageLayout(form_page_layout()); }

void print_to(QPrinter& printer, const Order& order, const Settings& settings) {
    const PageRange range{printer.fromPage(), printer.toPage(), printer.pageOrder() == QPrinter::LastPageFirst};
    if (paint_form(printer, order, settings, range)) return;
    if (printer.outputFormat() == QPrinter::PdfFormat) throw PermissionError(printer.outputFileName());
    throw Error(QStringLiteral("Не удалось начать печать на принтере «%1»").arg(printer.printerName()));
}

QString russian_percent(double value) {
    return fmt_num(D(QString::number(value, 'f', 1))) + QStringLiteral("\u00a0%");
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
    ZoomText(QComboBox* combo, QPrintPreviewWidget* preview, QObject* owner)
        : QObject(owner), combo(combo), edit(combo->lineEdit()), preview(preview) {
        for (int i = 0; i < combo->count(); ++i)
            if (const auto v = read_percent(combo->itemText(i))) combo->setItemText(i, russian_percent(*v));
        edit->setValidator(nullptr);
        edit->setMaxLength(12);
        edit->installEventFilter(this);
        // Before the combo box's own textActivated, which Qt reads the field on.
        connect(combo, &QComboBox::activated, this, [this](int i) {
            if (const auto v = read_percent(this->combo->itemText(i))) hand_over(*v);
        });
        connect(edit, &QLineEdit::textEdited, this, [this] { typing = true; });
        connect(edit, &QLineEdit::textChanged, this, [this] { QTimer::singleShot(0, this, [this] { show(); }); });
        show();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        const bool enter = e->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return ||
                                                              static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter);
        // Leaving the field untouched changes nothing; Qt reads the shown form as no number.
        if (enter || (e->type() == QEvent::FocusOut && typing)) {
            typing = false;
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
    bool handing = false;
    bool typing = false;

    void hand_over(double value) {
        handing = true;
        edit->setText(QString::number(value, 'g', 6) + QLatin1Char('%'));
        QTimer::singleShot(0, this, [this] {
            handing = false;
            show();
        });
    }

    void show() {
        if (handing || typing) return;
        const auto v = read_percent(edit->text());
        if (!v) return;
        const QString shown = russian_percent(*v);
        if (edit->text() != shown) edit->setText(shown);
    }
};

}  // namespace

void russian_zoom(QPrintPreviewDialog& dialog) {
    auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    if (!preview) return;
    for (QComboBox* combo : dialog.findChildren<QComboBox*>())
        if (combo->isEditable() && combo->lineEdit()) new ZoomText(combo, preview, &dialog);
}

}  // namespace malvek::ui
