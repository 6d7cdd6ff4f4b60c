// The import's entry: the file, its parse, the review and the result box.

#include "app/ui/import/run_import.h"

#include "app/importer/parse.h"
#include "app/importer/reader_child.h"
#include "app/store/storage.h"
#include "app/ui/import/import_dialog.h"
#include "app/ui/import/import_texts.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/progress.h"
#include "app/ui/window/error_hook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

#include <new>

namespace malvek::ui {

namespace {

OpenFileFn& open_file_fn() {
    static OpenFileFn fn;
    return fn;
}

QString ask_for_file(QWidget* parent, const QString& folder) {
    const QString title = QStringLiteral("Документ поставщика");
    if (open_file_fn()) return open_file_fn()(parent, title, folder, FILE_FILTER);
    return open_file_name(parent, title, folder, FILE_FILTER);
}

// A file that could not be read at all is named: the sentence alone does not say which.
QString refusal_text(const QString& file, const QString& text) {
    if (text != unreadable_file_text() && text != slow_file_text()) return text;
    return QStringLiteral("«%1»\n\n%2").arg(QFileInfo(file).fileName(), text);
}

// Reads the file; once that lasts, a box says so and lets the user stop it (none then). A usual
// document is read before the box would show.
std::optional<DocContent> read_with_box(QWidget* parent, const QString& file, ReadingChild& child) {
    std::unique_ptr<QProgressDialog> box;
    return read_document(file, [&](qint64 elapsed_ms) {
        if (elapsed_ms < READING_BOX_AFTER_MS) return true;
        if (!box) {
            box = progress_box(parent, QStringLiteral("Документ поставщика"),
                               QStringLiteral("Чтение файла «%1»…").arg(QFileInfo(file).fileName()), true);
            box->show();
        }
        QCoreApplication::processEvents();
        return !box->wasCanceled();
    }, &child);
}

}  // namespace

void set_open_file_fn(OpenFileFn fn) { open_file_fn() = std::move(fn); }

std::optional<PostingResult> run_import(QWidget* parent, Storage& storage, const Settings& settings,
                                        const QString& path, Asker* asker_) {
    Asker& asker = asker_ ? *asker_ : default_asker();
    // Started while the user chooses the file.
    ReadingChild child;
    QString file = path;
    if (file.isEmpty()) {
        QString folder = setting_text(settings, QStringLiteral("import_dir"));
        if (folder.isEmpty()) folder = QDir::home().filePath(QStringLiteral("Downloads"));
        file = ask_for_file(parent, folder);
        if (file.isEmpty()) return std::nullopt;
    }
    // Saved before reading, so that even a refused document moves the next start folder here.
    storage.save_settings({{QStringLiteral("import_dir"), QFileInfo(file).absolutePath()}});

    ParsedDoc doc;
    try {
        std::optional<DocContent> content = read_with_box(parent, file, child);
        if (!content) return std::nullopt;
        doc = parse_content(*content, file);
    } catch (const ImportError_& e) {
        // The user reads the sentence; what the system or a library said of it goes to errors.log.
        if (!refusal_detail(e).isEmpty()) log_error(std::current_exception(), QStringLiteral("reading ") + file);
        asker.warning(parent, QStringLiteral("Документ не разобран"), refusal_text(file, e.text()));
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        asker.warning(parent, QStringLiteral("Документ не разобран"), refusal_text(file, unreadable_file_text()));
        return std::nullopt;
    } catch (const std::exception&) {
        // Whatever a file makes go wrong ends in its refusal; the fault itself is recorded.
        log_error(std::current_exception(), QStringLiteral("Импорт документа поставщика"));
        asker.warning(parent, QStringLiteral("Документ не разобран"), refusal_text(file, unreadable_file_text()));
        return std::nullopt;
    }

    ImportDialog dialog(storage, storage.settings(), std::move(doc), parent, &asker);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const PostingResult info = dialog.result_info().value_or(PostingResult{});
    asker.information(parent, QStringLiteral("Приход проведён"),
                      QStringLiteral("Загружено строк: %1.\nСоздано новых карточек: %2.")
                          .arg(info.lines)
                          .arg(info.new_items));
    return info;
}

}  // namespace malvek::ui
