#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace malvek {

// Version of the shipped works catalogue; the store compares it with the one it last applied.
inline constexpr int CATALOG_VERSION = 3;

// One work of the shipped catalogue. Hours are decimal text ("0.5", "2", "0.15").
struct CatalogRow {
    QString group;
    QString name;
    QString hours;
};

// The shipped catalogue in its fixed order (built once on first use): the first catalogue's works,
// then the works added later, so a group's rows do not all stand together.
const std::vector<CatalogRow>& catalog();
inline const std::vector<CatalogRow>& CATALOG = catalog();  // the same list; for use after start-up

// Works that stood in another group in catalogue version 1: work name -> old group, in order.
const std::vector<std::pair<QString, QString>>& moved_from_v1();
inline const std::vector<std::pair<QString, QString>>& MOVED_FROM_V1 = moved_from_v1();

}  // namespace malvek
