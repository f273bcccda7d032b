// Playlist files: build an M3U playlist, open one as the list, save the list
// as text, hand the last built playlist to the player.
#include "app/Unit1.h"

#include "mpegaudio/PlaylistReader.h"
#include "platform/LineFile.h"
#include "session/PlaylistRead.h"

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTextBlock>

void TForm1::Build1Click(QObject*)
{
    if (LongCommand.Running())
        return;
    SaveDialog1.Filter = "M3U Playlist (*.m3u)|*.m3u";
    SaveDialog1.DefaultExt = "m3u";
    if (!platform::CurrentDialogs().SaveFile(SaveDialog1))
        return;
    const std::string playlist = SaveDialog1.FileName;
    TLongCommand::TRun run(LongCommand, QStringLiteral("Reading"));
    if (!run)
        return;
    // A stopped build writes nothing and keeps the last build's list.
    session::TPlaylistRead read = session::ReadForPlaylist(Session->List, LongCommand,
                                                           [](const std::string& path) { return FileReason(path); });
    if (read.Stopped()) {
        LongCommand.Finish(TLongCommand::StoppedText(read.Done, read.Count));
        return;
    }
    AudioList = std::move(read.Audio);
    const std::vector<std::string>& failures = read.Failures;
    // The files are read: the playlist is written whole.
    LongCommand.Commit();

    // Both branches write the valid entries only; the list keeps its paths.
    // Without drive letters each written path loses the mount point of the
    // file system that holds it.
    const bool withDrive = ckDrive->isChecked();
    const std::vector<std::string> entries = session::PlaylistEntries(*AudioList, withDrive);
    ReportLeftOut(failures, entries.empty() ? "No playlist was written." : "They are left out of the playlist.");
    if (entries.empty())
        return; // nothing to write, nothing to hand over
    if (withDrive) {
        if (AudioList->SavePlaylist(playlist, false, false, true) == -1) {
            // A failed save names the file and the reason in the error box.
            if (const std::exception_ptr error = AudioList->SaveError())
                std::rethrow_exception(error);
            return;
        }
        ExportList->setEnabled(true);
        LastPlaylist = playlist;
        return;
    }
    platform::WriteLines(playlist, entries);
    LastPlaylist = playlist;
}

void TForm1::N2Click(QObject*)
{
    OpenDialog1.Filter = "MP3 Playlists|*.m3u;*.m3u8";
    if (!platform::CurrentDialogs().OpenFile(OpenDialog1))
        return;
    Session->Replace(mpegaudio::ReadPlaylist(OpenDialog1.FileName), "Open playlist");
    ListBox1->setItemIndex(-1);
    ShowListCount();
}

void TForm1::Saveastext1Click(QObject*)
{
    SaveDialog1.Filter = "Text file|*.txt";
    SaveDialog1.DefaultExt = "txt";
    if (!platform::CurrentDialogs().SaveFile(SaveDialog1))
        return;
    Memo1->clear();
    const int count = ListBox1->Count();
    for (int i = 0; i < count; ++i) {
        MP3Tag1.setFilename(ListBox1->Get(i));
        // Artist and title as the boxes would show them (ID3v2 first), each
        // ending at its first zero byte before the two are joined.
        const TTagFields fields = TagComponentFields();
        Memo1->appendPlainText(fields.Artist + QStringLiteral(" - ") + fields.Title);
    }
    std::vector<std::string> lines;
    if (!Memo1->document()->isEmpty()) {
        for (QTextBlock block = Memo1->document()->begin(); block.isValid(); block = block.next())
            lines.push_back(block.text().toStdString());
    }
    platform::WriteLines(SaveDialog1.FileName, lines);
}

void TForm1::ExportListClick(QObject*)
{
    Remote->SendPlaylistFile(LastPlaylist);
    Remote->TogglePlaylistEditor();
}
