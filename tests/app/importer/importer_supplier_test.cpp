#include <gtest/gtest.h>

#include "app/importer/recognise/parse_internals.h"

using namespace malvek;

TEST(FindSupplier, TheSellerNotTheBuyer) {
    struct Case {
        QString text;
        QString supplier;
    };
    const Case cases[] = {
        {"Продавец: ООО «Альфа»\nПокупатель: ООО «Бета»", "ООО «Альфа»"},
        {"Покупатель: ООО «Бета»\nПродавец: ООО «Альфа»", "ООО «Альфа»"},
        {"Покупатель: ООО «Бета»  Поставщик: Общество с ограниченной ответственностью  «Альфа»", "ООО «Альфа»"},
        {"ООО «Альфа»\nПродавец", "ООО «Альфа»"},
        // both named as the buyer: neither is the supplier
        {"ЗАО «Дельта»\nПокупатель\nООО «Альфа»", ""},
        {"Поставщик:\nООО\n«Альфа»", "ООО «Альфа»"},
        {"Исполнитель: ИП Пример П.П.", "ИП Пример П."},
        {"Счёт на оплату № 5", ""},
        {"Продавец: ООО«Альфа»", "ООО«Альфа»"},
        {"Продавец: акционерное общество «Гамма»", ""},
        {"Продавец: Публичное акционерное общество \"Гамма\"", "ПАО \"Гамма\""},
        {"Продавец: Акционерное общество “Гамма”", "АО “Гамма”"},
        {"Грузополучатель: ООО «Бета»\nПоставщика ООО «Альфа»", "ООО «Альфа»"},
        // case is ignored in role words, Cyrillic included
        {"ПОКУПАТЕЛЬ: ООО «Бета»\nПРОДАВЕЦ: ООО «Альфа»", "ООО «Альфа»"},
        {"ООО «Бета»\nПОКУПАТЕЛЬ\n\nООО «Альфа»\nПРОДАВЕЦ", "ООО «Альфа»"},
        // a no-break space between the form and the name is white space
        {"Покупатель: ООО «Бета»\nПродавец: ООО\u00a0«Альфа»", "ООО «Альфа»"},
        // «Получатель» is the seller in a bill's bank box
        {"Банк получателя Сч. № 30101810200000000593\nИНН 7702223344 КПП 770201001 Сч. № 40702810010000012345\n"
         "ООО «Каппа»\nПолучатель\n\nСчет на оплату № 1045 от 15.04.2024\nПлательщик: ООО «Бета»",
         "ООО «Каппа»"},
        {"Счет на оплату № 5 от 01.02.2024\nПолучатель: ООО «Каппа», ИНН 7702223344, р/с 40702810010000012345\n"
         "Плательщик: ООО «Бета»",
         "ООО «Каппа»"},
        // on a waybill the recipient is the buyer, with its bank details or without
        {"Расходная накладная № 4 от 10.04.2024\nПолучатель: ООО «Бета», ИНН 6901234567\nПоставщик: ООО «Сигма»",
         "ООО «Сигма»"},
        {"ТОРГ-12\nПолучатель ООО «Бета», р/с 40702810000000000001\nООО «Сигма»\nПродавец", "ООО «Сигма»"},
        // a recipient named nowhere near a bank box is not the seller
        {"Получатель: ООО «Бета»\nИсполнитель: ООО «Сигма»", "ООО «Сигма»"},
        // «Грузополучатель» below an organisation is no «получатель»
        {"ООО «Бета»\nгрузополучатель, адрес\nПоставщик: ООО «Сигма»", "ООО «Сигма»"},
    };
    for (const Case& c : cases) EXPECT_EQ(find_supplier(c.text), c.supplier) << c.text.toStdString();
}

// The parties as documents name them: the seller's role in any of its words, a sole trader's form
// written out, and a name whose quotes hold quotes.
TEST(FindSupplier, TheSellersRoleAndTheNameAsWritten) {
    struct Case {
        QString text;
        QString supplier;
    };
    const Case cases[] = {
        {"Покупатель: ООО «Бета»\nГрузоотправитель: ООО «Альфа»", "ООО «Альфа»"},
        {"Грузополучатель: ООО «Бета»\nГрузоотправитель: ООО «Альфа»", "ООО «Альфа»"},
        {"Кому: ООО «Бета»\nОт кого: ООО «Альфа»", "ООО «Альфа»"},
        // a shipper that is not the supplier: the supplier
        {"Грузоотправитель: ООО «Склад-Логистик»\nГрузополучатель: ООО «Бета»\nПоставщик: ООО «Альфа»", "ООО «Альфа»"},
        {"Кому: ООО «Бета»  От  кого: ООО «Альфа»", "ООО «Альфа»"},
        // a shipper under another firm's letterhead ships for it; a bank above names no one
        {"Акционерное общество «Гамма»\nИНН 7701234567\nИнвойс № 5\nПокупатель: ООО «Бета»\n"
         "Грузоотправитель / Shipper: ООО «Склад»",
         "АО «Гамма»"},
        {"р/с 40702810 в ПАО «Сбербанк»\nПокупатель: ООО «Бета»\nГрузоотправитель: ООО «Альфа»", "ООО «Альфа»"},
        // «кому» inside a longer word names no one
        {"Плательщик: ООО «Бета»\n\nООО «Альфа»\nникому не передавать", "ООО «Альфа»"},
        {"Покупатель: ООО «Бета»\nПоставщик: Индивидуальный предприниматель Сидоров Пётр Ильич, ИНН 500100732259",
         "ИП Сидоров Пётр Ильич"},
        {"Продавец: ИНДИВИДУАЛЬНЫЙ ПРЕДПРИНИМАТЕЛЬ Сидоров П. И.", "ИП Сидоров П. И."},
        {"Поставщик: ООО «ТД «Ромашка»», ИНН 7701234567", "ООО «ТД «Ромашка»»"},
        {"Продавец: АО «Завод «Красный «Октябрь»»» г. Москва", "АО «Завод «Красный «Октябрь»»»"},
        {"Поставщик: ООО \"ТД \"Ромашка\"\", ИНН 7701234567", "ООО \"ТД \"Ромашка\"\""},
        {"Поставщик: ООО «ТД \"Ромашка\"» и партнёры", "ООО «ТД \"Ромашка\"»"},
        // a quote left open keeps the name as far as its first closing quote
        {"Поставщик: ООО «ТД «Ромашка» , ИНН 7701234567, г. Москва", "ООО «ТД «Ромашка»"},
        // none named as the seller: not the one a buyer's word names while another is named by none
        {"Покупатель: ООО «Бета»\n\n\nООО «Альфа», ИНН 7701234567", "ООО «Альфа»"},
        {"Заказчик: ООО «Бета»", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(find_supplier(c.text), c.supplier) << c.text.toStdString();
}

// The seller by what a marketplace's or a shop's order says it does; never a party said to act for
// the seller, nor a bank; an organisation named before its legal form, as 1C and others print it.
TEST(FindSupplier, TheSellerNotOneActingForIt) {
    struct Case {
        QString text;
        QString supplier;
    };
    const Case cases[] = {
        // the platform's letterhead first, the seller by what it does, the buyer on the next line
        {"ООО «Маркет Плюс», ИНН 7704218830\nЗаказ № 5 от 01.02.2024\nТовар реализует: ИП Сафонов Игорь Валерьевич, "
         "ИНН 730212345678\nПокупатель: ООО «Бета»",
         "ИП Сафонов Игорь Валерьевич"},
        {"ООО «Витрина»\nПродаёт: ООО «Альфа», ИНН 7701234567\nПолучатель заказа: ООО «Бета»", "ООО «Альфа»"},
        // a party said to act for the seller is not it, labelled or not
        {"ООО «Витрина» действует от имени и по поручению продавца.\nООО «Альфа», ИНН 7701234567\nПокупатель: ООО «Бета»",
         "ООО «Альфа»"},
        {"Агент: ООО «Витрина»\nПокупатель: ООО «Бета»\nАО «Гамма», г. Москва", "АО «Гамма»"},
        {"Перевозчик: ООО «Быстрая доставка»\nЗаказчик: ООО «Бета»", ""},
        // a bank is no party to the goods
        {"р/с 40702810 в АО «Тинькофф Банк»\nПокупатель: ООО «Бета»\nООО «Альфа»", "ООО «Альфа»"},
        {"ПАО «Сбербанк», БИК 044525225\nПокупатель: ООО «Бета»\nООО «Альфа»", "ООО «Альфа»"},
        // the name before the legal form, quoted or not
        {"Поставщик: Ромашка ООО, ИНН 7701234567\nПокупатель: Бета ООО", "Ромашка ООО"},
        {"Покупатель: ООО «Бета»\nПоставщик: \"Ромашка\" ООО, ИНН 7701234567", "\"Ромашка\" ООО"},
        {"Продавец: Торговый Дом Восток АО", "Торговый Дом Восток АО"},
        // a role's word before a legal form and a quoted name is no part of the name
        {"Поставщик ООО «Альфа»\nПокупатель ООО «Бета»", "ООО «Альфа»"},
        {"Организация ООО «Альфа», ИНН 7701234567", "ООО «Альфа»"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_supplier(c.text).toStdString(), c.supplier.toStdString()) << c.text.toStdString();
    // the workshop's own name with its form after the name is the workshop's
    EXPECT_EQ(find_supplier(QStringLiteral("Кардан ООО\nПоставщик: ООО «Альфа»"), QStringLiteral("ООО «Кардан»")),
              QStringLiteral("ООО «Альфа»"));
    EXPECT_EQ(find_supplier(QStringLiteral("Покупатель: Кардан ООО\nООО «Альфа»"), QStringLiteral("ООО «Кардан»")),
              QStringLiteral("ООО «Альфа»"));
}

TEST(NormDate, ThreeForms) {
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {"5.3.24", "05.03.2024"},      {"05/03/2024", "05.03.2024"},         {"5-3-202", "05.03.202"},
        {"2024-03-05", "05.03.2024"},  {"«5» марта 2024 г.", "05.03.2024"}, {"5 Марта 2024", "05.03.2024"},
        {"2024-3-5", "2024-3-5"},      {"31.02.2024", "31.02.2024"},        {" 5 мартобря 2024 ", "5 мартобря 2024"},
        {"5\u00a0марта\u00a02024", "05.03.2024"},  // the no-break space is white space
        {"\u0665.3.24", "05.03.2024"},                // a digit of another script is a digit
        {"5\u2003марта\u20032024", "05.03.2024"},
    };
    for (const Case& c : cases) EXPECT_EQ(normal_date(c.in), c.out) << c.in.toStdString();
}

TEST(FindDocTitle, KindNumberAndDate) {
    struct Case {
        QString text, title;
    };
    const Case cases[] = {
        {"Счет-фактура № 123 от 05.03.2024\nУниверсальный передаточный документ", "УПД № 123 от 05.03.2024"},
        {"Счет-фактура № 123 от 05.03.2024", "Счет-фактура № 123 от 05.03.2024"},
        {"СЧЕТ-ФАКТУРА № 123 от 5.3.24", "СЧЕТ-ФАКТУРА № 123 от 05.03.2024"},
        {"Счёт на оплату № А-17 от «5» марта 2024 г.", "Счёт на оплату № А-17 от 05.03.2024"},
        {"Накладная №12от 1.2.2024", "Накладная № 12 от 01.02.2024"},
        {"Счет, № 5 от 01.02.2024", "Счет № 5 от 01.02.2024"},
        {"Счет № 5, от 01.02.2024", ""},
        {"Товарная\nнакладная № 9 от 1.2.2024", "накладная № 9 от 01.02.2024"},
        {"Товарная накладная № 9 от 1.2.2024", "Товарная накладная № 9 от 01.02.2024"},
        {"ТОРГ-12 № 9 от 2024-02-01", "ТОРГ-12 № 9 от 01.02.2024"},
        {"Акт № 5 от 01.02.24", ""},
        {"Универсальный передаточный документ № 7 от 1.2.2024", "УПД № 7 от 01.02.2024"},
        {"Счет-фактура №\t\t7   от  1.2.2024", "Счет-фактура № 7 от 01.02.2024"},
        // УПД as a whole word, Cyrillic letters counting as word letters
        {"Счет-фактура № 1 от 01.02.2024 (УПД)", "УПД № 1 от 01.02.2024"},
        {"Счет-фактура № 1 от 01.02.2024 ПУПД", "Счет-фактура № 1 от 01.02.2024"},
        // a no-break space is white space between the parts; the date word's case is ignored
        {"Счет\u00a0№\u00a05 от «5» МАРТА 2024", "Счет № 5 от 05.03.2024"},
        // a waybill's own number box beside its title wins over the bill named as its reason
        {"Основание: Счет № 880 от 13.03.2024\nНомер документа Дата составления\nТОВАРНАЯ НАКЛАДНАЯ 1542 14.03.2024",
         "ТОВАРНАЯ НАКЛАДНАЯ № 1542 от 14.03.2024"},
        {"Основание Счет № 880 от 13.03.2024\nНомер\nдокумента\nДата\nсоставления\n15\n2024-04-03 00:00:00\n"
         "ТОВАРНАЯ НАКЛАДНАЯ",
         "ТОВАРНАЯ НАКЛАДНАЯ № 15 от 03.04.2024"},
        {"Номер документа Дата составления\n77 1.2.24", "Товарная накладная № 77 от 01.02.2024"},
        {"Товарная накладная имеет приложение\nНомер документа Дата составления\nТОВАРНАЯ НАКЛАДНАЯ 8 1.2.24",
         "ТОВАРНАЯ НАКЛАДНАЯ № 8 от 01.02.2024"},
        // «Основание» before the title on its line, or alone on the line above: another document
        {"Основание: Счет № 880 от 13.03.2024\nТоварная накладная № 15 от 14.03.2024",
         "Товарная накладная № 15 от 14.03.2024"},
        {"Основание:\nСчет № 880 от 13.03.2024\nНакладная № 15 от 14.03.2024", "Накладная № 15 от 14.03.2024"},
        // without a number of its own the document is not given the one of its reason
        {"ТОВАРНАЯ НАКЛАДНАЯ\nОснование: Счет № 880 от 13.03.2024", ""},
        // the number box's words broken in narrow cells
        {"Основание Счет № 590 от 18.04.2024\nНомер Дата\nдокумента составления\nТОВАРНАЯ НАКЛАДНАЯ 218 19.04.2024",
         "ТОВАРНАЯ НАКЛАДНАЯ № 218 от 19.04.2024"},
        // more kinds of documents
        {"Товарный чек № 58 от 12.04.2024", "Товарный чек № 58 от 12.04.2024"},
        {"Счёт-договор № 12 от 3.4.2024", "Счёт-договор № 12 от 03.04.2024"},
        {"Счет-оферта № 7/24 от 01.04.2024", "Счет-оферта № 7/24 от 01.04.2024"},
        {"Заказ покупателя № ЗК-115 от 2 апреля 2024", "Заказ покупателя № ЗК-115 от 02.04.2024"},
        // a web shop's order, and not a work order of the workshop's own
        {"Заказ № ZO-48213 от 14.05.2025", "Заказ № ZO-48213 от 14.05.2025"},
        {"Заказ-наряд № 12 от 14.05.2025", ""},
        {"Ваш заказ № 77 от 02.05.2025 собран\nСчет № 5 от 14.05.2025", "Счет № 5 от 14.05.2025"},
        // a title of any kind heading its line, a translation beside it; never another paper it names
        {"Проформа-инвойс № PI-0457 от 3.6.2025", "Проформа-инвойс № PI-0457 от 03.06.2025"},
        {"Поставщик: ООО «Вега»\nКОММЕРЧЕСКИЙ ИНВОЙС / COMMERCIAL INVOICE № CI-88 от / date 02.06.2025",
         "КОММЕРЧЕСКИЙ ИНВОЙС / COMMERCIAL INVOICE № CI-88 от 02.06.2025"},
        {"Договор купли-продажи № 14/25 от 09.01.2025", ""},
        {"Доверенность № 31 от 09.01.2025", ""},
        // the number and the date in fields named by the same word
        {"Номер счёта: 118-В\nПокупатель: ИП Орлов\nДата счёта: 02.06.2025", "Счёт № 118-В от 02.06.2025"},
        {"Номер счёта: 118-В\nДата оплаты: 02.06.2025", ""},
        // a Latin N for «№» before a number, and not before a word
        {"Накладная N 204 от 12.04.2024", "Накладная № 204 от 12.04.2024"},
        {"Счет на оплату N5 от 1.2.2024", "Счет на оплату № 5 от 01.02.2024"},
        {"Накладная Nord от 12.04.2024", ""},
        // a title in letter-spaced capitals, its words apart by a wider gap
        {"Н А К Л А Д Н А Я № 204 от 12.04.2024", "НАКЛАДНАЯ № 204 от 12.04.2024"},
        {"Т О В А Р Н А Я   Н А К Л А Д Н А Я  № 7 от 1.2.2024", "ТОВАРНАЯ НАКЛАДНАЯ № 7 от 01.02.2024"},
        {"С Ч Е Т  Н А  О П Л А Т У № 3 от 1.2.2024", "СЧЕТ НА ОПЛАТУ № 3 от 01.02.2024"},
        {"С Ч Е Т - Ф А К Т У Р А № 9 от 1.2.2024", "СЧЕТ-ФАКТУРА № 9 от 01.02.2024"},
        {"С Ч Е Т - Ф А К Т У Р А № 9 от 1.2.2024\nУ Н И В Е Р С А Л Ь Н Ы Й  П Е Р Е Д А Т О Ч Н Ы Й  Д О К У М Е Н Т",
         "УПД № 9 от 01.02.2024"},
        // a heading of the title and its number alone, when no title with a date stands anywhere
        {"НАКЛАДНАЯ № 204\nПоставщик: ООО «Вектор»", "НАКЛАДНАЯ № 204"},
        {"  Накладная N 204 ", "Накладная № 204"},
        {"Накладная № 204\nСчет № 880 от 13.03.2024", "Счет № 880 от 13.03.2024"},
        {"Основание: Счет № 880", ""},
        {"Просим оплатить счет № 5 до пятницы", ""},
        // the waybill's number box with the bill it was made for on the line of its number and date
        {"ТОВАРНАЯ НАКЛАДНАЯ\nНомер документа Дата составления\nОснование: Счет № 880 от 13.03.2024 1542 14.03.2024",
         "ТОВАРНАЯ НАКЛАДНАЯ № 1542 от 14.03.2024"},
        {"Основание Счет № 880 от 13.03.2024 Номер документа Дата составления\nОснование: счет № 880 13.03.2024\n"
         "ТОВАРНАЯ НАКЛАДНАЯ 1542 14.03.2024",
         "ТОВАРНАЯ НАКЛАДНАЯ № 1542 от 14.03.2024"},
    };
    for (const Case& c : cases) EXPECT_EQ(find_doc_title(c.text), c.title) << c.text.toStdString();
}

// Lines that name the document's reason or another paper it goes with are never its title; the
// document's own heading is, also with its number and date in cells beside it or under it.
TEST(FindDocTitle, NeverALineNamingAnotherDocument) {
    struct Case {
        QString text, title;
    };
    const Case cases[] = {
        // the reason on its line, with or without a colon, its own title nowhere: no title
        {"Основание Счет № 880 от 13.03.2024", ""},
        {"Основание: Заказ №5531 от 14.12.2026", ""},
        {"Основание:\nСчет № 880 от 13.03.2024", ""},
        {"Основание Счет № 880 от 13.03.2024\nОснование: Заказ № 17 от 12.03.2024", ""},
        // a contract, an order or a bill the document goes with
        {"По договору поставки № 12/24 от 10.01.2024", ""},
        {"По заказу № 4411 от 02.03.2024", ""},
        {"К счёту № 77 от 08.04.2024", ""},
        {"К платежно-расчетному документу № 15 от 01.03.2024", ""},
        {"Согласно счету № 77 от 08.04.2024", ""},
        // beside the document's own heading, whose number and date stand in cells of their own
        {"Основание Счет № 880 от 13.03.2024\nНомер доДата составления\nТОВАРНАЯ НАКЛАДНАЯ 89 14.03.2024",
         "ТОВАРНАЯ НАКЛАДНАЯ № 89 от 14.03.2024"},
        {"Основание Заказ №5531 от 14.12.2026\nТОВАРНАЯ НАКЛАДНАЯ № 5531 14.12.2026 Вид операции",
         "ТОВАРНАЯ НАКЛАДНАЯ № 5531 от 14.12.2026"},
        {"К счёту № 77 от 08.04.2024\nРасходная накладная № 12 от 09.04.2024", "Расходная накладная № 12 от 09.04.2024"},
        {"По договору № 3 от 01.01.2024\nСчет-фактура 41 02.02.2024\nУниверсальный передаточный документ",
         "УПД № 41 от 02.02.2024"},
        // a heading's cells: the number holds a digit and is no date; the reason's line is never one
        {"ТОВАРНАЯ НАКЛАДНАЯ 14.03.2024 15.03.2024", ""},
        {"Основание:\nСчет 880 13.03.2024", ""},
        {"Накладная на 2 листах 01.02.2024", ""},
        // a receipt's number over its date and time
        {"КАССОВЫЙ ЧЕК\nПРИХОД\nЧек № 45 Смена № 112\n15.12.2026 14:22 СНО: ОСН", "Чек № 45 от 15.12.2026"},
        {"Кассовый чек № 45 от 15.12.2026", "Кассовый чек № 45 от 15.12.2026"},
        {"чек № 45\n15.12.2026", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(find_doc_title(c.text), c.title) << c.text.toStdString();
}

TEST(FindDocTitle, FromTheSheetOrPageOfTheGoodsTableFirst) {
    DocContent c;
    c.tables = {{{"Направляем вам счёт № 77 от 08.04.2024"}}, {{"Расходная накладная № РН-0412 от 10.04.2024"}}};
    c.text = "Направляем вам счёт № 77 от 08.04.2024\nРасходная накладная № РН-0412 от 10.04.2024";
    c.table_info = {{{}, 0, 38}, {{}, 39, 44}};
    EXPECT_EQ(find_doc_title(c, 1), "Расходная накладная № РН-0412 от 10.04.2024");
    // the goods sheet without a title of its own, a reader that tells no parts, no goods table: the whole text
    EXPECT_EQ(find_doc_title(c, 0), "счёт № 77 от 08.04.2024");
    c.tables[1] = {{"Товары"}};
    c.text = "Направляем вам счёт № 77 от 08.04.2024\nТовары";
    c.table_info[1].text_size = 6;
    EXPECT_EQ(find_doc_title(c, 1), "счёт № 77 от 08.04.2024");
    c.table_info.clear();
    EXPECT_EQ(find_doc_title(c, 1), "счёт № 77 от 08.04.2024");
    EXPECT_EQ(find_doc_title(c, std::nullopt), "счёт № 77 от 08.04.2024");
    // a part past the text is read as far as the text goes
    c.table_info = {{{}, 0, 38}, {{}, 500, 44}};
    EXPECT_EQ(find_doc_title(c, 1), "счёт № 77 от 08.04.2024");
}

// A heading printed in capitals takes the letters of the title its file states where the two are
// the same words; nothing else about the title moves, and no other stated title changes it.
TEST(FindDocTitle, InTheLettersOfTheTitleTheFileStates) {
    struct Case {
        QString title, stated, expected;
    };
    const QString torg = QStringLiteral("ТОВАРНАЯ НАКЛАДНАЯ № 5531 от 14.12.2026");
    const QString bill = QStringLiteral("СЧЕТ № 7 от 01.02.2026");
    const Case cases[] = {
        {torg, "Товарная накладная № 5531", "Товарная накладная № 5531 от 14.12.2026"},
        {torg, "  Товарная\tнакладная  ", "Товарная накладная № 5531 от 14.12.2026"},
        {"ТОВАРНАЯНАКЛАДНАЯ № 5531 от 14.12.2026", "Товарная накладная", "Товарная накладная № 5531 от 14.12.2026"},
        // the number and date stay the page's
        {torg, "Товарная накладная № 17 от 01.01.2025 (копия)", "Товарная накладная № 5531 от 14.12.2026"},
        {bill, "Счет на оплату № 7", "Счет № 7 от 01.02.2026"},
        // other words, another word that starts alike, fewer words than the heading's
        {torg, "ТОРГ-12", torg},
        {torg, "(anonymous)", torg},
        {torg, "untitled", torg},
        {torg, "ООО «Ромашка»", torg},
        {"СЧЕТ НА ОПЛАТУ № 7 от 01.02.2026", "Бланк \"Счет на оплату\"", "СЧЕТ НА ОПЛАТУ № 7 от 01.02.2026"},
        {bill, "Счет-фактура № 7", bill},
        {bill, "Счета", bill},
        {"СЧЕТ НА ОПЛАТУ № 7 от 01.02.2026", "Счет на", "СЧЕТ НА ОПЛАТУ № 7 от 01.02.2026"},
        {torg, "", torg},
        // a heading in ordinary letters is the page's own writing
        {"Товарная накладная № 5531 от 14.12.2026", "ТОВАРНАЯ НАКЛАДНАЯ", "Товарная накладная № 5531 от 14.12.2026"},
        {"УПД № 12 от 01.02.2026", "Универсальный передаточный документ № 12", "УПД № 12 от 01.02.2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(in_stated_letters(c.title, c.stated), c.expected) << c.title.toStdString() << " / " << c.stated.toStdString();

    DocContent content;
    content.text = QStringLiteral("ООО «Ромашка»\nТОВАРНАЯ НАКЛАДНАЯ № 5531 от 14.12.2026");
    EXPECT_EQ(find_doc_title(content, std::nullopt), torg);
    content.stated_title = QStringLiteral("Товарная накладная № 5531");
    EXPECT_EQ(find_doc_title(content, std::nullopt), QStringLiteral("Товарная накладная № 5531 от 14.12.2026"));
}
