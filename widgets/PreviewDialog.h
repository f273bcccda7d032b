// The preview table of the dialog seam (platform/Dialogs.h): every row of
// a change the user checks before it is made, the rows left out shown in
// the error colour with their reason, and a button that goes ahead.
#pragma once

#include "platform/Dialogs.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

namespace widgets {

class TPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    TPreviewDialog(const platform::PreviewRequest& request, QWidget* parent = nullptr);

    QTableView* Table() const { return FTable; }
    QPushButton* ConfirmButton() const { return FConfirm; }
    QLabel* TextLabel() const { return FText; }

private:
    QLabel* FText;
    QTableView* FTable;
    QPushButton* FConfirm;
};

} // namespace widgets
