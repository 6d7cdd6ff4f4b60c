#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

#include "app/ui/stock/search_box.h"

class QCompleter;
class QPushButton;
class QStandardItemModel;

class AddBarTest;
class EditorFixture;
class EditorBench;

namespace malvek::ui {

// Role under which a suggestion keeps the text it inserts (its display text may say more).
inline constexpr int COMPLETE_ROLE = Qt::UserRole + 1;

// Quick-add row under a lines table: a field with suggestions, "+ ДОБАВИТЬ" and an optional
// extra button (its clicked signal is the owner's to connect). It only hands on one text.
class AddBar : public QWidget {
    Q_OBJECT
    friend class ::AddBarTest;
    friend class ::EditorFixture;
    friend class ::EditorBench;

public:
    explicit AddBar(const QString& placeholder, const QString& extra_button = {}, QWidget* parent = nullptr);

    // Replaces every suggestion; each pair is (text to insert, text shown).
    void set_suggestions(const QList<std::pair<QString, QString>>& pairs);

    QPushButton* extra_btn = nullptr;  // null when the bar has none

Q_SIGNALS:
    // Stripped, never empty.
    void submitted(const QString& text);

private:
    SearchBox* edit = nullptr;  // with the suggestions
    QPushButton* add_btn = nullptr;
    QStandardItemModel* model = nullptr;
    QCompleter* completer = nullptr;
};

// The table stacked over its add bar, 8 px apart, no margins (the table is usually a LinesTable).
QWidget* card_table(QWidget* table, AddBar* bar);

}  // namespace malvek::ui
