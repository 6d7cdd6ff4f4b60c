// The printed forms of suppliers' documents, laid out from a model. The wordings are those the forms
// print in their boxes and columns: the consignment note ТОРГ-12, the transfer document УПД of 2021
// and of the earlier form, the invoice счёт-фактура, a bill, a sales receipt, a web shop's order and
// an importer's invoice, each in the variants that accounting programs and shops print.

#include <QLocale>

#include <algorithm>
#include <functional>

#include "support/corpus/draw.h"
#include "support/corpus/layout.h"

namespace corpus {

namespace {

// Turns a model document into the blocks of one printed form, with wording, column order, ruling
// and number style drawn from the document's seed. lay_out makes a Builder, run settles the page's
// look and hands over to the method of the form or to the correction, and these append blocks to
// one Layout while recording in the Surface what was printed. Most forms share one path: a list of
// columns goes to goods_table, which maps it to grid slots, prints the lines, breaks pages and
// returns the sums for the totals below. A form has to settle where the article goes before it
// calls goods_table, because both the cells and the Surface read that choice. Each draw moves one
// shared generator on, so adding, removing or reordering a draw changes the choices after it.
const QStringList MONTHS = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                            "июля",   "августа", "сентября", "октября", "ноября", "декабря"};

QString dots(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }
// The day is not padded: 5 March 2024 gives «5 марта 2024 г.». The date must be valid, since
// QDate::month() is 0 for an invalid one and the index into MONTHS would be −1.
QString in_words(const QDate& d) { return QStringLiteral("%1 %2 %3 г.").arg(d.day()).arg(MONTHS[d.month() - 1]).arg(d.year()); }
// Like in_words, but the day is in quotes and padded to two digits: «05» марта 2024 г.
QString quoted(const QDate& d) {
    return QStringLiteral("«%1» %2 %3 г.").arg(d.day(), 2, 10, QLatin1Char('0')).arg(MONTHS[d.month() - 1]).arg(d.year());
}

// The columns a goods table can hold.
enum class Role {
    // Price and Sum print net or gross figures as net_prices() decides, while PriceNet,
    // PriceGross, SumNet and SumGross are fixed whatever the form. Pack, PerPlace, Places, Mass,
    // Mark and Blank get an empty cell from value(); correction() fills Mark itself.
    Num, Name, Article, Code, Brand, Kind, UnitCode, Unit, Pack, PerPlace, Places, Mass, Qty, Price, PriceNet, PriceGross,
    ListPrice, Discount, Sum, SumNet, Excise, Rate, Vat, SumGross, CountryCode, Country, Declaration, Term,
    TraceUnitCode, TraceUnit, TraceQty, TraceSum, Mark, Blank
};

// One logical column of a table. The tables below fill it by position, so the order of the fields
// is part of its use: a new field belongs at the end. A logical column can take two grid columns,
// so its index is not a grid index; slots_of() gives the mapping.
struct Col {
    Role role;
    QString top;
    // Neighbouring columns with the same top and a sub of their own are merged under one group
    // header; one column with a sub is enough to give the whole table a second header row.
    QString sub{};  // under a group header: the column's own header
    double width = 10;
    // When empty, the column's position counted from 1 is printed instead. The transfer document
    // needs its own values because its numbering has entries such as 1а and 10а.
    QString num{};  // its number in the row of column numbers
    // The column then takes two grid columns, and everything after it moves one slot to the right.
    bool split = false;  // money in roubles and kopecks
};

// What a row of a table says besides a line of goods.
enum class RowKind { Goods, Heading, Component, PageTotal, Carried, Total };

// Lays out one document once: run() moves the finished Layout out, so a second form needs a second
// Builder. It keeps references to the document and the Surface, and both must outlive it. The
// choices made along the way are members, which lets the cell functions follow them without
// passing them around.
class Builder {
public:
    // The generator starts from the document's seed, so the same document and salt repeat the same
    // choices; seed 3 with no salt starts it from 3 · 7919 + 17 = 23774. The draws made here come
    // before those of the form and hold for the whole document, which keeps its figures in one
    // style throughout.
    Builder(const Doc& doc, Surface& s, std::uint64_t salt = 0) : doc_(doc), s_(s), d_(doc.seed * 7919 + 17 + salt) {
        group_ = d_.chance(85);
        // Half of the documents separate thousands with a no-break space and half with a plain
        // one. The same character serves each amount of the document, in the table, in the totals
        // and in the sentences below.
        space_ = d_.chance(50) ? QChar(0x00A0) : QChar(u' ');
        qty_decimals_ = d_.chance(30) ? 3 : -1;
        in_cells_ = d_.chance(75);
        // The chance is drawn for a workbook alone, since && stops before it in the other formats.
        // The choices that follow therefore differ between formats even for the same seed.
        wide_ = doc.format == Format::Xlsx && d_.chance(35);
    }

    // Sets form_ before anything else, because official() reads it and the ruling and font size
    // depend on that. A correction takes precedence over the form's own method, though
    // correction() still looks at form_ to choose between its two layouts.
    Layout run(Form form) {
        form_ = form;
        // An official form is a full grid four times in five and has row rules otherwise. The free
        // forms take any of the four rulings with equal chance, down to a table with no lines at
        // all.
        L_.ruling = official() ? (d_.chance(80) ? Ruling::Grid : Ruling::RowRules)
                               : d_.pick(std::vector<Ruling>{Ruling::Grid, Ruling::RowRules, Ruling::Shaded, Ruling::Bare});
        L_.font = d_.chance(60) ? QStringLiteral("DejaVu Sans") : QStringLiteral("Liberation Sans");
        L_.numbers_as_numbers = d_.chance(70);
        // Drawn for Word files alone. It also matters to letterhead(), which then prints the
        // seller in the body and not in the page header.
        L_.tables_only = doc_.format == Format::Docx && d_.chance(20);
        L_.first_sheet = d_.pick(QStringList{"TDSheet", "Лист1", "Документ"});
        if (official()) L_.font_size = 7;
        note(QStringLiteral("ruling ") + QString::number(int(L_.ruling)) + QStringLiteral(", font ") + L_.font);
        if (doc_.correction) {
            correction();
        } else {
            switch (form) {
            case Form::Torg12: torg12(); break;
            case Form::Upd2021: upd(true, true); break;
            case Form::UpdOld: upd(false, true); break;
            // The plain invoice shares the transfer document's method. Passing false for the
            // transfer leaves out the status and the handover part, and the set of columns is the
            // newer or the older one with equal chance.
            case Form::Invoice: upd(d_.chance(50), false); break;
            case Form::Bill: bill(); break;
            case Form::Receipt: receipt(); break;
            case Form::WebOrder: web_order(); break;
            case Form::ImportInvoice: import_invoice(); break;
            }
        }
        // A member is not moved on return by itself, so the move is explicit and saves copying all
        // the blocks. It leaves L_ without its contents.
        return std::move(L_);
    }

private:
    const Doc& doc_;
    Surface& s_;
    Draw d_;
    Layout L_;
    Form form_ = Form::Bill;
    bool group_ = true;
    QChar space_;
    // With 3 a quantity prints three decimals and its cell has the format «#,##0.000»; with −1 the
    // cell has the General format.
    int qty_decimals_ = -1;
    bool in_cells_ = true;        // labels and values in cells of their own (a workbook)
    bool wide_ = false;           // a workbook's columns merged over several of the sheet's
    // Set by article_in_name() before the table is printed. It stays None in the forms that do not
    // call it, such as the web order, whose table has an article column.
    ArticlePlace article_place_ = ArticlePlace::None;  // how the name cell carries the article
    bool brand_column_ = false;
    // When false, the code column shows the line's own code for goods, so the forms that clear it
    // also force the article into the name. Otherwise the article would be printed nowhere.
    bool code_is_article_ = true; // the code column holds the manufacturer's article

    // Decides more than the look: official forms print net prices whatever the VAT mode, use the
    // small font and put an X under columns that have no total.
    bool official() const {
        return form_ == Form::Torg12 || form_ == Form::Upd2021 || form_ == Form::UpdOld || form_ == Form::Invoice;
    }
    // Must give the same answer for the lines and for the totals row, or the Sum column would not
    // add up; value() and totals_row() both ask here.
    bool net_prices() const { return official() || doc_.vat == VatMode::OnTop; }
    void note(const QString& n) { s_.notes << n; }
    // One of the wordings, its «%1» (where it has one) filled.
    QString pick_with(const QStringList& wordings, const QString& fill) {
        const QString w = d_.pick(wordings);
        // Calling arg() on a wording without a marker makes Qt print a warning, hence the check.
        // The percent sign after the marker is kept: «Скидка %1%:» filled with 5 gives «Скидка
        // 5%:».
        return w.contains(QStringLiteral("%1")) ? w.arg(fill) : w;
    }

    // ---- Figures as the document prints them.

    QString money(long long k) const { return money_text(k, group_, space_); }
    // Takes kopecks and sets both the printed text and the number, so the two stay in step: 123456
    // becomes the number 1234.56 with two decimals in its format.
    Cell money_cell(long long k) const {
        Cell c{money(k)};
        c.align = Align::Right;
        c.number = double(k) / 100;
        c.fmt = QStringLiteral("#,##0.00");
        return c;
    }
    // Quantities are counted in thousandths: 2500 is the number 2.5. The format follows
    // qty_decimals_, as the text does, so both show the same decimals.
    Cell qty_cell(long long q) const {
        Cell c{qty_text(q, qty_decimals_)};
        c.align = Align::Right;
        c.number = double(q) / 1000;
        c.fmt = qty_decimals_ == 3 ? QStringLiteral("#,##0.000") : QStringLiteral("General");
        return c;
    }
    // An empty rate means the line is without VAT, which differs from a rate of 0, printed as
    // «0%». The wording is drawn at each call, so two exempt lines of one table can read
    // differently.
    QString rate_text(const std::optional<int>& r) {
        if (!r) return d_.pick(QStringList{"без НДС", "Без НДС", "Без НДС", "--"});
        return QString::number(*r) + u'%';
    }

    // ---- Parties.

    QString party_text(const Party& p, int detail) {
        // The detail is cumulative: 0 gives the name alone, 1 adds the tax numbers, 2 the address
        // and telephone, 3 the bank account. Short or long name is drawn at each call, so the same
        // party can appear under both in one document.
        QString t = d_.chance(75) ? p.short_name() : p.long_name();
        if (detail >= 1) {
            t += QStringLiteral(", ИНН ") + p.inn;
            // The comma before the КПП is left out half the time. A party with an empty КПП gets
            // neither the label nor a draw.
            if (!p.kpp.isEmpty()) t += (d_.chance(50) ? QStringLiteral(", КПП ") : QStringLiteral(" КПП ")) + p.kpp;
        }
        if (detail >= 2) t += QStringLiteral(", ") + p.address + QStringLiteral(", тел.: ") + p.phone;
        if (detail >= 3)
            t += QStringLiteral(", р/с ") + p.account + QStringLiteral(", в банке ") + p.bank + QStringLiteral(", БИК ") +
                 p.bik + QStringLiteral(", к/с ") + p.corr;
        return t;
    }

    // A role's label and its party: two cells of a sheet, or one line.
    void party(const QString& label, const QString& value, const QString& mark = {}) {
        // The label is recorded as it is printed, so the notes tell which wording named the party.
        // The mark is the number in brackets that the official forms print after a value.
        note(QStringLiteral("role «") + label + u'»');
        para(label, value + (mark.isEmpty() ? QString() : QStringLiteral(" ") + mark));
    }

    // Prints one of three shapes: the label alone when there is no value, two separate cells in a
    // workbook that keeps them apart, or one line of text. A label passed with an empty value
    // therefore gets no colon.
    void para(const QString& label, const QString& value = {}, bool bold = false, Align a = Align::Left) {
        Block b;
        b.kind = Block::Text;
        if (value.isEmpty()) {
            b.para.text = label;
        } else if (in_cells_ && doc_.format == Format::Xlsx) {
            b.para.text = label;
            b.para.value = value;
        } else {
            // Some wordings already end in a colon and must not get a second one: «Продавец» and
            // «Продавец:» both come out as «Продавец: » followed by the value.
            b.para.text = label + (label.endsWith(u':') ? QStringLiteral(" ") : QStringLiteral(": ")) + value;
        }
        b.para.bold = bold;
        b.para.align = a;
        L_.blocks.push_back(b);
    }

    // Besides printing, it records the exact title in the notes. Each title draws its own
    // alignment, centred seven times in ten.
    void title_para(const QString& t, double size = 11) {
        Block b;
        b.para.text = t;
        b.para.bold = true;
        b.para.align = d_.chance(70) ? Align::Center : Align::Left;
        b.para.size = size;
        L_.blocks.push_back(b);
        note(QStringLiteral("title «") + t + u'»');
    }

    // A figure under the goods table, flush with its last columns.
    void total_para(const QString& label, const QString& value, const QString& kop = {}) {
        // The kopecks are passed apart only when the table splits its money, so that the figure
        // lines up under both of its last columns.
        Block b;
        b.para.text = label;
        b.para.value = value;
        b.para.kopecks = kop;
        b.para.under_table = true;
        b.para.bold = d_.chance(60);
        L_.blocks.push_back(b);
    }
    void total_money(const QString& label, long long k, bool split) {
        // Dividing and multiplying by 100 drops the kopecks, and chopped(3) then cuts the
        // separator and two zeros from the text. For 123456 the roubles come from 123400 and the
        // kopecks are «56». llabs keeps a minus sign off the kopecks of a discount.
        if (split) total_para(label, money_text(k / 100 * 100, group_, space_).chopped(3), QStringLiteral("%1").arg(std::llabs(k) % 100, 2, 10, QLatin1Char('0')));
        else total_para(label, money(k));
    }

    // Label, line and name go out as one text without a value, so a workbook keeps them in a
    // single cell even when other labels and values are apart.
    void signature(const QString& role, const QString& who) {
        para(role + QStringLiteral(" ____________ ") + who);
    }

    // ---- The goods table.

    QString name_cell(const Line& l, bool goods) {
        // Services, containers, returned goods and a delivery row print the bare name; the article
        // is woven in for the lines of a delivery section.
        return goods ? name_cell_text(l, article_place_) : l.name;
    }

    // Where the article goes when the form has no column of its own for it.
    void article_in_name(bool must) {
        // A form passes true when no column shows the article, and the name then has to carry it.
        // When a column does show it, the name still repeats it in six cases of ten.
        if (!must && d_.chance(40)) {
            article_place_ = ArticlePlace::None;
            return;
        }
        // With a brand column the choice is limited to forms 1 to 4; without one 5, 6 and 8 are
        // possible as well. brand_column_ has to be settled before this call for that reason.
        article_place_ = ArticlePlace(brand_column_ ? d_.between(1, 4) : d_.pick(std::vector<int>{1, 2, 3, 4, 5, 6, 8}));
        note(QStringLiteral("article in the name, form ") + QString::number(int(article_place_)));
    }

    // Gives the cell of one column for one line, before any split into roubles and kopecks, which
    // put() does later. The goods flag affects the name and the code. Some roles draw a wording
    // here, so the order in which cells are asked for is part of the sequence of choices.
    Cell value(Role r, const Line& l, int index, bool goods) {
        Cell c;
        switch (r) {
        case Role::Num: c.text = QString::number(index); c.align = Align::Center; c.number = index; break;
        case Role::Name: c.text = name_cell(l, goods); break;
        case Role::Article:
            c.text = l.article;
            // An article of digits with a leading zero is sometimes stored as a number, as
            // spreadsheets do. «00123» becomes the number 123 with the format «00000»: it looks
            // unchanged on the sheet, but the zeros exist in the format alone. The text is kept
            // beside it.
            if (doc_.trait == Trait::Codes && l.article.size() > 1 && l.article[0] == u'0' &&
                std::all_of(l.article.begin(), l.article.end(), [](QChar ch) { return ch.isDigit(); }) && d_.chance(60)) {
                c.number = l.article.toDouble();
                c.fmt = QString(l.article.size(), u'0');
            }
            break;
        // For goods this is the article or the line's own code, depending on the form's choice;
        // the other sections show their own code in either case.
        case Role::Code: c.text = goods ? (code_is_article_ ? l.article : l.code) : l.code; break;
        case Role::Brand: c.text = l.brand; break;
        case Role::Kind: c.text = QStringLiteral("--"); break;
        case Role::UnitCode: c.text = l.okei; c.align = Align::Center; break;
        case Role::Unit: c.text = l.unit; c.align = Align::Center; break;
        case Role::Pack: case Role::PerPlace: case Role::Places: case Role::Mass: break;
        case Role::Qty: c = qty_cell(l.qty); break;
        // Follows net_prices(), as Sum does, so that price and amount in one row are on the same
        // side of the VAT.
        case Role::Price: c = money_cell(net_prices() ? l.printed_net(doc_.vat) : l.printed_gross(doc_.vat)); break;
        case Role::PriceNet: c = money_cell(l.printed_net(doc_.vat)); break;
        case Role::PriceGross: c = money_cell(l.printed_gross(doc_.vat)); break;
        case Role::ListPrice: c = money_cell(l.list_price); break;
        // No discount leaves the cell blank rather than printing 0, so a table with one discounted
        // line has gaps in this column.
        case Role::Discount: c.text = l.discount ? QString::number(l.discount) : QString(); c.align = Align::Right; break;
        case Role::Sum: c = money_cell(net_prices() ? l.sum_net : l.sum_gross); break;
        case Role::SumNet: c = money_cell(l.sum_net); break;
        case Role::Excise: c.text = QStringLiteral("без акциза"); break;
        case Role::Rate: c.text = rate_text(l.rate); c.align = Align::Center; break;
        case Role::Vat:
            // The text for an exempt line has no number behind it, which keeps it from being taken
            // for a zero amount.
            if (l.rate) c = money_cell(l.vat);
            else c.text = QStringLiteral("без НДС");
            break;
        case Role::SumGross: c = money_cell(l.sum_gross); break;
        // Code, country and declaration go together: a line without a declaration shows dashes in
        // all three, even if its country is known.
        case Role::CountryCode: c.text = l.declaration.isEmpty() ? QStringLiteral("--") : l.country_code; break;
        case Role::Country: c.text = l.declaration.isEmpty() ? QStringLiteral("--") : l.country; break;
        case Role::Declaration: c.text = l.declaration.isEmpty() ? QStringLiteral("--") : l.declaration; break;
        case Role::Term: c.text = d_.pick(QStringList{"в наличии", "1-2 дня", "на складе", "3 дня"}); break;
        case Role::TraceUnitCode: case Role::TraceUnit: case Role::TraceQty: case Role::TraceSum:
            c.text = QStringLiteral("--");
            break;
        case Role::Mark: case Role::Blank: break;
        }
        return c;
    }

    // The grid's columns: a split money column becomes two.
    struct Slots {
        // For three columns of which the second is split, first is 0, 1, 3 and count is 4. Rows
        // are built with count cells and addressed through first.
        std::vector<int> first;  // of each column, its first grid column
        int count = 0;
    };
    static Slots slots_of(const std::vector<Col>& cols) {
        Slots s;
        for (const Col& c : cols) {
            s.first.push_back(s.count);
            s.count += c.split ? 2 : 1;
        }
        return s;
    }

    // Puts a cell into a row and marks the cells to its right that it spans as covered, so the row
    // keeps its full length. The span must fit in the row. It works sideways only: for a cell two
    // rows high the caller marks the one below.
    static void place(GridRow& row, int at, Cell c) {
        const int span = c.cols;
        row[size_t(at)] = std::move(c);
        for (int i = 1; i < span; ++i) row[size_t(at + i)].covered = true;
    }

    GridRow empty_row(const Slots& s) const { return GridRow(size_t(s.count)); }

    // The way to write a cell when the table may have split columns. An unsplit column gets the
    // cell as it is; a split one gets two cells, the roubles and the kopecks.
    void put(GridRow& row, const Slots& s, const std::vector<Col>& cols, size_t i, Cell c) {
        if (!cols[i].split) {
            place(row, s.first[i], std::move(c));
            return;
        }
        // Roubles and kopecks: the whole part grouped as the rest, the kopecks alone.
        Cell rub = c, kop;
        // The last comma is taken as the decimal one. A text without a comma, such as the X of a
        // totals row, stays whole in the rouble cell and leaves the kopecks empty.
        const int comma = int(c.text.lastIndexOf(u','));
        if (comma > 0) {
            rub.text = c.text.left(comma);
            kop.text = c.text.mid(comma + 1);
        }
        if (c.number) {
            // Rounding is needed because an amount such as 1234.56 times 100 may come out slightly
            // off a whole number. It gives 123456, hence 1234 roubles and «56». The kopecks are
            // written as text with two digits, so that 5 kopecks read «05».
            const long long k = (long long)std::llround(*c.number * 100);
            rub.number = double(k / 100);
            rub.fmt = QStringLiteral("#,##0");
            kop.text = QStringLiteral("%1").arg(std::llabs(k) % 100, 2, 10, QLatin1Char('0'));
        }
        kop.align = Align::Right;
        place(row, s.first[i], rub);
        place(row, s.first[i] + 1, kop);
    }

    // The header rows: a group's header spans its columns; a column without a group spans both
    // storeys. Split money columns get «руб.» and «коп.» under them.
    std::vector<GridRow> header(const std::vector<Col>& cols, bool numbers) {
        const Slots s = slots_of(cols);
        // A single grouped or split column makes the header two rows high for the whole table. The
        // remaining columns then have to span both rows.
        const bool two = std::any_of(cols.begin(), cols.end(), [](const Col& c) { return !c.sub.isEmpty() || c.split; });
        std::vector<GridRow> rows(two ? 2 : 1, empty_row(s));
        for (size_t i = 0; i < cols.size(); ++i) {
            const Col& c = cols[i];
            const int at = s.first[i];
            // The top row is already taken by the group opened earlier, but the column's own
            // header below still has to be written, so the loop goes on to the second row.
            if (rows[0][size_t(at)].covered) {
                // Inside the group the column before opened.
            } else if (!c.sub.isEmpty()) {
                // Counts how far the group reaches: the columns that follow with the same top and
                // a sub of their own. In ТОРГ-12 «Товар» spans the name and the code. Columns of
                // one group must stand side by side, or each part gets a header of its own.
                size_t j = i;
                int span = 0;
                while (j < cols.size() && cols[j].top == c.top && !cols[j].sub.isEmpty()) span += cols[j++].split ? 2 : 1;
                Cell top{c.top};
                top.cols = span;
                top.align = Align::Center;
                top.bold = true;
                place(rows[0], at, top);
            } else {
                Cell top{c.top};
                top.cols = c.split ? 2 : 1;
                // A split column without a group keeps to the first row, because «руб.» and «коп.»
                // take the second.
                top.rows = two && !c.split ? 2 : 1;
                top.align = Align::Center;
                top.bold = true;
                place(rows[0], at, top);
                // place() covers cells sideways only, so the one under a two-row header is marked
                // here.
                if (top.rows == 2) rows[1][size_t(at)].covered = true;
            }
            if (!two) continue;
            if (!c.sub.isEmpty()) {
                Cell sub{c.sub};
                sub.align = Align::Center;
                sub.cols = c.split ? 2 : 1;
                place(rows[1], at, sub);
            }
            if (c.split) {
                Cell rub{QStringLiteral("руб.")}, kop{QStringLiteral("коп.")};
                rub.align = kop.align = Align::Center;
                // With a header of its own in the second row there is no room for «руб.» and
                // «коп.»: that header spans both halves instead.
                if (c.sub.isEmpty()) {
                    place(rows[1], at, rub);
                    place(rows[1], at + 1, kop);
                }
            }
        }
        // One number for each logical column, so a split column has a single number across its two
        // halves. The row counts as part of the header, since new_grid() takes the header's height
        // from the number of rows returned here.
        if (numbers) {
            GridRow n = empty_row(s);
            int k = 1;
            for (size_t i = 0; i < cols.size(); ++i) {
                Cell c{cols[i].num.isEmpty() ? QString::number(k) : cols[i].num};
                c.align = Align::Center;
                c.cols = cols[i].split ? 2 : 1;
                place(n, s.first[i], c);
                ++k;
            }
            rows.push_back(n);
        }
        return rows;
    }

    // The wording is drawn at each call, so two sections of the same kind in one document can have
    // different headings.
    QString heading_of(SectionKind k) {
        switch (k) {
        case SectionKind::Delivery: return d_.pick(QStringList{"Товары", "Отгрузка", "Реализация товаров"});
        case SectionKind::TakenBack:
            return d_.pick(QStringList{"Возврат товара", "Товары, принятые от покупателя", "Принято в обмен (зачёт)",
                                       "Обменный фонд: принято от покупателя", "Возвращаемые товары"});
        case SectionKind::Containers:
            return d_.pick(QStringList{"Возвратная тара", "Тара", "Многооборотная тара (залог)"});
        case SectionKind::Services:
            return d_.pick(QStringList{"Услуги", "Работы, услуги", "Оказанные услуги"});
        case SectionKind::Advances:
            return d_.pick(QStringList{"Зачтённые авансы", "Авансовые платежи", "Предоплата"});
        }
        return {};
    }

    struct Totals {
        long long qty = 0, net = 0, vat = 0, gross = 0;
        // The sign comes from the section and applies to the money; quantities add up as they are
        // printed.
        void add(const Line& l, int sign) {
            qty += l.qty;
            net += sign * l.sum_net;
            vat += sign * l.vat;
            gross += sign * l.sum_gross;
        }
    };

    // A row of totals: its label spans the columns before the first figure.
    GridRow totals_row(const std::vector<Col>& cols, const QString& label, const Totals& t, bool with_qty) {
        // The label takes the slots before the first figure, and the figures follow in their
        // columns. In ТОРГ-12 with the quantity shown, the label spans nine columns and the price
        // after the quantity gets an X. Without the quantity the label reaches further, to the
        // first column of sums or VAT.
        const Slots s = slots_of(cols);
        GridRow row = empty_row(s);
        size_t first = cols.size();
        for (size_t i = 0; i < cols.size(); ++i)
            if ((with_qty && cols[i].role == Role::Qty) || cols[i].role == Role::Sum || cols[i].role == Role::SumNet ||
                cols[i].role == Role::SumGross || cols[i].role == Role::Vat) {
                first = i;
                break;
            }
        Cell lab{label};
        lab.bold = true;
        lab.align = Align::Right;
        // A table with no column of figures would leave first past the end, so it is held to the
        // last column. The label takes at least one cell even when the first column is a figure.
        lab.cols = std::max(1, s.first[std::min(first, cols.size() - 1)]);
        place(row, 0, lab);
        for (size_t i = first; i < cols.size(); ++i) {
            switch (cols[i].role) {
            case Role::Qty: if (with_qty) put(row, s, cols, i, qty_cell(t.qty)); break;
            // Net or gross by the same test as in the lines above, so that the column adds up.
            case Role::Sum: put(row, s, cols, i, money_cell(net_prices() ? t.net : t.gross)); break;
            case Role::SumNet: put(row, s, cols, i, money_cell(t.net)); break;
            case Role::Vat: put(row, s, cols, i, money_cell(t.vat)); break;
            case Role::SumGross: put(row, s, cols, i, money_cell(t.gross)); break;
            case Role::Price: case Role::Rate: if (official()) put(row, s, cols, i, Cell{QStringLiteral("X")}); break;
            default: break;
            }
        }
        for (Cell& c : row) c.bold = true;
        return row;
    }

    struct TableStyle {
        bool numbers = false;           // the row of column numbers
        bool headings = false;          // a heading row over the delivery too
        // The bills, web orders and import invoices switch this off and state their totals below
        // the table. It governs the final row alone; page totals depend on the document having a
        // limit of rows per page.
        bool totals_in_table = true;
        QString page_total = QStringLiteral("Итого");
        QString final_total = QStringLiteral("Всего");
        bool final_with_qty = false;
        bool totals_with_qty = false;
        // When false, the pages after the first start straight with rows, with no header and no
        // row of numbers.
        bool repeat_header = true;
    };

    // Called again for each page, with the same columns, so all parts of a table have equal
    // widths. Without header rows the grid starts empty.
    Grid new_grid(const std::vector<Col>& cols, bool header_rows, bool numbers) {
        Grid g;
        for (const Col& c : cols) {
            if (c.split) {
                // The halves add up to slightly more than the whole: a width of 10 becomes 7 for
                // the roubles and 3.5 for the kopecks.
                g.widths.push_back(c.width * 0.7);
                g.widths.push_back(c.width * 0.35);
            } else {
                g.widths.push_back(c.width);
            }
        }
        if (header_rows) {
            g.rows = header(cols, numbers);
            g.header_rows = int(g.rows.size());
        }
        if (wide_) {
            note(QStringLiteral("columns merged over the sheet's"));
            // A generator of its own, restarted from the document's seed, gives each page's grid
            // the same spans, so the columns stay aligned over the pages. It also leaves the main
            // sequence of choices untouched.
            Draw spans(doc_.seed * 131 + 7);
            for (const Col& c : cols)
                for (int k = 0; k < (c.split ? 2 : 1); ++k)
                    g.sheet_spans.push_back(c.role == Role::Name ? spans.between(2, 4) : spans.between(1, 2));
        }
        return g;
    }

    // Moves the grid into a block and gives the caller a fresh one, since a moved-from grid should
    // not be relied on to be empty.
    void push_grid(Grid& g) {
        Block b;
        b.kind = Block::Table;
        b.grid = std::move(g);
        L_.blocks.push_back(std::move(b));
        g = Grid{};
    }

    // The goods table over as many pages as the document's rows take; gives the totals.
    Totals goods_table(const std::vector<Col>& cols, const TableStyle& st) {
        // The columns and the article's place must be final by now. The method prints sections in
        // the document's order, breaks pages, adds a delivery row and the totals, and returns the
        // sums of the rows in the table. Charges stated below it are not in the result, so callers
        // add them on their own.
        QStringList heads;
        for (const Col& c : cols) heads << (c.sub.isEmpty() ? c.top : c.top + u'/' + c.sub);
        note(QStringLiteral("columns ") + heads.join(QStringLiteral(" | ")));
        const auto has = [&](Role r) { return std::any_of(cols.begin(), cols.end(), [&](const Col& c) { return c.role == r; }); };
        // Records which columns identify the goods and how the name carries the article. It is
        // written here, from the actual column list, so it also holds when a form has dropped its
        // code column.
        s_.names = NameSurface{has(Role::Article), has(Role::Code), code_is_article_, has(Role::Brand), article_place_};
        const Slots s = slots_of(cols);
        Grid g = new_grid(cols, true, st.numbers);
        Totals all, page;
        int on_page = 0, index = 0;
        // A document with one section prints no heading unless the style asks for it.
        const bool headed = st.headings || doc_.sections.size() > 1;
        for (const Section& sec : doc_.sections) {
            const bool goods = sec.kind == SectionKind::Delivery;
            // The delivery after another section opens under a heading of its own.
            if (headed && (!goods || st.headings || &sec != &doc_.sections.front())) {
                GridRow h = empty_row(s);
                Cell c{heading_of(sec.kind)};
                c.bold = true;
                c.cols = s.count;
                place(h, 0, c);
                g.rows.push_back(h);
                note(QStringLiteral("section «") + c.text + u'»');
            }
            for (const Line& l : sec.lines) {
                // Checked before a line is printed, so no empty page follows a document that fills
                // its last one exactly. With 10 rows per page, 25 lines break before the 11th and
                // the 21st, and the last page has 5. The count is of lines; headings and component
                // rows do not add to it.
                if (doc_.rows_per_page && on_page == doc_.rows_per_page) {
                    g.rows.push_back(totals_row(cols, st.page_total, page, st.totals_with_qty));
                    push_grid(g);
                    Block br;
                    br.kind = Block::PageBreak;
                    L_.blocks.push_back(br);
                    // The column numbers are repeated only together with the header, as they
                    // belong under it.
                    g = new_grid(cols, st.repeat_header, st.numbers && st.repeat_header);
                    if (d_.chance(50)) {
                        const QString carried = d_.pick(QStringList{"Перенос с предыдущей страницы", "Сумма с предыдущего листа",
                                                                    "Перенесено", "Итого с предыдущей страницы"});
                        // The carried figures are the sums of the document so far, not those of
                        // the page just closed. The row is not listed among goods_rows, and its
                        // amounts are not added again.
                        g.rows.push_back(totals_row(cols, carried, all, st.totals_with_qty));
                    }
                    // Cleared after the page's totals have been printed; the running sums in all
                    // go on.
                    page = Totals{};
                    on_page = 0;
                }
                GridRow row = empty_row(s);
                ++index;
                // Cells are made from left to right, because some of them draw from the generator.
                // The line's number runs on over pages and sections.
                for (size_t i = 0; i < cols.size(); ++i) put(row, s, cols, i, value(cols[i].role, l, index, goods));
                // The index is taken before the row is appended, which makes it the row's own
                // position in this page's grid.
                g.goods_rows.push_back(int(g.rows.size()));
                g.rows.push_back(row);
                // Both sums take the section's sign, so goods taken back reduce the page total and
                // the final total alike.
                all.add(l, sec.sign());
                page.add(l, sec.sign());
                ++on_page;
                component_rows(g, cols, s, l);
            }
        }
        if (doc_.delivery && doc_.delivery_row) {
            // Delivery billed in a row of its own, among the goods.
            GridRow row = empty_row(s);
            ++index;
            // Passed as not being goods, so the name stays plain and the code column shows the
            // line's own code. The row takes the next number and counts in the sums, which is why
            // extras_below() leaves delivery out in this case.
            for (size_t i = 0; i < cols.size(); ++i) put(row, s, cols, i, value(cols[i].role, *doc_.delivery, index, false));
            g.goods_rows.push_back(int(g.rows.size()));
            g.rows.push_back(row);
            all.add(*doc_.delivery, 1);
            page.add(*doc_.delivery, 1);
            note(QStringLiteral("delivery in a row"));
        }
        // The last page needs its total too, since the loop writes one only when it starts another
        // page.
        if (doc_.rows_per_page) g.rows.push_back(totals_row(cols, st.page_total, page, st.totals_with_qty));
        if (st.totals_in_table) {
            // A copy is used because the final row includes delivery and packing, while the
            // returned sums must not: bill_totals() and the web order print those charges
            // themselves.
            Totals t = all;
            for (const Line& extra : extras_below()) t.add(extra, 1);
            g.rows.push_back(totals_row(cols, st.final_total, t, st.final_with_qty));
        }
        push_grid(g);
        return all;
    }

    // Prints what a set consists of, under its line. These rows have a name, a quantity and a unit
    // but no number or money, and they are not entered in goods_rows, which sets them apart from
    // goods.
    void component_rows(Grid& g, const std::vector<Col>& cols, const Slots& s, const Line& l) {
        if (l.parts.empty()) return;
        const int look = d_.below(3);
        note(QStringLiteral("components, look ") + QString::number(look));
        // The caption passes no component and fills the name cell alone. The remaining cells stay
        // empty, not dashed.
        auto name_row = [&](const QString& text, const Component* p) {
            GridRow row = empty_row(s);
            for (size_t i = 0; i < cols.size(); ++i) {
                if (cols[i].role == Role::Name) place(row, s.first[i], Cell{text});
                if (p && cols[i].role == Role::Qty) put(row, s, cols, i, qty_cell(p->qty));
                if (p && cols[i].role == Role::Unit) place(row, s.first[i], Cell{p->unit});
            }
            g.rows.push_back(row);
        };
        // Looks 0 and 1 open with a caption and mark the parts with a dash; look 2 has no caption
        // and shows them by indentation alone.
        if (look != 2) name_row(look == 0 ? QStringLiteral("в том числе:") : QStringLiteral("Состав комплекта:"), nullptr);
        for (const Component& p : l.parts)
            name_row((look == 2 ? QStringLiteral("    ") : QStringLiteral("- ")) + p.name, &p);
    }

    // The figures stated below the lines: packing, and delivery where it is not a row of the table.
    std::vector<Line> extras_below() const {
        // Delivery is here or in the table, never in both, or it would be charged twice. Packing
        // is stated below in every case.
        std::vector<Line> out;
        if (doc_.delivery && !doc_.delivery_row) out.push_back(*doc_.delivery);
        if (doc_.packing) out.push_back(*doc_.packing);
        return out;
    }

    // ---- Totals below a table, as bills and shops print them.

    void bill_totals(const Totals& t, bool split, int style) {
        // Expects the sums returned by goods_table(), without the charges below. It starts from
        // the goods and then lists charges, discount, VAT and the amount due, so a reader can
        // follow the addition. With VAT on top the figures before the tax are net; otherwise they
        // are gross.
        const QString rate = QString::number(doc_.rate);
        const bool onTop = doc_.vat == VatMode::OnTop;
        long long goods_net = t.net, goods_gross = t.gross;
        total_money(d_.pick(onTop ? QStringList{"Итого:", "Итого без НДС:", "Сумма без НДС:", "Итого"}
                                  : QStringList{"Итого:", "Итого", "Итого по документу:"}),
                    onTop ? goods_net : goods_gross, split);
        for (const Line& extra : extras_below()) total_money(extra.name + u':', onTop ? extra.sum_net : extra.sum_gross, split);
        if (doc_.doc_discount_sum)
            total_money(pick_with(QStringList{"Скидка %1%:", "Скидка (%1 %):", "Скидка по дисконтной карте %1%:"}, QString::number(doc_.doc_discount)),
                        -doc_.doc_discount_sum, split);
        // Rates are collected in the order in which they first appear, with zero sums to be filled
        // later. A line without a rate is remembered apart, as it has no VAT to add.
        std::vector<std::pair<int, long long>> by_rate;
        bool without = false;
        for (const Line* l : doc_.all_lines()) {
            if (!l->rate) {
                without = true;
                continue;
            }
            auto it = std::find_if(by_rate.begin(), by_rate.end(), [&](const auto& p) { return p.first == *l->rate; });
            if (it == by_rate.end()) by_rate.push_back({*l->rate, 0});
        }
        // One rate next to exempt lines also counts as several, since a single line «НДС 20%»
        // would suggest that it covers all the goods.
        const bool several = by_rate.size() > 1 || (without && !by_rate.empty());
        if (doc_.vat == VatMode::None) {
            total_para(d_.pick(QStringList{"Без налога (НДС)", "НДС не облагается", "Без НДС", "НДС:"}),
                       d_.pick(QStringList{"-", "", "не облагается"}));
        } else if (several) {
            // The VAT of each rate on a line of its own.
            for (auto& [r, sum] : by_rate)
                for (const Section& sec : doc_.sections)
                    for (const Line& l : sec.lines)
                        if (l.rate && *l.rate == r) sum += sec.sign() * l.vat;
            for (const auto& [r, sum] : by_rate)
                total_money((onTop ? QStringLiteral("НДС %1%:") : QStringLiteral("В том числе НДС %1%:")).arg(r), sum, split);
        } else if (onTop) {
            total_money(pick_with(QStringList{"НДС %1%:", "Кроме того НДС (%1%):", "НДС сверху:", "Сумма НДС:", "НДС (%1 %):",
                                              "Налог на добавленную стоимость %1%:"},
                                  rate),
                        doc_.total_vat(), split);
        } else {
            total_money(pick_with(QStringList{"В том числе НДС:", "В т.ч. НДС %1%:", "Включая НДС (%1%):", "в т. ч. НДС (%1 %):",
                                              "Сумма НДС:", "НДС (в т.ч.):"},
                                  rate),
                        doc_.total_vat(), split);
        }
        // Style 1 omits the amount due where VAT is included and there is neither delivery nor a
        // discount. In the other cases it is printed, because the first total is not what has to
        // be paid.
        if (style != 1 || onTop || doc_.delivery || doc_.doc_discount_sum)
            total_money(d_.pick(QStringList{"Всего к оплате:", "Итого к оплате:", "Сумма к оплате:", "Всего с НДС:", "К оплате:"}),
                        doc_.total_gross(), split);
        const int lines = int(doc_.goods().size());
        if (d_.chance(70))
            para(QStringLiteral("Всего наименований %1, на сумму %2 руб.").arg(lines).arg(money(doc_.total_gross())));
        if (d_.chance(70)) para(rubles_in_words(doc_.total_gross()), {}, true);
    }

    // ---- The forms.

    void torg12() {
        L_.landscape = true;
        para(QStringLiteral("Унифицированная форма № ТОРГ-12"), {}, false, Align::Right);
        para(QStringLiteral("Утверждена постановлением Госкомстата России от 25.12.98 № 132"), {}, false, Align::Right);
        para(QStringLiteral("Форма по ОКУД"), QStringLiteral("0330212"));
        // The form prints the supplier in several places, so a seller is required here; lay_out()
        // sees to it when it picks this form for a second copy.
        const Party& seller = *doc_.seller;
        // A wording repeated in a list is drawn more often: here the one without a colon comes up
        // two times in three. The shipper, where the document has one, takes the seller's place in
        // this box only; the supplier's box below still names the seller.
        party(d_.pick(QStringList{"Грузоотправитель", "Грузоотправитель", "Грузоотправитель:"}),
              party_text(doc_.shipper ? *doc_.shipper : seller, 3));
        para(QStringLiteral("структурное подразделение"));
        party(d_.pick(QStringList{"Грузополучатель", "Грузополучатель:"}), party_text(doc_.buyer, 2));
        party(d_.pick(QStringList{"Поставщик", "Поставщик", "Поставщик:"}), party_text(seller, 3));
        party(d_.pick(QStringList{"Плательщик", "Плательщик", "Покупатель", "Плательщик:"}), party_text(doc_.buyer, 3));
        para(QStringLiteral("Основание"), doc_.contract);
        // The title is a small table, a line in capitals with a dotted date, or a line with the
        // month in words. In the table the number and date stand under their headers, away from
        // the words «ТОВАРНАЯ НАКЛАДНАЯ № … от …».
        const int t = d_.below(3);
        if (t == 0) {
            Grid g;
            g.ruled = true;
            g.widths = {30, 12, 12};
            Cell h1{QStringLiteral("Номер документа")}, h2{QStringLiteral("Дата составления")};
            Cell kind{QStringLiteral("ТОВАРНАЯ НАКЛАДНАЯ")};
            kind.bold = true;
            g.rows.push_back({Cell{}, h1, h2});
            g.rows.push_back({kind, Cell{doc_.number}, Cell{dots(doc_.date)}});
            g.header_rows = 1;
            push_grid(g);
            note(QStringLiteral("title in a box"));
        } else {
            title_para((t == 1 ? QStringLiteral("ТОВАРНАЯ НАКЛАДНАЯ № %1 от %2") : QStringLiteral("Товарная накладная № %1 от %2"))
                           .arg(doc_.number, t == 1 ? dots(doc_.date) : in_words(doc_.date)));
        }
        // The code column holds the article half the time. Otherwise it shows another code, and
        // the next call forces the article into the name. The order matters, as that call depends
        // on the value drawn here.
        code_is_article_ = d_.chance(50);
        article_in_name(!code_is_article_);
        const bool split = doc_.trait == Trait::SplitMoney;
        // With split money the header row below already says «руб.» and «коп.», so the words are
        // left out of the column's title.
        const QString rk = split ? QString() : QStringLiteral(", руб. коп.");
        std::vector<Col> cols = {
            {Role::Num, QStringLiteral("Номер по порядку"), {}, 4},
            {Role::Name, QStringLiteral("Товар"), QStringLiteral("наименование, характеристика, сорт, артикул товара"), 30},
            {Role::Code, QStringLiteral("Товар"), QStringLiteral("код"), 9},
            {Role::Unit, QStringLiteral("Единица измерения"), QStringLiteral("наименование"), 6},
            {Role::UnitCode, QStringLiteral("Единица измерения"), QStringLiteral("код по ОКЕИ"), 5},
            {Role::Pack, QStringLiteral("Вид упаковки"), {}, 5},
            {Role::PerPlace, QStringLiteral("Количество"), QStringLiteral("в одном месте"), 5},
            {Role::Places, QStringLiteral("Количество"), QStringLiteral("мест, штук"), 5},
            {Role::Mass, QStringLiteral("Масса брутто"), {}, 5},
            {Role::Qty, QStringLiteral("Количество (масса нетто)"), {}, 7},
            {Role::Price, QStringLiteral("Цена") + rk, {}, 9, {}, split},
            {Role::SumNet, QStringLiteral("Сумма без учета НДС") + rk, {}, 10, {}, split},
            {Role::Rate, QStringLiteral("НДС"), QStringLiteral("ставка, %"), 5},
            {Role::Vat, QStringLiteral("НДС"), QStringLiteral("сумма") + rk, 9},
            {Role::SumGross, QStringLiteral("Сумма с учетом НДС") + rk, {}, 10, {}, split},
        };
        // Index 10 is the price column of the list above. A column added before it would move the
        // title to a neighbour unless this index is moved too.
        if (doc_.trait == Trait::PricePerN) cols[10].top = price_per_header(QStringLiteral("Цена"), rk);
        TableStyle st;
        st.numbers = d_.chance(85);
        st.page_total = QStringLiteral("Итого");
        st.final_total = d_.pick(QStringList{"Всего по накладной", "Всего по накладной", "Итого по накладной"});
        st.totals_with_qty = st.final_with_qty = true;
        goods_table(cols, st);
        const int records = int(doc_.all_lines().size());
        para(QStringLiteral("Товарная накладная имеет приложение на ____ листах и содержит %1 порядковых номеров записей")
                 .arg(count_in_words(records)));
        para(QStringLiteral("Всего отпущено на сумму"), rubles_in_words(doc_.total_gross()));
        signature(QStringLiteral("Отпуск груза разрешил"), QStringLiteral("Генеральный директор ____________ ") + seller.head);
        signature(QStringLiteral("Главный (старший) бухгалтер"), seller.accountant);
        signature(QStringLiteral("Отпуск груза произвел"), QStringLiteral("Кладовщик ____________"));
        para(QStringLiteral("М.П.                 «___» ____________ 20__ года"));
        signature(QStringLiteral("Груз принял"), QString());
        signature(QStringLiteral("Груз получил грузополучатель"), QString());
    }

    // Titles a price that is given for several pieces: with 100 pieces it can read «Цена за 100
    // шт.». The number comes from the last goods line whose price is for more than one; if there
    // is none, the plain title is returned and nothing is drawn.
    QString price_per_header(const QString& base, const QString& tail) {
        QString per;
        for (const Line& l : doc_.goods())
            if (l.per > 1) per = QString::number(l.per);
        if (per.isEmpty()) return base + tail;
        note(QStringLiteral("price per ") + per);
        // The three values are filled in one call, so a percent sign or marker inside one of them
        // is not taken for another place to fill.
        return d_.pick(QStringList{"%1 за %2 шт.%3", "%1 за %2 шт%3", "%1 (за %2 шт.)%3"}).arg(base, per, tail);
    }

    // One method for three papers. The first flag chooses the 2021 set of columns and lines, the
    // second adds the status at the top and the handover part at the end; with it off the result
    // is a plain invoice. A seller is required.
    void upd(bool y2021, bool transfer) {
        L_.landscape = true;
        const Party& seller = *doc_.seller;
        const bool marks = d_.chance(70);
        // Gives the line's number in brackets, or nothing when the document prints no such marks.
        // The choice is made once, so a document has them throughout or not at all.
        auto m = [&](const char* k) { return marks ? QStringLiteral("(") + QString::fromUtf8(k) + u')' : QString(); };
        if (transfer) {
            para(QStringLiteral("Универсальный передаточный документ"), {}, true);
            para(QStringLiteral("Статус:"), QStringLiteral("1"));
            para(QStringLiteral("1 - счет-фактура и передаточный документ (акт)"));
            para(QStringLiteral("2 - передаточный документ (акт)"));
        }
        const QString kind = transfer ? d_.pick(QStringList{"Счет-фактура", "Счёт-фактура"})
                                      : d_.pick(QStringList{"СЧЕТ-ФАКТУРА", "Счет-фактура", "Счёт-фактура"});
        const QString date = d_.chance(50) ? in_words(doc_.date) : dots(doc_.date);
        // Trimmed because the mark may be empty and would leave a space at the end of the title,
        // which is also recorded in the notes.
        title_para(QStringLiteral("%1 № %2 от %3 %4").arg(kind, doc_.number, date, m("1")).trimmed(), transfer ? 10 : 12);
        para(QStringLiteral("Исправление № -- от -- ") + m("1а"));
        const QString seller_label = d_.pick(QStringList{"Продавец", "Продавец:", "Продавец"});
        party(seller_label, d_.chance(80) ? seller.short_name() : seller.long_name(), m("2"));
        para(QStringLiteral("Адрес"), seller.address + u' ' + m("2а"));
        // A sole trader has no КПП, so both the label and the value change: the slash is printed
        // only when a second number follows.
        para(seller.person() ? QStringLiteral("ИНН продавца") : QStringLiteral("ИНН/КПП продавца"),
             seller.inn + (seller.kpp.isEmpty() ? QString() : u'/' + seller.kpp) + u' ' + m("2б"));
        // Without a separate shipper the box says «он же» in six cases of ten, pointing back to
        // the seller, and otherwise repeats the seller's name and address.
        party(d_.pick(QStringList{"Грузоотправитель и его адрес", "Грузоотправитель и его адрес:", "Грузоотправитель"}),
              doc_.shipper ? doc_.shipper->short_name() + QStringLiteral(", ") + doc_.shipper->address
                           : (d_.chance(60) ? QStringLiteral("он же") : seller.short_name() + QStringLiteral(", ") + seller.address),
              m("3"));
        party(d_.pick(QStringList{"Грузополучатель и его адрес", "Грузополучатель и его адрес:", "Грузополучатель"}),
              doc_.buyer.short_name() + QStringLiteral(", ") + doc_.buyer.address, m("4"));
        para(QStringLiteral("К платежно-расчетному документу № -- от -- ") + m("5"));
        if (y2021)
            para(QStringLiteral("Документ об отгрузке"), QStringLiteral("№ п/п 1-%1 № %2 от %3 %4")
                                                             .arg(doc_.goods().size())
                                                             .arg(doc_.number, dots(doc_.date), m("5а")));
        party(d_.pick(QStringList{"Покупатель", "Покупатель:"}), doc_.buyer.short_name(), m("6"));
        para(QStringLiteral("Адрес"), doc_.buyer.address + u' ' + m("6а"));
        para(QStringLiteral("ИНН/КПП покупателя"), doc_.buyer.inn + (doc_.buyer.kpp.isEmpty() ? QString() : u'/' + doc_.buyer.kpp) +
                                                        u' ' + m("6б"));
        para(QStringLiteral("Валюта: наименование, код"), QStringLiteral("Российский рубль, 643 ") + m("7"));
        if (y2021)
            para(QStringLiteral("Идентификатор государственного контракта, договора (соглашения) (при наличии): ") + m("8"));
        // Out of five values, 0 to 2 put the article in the code column, 3 puts the line's own
        // code there, and 4 drops the column. In the last two cases the name must carry the
        // article, which is what the test for 3 and above passes on.
        const int code_use = d_.below(5);
        code_is_article_ = code_use < 3;
        if (code_use == 4) code_is_article_ = true;
        article_in_name(code_use >= 3);
        const bool split = doc_.trait == Trait::SplitMoney;
        std::vector<Col> cols = {
            {Role::Num, QStringLiteral("№ п/п"), {}, 3, QStringLiteral("А")},
            {Role::Code, QStringLiteral("Код товара/ работ, услуг"), {}, 10, QStringLiteral("1")},
            {Role::Name, QStringLiteral("Наименование товара (описание выполненных работ, оказанных услуг), имущественного права"), {}, 24,
             QStringLiteral("1а")},
        };
        // Done while the code is still the second entry, before further columns are appended. The
        // remaining columns keep their official numbers, so the printed row then starts А, 1а.
        if (code_use == 4) cols.erase(cols.begin() + 1);  // some programs leave the code column out
        // This column belongs between the name and the units, so it has to be added before the
        // rest of the list is joined on.
        if (y2021) cols.push_back({Role::Kind, QStringLiteral("Код вида товара"), {}, 5, QStringLiteral("1б")});
        const std::vector<Col> rest = {
            {Role::UnitCode, QStringLiteral("Единица измерения"), QStringLiteral("код"), 4, QStringLiteral("2")},
            {Role::Unit, QStringLiteral("Единица измерения"), QStringLiteral("условное обозначение (национальное)"), 6, QStringLiteral("2а")},
            {Role::Qty, QStringLiteral("Количество (объем)"), {}, 6, QStringLiteral("3")},
            {Role::Price, QStringLiteral("Цена (тариф) за единицу измерения"), {}, 8, QStringLiteral("4"), split},
            {Role::SumNet, QStringLiteral("Стоимость товаров (работ, услуг), имущественных прав без налога - всего"), {}, 9,
             QStringLiteral("5"), split},
            {Role::Excise, QStringLiteral("В том числе сумма акциза"), {}, 6, QStringLiteral("6")},
            {Role::Rate, QStringLiteral("Налоговая ставка"), {}, 5, QStringLiteral("7")},
            {Role::Vat, QStringLiteral("Сумма налога, предъявляемая покупателю"), {}, 8, QStringLiteral("8")},
            {Role::SumGross, QStringLiteral("Стоимость товаров (работ, услуг), имущественных прав с налогом - всего"), {}, 9,
             QStringLiteral("9"), split},
            {Role::CountryCode, QStringLiteral("Страна происхождения товара"), QStringLiteral("цифровой код"), 4, QStringLiteral("10")},
            {Role::Country, QStringLiteral("Страна происхождения товара"), QStringLiteral("краткое наименование"), 6, QStringLiteral("10а")},
        };
        cols.insert(cols.end(), rest.begin(), rest.end());
        // The 2021 form ends with five columns for the declaration and traceability, of which the
        // last four print dashes; the earlier form has the declaration alone.
        if (y2021) {
            cols.push_back({Role::Declaration,
                            QStringLiteral("Регистрационный номер декларации на товары или регистрационный номер партии товара, подлежащего прослеживаемости"),
                            {}, 10, QStringLiteral("11")});
            cols.push_back({Role::TraceUnitCode,
                            QStringLiteral("Количественная единица измерения товара, используемая в целях осуществления прослеживаемости"),
                            QStringLiteral("код"), 4, QStringLiteral("12")});
            cols.push_back({Role::TraceUnit,
                            QStringLiteral("Количественная единица измерения товара, используемая в целях осуществления прослеживаемости"),
                            QStringLiteral("условное обозначение"), 5, QStringLiteral("12а")});
            cols.push_back({Role::TraceQty,
                            QStringLiteral("Количество товара, подлежащего прослеживаемости, в количественной единице измерения товара, используемой в целях осуществления прослеживаемости"),
                            {}, 6, QStringLiteral("13")});
            cols.push_back({Role::TraceSum,
                            QStringLiteral("Стоимость товара, подлежащего прослеживаемости, без налога на добавленную стоимость, в рублях"),
                            {}, 7, QStringLiteral("14")});
        } else {
            cols.push_back({Role::Declaration, QStringLiteral("Номер таможенной декларации"), {}, 10, QStringLiteral("11")});
        }
        TableStyle st;
        st.numbers = d_.chance(90);
        st.page_total = d_.pick(QStringList{"Итого по листу", "Итого по странице", "Итого"});
        st.final_total = marks && y2021 ? QStringLiteral("Всего к оплате (9)") : QStringLiteral("Всего к оплате");
        st.repeat_header = d_.chance(60);
        goods_table(cols, st);
        para(QStringLiteral("Документ составлен на %1 %2").arg(doc_.rows_per_page ? 3 : 1).arg(doc_.rows_per_page ? "листах" : "листе"));
        signature(QStringLiteral("Руководитель организации или иное уполномоченное лицо"), seller.head);
        signature(QStringLiteral("Главный бухгалтер или иное уполномоченное лицо"), seller.accountant);
        // A plain invoice ends with its signatures; what follows is the handover of goods, which
        // belongs to the transfer document.
        if (!transfer) {
            signature(QStringLiteral("Индивидуальный предприниматель или иное уполномоченное лицо"), QString());
            return;
        }
        para(QStringLiteral("Основание передачи (сдачи) / получения (приемки)"), doc_.contract + QStringLiteral(" [8]"));
        para(QStringLiteral("Данные о транспортировке и грузе [9]"));
        signature(QStringLiteral("Товар (груз) передал / услуги, результаты работ, права сдал [10]"),
                  QStringLiteral("Кладовщик ____________ ") + seller.accountant);
        para(QStringLiteral("Дата отгрузки, передачи (сдачи)"), quoted(doc_.date) + QStringLiteral(" [11]"));
        para(QStringLiteral("Иные сведения об отгрузке, передаче [12]"));
        signature(QStringLiteral("Ответственный за правильность оформления факта хозяйственной жизни [13]"), seller.head);
        para(QStringLiteral("Наименование экономического субъекта – составителя документа (в т.ч. комиссионера / агента)"),
             seller.short_name() + QStringLiteral(", ИНН/КПП ") + seller.inn + u'/' + seller.kpp + QStringLiteral(" [14]"));
        signature(QStringLiteral("Товар (груз) получил / услуги, результаты работ, права принял [15]"), QString());
        para(QStringLiteral("Дата получения (приемки) «___» ____________ 20__ г. [16]"));
        para(QStringLiteral("Наименование экономического субъекта – составителя документа"),
             doc_.buyer.short_name() + QStringLiteral(", ИНН ") + doc_.buyer.inn + QStringLiteral(" [19]"));
    }

    // The bank's box of a bill: the seller's bank, its account and the recipient.
    void bank_box(const Party& p) {
        // The town is cut out of the party's address: the text after the first «г. » up to the
        // next comma. From «109000, г. Москва, ул. Новая» it takes «Москва»; an address without
        // «г. » leaves nothing after the word.
        Grid g;
        g.ruled = true;
        g.widths = {30, 6, 20};
        g.rows.push_back({Cell{p.bank + QStringLiteral(" г. ") + p.address.section(QStringLiteral("г. "), 1).section(u',', 0, 0)},
                          Cell{QStringLiteral("БИК")}, Cell{p.bik}});
        g.rows.push_back({Cell{QStringLiteral("Банк получателя")}, Cell{QStringLiteral("Сч. №")}, Cell{p.corr}});
        g.rows.push_back({Cell{QStringLiteral("ИНН ") + p.inn + (p.kpp.isEmpty() ? QString() : QStringLiteral("   КПП ") + p.kpp)},
                          Cell{QStringLiteral("Сч. №")}, Cell{p.account}});
        g.rows.push_back({Cell{p.short_name()}, Cell{}, Cell{}});
        g.rows.push_back({Cell{QStringLiteral("Получатель")}, Cell{}, Cell{}});
        push_grid(g);
    }

    // The seller as a letterhead: in the page header of a Word file, atop the page elsewhere.
    void letterhead(const Party& p) {
        QStringList lines = {d_.chance(70) ? p.short_name() : p.long_name(),
                             QStringLiteral("ИНН ") + p.inn + (p.kpp.isEmpty() ? QString() : QStringLiteral(" / КПП ") + p.kpp),
                             p.address + QStringLiteral(", тел. ") + p.phone};
        if (d_.chance(50)) lines << QStringLiteral("р/с ") + p.account + QStringLiteral(" в ") + p.bank + QStringLiteral(", БИК ") + p.bik;
        // In a Word file the lines go to the page header, so the body of the document does not
        // name the seller at all. Elsewhere they are ordinary lines at the point of the call, so
        // the forms call this before printing anything else.
        if (doc_.format == Format::Docx && !L_.tables_only) {
            L_.letterhead = lines;
        } else {
            for (const QString& l : lines) para(l, {}, l == lines.front());
        }
        note(QStringLiteral("letterhead"));
    }

    // Where the seller stands: a role's label, a letterhead, a signature, nowhere.
    enum class SellerAt { Role, Letterhead, Signature, Nowhere };
    // The missing seller is tested first, because the callers read the seller for the other three
    // answers. A document without one gives Nowhere even if its trait asks for a letterhead or a
    // signature.
    SellerAt seller_at() const {
        if (!doc_.seller) return SellerAt::Nowhere;
        if (doc_.trait == Trait::Letterhead) return SellerAt::Letterhead;
        if (doc_.trait == Trait::SellerSigned) return SellerAt::Signature;
        return SellerAt::Role;
    }

    // Names the seller in the signature line alone, with the person before or after the firm. The
    // caller must have checked that there is a seller.
    void seller_signature() {
        const Party& p = *doc_.seller;
        const QString who = d_.chance(50) ? p.short_name() + QStringLiteral(" / ") + p.head : p.head + QStringLiteral(" (") + p.short_name() + u')';
        signature(d_.pick(QStringList{"Отпустил", "Продавец", "Выдал", "Поставщик (исполнитель)", "Товар отпустил"}), who);
        note(QStringLiteral("seller in a signature"));
    }

    // Simple tables: the columns in one of the orders shops and programs print.
    std::vector<Col> simple_columns(bool want_article, bool brand, bool unit_first, QStringList name_words) {
        // Builds the table shared by bills, receipts and web orders. The article stands first,
        // between brand and name, or after the name; the sum comes last in each variant. With
        // want_article false the caller has to put the article into the name beforehand.
        const bool split = doc_.trait == Trait::SplitMoney;
        std::vector<Col> cols;
        cols.push_back({Role::Num, d_.pick(QStringList{"№", "№ п/п", "N", "№п/п", "Поз."}), {}, 3});
        Col art{Role::Article, d_.pick(QStringList{"Артикул", "Код", "Каталожный номер", "Кат. номер", "Код товара", "Номер"}), {}, 9};
        Col name{Role::Name, d_.pick(name_words), {}, 30};
        Col br{Role::Brand, d_.pick(QStringList{"Производитель", "Бренд", "Марка", "Изготовитель"}), {}, 9};
        // Order 0 gives article, brand, name; order 1 gives brand, article, name; order 2 gives
        // name, article, brand. Columns that are not wanted drop out without changing the order of
        // the others.
        const int order = d_.below(3);
        // A group header needs its columns side by side, and a brand column may stand between the
        // article and the name, so the grouping is tried only without one.
        if (want_article && !brand && order != 1 && d_.chance(25)) {
            // The article and the name under one group header.
            art.top = name.top = d_.pick(QStringList{"Товар", "Товары (работы, услуги)", "Номенклатура"});
            art.sub = d_.pick(QStringList{"Артикул", "Код", "Каталожный номер"});
            name.sub = d_.pick(QStringList{"Наименование", "наименование"});
        }
        if (want_article && order == 0) cols.push_back(art);
        if (brand && order != 2) cols.push_back(br);
        if (want_article && order == 1) cols.push_back(art);
        cols.push_back(name);
        if (want_article && order == 2) cols.push_back(art);
        if (brand && order == 2) cols.push_back(br);
        Col qty{Role::Qty, d_.pick(QStringList{"Кол-во", "Количество", "Кол.", "Кол-во"}), {}, 6};
        Col unit{Role::Unit, d_.pick(QStringList{"Ед.", "Ед. изм.", "Единица измерения", "Ед.изм."}), {}, 5};
        if (unit_first) {
            cols.push_back(unit);
            cols.push_back(qty);
        } else {
            cols.push_back(qty);
            cols.push_back(unit);
        }
        QString price_word = d_.pick(QStringList{"Цена", "Цена, руб.", "Цена за ед.", "Цена, руб"});
        // Replaces the word just drawn, because the title has to say for how many pieces the price
        // is.
        if (doc_.trait == Trait::PricePerN) price_word = price_per_header(QStringLiteral("Цена"), QString());
        // One discounted line is enough to give the whole table a discount column; the lines
        // without a discount leave it blank.
        const bool discount_column = std::any_of(doc_.goods().begin(), doc_.goods().end(), [](const Line& l) { return l.discount; });
        // Net and gross figures side by side need VAT to exist and one plain price per piece, so
        // documents with discounts, split money, rates by line or prices per several pieces are
        // left out. This branch returns a complete table, without the single price and sum added
        // below.
        if (!discount_column && !split && doc_.vat != VatMode::None && doc_.trait != Trait::LineRates &&
            doc_.trait != Trait::PricePerN && form_ != Form::Receipt && d_.chance(25)) {
            // Prices and sums without and with VAT side by side, under two group headers.
            const QString pg = d_.pick(QStringList{"Цена, руб.", "Цена", "Цена за ед."});
            const QString sg = d_.pick(QStringList{"Сумма, руб.", "Сумма", "Стоимость"});
            cols.push_back({Role::PriceNet, pg, QStringLiteral("без НДС"), 8});
            cols.push_back({Role::PriceGross, pg, QStringLiteral("с НДС"), 8});
            cols.push_back({Role::SumNet, sg, QStringLiteral("без НДС"), 9});
            if (d_.chance(50)) cols.push_back({Role::Vat, sg, QStringLiteral("НДС"), 7});
            cols.push_back({Role::SumGross, sg, QStringLiteral("с НДС"), 9});
            note(QStringLiteral("prices without and with VAT"));
            return cols;
        }
        if (discount_column) {
            // The price before the discount is the one printed here, under the ordinary title.
            // Half the time the discounted price follows; otherwise a reader has to work it out
            // from the percentage or the sum.
            cols.push_back({Role::ListPrice, price_word, {}, 8, {}, split});
            cols.push_back({Role::Discount, d_.pick(QStringList{"Скидка, %", "Скидка %", "Скидка"}), {}, 5});
            if (d_.chance(50)) cols.push_back({Role::Price, QStringLiteral("Цена со скидкой"), {}, 8, {}, split});
        } else {
            cols.push_back({Role::Price, price_word, {}, 8, {}, split});
        }
        if (doc_.trait == Trait::LineRates) {
            cols.push_back({Role::Rate, d_.pick(QStringList{"Ставка НДС", "НДС, %", "Ставка"}), {}, 5});
            cols.push_back({Role::Vat, d_.pick(QStringList{"Сумма НДС", "НДС", "в т.ч. НДС"}), {}, 7});
        }
        cols.push_back({Role::Sum, d_.pick(QStringList{"Сумма", "Сумма, руб.", "Стоимость", "Сумма, руб"}), {}, 9, {}, split});
        return cols;
    }

    void bill() {
        // Settled once at the top, because the seller may be printed at the head, in the labelled
        // line or at the foot, and exactly one of these is used.
        const SellerAt at = seller_at();
        if (at == SellerAt::Letterhead) letterhead(*doc_.seller);
        if (at == SellerAt::Role && d_.chance(80)) bank_box(*doc_.seller);
        if (d_.chance(40))
            para(QStringLiteral("Внимание! Оплата данного счета означает согласие с условиями поставки товара. "
                                "Товар отпускается по факту прихода денег на р/с Поставщика."));
        // Odd values print the date in digits and even ones in words, so each title wording has
        // its own date style.
        const int t = d_.below(4);
        const QString date = t % 2 ? dots(doc_.date) : in_words(doc_.date);
        title_para(QStringLiteral("%1 № %2 от %3")
                       .arg(t == 0 ? QStringLiteral("Счет на оплату") : t == 1 ? QStringLiteral("СЧЕТ") : t == 2 ? QStringLiteral("Счёт на оплату") : QStringLiteral("Счет"),
                            doc_.number, date),
                   12);
        if (at == SellerAt::Role)
            party(d_.pick(QStringList{"Поставщик", "Поставщик (Исполнитель)", "Исполнитель", "Продавец", "Поставщик:"}),
                  party_text(*doc_.seller, d_.between(1, 2)));
        party(d_.pick(QStringList{"Покупатель", "Покупатель (Заказчик)", "Заказчик", "Плательщик", "Покупатель:"}),
              party_text(doc_.buyer, d_.between(0, 2)));
        if (d_.chance(50)) para(QStringLiteral("Основание"), doc_.contract);
        const bool article = d_.chance(70);
        // Drawn before article_in_name() is called, since the forms the name can take depend on
        // whether the brand has a column.
        brand_column_ = d_.chance(35);
        if (!article) article_in_name(true);
        std::vector<Col> cols = simple_columns(article, brand_column_, d_.chance(30),
                                               {"Товары (работы, услуги)", "Товар", "Наименование", "Наименование товара"});
        TableStyle st;
        st.totals_in_table = false;
        st.page_total = d_.pick(QStringList{"Итого по странице", "Итого по листу"});
        st.repeat_header = d_.chance(50);
        // The totals below are built from these sums, so the table has to be laid out first; its
        // blocks also come before them on the page.
        const Totals t_ = goods_table(cols, st);
        bill_totals(t_, doc_.trait == Trait::SplitMoney, d_.below(2));
        if (d_.chance(40)) para(QStringLiteral("Счет действителен к оплате в течение трех банковских дней."));
        if (at == SellerAt::Signature) {
            seller_signature();
        } else {
            // Without a seller the signature lines are still printed, with the place for the name
            // left empty.
            const QString head = doc_.seller ? doc_.seller->head : QString();
            signature(d_.pick(QStringList{"Руководитель", "Руководитель организации", "Генеральный директор"}), head);
            signature(d_.pick(QStringList{"Бухгалтер", "Главный бухгалтер"}), doc_.seller ? doc_.seller->accountant : QString());
        }
    }

    void receipt() {
        const SellerAt at = seller_at();
        if (at == SellerAt::Letterhead) letterhead(*doc_.seller);
        if (at == SellerAt::Role) {
            // In one case of three the seller is the first line of the page with no label, so
            // nothing but its position tells who it is.
            const int k = d_.below(3);
            if (k == 0) para(party_text(*doc_.seller, 1), {}, true);
            else party(k == 1 ? QStringLiteral("Продавец") : QStringLiteral("Организация"), party_text(*doc_.seller, 1));
            if (k == 0) note(QStringLiteral("seller on the first line, no label"));
        }
        // A receipt without a seller says only what kind of shop it is, which is not a party's
        // name.
        if (at == SellerAt::Nowhere) para(QStringLiteral("Магазин автозапчастей"), {}, true);
        const int t = d_.below(3);
        title_para(t == 0   ? QStringLiteral("Товарный чек № %1 от %2").arg(doc_.number, dots(doc_.date))
                   : t == 1 ? QStringLiteral("ТОВАРНЫЙ ЧЕК № %1 от %2").arg(doc_.number, quoted(doc_.date))
                            : QStringLiteral("Товарный чек №%1 от %2 г.").arg(doc_.number, dots(doc_.date)),
                   12);
        if (d_.chance(50)) party(d_.pick(QStringList{"Покупатель", "Клиент", "Кому"}), doc_.buyer.short_name());
        const bool article = d_.chance(50);
        if (!article) article_in_name(true);
        std::vector<Col> cols =
            simple_columns(article, false, false, {"Наименование товара", "Наименование", "Товар"});
        TableStyle st;
        st.totals_in_table = d_.chance(50);
        st.final_total = d_.pick(QStringList{"Итого:", "Итого", "Всего:"});
        const Totals t_ = goods_table(cols, st);
        // The table's own total does not include the discount on the document. With a discount,
        // the goods, the discount and the amount due are therefore printed below even if the table
        // has a total row.
        if (!st.totals_in_table || doc_.doc_discount_sum) {
            if (doc_.doc_discount_sum) {
                total_money(QStringLiteral("Итого:"), t_.gross, false);
                // Here the discount is printed as a positive amount under its own label, while the
                // bills print it with a minus.
                total_money(QStringLiteral("Скидка %1%:").arg(doc_.doc_discount), doc_.doc_discount_sum, false);
                total_money(QStringLiteral("К оплате:"), doc_.total_gross(), false);
            } else {
                total_money(d_.pick(QStringList{"Итого:", "Всего:", "Итого"}), doc_.total_gross(), doc_.trait == Trait::SplitMoney);
            }
        }
        if (doc_.vat == VatMode::None) para(d_.pick(QStringList{"Без НДС", "НДС не облагается", "Без налога (НДС)"}));
        else para(QStringLiteral("в т.ч. НДС %1%: %2").arg(doc_.rate).arg(money(doc_.total_vat())));
        para(d_.pick(QStringList{"Всего отпущено и оплачено на сумму:", "Сумма прописью:", "Всего отпущено на сумму:"}),
             rubles_in_words(doc_.total_gross()));
        if (at == SellerAt::Signature) seller_signature();
        else if (doc_.seller) signature(QStringLiteral("Продавец"), doc_.seller->head);
        else signature(QStringLiteral("Продавец-консультант"), QString());
        para(QStringLiteral("Товар получил, претензий к качеству и комплектности не имею ____________"));
    }

    void web_order() {
        const SellerAt at = seller_at();
        if (at == SellerAt::Letterhead) letterhead(*doc_.seller);
        else para(d_.pick(QStringList{"Интернет-магазин автозапчастей", "Автозапчасти с доставкой", "Онлайн-заказ запчастей"}), {}, true);
        // In one case of four there is no title at all: the number and the date stand under labels
        // of their own.
        const int t = d_.below(4);
        if (t == 3) {
            para(QStringLiteral("Номер заказа"), doc_.number);
            para(QStringLiteral("Дата заказа"), dots(doc_.date));
            note(QStringLiteral("number and date apart"));
        } else {
            title_para(t == 0   ? QStringLiteral("Заказ № %1 от %2").arg(doc_.number, dots(doc_.date))
                       : t == 1 ? QStringLiteral("Заказ №%1 от %2 %3:%4").arg(doc_.number, dots(doc_.date)).arg(d_.between(8, 21)).arg(d_.between(10, 59))
                                : QStringLiteral("Заказ покупателя № %1 от %2").arg(doc_.number, in_words(doc_.date)),
                       12);
        }
        para(QStringLiteral("Статус заказа"), d_.pick(QStringList{"Собран", "Передан в доставку", "Выдан"}));
        if (at == SellerAt::Role) party(d_.pick(QStringList{"Продавец", "Поставщик", "Продавец товара"}), party_text(*doc_.seller, 1));
        const int b = d_.below(4);
        party(b == 0 ? QStringLiteral("Покупатель") : b == 1 ? QStringLiteral("Клиент") : b == 2 ? QStringLiteral("Заказчик") : QStringLiteral("Плательщик"),
              party_text(doc_.buyer, d_.between(0, 1)));
        // The receiving person and the delivery address are printed next to the buyer, as shops
        // do. Neither of them is a party to the document.
        party(d_.pick(QStringList{"Получатель", "Контактное лицо", "Получатель заказа"}),
              QStringLiteral("Мельников Артём, ") + doc_.buyer.phone);
        para(QStringLiteral("Способ доставки"), d_.pick(QStringList{"Курьером", "Самовывоз из пункта выдачи", "Транспортная компания"}));
        party(d_.pick(QStringList{"Адрес доставки", "Доставка по адресу"}), doc_.buyer.address);
        para(QStringLiteral("Способ оплаты"), QStringLiteral("Безналичный расчет"));
        brand_column_ = true;
        std::vector<Col> cols = simple_columns(true, true, false, {"Наименование", "Описание", "Название товара", "Товар"});
        // Counted from the end because the front of the table varies. In a plain table ending in
        // quantity, unit, price and sum, the new column comes between the quantity and the unit.
        if (d_.chance(40)) cols.insert(cols.end() - 3, Col{Role::Term, d_.pick(QStringList{"Срок", "Наличие", "Срок поставки"}), {}, 6});
        TableStyle st;
        st.totals_in_table = false;
        const Totals t_ = goods_table(cols, st);
        total_money(d_.pick(QStringList{"Стоимость товаров:", "Сумма заказа:", "Товары на сумму:", "Итого:"}), t_.gross, false);
        for (const Line& extra : extras_below()) total_money(extra.name + u':', extra.sum_gross, false);
        if (doc_.doc_discount_sum)
            total_money(pick_with(QStringList{"Скидка:", "Скидка по промокоду:", "Скидка %1%:"}, QString::number(doc_.doc_discount)),
                        -doc_.doc_discount_sum, false);
        // VAT on top is added before the amount due, while included VAT is stated after it: the
        // first is a term of the sum, the second only explains it.
        if (doc_.vat == VatMode::OnTop) total_money(QStringLiteral("НДС %1%:").arg(doc_.rate), doc_.total_vat(), false);
        total_money(d_.pick(QStringList{"Итого к оплате:", "К оплате:", "Сумма к оплате:", "Всего:"}), doc_.total_gross(), false);
        if (doc_.vat == VatMode::Included) total_money(QStringLiteral("в т.ч. НДС %1%:").arg(doc_.rate), doc_.total_vat(), false);
        if (doc_.vat == VatMode::None) para(QStringLiteral("НДС не облагается"));
        if (at == SellerAt::Signature) seller_signature();
        para(QStringLiteral("Заказ получил, претензий к внешнему виду и комплектности не имею ____________"));
        // The seller's name appears a second time, in the footer of a Word file, but only where it
        // also stands under a role's label in the body.
        if (doc_.seller && at == SellerAt::Role && doc_.format == Format::Docx && d_.chance(40))
            L_.footer = {doc_.seller->short_name() + QStringLiteral(" © ") + QString::number(doc_.date.year())};
    }

    void import_invoice() {
        const SellerAt at = seller_at();
        if (at == SellerAt::Letterhead) letterhead(*doc_.seller);
        const int t = d_.below(4);
        title_para(t == 0   ? QStringLiteral("Инвойс № %1 от %2").arg(doc_.number, dots(doc_.date))
                   : t == 1 ? QStringLiteral("ИНВОЙС / INVOICE № %1 от / dated %2").arg(doc_.number, dots(doc_.date))
                   : t == 2 ? QStringLiteral("Счет (инвойс) № %1 от %2").arg(doc_.number, in_words(doc_.date))
                            : QStringLiteral("Счет-проформа № %1 от %2").arg(doc_.number, dots(doc_.date)),
                   12);
        if (at == SellerAt::Role)
            party(d_.pick(QStringList{"Продавец / Seller", "Поставщик / Supplier", "Seller / Продавец", "Продавец (Seller)"}),
                  party_text(*doc_.seller, 2));
        party(d_.pick(QStringList{"Покупатель / Buyer", "Buyer / Покупатель", "Плательщик / Payer", "Покупатель (Buyer)"}),
              party_text(doc_.buyer, 1));
        if (doc_.shipper)
            party(d_.pick(QStringList{"Грузоотправитель / Shipper", "Shipper / Грузоотправитель", "Отправитель", "Склад отгрузки"}),
                  party_text(*doc_.shipper, 0));
        party(d_.pick(QStringList{"Грузополучатель / Consignee", "Consignee / Грузополучатель", "Грузополучатель"}),
              doc_.buyer.short_name() + QStringLiteral(", ") + doc_.buyer.address);
        para(QStringLiteral("Условия поставки / Terms of delivery"), QStringLiteral("DAP Москва"));
        para(QStringLiteral("Валюта / Currency"), QStringLiteral("RUB"));
        const bool split = doc_.trait == Trait::SplitMoney;
        std::vector<Col> cols = {{Role::Num, QStringLiteral("№ / No."), {}, 3}};
        // Drawn before the wordings of both columns, and decides only on which side of the name
        // the article stands.
        const bool article_first = d_.chance(60);
        Col art{Role::Article, d_.pick(QStringList{"Артикул / Part No.", "Part No. / Артикул", "Каталожный номер / Part number"}), {}, 10};
        Col name{Role::Name, d_.pick(QStringList{"Наименование / Description", "Description / Наименование", "Товар / Goods"}), {}, 28};
        if (article_first) cols.push_back(art);
        cols.push_back(name);
        if (!article_first) cols.push_back(art);
        brand_column_ = d_.chance(70);
        if (brand_column_) cols.push_back({Role::Brand, d_.pick(QStringList{"Бренд / Brand", "Производитель / Manufacturer"}), {}, 9});
        cols.push_back({Role::Country, d_.pick(QStringList{"Страна происхождения / Origin", "Страна / Country"}), {}, 7});
        cols.push_back({Role::Qty, d_.pick(QStringList{"Кол-во / Qty", "Количество / Quantity"}), {}, 5});
        cols.push_back({Role::Unit, d_.pick(QStringList{"Ед. / Unit", "Ед. изм. / UoM"}), {}, 4});
        QString price = d_.pick(QStringList{"Цена / Unit price, RUB", "Цена за ед. / Price", "Цена, руб. / Price, RUB"});
        if (doc_.trait == Trait::PricePerN) price = price_per_header(QStringLiteral("Цена"), QStringLiteral(" / Price"));
        const bool disc = std::any_of(doc_.goods().begin(), doc_.goods().end(), [](const Line& l) { return l.discount; });
        // A discount shows the list price and the percentage, with no column for the price after
        // it. The sum is the one figure in the row that includes the discount.
        if (disc) {
            cols.push_back({Role::ListPrice, price, {}, 8, {}, split});
            cols.push_back({Role::Discount, QStringLiteral("Скидка, % / Discount"), {}, 5});
        } else {
            cols.push_back({Role::Price, price, {}, 8, {}, split});
        }
        cols.push_back({Role::Sum, d_.pick(QStringList{"Сумма / Amount, RUB", "Сумма / Total", "Стоимость / Amount"}), {}, 9, {}, split});
        if (d_.chance(40)) cols.push_back({Role::Declaration, QStringLiteral("Номер ГТД / Customs declaration"), {}, 12});
        TableStyle st;
        st.totals_in_table = false;
        const Totals t_ = goods_table(cols, st);
        const bool onTop = doc_.vat == VatMode::OnTop;
        total_money(d_.pick(QStringList{"Итого / Total:", "Total / Итого:", "Итого:"}), onTop ? t_.net : t_.gross, split);
        for (const Line& extra : extras_below())
            total_money(extra.name + QStringLiteral(" / Delivery:"), onTop ? extra.sum_net : extra.sum_gross, split);
        if (doc_.doc_discount_sum) total_money(QStringLiteral("Скидка / Discount:"), -doc_.doc_discount_sum, split);
        if (onTop) {
            // arg() fills every place with the same marker at once: at a rate of 20 the label
            // reads «НДС 20% / VAT 20%:».
            total_money(QStringLiteral("НДС %1% / VAT %1%:").arg(doc_.rate), doc_.total_vat(), split);
            total_money(d_.pick(QStringList{"Всего к оплате / Total due:", "Итого с НДС / Total incl. VAT:"}), doc_.total_gross(), split);
        } else {
            // Without delivery or a discount the first total is taken as the amount due, and no
            // separate line repeats it.
            if (doc_.delivery || doc_.doc_discount_sum) total_money(QStringLiteral("Всего к оплате / Total due:"), doc_.total_gross(), split);
            total_money(QStringLiteral("в т.ч. НДС %1% / incl. VAT %1%:").arg(doc_.rate), doc_.total_vat(), split);
        }
        if (at == SellerAt::Signature) seller_signature();
        else signature(QStringLiteral("Директор / Director"), doc_.seller ? doc_.seller->head : QString());
    }

    // ---- Corrections: figures before and after a change, under a title of any kind.

    void correction() {
        // Replaces the whole form, so neither goods_table() nor its record of names is involved.
        // The changed lines are shown either one under another or side by side, depending on the
        // form; a seller is required.
        const Party& seller = *doc_.seller;
        const bool rows_form = form_ == Form::Upd2021 || form_ == Form::Invoice;
        L_.landscape = true;
        if (rows_form) {
            if (form_ == Form::Upd2021) para(QStringLiteral("Универсальный корректировочный документ"), {}, true);
            title_para(d_.pick(QStringList{"Корректировочный счет-фактура № %1 от %2 (1)", "КОРРЕКТИРОВОЧНЫЙ СЧЕТ-ФАКТУРА № %1 от %2"})
                           .arg(doc_.number, in_words(doc_.date)));
            // The corrected invoice gets the correction's own number without its last character,
            // and a date 12 days earlier: 1234 refers to 123. A number of two characters or fewer
            // would leave too little, so 17 is used.
            para(QStringLiteral("к счету-фактуре № %1 от %2, с учетом исправления № -- от -- (1б)")
                     .arg(doc_.number.size() > 2 ? doc_.number.left(doc_.number.size() - 1) : QStringLiteral("17"),
                          dots(doc_.date.addDays(-12))));
        } else {
            title_para(d_.pick(QStringList{"Корректировка поставки № %1 от %2", "Исправительная накладная № %1 от %2",
                                           "Накладная (корректировка) № %1 от %2", "Акт об изменении стоимости № %1 от %2"})
                           .arg(doc_.number, dots(doc_.date)));
        }
        party(d_.pick(QStringList{"Продавец", "Поставщик"}), party_text(seller, 1));
        party(QStringLiteral("Покупатель"), party_text(doc_.buyer, 1));
        std::vector<Col> cols;
        Grid g;
        if (rows_form) {
            // Four rows a line: before, after, the increase and the decrease.
            cols = {{Role::Name, QStringLiteral("Наименование товара"), {}, 26, QStringLiteral("1")},
                    {Role::Mark, QStringLiteral(""), {}, 10, QStringLiteral("")},
                    {Role::UnitCode, QStringLiteral("Единица измерения"), QStringLiteral("код"), 4, QStringLiteral("2")},
                    {Role::Unit, QStringLiteral("Единица измерения"), QStringLiteral("условное обозначение"), 5, QStringLiteral("2а")},
                    {Role::Qty, QStringLiteral("Количество (объем)"), {}, 6, QStringLiteral("3")},
                    {Role::Price, QStringLiteral("Цена (тариф) за единицу измерения"), {}, 8, QStringLiteral("4")},
                    {Role::SumNet, QStringLiteral("Стоимость товаров (работ, услуг), имущественных прав без налога - всего"), {}, 9, QStringLiteral("5")},
                    {Role::Rate, QStringLiteral("Налоговая ставка"), {}, 5, QStringLiteral("7")},
                    {Role::Vat, QStringLiteral("Сумма налога"), {}, 8, QStringLiteral("8")},
                    {Role::SumGross, QStringLiteral("Стоимость товаров (работ, услуг), имущественных прав с налогом - всего"), {}, 9, QStringLiteral("9")}};
            g = new_grid(cols, true, true);
            const Slots s = slots_of(cols);
            for (const Line& l : doc_.goods()) {
                // The line as it was is a copy with the old quantity and price, and its amounts
                // have to be worked out again since they follow from those two. At 20 %, a net sum
                // of 100000 kopecks gives 20000 of VAT and 120000 in all; without a rate the VAT
                // is 0.
                Line before = l;
                before.qty = l.qty_before;
                before.price = l.price_before;
                before.list_price = l.price_before;
                before.sum_net = line_amount(before.qty, before.price);
                before.vat = div_round(before.sum_net * l.rate.value_or(0), 100);
                before.sum_gross = before.sum_net + before.vat;
                const QStringList marks = {"А (до изменения)", "Б (после изменения)", "В (увеличение)", "Г (уменьшение)"};
                for (int k = 0; k < 4; ++k) {
                    GridRow row = empty_row(s);
                    // The first row shows the old line and the second the new one. The last two
                    // start from the new line too, but their amounts are replaced by differences
                    // below.
                    const Line& shown = k == 0 ? before : l;
                    for (size_t i = 0; i < cols.size(); ++i) {
                        if (cols[i].role == Role::Mark) {
                            place(row, s.first[i], Cell{marks[k]});
                        } else if (k < 2 || (cols[i].role != Role::Name && cols[i].role != Role::Unit && cols[i].role != Role::UnitCode)) {
                            // An increase or decrease is stated for the amounts alone; quantity,
                            // price and rate stay blank in those two rows.
                            if (k >= 2 && cols[i].role != Role::SumNet && cols[i].role != Role::SumGross && cols[i].role != Role::Vat) continue;
                            Cell c = value(cols[i].role, shown, 0, true);
                            if (k >= 2) {
                                const long long diff = cols[i].role == Role::SumNet ? l.sum_net - before.sum_net
                                                       : cols[i].role == Role::Vat  ? l.vat - before.vat
                                                                                    : l.sum_gross - before.sum_gross;
                                const bool up = diff > 0;
                                // The difference goes without a sign into one row, and the other
                                // gets dashes. From 100000 to 80000 kopecks, the row of increases
                                // shows «--» and the row of decreases shows 20000 as money. With
                                // no change both rows get dashes.
                                c = (k == 2) == up && diff ? money_cell(std::llabs(diff)) : Cell{QStringLiteral("--")};
                            }
                            if (k == 0 && cols[i].role == Role::Name) c.text = l.name;
                            // The name is printed in the row before the change and left out of the
                            // row after it, so the four rows read as one line of goods.
                            if (k == 1 && cols[i].role == Role::Name) c.text = QString();
                            place(row, s.first[i], c);
                        }
                    }
                    g.rows.push_back(row);
                }
            }
            note(QStringLiteral("correction in rows"));
        } else {
            const QStringList pair = d_.pick(std::vector<QStringList>{{"до изменения", "после изменения"}, {"было", "стало"}, {"до", "после"}});
            cols = {{Role::Num, QStringLiteral("№"), {}, 3},
                    {Role::Name, QStringLiteral("Наименование"), {}, 26},
                    {Role::Unit, QStringLiteral("Ед."), {}, 4}};
            g.widths = {3, 26, 4, 6, 6, 8, 8, 9, 9};
            GridRow h1(9), h2(9);
            // This table is built by hand on nine fixed columns, so the lambda does what header()
            // does elsewhere: it covers the cell below when a heading spans both rows.
            auto head = [&](int at, const QString& text, int span, int rows) {
                Cell c{text};
                c.cols = span;
                c.rows = rows;
                c.bold = true;
                c.align = Align::Center;
                place(h1, at, c);
                if (rows == 2) h2[size_t(at)].covered = true;
            };
            head(0, QStringLiteral("№"), 1, 2);
            head(1, QStringLiteral("Наименование"), 1, 2);
            head(2, QStringLiteral("Ед."), 1, 2);
            head(3, QStringLiteral("Количество"), 2, 1);
            head(5, QStringLiteral("Цена, руб."), 2, 1);
            head(7, QStringLiteral("Сумма, руб."), 2, 1);
            // Each of quantity, price and sum has two columns, before and after: 3 and 4, 5 and 6,
            // 7 and 8. The rows below fill them in the same order.
            for (int k = 0; k < 3; ++k) {
                place(h2, 3 + 2 * k, Cell{pair[0]});
                place(h2, 4 + 2 * k, Cell{pair[1]});
            }
            g.rows = {h1, h2};
            g.header_rows = 2;
            int n = 0;
            for (const Line& l : doc_.goods()) {
                GridRow row(9);
                place(row, 0, Cell{QString::number(++n)});
                // The table has no article column, so the article is added after the name.
                place(row, 1, Cell{l.name + u' ' + l.article});
                place(row, 2, Cell{l.unit});
                place(row, 3, qty_cell(l.qty_before));
                place(row, 4, qty_cell(l.qty));
                place(row, 5, money_cell(l.price_before));
                place(row, 6, money_cell(l.price));
                // Both sums are worked out from the quantity and price in the same row, so each
                // side agrees with its own figures.
                place(row, 7, money_cell(line_amount(l.qty_before, l.price_before)));
                place(row, 8, money_cell(line_amount(l.qty, l.price)));
                g.rows.push_back(row);
            }
            note(QStringLiteral("correction in columns «") + pair.join(u'/') + u'»');
        }
        push_grid(g);
        signature(QStringLiteral("Руководитель организации"), seller.head);
        signature(QStringLiteral("Главный бухгалтер"), seller.accountant);
    }
};

}  // namespace

// Lays out the document and, where the model asks for it, a second printing of the same goods in
// the same file. The surface describes the first form; what the second adds to it, such as another
// title, goes into separate lists.
Layout lay_out(const Doc& doc, Surface& surface) {
    Builder first(doc, surface);
    Layout layout = first.run(doc.form);
    if (!doc.second_copy) return layout;
    // The same goods again: a second copy of the same form, or a waybill printed with its bill.
    Draw d(doc.seed * 31 + 5);
    Doc other = doc;
    const bool another_form = d.chance(40);
    if (another_form) {
        // A waybill is paired with a bill, and any other form with a waybill. Without a seller the
        // pair is a bill in either case, because torg12() reads the seller.
        other.form = doc.form == Form::Torg12 ? Form::Bill : Form::Torg12;
        if (!other.seller) other.form = Form::Bill;
        other.number = QString::number(d.between(100, 9999));
        other.date = doc.date.addDays(d.between(0, 3));
        // The file now shows two numbers and two dates, so the second pair is recorded as a title
        // that is also printed there.
        surface.other_titles.push_back({other.number, other.date});
        surface.notes << QStringLiteral("second copy as ") + form_name(other.form);
    } else {
        surface.notes << QStringLiteral("second copy");
    }
    // Kept apart because the second table would otherwise overwrite the names recorded for the
    // first. The notes of the second form go no further than this object.
    Surface second_surface;
    // Built from the same seed, so a copy in the same form repeats each choice and prints the same
    // blocks; a different form takes its own path through the draws.
    Builder second(other, second_surface, another_form ? 0 : 0);
    Layout again = second.run(other.form);
    if (another_form) surface.other_names.push_back(second_surface.names);
    const bool marked = d.chance(50);
    if (marked) {
        Block b;
        b.para.text = QStringLiteral("Экземпляр поставщика");
        b.para.align = Align::Right;
        layout.blocks.insert(layout.blocks.begin(), b);
        // With two different forms there is just the supplier's mark on the first. With two copies
        // of one form, each gets its own mark at the top.
        b.para.text = another_form ? QString() : QStringLiteral("Экземпляр покупателя");
        if (!b.para.text.isEmpty()) again.blocks.insert(again.blocks.begin(), b);
    }
    Block br;
    // A new sheet exists in a workbook alone, and there it is used half the time; the other
    // formats start a new page. The sheet's name is drawn in either case.
    br.kind = doc.format == Format::Xlsx && d.chance(50) ? Block::NewSheet : Block::PageBreak;
    br.sheet = d.chance(50) ? QStringLiteral("Экземпляр 2") : QStringLiteral("Лист2");
    layout.blocks.push_back(br);
    // Only the blocks of the second layout are joined on. Its font, ruling and footer are dropped,
    // and the settings of the first apply to the whole file.
    for (Block& b : again.blocks) layout.blocks.push_back(std::move(b));
    // A file has one page header, so the first form's letterhead stays and the second's is used
    // only where the first has none.
    if (layout.letterhead.isEmpty()) layout.letterhead = again.letterhead;
    return layout;
}

}  // namespace corpus
