// Renaming files after their tags: the selected one or every entry. A file is
// moved to its new name in its own folder, never over an existing file; the
// entries that named it follow it. Files not renamed are reported together
// once the command has run, each with the reason.
#include "app/Undo.h"
#include "app/Unit1.h"

#include "platform/Errors.h"
#include "platform/Path.h"
#include "platform/Rename.h"

#include <QLineEdit>
#include <QRadioButton>

#include <unordered_map>

namespace {

// The folder part of a path without its closing '/', except for the root
// folder: "/music/a.mp3" gives "/music", "/a.mp3" gives "/".
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Why a new name is refused; empty for a name that stays a visible file of
// its folder.
std::string RefusalOf(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return "the new name \"" + name + "\" contains \"/\"";
    if (name.find('\0') != std::string::npos)
        return "the new name contains a zero byte";
    // A hidden file (and "." or ".." besides).
    if (name.front() == '.')
        return "the new name \"" + name + "\" begins with \".\"";
    return {};
}

} // namespace

// The new name the boxes give: title, or artist, separator and title; then
// ".mp3".
static std::string NameByBoxes(const TForm1& form)
{
    if (form.TitleRb->isChecked())
        return form.TitleEdit->text().toStdString() + ".mp3";
    return form.ArtistEdit->text().toStdString() + form.Separator->text().toStdString() +
           form.TitleEdit->text().toStdString() + ".mp3";
}

std::string TForm1::RenameByBoxes(const std::string& path, std::vector<std::string>& failures)
{
    // A name is made of values only: a box with a placeholder (or nothing)
    // gives none.
    if (TitleEdit->text().isEmpty()) {
        failures.push_back(path + ": no title in its tags");
        return {};
    }
    if (!TitleRb->isChecked() && ArtistEdit->text().isEmpty()) {
        failures.push_back(path + ": no artist in its tags");
        return {};
    }
    const std::string name = NameByBoxes(*this);
    if (platform::ExtractFileName(path) == name)
        return {}; // already so named
    if (const std::string refusal = RefusalOf(name); !refusal.empty()) {
        failures.push_back(path + ": " + refusal);
        return {};
    }
    // A path without a folder part names a file of the current folder: the
    // new name stays there.
    const std::string folder = FolderOf(path);
    const std::string newPath = folder.empty() ? name : folder == "/" ? "/" + name : folder + "/" + name;
    if (const int error = platform::RenameNoReplace(path, newPath); error != 0) {
        failures.push_back(path + ": " +
                           (error == EEXIST ? "a file named \"" + name + "\" exists" : platform::IoErrorText(error)));
        return {};
    }
    return newPath;
}

void TForm1::ReportNotRenamed(const std::vector<std::string>& failures)
{
    if (failures.empty())
        return;
    std::string text = failures.size() == 1 ? "This file was not renamed:" : "These files were not renamed:";
    for (const std::string& failure : failures)
        text += "\n" + failure;
    platform::CurrentDialogs().MessageBox("Warning", text, platform::TMsgDlgType::mtWarning, platform::mbOK);
}

void TForm1::RenameOneBtnClick(QObject*)
{
    if (ListBox1->Count() == 0)
        return;
    Remote->Stop();
    if (const std::vector<int> rows = ListBox1->SelectedRows(); rows.size() > 1) {
        TLongCommand::TRun run(LongCommand, QStringLiteral("Renaming"));
        if (run)
            RenameRows(rows);
        return;
    }
    const std::string path = ListBox1->Get(ListBox1->ItemIndex());
    MP3Tag1.setFilename(path);
    FillTagBoxes(TagComponentFields(), tbAllTagBoxes); // locked boxes too
    std::vector<std::string> failures;
    if (const std::string newPath = RenameByBoxes(path, failures); !newPath.empty()) {
        // Every entry of the file goes on naming it; the selection stays.
        for (int i = 0; i < ListBox1->Count(); ++i)
            if (ListBox1->Get(i) == path)
                ListBox1->Put(i, newPath);
        Undo->SetRenames(QStringLiteral("Rename"), {{path, newPath}});
    }
    ReportNotRenamed(failures);
}

void TForm1::RenameAllBtnClick(QObject*)
{
    TLongCommand::TRun run(LongCommand, QStringLiteral("Renaming"));
    if (!run)
        return;
    Remote->Stop();
    std::vector<int> rows(static_cast<std::size_t>(ListBox1->Count()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    RenameRows(rows);
}

void TForm1::RenameRows(const std::vector<int>& rows)
{
    std::vector<std::string> failures;
    // The files renamed so far: a later entry of one of them follows it.
    std::unordered_map<std::string, std::string> renamed;
    std::vector<TUndo::TMove> moves;
    // Taken once: no command removes entries while this one runs.
    const int count = static_cast<int>(rows.size());
    int done = 0;
    for (; done < count && LongCommand.Step(done, count); ++done) {
        const int i = rows[static_cast<std::size_t>(done)];
        std::string path = ListBox1->Get(i);
        if (auto it = renamed.find(path); it != renamed.end()) {
            path = it->second;
            ListBox1->Put(i, path);
        }
        MP3Tag1.setFilename(path);
        FillTagBoxes(TagComponentFields(), tbTitle | tbArtist);
        if (std::string newPath = RenameByBoxes(path, failures); !newPath.empty()) {
            ListBox1->Put(i, newPath); // the selection stays
            moves.push_back({path, newPath});
            renamed.emplace(path, std::move(newPath));
        }
    }
    // Entries outside `rows` that name a renamed file follow it too.
    if (!renamed.empty() && rows.size() != static_cast<std::size_t>(ListBox1->Count()))
        for (int i = 0; i < ListBox1->Count(); ++i)
            if (auto it = renamed.find(ListBox1->Get(i)); it != renamed.end())
                ListBox1->Put(i, it->second);
    if (!moves.empty()) {
        const bool all = rows.size() == static_cast<std::size_t>(ListBox1->Count());
        QString caption = (all ? QStringLiteral("Rename All") : QStringLiteral("Rename")) +
                          QStringLiteral(" (%1 files)").arg(moves.size());
        Undo->SetRenames(std::move(caption), std::move(moves));
    }
    if (done < count)
        LongCommand.Finish(TLongCommand::StoppedText(done, count));
    ReportNotRenamed(failures);
}
