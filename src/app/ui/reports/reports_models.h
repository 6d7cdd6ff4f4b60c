#pragma once

// The report tables' models: each cell's text is made when the view asks for it, so a table of
// years of works costs no more than the rows in sight.

#include "app/reports/reports.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace malvek::ui {

// What every report table shares: its titles, its right-aligned and bold columns.
class ReportModel : public QAbstractTableModel {
public:
    explicit ReportModel(QStringList titles, QObject* parent = nullptr) : QAbstractTableModel(parent), titles_(std::move(titles)) {}
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(titles_.size());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

protected:
    // The text of a cell, whether it stands right and is bold; data under Qt::UserRole.
    virtual QString text(int row, int col) const = 0;
    virtual bool right(int col) const { return col > 0; }
    virtual bool bold(int row, int col) const = 0;
    virtual QVariant user_data(int, int) const { return {}; }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList titles_;
};

// The mechanics of an output report.
class MastersModel : public ReportModel {
public:
    explicit MastersModel(QObject* parent = nullptr);
    void set_rows(const std::vector<MasterRow>* rows);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

protected:
    QString text(int row, int col) const override;
    bool right(int col) const override { return col > 1; }
    bool bold(int, int col) const override { return col == 0 || col == 6; }
    QVariant user_data(int row, int col) const override;

private:
    const std::vector<MasterRow>* rows_ = nullptr;
};

// The works of an output report, all of them or one performer's.
class WorksModel : public ReportModel {
public:
    explicit WorksModel(QObject* parent = nullptr);
    // The works shown: every one of `details`, or only those of `master` when one is given.
    void set_works(const WorkDetails* details, const std::optional<QString>& master);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

protected:
    QString text(int row, int col) const override;
    bool right(int col) const override { return col == 1 || col == 5 || col == 6; }
    bool bold(int, int) const override { return false; }
    QVariant user_data(int row, int col) const override;

private:
    size_t work_at(int row) const { return kept_ ? size_t((*kept_)[size_t(row)]) : size_t(row); }
    const WorkDetails* details_ = nullptr;
    std::optional<std::vector<int>> kept_;  // one performer's works, by their place in details
};

// Texts a table's columns are measured by, a list for each column, in place of its rows.
class ColumnTexts : public QAbstractTableModel {
public:
    explicit ColumnTexts(std::vector<QStringList> columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent), columns_(std::move(columns)) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<QStringList> columns_;
};

// Of each column of the works, as WorksModel shows them, the texts among which the widest is:
// every car, work and performer once, and one hours and one sum of each shape their texts take
// (sign, digits, fraction). A table of years of works is measured by these instead of its rows.
std::vector<QStringList> widest_work_texts(const WorkDetails& details);
// The same gathered a slice at a time; `details` must outlive it.
class WidestWorkTexts {
public:
    explicit WidestWorkTexts(const WorkDetails& details);
    ~WidestWorkTexts();
    WidestWorkTexts(const WidestWorkTexts&) = delete;
    WidestWorkTexts& operator=(const WidestWorkTexts&) = delete;
    // Gathers on for about `budget`; true once every work is seen.
    bool step(std::chrono::milliseconds budget);
    // The texts, once step said true.
    std::vector<QStringList> result();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The sales rows of a period and their total.
class SalesModel : public ReportModel {
public:
    explicit SalesModel(QObject* parent = nullptr);
    void set_report(const SalesReport* report);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

protected:
    QString text(int row, int col) const override;
    bool bold(int row, int col) const override { return col == 9 || is_total(row); }

private:
    bool is_total(int row) const { return report_ && size_t(row) == report_->rows.size(); }
    const SalesRow& row_at(int row) const { return is_total(row) ? report_->total : report_->rows[size_t(row)]; }
    const SalesReport* report_ = nullptr;
};

}  // namespace malvek::ui
