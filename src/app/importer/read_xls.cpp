/*
 * Throws Error for any path, never opening the file or returning content.
 */
#include "app/importer/readers.h"

#include "app/base/errors.h"

namespace malvek {

DocContent _read_xls(const QString&) { throw Error(QStringLiteral("чтение этого формата ещё не готово")); }

}  // namespace malvek
