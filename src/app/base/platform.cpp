#include "app/base/platform.h"

#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#endif

namespace malvek {

QString type_full_name(const std::type_info& type) {
#if defined(__GNUG__)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    if (status == 0 && name) return QString::fromUtf8(name.get());
    return QString::fromUtf8(type.name());
#else
    // MSVC already gives a readable name, prefixed by its kind.
    QString name = QString::fromUtf8(type.name());
    for (const char* prefix : {"class ", "struct "}) {
        if (name.startsWith(QLatin1String(prefix))) return name.mid(int(qstrlen(prefix)));
    }
    return name;
#endif
}

QString type_short_name(const std::type_info& type) {
    QString full = type_full_name(type);
    // Template arguments may contain "::" too: look only before the first '<'.
    int end = full.indexOf(QLatin1Char('<'));
    int cut = full.lastIndexOf(QLatin1String("::"), end < 0 ? -1 : end - full.size() - 1);
    return cut < 0 ? full : full.mid(cut + 2);
}

}  // namespace malvek
