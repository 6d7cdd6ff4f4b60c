#pragma once

#include "app/storage_base.h"

namespace malvek {

// Clients, cars and mechanics kept in the store.
class CrmMixin : public virtual StorageBase {
public:
    // The clients' steps of opening the store; runs inside the opening, commits nothing.
    void _init_crm();

protected:
    CrmMixin() = default;
};

}  // namespace malvek
