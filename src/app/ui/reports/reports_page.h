#pragma once

#include <QStringList>

// The owner's reports page: workshop output per mechanic and sales over a period, four summary
// tiles, the report's tables, and export of what is on screen to a workbook.

#include "app/reports/reports.h"
#include "app/store/settings.h"
#include "app/ui/window/page.h"

#include <QFrame>
#include <QTableWidgetItem>
#include <QVariant>

#include <functional>
#include <optional>
#include <variant>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QUrl;

namespace malvek {
class Storage;
}

namespace malvek::ui {

// The columns of the three report tables, on screen and in the workbook alike.
inline const QStringList OUTPUT_TITLES{
    QStringLiteral("Мастер"),     QStringLiteral("Ставка"),         QStringLiteral("Нарядов"),     QStringLiteral("Работ"),
    QStringLiteral("Нормочасов"), QStringLiteral("Сумма работ, ₽"), QStringLiteral("Начислено, ₽")};
inline const QStringList WORK_TITLES{
    QStringLiteral("Дата"),        QStringLiteral("Наряд"), QStringLiteral("Автомобиль"), QStringLiteral("Работа"),
    QStringLiteral("Исполнитель"), QStringLiteral("Н/ч"),   QStringLiteral("Сумма, ₽")};
inline const QStringList SALES_TITLES{
    QStringLiteral("Период"),     QStringLiteral("Нарядов"),    QStringLiteral("Работы, ₽"),
    QStringLiteral("Запчасти, ₽"), QStringLiteral("Скидки, ₽"), QStringLiteral("Выручка, ₽"),
    QStringLiteral("Закупка запчастей, ₽"), QStringLiteral("Наценка, ₽"), QStringLiteral("Мастерам, ₽"),
    QStringLiteral("Заработано, ₽")};

class DateField;

// A summary box: caption, large value, optional note.
class Tile : public QFrame {
public:
    explicit Tile(const QString& title, bool accent = false);
    // The note line is shown only when the note is not empty.
    void set(const QString& value, const QString& note = QString());
    // The caption, in capital letters as every tile shows it.
    void set_caption(const QString& title);
    QString caption() const;

    QLabel* value = nullptr;
    QLabel* note = nullptr;
};

// A report table cell; a valid `data` is kept under Qt::UserRole.
QTableWidgetItem* _cell(const QString& text, bool right = false, bool bold = false, const QVariant& data = QVariant());

// Its works rows ask the window to open their order (open_order_requested).
class ReportsPage : public Page {
    Q_OBJECT
public:
    ReportsPage(Storage& storage, SettingsSource settings_fn, QWidget* parent = nullptr);
    ~ReportsPage() override;

    // Recomputes the report shown for the period in the date fields.
    void reload() override;
    // The period in the date fields, earlier day first.
    ReportPeriod period() const;
    // Saves the report on screen to a workbook in the reports folder and offers to open it.
    void export_report();

    // The warning when a workbook cannot be written goes through the window's asker.
    void set_asker(Asker* asker) override;

    // Seams for tests: opening a file with the desktop's program, and the box after saving (true
    // when the user chose to open the file).
    static void _open_url(const QUrl& url);
    static bool _ask_open(QWidget* parent, const QString& path);
    std::function<void(const QUrl&)> open_url_fn = &ReportsPage::_open_url;
    std::function<bool(QWidget*, const QString&)> ask_open_fn = &ReportsPage::_ask_open;

private:
    friend class ReportsPageTest;

    // A report with the period it was computed for, so that the export never names another.
    struct Shown {
        std::variant<OutputReport, SalesReport> report;
        ReportPeriod period;
    };

    void _apply_preset();
    void _dates_edited();
    void _switch(int i);
    void _open_detail(int row, int col);
    // The views (reports_views.cpp).
    void _show_output(OutputReport r, const ReportPeriod& p);
    void _filter_details();
    void _show_sales(SalesReport r, const ReportPeriod& p);

    Storage& storage;
    SettingsSource settings_fn;
    QButtonGroup* kind = nullptr;
    QComboBox* preset = nullptr;
    DateField* d1 = nullptr;
    DateField* d2 = nullptr;
    QComboBox* group = nullptr;
    QPushButton* export_btn = nullptr;
    Tile* t1 = nullptr;
    Tile* t2 = nullptr;
    Tile* t3 = nullptr;
    Tile* t4 = nullptr;
    QStackedWidget* stack = nullptr;
    QTableWidget* masters_t = nullptr;
    QTableWidget* details_t = nullptr;
    QTableWidget* sales_t = nullptr;
    QLabel* note = nullptr;
    std::optional<Shown> _report;
    Asker* asker_ = nullptr;
};

}  // namespace malvek::ui
