#include "app/crm.h"

namespace malvek {

void CrmMixin::_init_crm() {}

}  // namespace malvek
