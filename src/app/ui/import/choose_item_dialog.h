#pragma once

// Where one line of a supplier's document goes: into a stock item picked from the list, into a
// new card, or nowhere.

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

#include "app/model/models.h"

class QLineEdit;
class QListWidget;

class ChooseItemDialogFixture;
class ImportDialogBench;

namespace malvek {
class Storage;
}

namespace malvek::ui {

class ChooseItemDialog : public QDialog {
    Q_OBJECT
    friend class ::ChooseItemDialogFixture;
    friend class ::ImportDialogBench;

public:
    // Reads the active stock items once; `query` describes the document's line.
    ChooseItemDialog(Storage& storage, const QString& query, QWidget* parent = nullptr);

    // After an accepted run: "skip", "new" or "item"; no value otherwise.
    const std::optional<QString>& result_kind() const { return result_kind_; }
    // The picked item, for "item" only.
    const std::optional<Item>& item() const { return item_; }

private:
    std::vector<Item> items;
    QLineEdit* search = nullptr;
    QListWidget* list = nullptr;
    std::optional<QString> result_kind_;
    std::optional<Item> item_;

    void _fill(const QString& q);
    void _choose();
    void _done(const QString& kind);
};

}  // namespace malvek::ui
