#include "app/importer/parse.h"

#include <algorithm>
#include <iterator>

#include "app/base/money.h"
#include "app/importer/parse_internals.h"

namespace malvek {

namespace {

const QString NO_GOODS = QStringLiteral(
    "Не нашёл в документе таблицу товаров (с колонками «Наименование», «Количество», «Цена»). Если это скан — "
    "попросите у поставщика PDF из учётной программы или Excel.");
const QString NO_SUPPLIER = QStringLiteral("Поставщик не найден — впишите вручную.");
const QString NO_TITLE = QStringLiteral("Номер документа не найден — впишите вручную.");
const QString NO_QTY = QStringLiteral("Строк без количества: %1 — впишите количество в таблице или снимите галочку.");
const QString HIDDEN = QStringLiteral("Скрытых строк в файле не загружено: %1");

// The roles of the last table with a header, for its continuation on the next page.
struct LastHeader {
    Roles roles;
    std::size_t cells = 0;
};

}  // namespace

ParsedDoc parse_document(const QString& path) { return parse_content(read_document(path), path); }

ParsedDoc parse_content(const DocContent& content, const QString& path) {
    ParsedDoc doc{path};
    doc.supplier = find_supplier(content.text);
    doc.doc_title = find_doc_title(content.text);
    const std::optional<bool> vat = _prices_include_vat(content.text);

    std::optional<LastHeader> last;
    for (const Table& table : content.tables) {
        if (table.empty()) continue;
        Roles roles;
        int start = 0;
        if (const auto header = _find_header(table)) {
            MergedHeader merged = _merge_header(table, header->index);
            roles = merged.roles;
            start = merged.start;
            last = LastHeader{merged.roles, table[header->index].size()};
        } else if (last && table.front().size() == last->cells) {
            roles = last->roles;
        } else {
            continue;
        }
        std::vector<ParsedLine> got = _parse_table(table, roles, start, vat);
        if (doc.lines.empty()) doc.lines = std::move(got);
        else doc.lines.insert(doc.lines.end(), std::make_move_iterator(got.begin()), std::make_move_iterator(got.end()));
    }
    // lines whose quantity could not be read are shown, but they alone are no goods table
    const auto unread = std::count_if(doc.lines.begin(), doc.lines.end(),
                                      [](const ParsedLine& l) { return !l.unread_qty.isEmpty(); });
    if (unread == static_cast<qsizetype>(doc.lines.size())) throw ImportError_(NO_GOODS);

    if (const auto rate = _doc_vat_rate(content.text); rate && !rate->is_zero()) {
        const Decimal divisor = Decimal(1) + *rate / Decimal(100);
        for (ParsedLine& l : doc.lines)
            if (!l.price_net && l.price_gross) l.price_net = money(*l.price_gross / divisor);
    }
    for (const ParsedLine& l : doc.lines) {
        doc.has_net = doc.has_net || l.price_net.has_value();
        doc.has_gross = doc.has_gross || l.price_gross.has_value();
    }
    if (doc.supplier.isEmpty()) doc.warnings << NO_SUPPLIER;
    if (doc.doc_title.isEmpty()) doc.warnings << NO_TITLE;
    if (unread > 0) doc.warnings << NO_QTY.arg(unread);
    if (content.hidden_rows > 0) doc.warnings << HIDDEN.arg(content.hidden_rows);
    return doc;
}

}  // namespace malvek
