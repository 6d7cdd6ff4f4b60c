// Posting the reviewed document as one receipt.

#include "app/ui/import/import_dialog.h"

#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/ui/import/import_texts.h"
#include "app/ui/kit/asker.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

namespace malvek::ui {

std::vector<PostingRow> ImportDialog::_posting_rows() const {
    const QString kind = f_kind->currentData().toString();
    std::vector<PostingRow> out;
    for (const ReviewRow& r : rows) {
        if (!r.include) continue;
        PostingRow p;
        if (r.item) p.item_id = r.item->id;
        p.kind = kind;
        p.name = r.name;
        p.article = r.article;
        p.brand = r.brand;
        p.unit = r.unit;
        p.qty = as_decimal(r.qty);
        p.price = _price(r);
        // The supplier's own articles, never the edited one: a hand-picked item learns them all,
        // a new card only the further ones (its main article is the card's own).
        if (r.item && r.manual) {
            if (!r.line.article.isEmpty()) p.aliases.push_back(r.line.article);
            for (const QString& a : r.line.alt_articles)
                if (!a.isEmpty()) p.aliases.push_back(a);
        } else if (!r.item) {
            p.aliases.assign(r.line.alt_articles.begin(), r.line.alt_articles.end());
        }
        out.push_back(std::move(p));
    }
    return out;
}

void ImportDialog::_post() {
    if (result_info_) return;  // the receipt is stored: never a second time
    // A figure being typed is posted; one its cell refused stops the posting.
    if (!_commit_cell()) return;
    QStringList zero, finer;
    bool any = false;
    for (const ReviewRow& r : rows) {
        if (!r.include) continue;
        any = true;
        if (as_decimal(r.qty) <= Decimal()) zero << r.name;
        // A document's quantity finer than the journal's thousandths would be posted rounded.
        else if (!whole_thousandths(r.qty)) finer << r.name + QStringLiteral(" — ") + fmt_num(r.qty);
    }
    if (!any) {
        asker->warning(this, QStringLiteral("Приход"), QStringLiteral("Не выбрано ни одной строки."));
        return;
    }
    if (!zero.isEmpty()) {
        asker->warning(this, QStringLiteral("Приход"),
                       QStringLiteral("Укажите количество больше нуля:\n• ") + zero.join(QStringLiteral("\n• ")));
        return;
    }
    if (!finer.isEmpty()) {
        asker->warning(this, QStringLiteral("Приход"),
                       QStringLiteral("Склад ведёт учёт до тысячных: впишите количество не больше чем с тремя знаками "
                                      "после запятой:\n• ") +
                           finer.join(QStringLiteral("\n• ")));
        return;
    }
    // A document its own total contradicts is posted only when the user says so.
    if (const FiguresAccount sums = _sums_check();
        sums.disagree && !asker->question(this, QStringLiteral("Приход"),
                                          sums.text + QStringLiteral(".\nПровести приход всё равно?")))
        return;
    const QString ref = _doc_ref();
    // The asker's question answers No on Enter: a reflex must not add a delivery twice.
    if (storage.doc_imported(ref) &&
        !asker->question(this, QStringLiteral("Документ уже загружали"),
                         QStringLiteral("«") + ref + QStringLiteral("» уже проводили приходом.\n") +
                             QStringLiteral("Загрузить ещё раз? Остатки увеличатся повторно.")))
        return;

    const Decimal markup = as_decimal(QString::number(f_markup->value(), 'f', 1));
    try {
        result_info_ = storage.post_import(_posting_rows(), ref, f_comment->text(), markup);
    } catch (const UserError& e) {
        // A line the journal cannot take (a quantity of a billion or more read from the file):
        // nothing is posted, and the review stays open to mend or leave out that line.
        asker->warning(this, QStringLiteral("Приход"), e.text());
        return;
    }
    // From here the receipt is stored: whatever happens to the settings, the dialog is done.
    post_btn->setEnabled(false);
    Settings chosen;
    chosen[QStringLiteral("import_with_vat")] = _with_vat();
    chosen[QStringLiteral("import_kind")] = f_kind->currentData().toString();
    try {
        storage.save_settings(chosen);
    } catch (...) {
        accept();
        throw;
    }
    accept();
}

}  // namespace malvek::ui
