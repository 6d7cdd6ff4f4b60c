#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <utility>

class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QVBoxLayout;

namespace malvek::ui {

// Role under which a suggestion keeps the text it inserts (its display text may say more).
inline constexpr int COMPLETE_ROLE = Qt::UserRole + 1;

// Quick-add row under a lines table: a field with suggestions, "+ ДОБАВИТЬ" and an optional
// extra button (its clicked signal is the owner's to connect). It only hands on one text.
class AddBar : public QWidget {
    Q_OBJECT
public:
    explicit AddBar(const QString& placeholder, const QString& extra_button = {}, QWidget* parent = nullptr);

    // Replaces every suggestion; each pair is (text to insert, text shown).
    void set_suggestions(const QList<std::pair<QString, QString>>& pairs);

    QLineEdit* edit = nullptr;
    QPushButton* add_btn = nullptr;
    QPushButton* extra_btn = nullptr;  // null when the bar has none
    QStandardItemModel* model = nullptr;
    QCompleter* completer = nullptr;

Q_SIGNALS:
    // Stripped, never empty.
    void submitted(const QString& text);

private:
    void _submit(const QString& text);
};

// The table stacked over its add bar, 8 px apart, no margins.
QWidget* card_table(QWidget* table, AddBar* bar);

// Strip offering the works and parts that usually go with a work: one ticked box per option.
// Values are opaque and come back unchanged through accepted().
class RelatedBar : public QFrame {
    Q_OBJECT
public:
    explicit RelatedBar(QWidget* parent = nullptr);

    // Shows a new offer in place of the old one; an empty offer clears and hides the bar.
    void offer(const QString& work_name, const QList<std::pair<QString, QVariant>>& options);

    QLabel* title = nullptr;
    QVBoxLayout* box = nullptr;
    QList<std::pair<QString, QVariant>> options;
    QList<QCheckBox*> checks;

Q_SIGNALS:
    // The ticked options' values in offer order; never empty.
    void accepted(const QVariantList& values);

private:
    void _accept();
};

}  // namespace malvek::ui
