/*
 * Holds a table of short Russian wordings, each with a question put to the recogniser's vocabulary
 * and the answer expected. A single function turns every question into a call of the matching
 * classifier or word pattern and gives the result back as text, so enums, optionals and booleans
 * can share one table. The test walks the table and compares the texts. A new kind of question
 * needs a branch in that function as well as its rows.
 */
#include <gtest/gtest.h>

#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"

using namespace malvek;

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new TotalKind here; the return after it serves values outside the enumerators.
QString kind_name(TotalKind k) {
    switch (k) {
    case TotalKind::gross: return QStringLiteral("gross");
    case TotalKind::net: return QStringLiteral("net");
    case TotalKind::plain: return QStringLiteral("plain");
    case TotalKind::vat: return QStringLiteral("vat");
    }
    return {};
}

QString yes_no(bool v) { return v ? QStringLiteral("yes") : QStringLiteral("no"); }

// The answer a question of the vocabulary gives for a wording, as text.
QString answer(const QString& question, const QString& text) {
    // Only the two questions about totals use this prepared form. The others pass the text as
    // typed, lowercased or split into header words, so a new branch must choose the form its
    // function or pattern is to be tested with.
    const QString low = vat_named_short(lowered(text));
    if (question == u"total kind") return kind_name(total_kind(low));
    if (question == u"total row") return yes_no(names_total_row(low));
    if (question == u"role") {
        // No role is an answer in its own right: «Срок поставки» expects "none", so an empty
        // optional becomes a word that the table can state.
        const auto r = column_role(header_words(text));
        return r ? role_name(*r) : QStringLiteral("none");
    }
    if (question == u"vat in prices") {
        // Three answers are possible, and the condition tests whether there is a value, not what
        // it is: «Цена без НДС» holds false and gives "no", while a bare «Итого: 1 220,00» holds
        // nothing and gives "unsaid".
        const auto v = vat_in_prices_by_words(text);
        return v ? yes_no(*v) : QStringLiteral("unsaid");
    }
    if (question == u"vat rate") {
        // The rate may come from sums alone: a total of 1 220,00 with 220,00 of VAT in it leaves 1
        // 000,00 net, and 220 / 1000 is the expected 22.
        const auto r = vat_rate_by_words(text);
        return r ? r->to_string() : QStringLiteral("none");
    }
    if (question == u"vat none") return yes_no(vat_stated_as_none(text));
    if (question == u"unit") return yes_no(found(words::UNIT_CELL, text));
    if (question == u"correction") return yes_no(found(words::CORRECTION_TITLE, lowered(text)));
    if (question == u"deposit") return yes_no(found(words::DEPOSIT_WORDS, lowered(text)));
    if (question == u"carried") return yes_no(found(words::CARRIED, lowered(text)));
    if (question == u"charge") return yes_no(found(words::CHARGE_NAME, lowered(text)));
    if (question == u"buyer") return yes_no(found(words::BUYER_WORD, text));
    if (question == u"seller") return yes_no(found(words::SELLER_NEAR, text));
    if (question == u"another document") return yes_no(found(words::NAMES_ANOTHER, text));
    // Reached when a table row misspells its question. ADD_FAILURE does not stop the test, so the
    // remaining rows still run, and the message names the unknown question.
    ADD_FAILURE() << "no question " << question.toStdString();
    return {};
}

}  // namespace

// Many rows stand beside a near miss with another answer: «Тара возвратная» is a deposit and
// «Пружина возвратная» is not, «Код товара» is a code and «Код вида товара» has no role. When a
// pattern is widened or narrowed, the neighbour shows whether it now catches too much or too
// little.
TEST(Vocabulary, WhatEachWordingIs) {
    struct Case {
        const char* text;
        const char* question;
        const char* answer;
    };
    const Case cases[] = {
        // a total's figure: VAT first, for «Всего к оплате, в т.ч. НДС» is the VAT's line
        {"В том числе НДС", "total kind", "vat"},
        {"Всего к оплате, в т.ч. НДС", "total kind", "vat"},
        {"Кроме того НДС 22 %", "total kind", "vat"},
        {"НДС сверху", "total kind", "vat"},
        {"Итого налог на добавленную стоимость", "total kind", "vat"},
        {"Итого без НДС", "total kind", "net"},
        {"Всего к оплате", "total kind", "gross"},
        {"Итого с учетом НДС", "total kind", "gross"},
        {"Итого", "total kind", "plain"},
        {"В том числе НДС", "total row", "yes"},
        {"Сумма налога", "total row", "yes"},
        {"Фильтр масляный", "total row", "no"},
        // the VAT the prices carry, by the words alone
        {"Цена без НДС", "vat in prices", "no"},
        {"Цена без НДС. Сумма НДС: 120,00", "vat in prices", "unsaid"},  // a VAT stated: no «без НДС» of the prices
        {"Итого: 1 220,00\nВ т.ч. НДС: 220,00", "vat in prices", "yes"},
        {"Включая НДС", "vat in prices", "yes"},
        {"Итого: 1 220,00", "vat in prices", "unsaid"},
        {"Итого: 1 220,00\nВ том числе НДС: 220,00", "vat rate", "22"},
        {"В т.ч. НДС (10%): 100,00", "vat rate", "10"},
        {"Итого: 1 000,00", "vat rate", "none"},
        {"В том числе НДС: Без НДС", "vat none", "yes"},
        {"Сумма НДС: —", "vat none", "yes"},
        {"В том числе НДС: 220,00", "vat none", "no"},
        // columns by their headers
        {"Артикул", "role", "article"},
        {"Код товара", "role", "code"},
        {"Код вида товара", "role", "none"},
        {"Страна происхождения", "role", "none"},
        {"Количество (объем)", "role", "qty"},
        {"Цена с НДС", "role", "price_gross"},
        {"Ставка НДС", "role", "vat_rate"},
        {"Срок поставки", "role", "none"},
        {"в т.ч. НДС", "role", "vat_sum"},
        {"Сумма без учета НДС", "role", "sum_net"},
        {"Всего с НДС", "role", "sum_gross"},
        {"Ед. изм.", "role", "unit"},
        {"Единица измерения код", "role", "none"},
        {"Производитель", "role", "brand"},
        {"Наименование товара", "role", "name"},
        {"№ п/п", "role", "num"},
        {"№ / No.", "role", "num"},
        // units in a cell of their own
        {"шт.", "unit", "yes"},
        {"пог. м", "unit", "yes"},
        {"усл", "unit", "yes"},
        {"штуцер", "unit", "no"},
        // a document's kind
        {"Корректировочный счет-фактура № 12", "correction", "yes"},
        {"УКД № 5 от 01.02.2024", "correction", "yes"},
        {"Счет-фактура № 12", "correction", "no"},
        // rows that are no goods of the delivery
        {"Залог за возвратную тару", "deposit", "yes"},
        {"Тара возвратная", "deposit", "yes"},
        {"Пружина возвратная", "deposit", "no"},
        {"Перенос с предыдущей страницы", "carried", "yes"},
        {"Итого по странице", "carried", "yes"},
        {"Переносной фонарь", "carried", "no"},
        {"Организация доставки груза", "charge", "yes"},
        {"Услуги погрузки", "charge", "yes"},
        {"Фильтр воздушный", "charge", "no"},
        // parties and titles
        {"Грузополучатель:", "buyer", "yes"},
        {"Поставщик:", "seller", "yes"},
        {"Экземпляр поставщика", "seller", "no"},
        {"Основание: Счет № 880 от 13.03.2024", "another document", "yes"},
        {"По договору № 12", "another document", "yes"},
        {"Товарная накладная № 89 от 14.03.2024", "another document", "no"},
    };
    for (const Case& c : cases) {
        // Several rows share a wording, such as «В том числе НДС» under total kind and total row,
        // so a failure has to show the question along with the text.
        SCOPED_TRACE(std::string(c.question) + ": " + c.text);
        // EXPECT rather than ASSERT, so one wrong wording does not hide the others.
        EXPECT_EQ(answer(QString::fromUtf8(c.question), QString::fromUtf8(c.text)), QString::fromUtf8(c.answer));
    }
}
