/*
 * Runs one pass through the program's main path in a given folder: a new store receives a stock
 * item, an order draws on it and is closed, the order is written as a workbook and a PDF, and both
 * are read back by the importer together with a small docx. Each stage feeds the next, so the
 * order of steps matters. A check that fails still lets the later ones run and ends in a report
 * and the result 1, while a folder, database or report file that can't be handled raises Error.
 */
#include "app/selftest/selftest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/base/errors.h"
#include "app/base/money.h"
#include "app/base/whole_file.h"
#include "app/documents/documents.h"
#include "app/documents/order_xlsx.h"
#include "app/importer/read/docx_writer.h"
#include "app/importer/recognise/parse.h"
#include "app/model/models.h"
#include "app/store/storage.h"

namespace malvek {

namespace {

QString flag(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// A missing file has size 0 for QFileInfo, so a writer that left nothing behind fails here too.
bool larger_than_1000(const QString& path) { return QFileInfo(path).size() > 1000; }

}  // namespace

SelftestWriters default_selftest_writers() {
    return {[](const Order& o, const Settings& s, const QString& p) { save_xlsx(o, s, p); },
            [](const Order& o, const Settings& s, const QString& p) { save_pdf(o, s, p); }};
}

int selftest(const QString& folder, bool ru_ok, const SelftestWriters& writers) {
    const QDir dir(QDir(folder).absolutePath());
    if (!QDir().mkpath(dir.path())) throw Error(QStringLiteral("Не удалось создать папку ") + QDir::toNativeSeparators(dir.path()));
    const QString db = dir.filePath(QStringLiteral("selftest.db"));
    // A database left from an earlier run would bring its own stock and orders into this one, so
    // the run stops if it can't be removed.
    if (QFile::exists(db) && !QFile::remove(db))
        throw Error(QStringLiteral("Не удалось удалить ") + QDir::toNativeSeparators(db));
    Storage store(db);

    Item oil;
    oil.kind = QStringLiteral("consumable");
    oil.name = QStringLiteral("Масло");
    oil.unit = QStringLiteral("л");
    const long long oil_id = store.save_item(oil);
    store.receipt({{oil_id, as_decimal("5"), as_decimal("500")}}, QStringLiteral("проверка"), QString(), as_decimal("30"));
    // Read back after the receipt, since the stock part line below takes its name and sale price
    // from the stored item.
    const std::optional<Item> item = store.get_item(oil_id);
    if (!item) throw Error(QStringLiteral("Позиция склада не найдена после прихода"));

    Order order;
    order.number = 1;
    order.date = QStringLiteral("01.01.2026");
    order.client = QStringLiteral("Проверка");
    order.plate_vin = QStringLiteral("А000АА 00");
    order.hour_rate = as_decimal(store.settings().at(QStringLiteral("hour_rate")));
    const std::vector<CatalogEntry> catalog = store.catalog();
    // With an empty catalogue the order simply has no work line; that alone fails no check.
    if (!catalog.empty()) {
        WorkLine w;
        w.name = catalog.front().name;
        w.hours = catalog.front().hours;
        order.works.push_back(w);
    }
    PartLine brought;
    brought.name = QStringLiteral("Деталь");
    brought.article = QStringLiteral("АРТ-1");
    brought.qty = as_decimal("2");
    brought.price = as_decimal("100.50");
    order.parts.push_back(brought);
    PartLine stocked;
    stocked.name = item->name;
    stocked.qty = as_decimal("4.5");
    stocked.price = item->sale_price;
    // Ties this line to the item received above; the first part line sets no item.
    stocked.item_id = oil_id;
    stocked.unit = QStringLiteral("л");
    order.parts.push_back(stocked);
    order.apply_rate_at(order.hour_rate);

    // An empty result from closing counts as success. Then 5 received less 4.5 used must leave
    // exactly 0.5, and an item absent from the stock map fails as well.
    bool stock_ok = store.close_order(order, QStringLiteral("01.01.2026")).empty();
    if (stock_ok) {
        const StockMap stock = store.stock();
        const auto it = stock.find(oil_id);
        stock_ok = it != stock.end() && it->second == as_decimal("0.5");
    }

    const QString xlsx_path = dir.filePath(QStringLiteral("selftest.xlsx"));
    const QString pdf_path = dir.filePath(QStringLiteral("selftest.pdf"));
    writers.xlsx(order, store.settings(), xlsx_path);
    writers.pdf(order, store.settings(), pdf_path);
    const bool size_ok = larger_than_1000(xlsx_path) && larger_than_1000(pdf_path);

    const QString docx_path = dir.filePath(QStringLiteral("selftest.docx"));
    save_docx(docx_path, {{{QStringLiteral("Наименование"), QStringLiteral("Кол-во"), QStringLiteral("Цена"),
                            QStringLiteral("Сумма")},
                           {QStringLiteral("Фильтр"), QStringLiteral("2"), QStringLiteral("100"), QStringLiteral("200")}}});

    bool import_ok = true;
    for (const QString& path : {pdf_path, xlsx_path, docx_path}) {
        // One document in which no lines are recognised is enough to fail the import check.
        if (parse_document(path).lines.empty()) {
            import_ok = false;
            break;
        }
    }

    // ru_ok is only reported, as is the number of catalogue works; neither changes the result.
    const bool ok = stock_ok && size_ok && import_ok;
    const QString report = QStringLiteral("ok=") + flag(ok) + QStringLiteral(" stock_ok=") + flag(stock_ok) +
                           QStringLiteral(" import_ok=") + flag(import_ok) + QStringLiteral(" ru=") + flag(ru_ok) +
                           QStringLiteral(" works=") + QString::number(catalog.size()) + QStringLiteral(" total=") +
                           money(order.total()).to_plain_string() + QStringLiteral(" data_dir=") +
                           QDir::toNativeSeparators(data_dir_path()) + u'\n';
    const QString out = dir.filePath(QStringLiteral("selftest.txt"));
    try {
        write_whole_bytes(out, report.toUtf8());
    } catch (const FileNotWritten&) {
        throw Error(QStringLiteral("Не удалось записать отчёт ") + QDir::toNativeSeparators(out));
    }
    return ok ? 0 : 1;
}

}  // namespace malvek
