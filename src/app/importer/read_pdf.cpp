#include "app/base/text.h"
#include "app/importer/pdf/pdf_file.h"
#include "app/importer/readers.h"
#include "app/importer/records.h"

namespace malvek {

DocContent _read_pdf(const QString& path) {
    DocContent out;
    QStringList page_texts;
    qsizetype text_size = 0;  // of the page texts so far, joined
    bool pages_missing = false;
    {
        const pdf::PdfFile file(path);  // closed at the end of the block, also when reading fails
        pdf::FinderBudget finder;
        for (int i = 0; i < file.page_count(); ++i) {
            const pdf::PdfPage page = file.page(i);
            page_texts << page.text();
            const qsizetype page_from = i == 0 ? 0 : text_size + 1;
            text_size = page_from + page_texts.back().size();
            // A page with any drawn table, even a frame around some text, is not read by alignment.
            std::vector<std::vector<CellSpan>> spans;
            std::vector<pdf::PdfTable> found = page.ruled_tables(finder, &spans);
            if (found.empty()) {
                found = page.aligned_tables(finder);
                spans.clear();
            }
            for (std::size_t k = 0; k < found.size(); ++k) {
                Table table;
                for (const auto& row : found[k]) {
                    Row cells;
                    for (const pdf::Cell& c : row) cells.push_back(_cell(c.value_or(QString())));
                    table.push_back(std::move(cells));
                }
                out.tables.push_back(std::move(table));
                out.table_info.push_back({k < spans.size() ? std::move(spans[k]) : std::vector<CellSpan>{}, page_from,
                                          page_texts.back().size()});
            }
        }
        pages_missing = file.pages_missing();
    }
    out.text = page_texts.join(u'\n');
    if (trim(out.text).isEmpty()) {
        // a page tree that gave none of its pages is damaged, not a scan
        if (pages_missing) pdf::refuse_damaged(QStringLiteral("the page tree gave none of its pages"));
        throw ImportError_(QStringLiteral("В PDF нет текста — похоже, это скан или фото. Такие документы программа не "
                                          "читает: попросите у поставщика PDF из учётной программы или Excel."));
    }
    return out;
}

}  // namespace malvek
