// The work-order editor: export to files and printing.
#include "app/ui/editor/order_editor.h"

#include <QDir>
#include <QMessageBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

#include "app/documents/documents.h"
#include "app/ui/editor/print_preview.h"
#include "app/documents/order_xlsx.h"
#include "app/documents/output_file.h"
#include "app/model/paths.h"
#include "app/store/storage.h"
#include "app/ui/kit/outside.h"
#include "app/ui/kit/style.h"
#include "app/ui/kit/screen_fit.h"
#include "app/ui/kit/error_hook.h"

namespace malvek::ui {

void OrderEditor::set_opener(DesktopOpener* opening) { opener = opening ? opening : &default_opener(); }

void OrderEditor::set_dialog_runner(DialogRunner* runner) { dialogs = runner ? runner : &default_dialog_runner(); }

QString OrderEditor::_out_folder() const {
    return output_dir(settings());
}

QString OrderEditor::_out_path(const QString& ext) const {
    const QString who = !order.plate_vin.isEmpty() ? order.plate_vin.section(QLatin1Char('/'), 0, 0) : order.client;
    return QDir(_out_folder())
        .filePath(safe_file_stem(QStringLiteral("Заказ-наряд ") + order_title(settings(), order.number), who, order.date) +
                  ext);
}

QString OrderEditor::_kept_note() const {
    // A closed order is not saved before its file is written: only an open one was just saved.
    return order.is_closed() ? QString() : QStringLiteral("Наряд сохранён, он остался в окне.");
}

void OrderEditor::_export(const QString& ext, const Writer& writer) {
    if (!save()) return;
    const QString path = _out_path(ext);
    try {
        check_output_path(path, _out_folder());
        writer(order, settings(), path);
    } catch (const OutputPathError& e) {
        asker->warning(this, QStringLiteral("Файл не записан"), e.text());
        return;
    } catch (const FolderError& e) {
        asker->warning(this, QStringLiteral("Папка не создана"), e.text());
        return;
    } catch (const PermissionError& e) {
        // The file that failed: the order's, or the temporary folder's where the workbook's parts wait.
        const WriteRefusal why = write_refusal(e, _kept_note());
        asker->warning(this, why.title, why.text);
        return;
    }
    _after_export(path);
}

void OrderEditor::_after_export(const QString& path) {
    const int choice = asker->export_done(this, QDir::toNativeSeparators(path));
    if (choice == Asker::EXPORT_OPEN_FILE || choice == Asker::EXPORT_OPEN_FOLDER)
        open_written(this, *opener, *asker, path, choice == Asker::EXPORT_OPEN_FOLDER);
}

void OrderEditor::export_xlsx() {
    _export(QStringLiteral(".xlsx"), [](const Order& o, const Settings& s, const QString& p) { save_xlsx(o, s, p); });
}

void OrderEditor::export_pdf() {
    _export(QStringLiteral(".pdf"), [](const Order& o, const Settings& s, const QString& p) { save_pdf(o, s, p); });
}

void OrderEditor::print_order() {
    if (!save()) return;
    QPrinter printer(QPrinter::HighResolution);
    setup_printer(printer);
    QPrintPreviewDialog dlg(&printer, this);
    dlg.setWindowTitle(QStringLiteral("Печать заказ-наряда — проверьте лист и нажмите значок принтера"));
    fit_to_screen(&dlg, {1000, 900});
    russian_zoom(dlg);
    program_icons(dlg);
    // The preview fills its scene with grey of its own, which the sheet cannot reach.
    for (auto* view : dlg.findChildren<QGraphicsView*>())
        if (view->scene()) view->scene()->setBackgroundBrush(QColor(C.panel2));
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
        // Painting runs inside the preview's own code: an error is reported, never thrown through it.
        guarded(
            [&] {
                try {
                    print_to(*p, order, settings());
                } catch (const PermissionError& e) {
                    // Printed to a file that could not be written: told as the PDF button tells it.
                    const WriteRefusal why = write_refusal(e, _kept_note());
                    asker->warning(this, why.title, why.text);
                }
            },
            QStringLiteral("while painting the print preview"));
    });
    dialogs->run(dlg);
}

}  // namespace malvek::ui
