#include "app/ui/kit/outside.h"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>

#include "app/model/paths.h"

namespace malvek::ui {

void DesktopOpener::open(const QUrl& url) { QDesktopServices::openUrl(url); }

DesktopOpener& default_opener() {
    static DesktopOpener opener;
    return opener;
}

int DialogRunner::run(QDialog& dialog) { return dialog.exec(); }

DialogRunner& default_dialog_runner() {
    static DialogRunner runner;
    return runner;
}

void Relauncher::relaunch(const QStringList& args) { malvek::relaunch(args); }

}  // namespace malvek::ui
