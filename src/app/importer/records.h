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
class ImportRefusal : public Error {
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
    // The line's own sums as the document gives them, without and with VAT.
    std::optional<Decimal> sum_net{};
    std::optional<Decimal> sum_gross{};
    // The price is a quotient (of a sum by the quantity, or by the VAT rate) rounded to kopecks.
    bool net_rounded = false;
    bool gross_rounded = false;
    // What the reading of the line is unsure of («Число вне допустимого: 1E+30»), for the review.
    QStringList doubts{};
    // The review starts with the line not ticked (a return, a minus): posting takes it only when
    // the user ticks it.
    bool left_out = false;
    // What the recognition set the line aside as, where it starts not ticked; for a line of another
    // section, `section` is its heading (empty for a line outside every section).
    enum class Aside { none, returned, other_section, service, deposit };
    Aside aside = Aside::none;
    QString section{};
    // The line's mark in a trace of the recognition (RecognitionTrace); 0 where none is kept.
    int trace_mark = 0;
    // The VAT rate the line's own row states, in per cent («Без НДС» is 0); none where it states none.
    std::optional<Decimal> vat_rate{};
    // The goods table of the file the line was read from (a sheet, a table with its continuations
    // on the next pages), whose own totals are held against its own lines; -1 where none is known.
    int table = -1;

    // The unit purchase price under the chosen VAT treatment, in kopecks: the chosen price when
    // present, else the other one unchanged, else 0.
    Decimal price(bool with_vat) const;
    // The document's own line sum for the price that price(with_vat) takes; none where it has none.
    std::optional<Decimal> own_sum(bool with_vat) const;
    // Whether the price that price(with_vat) takes was rounded from a quotient.
    bool price_rounded(bool with_vat) const;
};

// How far a line's quantity × price may stand from a sum and still agree: a kopeck, and half a
// kopeck a unit where the price is rounded from a quotient.
Decimal line_slack(const Decimal& qty, bool rounded);

// A figure a document states besides its lines: a total, its VAT, a discount or a charge (delivery,
// packaging), a credit (what it takes back from the payable: a return, goods taken from the buyer
// in part payment), the count of its lines, the sum in words, what the buyer has paid already (a
// prepayment, which leaves the rest to pay).
struct StatedFigure {
    enum class Kind { total, vat, discount, charge, count, credit, paid };
    Kind kind = Kind::total;
    Decimal value{};
    QString label{};  // the words the document writes before it («Сумма к оплате»)
    // a credit's or a charge's sum without VAT, where its value is with it and the document gives both
    std::optional<Decimal> net{};
    // the goods table (ParsedLine::table) whose own totals row states it; none for the text's figures
    std::optional<int> table{};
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
    // The document's own totals, without and with VAT, that its lines are held against; none
    // where it states none.
    std::optional<Decimal> total_net{};
    std::optional<Decimal> total_gross{};
    // Every figure the document states besides its lines, in its order, each value once; the
    // review holds the lines against them.
    std::vector<StatedFigure> stated{};

    // Supplier and title, those not empty, joined by ", ".
    QString doc_ref() const;
};

}  // namespace malvek
