#pragma once

#include <QString>

#include <map>
#include <vector>

namespace malvek {

// Kinds of a related entry.
inline const QString W = QStringLiteral("work");
inline const QString P = QStringLiteral("part");

// A line that usually goes with a catalogue work: another work (kind W, no unit) or a part
// (kind P, with its unit). qty is decimal text ("1", "0.5", "4.5").
struct RelatedEntry {
    QString kind;
    QString name;
    QString qty;
    QString unit;

    friend bool operator==(const RelatedEntry&, const RelatedEntry&) = default;
};

// Work name (exact catalogue name) -> the lines offered with it, in offer order.
const std::map<QString, std::vector<RelatedEntry>>& related_table();
inline const std::map<QString, std::vector<RelatedEntry>>& RELATED = related_table();

// The lines offered with exactly this work name; empty for any other text.
std::vector<RelatedEntry> related_for(const QString& work_name);

}  // namespace malvek
