// The import's entry: the file, its parse, the review and the result box.

#include "app/ui/import/run_import.h"

#include "app/base/worker.h"
#include "app/importer/parse.h"
#include "app/importer/reader_child.h"
#include "app/store/storage.h"
#include "app/ui/import/import_dialog.h"
#include "app/ui/import/import_texts.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/progress.h"
#include "app/ui/window/error_hook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>

#include <exception>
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

// Before the box shows, the window repaints but takes nothing from the user: the user's input is
// dropped (not kept for the review to come, where a key pressed meanwhile would answer it), and a
// close asked of a window by the system is refused, as it would be under the box.
class UserHeldOff : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A shortcut comes as an event of the program's own, made from a key the user pressed.
        if (event->type() == QEvent::Shortcut) return true;
        if (!event->spontaneous()) return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::Close:
            if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) break;
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The box of one file's reading and recognition: shown once they have lasted a while, with ОТМЕНА.
class ReadingBox {
public:
    ReadingBox(QWidget* parent, const QString& file) : parent_(parent), file_(file) {
        clock_.start();
        qApp->installEventFilter(&held_off_);
    }
    ~ReadingBox() { qApp->removeEventFilter(&held_off_); }
    ReadingBox(const ReadingBox&) = delete;
    ReadingBox& operator=(const ReadingBox&) = delete;

    // Whether the work is still wanted: false once the user pressed ОТМЕНА. The box shows once
    // the work has lasted READING_BOX_AFTER_MS, and holds the window from then on.
    bool wanted() {
        if (!box_ && clock_.elapsed() >= READING_BOX_AFTER_MS) {
            box_ = progress_box(parent_, QStringLiteral("Документ поставщика"),
                                QStringLiteral("Чтение файла «%1»…").arg(QFileInfo(file_).fileName()), true);
            box_->show();
            qApp->removeEventFilter(&held_off_);
        }
        return !box_ || !box_->wasCanceled();
    }
    // The window answers what came for it meanwhile, then as wanted(): for the reading, which asks
    // between its slices.
    bool answer_then_wanted() {
        QCoreApplication::processEvents();
        return wanted();
    }

private:
    QWidget* parent_;
    QString file_;
    QElapsedTimer clock_;
    UserHeldOff held_off_;
    std::unique_ptr<QProgressDialog> box_;
};

// Reads the file; once that lasts, a box says so and lets the user stop it (none then). A usual
// document is read before the box would show.
std::optional<DocContent> read_with_box(const QString& file, ReadingChild& child, ReadingBox& box) {
    return read_document(file, [&](qint64) { return box.answer_then_wanted(); }, &child);
}

// Recognises what was read on a worker that is given the values alone, while the window answers
// and the same box goes on showing. None after ОТМЕНА: the worker's result is then dropped.
std::optional<ParsedDoc> recognise_with_box(DocContent content, const QString& file, const QString& own_name,
                                            ReadingBox& box) {
    const RecogniseFn recognise =
        recognise_fn() ? recognise_fn()
                       : RecogniseFn([own_name](const DocContent& c, const QString& p) { return parse_content(c, p, own_name); });
    const QFuture<ParsedDoc> recognising =
        run_off_thread([recognise, content = std::move(content), file] { return recognise(content, file); });
    if (!wait_answering(recognising, [&box] { return box.wanted(); })) return std::nullopt;
    return take_result(recognising);
}

}  // namespace

void set_open_file_fn(OpenFileFn fn) { open_file_fn() = std::move(fn); }

void set_recognise_fn(RecogniseFn fn) { recognise_fn() = std::move(fn); }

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
        ReadingBox box(parent, file);
        std::optional<DocContent> content = read_with_box(file, child, box);
        if (!content) return std::nullopt;
        // the workshop's own name is never the supplier: given to the worker as a value
        const QString own_name = setting_text(storage.settings(), QStringLiteral("org_name"));
        std::optional<ParsedDoc> recognised = recognise_with_box(std::move(*content), file, own_name, box);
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
