#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class FirstRunFixture;

namespace malvek {
class Storage;
}

namespace malvek::ui {

// The wizard's result code for "look at the demo first", beside Rejected (0) and Accepted (1).
inline constexpr int DEMO_CHOSEN = 2;

// Asks once, on a database not yet set up, for the workshop's own details.
class FirstRunDialog : public QDialog {
    Q_OBJECT
    friend class ::FirstRunFixture;

public:
    explicit FirstRunDialog(Storage& storage, QWidget* parent = nullptr);

private:
    Storage& storage;
    QLineEdit* f_name = nullptr;
    QLineEdit* f_sub = nullptr;
    QLineEdit* f_phone = nullptr;
    QLineEdit* f_phone2 = nullptr;
    QLineEdit* f_addr = nullptr;
    QDoubleSpinBox* f_rate = nullptr;  // roubles and kopecks, as the settings take them
    QSpinBox* f_posts = nullptr;
    QString logo_file;
    QLabel* logo_preview = nullptr;

    void _pick_logo();
    void _show_logo();
    void _save();

    // Replaceable by tests: the file picker and the information box.
    std::function<QString(QWidget*)> pick_file;
    std::function<void(QWidget*, const QString&, const QString&)> inform;
};

}  // namespace malvek::ui
