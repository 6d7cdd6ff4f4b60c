#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

#include "app/ui/stock/search_box.h"

class QCompleter;
class QPushButton;

class AddBarTest;
class EditorFixture;
class EditorBench;

namespace malvek::ui {

// Role under which a suggestion keeps the text it inserts (its display text may say more).
inline constexpr int COMPLETE_ROLE = Qt::UserRole + 1;

// Suggestions that make a row's shown text only when a view asks for it: the completer's list
// asks for the rows it shows, so a long list costs its keys alone until then, and what a row
// shows is worked out at that moment.
class Suggestions : public QAbstractListModel {
public:
    using ShownFn = std::function<QString(int row)>;
    explicit Suggestions(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Replaces every row: one per key, in order; shown gives row i's display text.
    void reset(QStringList keys, ShownFn shown);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QStringList keys_;
    ShownFn shown_;
};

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
    // The same with the text shown of suggestion i made by shown(i) when the list shows it.
    void set_suggestions(const QStringList& keys, const Suggestions::ShownFn& shown);
    // Shorter hints, longest first, for a field too narrow for its placeholder.
    void set_shorter_hints(const QStringList& shorter);

    QPushButton* extra_btn = nullptr;  // null when the bar has none

Q_SIGNALS:
    // Stripped, never empty.
    void submitted(const QString& text);

private:
    SearchBox* edit = nullptr;  // with the suggestions
    QPushButton* add_btn = nullptr;
    Suggestions* model = nullptr;
    QCompleter* completer = nullptr;
};

// The table stacked over its add bar, 8 px apart, no margins (the table is usually a LinesTable).
QWidget* card_table(QWidget* table, AddBar* bar);

}  // namespace malvek::ui
