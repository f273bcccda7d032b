/*
 * Turns a FieldChangeRequest into a form and the user's entries back into such a request. The
 * constructor only reads its request to fill the widgets; nothing flows back until Answer is
 * called, and accepting the dialog does not call it. Texts cross from UTF-8 to QString on the way
 * in and back to UTF-8 on the way out.
 */
#include "widgets/FieldChangeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace widgets {

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QComboBox* ChoiceBox(const std::vector<std::string>& items, const std::string& current, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (const std::string& item : items)
        box->addItem(FromUtf8(item));
    // findText gives -1 for a text not in the list; the box then stays on its first item, and
    // Answer returns that item instead of `current`.
    if (const int at = box->findText(FromUtf8(current)); at >= 0)
        box->setCurrentIndex(at);
    return box;
}

} // namespace

TFieldChangeDialog::TFieldChangeDialog(const platform::FieldChangeRequest& request, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(FromUtf8(request.Title));
    setObjectName(QStringLiteral("FieldChangeDialog"));
    // Made without a parent: addLayout below hands it to the dialog's layout.
    auto* form = new QFormLayout;
    FieldBox = ChoiceBox(request.Fields, request.Field, this);
    form->addRow(QStringLiteral("Field:"), FieldBox);
    CaseButton = new QRadioButton(QStringLiteral("Letter case:"), this);
    CaseBox = ChoiceBox(request.Cases, request.Case, this);
    form->addRow(CaseButton, CaseBox);
    SmallWordsEdit = new QLineEdit(FromUtf8(request.SmallWords), this);
    form->addRow(QStringLiteral("Small words of Title Case:"), SmallWordsEdit);
    // Shares its parent with CaseButton, so Qt makes the two exclusive: checking one unchecks the
    // other.
    ReplaceButton = new QRadioButton(QStringLiteral("Find:"), this);
    FindEdit = new QLineEdit(FromUtf8(request.Find), this);
    form->addRow(ReplaceButton, FindEdit);
    ReplacementEdit = new QLineEdit(FromUtf8(request.Replacement), this);
    form->addRow(QStringLiteral("Replace with:"), ReplacementEdit);
    RegexBox = new QCheckBox(QStringLiteral("Regular expression ($1 names a group)"), this);
    RegexBox->setChecked(request.Regex);
    form->addRow(QString(), RegexBox);
    (request.Replace ? ReplaceButton : CaseButton)->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TFieldChangeDialog::Answer(platform::FieldChangeRequest& request) const
{
    request.Field = FieldBox->currentText().toStdString();
    // This one button tells the mode; the entries of the mode not chosen are copied as well.
    request.Replace = ReplaceButton->isChecked();
    request.Case = CaseBox->currentText().toStdString();
    request.SmallWords = SmallWordsEdit->text().toStdString();
    request.Find = FindEdit->text().toStdString();
    request.Replacement = ReplacementEdit->text().toStdString();
    request.Regex = RegexBox->isChecked();
}

} // namespace widgets
