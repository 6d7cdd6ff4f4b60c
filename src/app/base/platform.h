#pragma once

#include <QString>

#include <typeinfo>

namespace malvek {

// The readable, namespace-qualified name of a C++ type ("malvek::UserError").
QString type_full_name(const std::type_info& type);

// The name without its namespaces ("UserError").
QString type_short_name(const std::type_info& type);

}  // namespace malvek
