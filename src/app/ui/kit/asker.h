#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace malvek::ui {

// The questions the window and its pages ask the user, replaceable by tests. Texts are shown
// as plain text: they may quote names typed by users.
struct Asker {
    virtual ~Asker() = default;
    // The owner prompt: the typed text, or no value when cancelled.
    virtual std::optional<QString> owner_password(QWidget* parent);
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    virtual void information(QWidget* parent, const QString& title, const QString& text);
    // Yes or No; No is the default answer, so Enter says No. The text is shown as plain text.
    virtual bool question(QWidget* parent, const QString& title, const QString& text);
    // A pick from a list, the first entry preselected: the chosen entry's index, or no value
    // when cancelled. By index, as entries may read alike.
    virtual std::optional<int> choose(QWidget* parent, const QString& title, const QString& prompt,
                                      const QStringList& items);
    // The box after an export: which of its buttons closed it.
    enum { EXPORT_OK = 0, EXPORT_OPEN_FILE = 1, EXPORT_OPEN_FOLDER = 2 };
    virtual int export_done(QWidget* parent, const QString& path);
    // The box after a report is saved: true when the user chose to open it.
    virtual bool report_saved(QWidget* parent, const QString& path);
};

// The asker of a dialog opened without one: real message boxes.
Asker& default_asker();

// A hidden-text prompt: the typed text, or no value when cancelled. The prompt wraps at
// SECRET_PROMPT_WIDTH.
inline constexpr int SECRET_PROMPT_WIDTH = 460;
std::optional<QString> ask_secret(QWidget* parent, const QString& title, const QString& prompt);

}  // namespace malvek::ui
