/*
 * Answers the program's requests for user input with modal Qt dialogs and turns what the user
 * chose back into the seam's own types. Text comes in as UTF-8 views and goes through FromUtf8,
 * and the active window becomes the owner of the dialog. Both file dialogs share RunFileDialog,
 * which sets the dialog up from the request and writes the chosen path back into it. A false
 * result means the user backed out or the preview could not be confirmed.
 */
#include "widgets/QtDialogs.h"

#include "widgets/FieldChangeDialog.h"
#include "widgets/PreviewDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace widgets {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Null when no window of the program is active; the dialog then opens as a top-level window
// without a parent.
QWidget* Owner()
{
    return QApplication::activeWindow();
}

struct ButtonMap {
    unsigned Bit;
    QMessageBox::StandardButton Qt;
    platform::TModalResult Result;
};

// Read in both directions by MessageBox: from the asked bits to Qt's buttons, then from the button
// pressed to the result.
const ButtonMap kButtons[] = {
    {platform::mbYes, QMessageBox::Yes, platform::mrYes},
    {platform::mbNo, QMessageBox::No, platform::mrNo},
    {platform::mbOK, QMessageBox::Ok, platform::mrOk},
    {platform::mbCancel, QMessageBox::Cancel, platform::mrCancel},
};

QMessageBox::Icon IconOf(platform::TMsgDlgType type)
{
    switch (type) {
    case platform::TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case platform::TMsgDlgType::mtError: return QMessageBox::Critical;
    case platform::TMsgDlgType::mtInformation: return QMessageBox::Information;
    case platform::TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case platform::TMsgDlgType::mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

// The extension a name is given when the user types none ("m3u" -> ".m3u").
void PrepareFileDialog(QFileDialog& dialog, const platform::FileDialogRequest& request)
{
    if (!request.Title.empty())
        dialog.setWindowTitle(FromUtf8(request.Title));
    dialog.setNameFilter(QtFilterOf(request.Filter));
    if (!request.DefaultExt.empty())
        dialog.setDefaultSuffix(FromUtf8(request.DefaultExt));
    if (!request.InitialDir.empty())
        dialog.setDirectory(FromUtf8(request.InitialDir));
    // Comes after InitialDir so that the folder of an absolute name wins: "/music/a.m3u" opens
    // /music even if InitialDir names another folder. From a relative name such as "lists/a.m3u"
    // just "a.m3u" is offered.
    if (!request.FileName.empty()) {
        const QFileInfo offered(FromUtf8(request.FileName));
        if (offered.isAbsolute())
            dialog.setDirectory(offered.absolutePath());
        dialog.selectFile(offered.fileName());
    }
}

bool RunFileDialog(platform::FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(Owner());
    dialog.setAcceptMode(mode);
    // Opening demands a file that exists; saving must also accept a name not yet there.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    PrepareFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.FileName = dialog.selectedFiles().first().toStdString();
    return true;
}

} // namespace

QString QtFilterOf(std::string_view filter)
{
    const QStringList parts = FromUtf8(filter).split(QLatin1Char('|'));
    QStringList pairs;
    // Steps over description and pattern in pairs. A last description without a pattern is
    // dropped: "A|*.a|B" gives "A (*.a)", and an empty filter gives an empty string.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Qt separates patterns by spaces: "Lists|*.m3u;*.pls" becomes "Lists (*.m3u *.pls)".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString shown = QStringLiteral("(") + patterns + QLatin1Char(')');
        // "M3U Playlist (*.m3u)" already names its pattern.
        if (parts[i].endsWith(shown))
            pairs << parts[i];
        else
            pairs << parts[i] + QLatin1Char(' ') + shown;
    }
    return pairs.join(QStringLiteral(";;"));
}

platform::TModalResult QtDialogs::MessageBox(std::string_view caption, std::string_view text,
                                             platform::TMsgDlgType type, unsigned buttons)
{
    QMessageBox box(Owner());
    box.setIcon(IconOf(type));
    box.setWindowTitle(FromUtf8(caption.empty() ? std::string_view(platform::ApplicationTitle()) : caption));
    box.setText(FromUtf8(text));
    QMessageBox::StandardButtons standard;
    for (const ButtonMap& b : kButtons)
        if (buttons & b.Bit)
            standard |= b.Qt;
    // No known bit was set, so the box still gets a button to close it with.
    if (!standard)
        standard = QMessageBox::Ok;
    box.setStandardButtons(standard);
    const int chosen = box.exec();
    for (const ButtonMap& b : kButtons)
        if (chosen == b.Qt)
            return b.Result;
    // Closed by its frame: Cancel where offered, otherwise No or OK.
    if (buttons & platform::mbCancel) return platform::mrCancel;
    if (buttons & platform::mbNo) return platform::mrNo;
    return platform::mrOk;
}

bool QtDialogs::OpenFile(platform::FileDialogRequest& request)
{
    return RunFileDialog(request, QFileDialog::AcceptOpen);
}

bool QtDialogs::SaveFile(platform::FileDialogRequest& request)
{
    return RunFileDialog(request, QFileDialog::AcceptSave);
}

bool QtDialogs::ChooseFolder(std::string_view prompt, std::string& folder)
{
    // Folders of the file system only, starting in the folder given when it
    // is one that exists.
    const QFileInfo start(FromUtf8(folder));
    // A relative or missing folder becomes an empty string, which leaves the starting place to Qt.
    const QString startDir = start.isAbsolute() && start.isDir() ? start.filePath() : QString();
    const QString chosen = QFileDialog::getExistingDirectory(Owner(), FromUtf8(prompt), startDir,
                                                             QFileDialog::ShowDirsOnly);
    // Cancelling yields an empty string; folder then keeps its old value.
    if (chosen.isEmpty())
        return false;
    folder = chosen.toStdString();
    return true;
}

bool QtDialogs::AskNumberTracks(platform::NumberTracksRequest& request)
{
    // The dialog lives on the stack and is the parent of the widgets made with new below, so they
    // are deleted with it on every return.
    QDialog dialog(Owner());
    dialog.setWindowTitle(QStringLiteral("Number tracks"));
    auto* form = new QFormLayout(&dialog);
    auto* first = new QSpinBox(&dialog);
    // The range must precede the value: a spin box starts with 0 to 99 and would cut a First of
    // 250 to 99. With this range a First of 0 shows as 1.
    first->setRange(1, 999999999);
    first->setValue(request.First);
    form->addRow(QStringLiteral("First number:"), first);
    auto* total = new QCheckBox(QStringLiteral("Set the total (%1)").arg(request.Files), &dialog);
    total->setChecked(request.SetTotal);
    form->addRow(total);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written after OK alone, so a cancelled dialog leaves the request as it was.
    request.First = first->value();
    request.SetTotal = total->isChecked();
    return true;
}

bool QtDialogs::ConfirmPreview(const platform::PreviewRequest& request)
{
    TPreviewDialog dialog(request, Owner());
    // Accepting is not enough: a request whose CanConfirm is false gives false however the dialog
    // was closed.
    return dialog.exec() == QDialog::Accepted && request.CanConfirm;
}

bool QtDialogs::AskFieldChange(platform::FieldChangeRequest& request)
{
    TFieldChangeDialog dialog(request, Owner());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.Answer(request);
    return true;
}

} // namespace widgets
