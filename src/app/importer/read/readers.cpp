/*
 * Holds what surrounds the reading of a document: choosing its kind by file name, raising refusals
 * and turning cell values into text. A refusal is an ImportRefusal carrying the user's sentence,
 * with the technical detail nested in it as an Error; refuse builds that chain and refusal_detail
 * flattens it again. read_document itself parses nothing: it checks the name and leaves the
 * reading to a child process.
 */
#include "app/importer/read/readers.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <exception>
#include <map>

#include "app/base/text.h"
#include "app/importer/read/reader_child.h"
#include "app/importer/records.h"

namespace malvek {

namespace {

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Microseconds show only when there are some, always as six digits so the fraction keeps its
// value: 1500 gives "09:05:00.001500", 0 gives "09:05:00".
QString clock_text(int h, int m, int s, int us) {
    QString t = two(h) + u':' + two(m) + u':' + two(s);
    if (us != 0) t += QStringLiteral(".%1").arg(us, 6, 10, QLatin1Char('0'));
    return t;
}

QString date_text(const QDate& d) {
    return QStringLiteral("%1-%2-%3").arg(d.year(), 4, 10, QLatin1Char('0')).arg(two(d.month()), two(d.day()));
}

// A workbook's number as office programs show it, to the fifteen significant digits they keep: a
// computed sum's binary noise (3.9999999999999996, 2870.4999999999995) is not part of the number.
double as_shown(double x) {
    // Whole numbers skip the rounding, so one of more than fifteen digits keeps them all.
    if (!std::isfinite(x) || x == std::floor(x)) return x;
    char buf[40];
    // One digit before the point and 14 after make the fifteen: 3.9999999999999996 is written as
    // 4.00000000000000e+00 and read back as 4. The longest such text has 22 characters, so the
    // buffer suffices.
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    double shown = x;
    std::from_chars(buf, r.ptr, shown);
    return shown;
}

// Whole values lose their fraction part: 4.0 gives "4". Rounding comes first, so a sum that misses
// 4 by binary noise gives "4" too.
QString float_cell(double v) {
    const double x = as_shown(v);
    if (std::isfinite(x) && x == std::floor(x)) {
        // The bound lies just under the largest long long, about 9.22e18; casting a double beyond
        // that range is undefined.
        if (std::fabs(x) < 9.2e18) return QString::number(static_cast<long long>(x));
        return QString::number(x, 'f', 0);  // the whole number the double holds, digit for digit
    }
    return float_text(x);
}

// Lower-cased text from the name's last dot on; empty when that dot is the first or last character.
QString suffix_of(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) return {};
    return name.mid(dot).toLower();
}

}  // namespace

// Goes by the name alone and never opens the file. Throws an ImportRefusal for a suffix it does
// not know.
DocKind doc_kind(const QString& path) {
    static const std::map<QString, DocKind> kinds = {
        {QStringLiteral(".pdf"), DocKind::Pdf},   {QStringLiteral(".xlsx"), DocKind::Xlsx},
        {QStringLiteral(".xlsm"), DocKind::Xlsx}, {QStringLiteral(".xls"), DocKind::Xls},
        {QStringLiteral(".docx"), DocKind::Docx}};
    const QString suffix = suffix_of(path);
    // Tested ahead of the lookup, so that this format gets advice on converting it instead of the
    // general refusal.
    if (suffix == QLatin1String(".doc"))
        throw ImportRefusal(QStringLiteral("Старый формат Word (.doc) не поддерживается. Откройте файл в Word и "
                                          "сохраните как .docx или PDF."));
    const auto it = kinds.find(suffix);
    if (it == kinds.end())
        throw ImportRefusal(QStringLiteral("Формат ") + (suffix.isEmpty() ? QStringLiteral("без расширения") : suffix) +
                           QStringLiteral(" не поддерживается. Подходят PDF, Excel (.xlsx, .xls) и Word (.docx)."));
    return it->second;
}

namespace {

// Appends the causes below `e`, outermost first, but not the text of `e` itself. The recursion
// ends at an exception with nothing nested, where rethrow_if_nested simply returns.
void cause_texts(const std::exception& e, QStringList& out) {
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& cause) {
        const auto* own = dynamic_cast<const Error*>(&cause);
        out << (own ? own->text() : QString::fromUtf8(cause.what()));
        cause_texts(cause, out);
    } catch (...) {
        // Such an exception cannot be asked for a cause of its own, so the chain ends here.
        out << QStringLiteral("an error of no known kind");
    }
}

}  // namespace

void refuse(const QString& sentence, const QString& detail) {
    if (detail.isEmpty()) throw ImportRefusal(sentence);
    // Thrown only to be caught at once: throw_with_nested attaches the exception being handled, so
    // the detail has to be in flight at that moment.
    try {
        throw Error(detail);
    } catch (const Error&) {
        std::throw_with_nested(ImportRefusal(sentence));
    }
}

// Gives one cause a line, without the refusal's own sentence; empty when nothing is nested.
QString refusal_detail(const std::exception& refusal) {
    QStringList texts;
    cause_texts(refusal, texts);
    return texts.join(u'\n');
}

// The order of the tests matters: a missing path and a folder also fail isFile, so they are told
// apart before it. The file's own error is consulted only for a regular file.
void refuse_unopened(const QFileDevice& f) {
    const QFileInfo info(f.fileName());
    QString what;
    if (!info.exists()) what = QStringLiteral("такого файла нет — возможно, его переместили или удалили");
    else if (info.isDir()) what = QStringLiteral("это папка, а не файл");
    else if (!info.isFile()) what = QStringLiteral("это не файл документа, а устройство или канал");
    else if (f.error() == QFileDevice::ReadError) what = QStringLiteral("он не читается с диска");
    else what = QStringLiteral("нет доступа к файлу — возможно, он открыт в другой программе");
    // A folder or device may be turned down before any error is set on `f`; the detail then needs
    // words of its own.
    const QString detail = f.error() != QFileDevice::NoError ? f.errorString() : QStringLiteral("not a regular file");
    refuse(open_failed_text(what + u'.'), detail + QStringLiteral(": ") + f.fileName());
}

// A value that matches no branch gives an empty text.
QString _cell(const CellValue& v) {
    QString t;
    if (const auto* s = std::get_if<QString>(&v)) t = *s;
    else if (const auto* i = std::get_if<long long>(&v)) t = QString::number(*i);
    else if (const auto* d = std::get_if<double>(&v)) t = float_cell(*d);
    else if (const auto* b = std::get_if<bool>(&v)) t = *b ? QStringLiteral("True") : QStringLiteral("False");
    else if (const auto* dt = std::get_if<DateTimeValue>(&v))
        t = date_text(dt->date) + u' ' + clock_text(dt->hour, dt->minute, dt->second, dt->microsecond);
    else if (const auto* date = std::get_if<QDate>(&v)) t = date_text(*date);
    else if (const auto* tm = std::get_if<TimeValue>(&v)) t = clock_text(tm->hour, tm->minute, tm->second, tm->microsecond);
    // Done before the trimming, so that a no-break space at either end goes like a plain one.
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    // most cells need no trimming: they keep sharing their text instead of copying it
    if (t.isEmpty() || (!is_space(t.front().unicode()) && !is_space(t.back().unicode()))) return t;
    return trim(t);
}

// Empty cells are skipped so they leave no double spaces: "A", "", "B" gives "A B".
QString row_line(const Row& row) {
    QStringList parts;
    for (const QString& c : row)
        if (!c.isEmpty()) parts << c;
    return parts.join(u' ');
}

// A title too long after trimming is dropped whole, not cut. Passed on, it would put the content
// past within_limits, and the entire document would be refused.
QString stated_title_of(const QString& raw) {
    QString t = trim(raw);
    return t.size() > MAX_STATED_TITLE ? QString() : t;
}

DocContent read_document(const QString& path) {
    // Called for its refusal only: an unsupported name throws here, before a child is started.
    doc_kind(path);
    return read_in_child(path);
}

}  // namespace malvek
