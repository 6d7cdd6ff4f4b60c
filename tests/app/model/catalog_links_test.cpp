/*
 * Checks the table that links a catalogue work to the further works and parts it calls for, and
 * the related_for lookup over it. The first two tests walk RELATED as a whole, checking its size
 * and its consistency with the catalogue. The later ones compare complete lists for chosen works,
 * and the brake fluid quantities across the table. An entry is either of kind W, whose name must
 * be a catalogue work, or of kind P, which carries a unit and must not share a name with a work.
 */
#include <gtest/gtest.h>

#include "app/model/catalog_data.h"
#include "app/model/catalog_links.h"

#include <map>
#include <set>

using namespace malvek;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
// Works carry no unit, so the field stays empty; the quantity defaults to "1", the usual case in
// the lists below.
RelatedEntry w(const char* name, const char* qty = "1") { return {W, u(name), u(qty), QString()}; }
RelatedEntry p(const char* name, const char* qty, const char* unit) { return {P, u(name), u(qty), u(unit)}; }
}  // namespace

TEST(RelatedWorks, Sizes) {
    EXPECT_EQ(RELATED.size(), 105u);
    std::size_t entries = 0;
    for (const auto& [key, list] : RELATED) {
        entries += list.size();
        EXPECT_GE(list.size(), 1u);
        // The head gasket list further down reaches this upper bound, with three works and five
        // parts.
        EXPECT_LE(list.size(), 8u);
    }
    EXPECT_EQ(entries, 228u);
}

TEST(RelatedWorks, EveryWorkIsACatalogueWorkAndNoListRepeats) {
    std::set<QString> names;
    for (const CatalogRow& r : catalog()) names.insert(r.name);
    std::map<QString, QString> part_units;
    std::map<QString, std::set<QString>> part_qty, work_qty;
    for (const auto& [key, list] : RELATED) {
        EXPECT_TRUE(names.count(key)) << key.toStdString();
        std::set<std::pair<QString, QString>> seen;
        for (const RelatedEntry& e : list) {
            // Quantity is not part of the key, so the same part listed twice with different
            // amounts still fails.
            EXPECT_TRUE(seen.insert({e.kind, e.name}).second) << key.toStdString() << " / " << e.name.toStdString();
            // A work must not list itself as related.
            EXPECT_NE(e.name, key);
            if (e.kind == W) {
                EXPECT_TRUE(names.count(e.name)) << e.name.toStdString();
                EXPECT_TRUE(e.unit.isEmpty());
                work_qty[e.name].insert(e.qty);
            } else {
                ASSERT_EQ(e.kind, P);
                EXPECT_FALSE(names.count(e.name)) << e.name.toStdString();
                EXPECT_TRUE(e.unit == u("л") || e.unit == u("шт") || e.unit == u("компл"));
                // emplace keeps the unit seen first and leaves it alone afterwards, so each later
                // use of the part is compared with that first unit. A part given in "л" in one
                // list and "шт" in another would fail.
                auto [it, fresh] = part_units.emplace(e.name, e.unit);
                EXPECT_EQ(it->second, e.unit) << e.name.toStdString();
                part_qty[e.name].insert(e.qty);
            }
        }
    }
    EXPECT_EQ(part_units.size(), 39u);
    EXPECT_EQ(work_qty.size(), 26u);
    // These sets hold the distinct quantities found across the lists, so a new amount for one of
    // these names fails even if its entry is otherwise valid.
    EXPECT_EQ(part_qty[u("Антифриз")], (std::set<QString>{"1", "2", "3", "6"}));
    EXPECT_EQ(part_qty[u("Масло ATF")], (std::set<QString>{"4", "10"}));
    EXPECT_EQ(part_qty[u("Тормозная жидкость DOT-4")], (std::set<QString>{"0.5", "1"}));
    EXPECT_EQ(work_qty[u("Балансировка колеса (1 шт.)")], (std::set<QString>{"4"}));
    // These works appear both as keys and as entries in other lists, so following an entry can
    // lead to a further list.
    for (const char* chained : {"Замена ремня ГРМ", "Замена масла ДВС и масляного фильтра", "Замена воздушного фильтра"}) {
        EXPECT_TRUE(RELATED.count(u(chained))) << chained;
        EXPECT_TRUE(work_qty.count(u(chained))) << chained;
    }
}

TEST(RelatedWorks, LookupIsExact) {
    // Vector equality makes the order of entries part of the expectation, along with kind, name,
    // quantity and unit.
    const std::vector<RelatedEntry> oil = {w("Замена масла ДВС и масляного фильтра"), p("Масло моторное", "4.5", "л"),
                                           p("Фильтр масляный", "1", "шт")};
    EXPECT_EQ(related_for(u("Замена масляного насоса")), oil);
    EXPECT_EQ(related_for(u("Замена маслозаборника")), oil);
    // A catalogue work without links gives an empty list rather than an error.
    EXPECT_TRUE(related_for(u("Компьютерная диагностика")).empty());
    // The key must match in letter case and spacing: a lower-case first letter or one trailing
    // space finds nothing.
    EXPECT_TRUE(related_for(u("замена масляного насоса")).empty());
    EXPECT_TRUE(related_for(u("Замена масляного насоса ")).empty());

    const std::vector<RelatedEntry> head_gasket = {
        w("Слив и заливка охлаждающей жидкости"), w("Прокачка системы охлаждения (удаление воздуха)"),
        w("Замена масла ДВС и масляного фильтра"), p("Масло моторное", "4.5", "л"), p("Фильтр масляный", "1", "шт"),
        p("Прокладка ГБЦ", "1", "шт"), p("Болты ГБЦ (комплект)", "1", "компл"), p("Антифриз", "6", "л")};
    EXPECT_EQ(related_for(u("Замена прокладки ГБЦ")), head_gasket);
    EXPECT_EQ(related_for(u("Замена рулевой рейки")),
              (std::vector<RelatedEntry>{w("Регулировка развал-схождения"), w("Прокачка системы ГУР"),
                                         p("Жидкость ГУР", "1", "л")}));
    // One set of four wheels brings in the per-wheel balancing work with quantity 4.
    EXPECT_EQ(related_for(u("Шиномонтаж комплекта, R13–R16 (4 колеса)")),
              (std::vector<RelatedEntry>{w("Балансировка колеса (1 шт.)", "4")}));
}

TEST(RelatedWorks, BrakeFluidQuantities) {
    std::map<QString, QString> dot4;
    for (const auto& [key, list] : RELATED)
        for (const RelatedEntry& e : list)
            if (e.name == u("Тормозная жидкость DOT-4")) dot4[key] = e.qty;
    // Seven works take 0.5 and four take 1. Comparing whole maps means that a further work using
    // this fluid must be added here too.
    const std::map<QString, QString> expected = {
        {u("Замена тормозного суппорта (1 шт.)"), "0.5"},
        {u("Ремонт снятого тормозного суппорта (1 шт.)"), "0.5"},
        {u("Замена заднего тормозного цилиндра (1 шт.)"), "0.5"},
        {u("Замена тормозного шланга (1 шт.)"), "0.5"},
        {u("Замена тормозной трубки (1 шт.)"), "0.5"},
        {u("Замена главного цилиндра сцепления"), "0.5"},
        {u("Замена рабочего цилиндра сцепления"), "0.5"},
        {u("Замена главного тормозного цилиндра"), "1"},
        {u("Замена блока ABS"), "1"},
        {u("Замена тормозной жидкости с прокачкой"), "1"},
        {u("ТО-2: масло, фильтры, свечи, тормозная жидкость, осмотр"), "1"},
    };
    EXPECT_EQ(dot4, expected);
}
