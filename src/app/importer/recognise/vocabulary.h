#pragma once

// What a text is, by its words: a total and what its figure is, a VAT wording, a column's role, a
// unit of measure, a document's or a line's kind, a party's role, a title. The recognition's Russian
// wordings are written here, each once; the rules ask these questions of a text, or match these
// patterns, lower-cased where a pattern's comment says so.

#include <QRegularExpression>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <utility>

#include "app/importer/recognise/parse_internals.h"

namespace malvek {

// ---- totals ----

// What a totals row or line says its figure is, by its lower-cased words; plain when they do not say.
TotalKind total_kind(const QString& lowered_text);
// Whether a row under the goods, lower-cased, holds a total («В том числе НДС», «Всего к оплате»).
bool names_total_row(const QString& lowered_text);

// ---- VAT ----

// The tax's name written out («налог на добавленную стоимость», as a bill may spell it) as «ндс»,
// so that every rule on VAT's wording reads it.
QString vat_named_short(QString lowered_text);

// ---- columns ----

// The role a header's text (header_words) names; none for a column the goods lines do not read.
std::optional<Role> column_role(const QString& h);

// ---- units ----

// Units of measure as documents write them after a number («0,5 л», «4 шт.», «2,5 л.»), as a
// pattern group to be used ignoring case; a dot may follow.
inline const QString UNIT_OF_MEASURE = QStringLiteral(
    "(?:шт|штук[аи]?|л|литр[аов]*|мл|кг|г|гр|т|м|мм|см|м2|м3|м²|м³|пог\\.\\s?м|компл|комплект[аов]*|к-т|кт|пар[аы]?|"
    "уп|упак|упаковк[аи]|бут|флак|фл|кан|рул|рулон[аов]*|лист[аов]*|наб|набор[аов]*|l|ml|kg|pcs)");

// ---- a goods name ----

// The label of an article a name writes («арт.», «артикул:», «Art. №»), as a pattern part to be used
// ignoring case.
inline const QString ARTICLE_MARK = QStringLiteral("(?<!\\w)(?:арт(?:икул)?|art)(?!\\w)\\.?\\s*(?:[:№#]\\s*)?");

// The patterns, each built once at start-up in vocabulary.cpp: another file's constant is never
// built from them, as their order of construction across files is not known; a pattern composed of
// others is written here.
namespace words {

// totals: the words of a totals row or line and of the figures the text states
extern const QRegularExpression TOTAL_AMOUNT;
extern const std::array<QRegularExpression, 3> TOTAL_VAT_AMOUNT;
extern const QRegularExpression VAT_WORDS;
extern const QRegularExpression NET_WORDS;
extern const QRegularExpression PAYABLE_WORDS;
extern const QRegularExpression ROW_TOTAL;
extern const QRegularExpression TOTALS_ROW;
extern const QRegularExpression TOTALS_NAME;
extern const QString WHOLE_TOTAL;
extern const QRegularExpression FIGURE_TOTAL_WORDS;
extern const QRegularExpression PAID_WORDS;
extern const QRegularExpression REST_WORDS;
extern const QRegularExpression DISCOUNT_WORDS;
extern const QRegularExpression CHARGE_WORDS;
extern const QRegularExpression LINES_COUNT;
extern const QRegularExpression ROUBLES_KOPECKS;

// VAT: whether the prices carry it, and how the document states it
extern const QRegularExpression NO_VAT_WORDS;
extern const QRegularExpression VAT_AMOUNT_NAMED;
extern const QRegularExpression VAT_INCLUDED;
extern const QRegularExpression STATED_RATE;
extern const QRegularExpression VAT_AMOUNT_WORDS;
extern const QRegularExpression VAT_NONE;
extern const QRegularExpression NO_VAT_CELL;
extern const QRegularExpression VAT_ON_TOP;
extern const QRegularExpression VAT_AT_RATE_BEFORE;

// columns: the headers that say how a column counts or prices the goods
extern const QRegularExpression DISCOUNT_HEADER;
extern const QRegularExpression AFTER_DISCOUNT_HEADER;
extern const QRegularExpression PACK_SIZE_HEADER;
extern const QRegularExpression PACKS_HEADER;
extern const QRegularExpression ORDERED_HEADER;
extern const QRegularExpression DELIVERED_HEADER;
extern const QRegularExpression KOPECKS_HEADER;
extern const QRegularExpression ROUBLES_HEADER;
extern const QRegularExpression PRICE_LIST_WORDS;

// units of measure, in a cell or after a number
extern const QRegularExpression UNIT_WORD_WHOLE;
extern const QRegularExpression PER_UNITS;
extern const QRegularExpression UNITS_IN_UNIT;
extern const std::array<std::pair<const char16_t*, const char16_t*>, 12> UNIT_CODES;
extern const QRegularExpression UNIT_CELL;
extern const QRegularExpression WORD_AFTER_NUMBER;
extern const QRegularExpression PACKS_IN_CELL;

// money: the words around a number that make it money, or no money
extern const QRegularExpression CURRENCY;
extern const QRegularExpression COUNT_AFTER;
extern const QRegularExpression REFERENCE_BEFORE;
extern const QRegularExpression CURRENCY_WORD;

// a goods name's lines that label an article or a brand; a grade many makers' goods share
extern const QRegularExpression GRADE;
extern const QRegularExpression ARTICLE_LINE;
extern const QRegularExpression BRAND_LINE;

// the document's kind: a correction, by its title, its columns or its rows
extern const QRegularExpression CORRECTION_TITLE;
extern const QRegularExpression BEFORE_CHANGE_HEADER;
extern const QRegularExpression AFTER_CHANGE_HEADER;
extern const QRegularExpression BEFORE_CHANGE_ROW;
extern const QRegularExpression AFTER_CHANGE_ROW;
extern const QRegularExpression RISE_ROW;
extern const QRegularExpression FALL_ROW;

// a goods row that is no goods line of the delivery: carried over, a return, a charge, a deposit
extern const QRegularExpression CARRIED;
extern const QString RETURN_WORD;
extern const QRegularExpression CHARGE_NAME;
extern const QRegularExpression SERVICE_CHARGE_NAME;
extern const QRegularExpression DEPOSIT_WORDS;

// parties: an organisation, the seller's and the buyer's words, a bank box
extern const QRegularExpression ORG_NAME;
extern const QRegularExpression SOLE_TRADER_WRITTEN;
extern const QString SELLER_WORDS;
extern const QString BUYER_WORDS;
extern const QRegularExpression ROLE_WORD;
extern const QRegularExpression SELLER_NEAR;
extern const QRegularExpression RECIPIENT_WHOLE;
extern const QRegularExpression BANK_OF_RECIPIENT;
extern const QRegularExpression BANK_DETAILS;
extern const QRegularExpression WAYBILL_WORDS;
extern const QRegularExpression BUYER_WORD;
extern const QRegularExpression SELLER_WHOLE;
extern const QRegularExpression BUYER_WHOLE;
extern const QRegularExpression SENDER_WHOLE;
extern const QRegularExpression ACTING_WHOLE;
extern const QRegularExpression ACTS_FOR;
extern const QRegularExpression BANK_NAME;
extern const QRegularExpression ACCOUNT_WORDS;
// titles: the kinds of document, their number and date, the other papers a document names
extern const std::map<QString, int> MONTHS;
extern const QRegularExpression DATE_DMY;
extern const QRegularExpression DATE_YMD;
extern const QRegularExpression DATE_WORDS;
extern const QString DATE;
extern const QString KIND;
extern const QString TITLE_KINDS;
extern const QRegularExpression TITLE;
extern const QRegularExpression HEADING_IN_CELLS;
extern const QRegularExpression DATE_BELOW;
extern const QRegularExpression TITLE_LINE;
extern const QRegularExpression BOX_HEAD;
extern const QRegularExpression DATE_AFTER;
extern const QRegularExpression WHOLE_DATE;
extern const QRegularExpression WAYBILL;
extern const QRegularExpression BASIS;
extern const QRegularExpression BASIS_LABEL;
extern const QRegularExpression INVOICE_KIND;
extern const QRegularExpression MENTIONS_UPD;
extern const QRegularExpression OWN_TITLE;
extern const QRegularExpression CONTRACT;
extern const QRegularExpression NAMES_ANOTHER;
extern const QRegularExpression NUMBER_FIELD;
extern const QRegularExpression DATE_FIELD;

}  // namespace words

}  // namespace malvek
