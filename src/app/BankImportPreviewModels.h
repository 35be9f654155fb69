#pragma once

#include "BankLoader.h"

#include <QAbstractTableModel>

#include <memory>

// The tables of the import preview as models over what the loader built, so that a bank of tens of
// thousands of questions fills them at once: each cell's text is made only when it is shown.

// The questions to be taken: number, text, count of variants, best points, variants with points.
class TakenQuestionsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setPreview(std::shared_ptr<const BankPreview> preview);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString text(int row, int column) const;

    std::shared_ptr<const BankPreview> m_preview;
};

// The refusal, every question skipped and every group of notes: what, where, why.
class BankReportModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setReport(const BankReport &report);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row
    {
        QString what;
        QString where;
        QString why;
    };

    QList<Row> m_rows;
};
