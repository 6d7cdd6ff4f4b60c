// The import's entry: the file, its parse, the review and the result box.

#include "app/ui/import/run_import.h"

#include "app/base/worker.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/read/reader_child.h"
#include "app/store/storage.h"
#include "app/ui/import/import_dialog.h"
#include "app/ui/import/import_texts.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/error_hook.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

#include <exception>
#include <memory>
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

RecogniseFn& recognise_fn() {
    static RecogniseFn fn;
    return fn;
}

// The box of one file's reading and recognition, modal from the start: the window under it takes
// nothing meanwhile (no second import from it, no close under the import), while a box the program
// raises over it is answered as ever. Its ОТМЕНА stops the work.
std::unique_ptr<QProgressDialog> reading_box(QWidget* parent, const QString& file) {
    auto box = progress_box(parent, QStringLiteral("Документ поставщика"),
                            QStringLiteral("Чтение файла «%1»…").arg(QFileInfo(file).fileName()), true);
    box->show();
    return box;
}

// Reads the file in the child and recognises what it gave on a worker that is given the values
// alone, while the window answers and the box shows; none after ОТМЕНА (the child is ended, the
// worker's result dropped).
std::optional<ParsedDoc> read_and_recognise(QWidget* parent, const QString& file, ReadingChild& child,
                                            const QString& own_name) {
    doc_kind(file);  // a suffix no reader takes is refused before any box
    const std::unique_ptr<QProgressDialog> box = reading_box(parent, file);
    const QFuture<DocContent> reading = child.start(file);
    if (!wait_answering(reading, box.get(), &QProgressDialog::canceled)) {
        child.stop();
        return std::nullopt;
    }
    const RecogniseFn recognise =
        recognise_fn() ? recognise_fn()
                       : RecogniseFn([own_name](const DocContent& c, const QString& p) { return parse_content(c, p, own_name); });
    const QFuture<ParsedDoc> recognising =
        run_off_thread([recognise, content = take_result(reading), file] { return recognise(content, file); });
    if (!wait_answering(recognising, box.get(), &QProgressDialog::canceled)) return std::nullopt;
    return take_result(recognising);
}

}  // namespace

void set_open_file_fn(OpenFileFn fn) { open_file_fn() = std::move(fn); }

void set_recognise_fn(RecogniseFn fn) { recognise_fn() = std::move(fn); }

std::optional<PostingResult> run_import(QWidget* parent, Storage& storage, const Settings& settings,
                                        const QString& path, Asker* asker_, std::unique_ptr<ReadingChild> started) {
    Asker& asker = asker_ ? *asker_ : default_asker();
    // Started while the user chooses the file.
    const std::unique_ptr<ReadingChild> child = started ? std::move(started) : std::make_unique<ReadingChild>();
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
        // the workshop's own name is never the supplier: given to the worker as a value
        const QString own_name = setting_text(storage.settings(), QStringLiteral("org_name"));
        std::optional<ParsedDoc> recognised = read_and_recognise(parent, file, *child, own_name);
        if (!recognised) return std::nullopt;
        doc = std::move(*recognised);
    } catch (const ImportRefusal& e) {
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
