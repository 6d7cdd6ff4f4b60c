#include "app/ui/editor/print_preview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

#include <exception>

#include "app/base/errors.h"
#include "app/documents/documents.h"
#include "app/documents/output_file.h"
#include "app/model/models.h"
#include "app/ui/window/error_hook.h"

namespace malvek::ui {

void setup_printer(QPrinter& printer) { printer.setPageLayout(form_page_layout()); }

void print_to(QPrinter& printer, const Order& order, const Settings& settings) {
    const PageRange range{printer.fromPage(), printer.toPage(), printer.pageOrder() == QPrinter::LastPageFirst};
    if (paint_form(printer, order, settings, range)) return;
    if (printer.outputFormat() == QPrinter::PdfFormat) throw PermissionError(printer.outputFileName());
    throw Error(QStringLiteral("Не удалось начать печать на принтере «%1»").arg(printer.printerName()));
}

bool print_with_preview(QWidget* parent, const Order& order, const Settings& settings) {
    QPrinter printer(QPrinter::HighResolution);
    setup_printer(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        // An exception must not leave a Qt slot; the preview then shows what was drawn.
        try {
            print_to(*target, order, settings);
        } catch (...) {
            hook(std::current_exception(), QStringLiteral("print_to"));
        }
    });
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace malvek::ui
