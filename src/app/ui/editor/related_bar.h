#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

class QCheckBox;
class QLabel;
class QVBoxLayout;

class RelatedBarFixture;
class EditorFixture;

namespace malvek::ui {

// Strip offering the works and parts that usually go with a work: one ticked box per option.
// Values are opaque and come back unchanged through accepted().
class RelatedBar : public QFrame {
    Q_OBJECT
    friend class ::RelatedBarFixture;
    friend class ::EditorFixture;

public:
    explicit RelatedBar(QWidget* parent = nullptr);

    // Shows a new offer in place of the old one; an empty offer clears and hides the bar.
    void offer(const QString& work_name, const QList<std::pair<QString, QVariant>>& options);

Q_SIGNALS:
    // The ticked options' values in offer order; never empty.
    void accepted(const QVariantList& values);

private:
    QLabel* title = nullptr;
    QVBoxLayout* box = nullptr;
    QList<std::pair<QString, QVariant>> options;
    QList<QCheckBox*> checks;
    void _accept();
};

}  // namespace malvek::ui
