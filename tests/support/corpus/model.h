#pragma once

// A supplier's document as a model: its parties in their roles, its title, its lines and sections,
// the VAT and the figures stated besides the lines. The model is what a careful person reads from
// the rendered file; money is in kopecks and quantities in thousandths, so that every figure is exact.

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace corpus {

// The printed form the document follows.
enum class Form { Torg12, Upd2021, UpdOld, Bill, Invoice, Receipt, WebOrder, ImportInvoice };
enum class Format { Xlsx, Docx, Pdf };
// What the document is made to try, besides the wordings every document varies.
enum class Trait {
    Plain,
    VatOnTop,     // net prices, the VAT added below the lines
    LineRates,    // lines of different VAT rates, «Без НДС» among them
    SplitMoney,   // money in two columns: roubles and kopecks
    PricePerN,    // a price stated per 100 or 1000 pieces
    Discount,     // a discount column, or the document's discount below the lines
    Delivery,     // delivery and packaging stated below the lines
    PageTotals,   // pages with their totals and the sums carried over
    Components,   // a kit's components under its line
    Sections,     // goods taken back, returned containers, services or advances beside the delivery
    SecondCopy,   // the same goods twice in one file
    Correction,   // before/after figures: a document that must be refused
    NoSeller,     // nobody stands in a seller's role
    SellerSigned, // the seller named only in a signature line
    Letterhead,   // the seller named only in a letterhead
    Codes,        // articles that are digits with leading zeros
    TechNames,    // sizes and threads in the names
};

QString form_name(Form f);
QString format_name(Format f);
QString trait_name(Trait t);
const std::vector<Trait>& all_traits();
const std::vector<Form>& all_forms();

enum class VatMode { Included, OnTop, None };
enum class SectionKind { Delivery, TakenBack, Containers, Services, Advances };

struct Party {
    QString legal;  // "ООО", "АО", "ПАО", "ИП"
    QString name;   // the name in quotes, or an entrepreneur's full name
    QString inn, kpp, address, phone;
    QString bank, bik, account, corr;
    QString head, accountant;  // who signs: «Смирнов А. В.»

    bool person() const { return legal == QStringLiteral("ИП"); }
    // «ООО «Альфа-Деталь»», «ИП Петров Сергей Иванович».
    QString short_name() const;
    // «Общество с ограниченной ответственностью «Альфа-Деталь»».
    QString long_name() const;
};

struct Component {
    QString name;
    long long qty = 1000;
    QString unit;
};

struct Line {
    QString name, article, brand;
    QString code;  // the supplier's own code of the goods
    long long qty = 1000;
    QString unit = QStringLiteral("шт");
    QString okei = QStringLiteral("796");
    std::optional<int> rate;  // VAT percent; none: without VAT
    int per = 1;              // the price is stated for this many units
    int discount = 0;         // percent off the list price
    long long list_price = 0; // for `per` units, before the discount
    long long price = 0;      // for `per` units, after the discount: net or gross as the VAT mode says
    long long sum_net = 0, vat = 0, sum_gross = 0;
    std::vector<Component> parts;
    QString country, country_code, declaration;
    // Of a correction: the quantity and price before the change.
    long long qty_before = 0, price_before = 0;

    // Per unit, rounded to kopecks: what the line costs without and with VAT.
    long long unit_net() const;
    long long unit_gross() const;
    // The net price per `per` units as a form with net prices prints it.
    long long printed_net(VatMode mode) const;
    long long printed_gross(VatMode mode) const;
};

struct Section {
    SectionKind kind = SectionKind::Delivery;
    std::vector<Line> lines;
    // +1 when the section's sums add to the payable total, −1 when they are taken off it.
    int sign() const;
};

struct Doc {
    std::uint64_t seed = 0;
    Form form = Form::Bill;
    Format format = Format::Xlsx;
    Trait trait = Trait::Plain;
    QString number;
    QDate date;
    std::optional<Party> seller;
    Party buyer;                   // the workshop
    std::optional<Party> shipper;  // none: the seller ships («он же»)
    QString contract;              // «Договор поставки № 14/25 от 09.01.2025»
    VatMode vat = VatMode::Included;
    int rate = 22;                 // the document's own rate
    std::vector<Section> sections;
    std::optional<Line> delivery;  // stated below the lines, or in a row of the table
    bool delivery_row = false;
    std::optional<Line> packing;
    int doc_discount = 0;          // percent off the goods, stated below the lines
    long long doc_discount_sum = 0;
    bool second_copy = false;
    bool correction = false;
    int rows_per_page = 0;         // 0: one page

    const std::vector<Line>& goods() const;  // the delivery's lines
    std::vector<Line>& goods();
    // What the document states as its totals.
    long long total_net() const;
    long long total_vat() const;
    long long total_gross() const;
    // Every line of every section, in order.
    std::vector<const Line*> all_lines() const;
};

// The document of this seed; with `trait`, one made to try that class.
Doc make_doc(std::uint64_t seed, std::optional<Trait> trait = std::nullopt);

// Kopecks of a/b rounded half away from zero.
long long div_round(long long a, long long b);
// The sum of `qty` thousandths at `price` for `per` units, rounded to kopecks.
long long line_amount(long long qty, long long price, int per = 1);
// Money and quantities as documents print them.
QString money_text(long long kopecks, bool group = true, QChar space = QChar(0x00A0));
QString qty_text(long long qty, int decimals = -1);
// «Двенадцать тысяч триста сорок пять рублей 60 копеек».
QString rubles_in_words(long long kopecks);
// «пять», «двадцать один»: a count in words (masculine).
QString count_in_words(long long n);

}  // namespace corpus
