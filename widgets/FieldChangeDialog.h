// The form of the dialog seam's change of fields (platform/Dialogs.h): the
// field, then either a letter case (with Title Case's small words) or a find
// and replace, plain or a regular expression.
#pragma once

#include "platform/Dialogs.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace widgets {

class TFieldChangeDialog final : public QDialog {
    Q_OBJECT
public:
    TFieldChangeDialog(const platform::FieldChangeRequest& request, QWidget* parent = nullptr);
    // The answers, into `request`.
    void Answer(platform::FieldChangeRequest& request) const;

    QComboBox* FieldBox;
    QRadioButton* CaseButton;
    QComboBox* CaseBox;
    QLineEdit* SmallWordsEdit;
    QRadioButton* ReplaceButton;
    QLineEdit* FindEdit;
    QLineEdit* ReplacementEdit;
    QCheckBox* RegexBox;
};

} // namespace widgets
