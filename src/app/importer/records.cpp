/*
 * Checks file kinds and answers price questions about a parsed line. The three price methods must
 * choose the same side, net or gross, or a sum would be held against the wrong price. The table
 * reader takes its tolerance from line_slack.
 */
#include "app/importer/records.h"

#include <QFileInfo>

#include "app/base/money.h"

namespace malvek {

bool is_supported(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // No point gives -1 and a bare «.pdf» gives 0, so both are refused, as is a trailing point.
    if (dot <= 0 || dot == name.size() - 1) return false;
    const QString suffix = name.mid(dot).toLower();
    for (const QString& s : SUPPORTED)
        if (s == suffix) return true;
    return false;
}

Decimal ParsedLine::price(bool with_vat) const {
    const auto& first = with_vat ? price_gross : price_net;
    const auto& second = with_vat ? price_net : price_gross;
    if (first) return money(*first);
    if (second) return money(*second);
    return money(Decimal(0));
}

std::optional<Decimal> ParsedLine::own_sum(bool with_vat) const {
    // With one price present its side wins whatever with_vat says; with neither, with_vat decides.
    const bool gross = with_vat ? (price_gross || !price_net) : (!price_net && price_gross);
    return gross ? sum_gross : sum_net;
}

bool ParsedLine::price_rounded(bool with_vat) const {
    const bool gross = with_vat ? (price_gross || !price_net) : (!price_net && price_gross);
    return gross ? gross_rounded : net_rounded;
}

Decimal line_slack(const Decimal& qty, bool rounded) {
    static const Decimal kopeck = Decimal::from_parts(false, 1, -2);
    static const Decimal half_kopeck = Decimal::from_parts(false, 5, -3);
    // Ten units at a rounded price allow 0.01 + 10 × 0.005 = 0.06; the absolute value keeps a
    // negative quantity from shrinking it.
    return rounded ? kopeck + qty.copy_abs() * half_kopeck : kopeck;
}

QString ParsedDoc::doc_ref() const {
    QStringList parts;
    if (!supplier.isEmpty()) parts << supplier;
    if (!doc_title.isEmpty()) parts << doc_title;
    return parts.join(QStringLiteral(", "));
}

}  // namespace malvek
