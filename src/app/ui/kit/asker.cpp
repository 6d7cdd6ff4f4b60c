/*
 * Shows the program's modal boxes: each call blocks until its box closes, then turns the user's
 * answer into a plain value. Warnings, notices and yes/no questions share one helper, while boxes
 * with input fields or their own button captions are built in place. Leaving a box without
 * choosing yields the passive answer: no value, No, or the code that opens nothing.
 */
#include "app/ui/kit/asker.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace malvek::ui {

std::optional<QString> ask_secret(QWidget* parent, const QString& title, const QString& prompt) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setLabelText(prompt);
    // A long prompt wraps in a box of a readable width instead of widening it past the window.
    for (auto* label : dialog.findChildren<QLabel*>()) {
        label->setWordWrap(true);
        // Equal minimum and maximum pin the width, so a longer prompt can only grow in height.
        label->setMinimumWidth(SECRET_PROMPT_WIDTH);
        label->setMaximumWidth(SECRET_PROMPT_WIDTH);
    }
    // No value means cancelled; OK on an empty field returns an empty string, so callers can tell
    // the two apart.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

// Only asks: the typed text is returned unchecked, and comparing it is left to the caller.
std::optional<QString> Asker::owner_password(QWidget* parent) {
    return ask_secret(parent, QStringLiteral("Только для владельца"),
                      QStringLiteral("Пароль владельца (или код восстановления):"));
}

namespace {

// Names in the text are never markup. No icon: the title and the text say what the box is.
int plain_box(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
              QMessageBox::StandardButton default_button) {
    QMessageBox box(QMessageBox::NoIcon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_button);
    // For standard buttons exec() returns the pressed button's own value, which is what question()
    // compares with Yes.
    return box.exec();
}

}  // namespace

Asker& default_asker() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid between boxes.
    static Asker asker;
    return asker;
}

void Asker::warning(QWidget* parent, const QString& title, const QString& text) {
    plain_box(parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Asker::information(QWidget* parent, const QString& title, const QString& text) {
    plain_box(parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

// True only for a pressed Yes; Escape or closing the window counts as No.
bool Asker::question(QWidget* parent, const QString& title, const QString& text) {
    // Destructive or costly questions default to No.
    return plain_box(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                     QMessageBox::No) == QMessageBox::Yes;
}

// Returns a position in items, not its text, so two entries that read the same stay distinct:
// picking the second of them gives 1, not 0.
std::optional<int> Asker::choose(QWidget* parent, const QString& title, const QString& prompt,
                                 const QStringList& items) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // The prompt names people: plain text. The combo box is made by setComboBoxItems.
    for (auto* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    auto* combo = dialog.findChild<QComboBox*>();
    if (combo) combo->setCurrentIndex(0);
    // An empty list leaves the combo box at index -1, so even OK gives no value.
    if (dialog.exec() != QDialog::Accepted || !combo || combo->currentIndex() < 0) return std::nullopt;
    return combo->currentIndex();
}

int Asker::export_done(QWidget* parent, const QString& path) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QStringLiteral("Готово"));
    box.setText(QStringLiteral("Файл сохранён:\n") + path);
    QPushButton* file = box.addButton(QStringLiteral("ОТКРЫТЬ ФАЙЛ"), QMessageBox::AcceptRole);
    QPushButton* folder = box.addButton(QStringLiteral("ОТКРЫТЬ ПАПКУ"), QMessageBox::ActionRole);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    // Escape and the window's close button count as OK, which ends in EXPORT_OK.
    box.setEscapeButton(ok);
    box.exec();
    // Buttons with custom captions have no standard value to compare, so the clicked pointer
    // decides.
    if (box.clickedButton() == file) return EXPORT_OPEN_FILE;
    if (box.clickedButton() == folder) return EXPORT_OPEN_FOLDER;
    return EXPORT_OK;
}

bool Asker::report_saved(QWidget* parent, const QString& path) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QStringLiteral("Отчёт сохранён"));
    box.setText(QStringLiteral("Отчёт сохранён:\n") + path);
    box.setTextFormat(Qt::PlainText);
    QPushButton* open = box.addButton(QStringLiteral("ОТКРЫТЬ"), QMessageBox::AcceptRole);
    QPushButton* close = box.addButton(QStringLiteral("ЗАКРЫТЬ"), QMessageBox::RejectRole);
    box.setDefaultButton(close);
    box.setEscapeButton(close);
    box.exec();
    // Nothing is opened here: true only tells the caller that opening was chosen.
    return box.clickedButton() == open;
}

}  // namespace malvek::ui
