/*
 * Shows the rows of a PreviewRequest in a table and lets the user confirm or back out. The table's
 * model reads the request in place through a reference, so the request must outlive the dialog and
 * its rows must not change meanwhile. CanConfirm decides whether the confirming button works and
 * whether the other one reads Cancel or Close.
 */
#include "widgets/PreviewDialog.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace widgets {

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The rows as the request holds them; texts are made when shown, so a
// table of many thousand rows opens at once.
class TPreviewModel final : public QAbstractTableModel {
public:
    TPreviewModel(const platform::PreviewRequest& request, QObject* parent)
        : QAbstractTableModel(parent), FRequest(request)
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // A valid parent is a cell, and cells of a flat table have no children.
        return parent.isValid() ? 0 : static_cast<int>(FRequest.Rows.size());
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FRequest.Columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto row = static_cast<std::size_t>(index.row());
        const auto column = static_cast<std::size_t>(index.column());
        // Marked may be shorter than Rows: with 3 marks, row 5 counts as unmarked.
        const bool marked = row < FRequest.Marked.size() && FRequest.Marked[row];
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            const auto& texts = FRequest.Rows[row];
            // A row may hold fewer texts than there are columns; the cells left over stay blank.
            return column < texts.size() ? FromUtf8(texts[column]) : QString();
        }
        if (role == Qt::ForegroundRole && marked)
            return QColor(Qt::darkRed);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Rows count from 1 on screen: section 0 shows 1.
        if (orientation == Qt::Vertical)
            return section + 1;
        return FromUtf8(FRequest.Columns[static_cast<std::size_t>(section)]);
    }

private:
    const platform::PreviewRequest& FRequest;
};

} // namespace

TPreviewDialog::TPreviewDialog(const platform::PreviewRequest& request, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(FromUtf8(request.Title));
    setObjectName(QStringLiteral("PreviewDialog"));
    auto* layout = new QVBoxLayout(this);
    FText = new QLabel(FromUtf8(request.Text), this);
    FText->setWordWrap(true);
    layout->addWidget(FText);
    FTable = new QTableView(this);
    // setModel takes no ownership; the table as parent deletes the model.
    FTable->setModel(new TPreviewModel(request, FTable));
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setWordWrap(false);
    FTable->verticalHeader()->setDefaultSectionSize(FTable->fontMetrics().height() + 4);
    FTable->horizontalHeader()->setStretchLastSection(true);
    // Skips the last column, which stretches: of 3 columns, 0 and 1 get 280 pixels. The cast keeps
    // an empty list from wrapping round.
    for (int c = 0; c + 1 < static_cast<int>(request.Columns.size()); ++c)
        FTable->setColumnWidth(c, 280);
    layout->addWidget(FTable);
    auto* buttons = new QDialogButtonBox(this);
    FConfirm = buttons->addButton(FromUtf8(request.ConfirmText), QDialogButtonBox::AcceptRole);
    FConfirm->setEnabled(request.CanConfirm);
    FConfirm->setDefault(request.CanConfirm);
    // Cancel and Close both have the reject role, so either ends in reject().
    buttons->addButton(request.CanConfirm ? QDialogButtonBox::Cancel : QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(900, 500);
}

} // namespace widgets
