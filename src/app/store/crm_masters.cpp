#include "app/store/crm.h"

#include "app/base/money.h"
#include "app/base/text.h"

#include <set>

namespace malvek {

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
        m.pay_value = D(st.text(3));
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

void CrmMixin::replace_masters(std::vector<Master>& list) {
    std::vector<size_t> inserted;
    try {
        WriteScope scope(db);
        std::set<long long> kept;
        for (size_t i = 0; i < list.size(); ++i) {
            Master& m = list[i];
            const QString name = trim(m.name);
            if (name.isEmpty()) continue;
            const QString value = D(m.pay_value).to_string();
            const int active = m.active ? 1 : 0;
            if (m.id && *m.id != 0) {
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
