/*
 * Turns a parsed supplier document into a table of editable rows and guards them until they are
 * posted or dropped. The constructor matches all lines to stock cards in one call, fills rows from
 * the answers, then builds the widgets, draws the table and shows the warnings. From there rows
 * hold the working values: prices are worked out from them and the VAT choice, and the check
 * against the document's figures is made from the same rows. User changes set edited_, which
 * decides whether closing has to ask first.
 */
#include "app/ui/import/import_dialog.h"

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/importer/recognise/figures.h"
#include "app/store/storage.h"
#include "app/ui/import/import_texts.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/column_room.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/open_cell.h"
#include "app/ui/kit/screen_fit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace malvek::ui {

namespace {

// A setting's value, or none when the map does not hold it.
const Json* setting(const Settings& s, const QString& key) {
    const auto it = s.find(key);
    // Points into the map itself, so it is good only while the settings stay unchanged.
    return it == s.end() ? nullptr : &it->second;
}

// Whether a stored value counts as yes, the way a flag typed into the settings file reads.
bool truthy(const Json& v) {
    // Null, an empty string and a numeric zero count as no; a value that is none of the tested
    // types counts as yes.
    if (v.is_bool()) return v.to_bool();
    if (v.is_null()) return false;
    if (v.is_string()) return !v.to_string().isEmpty();
    if (v.is_int()) return v.to_int() != 0;
    if (v.is_number()) return v.to_double() != 0.0;
    return true;
}

}  // namespace

ImportDialog::ImportDialog(Storage& storage_, const Settings& settings, ParsedDoc doc_, QWidget* parent,
                           Asker* asker_)
    : QDialog(parent), storage(storage_), doc(std::move(doc_)), asker(asker_ ? asker_ : &default_asker()) {
    setWindowTitle(QStringLiteral("Приход из файла поставщика"));
    // The callback redraws the table and then warns, so a refused text is gone from the cell by
    // the time the box opens.
    refusal_ = new CellRefusal(this, [this](const QString& text) { _show_refusal(text); });
    fit_to_screen(this, {1320, 760});

    // Every line is matched once, all against one reading of the cards, before anything is drawn;
    // later edits never match again.
    std::vector<MatchQuery> queries;
    queries.reserve(doc.lines.size());
    for (const ParsedLine& line : doc.lines)
        queries.push_back({line.article, {line.alt_articles.begin(), line.alt_articles.end()}, line.name, line.brand});
    std::vector<std::optional<ItemMatch>> matched = storage.match_items(queries);
    rows.reserve(doc.lines.size());
    // The queries were pushed in the order of doc.lines, so matched[i] is the answer for line i.
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const ParsedLine& line = doc.lines[i];
        ReviewRow r;
        r.line = line;
        if (matched[i]) {
            r.item = std::move(matched[i]->item);
            r.by_name = matched[i]->by_name;
        }
        // Working copies for editing, beside the untouched line. The price is not copied: left
        // without a value, it follows the VAT choice until one is typed.
        r.name = line.name;
        r.article = line.article;
        r.brand = line.brand;
        r.unit = line.unit;
        r.qty = line.qty;
        r.include = !line.left_out;  // a return is posted only when the user ticks it
        rows.push_back(std::move(r));
    }

    // The order matters: _build() creates the table and fields that the other two calls use, and
    // the duplicate check in _show_warnings() reads the supplier and document fields.
    _build(settings);
    _render();
    _show_warnings();
}

void ImportDialog::_build(const Settings& settings) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 18, 20, 18);
    root->setSpacing(10);
    root->addWidget(_title(QStringLiteral("Приход из файла поставщика")));
    root->addWidget(plain(hint_label(QStringLiteral("Файл: ") + QFileInfo(doc.path).fileName())));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(4);
    f_supplier = new QLineEdit(doc.supplier);
    f_doc = new QLineEdit(doc.doc_title);
    f_comment = new QLineEdit;
    grid->addWidget(_label(QStringLiteral("ПОСТАВЩИК")), 0, 0);
    grid->addWidget(_label(QStringLiteral("ДОКУМЕНТ")), 0, 1);
    grid->addWidget(_label(QStringLiteral("КОММЕНТАРИЙ")), 0, 2);
    grid->addWidget(f_supplier, 1, 0);
    grid->addWidget(f_doc, 1, 1);
    grid->addWidget(f_comment, 1, 2);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    root->addLayout(grid);

    auto* opts = new QHBoxLayout;
    opts->setSpacing(10);
    opts->addWidget(_label(QStringLiteral("ЦЕНА ЗАКУПКИ")));
    // The order fixes the ids the rest relies on: button 0 is the price with VAT, button 1
    // without.
    vat = _segments(opts, {{QStringLiteral("С НДС"), true}, {QStringLiteral("БЕЗ НДС"), false}});
    _set_vat_choice(settings);
    opts->addSpacing(20);
    opts->addWidget(_label(QStringLiteral("НОВЫЕ КАРТОЧКИ")));
    f_kind = new QComboBox;
    for (const auto& [key, title] : KINDS) f_kind->addItem(title, key);
    const Json* kind = setting(settings, QStringLiteral("import_kind"));
    // A missing or non-string setting falls back to "part"; a key the list lacks gives -1 and so
    // selects the first entry.
    const int kind_at = f_kind->findData(kind && kind->is_string() ? kind->to_string() : QStringLiteral("part"));
    f_kind->setCurrentIndex(kind_at < 0 ? 0 : kind_at);
    opts->addWidget(f_kind);
    opts->addWidget(_label(QStringLiteral("НАЦЕНКА, %")));
    f_markup = _qty_spin(1, 10000);
    const Json* markup = setting(settings, QStringLiteral("default_markup"));
    // No stored markup means 30 percent; a stored one that reads as not a number becomes 0 before
    // it reaches the spin box.
    const Decimal markup_value = markup ? _json_decimal(*markup) : Decimal(30);
    f_markup->setValue(markup_value.is_nan() ? 0.0 : markup_value.to_double());
    f_markup->setFixedWidth(90);
    opts->addWidget(f_markup);
    opts->addStretch(1);
    root->addLayout(opts);

    warn = plain(new QLabel);
    warn->setWordWrap(true);
    warn->setStyleSheet(QStringLiteral("color: ") + ORANGE + QLatin1Char(';'));
    root->addWidget(warn);

    check = plain(new QLabel);
    check->setObjectName(QStringLiteral("SumsCheck"));
    check->setWordWrap(true);
    root->addWidget(check);

    // Titles and widths go by position and must keep step with the C_ constants: ten columns, from
    // the check box at 0 to C_EDIT at 9.
    table = _table({QString(), QStringLiteral("Наименование"), QStringLiteral("Артикул"),
                    QStringLiteral("Производитель"), QStringLiteral("Кол-во"), QStringLiteral("Ед."),
                    QStringLiteral("Цена, ₽"), QStringLiteral("Сумма, ₽"), QStringLiteral("Позиция на складе"),
                    QString()},
                   {34, 0, 150, 120, 80, 56, 100, 110, 270, 40});
    // The name keeps priority: brand and article, the figures' spare width, then the stock
    // position give up width for it, cut texts whole in their tooltips; the unit and the figures
    // stay whole.
    keep_column_room(table, {.name = C_NAME,
                             .whole = {C_QTY, C_UNIT, C_PRICE, C_SUM},
                             .donors = {C_BRAND, C_ART, C_QTY, C_PRICE, C_SUM, C_MATCH},
                             .samples = {{C_QTY, QStringLiteral("1000,5")},
                                         {C_UNIT, QStringLiteral("компл")},
                                         {C_PRICE, fmt_money(as_decimal("99999.99"))},
                                         {C_SUM, fmt_money(as_decimal("999999.99"))}}});
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    connect(table, &QTableWidget::itemChanged, this, &ImportDialog::_cell_changed);
    _init_row_buttons();
    root->addWidget(table, 1);

    auto* bottom = new QHBoxLayout;
    summary = hint_label(QString());
    bottom->addWidget(summary, 1);
    bottom->addWidget(_label(QStringLiteral("ИТОГО")));
    total = new QLabel;
    total->setObjectName(QStringLiteral("SumValue"));
    bottom->addWidget(total);
    bottom->addSpacing(16);
    // ОТМЕНА asks as Escape does before typed lines are dropped
    QPushButton* cancel = push_button(QStringLiteral("ОТМЕНА"), [this] { reject(); }, QStringLiteral("Ghost"));
    post_btn = push_button(QStringLiteral("ПРОВЕСТИ ПРИХОД"), [this] { _post(); }, QStringLiteral("Primary"));
    bottom->addWidget(cancel);
    bottom->addWidget(post_btn);
    root->addLayout(bottom);
    // Enter that ends a cell edit or a field must press nothing: not the posting, and not a
    // price switch whose redraw would drop the edit being committed.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    // idClicked comes from the user's clicks, not from setChecked(), so choosing a button in code
    // redraws nothing.
    connect(vat, &QButtonGroup::idClicked, this, [this](int) { _render(); });
    // The table is drawn with its signals blocked: what it reports is the user's.
    connect(table, &QTableWidget::itemChanged, this, [this] { edited_ = true; });
    // textEdited, unlike textChanged, stays silent when code sets the text, so a filled-in field
    // does not count as an edit.
    for (QLineEdit* f : {f_supplier, f_doc, f_comment}) connect(f, &QLineEdit::textEdited, this, [this] { edited_ = true; });
}

void ImportDialog::reject() {
    // A figure being typed is an edit the question is about; one the cell refused is named in it.
    const QString refused = refusal_->commit({table});
    if (!refused.isEmpty()) _render();
    if ((edited_ || !refused.isEmpty()) &&
        !asker->question(this, windowTitle(),
                         (refused.isEmpty() ? QString() : refused + QStringLiteral("\n\n")) +
                             QStringLiteral("Закрыть без сохранения?")))
        return;
    QDialog::reject();
}

bool ImportDialog::_commit_cell() {
    return refusal_->commit_or_show({table});
}

void ImportDialog::_show_refusal(const QString& text) {
    _render();  // the cell shows the row's kept value again
    asker->warning(this, QStringLiteral("Приход"), text);
}

void ImportDialog::_set_vat_choice(const Settings& settings) {
    const Json* with_vat = setting(settings, QStringLiteral("import_with_vat"));
    // Without a stored choice the price with VAT is taken. This is only a first pick, which the
    // document's own prices may override below.
    vat->button((!with_vat || truthy(*with_vat)) ? 0 : 1)->setChecked(true);
    // Only a document with both kinds of price leaves the choice to the user.
    const bool both = doc.has_net && doc.has_gross;
    vat->button(0)->setEnabled(both);
    vat->button(1)->setEnabled(both);
    // A document with gross prices only gets button 0 even if the setting said without VAT; one
    // without gross prices gets button 1. Both buttons are disabled by then, but checking them
    // from code still works.
    if (!both) vat->button(doc.has_gross ? 0 : 1)->setChecked(true);
}

bool ImportDialog::_with_vat() const {
    return vat->checkedButton()->property("value").toBool();
}

Decimal ImportDialog::_price(const ReviewRow& r) const { return _price(r, _with_vat()); }

// A typed price wins under either VAT choice: with 150 typed, both give 150. Otherwise the parsed
// line supplies the price for the choice given.
Decimal ImportDialog::_price(const ReviewRow& r, bool with_vat) { return r.price ? *r.price : r.line.price(with_vat); }

void ImportDialog::_show_warnings() {
    QStringList notes = doc.warnings;
    // Asked with the reference built from the fields as they stand now, and put ahead of the
    // parser's own warnings.
    if (storage.doc_imported(_doc_ref()))
        notes.prepend(QStringLiteral("Этот документ уже проводили приходом. Проверьте, не загружаете ли его второй раз."));
    QStringList pieces;
    for (const QString& n : notes) pieces << QStringLiteral("⚠ ") + n;
    warn->setText(pieces.join(QStringLiteral("  ")));
    warn->setVisible(!notes.isEmpty());
}

// Holds a pointer to the row's parsed line, not a copy, so the result must not outlive the row or
// a change to the rows vector.
HeldLine ImportDialog::_held(const ReviewRow& r) { return {&r.line, as_decimal(r.qty), r.price, r.include}; }

std::vector<HeldLine> ImportDialog::_held_rows() const {
    std::vector<HeldLine> out;
    out.reserve(rows.size());
    for (const ReviewRow& r : rows) out.push_back(_held(r));
    return out;
}

// Worked out afresh on each call from the current quantities, typed prices, ticks and VAT choice,
// with nothing cached to go stale.
FiguresAccount ImportDialog::_sums_check() const { return account_of(doc, _held_rows(), _with_vat()); }

void ImportDialog::_show_sums_check() {
    const FiguresAccount c = _sums_check();
    check->setText(c.text);
    check->setStyleSheet(QStringLiteral("color: ") + (c.disagree ? ORANGE : MUTED) + QLatin1Char(';'));
}

QString ImportDialog::_doc_ref() const {
    QStringList parts;
    // Empty parts are dropped before joining, so no stray comma appears: supplier "А" and document
    // " 15 " give "А, 15", and an empty supplier gives "15".
    for (const QString& t : {trim(f_supplier->text()), trim(f_doc->text())})
        if (!t.isEmpty()) parts << t;
    return parts.join(QStringLiteral(", "));
}

}  // namespace malvek::ui
