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
    Statement st = prepare("SELECT master_id, name FROM master_former_names");
    while (st.step()) {
        const auto m = by_id.find(st.int64(0));
        if (m == by_id.end()) continue;
        const auto [at, fresh] = out.try_emplace(st.text(1), m->second);
        if (!fresh && *at->second.id < *m->second.id) at->second = m->second;
    }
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
    // The names the working mechanics would bear and have borne once the list is stored.
    struct Bearer {
        Who who;
        bool now;
    };
    std::unordered_map<QString, std::vector<Bearer>> bearers;
    std::vector<std::pair<size_t, Who>> working;  // row, who
    for (size_t i = 0; i < list.size(); ++i) {
        const Master& m = list[i];
        const QString name = trim(m.name);
        if (name.isEmpty() || !m.active) continue;
        const auto it = m.id && *m.id != 0 ? stored.find(*m.id) : stored.end();
        const Who who = it != stored.end() ? it->first : -Who(i) - 1;
        working.emplace_back(i, who);
        bearers[name].push_back({who, true});
        if (it == stored.end()) continue;
        QStringList before = former[who];
        before << it->second;
        before.removeDuplicates();
        for (const QString& old : before)
            if (old != name) bearers[old].push_back({who, false});
    }
    // From the bottom up: of two rows of one name the later is the one to change, most often a new one.
    for (auto w = working.rbegin(); w != working.rend(); ++w) {
        const QString name = trim(list[w->first].name);
        for (const Bearer& other : bearers[name]) {
            if (other.who == w->second) continue;
            if (other.now)
                return NameClash{w->first, QStringLiteral("Двух работающих мастеров зовут «%1». Дайте одному из них "
                                                          "другое имя или снимите у него галочку «Работает».")
                                               .arg(name)};
            const auto holder = std::find_if(working.begin(), working.end(),
                                             [&](const auto& x) { return x.second == other.who; });
            return NameClash{w->first,
                             QStringLiteral("Имя «%1» прежде носил мастер «%2»: его прежние наряды под этим именем "
                                            "оплачиваются по его ставке. Дайте мастеру другое имя.")
                                 .arg(name, trim(list[holder->first].name))};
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
