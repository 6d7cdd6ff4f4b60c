// The import's entry: the file, its parse, the review and the result box.

#include "app/ui/import/run_import.h"

#include "app/importer/parse.h"
#include "app/store/storage.h"
#include "app/ui/import/import_dialog.h"
#include "app/ui/import/import_texts.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"

#include <QDir>
#include <QFileInfo>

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

}  // namespace

void set_open_file_fn(OpenFileFn fn) { open_file_fn() = std::move(fn); }

std::optional<PostingResult> run_import(QWidget* parent, Storage& storage, const Settings& settings,
                                        const QString& path, Asker* asker_) {
    Asker& asker = asker_ ? *asker_ : default_asker();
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
        doc = parse_document(file);
    } catch (const ImportError_& e) {
        asker.warning(parent, QStringLiteral("Документ не разобран"), e.text());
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
