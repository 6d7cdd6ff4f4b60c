#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace malvek {

class Storage;
struct CatalogEntry;

// The version of the demo content; a demo database of another version is rebuilt.
inline constexpr int DEMO_VERSION = 4;

// Whether the demo database holds the content of DEMO_VERSION (its service row _demo_v).
bool demo_is_current(const Storage& st);
// Marks a filled demo database as set up and as holding DEMO_VERSION's content.
void mark_demo_current(Storage& st);

// Fills a new, empty demo database through the store's ordinary operations; every date is
// counted from `today`.
void fill_demo(Storage& st, const QDate& today = QDate::currentDate());

// The generated history: n clients with one or two cars and their closed visits.
void fill_demo_clients(Storage& st, const QDate& today, const QStringList& masters, int n = 40);

// A small seeded generator written out by hand, so that the demo is the same on every
// platform and standard library.
class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed);
    std::uint64_t next();
    double real();              // uniform in [0, 1)
    int integer(int lo, int hi);  // lo..hi, both included
    template <class T>
    const T& choice(const std::vector<T>& pool) {
        return pool[static_cast<std::size_t>(integer(0, static_cast<int>(pool.size()) - 1))];
    }

private:
    std::uint64_t state_;
};

// The catalogue row of that exact name, else a row of that name with 1 norm hour.
CatalogEntry _find_work(const std::vector<CatalogEntry>& catalog, const QString& name);

// A number plate: letter, three digits, two letters, a blank and a region code.
QString _plate(DemoRandom& rnd);

}  // namespace malvek
