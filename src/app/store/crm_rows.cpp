/*
 * Reads rows into records by column name, so a SELECT * serves whatever its column order.
 */
#include "app/store/crm_rows.h"

#include "app/model/models.h"
#include "app/store/storage.h"

namespace malvek::crm_rows {

ClientRecord read_client(const Statement& st) {
    ClientRecord c;
    c.id = st.int64("id");
    c.name = st.text("name");
    c.phone = st.text("phone");
    c.phone_norm = st.text("phone_norm");
    c.note = st.text("note");
    return c;
}

CarRecord read_car(const Statement& st) {
    CarRecord c;
    c.id = st.int64("id");
    c.client_id = st.opt_int64("client_id");
    c.plate = st.text("plate");
    c.plate_norm = st.text("plate_norm");
    c.model = st.text("model");
    c.mileage = st.text("mileage");
    c.note = st.text("note");
    return c;
}

Order load_order(Statement& data, long long id) {
    // SQLite binds no new values to a stepped statement, and the throw below leaves it stepped.
    data.reset();
    data.bind_all(id);
    if (!data.step()) throw Error(QStringLiteral("Заказ-наряд %1 не найден").arg(id));
    const QString text = data.text(0);
    // With the text already taken, the reset ends the read before _stored_order runs, even if that
    // throws.
    data.reset();
    return _stored_order(text, id);
}

}  // namespace malvek::crm_rows
