#pragma once

#include <QString>

#include <stdexcept>

namespace malvek {

// Base of the program's own errors: carries its text as QString so Russian survives intact.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const noexcept { return text_; }

private:
    QString text_;
};

// A refusal the user must see: the caller shows text() in a message box as it stands.
class UserError : public Error {
public:
    using Error::Error;
};

}  // namespace malvek
