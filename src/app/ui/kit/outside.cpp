/*
 * Carries out the default desktop actions behind small virtual interfaces: opening files, running
 * dialogs and relaunching. open_written reports through the Asker only when the opener returns
 * false.
 */
#include "app/ui/kit/outside.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/model/paths.h"
#include "app/ui/kit/asker.h"

namespace malvek::ui {

bool DesktopOpener::open(const QUrl& url) { return QDesktopServices::openUrl(url); }

// With folder set, "/a/b.pdf" opens "/a", yet the message still names the file itself.
void open_written(QWidget* parent, DesktopOpener& opener, Asker& asker, const QString& path, bool folder) {
    const QString target = folder ? QFileInfo(path).absolutePath() : path;
    if (opener.open(QUrl::fromLocalFile(target))) return;
    asker.information(parent, QStringLiteral("Файл сохранён"),
                      QStringLiteral("Файл сохранён:\n") + QDir::toNativeSeparators(path) +
                          (folder ? QStringLiteral("\n\nОткрыть папку с ним не удалось.")
                                  : QStringLiteral("\n\nОткрыть его не удалось: на компьютере нет программы, "
                                                   "которая открывает такие файлы.")));
}

// Made on the first call and shared by later callers until the program exits.
DesktopOpener& default_opener() {
    static DesktopOpener opener;
    return opener;
}

int DialogRunner::run(QDialog& dialog) { return dialog.exec(); }

DialogRunner& default_dialog_runner() {
    static DialogRunner runner;
    return runner;
}

// The qualified name is needed: plain relaunch would find this method and recurse.
void Relauncher::relaunch(const QStringList& args) { malvek::relaunch(args); }

}  // namespace malvek::ui
