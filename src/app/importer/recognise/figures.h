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
    int table = -1;                 // the goods table it was read from (ParsedLine::table)
};
// The lines of a reading in their order, and which kinds of price they carry.
struct LinesSums {
    std::vector<LineSums> lines{};
    bool has_net = false, has_gross = false;
    // Lines left out that the document may take back from what it charges: a return, goods of a
    // section beside the delivery (taken from the buyer in part payment).
    std::vector<LineSums> credits{};
};

// A goods line as the review holds it: the reading's line, the quantity it holds now, a price typed
// by hand (taken with and without VAT alike), and whether it is ticked. The recognition holds its
// lines as read: ticked unless the reading left them out.
struct HeldLine {
    const ParsedLine* line = nullptr;
    Decimal qty{};
    std::optional<Decimal> typed{};
    bool ticked = true;
};
std::vector<HeldLine> held_as_read(const std::vector<ParsedLine>& lines);

// The unit price a held line takes for the purchase-price choice, and its quantity × that price.
Decimal held_price(const HeldLine& held, bool with_vat);
Decimal line_sum(const HeldLine& held, bool with_vat);
// The line's own sum in the document where quantity × price is not it; none where they agree, the
// line gives no sum of its own, or its quantity is not read yet.
std::optional<Decimal> sum_apart(const HeldLine& held, bool with_vat);
// The doubts a held line shows: the reading's own, and whether its quantity × price is its own sum
// as it holds them now (the reading's doubt of its sum goes once the user mends the line).
QStringList line_doubts(const HeldLine& held, bool with_vat);
// The reading's doubt of a line's sum, for the purchase-price choice the review starts with first:
// empty where quantity × price is the line's own sum both ways.
QString sum_doubt_as_read(const ParsedLine& line, bool with_vat_first);

// The sums of the lines held, each line by its own prices or the one typed; lines not ticked or
// whose quantity is not read yet are no part of them, and those left out as a return or another
// section are credits.
LinesSums sums_of(const std::vector<HeldLine>& held);
// The same of the lines as read.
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

// The lines held against the document's own total for the purchase-price choice (else the other
// one), and every other figure it states that they leave unexplained, each named: the sentence the
// review shows above its table, whether it disagrees, and the total it holds them against.
struct FiguresAccount {
    QString text;
    bool disagree = false;
    std::optional<Decimal> named{};
};
FiguresAccount account_of(const ParsedDoc& doc, const std::vector<HeldLine>& held, bool with_vat);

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
