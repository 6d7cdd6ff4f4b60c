#include "app/base/text.h"
#include "app/importer/pdf/pdf_file.h"
#include "app/importer/readers.h"
#include "app/importer/records.h"

namespace malvek {

DocContent _read_pdf(const QString& path) {
    DocContent out;
    QStringList page_texts;
    bool pages_missing = false;
    {
        const pdf::PdfFile file(path);  // closed at the end of the block, also when reading fails
        pdf::FinderBudget finder;
        for (int i = 0; i < file.page_count(); ++i) {
            const pdf::PdfPage page = file.page(i);
            page_texts << page.text();
            // A page with any drawn table, even a frame around some text, is not read by alignment.
            std::vector<pdf::PdfTable> found = page.ruled_tables(finder);
            if (found.empty()) found = page.aligned_tables(finder);
            for (const pdf::PdfTable& t : found) {
                Table table;
                for (const auto& row : t) {
                    Row cells;
                    for (const pdf::Cell& c : row) cells.push_back(_cell(c.value_or(QString())));
                    table.push_back(std::move(cells));
                }
                out.tables.push_back(std::move(table));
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
