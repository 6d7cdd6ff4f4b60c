#pragma once

// Header rows of the common supplier forms, as the readers give them (a merged cell's text in its
// first column only), for the importer's tests.

#include "app/importer/read/readers.h"

namespace forms {

inline malvek::Row row(std::initializer_list<QString> cells) { return malvek::Row(cells); }

// The universal transfer document: two header rows and the row of column numbers.
inline malvek::Table upd_header() {
    return {
        row({"№ п/п", "Код товара/ работ, услуг",
             "Наименование товара (описание выполненных работ, оказанных услуг), имущественного права",
             "Код вида товара", "Единица измерения", "", "Количество (объем)", "Цена (тариф) за единицу измерения",
             "Стоимость товаров (работ, услуг), имущественных прав без налога - всего", "В том числе сумма акциза",
             "Налоговая ставка", "Сумма налога, предъявляемая покупателю",
             "Стоимость товаров (работ, услуг), имущественных прав с налогом - всего", "Страна происхождения товара",
             ""}),
        row({"", "", "", "", "код", "условное обозначение (национальное)", "", "", "", "", "", "", "", "цифровой код",
             "краткое наименование"}),
        row({"А", "1", "1а", "1б", "2", "2а", "3", "4", "5", "6", "7", "8", "9", "10", "10а"}),
    };
}

// A goods row of that form as accounting programs print it: no goods code, dashes where nothing applies.
inline malvek::Row upd_goods_row(const QString& name) {
    return row({"1", "", name, "--", "796", "шт", "2", "450,00", "900,00", "без акциза", "20%", "180,00", "1080,00",
                "--", "--"});
}

// The consignment note ТОРГ-12: two header rows and the row of column numbers.
inline malvek::Table torg12_header() {
    return {
        row({"Номер по порядку", "Товар", "", "Единица измерения", "", "Вид упаковки", "Количество", "",
             "Масса брутто", "Количество (масса нетто)", "Цена, руб. коп.", "Сумма без учета НДС, руб. коп.", "НДС",
             "", "Сумма с учетом НДС, руб. коп."}),
        row({"", "наименование, характеристика, сорт, артикул товара", "код", "наименование", "код по ОКЕИ", "",
             "в одном месте", "мест, штук", "", "", "", "", "ставка, %", "сумма, руб. коп.", ""}),
        row({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}),
    };
}

}  // namespace forms
