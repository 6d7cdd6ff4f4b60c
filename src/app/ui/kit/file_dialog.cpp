// The file and folder dialogs: the platform's own where it has one; Qt's own elsewhere, sized to
// show its columns and with the texts Qt's translation leaves in English in the program's words.
#include "app/ui/kit/kit.h"
#include "app/ui/kit/screen_fit.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QIcon>
#include <QLocale>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace malvek::ui {

QString existing_folder(const QString& path) {
    if (path.isEmpty()) return QDir::homePath();
    QString at = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo(at).isDir()) {
        const QString up = QFileInfo(at).absolutePath();
        if (up == at) return QDir::homePath();
        at = up;
    }
    return at;
}

QString file_size_text(qint64 bytes) {
    const QLocale here;
    if (bytes < 1024) return here.toString(bytes) + QStringLiteral("\u00a0байт");
    static const QString units[] = {QStringLiteral("КБ"), QStringLiteral("МБ"), QStringLiteral("ГБ"),
                                    QStringLiteral("ТБ")};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    return here.toString(value, 'f', value < 10 ? 1 : 0) + QChar(0x00a0) + units[unit];
}

namespace {

const QString DATE_FORMAT = QStringLiteral("dd.MM.yyyy HH:mm");

// The file system model's sizes, dates and folder kind in the program's locale and words; the
// names and the other kinds (the system's own, already translated) as they are.
class FileTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& at, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || at.column() < 1 || at.column() > 3)
            return QIdentityProxyModel::data(at, role);
        const QModelIndex source = mapToSource(at);
        const bool folder = files->isDir(source);
        switch (at.column()) {
        case 1: return folder ? QString() : file_size_text(files->size(source));
        case 2: return folder ? QStringLiteral("Папка") : QIdentityProxyModel::data(at, role);
        default: return QLocale().toString(files->lastModified(source), DATE_FORMAT);
        }
    }
};

// Qt's own dialog only: the platform's has none of these widgets.
void dress(QFileDialog& dialog) {
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details) return;
    dialog.setProxyModel(new FileTexts(&dialog));
    dialog.setViewMode(QFileDialog::Detail);
    fit_to_screen(&dialog, {980, 600});
    // The kinds and dates whole, the sizes at their widest; the names take the rest.
    const QFontMetrics fm(details->font());
    QHeaderView* h = details->header();
    h->setStretchLastSection(false);
    h->setSectionResizeMode(0, QHeaderView::Stretch);
    const int pad = 28;
    const int widths[] = {fm.horizontalAdvance(file_size_text(1023 * 1024)) + pad,
                          fm.horizontalAdvance(QStringLiteral("Электронная таблица Microsoft Excel")) + pad,
                          fm.horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + pad};
    h->ensurePolished();
    for (int c = 1; c <= 3; ++c) {
        h->setSectionResizeMode(c, QHeaderView::Interactive);
        h->resizeSection(c, std::max(widths[c - 1], h->sectionSizeHint(c)));
    }
    // Qt's stock pictures give way to the program's text buttons.
    const std::pair<const char*, QString> buttons[] = {
        {"backButton", QStringLiteral("‹")},          {"forwardButton", QStringLiteral("›")},
        {"toParentButton", QStringLiteral("↑")},      {"newFolderButton", QStringLiteral("+ ПАПКА")},
        {"listModeButton", QStringLiteral("СПИСОК")}, {"detailModeButton", QStringLiteral("ТАБЛИЦА")},
    };
    for (const auto& [name, text] : buttons)
        if (auto* b = dialog.findChild<QToolButton*>(QString::fromLatin1(name))) {
            b->setIcon(QIcon());
            b->setText(text);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            // Qt sizes them for a picture.
            b->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            b->ensurePolished();
            b->setMinimumWidth(b->sizeHint().width());
        }
}

QString run(QFileDialog& dialog) {
    dress(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

QString open_file_name(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
    QFileDialog dialog(parent, title, existing_folder(folder));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The filter's name says what it takes; its patterns would not fit the field.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(filter);
    return run(dialog);
}

QString folder_name(QWidget* parent, const QString& title, const QString& folder) {
    QFileDialog dialog(parent, title, existing_folder(folder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return run(dialog);
}

}  // namespace malvek::ui
