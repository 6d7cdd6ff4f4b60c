/*
 * Builds a made-up delivery document from a seed, with its parties, goods, sums and special trait,
 * and turns its figures into Russian text. make_doc is the entry: it draws the trait first,
 * because the trait limits the form, and the two then decide the VAT mode, the goods and the extra
 * sections. Lines start with a price, quantity and rate only; settle fills in their sums, which
 * the Doc totals add up. The choices come from one Draw passed by reference, so adding or moving a
 * draw changes what a given seed produces. Money is held in whole kopecks and quantities in
 * thousandths of a unit.
 */
#include "support/corpus/model.h"

#include <algorithm>
#include <cstdlib>

#include "support/corpus/draw.h"

namespace corpus {

namespace {

// ---- The goods: parts, fluids and fasteners of a workshop's deliveries.

enum GoodFlag : unsigned {
    // The flags are separate bits, so a good can carry several: SMALL | TECH is 5 and passes the
    // test for either one in choose_goods.
    TECH = 1,      // the name carries sizes, threads or ratings
    DIGITS = 2,    // the article is digits with a leading zero
    SMALL = 4,     // sold by the hundred or thousand
    KIT = 8,       // a kit whose components may be listed under it
    FRACTION = 16, // sold in fractions (metres, litres, kilograms)
};

// A catalogue row. Its texts are string literals, so the pointers stay valid for the whole run,
// and goods_line converts them from UTF-8 when it builds a Line.
struct Good {
    const char* name;
    const char* brand;
    const char* article;
    const char* unit;
    const char* okei;
    // Whole roubles, unlike the kopecks of Line; price_of and goods_line multiply by 100.
    int lo, hi;  // roubles
    // In whole units. The SMALL goods leave it at 0, because goods_line takes their quantity from
    // another formula.
    int qty_max;
    unsigned flags;
    // Read for KIT goods under the Components trait. The default lets the other rows leave it out.
    std::vector<const char*> parts{};
};

// Built once, on the first call, and never changed afterwards. choose_goods hands out pointers
// into this vector, which is why it has to be static and returned by reference.
const std::vector<Good>& goods_catalogue() {
    static const std::vector<Good> g = {
        {"Фильтр масляный", "MANN-FILTER", "W 712/95", "шт", "796", 380, 950, 6, 0},
        {"Фильтр воздушный двигателя", "MAHLE", "LX 1780/3", "шт", "796", 520, 1400, 4, 0},
        {"Фильтр салонный угольный", "FILTRON", "K 1329A", "шт", "796", 610, 1650, 4, 0},
        {"Фильтр топливный тонкой очистки", "KNECHT", "KL 228", "шт", "796", 900, 2600, 3, 0},
        {"Колодки тормозные дисковые передние", "TEXTAR", "2469101", "компл", "839", 2100, 5400, 3, 0},
        {"Колодки тормозные задние", "FERODO", "FDB4050", "компл", "839", 1700, 3900, 3, 0},
        {"Диск тормозной передний вентилируемый", "BREMBO", "09.A820.11", "шт", "796", 3200, 7900, 4, 0},
        {"Свеча зажигания иридиевая", "DENSO", "IK20TT", "шт", "796", 690, 1450, 8, 0},
        {"Свеча зажигания", "BOSCH", "0242236565", "шт", "796", 310, 720, 8, DIGITS},
        {"Датчик кислорода", "BOSCH", "0258986602", "шт", "796", 3900, 8700, 2, DIGITS},
        {"Катушка зажигания", "BOSCH", "0221504470", "шт", "796", 2400, 5600, 4, DIGITS},
        {"Датчик положения коленвала", "BOSCH", "0261210170", "шт", "796", 1900, 4200, 2, DIGITS},
        {"Клапан вентиляции картера", "VAICO", "0014870", "шт", "796", 800, 2100, 2, DIGITS},
        {"Ремень поликлиновой", "GATES", "6PK1153", "шт", "796", 690, 1900, 3, 0},
        {"Комплект ремня ГРМ с роликами", "CONTITECH", "CT1139K1", "компл", "839", 5200, 11800, 2, KIT,
         {"Ремень зубчатый", "Ролик натяжной", "Ролик обводной"}},
        {"Комплект сцепления", "SACHS", "3000 951 094", "компл", "839", 9800, 21500, 1, KIT,
         {"Диск сцепления ведомый", "Корзина сцепления", "Подшипник выжимной"}},
        {"Ремкомплект направляющих суппорта", "AUTOFREN SEINSA", "D7089C", "компл", "839", 450, 1300, 4, KIT,
         {"Палец направляющий", "Пыльник направляющей", "Смазка для направляющих"}},
        {"Комплект цепи привода ГРМ", "FEBI BILSTEIN", "30639", "компл", "839", 7400, 16900, 1, KIT,
         {"Цепь привода распредвала", "Успокоитель цепи", "Натяжитель цепи", "Звёздочка коленвала"}},
        {"Насос водяной", "SKF", "VKPC 88618", "шт", "796", 2900, 6800, 2, 0},
        {"Амортизатор передний газомасляный", "KYB", "339701", "шт", "796", 4100, 9300, 4, 0},
        {"Опора стойки амортизатора", "LEMFORDER", "38471 01", "шт", "796", 1500, 3700, 4, 0},
        {"Рычаг подвески нижний правый", "TRW", "JTC1404", "шт", "796", 3300, 7600, 2, 0},
        {"Тяга стабилизатора передняя", "FEBI BILSTEIN", "28118", "шт", "796", 640, 1800, 4, 0},
        {"Наконечник рулевой тяги левый", "MOOG", "VO-ES-2549", "шт", "796", 980, 2500, 2, 0},
        {"Подшипник ступицы передней", "SNR", "R140.80", "шт", "796", 2300, 5200, 4, 0},
        {"Опора шаровая", "CTR", "CB0317", "шт", "796", 870, 2100, 4, 0},
        {"Жидкость тормозная DOT 4", "ATE", "03.9901-6402.2", "шт", "796", 390, 980, 6, 0},
        {"Шланг тормозной передний", "TRW", "PHB512", "шт", "796", 720, 1900, 4, 0},
        {"Прокладка крышки клапанов", "ELRING", "915.556", "шт", "796", 560, 1700, 2, 0},
        {"Сайлентблок переднего рычага", "LEMFORDER", "33652 01", "шт", "796", 690, 1600, 4, 0},
        {"Пыльник ШРУСа наружного", "GKN", "305082", "компл", "839", 640, 1500, 4, 0},
        {"Датчик ABS передний левый", "ATE", "24.0711-5301.3", "шт", "796", 1800, 4300, 2, 0},
        {"Трос стояночного тормоза", "COFLE", "10.7612", "шт", "796", 1100, 2600, 2, 0},
        {"Опора двигателя правая", "CORTECO", "80001376", "шт", "796", 2700, 6200, 1, 0},
        {"Фильтр АКПП с прокладкой", "MEYLE", "100 136 0003", "шт", "796", 1400, 3300, 2, 0},
        {"Очиститель тормозных механизмов", "LIQUI MOLY", "3389", "шт", "796", 420, 890, 12, 0},
        {"Масло моторное синтетическое 5W-30, 4 л", "LIQUI MOLY", "7530", "шт", "796", 3600, 6900, 6, TECH},
        {"Масло трансмиссионное 75W-90, 1 л", "MOTUL", "105787", "шт", "796", 1300, 2400, 6, TECH},
        {"Лампа галогенная H7 12V 55W", "OSRAM", "64210", "шт", "796", 260, 890, 10, TECH},
        {"Лампа W5W 12V 5W", "PHILIPS", "12961CP", "шт", "796", 45, 140, 20, TECH},
        {"Аккумуляторная батарея 74 А·ч 680 А", "VARTA", "574104068", "шт", "796", 9800, 16400, 2, TECH},
        {"Шина летняя 205/55 R16 91V", "NOKIAN", "T430916", "шт", "796", 6200, 11900, 4, TECH},
        {"Шина зимняя шипованная 195/65 R15 95T", "CORDIANT", "1874", "шт", "796", 4800, 8600, 4, TECH},
        {"Диск колёсный литой 7x17 5x112 ET45 DIA 57,1", "SKAD", "1830208", "шт", "796", 7600, 14200, 4, TECH},
        {"Болт колёсный М14х1,5х28 конус", "STARLINE", "WB-14152", "шт", "796", 60, 190, 20, TECH},
        {"Гайка колёсная М12х1,25", "FEBI BILSTEIN", "46700", "шт", "796", 40, 150, 20, TECH},
        {"Щётка стеклоочистителя каркасная 600 мм", "VALEO", "575565", "шт", "796", 520, 1500, 2, TECH},
        {"Датчик давления масла М10х1", "FACET", "7.0150", "шт", "796", 470, 1300, 2, TECH},
        {"Жидкость стеклоомывателя зимняя -25 °C, 4 л", "NORD", "NW-425", "шт", "796", 240, 520, 10, TECH},
        {"Хомут червячный 16-27 мм", "NORMA", "TORRO 16-27/9", "шт", "796", 11, 45, 0, SMALL},
        {"Шайба уплотнительная медная 14х20х1,5", "ELRING", "813.044", "шт", "796", 6, 25, 0, SMALL | TECH},
        {"Клипса крепления обшивки", "AUTOPRIBOR", "K-1093", "шт", "796", 4, 19, 0, SMALL},
        {"Саморез с прессшайбой 4,2х16", "FISCHER", "ST4216", "шт", "796", 1, 4, 0, SMALL | TECH},
        {"Пистон крепления подкрылка", "REIN", "RKC-8912", "шт", "796", 5, 22, 0, SMALL},
        {"Шланг топливный 8 мм", "GATES", "3225-00080", "м", "006", 290, 640, 6, FRACTION | TECH},
        {"Антифриз концентрат G12++", "FEBI BILSTEIN", "37400", "л", "112", 330, 690, 10, FRACTION},
        {"Смазка пластичная литиевая", "ЛУКОЙЛ", "1400046", "кг", "166", 410, 980, 3, FRACTION},
        {"Трубка тормозная медная 4,75 мм", "AUTOMEGA", "0130133", "м", "006", 180, 450, 10, FRACTION | TECH | DIGITS},
    };
    return g;
}

// A line that is not a catalogue good: it has no brand or article, and its price range is again in
// whole roubles.
struct NamedLine {
    const char* name;
    const char* unit;
    const char* okei;
    int lo, hi;
};

// The order matters: make_doc takes entry 0 for the delivery charge and entry 1 for the packing,
// replacing their names but keeping their unit and price range. New services belong at the end.
const std::vector<NamedLine> SERVICES = {
    {"Доставка товара до склада покупателя", "усл", "876", 350, 1800},
    {"Упаковка в деревянную обрешётку", "усл", "876", 250, 900},
    {"Шиномонтаж комплекта колёс R16", "усл", "876", 1600, 3200},
    {"Хранение шин, сезон", "усл", "876", 2400, 4800},
};
const std::vector<NamedLine> CONTAINERS = {
    {"Поддон деревянный 1200х800 (возвратная тара)", "шт", "796", 350, 700},
    {"Канистра металлическая 20 л, возвратная", "шт", "796", 900, 1500},
    {"Ящик пластиковый многооборотный", "шт", "796", 400, 800},
};
// Prices here are positive like the others. Section::sign makes the totals subtract them, so a
// minus sign in this table would be counted twice.
const std::vector<NamedLine> TAKEN_BACK = {
    {"Аккумуляторная батарея б/у, сдана в зачёт", "шт", "796", 600, 1500},
    {"Стартер б/у для восстановления (обменный фонд)", "шт", "796", 1500, 3500},
    {"Суппорт тормозной б/у (обменный фонд)", "шт", "796", 900, 2200},
    {"Колодки тормозные передние, возврат: не подошли", "компл", "839", 1800, 3200},
};

// Names stand without outer quotes, since short_name and long_name add «» around them.
const QStringList SELLER_NAMES = {"Автодеталь-Центр", "Моторика", "Деталь Маркет", "Азимут-Трейд",
                                  "ПартсЛайн", "ТехноПривод", "Колесо Плюс", "Вектор-Авто",
                                  "Меридиан Запчасти", "АвтоСпектр", "Гранд-Мотор", "Северная Деталь"};
const QStringList PERSONS = {"Сидоров Алексей Петрович", "Ковалёва Ирина Сергеевна", "Гусейнов Рамиль Ильдарович",
                             "Тихонов Павел Андреевич"};
const QStringList WORKSHOPS = {"Автотехцентр Форсаж", "СТО Магистраль", "Автомастерская Ключ", "Гараж на Озёрной",
                               "Сервис-Мотор"};
const QStringList WORKSHOP_PERSONS = {"Кузнецов Дмитрий Олегович", "Мельников Артём Васильевич"};
const QStringList SHIPPERS = {"СкладСервис", "Логистик-Восток", "Терминал Южный"};
const QStringList ADDRESSES = {"123458, г. Москва, ул. Твардовского, д. 8, стр. 1",
                               "620026, г. Екатеринбург, ул. Куйбышева, д. 44, оф. 12",
                               "630099, г. Новосибирск, Красный пр-т, д. 17",
                               "420021, г. Казань, ул. Татарстан, д. 9",
                               "344002, г. Ростов-на-Дону, пр. Будённовский, д. 22",
                               "196084, г. Санкт-Петербург, Московский пр., д. 107, лит. А",
                               "443013, г. Самара, ул. Мичурина, д. 52"};
const QStringList BANKS = {"ПАО Сбербанк", "АО «Альфа-Банк»", "Банк ВТБ (ПАО)", "АО «Райффайзенбанк»",
                           "ПАО «Промсвязьбанк»"};
const QStringList SIGNERS = {"Смирнов А. В.", "Кузьмина Е. П.", "Орлов Д. С.", "Белова Н. Г.", "Яковлев И. М.",
                             "Федорова О. Л."};

// A string of n random digits. With nonzero_first the first digit is drawn from 1 to 9, so the
// text keeps its length even if a reader takes it for a number; without it leading zeros may
// occur, as in 0042.
QString digits(Draw& d, int n, bool nonzero_first = true) {
    QString s;
    for (int i = 0; i < n; ++i) s += QChar(u'0' + (i == 0 && nonzero_first ? d.between(1, 9) : d.below(10)));
    return s;
}

Party make_party(Draw& d, const QString& legal, const QString& name) {
    Party p;
    p.legal = legal;
    p.name = name;
    // legal has to be set before person() is asked. A sole proprietor gets a 12-digit INN and no
    // KPP, a company a 10-digit INN and a 9-digit KPP.
    p.inn = digits(d, p.person() ? 12 : 10);
    if (!p.person()) p.kpp = digits(d, 9);
    p.address = d.pick(ADDRESSES);
    p.phone = QStringLiteral("+7 (%1) %2-%3-%4").arg(digits(d, 3), digits(d, 3), digits(d, 2), digits(d, 2));
    p.bank = d.pick(BANKS);
    // The fixed prefixes and the drawn digits make up the full lengths: 2 + 7 is 9 for the BIK, 8
    // + 12 is 20 for each account. The digits are plain random ones, with no control digit worked
    // out.
    p.bik = QStringLiteral("04") + digits(d, 7, false);
    p.account = QStringLiteral("40702810") + digits(d, 12, false);
    p.corr = QStringLiteral("30101810") + digits(d, 12, false);
    p.head = d.pick(SIGNERS);
    // Draws again until the accountant differs from the head. The loop can end only because
    // SIGNERS holds more than one distinct name.
    do p.accountant = d.pick(SIGNERS);
    while (p.accountant == p.head);
    return p;
}

Party seller_party(Draw& d) {
    // Out of ten values, 0 and 1 give a sole proprietor, 2 to 7 an ООО, 8 an АО and 9 a ПАО.
    // Companies may also get a name with quotes inside it, which short_name then prints as ООО «ТД
    // «Моторика»».
    const int k = d.below(10);
    if (k < 2) return make_party(d, QStringLiteral("ИП"), d.pick(PERSONS));
    const QString legal = k < 8 ? QStringLiteral("ООО") : k == 8 ? QStringLiteral("АО") : QStringLiteral("ПАО");
    QString name = d.pick(SELLER_NAMES);
    // A trading house's name in quotes of its own, as registers write it.
    if (d.chance(15)) name = QStringLiteral("ТД «") + name + u'»';
    return make_party(d, legal, name);
}

Party workshop_party(Draw& d) {
    if (d.chance(25)) return make_party(d, QStringLiteral("ИП"), d.pick(WORKSHOP_PERSONS));
    return make_party(d, QStringLiteral("ООО"), d.pick(WORKSHOPS));
}

// Numbers are text throughout: they may hold letters, a slash, a hyphen or leading zeros, and
// turning one into an integer would lose part of it.
QString doc_number(Draw& d, Form form) {
    switch (form) {
    case Form::WebOrder: {
        const int k = d.below(3);
        if (k == 0) return digits(d, 8);
        if (k == 1) return QStringLiteral("ZK-") + digits(d, 6);
        return digits(d, 3) + u'-' + digits(d, 4, false);
    }
    case Form::ImportInvoice:
        return d.chance(50) ? QStringLiteral("INV-%1/%2").arg(digits(d, 4, false), d.chance(50) ? "25" : "26")
                            : QStringLiteral("%1/И").arg(digits(d, 3));
    default: {
        const int k = d.below(5);
        if (k == 0) return QString::number(d.between(1, 9999));
        if (k == 1) return QStringLiteral("УТ-") + digits(d, 6, false);
        if (k == 2) return QStringLiteral("ЦБ-") + QString::number(d.between(100, 99999));
        // The year after the slash is drawn on its own and need not agree with the document's
        // date.
        if (k == 3) return QStringLiteral("%1/%2").arg(d.between(1, 999)).arg(d.chance(50) ? 25 : 26);
        return digits(d, 8, false);
    }
    }
}

// The forms on which a trait can be shown. make_doc picks evenly by position, so a form listed
// twice is twice as likely: Bill takes two of the four places under VatOnTop. Traits without a
// list of their own may use any form.
std::vector<Form> forms_for(Trait t) {
    using F = Form;
    switch (t) {
    case Trait::VatOnTop: return {F::Bill, F::ImportInvoice, F::WebOrder, F::Bill};
    case Trait::LineRates: return {F::Upd2021, F::UpdOld, F::Invoice, F::Torg12, F::Bill};
    case Trait::SplitMoney: return {F::Torg12, F::Bill, F::Receipt, F::Invoice, F::Upd2021};
    case Trait::PricePerN: return {F::Bill, F::ImportInvoice, F::Receipt, F::Torg12};
    case Trait::Discount: return {F::WebOrder, F::Bill, F::Receipt, F::ImportInvoice};
    case Trait::Delivery: return {F::WebOrder, F::Bill, F::ImportInvoice};
    case Trait::PageTotals: return {F::Torg12, F::Upd2021, F::UpdOld, F::Invoice, F::Bill};
    case Trait::Components: return {F::Bill, F::Torg12, F::Upd2021, F::UpdOld, F::WebOrder, F::Receipt};
    case Trait::Sections: return {F::Upd2021, F::UpdOld, F::Bill, F::Torg12, F::Receipt, F::Invoice};
    case Trait::Correction: return {F::Upd2021, F::Invoice, F::Bill, F::Torg12};
    case Trait::NoSeller: return {F::WebOrder, F::Receipt};
    case Trait::SellerSigned: return {F::Receipt, F::WebOrder, F::Bill};
    case Trait::Letterhead: return {F::Bill, F::WebOrder, F::Receipt, F::ImportInvoice};
    default: return all_forms();
    }
}

// Draws how the form treats VAT. Only bills, receipts and web orders can come out without VAT; the
// remaining forms are either Included or OnTop. make_doc does not call this for the VatOnTop
// trait, which sets the mode itself.
VatMode vat_mode_for(Draw& d, Form f) {
    switch (f) {
    case Form::Bill: {
        const int k = d.below(10);
        return k < 6 ? VatMode::Included : k < 8 ? VatMode::OnTop : VatMode::None;
    }
    case Form::Receipt: return d.chance(70) ? VatMode::None : VatMode::Included;
    case Form::WebOrder: return d.chance(70) ? VatMode::Included : VatMode::None;
    case Form::ImportInvoice: return d.chance(50) ? VatMode::OnTop : VatMode::Included;
    default: return d.chance(50) ? VatMode::Included : VatMode::OnTop;
    }
}

// The line's sums from its price, quantity and rate under the document's VAT mode.
void settle(Line& l, VatMode mode) {
    // Always starts from list_price and not from the earlier price, so a line can be settled again
    // after its rate, mode or list price changes without taking the discount twice. The discounted
    // price is rounded before it is multiplied: 12345 less 10 % is 11110.5, stored as 11111.
    l.price = l.discount ? div_round(l.list_price * (100 - l.discount), 100) : l.list_price;
    const long long amount = line_amount(l.qty, l.price, l.per);
    // A missing rate counts as 0 here, giving no VAT and equal net and gross sums. The line itself
    // still tells "no VAT" from "0 %", because rate is left as it is.
    const int r = l.rate.value_or(0);
    if (mode == VatMode::OnTop) {
        // The price is net and the tax is added: an amount of 10000 at 22 % gives VAT of 2200 and
        // a gross sum of 12200.
        l.sum_net = amount;
        l.vat = div_round(amount * r, 100);
        l.sum_gross = l.sum_net + l.vat;
    } else {
        // The price already holds the tax, so the tax is r parts of 100 + r: 12200 at 22 % holds
        // 12200 * 22 / 122 = 2200. The net sum is the remainder rather than a rounding of its own,
        // so net and VAT add up to gross exactly.
        l.sum_gross = amount;
        l.vat = div_round(amount * r, 100 + r);
        l.sum_net = l.sum_gross - l.vat;
    }
}

long long price_of(Draw& d, int lo, int hi) {
    long long rub = d.between(lo, hi);
    // Prices ending in whole roubles, in 90 kopecks or in any kopecks.
    const int k = d.below(3);
    const long long kop = k == 0 ? 0 : k == 1 ? 90 : d.below(100);
    // Roubles to kopecks: 380 roubles with the 90-kopeck ending becomes 38090.
    return rub * 100 + kop;
}

// Makes a line from a catalogue good. The price after discount and the three sums are not filled
// in yet, so the caller must run settle once the rate and discount are final.
Line goods_line(Draw& d, const Good& g, const Doc& doc) {
    Line l;
    l.name = QString::fromUtf8(g.name);
    l.brand = QString::fromUtf8(g.brand);
    l.article = QString::fromUtf8(g.article);
    l.unit = QString::fromUtf8(g.unit);
    l.okei = QString::fromUtf8(g.okei);
    l.code = QStringLiteral("00-") + digits(d, 8, false);
    if (g.flags & SMALL) {
        // per is the number of pieces the price is for. Outside PricePerN fasteners are priced by
        // the piece like everything else.
        l.per = doc.trait == Trait::PricePerN ? (d.chance(70) ? 100 : 1000) : 1;
        // Steps of 50 pieces, in thousandths: a draw of 6 gives 300000, that is 300 pieces.
        l.qty = 1000LL * 50 * d.between(2, 20);
        // A price per hundred or thousand scales the piece range by per and stays in whole
        // roubles: 4 to 19 roubles a piece at per 100 gives 400 to 1900 roubles, stored as 40000
        // to 190000 kopecks.
        l.list_price = l.per == 1 ? price_of(d, g.lo, g.hi) : 100LL * d.between(g.lo * l.per, g.hi * l.per);
    } else {
        l.qty = 1000LL * d.between(1, std::max(1, g.qty_max));
        // Fractions come in quarters of a unit, which three decimals hold exactly: 2000 + 500 +
        // 250 is 2.75 metres.
        if ((g.flags & FRACTION) && d.chance(60)) l.qty += 500 * d.between(0, 1) + 250 * d.below(2);
        if (l.qty == 0) l.qty = 1000;
        l.list_price = price_of(d, g.lo, g.hi);
    }
    // Without VAT the rate is absent rather than 0, since a line at 0 % is a different case on
    // paper.
    l.rate = doc.vat == VatMode::None ? std::nullopt : std::optional<int>(doc.rate);
    if (d.chance(30)) {
        l.country = QStringLiteral("КИТАЙ");
        l.country_code = QStringLiteral("156");
    } else if (d.chance(40)) {
        l.country = QStringLiteral("ГЕРМАНИЯ");
        l.country_code = QStringLiteral("276");
    } else {
        l.country = QStringLiteral("РОССИЯ");
        l.country_code = QStringLiteral("643");
    }
    // Only imported goods carry a customs declaration number; lines from Russia leave it empty.
    if (l.country_code != QStringLiteral("643"))
        l.declaration = QStringLiteral("10702070/%1/%2/%3").arg(digits(d, 6, false), digits(d, 7)).arg(d.between(1, 40));
    // Both conditions are needed: a kit drawn under another trait is sold as one plain line. The
    // components have a quantity and a unit but no price, so they do not enter the totals.
    if ((g.flags & KIT) && doc.trait == Trait::Components)
        for (const char* p : g.parts) l.parts.push_back({QString::fromUtf8(p), d.chance(20) ? 2000 : 1000, QStringLiteral("шт")});
    return l;
}

// Makes a line from one of the named lists, with brand and article left unset. A service is
// counted once; things are counted in whole pieces. As with goods_line, the sums wait for settle.
Line named_line(Draw& d, const NamedLine& n, const Doc& doc) {
    Line l;
    l.name = QString::fromUtf8(n.name);
    l.unit = QString::fromUtf8(n.unit);
    l.okei = QString::fromUtf8(n.okei);
    l.qty = 1000LL * (l.unit == QStringLiteral("усл") ? 1 : d.between(1, 4));
    l.list_price = price_of(d, n.lo, n.hi);
    l.rate = doc.vat == VatMode::None ? std::nullopt : std::optional<int>(doc.rate);
    l.code = QStringLiteral("00-") + digits(d, 8, false);
    return l;
}

// The goods of the delivery: distinct goods, with those the trait needs among them.
std::vector<const Good*> choose_goods(Draw& d, const Doc& doc, int n) {
    const auto& cat = goods_catalogue();
    // The flag the trait depends on. It stays 0 for the other traits, and then every good goes
    // into pool and none is forced.
    unsigned need = 0;
    if (doc.trait == Trait::TechNames) need = TECH;
    if (doc.trait == Trait::Codes) need = DIGITS;
    if (doc.trait == Trait::PricePerN) need = SMALL;
    if (doc.trait == Trait::Components) need = KIT;
    std::vector<const Good*> pool, wanted;
    for (const Good& g : cat) {
        // Fasteners come by the hundred only where the trait prices them so.
        if ((g.flags & SMALL) && doc.trait != Trait::PricePerN && !d.chance(20)) continue;
        ((need && (g.flags & need)) ? wanted : pool).push_back(&g);
    }
    std::vector<const Good*> out;
    // Moves one random entry from a list to the result. Erasing it is what keeps the goods
    // distinct. The list must not be empty, so both callers check the size first.
    auto take = [&](std::vector<const Good*>& from) {
        const int i = d.below(int(from.size()));
        out.push_back(from[size_t(i)]);
        from.erase(from.begin() + i);
    };
    // One to three goods with the needed flag are taken before anything else, so the trait is sure
    // to show. This count does not look at n: with n 2 and three needed goods, three come back.
    const int want = need ? std::min<int>(int(wanted.size()), d.between(1, 3)) : 0;
    for (int i = 0; i < want; ++i) take(wanted);
    // The needed goods left over join the pool as ordinary candidates. If the pool runs out before
    // n is reached, the result is simply shorter.
    for (const Good* g : wanted) pool.push_back(g);
    while (int(out.size()) < n && !pool.empty()) take(pool);
    // The needed goods stand anywhere among the others.
    for (size_t i = out.size(); i > 1; --i) std::swap(out[i - 1], out[size_t(d.below(int(i)))]);
    return out;
}

QDate doc_date(Draw& d, int rate) {
    // The rate of 20 % is of the documents of 2025, 22 % of those of 2026.
    const QDate from = rate == 20 ? QDate(2025, 1, 9) : QDate(2026, 1, 12);
    // The range follows the rate, so a date agrees with the tax of its time: offsets 0 to 349 run
    // from 9 January to 24 December 2025, offsets 0 to 149 from 12 January to 10 June 2026.
    return from.addDays(d.below(rate == 20 ? 350 : 150));
}

}  // namespace

QString form_name(Form f) {
    switch (f) {
    case Form::Torg12: return QStringLiteral("torg12");
    case Form::Upd2021: return QStringLiteral("upd2021");
    case Form::UpdOld: return QStringLiteral("upd_old");
    case Form::Bill: return QStringLiteral("bill");
    case Form::Invoice: return QStringLiteral("invoice");
    case Form::Receipt: return QStringLiteral("receipt");
    case Form::WebOrder: return QStringLiteral("web_order");
    case Form::ImportInvoice: return QStringLiteral("import_invoice");
    }
    // Reached only by a value outside the enumerators, which gets an empty name.
    return {};
}

QString format_name(Format f) {
    switch (f) {
    case Format::Xlsx: return QStringLiteral("xlsx");
    case Format::Docx: return QStringLiteral("docx");
    case Format::Pdf: return QStringLiteral("pdf");
    }
    return {};
}

QString trait_name(Trait t) {
    // Indexed by the numeric value of the trait, so the names must keep the order of the Trait
    // enumerators. A trait added without a name here would read past the end of the list.
    static const QStringList names = {"plain",      "vat_on_top",  "line_rates",  "split_money",   "price_per_n",
                                      "discount",   "delivery",    "page_totals", "components",    "sections",
                                      "second_copy", "correction", "no_seller",   "seller_signed", "letterhead",
                                      "codes",      "tech_names"};
    return names[int(t)];
}

const std::vector<Trait>& all_traits() {
    static const std::vector<Trait> t = [] {
        std::vector<Trait> v;
        // Counts from 0 to TechNames, which relies on the values having no gaps and on TechNames
        // being the last. A trait placed after it would never be drawn.
        for (int i = 0; i <= int(Trait::TechNames); ++i) v.push_back(Trait(i));
        return v;
    }();
    return t;
}

const std::vector<Form>& all_forms() {
    // Kept by hand, unlike the list of traits: a new form has to be added here to be drawn for the
    // traits that take any form.
    static const std::vector<Form> f = {Form::Torg12, Form::Upd2021, Form::UpdOld,   Form::Bill,
                                        Form::Invoice, Form::Receipt, Form::WebOrder, Form::ImportInvoice};
    return f;
}

QString Party::short_name() const {
    if (person()) return QStringLiteral("ИП ") + name;
    return legal + QStringLiteral(" «") + name + u'»';
}

QString Party::long_name() const {
    if (person()) return QStringLiteral("Индивидуальный предприниматель ") + name;
    // Whatever is neither ООО nor АО is written out as a public joint-stock company, so another
    // legal form would need its own branch.
    const QString full = legal == QStringLiteral("ООО")  ? QStringLiteral("Общество с ограниченной ответственностью")
                         : legal == QStringLiteral("АО") ? QStringLiteral("Акционерное общество")
                                                         : QStringLiteral("Публичное акционерное общество");
    return full + QStringLiteral(" «") + name + u'»';
}

// Kopecks for one whole unit, whatever per is: a net sum of 10000 for a quantity of 3000 gives
// 3333. The quantity must not be 0.
long long Line::unit_net() const { return div_round(sum_net * 1000, qty); }
long long Line::unit_gross() const { return div_round(sum_gross * 1000, qty); }

// The net price as a form prints it, for per units. When VAT is on top, or there is no tax, the
// stored price is already net. Otherwise it is worked back from the settled sum: 3 pieces at 12000
// with 20 % included have a net sum of 30000, so the price is 10000.
long long Line::printed_net(VatMode mode) const {
    return mode == VatMode::OnTop || !rate || *rate == 0 ? price : div_round(sum_net * 1000LL * per, qty);
}

// The mirror of printed_net: only a price with tax on top has to be worked back. Three pieces at
// 10000 with 22 % have a gross sum of 36600, which gives 12200.
long long Line::printed_gross(VatMode mode) const {
    return mode != VatMode::OnTop || !rate || *rate == 0 ? price : div_round(sum_gross * 1000LL * per, qty);
}

// Returned goods and advances are stored with positive sums, and this sign turns them into
// deductions when the totals are added up.
int Section::sign() const { return kind == SectionKind::TakenBack || kind == SectionKind::Advances ? -1 : 1; }

// Looks for the delivery by kind and not by position, because make_doc may move it behind the
// other sections. Without one it falls back to the first section, so sections must not be empty.
const std::vector<Line>& Doc::goods() const {
    for (const Section& s : sections)
        if (s.kind == SectionKind::Delivery) return s.lines;
    return sections.front().lines;
}

// Reuses the search of the const overload. Casting the const away is allowed because this overload
// can only be called on a Doc that is not const.
std::vector<Line>& Doc::goods() { return const_cast<std::vector<Line>&>(static_cast<const Doc*>(this)->goods()); }

long long Doc::total_net() const {
    long long t = 0;
    for (const Section& s : sections)
        for (const Line& l : s.lines) t += s.sign() * l.sum_net;
    for (const auto& extra : {delivery, packing})
        if (extra) t += extra->sum_net;
    // The document's discount is a gross sum, so only its net part comes off here. A discount of
    // 12200 at 22 % holds 2200 of VAT, and 10000 is subtracted.
    if (doc_discount_sum) {
        const int r = vat == VatMode::None ? 0 : rate;
        t -= doc_discount_sum - div_round(doc_discount_sum * r, 100 + r);
    }
    return t;
}

long long Doc::total_gross() const {
    long long t = 0;
    for (const Section& s : sections)
        for (const Line& l : s.lines) t += s.sign() * l.sum_gross;
    for (const auto& extra : {delivery, packing})
        if (extra) t += extra->sum_gross;
    return t - doc_discount_sum;
}

// Taken as a difference, so net and VAT make up the gross total to the kopeck.
long long Doc::total_vat() const { return total_gross() - total_net(); }

// Lines of the sections in printed order, without the separate delivery and packing. The pointers
// lead into the Doc and are lost when its sections are changed or it is destroyed.
std::vector<const Line*> Doc::all_lines() const {
    std::vector<const Line*> out;
    for (const Section& s : sections)
        for (const Line& l : s.lines) out.push_back(&l);
    return out;
}

// Divides and rounds to the nearest whole, halves away from zero: 5 / 2 becomes (10 + 2) / 4 = 3,
// and -5 / 2 becomes (-10 - 2) / 4 = -3. The 128-bit type keeps the doubling from overflowing. b
// must not be 0.
long long div_round(long long a, long long b) {
    if (b < 0) a = -a, b = -b;
    const __int128 n = __int128(a) * 2 + (a >= 0 ? b : -b);
    return (long long)(n / (__int128(b) * 2));
}

// The 1000 takes out the thousandths of the quantity and per the size of the priced lot. 300
// pieces at 450 roubles per hundred: 300000 * 45000 / 100000 = 135000 kopecks. The product qty *
// price has to fit in 64 bits, as it is formed before div_round widens it.
long long line_amount(long long qty, long long price, int per) { return div_round(qty * price, 1000LL * per); }

QString money_text(long long kopecks, bool group, QChar space) {
    // The sign is kept apart because whole roubles alone would lose it: -50 kopecks has 0 roubles
    // and must still print as -0,50.
    const bool neg = kopecks < 0;
    const long long a = std::llabs(kopecks);
    // Separators go in from the right, so the positions still to come are not shifted: 1234567
    // becomes 1234 567 and then 1 234 567.
    QString whole = QString::number(a / 100);
    if (group)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, space);
    return (neg ? QStringLiteral("-") : QString()) + whole + u',' + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Prints thousandths with a decimal comma. A negative decimals drops the trailing zeros, so 2500
// is "2,5" and 3000 is "3". Otherwise the fraction is cut and not rounded: 1250 with one decimal
// is "1,2".
QString qty_text(long long qty, int decimals) {
    QString whole = QString::number(qty / 1000);
    QString frac = QStringLiteral("%1").arg(qty % 1000, 3, 10, QLatin1Char('0'));
    if (decimals < 0) {
        while (frac.endsWith(u'0')) frac.chop(1);
    } else {
        frac = frac.left(decimals);
    }
    return frac.isEmpty() ? whole : whole + u',' + frac;
}

namespace {

// The words of 1 … 999, the thousands feminine.
QString hundreds_in_words(int n, bool feminine) {
    static const QStringList h = {"", "сто", "двести", "триста", "четыреста", "пятьсот", "шестьсот", "семьсот",
                                  "восемьсот", "девятьсот"};
    static const QStringList t = {"", "", "двадцать", "тридцать", "сорок", "пятьдесят", "шестьдесят", "семьдесят",
                                  "восемьдесят", "девяносто"};
    static const QStringList teens = {"десять", "одиннадцать", "двенадцать", "тринадцать", "четырнадцать",
                                      "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
    static const QStringList u = {"", "один", "два", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};
    QStringList w;
    // Zero digits add no word, so 0 gives an empty string and number_in_words leaves such groups
    // out. For 342 in the feminine: h[3], t[4], then "две", which is "триста сорок две".
    if (n / 100) w << h[n / 100];
    const int rest = n % 100;
    // 10 to 19 are single words, so they must be caught before the tens and units are split.
    if (rest >= 10 && rest < 20) {
        w << teens[rest - 10];
    } else {
        if (rest / 10) w << t[rest / 10];
        const int one = rest % 10;
        if (one == 1 && feminine) w << QStringLiteral("одна");
        else if (one == 2 && feminine) w << QStringLiteral("две");
        else if (one) w << u[one];
    }
    return w.join(u' ');
}

// The form of a noun after n: one, few, many.
QString plural(long long n, const char* one, const char* few, const char* many) {
    // The last two digits come first, since 11 to 14 take the "many" form in spite of their last
    // digit: 112 is "many" while 22 is "few" and 21 is "one".
    const long long a = n % 100, b = n % 10;
    if (a >= 11 && a <= 14) return QString::fromUtf8(many);
    if (b == 1) return QString::fromUtf8(one);
    if (b >= 2 && b <= 4) return QString::fromUtf8(few);
    return QString::fromUtf8(many);
}

QString number_in_words(long long n) {
    // Zero needs its own word: with all three groups empty the result would be an empty string,
    // and rubles_in_words reads its first character.
    if (n == 0) return QStringLiteral("ноль");
    if (n < 0) return QStringLiteral("минус ") + number_in_words(-n);
    // There are no words for billions, so from there on the number is given in digits.
    if (n >= 1000000000) return QString::number(n);
    QStringList w;
    // Groups of three digits: 2001000 splits into 2, 1 and 0, which gives "два миллиона одна
    // тысяча" with nothing for the last group.
    const long long millions = n / 1000000, thousands = n / 1000 % 1000, rest = n % 1000;
    if (millions) w << hundreds_in_words(int(millions % 1000), false) << plural(millions, "миллион", "миллиона", "миллионов");
    if (thousands) w << hundreds_in_words(int(thousands), true) << plural(thousands, "тысяча", "тысячи", "тысяч");
    if (rest) w << hundreds_in_words(int(rest), false);
    return w.join(u' ');
}

}  // namespace

QString count_in_words(long long n) { return number_in_words(n); }

// Roubles in words and kopecks in two digits, each with its noun in the right form: 123405 gives
// "Одна тысяча двести тридцать четыре рубля 05 копеек".
QString rubles_in_words(long long kopecks) {
    const long long rub = kopecks / 100, kop = std::llabs(kopecks % 100);
    QString s = number_in_words(rub) + u' ' + plural(rub, "рубль", "рубля", "рублей") + u' ' +
                QStringLiteral("%1").arg(kop, 2, 10, QLatin1Char('0')) + u' ' + plural(kop, "копейка", "копейки", "копеек");
    s[0] = s[0].toUpper();
    return s;
}

Doc make_doc(std::uint64_t seed, std::optional<Trait> trait) {
    Draw d(seed);
    Doc doc;
    doc.seed = seed;
    // Taken from the seed and not drawn, so three seeds in a row cover the three formats.
    doc.format = Format(seed % 3);
    // Drawn even when the caller names a trait. The generator then stands at the same point either
    // way, so asking for the trait a seed would choose anyway gives the same document.
    doc.trait = d.pick(all_traits());
    if (trait) doc.trait = *trait;
    doc.form = d.pick(forms_for(doc.trait));
    doc.vat = doc.trait == Trait::VatOnTop ? VatMode::OnTop : vat_mode_for(d, doc.form);
    // LineRates is about differing rates on the lines, which a document without VAT could not
    // show.
    if (doc.trait == Trait::LineRates && doc.vat == VatMode::None) doc.vat = VatMode::Included;
    // The rate has to be settled before doc_date is called, which picks the year from it.
    doc.rate = d.chance(70) ? 22 : 20;
    doc.date = doc_date(d, doc.rate);
    doc.number = doc_number(d, doc.form);
    // Without this call the seller keeps its default state, which is how NoSeller is expressed.
    if (doc.trait != Trait::NoSeller) doc.seller = seller_party(d);
    doc.buyer = workshop_party(d);
    if (d.chance(15) && (doc.form == Form::Torg12 || doc.form == Form::Upd2021 || doc.form == Form::ImportInvoice))
        doc.shipper = make_party(d, QStringLiteral("ООО"), d.pick(SHIPPERS));
    // The contract is from the year before the document: for 2026 the number ends in 25 and the
    // date falls in 2025. Days stop at 28 so that the date exists in every month.
    doc.contract = QStringLiteral("Договор поставки № %1/%2 от %3")
                       .arg(d.between(1, 60))
                       .arg(doc.date.year() % 100 - 1)
                       .arg(QDate(doc.date.year() - 1, d.between(1, 12), d.between(1, 28)).toString("dd.MM.yyyy"));

    int n = d.between(2, 9);
    if (doc.trait == Trait::PageTotals) {
        doc.rows_per_page = d.between(7, 11);
        // Two full pages and part of a third: 8 rows a page give 16 goods plus 2 to 7 more.
        n = doc.rows_per_page * 2 + d.between(2, doc.rows_per_page - 1);
    }
    Section delivery;
    for (const Good* g : choose_goods(d, doc, n)) delivery.lines.push_back(goods_line(d, *g, doc));
    if (doc.trait == Trait::LineRates) {
        // The first four lines get these rates in turn and later ones get a random one of them, so
        // four lines are enough to show them all. The shuffle below moves the rates alone, not the
        // lines. All of it must come before settle, which works out the VAT from the rate.
        const std::vector<std::optional<int>> rates = {std::nullopt, 0, 10, doc.rate};
        for (size_t i = 0; i < delivery.lines.size(); ++i)
            delivery.lines[i].rate = i < rates.size() ? rates[i] : d.pick(rates);
        for (size_t i = delivery.lines.size(); i > 1; --i)
            std::swap(delivery.lines[i - 1].rate, delivery.lines[size_t(d.below(int(i)))].rate);
    }
    if (doc.trait == Trait::Discount && d.chance(50)) {
        // Zero is among the choices, so a document can mix discounted and full-price lines. If
        // every line draws 0, the first one is given 10 %.
        for (Line& l : delivery.lines) l.discount = d.pick(std::vector<int>{0, 5, 10, 12, 15});
        if (std::all_of(delivery.lines.begin(), delivery.lines.end(), [](const Line& l) { return l.discount == 0; }))
            delivery.lines.front().discount = 10;
    }
    for (Line& l : delivery.lines) settle(l, doc.vat);
    doc.sections.push_back(std::move(delivery));

    if (doc.trait == Trait::Sections) {
        std::vector<SectionKind> kinds = {SectionKind::TakenBack, SectionKind::Containers, SectionKind::Services,
                                          SectionKind::Advances};
        const int count = d.chance(25) ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            const int k = d.below(int(kinds.size()));
            Section s;
            s.kind = kinds[size_t(k)];
            // A chosen kind is removed, so two extra sections are never of the same kind.
            kinds.erase(kinds.begin() + k);
            // Advances also lands on SERVICES here, but its branch builds the line itself and does
            // not use the list.
            const std::vector<NamedLine>& from = s.kind == SectionKind::TakenBack    ? TAKEN_BACK
                                                 : s.kind == SectionKind::Containers ? CONTAINERS
                                                                                     : SERVICES;
            if (s.kind == SectionKind::Advances) {
                Line l;
                l.name = QStringLiteral("Зачёт аванса по платёжному поручению № %1 от %2")
                             .arg(d.between(100, 999))
                             .arg(doc.date.addDays(-d.between(2, 20)).toString("dd.MM.yyyy"));
                l.unit = QString();
                l.okei = QString();
                l.qty = 1000;
                // Half the gross sum of the first delivery line. The delivery is still
                // sections.front() at this point, because sections are reordered only after the
                // loop.
                l.list_price = div_round(doc.sections.front().lines.front().sum_gross, 2);
                l.rate = doc.vat == VatMode::None ? std::nullopt : std::optional<int>(doc.rate);
                s.lines.push_back(l);
            } else {
                const int lines = d.between(1, 2);
                // A copy, so that erasing the used entries prevents repeats without touching the
                // shared list.
                std::vector<NamedLine> pool = from;
                for (int j = 0; j < lines && !pool.empty(); ++j) {
                    const int at = d.below(int(pool.size()));
                    s.lines.push_back(named_line(d, pool[size_t(at)], doc));
                    pool.erase(pool.begin() + at);
                }
            }
            // The delivery's gross sum, the measure for the limit on deductions below. A line
            // there may cost at most a fifth of it before any tax on top: for 1000000 kopecks and
            // 4 pieces, 200000 * 1000 / 4000 = 50000 a piece. The limit never falls below one
            // rouble, and settle has to follow it because it changes list_price.
            long long goods = 0;
            for (const Line& l : doc.sections.front().lines) goods += l.sum_gross;
            for (Line& l : s.lines) {
                // What is taken off stays well below the delivery it is taken off.
                if (s.sign() < 0) l.list_price = std::min(l.list_price, std::max(100LL, goods / 5 * 1000 / l.qty));
                settle(l, doc.vat);
            }
            doc.sections.push_back(std::move(s));
        }
        // The other sections stand before or after the delivery, as documents put them.
        if (d.chance(30)) std::rotate(doc.sections.begin(), doc.sections.begin() + 1, doc.sections.end());
    }
    if (doc.trait == Trait::Delivery || (doc.trait == Trait::Discount && doc.form == Form::WebOrder && d.chance(30))) {
        Line l = named_line(d, SERVICES[0], doc);
        l.name = QStringLiteral("Доставка");
        settle(l, doc.vat);
        // Kept outside the sections, so all_lines does not return it, while total_net and
        // total_gross add it separately. The same holds for packing.
        doc.delivery = l;
        // Set only under the Delivery trait; the delivery that a discounted web order may get
        // leaves it false.
        doc.delivery_row = doc.trait == Trait::Delivery && d.chance(50);
        if (doc.delivery_row) doc.delivery->name = d.pick(QStringList{"Доставка", "Доставка курьером", "Доставка до адреса покупателя"});
        if (doc.trait == Trait::Delivery && d.chance(35)) {
            Line p = named_line(d, SERVICES[1], doc);
            p.name = QStringLiteral("Упаковка");
            settle(p, doc.vat);
            doc.packing = p;
        }
    }
    // The first goods line decides: if it has no discount, the document gets one on its whole sum.
    // In this way every Discount document has at least one of the two kinds.
    if (doc.trait == Trait::Discount && doc.goods().front().discount == 0) {
        // The discount is taken from gross sums, and total_net splits it as tax included, so
        // prices with VAT on top are switched over and the goods settled again. The delivery line
        // needs no second pass: under this trait only a web order has one, and its mode is never
        // OnTop.
        if (doc.vat == VatMode::OnTop) doc.vat = VatMode::Included;
        for (Line& l : doc.goods()) settle(l, doc.vat);
        doc.doc_discount = d.pick(std::vector<int>{3, 5, 7, 10});
        long long goods = 0;
        for (const Line& l : doc.goods()) goods += l.sum_gross;
        // Goods only, without the delivery: 7 % of 100000 is 7000.
        doc.doc_discount_sum = div_round(goods * doc.doc_discount, 100);
    }
    if (doc.trait == Trait::SecondCopy) doc.second_copy = true;
    if (doc.trait == Trait::Correction) {
        doc.correction = true;
        // Every line first gets "before" values equal to its present ones, then one random line is
        // made to differ. Price, quantity and sums are left alone, so the totals are those after
        // the correction.
        for (Line& l : doc.goods()) {
            l.qty_before = l.qty;
            l.price_before = l.price;
        }
        Line& changed = doc.goods()[size_t(d.below(int(doc.goods().size())))];
        // The old quantity is one unit higher, or else the old price a tenth higher: 11111 gives
        // 12222. Either way the correction lowers the line.
        if (d.chance(50)) changed.qty_before = changed.qty + 1000;
        else changed.price_before = changed.price + div_round(changed.price, 10);
    }
    return doc;
}

}  // namespace corpus
