#include "app/ui/editor/print_preview.h"

#include <QPrinter>

#include "app/base/errors.h"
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

}  // namespace malvek::ui
