#pragma once

// Which of the figures a document states besides its lines (its totals, VAT, discounts, charges,
// the count of its lines) a reading of those lines explains. The figures are equations the lines'
// sums must satisfy: a total is the lines' sum, with or without VAT, less the discounts and plus
// the charges; the VAT is the difference of the two sums or a rate of one; a figure between two
// explained ones is explained by their difference.

#include <QString>

#include <optional>
#include <vector>

#include "app/base/decimal.h"
#include "app/importer/records.h"

namespace malvek {

// One line's sums without and with VAT (the same where it gives one kind of price), and how far
// they may stand from the document's own.
struct LineSums {
    Decimal net, gross, slack;
    std::optional<Decimal> rate{};  // the line's own VAT rate
};
// The lines of a reading in their order, and which kinds of price they carry.
struct LinesSums {
    std::vector<LineSums> lines{};
    bool has_net = false, has_gross = false;
    // Lines left out that the document may take back from what it charges: a return, goods of a
    // section beside the delivery (taken from the buyer in part payment).
    std::vector<LineSums> credits{};
};

// The sums of the lines as read, each line by its own prices; lines left out or without a
// quantity are no part of them, and those left out as a return or another section are credits.
LinesSums sums_of(const std::vector<ParsedLine>& lines);

// The sums of a line left out as a return or another section, which the document may take back
// from what it charges; none for any other line, and for one whose sums are not read.
std::optional<LineSums> credit_sums(const ParsedLine& line);

// The known rate whose share held within the lines' gross sums (less the credits, with the
// charges a total counts) a stated VAT is: for gross prices whose VAT the document states only as a
// sum. None where no stated VAT is such a share, or two rates are.
std::optional<Decimal> rate_held_within(const std::vector<StatedFigure>& stated, const LinesSums& sums);

// The figures of `stated` that the sums do not explain, in the document's order.
std::vector<StatedFigure> unexplained(const std::vector<StatedFigure>& stated, const LinesSums& sums);

// How the review names a figure the lines leave unexplained («Сумма к оплате 18 306,40 ₽ не
// объяснена строками»); `lines` is how many lines the review holds.
QString unexplained_text(const StatedFigure& figure, int lines);

// The doubt of a line whose quantity × price is not its own sum in the document, as the review
// shows it while the two disagree.
QString product_doubt(const Decimal& product, const Decimal& own_sum);

// The doubts of a line whose own figures contradict each other: its VAT is no reading of its rate
// and its sums; its prices or its sums without and with VAT stand apart by another rate.
QString line_vat_doubt(const Decimal& vat, const Decimal& rate);
QString line_rate_doubt(const Decimal& net, const Decimal& gross, const Decimal& rate);

}  // namespace malvek
