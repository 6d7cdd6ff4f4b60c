#pragma once

// A one-line stock search with suggestions: what the user settles on, a chosen suggestion or a
// typed text confirmed with Enter, comes out as one signal.

#include <QLineEdit>

#include "app/stock/item_search.h"

class QCompleter;
class QKeyEvent;
class QStandardItemModel;

namespace malvek::ui {

class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchBox(const QString& placeholder);

    // Replaces the suggestions; the field's text stays.
    void set_pairs(const SuggestionPairs& pairs);

    // Emits picked with the trimmed text and empties the field, unless the text is blank or
    // the suggestion list is open.
    void _submit(const QString& text);

    QStandardItemModel* model = nullptr;
    QCompleter* comp = nullptr;

Q_SIGNALS:
    void picked(const QString& text);

protected:
    // Enter while the list is open takes the suggestion it highlights, or its only one.
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace malvek::ui
