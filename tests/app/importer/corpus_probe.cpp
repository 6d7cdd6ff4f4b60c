// corpus_probe FIRST LAST [DIR]: renders the generated suppliers' documents of the seeds FIRST to
// LAST, reads each as the program does (in this process) and prints, a document a line, its class,
// form, format and verdict with what differed from its model, then the tally. With DIR the files
// are kept there, to be opened or given to parse_probe; without it they go to a temporary folder.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

#include "support/corpus/compare.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: corpus_probe FIRST LAST [DIR]\n");
        return 1;
    }
    QTemporaryDir temp;
    const QString dir = args.size() > 3 ? args[3] : temp.path();
    QDir().mkpath(dir);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return 1;
    corpus::Tally tally;
    for (qulonglong seed = args[1].toULongLong(); seed <= args[2].toULongLong(); ++seed) {
        const corpus::Doc doc = corpus::make_doc(seed);
        const corpus::Rendered r = corpus::render(doc, dir);
        const corpus::Judgement j = corpus::judge(doc, r.surface, corpus::read_file(r.path));
        tally.add(doc, j);
        QString line = QStringLiteral("%1 %2 %3 %4 %5\n")
                           .arg(seed)
                           .arg(corpus::trait_name(doc.trait), corpus::form_name(doc.form), corpus::format_name(doc.format),
                                corpus::verdict_name(j.verdict));
        if (!j.differences.empty()) line += QStringLiteral("    ") + j.text().replace(u'\n', QStringLiteral("\n    ")) + u'\n';
        if (args.size() > 3) line += QStringLiteral("    surface: ") + r.surface.notes.join(QStringLiteral("; ")) + u'\n';
        out.write(line.toUtf8());
        if (args.size() <= 3) QFile::remove(r.path);
    }
    out.write((tally.report() + u'\n').toUtf8());
    return 0;
}
