#pragma once

// What the supplier document parser hands to the rest of the program: goods lines, the document
// record, the parser's refusal and the file kinds it reads.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

#include "app/base/decimal.h"
#include "app/base/errors.h"

namespace malvek {

// The parser's refusal: one Russian sentence shown to the user as it stands.
class ImportError_ : public Error {
public:
    using Error::Error;
};

// File extensions the parser reads, lower case with the point.
inline const std::array<QString, 5> SUPPORTED = {
    QStringLiteral(".pdf"), QStringLiteral(".xlsx"), QStringLiteral(".xlsm"), QStringLiteral(".xls"),
    QStringLiteral(".docx")};

// True when the file name's extension, lower-cased, is one of SUPPORTED.
bool is_supported(const QString& path);

// One goods line of a document.
struct ParsedLine {
    QString name;
    QString article{};
    QStringList alt_articles{};
    QString brand{};
    Decimal qty = Decimal(0);
    QString unit = QStringLiteral("шт");
    std::optional<Decimal> price_net{};
    std::optional<Decimal> price_gross{};
    QString raw_name{};
    // The quantity cell as the document wrote it when no number could be read from it (qty is then
    // 0): the line is shown for the user to complete. Empty for every readable line.
    QString unread_qty{};

    // The unit purchase price under the chosen VAT treatment, in kopecks: the chosen price when
    // present, else the other one unchanged, else 0.
    Decimal price(bool with_vat) const;
};

// One parsed document.
struct ParsedDoc {
    QString path;
    QString supplier{};
    QString doc_title{};
    std::vector<ParsedLine> lines{};
    bool has_net = false;
    bool has_gross = false;
    QStringList warnings{};

    // Supplier and title, those not empty, joined by ", ".
    QString doc_ref() const;
};

}  // namespace malvek
