// The Edit menu's commands over the selected files' tags: Number tracks,
// copying between the ID3v1 block and the ID3v2 tag, converting the ID3v2
// tag to 2.3 or 2.4, removing either tag. Each is one write of the
// selection through the tag edit (WriteEditsToFiles): one question, one
// undo step, the long command's progress and cancel.
#include "app/MoreTags.h"
#include "app/Unit1.h"

#include "id3v2/ID3v2Tag.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QLineEdit>

#include <set>

namespace {

std::string Files(std::size_t count)
{
    // Exactly 1 takes the singular; any other count, 0 included, takes the plural.
    return count == 1 ? "1 file" : std::to_string(count) + " files";
}

} // namespace

void TForm1::AlsoWriteID3v1Click(QObject*)
{
    AlsoWriteID3v1 = AlsoWriteID3v1Item->isChecked();
}

// Each file's number is First plus the index that WriteEditsToFiles hands to the callback. The
// dialog and the empty selection are dealt with before the write, so leaving early changes no
// file.
void TForm1::NumberTracks1Click(QObject*)
{
    const std::vector<std::string> paths = SelectedPaths();
    if (paths.empty()) {
        CountLbl->setText(QStringLiteral("Nothing to number"));
        return;
    }
    platform::NumberTracksRequest request;
    request.Files = static_cast<int>(paths.size());
    // A cancelled dialog and a first number below 1 end the command the same way, without a
    // message.
    if (!platform::CurrentDialogs().AskNumberTracks(request) || request.First < 1)
        return;
    // The total is the count of selected files, not the last number given: three files starting at
    // 5 become "5/3", "6/3" and "7/3".
    const std::string total = request.SetTotal ? "/" + std::to_string(paths.size()) : std::string();
    const int first = request.First;
    // The question is left empty because the dialog has already let the user stop. The callback
    // holds total and first by reference, so it must not be kept beyond this call.
    WriteEditsToFiles(
        paths, {}, QStringLiteral("Number tracks (%1 files)").arg(paths.size()), QStringLiteral("Numbering tracks:"),
        "The track numbers",
        [&](std::size_t index, const std::string&) {
            session::TTagEdits edits;
            // The sum is made in long long, so a First near the top of int does not overflow when
            // the index is added.
            edits.Track = session::TFieldEdit::Set(std::to_string(first + static_cast<long long>(index)) + total);
            return edits;
        },
        TagEditOptions());
    // The pointer is tested first, and the refresh comes after the write so that it follows the
    // new numbers.
    if (MoreTags && MoreTagsShown())
        MoreTags->Refresh();
}

namespace {

// One command as data for Run. With AsMenu true, Run reads neither V1 nor V2 of the row and the
// options of TagEditOptions stand.
struct THousekeeping {
    const char* Caption;  // of the undo step
    const char* Question; // "%s": "3 files"
    session::TCopy Copy;
    id3v2::TV2Action V2; // Update: as the Edit menu says
    session::TV1Rule V1;
    bool AsMenu;         // the options of the Edit menu for V1 and V2
};

// The copies and removals, as data.
const THousekeeping kCopyV1ToV2{"Copy ID3v1 to ID3v2", "Copy the ID3v1 tag to the ID3v2 tag in %s?",
                                session::TCopy::V1ToV2, id3v2::TV2Action::Update, session::TV1Rule::Auto, true};
const THousekeeping kCopyV2ToV1{"Copy ID3v2 to ID3v1", "Copy the ID3v2 tag to the ID3v1 tag in %s?",
                                session::TCopy::V2ToV1, id3v2::TV2Action::Update, session::TV1Rule::Auto, true};
// A removal names Remove for one tag and Keep for the other. AsMenu must be false here, or Run
// would ignore both values and ask for no removal.
const THousekeeping kRemoveV1{"Remove the ID3v1 block", "Remove the ID3v1 block from %s?", session::TCopy::None,
                              id3v2::TV2Action::Keep, session::TV1Rule::Remove, false};
const THousekeeping kRemoveV2{"Remove the ID3v2 tag", "Remove the ID3v2 tag from %s?", session::TCopy::None,
                              id3v2::TV2Action::Remove, session::TV1Rule::Keep, false};

// Puts the file count in place of the first "%s": with 3 files, "Remove the ID3v2 tag from %s?"
// becomes "Remove the ID3v2 tag from 3 files?". The question must contain "%s", since replace
// throws std::out_of_range when find returns npos.
std::string Format(const char* question, std::size_t count)
{
    std::string text = question;
    text.replace(text.find("%s"), 2, Files(count));
    return text;
}

} // namespace

// The runs of the table's rows work on the window's own parts.
struct TForm1::THousekeepingRuns {
    static void Run(TForm1& form, const THousekeeping& h);
    static void Convert(TForm1& form, int version);
};

void TForm1::THousekeepingRuns::Run(TForm1& form, const THousekeeping& h)
{
    const std::vector<std::string> paths = form.SelectedPaths();
    if (paths.empty()) {
        form.CountLbl->setText(QStringLiteral("No file selected"));
        return;
    }
    session::TEditOptions options = form.TagEditOptions();
    // V1 and V2 alone are replaced; whatever else TagEditOptions set is kept for removals too.
    if (!h.AsMenu) {
        options.V2 = h.V2;
        options.V1 = h.V1;
    }
    form.WriteEditsToFiles(
        paths, Format(h.Question, paths.size()), QString::fromUtf8(h.Caption) + QStringLiteral(" (%1 files)").arg(paths.size()),
        QString::fromUtf8(h.Caption) + QLatin1Char(':'), "The change",
        [&](std::size_t, const std::string&) {
            session::TTagEdits edits;
            edits.Copy = h.Copy;
            return edits;
        },
        options);
    // The list's click handler runs again after the write, as if the user had clicked the selected
    // entry. ItemIndex is -1 when nothing is selected, and the handler is then left alone.
    if (form.ListBox1->ItemIndex() >= 0)
        form.ListBox1Click(form.ListBox1);
}

void TForm1::CopyV1ToV2Click(QObject*) { THousekeepingRuns::Run(*this, kCopyV1ToV2); }
void TForm1::CopyV2ToV1Click(QObject*) { THousekeepingRuns::Run(*this, kCopyV2ToV1); }
void TForm1::RemoveID3v1Click(QObject*) { THousekeepingRuns::Run(*this, kRemoveV1); }
void TForm1::RemoveID3v2Click(QObject*) { THousekeepingRuns::Run(*this, kRemoveV2); }

// Works in two passes: the first asks ConversionDrops about each file to build the question, the
// second hands the whole selection to WriteEditsToFiles. Losses are therefore known before the
// user answers.
void TForm1::THousekeepingRuns::Convert(TForm1& form, int version)
{
    const std::vector<std::string> paths = form.SelectedPaths();
    if (paths.empty()) {
        form.CountLbl->setText(QStringLiteral("No file selected"));
        return;
    }
    // The frames the version cannot hold are named in the question.
    std::set<std::string> dropped;
    std::string unread;
    for (const std::string& path : paths) {
        std::vector<std::string> ids;
        // A non-empty result is the error text for that file. It is collected for the question and
        // the loop goes on; the file also stays in the paths passed to the write.
        if (std::string e = id3v2::ConversionDrops(path, version, ids); !e.empty())
            unread += "\n" + e;
        // The set merges the files' lists: a frame dropped from ten files is named once, and the
        // names come out sorted.
        dropped.insert(ids.begin(), ids.end());
    }
    std::string question = "Convert the ID3v2 tags of " + Files(paths.size()) + " to ID3v2." + std::to_string(version) + "?";
    if (!dropped.empty()) {
        std::string list;
        for (const std::string& id : dropped)
            list += (list.empty() ? "" : ", ") + id;
        question += "\nID3v2." + std::to_string(version) + " cannot hold these frames; they are dropped: " + list;
    }
    if (!unread.empty())
        question += "\nThese files cannot be read:" + unread;
    session::TEditOptions options = form.TagEditOptions();
    // Overrides the menu's choice for the ID3v1 block, since this command is about the ID3v2 tag
    // alone.
    options.V1 = session::TV1Rule::Keep;
    const QString caption = QStringLiteral("Convert to ID3v2.%1").arg(version);
    form.WriteEditsToFiles(
        paths, question, caption + QStringLiteral(" (%1 files)").arg(paths.size()), caption + QLatin1Char(':'),
        "The change",
        [&](std::size_t, const std::string&) {
            session::TTagEdits edits;
            // This is the digit after "2.", 3 or 4 from the two menu handlers below, and the same
            // value that the question and the captions show.
            edits.ConvertTo = version;
            edits.DropFrames = true; // listed in the question
            return edits;
        },
        options);
    if (form.ListBox1->ItemIndex() >= 0)
        form.ListBox1Click(form.ListBox1);
}

void TForm1::ConvertTo23Click(QObject*) { THousekeepingRuns::Convert(*this, 3); }
void TForm1::ConvertTo24Click(QObject*) { THousekeepingRuns::Convert(*this, 4); }
