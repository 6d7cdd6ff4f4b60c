#include "app/importer/recognise/vocabulary.h"

#include "app/base/text.h"

namespace malvek {

namespace words {

// ---- totals ----

// The totals line and its VAT from which vat_rate_by_words works the rate out, on the lower-cased text.
const QRegularExpression TOTAL_AMOUNT = rx(QStringLiteral("итого[:\\s]*([\\d ]+(?:[.,]\\d{1,2})?)"));
const std::array<QRegularExpression, 3> TOTAL_VAT_AMOUNT = {
    rx(QStringLiteral("в том числе\\s*ндс[^\\d\\n]{0,15}?(?:\\d{1,2}\\s*%[^\\d\\n]{0,5})?([\\d ]+[.,]\\d{2})")),
    rx(QStringLiteral("в том числе\\s*\\n?\\s*([\\d ]+[.,]\\d{2})\\s*\\n?\\s*ндс")),
    rx(QStringLiteral("в т\\.\\s?ч\\.?\\s*ндс[^\\d]{0,10}([\\d ]+[.,]\\d{2})")),
};
// What one figure stands for, by the words beside it; VAT first: «Всего к оплате, в т.ч. НДС».
// VAT added on top is worded «Кроме того НДС», «НДС сверху», «Начислено НДС».
const QRegularExpression VAT_WORDS = rx(QStringLiteral(
    "в том числе ндс|в т\\.\\s?ч\\.?\\s*ндс|^[^а-яё\\d]*включая ндс|сумма ндс|итого ндс|^ндс|сумма налога|"
    "(?:кроме того|начислен[а-яё]*)[:\\s]*(?:ндс|налог)|ндс[^\\n\\d]{0,20}сверху"));
const QRegularExpression NET_WORDS = rx(QStringLiteral("без ндс|без налога|без учета ндс"));
const QRegularExpression PAYABLE_WORDS = rx(QStringLiteral("к оплате|(?<![а-яё])с ндс|с учетом ндс"));
// A row under a goods table holds a total when it says so by any of these words.
const QRegularExpression ROW_TOTAL = rx(QStringLiteral("итог|всего|к оплате|ндс|сумма налога"));
// A totals row, on its lower-cased non-empty cells; one that holds «всего» is the
// document's last, the others may be subtotals of a part.
const QRegularExpression TOTALS_ROW = rx(QStringLiteral("всего к оплате|^итого|^всего|итого:|всего:|всего наименований"));
const QRegularExpression TOTALS_NAME = rx(QStringLiteral("^(?:итого|всего)(?![а-яё])"));
const QString WHOLE_TOTAL = QStringLiteral("всего");
// The words of a line of figures, on its lower-cased text. A line's kind is only where to look
// first: each figure is believed by its arithmetic alone.
const QRegularExpression FIGURE_TOTAL_WORDS =
    rx(QStringLiteral("итог|всего|к оплате|на сумму|сумма по документу|осталось оплатить|остаток к оплате|к доплате"));
// What the buyer has paid already (a prepayment, an advance), and the rest still to pay, whose
// words may name the payment too («Итого к оплате с учетом предоплаты»).
const QRegularExpression PAID_WORDS =
    rx(QStringLiteral("предоплат|аванс|оплачено|получен[а-яё]*\\s+оплат|внесен[а-яё]*\\s+оплат"));
const QRegularExpression REST_WORDS = rx(QStringLiteral("к оплате|к доплате|доплатить|осталось|остаток"));
const QRegularExpression DISCOUNT_WORDS = rx(QStringLiteral("^[\\d.\\s]*(?:сумма\\s+)?скидк"));
const QRegularExpression CHARGE_WORDS = rx(QStringLiteral(
    "^[\\d.\\s]*(?:стоимость\\s+|услуги?\\s+)?(?:доставк|упаковк|тар[аы](?![а-яё])|транспортн|погрузк|экспедир)"));
const QRegularExpression LINES_COUNT = rx(QStringLiteral("всего\\s+наименований\\s*:?\\s*(\\d+)"));
const QRegularExpression ROUBLES_KOPECKS = rx(QStringLiteral(
    "(\\d(?:[\\d \\x{00A0}]*\\d)?)\\s*(?:руб(?:л[а-яё]*)?\\.?|р\\.)\\s*(\\d{1,2})\\s*коп(?:[а-яё]*)?\\.?"),
    true);

// ---- VAT ----

// Whether the prices carry VAT by the words (vat_in_prices_by_words), on the lower-cased text.
const QRegularExpression NO_VAT_WORDS = rx(QStringLiteral("без (налога|ндс)|ндс не облагается|не облагается ндс|без учета ндс"));
const QRegularExpression VAT_AMOUNT_NAMED = rx(QStringLiteral("в том числе ндс|в т\\.\\s?ч\\.? ндс|сумма ндс"));
const QRegularExpression VAT_INCLUDED = rx(QStringLiteral(
    "в том числе\\s*(?:\\n\\s*)?(?:[\\d\\s.,]+\\s*)?ндс|в т\\.\\s?ч\\.?\\s*ндс|в том числе ндс|включая ндс"));
// A totals line that states the rate beside НДС, before or after the amount: «В т.ч. НДС (20%):
// 1 234,00», «Сумма НДС: 1 234,00 (20 %)».
const QRegularExpression STATED_RATE = rx(QStringLiteral("ндс[^\\n]*?(?<![\\d.,])(\\d{1,2})\\s*%"));
// A VAT stated as none where its amount stands: «В том числе НДС: Без НДС», «Сумма НДС: нет», «НДС: —».
const QRegularExpression VAT_AMOUNT_WORDS =
    rx(QStringLiteral("в том числе ндс|в т\\.\\s?ч\\.?\\s*ндс|^[^а-яё\\d]*включая ндс|сумма ндс|итого ндс|^ндс"));
const QRegularExpression VAT_NONE = rx(QStringLiteral("^[\\s:(%\\d)]*(?:без\\s+(?:ндс|налога)|не\\s+облага|нет(?![а-яё])|[-—–]\\s*$)"));
// «Без НДС», «НДС не облагается» where a rate stands: a rate of 0.
const QRegularExpression NO_VAT_CELL = rx(QStringLiteral("без\\s+(?:ндс|налога)|не\\s+облага"), true);
// The words just before an amount name the tax and its rate («Плюс НДС 22 %:», «НДС по ставке 22 %
// —»): that amount is the VAT, whatever other words put it there.
const QRegularExpression VAT_AT_RATE_BEFORE =
    rx(QStringLiteral("(?<![а-яё])(?:ндс|налог[а-яё]*)[^\\n\\d]{0,12}\\d{1,2}\\s*%\\s*[:=—–-]?\\s*$"));
// VAT added to the lines' sum, however an accounting program words it
const QRegularExpression VAT_ON_TOP = rx(QStringLiteral("(?:кроме того|сверху|начислен)[^\\n]{0,30}(?:ндс|налог)|"
                                                        "(?:ндс|налог)[^\\n]{0,30}(?:кроме того|сверху|начислен)"));

// ---- columns ----

// A discount column («Скидка», «Скидка, %», «Сумма скидки»): never a price or the line's sum.
// «Цена со скидкой» and «Сумма с учетом скидки» are the figures after it.
const QRegularExpression DISCOUNT_HEADER = rx(QStringLiteral("скидк"));
const QRegularExpression AFTER_DISCOUNT_HEADER = rx(QStringLiteral("со скидк|с учетом скидк|после скидк|за вычетом скидк"));
// The columns that count the goods, by their headers: the pack's size, the packs (places, boxes),
// what was ordered and what was delivered («Заказано» / «Отгружено», «Кол-во факт»).
const QRegularExpression PACK_SIZE_HEADER = rx(QStringLiteral(
    "в упаковке|в уп\\b|в 1 уп|в одной уп|в одном месте|в месте\\b|фасовк|кратност|штук в "));
// A count whose header names the pack as its unit: «Кол-во уп», «Кол-во, уп.», «Количество (кор.)».
const QRegularExpression PACKS_HEADER = rx(QStringLiteral(
    "упаковок|(?:кол-?во|количество)[\\s,(]*(?:уп|кор)(?![а-я])|(?:кол-?во|количество)[\\s,(]*(?:упак|короб)|\\bмест\\b|коробок"));
const QRegularExpression ORDERED_HEADER = rx(QStringLiteral("заказ"));
const QRegularExpression DELIVERED_HEADER = rx(QStringLiteral("отгруж|отпущ|поставл|факт|получен|отпуск"));
const QRegularExpression KOPECKS_HEADER = rx(QStringLiteral("(?<![а-яё])коп(?:\\.|ейк[аи]?|еек)?(?![а-яё])"));
const QRegularExpression ROUBLES_HEADER = rx(QStringLiteral("(?<![а-яё])руб(?:\\.|л[а-яё]*)?(?![а-яё])"));
// A price list beside the delivery: no totals, no line sums, and the words of a price list.
const QRegularExpression PRICE_LIST_WORDS = rx(QStringLiteral("\\bопт|розниц|прайс|в упаковке|в уп\\b|рекомендуем"));

// ---- units ----

const QRegularExpression UNIT_WORD_WHOLE = rx_whole(UNIT_OF_MEASURE, true);
// A price for several units: «за 100 шт.» over the price column or in the row, «100 шт» as its unit.
const QRegularExpression PER_UNITS = rx(QStringLiteral(
    "за\\s*(?:упак[а-яё.]*\\s*)?(\\d+)\\s*(?:шт|ед|пар|компл|кг|л\\b|м\\b|уп)"));
const QRegularExpression UNITS_IN_UNIT = rx_whole(QStringLiteral("\\s*(\\d+)\\s*(шт|ед|пар|компл|кг|л|м|уп)[а-яё.]*\\s*"), true);
// Units by their codes in the national classifier, for a unit column that holds only the code.
const std::array<std::pair<const char16_t*, const char16_t*>, 12> UNIT_CODES = {{
    {u"796", u"шт"}, {u"839", u"компл"}, {u"112", u"л"}, {u"111", u"мл"}, {u"778", u"уп"}, {u"166", u"кг"},
    {u"163", u"г"}, {u"006", u"м"}, {u"715", u"пар"}, {u"055", u"м2"}, {u"113", u"м3"}, {u"625", u"лист"},
}};
// A column the header gave no name a person reads (its name set over two tiers, or run into its
// neighbour's), whose every cell beside a quantity is a unit of measure, is the unit column: else
// every line would be taken as pieces and nothing would say so.
const QRegularExpression UNIT_CELL = rx_whole(
    QStringLiteral("\\s*(?:шт|штук[аи]?|ед|компл|комплект|к-т|набор|пар[аы]?|л|мл|кг|г|м|пог\\.?\\s*м|м2|м3|"
                   "уп|упак|упаковка|лист|рул|бут|кор|усл|час)\\.?\\s*"),
    true);

// A unit of measure or the rouble written after the number: «2,5 л.», «1 015,00 руб.», «95 р.».
const QRegularExpression WORD_AFTER_NUMBER = rx(
    QStringLiteral("^(.*\\d)\\s*(") + UNIT_OF_MEASURE + QStringLiteral("|руб|рубл[ейья]+|р|₽)\\.?\\s*$"), true);
// «1 уп. (10 шт)»: a count of packs and, in brackets, the pieces in them.
const QRegularExpression PACKS_IN_CELL = rx_whole(QStringLiteral("\\s*(\\d+(?:[.,]\\d+)?)\\s*(") + UNIT_OF_MEASURE +
                                              QStringLiteral(")\\.?\\s*\\(\\s*(\\d+(?:[.,]\\d+)?)\\s*(") +
                                              UNIT_OF_MEASURE + QStringLiteral(")\\.?\\s*\\)\\s*"),
                                          true);

// ---- money: the words that make a number money, or none ----

const QRegularExpression CURRENCY = rx_whole(QStringLiteral("руб|рубл[ейья]+|р|₽"), true);
// Words after a number that make it no money: a count of goods, lines or pages, a date's month or
// year, days and hours. The rouble and the kopeck are money's own.
const QRegularExpression COUNT_AFTER = rx_whole(UNIT_OF_MEASURE + QStringLiteral(
    "|наименован[а-яё]*|позици[а-яё]*|строк[а-яё]*|мест[а-яё]*|единиц[а-яё]*|ед|лист[а-яё]*|экз|"
    "г|год[а-яё]*|январ[а-яё]*|феврал[а-яё]*|март[а-яё]*|апрел[а-яё]*|ма[йя]|июн[а-яё]*|июл[а-яё]*|август[а-яё]*|"
    "сентябр[а-яё]*|октябр[а-яё]*|ноябр[а-яё]*|декабр[а-яё]*|дн[а-яё]*|день|календарн[а-яё]*|банковск[а-яё]*|"
    "рабоч[а-яё]*|час[а-яё]*|мин|коп[а-яё]*"));
// Words before a number that make it no money: its counted thing («наименований 4»), the
// reference to a clause of a contract, a party's code, a date's month.
const QRegularExpression REFERENCE_BEFORE = rx_whole(QStringLiteral(
    "наименований|позиций|строк|мест|листов|п|пп|пункт[а-яё]*|ст|стать[а-яё]*|раздел[а-яё]*|гл|глав[а-яё]*|"
    "инн|кпп|бик|огрн|огрнип|окпо|оквэд|сч|сч[её]т|тел|факс|д|дом|кв|оф|офис|стр|корп|лит|пом|"
    "январ[а-яё]*|феврал[а-яё]*|март[а-яё]*|апрел[а-яё]*|ма[йя]|июн[а-яё]*|июл[а-яё]*|август[а-яё]*|"
    "сентябр[а-яё]*|октябр[а-яё]*|ноябр[а-яё]*|декабр[а-яё]*"));
const QRegularExpression CURRENCY_WORD = rx_whole(QStringLiteral("руб[а-яё]*|р"));

// ---- a goods name's own words: an article's or a brand's label, a grade ----

// A grade the goods meet, which many makers' goods share: an oil's viscosity («5W-40», «75W-90»,
// «SAE 0W20»), a gear oil's or a coolant's class («GL-5», «G12+»), a brake fluid's («DOT-4», «ДОТ 5.1»),
// a standard («ГОСТ 1234-89», «ТУ 38.101»). Taken for an article it would match one maker's card to
// every other's.
const QRegularExpression GRADE = rx_whole(QStringLiteral(
    "(?:SAE[\\s\\-]?)?\\d{1,2}W(?:[\\s\\-]?\\d{2,3})?|GL[\\s\\-]?[1-6]|G[\\s\\-]?1[1-3](?:\\+{1,2}|plus)?|"
    "(?:DOT|ДОТ)[\\s\\-]?[345](?:[.,]1)?|(?:ГОСТ|ОСТ|ТУ|ISO|DIN)(?:\\s?Р)?[\\s\\-]?\\d[\\d.\\-]*"),
    true);

// The lines of a name cell that say what they hold: «Арт.: KN 123/4», «Артикул: …» and «Код: …»
// give an article as written, spaces and all; «Произв.: …», «Производитель: …» and «Бренд: …» the
// brand.
const QRegularExpression ARTICLE_LINE = rx(QStringLiteral("(артикул|арт\\.?|код)\\s*:\\s*(\\S.*)"), true);

const QRegularExpression BRAND_LINE = rx(QStringLiteral("(?:производитель|произв\\.?|бренд)\\s*:\\s*(\\S.*)"), true);

// ---- kinds of document ----

// A correction of an earlier delivery (a «Корректировочный счет-фактура», an «УКД», rows of before
// and after the change): no delivery at all.
// Its title begins a line; a delivery's terms may speak of corrections further on in one.
const QRegularExpression CORRECTION_TITLE = rx(QStringLiteral(
    "(?:^|\\n)[ \\t\\x{00A0}]*(?:универсальный[ \\t\\x{00A0}]+)?корректировочн[а-яё]*[ \\t\\x{00A0}]+"
    "(?:счет|счёт|упд|документ|накладн|акт)|(?:^|\\n)[ \\t\\x{00A0}]*укд\\b|\\bукд[ \\t\\x{00A0}]*№"));
// Header words of the figures before a change and after it, as corrections print them.
// A price before and after a discount or the tax is a bill's, not a correction's.
const QRegularExpression BEFORE_CHANGE_HEADER = rx(QStringLiteral(
    "до изменени|до корректировк|(?<![а-яё])(?:было|до)(?![а-яё])(?!\\s*(?:скидк|ндс|налог|уценк|вычет))"));
const QRegularExpression AFTER_CHANGE_HEADER = rx(QStringLiteral(
    "после изменени|после корректировк|(?<![а-яё])(?:стало|после)(?![а-яё])(?!\\s*(?:скидк|ндс|налог|уценк|вычет))"));
// A row's own label of the same, or of the difference: a short cell standing for the row's figures.
const QRegularExpression BEFORE_CHANGE_ROW = rx_whole(QStringLiteral(
    "(?:[а-г]\\s*)?\\(?\\s*(?:до(?: изменени[яй]| корректировки)?|было)\\s*\\)?"), true);
const QRegularExpression AFTER_CHANGE_ROW = rx_whole(QStringLiteral(
    "(?:[а-г]\\s*)?\\(?\\s*(?:после(?: изменени[яй]| корректировки)?|стало)\\s*\\)?"), true);
const QRegularExpression RISE_ROW = rx(QStringLiteral("^(?:[а-г]\\s*)?\\(?\\s*(?:сумма\\s+)?увеличени"), true);
const QRegularExpression FALL_ROW = rx(QStringLiteral("^(?:[а-г]\\s*)?\\(?\\s*(?:сумма\\s+)?уменьшени"), true);

// ---- goods rows that are no goods ----

// Rows that look like goods and are none: a sum carried over from the page before, the next
// page's «Продолжение».
const QRegularExpression CARRIED = rx(QStringLiteral(
    "(?<![а-яё])(?:перенос|перенесено)(?![а-яё])|^продолжение|итого по (?:листу|странице)|"
    "с предыдущ(?:ей|его) (?:страниц|лист)|"
    "на следующ(?:ей|ий|ем) (?:страниц|лист)"));
// A charge a platform or a shop bills beside the goods, whatever unit it is billed in: its name
// starts with what it is («Доставка до пункта выдачи», «Сервисный сбор», «Комиссия площадки»,
// «Услуга упаковки»).
const QRegularExpression SERVICE_CHARGE_NAME = rx(QStringLiteral(
    "^[\\s\\d.)№-]*(?:доставк|сервисн[а-яё]*\\s+сбор|сбор\\s+за(?![а-яё])|комисси|услуг)"), true);
// A return: a line that takes goods back, never one received; the word alone, not «возвратная»
// (a return spring is goods).
const QString RETURN_WORD = QStringLiteral("возврат");
// The words of a row that bills no goods but a delivery, packing or another service.
const QRegularExpression CHARGE_NAME = rx(QStringLiteral(
    "доставк|упаковк|транспортн|перевозк|погрузк|разгрузк|экспедир|(?<![а-яё])услуг"));
// A deposit for containers is no receipt of goods: the line says so in its own words, a deposit
// («залог», «залоговая стоимость») or packaging to be returned («возвратная тара», «тара
// многооборотная»). «Возвратная» alone is goods (a return spring).
const QRegularExpression DEPOSIT_WORDS = rx(QStringLiteral(
    "(?<![а-яё])залог|(?<![а-яё])(?:возвратн|многооборотн|оборотн)[а-яё]*\\s+тар[аыуе](?![а-яё])|"
    "(?<![а-яё])тар[аыуе](?![а-яё])[\\s,]*(?:возвратн|многооборотн)"));

// ---- parties: the seller's and the buyer's words ----

// An organisation: a legal form and a quoted name, or a sole trader with initials, also with the
// form written out; or, as 1C and other programs print it, the name first and the short form after
// («"Ромашка" ООО», «Ромашка ООО»: up to four words in capitals, none of them a party's role).
// a form the quoted name follows is the form before that name («Поставщик ООО «Альфа»»)
#define LEGAL_FORM_AFTER "(?:ООО|ОАО|ЗАО|ПАО|АО)(?![А-ЯЁа-яёA-Za-z0-9])(?!\\s*[«\"“])"
#define NAME_WORD                                                                                                   \
    "(?!(?i:продав|поставщ|покупат|плательщ|получат|грузо|заказчик|исполнит|агент|банк)|(?i:кому|от)(?![а-яё]))" \
    "[А-ЯЁA-Z][А-ЯЁа-яёA-Za-z0-9\\-]*"
const QRegularExpression ORG_NAME = rx(QStringLiteral(
    "(?:Общество с ограниченной ответственностью|Акционерное общество|Публичное акционерное общество|ООО|ОАО|ЗАО|ПАО|АО)"
    "\\s*[«\"“][^»\"”]{2,80}[»\"”]|"
    "(?:ИП|(?i:индивидуальный\\s+предприниматель))\\s+[А-ЯЁ][а-яё\\-]+(?:\\s+[А-ЯЁ][а-яё.\\-]*){0,2}|"
    "[«\"“][^»\"”\\n]{2,80}[»\"”][ \\t]*" LEGAL_FORM_AFTER "|"
    "(?<![А-ЯЁа-яёA-Za-z0-9«\"“-])" NAME_WORD "(?:[ \\t]+" NAME_WORD "){0,3}[ \\t]+" LEGAL_FORM_AFTER));
#undef NAME_WORD
#undef LEGAL_FORM_AFTER
const QRegularExpression SOLE_TRADER_WRITTEN = rx(QStringLiteral("индивидуальный\\s+предприниматель"), true);
// The roles of a document's parties: the seller's and the buyer's words. «Кому» and «От кого» are
// words of their own, not parts of longer ones. The real forms name the seller's side in their
// signature lines too («Отпуск груза разрешил», «Руководитель организации», «Главный бухгалтер»,
// a shop's «Выдал» — the buyer signs only as the one who took the goods) and as the one who drew the document up.
// The roles are words because a form names them so: nothing else tells a buyer from a seller.
#define SIGNATURE_WORDS                                                                                            \
    "отпустил|отпуск\\s+груза\\s+(?:разрешил|произв[её]л)|руководитель\\s+организации|главный\\s+(?:\\(старший\\)\\s+)?" \
    "бухгалтер|(?<![а-яё])(?:передал|выдал|сдал)(?![а-яё])"
#define TAKER_WORDS "(?<![а-яё])клиент|(?<![а-яё])принял(?![а-яё])|(?<![а-яё])получил(?![а-яё])"
// Who acts for the seller and is not the seller: a marketplace, an agent, a carrier, the operator of
// the documents' exchange.
#define ACTING_WORDS                                                                                       \
    "(?<![а-яё])(?:агент|комиссионер|перевозчик|экспедитор|маркетплейс|площадка|оператор)(?![а-яё])"
// A marketplace's or a shop's order names the seller by what it does: «Товар реализует: ИП …».
#define SELLS_WORDS "(?<![а-яё])(?:реализует|реализатор|прода[её]т)(?![а-яё])"
const QString SELLER_WORDS =
    QStringLiteral("продавец|поставщик|исполнитель|получатель|грузоотправитель|от\\s+кого|" SELLS_WORDS "|" SIGNATURE_WORDS);
const QString BUYER_WORDS = QStringLiteral("покупатель|плательщик|грузополучатель|заказчик|кому|клиент[а-яё]*|принял|получил");
const QRegularExpression ROLE_WORD = rx(
    QStringLiteral("продавец|поставщик|исполнитель|грузоотправитель|(?<![а-яё])от\\s+кого(?![а-яё])|" SIGNATURE_WORDS
                   "|" SELLS_WORDS "|" ACTING_WORDS
                   "|получатель|покупатель|плательщик|грузополучатель|заказчик|(?<![а-яё])кому(?![а-яё])|" TAKER_WORDS
),
    true);
// On a neighbouring line: «получатель» only as a word of its own, not inside «Грузополучатель».
// A word bent to another case there is no label («Экземпляр поставщика», «Банк получателя»).
const QRegularExpression SELLER_NEAR = rx(QStringLiteral("(?:продавец|поставщик|исполнитель|грузоотправитель|"
                                                         "(?<![а-яё])от\\s+кого|(?<![а-яё])получатель)(?![а-яё])|"
                                                         SELLS_WORDS "|" SIGNATURE_WORDS),
                                          true);
const QRegularExpression RECIPIENT_WHOLE = rx_whole(QStringLiteral("получатель"), true);
// «Получатель» names the seller only in a bill's bank box: near «Банк получателя», or beside the
// tax numbers and accounts on a document that is no waybill (there the recipient is the buyer).
const QRegularExpression BANK_OF_RECIPIENT = rx(QStringLiteral("банк\\s+получателя"), true);
const QRegularExpression BANK_DETAILS = rx(QStringLiteral("\\bинн\\b|\\bкпп\\b|\\bсч[её]т\\b|\\bсч\\.|р/с|расч[её]тный"), true);
const QRegularExpression WAYBILL_WORDS = rx(
    QStringLiteral("накладн|торг-12|передаточн|\\bупд\\b|сч[её]т-фактур|грузоотправител|грузополучател"), true);
const QRegularExpression BUYER_WORD = rx(QStringLiteral("покупатель|плательщик|грузополучатель|заказчик|"
                                                    "(?<![а-яё])кому(?![а-яё])|" TAKER_WORDS),
                                     true);
const QRegularExpression ACTING_WHOLE = rx_whole(QStringLiteral(ACTING_WORDS), true);
// A sentence saying that the organisation before it acts for another: «… действует от имени и по
// поручению продавца», «действующее в интересах поставщика», «… (агент продавца)».
const QRegularExpression ACTS_FOR = rx(QStringLiteral("действу[а-яё]*[^.\\n]{0,40}?(?:от\\s+имени|по\\s+поручению|в\\s+интересах)|"
                                                      "(?<![а-яё])агент[а-яё]{0,3}\\s+(?:продавц|поставщик|принципал)"),
                                       true);
// An organisation a bank's name or the account details in front of it tell is a bank.
const QRegularExpression BANK_NAME = rx(QStringLiteral("банк(?![а-яё])"), true);
const QRegularExpression ACCOUNT_WORDS = rx(QStringLiteral("р/с|к/с|\\bбик\\b|корр?\\.?\\s*сч|расч[её]тный\\s+сч"), true);
#undef SIGNATURE_WORDS
#undef TAKER_WORDS
#undef SELLS_WORDS
#undef ACTING_WORDS
const QRegularExpression SELLER_WHOLE = rx_whole(SELLER_WORDS, true);
const QRegularExpression BUYER_WHOLE = rx_whole(BUYER_WORDS, true);
const QRegularExpression SENDER_WHOLE = rx_whole(QStringLiteral("грузоотправитель|от\\s+кого"), true);

// ---- titles and dates ----

const std::map<QString, int> MONTHS = {
    {QStringLiteral("января"), 1},   {QStringLiteral("февраля"), 2}, {QStringLiteral("марта"), 3},
    {QStringLiteral("апреля"), 4},   {QStringLiteral("мая"), 5},     {QStringLiteral("июня"), 6},
    {QStringLiteral("июля"), 7},     {QStringLiteral("августа"), 8}, {QStringLiteral("сентября"), 9},
    {QStringLiteral("октября"), 10}, {QStringLiteral("ноября"), 11}, {QStringLiteral("декабря"), 12}};
// normal_date, each matched at the start
const QRegularExpression DATE_DMY = rx(QStringLiteral("(\\d{1,2})[.\\-/](\\d{1,2})[.\\-/](\\d{2,4})"));
const QRegularExpression DATE_YMD = rx(QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})"));
const QRegularExpression DATE_WORDS = rx(QStringLiteral("[\"«]?(\\d{1,2})[\"»]?\\s+([а-я]+)\\s+(\\d{4})"));
// find_doc_title
const QString DATE = QStringLiteral(
    "(\\d{1,2}[.\\-/]\\d{1,2}[.\\-/]\\d{2,4}|\\d{4}-\\d{2}-\\d{2}|[\"«]?\\d{1,2}[\"»]?\\s+[а-яё]+\\s+\\d{4})");
// The kinds of document a title names. A fiscal receipt is «Кассовый чек», its number «Чек № 45».
const QString KIND = QStringLiteral(
    "(УПД|Универсальный передаточный документ|Сч[её]т-фактура|Товарная накладная|Расходная накладная|Накладная|"
    "ТОРГ-12|Сч[её]т на оплату|Сч[её]т-договор|Сч[её]т-оферта|Товарный чек|Кассовый чек|Заказ покупателя|"
    "(?-i:Заказ|ЗАКАЗ|Чек|ЧЕК)|Сч[её]т)");
// A Latin N stands for «№» before a number («Накладная N 204»).
const QString TITLE_KINDS = KIND + QStringLiteral("[\\s,]*(?:№|(?-i:N)(?=\\s*\\d))\\s*([^\\s,]+)");
const QRegularExpression TITLE = rx(TITLE_KINDS + QStringLiteral("\\s*от\\s*") + DATE, true);
// A heading whose number and date stand in cells beside it, with no «от» between them («ТОВАРНАЯ
// НАКЛАДНАЯ № 5531 14.12.2026», «ТОВАРНАЯ НАКЛАДНАЯ 89 14.03.2024»): the kind begins its line, the
// number holds a digit.
const QRegularExpression HEADING_IN_CELLS =
    rx(QStringLiteral("(?:^|\\n)[ \\t]*") + KIND +
           QStringLiteral("[ \\t]*(?:(?:№|(?-i:N)(?=[ \\t]*\\d))[ \\t]*)?([^\\s,№]*\\d[^\\s,]*)[ \\t]+") + DATE,
       true);
// A heading and its number on one line, the date beginning the next (a receipt's «Чек № 45 Смена №
// 112» over «15.12.2026 14:22»).
const QRegularExpression DATE_BELOW =
    rx(QStringLiteral("(?:^|\\n)[ \\t]*") + TITLE_KINDS + QStringLiteral("[^\\n]*\\n[ \\t]*") + DATE, true);
// A heading line that is the title and its number alone, its date elsewhere or not printed («Н А К Л
// А Д Н А Я  № 2 0 4» as a PDF's spaced letters read).
const QRegularExpression TITLE_LINE = rx_whole(QStringLiteral("[ \\t]*") + TITLE_KINDS + QStringLiteral("[ \\t]*"), true);
// A waybill's own number box: «Номер документа», «Дата составления», and below them the number and
// the date, which may follow the title on their line («ТОВАРНАЯ НАКЛАДНАЯ 15 03.04.2024») or the
// reason of the delivery («Основание: Счет № 880 от 13.03.2024 15 03.04.2024»). Printed in narrow
// cells, the box's two words may each break over two lines («Номер Дата», «документа составления»).
const QRegularExpression BOX_HEAD =
    rx(QStringLiteral("номер\\s+(?:документа\\s+дата|дата\\s+документа)\\s+составления"), true);
const QRegularExpression DATE_AFTER = rx(QStringLiteral("\\s+") + DATE);
const QRegularExpression WHOLE_DATE = rx_whole(DATE);
const QRegularExpression WAYBILL = rx(QStringLiteral("товарная\\s+накладная"), true);
const QRegularExpression BASIS = rx(QStringLiteral("основание"), true);
const QRegularExpression BASIS_LABEL = rx(QStringLiteral("основание\\s*:?\\s*$"), true);
const QRegularExpression INVOICE_KIND = rx(QStringLiteral("сч[её]т-фактура|универсальный"), true);
const QRegularExpression MENTIONS_UPD = rx(QStringLiteral("\\bУПД\\b|передаточный"), true);
// A title as a document writes its own, whatever it calls itself («Счет (инвойс)», «ИНВОЙС /
// INVOICE»): at the start of a line a few words that are no label (no colon, no figure), its number
// after «№» and after «от» its date, a translation of «от» between them («от / dated»). The other
// papers a delivery's forms name in their own fields are never its title: the contract (the
// reason), the proxy of who took the goods, the payment order, an act of work or a work order.
const QRegularExpression OWN_TITLE = rx(QStringLiteral("(?:^|\\n)[ \\t]*([^\\s\\d№:,.()«»\"\\-][^\\n№:]{0,48}?)[ \\t,]*№[ \\t]*([^\\s,]+)"
                                                       "[ \\t]+от[ \\t]*(?:[/|][^\\d\\n]{0,12})?") + DATE,
                                        true);
const QRegularExpression CONTRACT = rx(QStringLiteral("договор|контракт|доверенност|поручени|(?<![а-яё])акт(?![а-яё])|наряд"), true);
// Words that name another document as the reason of this one or as the one it goes with: «Основание
// Счет», «По заказу», «К счёту», «Согласно договору».
const QRegularExpression NAMES_ANOTHER = rx(QStringLiteral("основани|^(?:к|по|согласно)(?![а-яё])"), true);
// A number and a date in fields of their own, named by the same word: «Номер заказа: 760-9704» and
// on a line near it «Дата заказа: 21.05.2026».
const QRegularExpression NUMBER_FIELD = rx(QStringLiteral("(?:^|\\n)[ \\t]*(?:номер|№)[ \\t]+([а-яё]{3,20})[ \\t]*:?[ \\t]*([^\\s,]*\\d[^\\s,]*)[ \\t]*(?=\\n)"), true);

const QRegularExpression DATE_FIELD = rx(QStringLiteral("^[ \\t]*дата[ \\t]+([а-яё]{3,20})[ \\t]*:?[ \\t]*") + DATE, true);

}  // namespace words

namespace {

// column_role, in the order tried
const QRegularExpression IGNORED = rx(QStringLiteral("страна|декларац|акциз|код вида|прослеживаем"));
// The packing count of a ТОРГ-12 («в одном месте», «мест, штук») stands left of the real quantity
// and would take its role.
const QRegularExpression PER_PLACE = rx(QStringLiteral("в одном месте|\\bмест\\b"));
const QRegularExpression ARTICLE = rx(QStringLiteral(
    "артикул|каталожн|кат\\.? ?(?:номер|№)|номер детали|№ детали|код производител|парт.?номер|part ?n|^номер\\.?$|"
    "\\bарт\\b"));
const QRegularExpression CODE = rx(QStringLiteral("код товара|код номенклатур|код$"));
// A count named by what happened to the goods: «Заказано», «Отгружено», «Упаковок».
const QRegularExpression QTY = rx(QStringLiteral(
    "кол-?во|количеств|\\bкол\\b|\\bк-?во\\b|^(?:заказано|отгружено|отпущено|поставлено|упаковок)(?![а-я])"));
// «Стоимость единицы» is the price of one, not a line's sum.
const QRegularExpression PRICE = rx(QStringLiteral("цена|стоимость (?:за )?ед"));
const QRegularExpression PRICE_WITH_VAT = rx(QStringLiteral("с ндс|с налог|с учетом ндс"));
// the rate is its word of its own: «Срок поставки» is no rate
const QRegularExpression RATE = rx(QStringLiteral("(?<![а-яё])ставк"));
// «в т.ч. НДС» heading a column of its own holds the VAT within the line's sum
const QRegularExpression VAT_SUM =
    rx(QStringLiteral("сумма (ндс|налога)|сумма на ?лога|^ндс|^в (?:т\\. ?ч\\.?|том числе) ндс$"));
const QRegularExpression SUM = rx(QStringLiteral("сумма|стоимость|всего"));
const QRegularExpression SUM_WITH_VAT = rx(QStringLiteral("с налог|с ндс|с учетом ндс|всего с"));
// "без учета ндс" is how a ТОРГ-12 names its net sum.
const QRegularExpression SUM_WITHOUT_VAT = rx(QStringLiteral("без налог|без ндс|без учета ндс"));
const QRegularExpression UNIT = rx(QStringLiteral("условн|^ед\\.?|ед\\. ?изм|единиц"));
const QRegularExpression BRAND = rx(QStringLiteral("производител|\\bпроизв\\b|бренд|марка|фирма|изготовител"));
const QRegularExpression NAME = rx(QStringLiteral("наименован|товар|номенклатур|описани|^название"));
const QRegularExpression NUM = rx_whole(QStringLiteral("№|n|no|№ ?п/п|п/п|№ п\\.п\\."));

const QString UNIT_WORD = QStringLiteral("единиц");
const QString CODE_WORD = QStringLiteral("код");

// A header in two languages («№ / No.», «Кол-во / Qty») has a half or two more at most: the halves
// of a longer run of « / » are not tried, so that each text is looked at a bounded number of times.
constexpr int LANGUAGE_HALVES_MOST = 4;

std::optional<Role> role_in_halves(const QString& h, int halves_left) {
    if (h.isEmpty()) return std::nullopt;
    if (found(IGNORED, h) || found(PER_PLACE, h)) return std::nullopt;
    if (found(ARTICLE, h)) return Role::article;
    if (found(CODE, h) && !h.contains(UNIT_WORD)) return Role::code;
    if (found(QTY, h)) return Role::qty;
    if (found(PRICE, h)) return found(PRICE_WITH_VAT, h) ? Role::price_gross : Role::price;
    if (found(RATE, h)) return Role::vat_rate;
    if (found(VAT_SUM, h)) return Role::vat_sum;
    if (found(SUM, h)) {
        if (found(SUM_WITH_VAT, h)) return Role::sum_gross;
        if (found(SUM_WITHOUT_VAT, h)) return Role::sum_net;
        return Role::sum;
    }
    if (h.contains(UNIT_WORD) && h.contains(CODE_WORD)) return std::nullopt;
    if (found(UNIT, h)) return Role::unit;
    if (found(BRAND, h)) return Role::brand;
    if (found(NAME, h)) return Role::name;
    if (found(NUM, h)) return Role::num;
    // a header in two languages («№ / No.») names its column by either half
    if (halves_left <= 1) return std::nullopt;
    if (const qsizetype slash = h.indexOf(QStringLiteral(" / ")); slash > 0) {
        if (const auto r = role_in_halves(trim(h.left(slash)), 1)) return r;
        return role_in_halves(trim(h.mid(slash + 3)), halves_left - 1);
    }
    return std::nullopt;
}

}  // namespace

TotalKind total_kind(const QString& lowered_text) {
    if (found(words::VAT_WORDS, lowered_text)) return TotalKind::vat;
    if (found(words::NET_WORDS, lowered_text)) return TotalKind::net;
    if (found(words::PAYABLE_WORDS, lowered_text)) return TotalKind::gross;
    return TotalKind::plain;
}

bool names_total_row(const QString& lowered_text) { return found(words::ROW_TOTAL, lowered_text); }

QString vat_named_short(QString lowered_text) {
    static const QString spelled = QStringLiteral("налог на добавленную стоимость");
    if (lowered_text.contains(spelled)) lowered_text.replace(spelled, QStringLiteral("ндс"));
    return lowered_text;
}

std::optional<Role> column_role(const QString& h) { return role_in_halves(h, LANGUAGE_HALVES_MOST); }

}  // namespace malvek
