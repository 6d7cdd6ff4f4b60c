#include "app/ui/print_preview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

#include <exception>

#include "app/documents.h"
#include "app/models.h"
#include "app/ui/error_hook.h"

namespace malvek::ui {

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
