#include "app/ui/import/import_texts.h"

#include "app/ui/kit/asker.h"

#include <QTextDocument>

namespace malvek::ui {

QString plain_tip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<qt style=\"white-space:pre-wrap\">") +
           text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) + QStringLiteral("</qt>");
}

Asker& asker_or_boxes(Asker* asker) {
    static Asker boxes;
    return asker ? *asker : boxes;
}

}  // namespace malvek::ui
