#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace malvek::ui {

// The questions the window and its pages ask the user, replaceable by tests.
struct Asker {
    virtual ~Asker() = default;
    // The owner prompt: the typed text, or no value when cancelled.
    virtual std::optional<QString> owner_password(QWidget* parent);
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    virtual void information(QWidget* parent, const QString& title, const QString& text);
    // Yes or No; No is the default answer.
    virtual bool question(QWidget* parent, const QString& title, const QString& text);
    // The box after an export: which of its buttons closed it.
    enum { EXPORT_OK = 0, EXPORT_OPEN_FILE = 1, EXPORT_OPEN_FOLDER = 2 };
    virtual int export_done(QWidget* parent, const QString& path);
};

}  // namespace malvek::ui
