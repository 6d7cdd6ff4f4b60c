#pragma once

// The review of a parsed supplier document before it becomes one stock receipt: every goods
// line matched to a stock card, marked new or left out, corrected and posted whole.

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

#include "app/base/decimal.h"
#include "app/importer/recognise/figures.h"
#include "app/importer/records.h"
#include "app/model/models.h"
#include "app/stock/stock.h"
#include "app/model/settings.h"

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class ImportDialogFixture;
class ImportDialogBench;

namespace malvek {
class Storage;
}

namespace malvek::ui {

struct Asker;
class CellRefusal;

inline const QString FILE_FILTER =
    QStringLiteral("Документы поставщиков (*.pdf *.xlsx *.xlsm *.xls *.docx);;Все файлы (*.*)");

// Columns of the review table; column 0 holds the include check box.
inline constexpr int C_NAME = 1;
inline constexpr int C_ART = 2;
inline constexpr int C_BRAND = 3;
inline constexpr int C_QTY = 4;
inline constexpr int C_UNIT = 5;
inline constexpr int C_PRICE = 6;
inline constexpr int C_SUM = 7;
inline constexpr int C_MATCH = 8;
inline constexpr int C_EDIT = 9;

// One goods line under review. The table is only a view of these records.
struct ReviewRow {
    ParsedLine line;                 // as parsed, never replaced
    bool include = true;
    std::optional<Item> item{};      // no value: a new card
    bool manual = false;             // chosen by hand: its supplier articles are remembered
    bool by_name = false;            // found by its name alone, no article compared
    QString name{};
    QString article{};
    QString brand{};
    QString unit{};
    Decimal qty{};
    std::optional<Decimal> price{};  // typed by hand; no value: the parsed price for the VAT choice
};

class ImportDialog : public QDialog {
    Q_OBJECT
    friend class ::ImportDialogFixture;
    friend class ::ImportDialogBench;

public:
    // Matches every line against the stock and draws the table; the asker answers the boxes
    // (real message boxes when none is given).
    ImportDialog(Storage& storage, const Settings& settings, ParsedDoc doc, QWidget* parent = nullptr,
                 Asker* asker = nullptr);

    // The stock ledger's answer once the receipt is posted; no value before.
    const std::optional<PostingResult>& result_info() const { return result_info_; }

    // Escape and the window's close button: with lines or fields edited, asks first.
    void reject() override;

private:
    Storage& storage;
    ParsedDoc doc;
    Asker* asker;
    std::optional<PostingResult> result_info_;
    std::vector<ReviewRow> rows;
    bool edited_ = false;  // a cell, a line's choice or a field changed by the user
    CellRefusal* refusal_ = nullptr;  // why a cell's text was refused, until it is shown

    QLineEdit* f_supplier = nullptr;
    QLineEdit* f_doc = nullptr;
    QLineEdit* f_comment = nullptr;
    QButtonGroup* vat = nullptr;
    QComboBox* f_kind = nullptr;
    QDoubleSpinBox* f_markup = nullptr;
    QLabel* warn = nullptr;
    QLabel* check = nullptr;  // the lines' sum against the document's total
    QTableWidget* table = nullptr;
    QLabel* summary = nullptr;
    QLabel* total = nullptr;
    QPushButton* post_btn = nullptr;

    void _build(const Settings& settings);
    void _set_vat_choice(const Settings& settings);

    bool _with_vat() const;
    Decimal _price(const ReviewRow& r) const;
    // The same for the purchase-price choice given, as a redraw of every row asks for it.
    static Decimal _price(const ReviewRow& r, bool with_vat);
    void _show_warnings();
    QString _doc_ref() const;

    // The row as the recognition's account holds it, and every row so.
    static HeldLine _held(const ReviewRow& r);
    std::vector<HeldLine> _held_rows() const;
    // The lines held against the document's figures, by the recognition's own account.
    FiguresAccount _sums_check() const;
    void _show_sums_check();

    // The table (import_table.cpp).
    void _init_row_buttons();
    void _render();
    void _cell_changed(QTableWidgetItem* cell);
    // Stores a cell still open for typing; false when it, or the click that runs the command,
    // had a figure refused, which is then shown.
    bool _commit_cell();
    void _show_refusal(const QString& text);
    void _choose(int i);
    // Whether the row's line sum can be worked out to kopecks.
    bool _sums_carry(const ReviewRow& r) const;

    // Posting (import_post.cpp).
    void _post();
    std::vector<PostingRow> _posting_rows() const;
};

}  // namespace malvek::ui
