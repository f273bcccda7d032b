// The preview table of the dialog seam: every row shown, the rows left out
// marked, the button that goes ahead only when something would change.
#include "widgets/FieldChangeDialog.h"
#include "widgets/PreviewDialog.h"

#include "QtApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

// Builds rows in pairs: an even row has a new name and no reason, an odd row has no new name, the
// reason "no title" and a mark. Rows and Marked grow together, so the same index speaks of the
// same row in both.
platform::PreviewRequest Request(int rows, bool canConfirm)
{
    platform::PreviewRequest r;
    r.Title = "Rename All";
    r.Text = "Renamed: 1. Left out: 1.";
    r.Columns = {"Name", "New name", "Left out because"};
    for (int i = 0; i < rows; ++i) {
        r.Rows.push_back({"/m/f" + std::to_string(i) + ".mp3", i % 2 ? "" : "/m/Song é.mp3", i % 2 ? "no title" : ""});
        r.Marked.push_back(i % 2 == 1);
    }
    r.ConfirmText = "Rename";
    r.CanConfirm = canConfirm;
    return r;
}

TEST(PreviewDialog, RowsMarksAndTheButton)
{
    // Qt needs the application object before the first widget is created.
    testsupport::App();
    const auto request = Request(10000, true);
    widgets::TPreviewDialog dialog(request);
    // Asking the model directly checks the rows without the table having to be painted.
    auto* model = dialog.Table()->model();
    ASSERT_EQ(model->rowCount(), 10000);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "New name");
    // The request holds UTF-8 bytes; the é shows that they are decoded as such.
    EXPECT_EQ(model->index(0, 1).data().toString(), QString::fromUtf8("/m/Song é.mp3"));
    EXPECT_EQ(model->index(1, 2).data().toString(), "no title");
    // No colour of its own for an unmarked row, which leaves the choice to the view.
    EXPECT_FALSE(model->index(0, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkRed));
    EXPECT_EQ(dialog.windowTitle(), "Rename All");
    EXPECT_EQ(dialog.TextLabel()->text(), "Renamed: 1. Left out: 1.");
    EXPECT_EQ(dialog.ConfirmButton()->text(), "Rename");
    EXPECT_TRUE(dialog.ConfirmButton()->isEnabled());

    // The button goes ahead; closing does not.
    QTimer::singleShot(0, dialog.ConfirmButton(), &QPushButton::click);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    QTimer::singleShot(0, &dialog, &QDialog::reject);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);

    const auto nothing = Request(2, false);
    widgets::TPreviewDialog closeOnly(nothing);
    EXPECT_FALSE(closeOnly.ConfirmButton()->isEnabled());
}

// The form of a change of fields shows the request and gives back what was
// chosen in it.
TEST(FieldChangeDialog, ShowsTheRequestAndAnswers)
{
    testsupport::App();
    platform::FieldChangeRequest request;
    request.Title = "Case and Replace";
    request.Fields = {"title", "artist", "all"};
    request.Cases = {"title", "sentence", "lower", "upper"};
    // Chosen by text from the lists above, so the boxes must open on "artist" and "lower" and not
    // on their first entries.
    request.Field = "artist";
    request.Case = "lower";
    request.SmallWords = "a of the";
    widgets::TFieldChangeDialog dialog(request);
    EXPECT_EQ(dialog.FieldBox->currentText(), "artist");
    EXPECT_EQ(dialog.CaseBox->currentText(), "lower");
    EXPECT_TRUE(dialog.CaseButton->isChecked());
    EXPECT_EQ(dialog.SmallWordsEdit->text(), "a of the");
    // Index 2 is "all", the third of the request's fields.
    dialog.FieldBox->setCurrentIndex(2);
    dialog.ReplaceButton->setChecked(true);
    dialog.FindEdit->setText("(\\w+)");
    dialog.ReplacementEdit->setText("<$1>");
    dialog.RegexBox->setChecked(true);
    // Writes the state of the widgets into the request without the dialog having been run; pattern
    // and replacement come back exactly as typed.
    dialog.Answer(request);
    EXPECT_EQ(request.Field, "all");
    EXPECT_TRUE(request.Replace);
    EXPECT_EQ(request.Find, "(\\w+)");
    EXPECT_EQ(request.Replacement, "<$1>");
    EXPECT_TRUE(request.Regex);
}

} // namespace
