#include "app/ui/kit/dialog_look.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace malvek::ui {

QString button_text(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" stands for one ampersand; a single one marks the mnemonic.
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') out += u'&', ++i;
            continue;
        }
        out += text[i];
    }
    return out.toUpper();
}

namespace {

// Keeps a button box's button in the program's case: Qt sets some texts again while the dialog
// is open (the file dialog's "Open" and "Choose"), and each new text is caught as it is drawn.
class ButtonCase : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint || event->type() == QEvent::Show)
            if (auto* b = qobject_cast<QPushButton*>(watched)) {
                const QString want = button_text(b->text());
                if (b->text() != want) b->setText(want);
            }
        return false;
    }
};

// Qt keeps an indent where a message box's icon stands, also when it has none: the texts' column
// beside an empty first one.
void drop_icon_gap(QMessageBox* box) {
    if (box->icon() != QMessageBox::NoIcon) return;
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid) return;
    for (int i = 0; i < grid->count(); ++i) {
        QSpacerItem* spacer = grid->itemAt(i)->spacerItem();
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        // The indent beside the text, not the stretch under it.
        if (spacer && column == 0 && spacer->sizeHint().height() <= 1) spacer->changeSize(0, 0);
    }
    grid->setHorizontalSpacing(0);
    // The buttons' row spans both columns: what it adds goes to the texts'.
    grid->setColumnStretch(1, 1);
    grid->invalidate();
}

class DialogLook : public QObject {
public:
    explicit DialogLook(QObject* parent) : QObject(parent), case_(new ButtonCase(this)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* b = qobject_cast<QPushButton*>(watched);
                b && qobject_cast<QDialogButtonBox*>(b->parentWidget()))
                b->installEventFilter(case_);
        } else if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) drop_icon_gap(box);
        }
        return false;
    }

private:
    ButtonCase* case_;
};

}  // namespace

void install_dialog_look() {
    static QObject* installed = nullptr;
    if (!qApp || installed) return;
    installed = new DialogLook(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace malvek::ui
