#include "app/store/crm.h"

#include "app/base/money.h"
#include "app/base/text.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace malvek {

namespace {

// Who a row of a list is: his stored id, or for one not stored yet his place in the list.
using Who = long long;

}  // namespace

std::vector<Master> CrmMixin::masters(bool include_inactive) const {
    Statement st = prepare(include_inactive
                               ? "SELECT id, name, pay_mode, pay_value, active FROM masters ORDER BY name, id"
                               : "SELECT id, name, pay_mode, pay_value, active FROM masters WHERE active = 1 "
                                 "ORDER BY name, id");
    std::vector<Master> out;
    while (st.step()) {
        Master m;
        m.id = st.int64(0);
        m.name = st.text(1);
        m.pay_mode = st.text(2);
        m.pay_value = as_decimal(st.text(3));
        m.active = st.int64(4) != 0;
        out.push_back(std::move(m));
    }
    return out;
}

QStringList CrmMixin::master_names() const {
    QStringList out;
    for (const Master& m : masters()) out.append(m.name);
    return out;
}

std::map<QString, Master> CrmMixin::master_by_name() const {
    std::map<QString, Master> out;
    for (Master& m : masters(true)) out[m.name] = std::move(m);
    return out;
}

std::map<QString, Master> CrmMixin::master_by_any_name() const {
    std::unordered_map<long long, Master> by_id;
    std::map<QString, Master> out;
    for (Master& m : masters(true)) {
        out[m.name] = m;
        by_id.emplace(*m.id, std::move(m));
    }
    // The work done under a former name was its mechanic's: his rule pays it, whoever bears it now.
    std::map<QString, const Master*> former;
    {
        Statement st = prepare("SELECT master_id, name FROM master_former_names");
        while (st.step()) {
            const auto m = by_id.find(st.int64(0));
            if (m == by_id.end()) continue;
            const Master*& holder = former[st.text(1)];
            if (!holder || *holder->id < *m->second.id) holder = &m->second;
        }
    }
    for (const auto& [name, m] : former) out[name] = *m;
    return out;
}

std::optional<CrmMixin::NameClash> CrmMixin::master_name_clash(const std::vector<Master>& list) const {
    std::unordered_map<long long, QString> stored;
    {
        Statement st = prepare("SELECT id, name FROM masters");
        while (st.step()) stored.emplace(st.int64(0), st.text(1));
    }
    std::unordered_map<long long, QStringList> former;
    {
        Statement st = prepare("SELECT master_id, name FROM master_former_names");
        while (st.step()) former[st.int64(0)] << st.text(1);
    }
    struct Row {
        size_t at;
        Who who;
        QString name;
        bool active;
        bool named;  // new to the table, or renamed by the list
    };
    std::vector<Row> rows;
    std::unordered_map<Who, QString> listed;  // the name each stored mechanic of the list will bear
    for (size_t i = 0; i < list.size(); ++i) {
        const Master& m = list[i];
        const QString name = trim(m.name);
        if (name.isEmpty()) continue;
        const auto it = m.id && *m.id != 0 ? stored.find(*m.id) : stored.end();
        const bool known = it != stored.end();
        const Who who = known ? it->first : -Who(i) - 1;
        rows.push_back({i, who, name, m.active, !known || it->second != name});
        if (known) listed[who] = name;
    }
    // The names each mechanic will have borne once the list is stored: his former ones, and the one
    // the list renames him from; a name he takes back is his present one again.
    std::unordered_map<QString, std::vector<Who>> borne;
    for (const auto& [id, name] : stored) {
        QStringList names = former[id];
        if (const auto now = listed.find(id); now != listed.end()) {
            if (now->second != name) names << name;
            names.removeAll(now->second);
        }
        names.removeDuplicates();
        for (const QString& old : names) borne[old].push_back(id);
    }
    const auto holder_name = [&](Who who) {
        const auto now = listed.find(who);
        return now != listed.end() ? now->second : stored.at(who);
    };
    // From the bottom up: of two rows of one name the later is the one to change, most often a new one.
    for (auto w = rows.rbegin(); w != rows.rend(); ++w) {
        if (w->active)
            for (const Row& other : rows)
                if (other.who != w->who && other.active && other.name == w->name)
                    return NameClash{w->at, QStringLiteral("Двух работающих мастеров зовут «%1». Дайте одному из "
                                                           "них другое имя или снимите у него галочку «Работает».")
                                                .arg(w->name)};
        // One who keeps the name he has while another bore it before (an earlier version let that be)
        // and does not go back to work is left as he is: the reports pay that work by the one who bore it.
        if (!w->active && !w->named) continue;
        for (const Who other : borne[w->name]) {
            if (other == w->who) continue;
            return NameClash{w->at, QStringLiteral("Имя «%1» прежде носил мастер «%2»: его прежние наряды под этим "
                                                   "именем оплачиваются по его ставке. Дайте мастеру другое имя.")
                                        .arg(w->name, holder_name(other))};
        }
    }
    return std::nullopt;
}

void CrmMixin::replace_masters(std::vector<Master>& list) {
    if (const auto clash = master_name_clash(list)) throw UserError(clash->text);
    std::vector<size_t> inserted;
    try {
        WriteScope scope(db);
        std::set<long long> kept;
        for (size_t i = 0; i < list.size(); ++i) {
            Master& m = list[i];
            const QString name = trim(m.name);
            if (name.isEmpty()) continue;
            const QString value = as_decimal(m.pay_value).to_string();
            const int active = m.active ? 1 : 0;
            if (m.id && *m.id != 0) {
                const QString was = [&] {
                    Statement st = prepare("SELECT name FROM masters WHERE id = ?");
                    st.bind_all(*m.id);
                    return st.step() ? st.text(0) : QString();
                }();
                if (!was.isNull() && was != name) {
                    // His closed work keeps the name it was done under: its pay still follows him.
                    exec("INSERT OR IGNORE INTO master_former_names (master_id, name) VALUES (?, ?)", *m.id, was);
                    exec("DELETE FROM master_former_names WHERE master_id = ? AND name = ?", *m.id, name);
                }
                exec_changing(QStringLiteral("Мастер «%1» не найден в базе: изменения мастеров не записаны.").arg(name),
                              "UPDATE masters SET name=?, pay_mode=?, pay_value=?, active=? WHERE id=?", name,
                              m.pay_mode, value, active, *m.id);
            } else {
                exec("INSERT INTO masters (name, pay_mode, pay_value, active) VALUES (?, ?, ?, ?)", name, m.pay_mode,
                     value, active);
                m.id = last_insert_id();
                inserted.push_back(i);
            }
            kept.insert(*m.id);
        }
        std::vector<long long> ids;
        {
            Statement st = prepare("SELECT id FROM masters");
            while (st.step()) ids.push_back(st.int64(0));
        }
        for (long long id : ids) {
            if (!kept.count(id)) exec("UPDATE masters SET active = 0 WHERE id = ?", id);
        }
        scope.commit();
    } catch (...) {
        // The inserts were undone: their ids name no row any more.
        for (size_t i : inserted) list[i].id.reset();
        throw;
    }
}

}  // namespace malvek
