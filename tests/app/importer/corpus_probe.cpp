// corpus_probe FIRST LAST [DIR] [CLASS]: renders the generated suppliers' documents of the seeds
// FIRST to LAST, reads each as the program does (in this process) and prints, a document a line, its
// class, form, format and verdict with what differed from its model, then the tally. With DIR the
// files are kept there, to be opened or given to parse_probe; without it (or with "-") they go to a
// temporary folder. With CLASS (a class's name as the tally prints it: sections, vat_on_top, …)
// every document is one of that class.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <optional>

#include "support/corpus/compare.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: corpus_probe FIRST LAST [DIR] [CLASS]\n");
        return 1;
    }
    std::optional<corpus::Trait> only;
    if (args.size() > 4) {
        for (corpus::Trait t : corpus::all_traits())
            if (corpus::trait_name(t) == args[4]) only = t;
        if (!only) {
            std::fprintf(stderr, "no such class: %s\n", qPrintable(args[4]));
            return 1;
        }
    }
    QTemporaryDir temp;
    const bool keep = args.size() > 3 && args[3] != QStringLiteral("-");
    const QString dir = keep ? args[3] : temp.path();
    QDir().mkpath(dir);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return 1;
    corpus::Tally tally;
    for (qulonglong seed = args[1].toULongLong(); seed <= args[2].toULongLong(); ++seed) {
        const corpus::Doc doc = corpus::make_doc(seed, only);
        const corpus::Rendered r = corpus::render(doc, dir);
        const corpus::Judgement j = corpus::judge(doc, r.surface, corpus::read_file(r.path));
        tally.add(doc, j);
        QString line = QStringLiteral("%1 %2 %3 %4 %5\n")
                           .arg(seed)
                           .arg(corpus::trait_name(doc.trait), corpus::form_name(doc.form), corpus::format_name(doc.format),
                                corpus::verdict_name(j.verdict));
        if (!j.differences.empty()) line += QStringLiteral("    ") + j.text().replace(u'\n', QStringLiteral("\n    ")) + u'\n';
        if (keep) line += QStringLiteral("    surface: ") + r.surface.notes.join(QStringLiteral("; ")) + u'\n';
        out.write(line.toUtf8());
        if (!keep) QFile::remove(r.path);
    }
    out.write((tally.report() + u'\n').toUtf8());
    return 0;
}
