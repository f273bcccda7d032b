// The one seam through which every message box and dialog of the program
// is shown. The application installs its Qt implementation once; tests
// install a scripted one that answers. Without one installed, boxes answer
// their default (OK / No / Cancel) and file dialogs are cancelled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a box, as bits.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
};

// The button that closed a box.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7,
};

struct FileDialogRequest {
    std::string Title;
    std::string Filter;      // "Description|*.ext|..." pairs
    std::string DefaultExt;  // appended when a typed name has none (save dialog)
    std::string FileName;    // in: offered name; out: the chosen path
    std::string InitialDir;
};

// Numbering the tracks of a selection: the first number and whether the
// total (the number of files) is set too.
struct NumberTracksRequest {
    int Files = 0;       // in: how many files are numbered
    int First = 1;       // in: offered; out: chosen
    bool SetTotal = true;
};

// A table the user checks before a change is made (the preview of a
// rename): every row with its texts; a marked row is left out, with the
// reason in its last column.
struct PreviewRequest {
    std::string Title;                          // of the window: "Rename All"
    std::string Text;                           // above the table
    std::vector<std::string> Columns;           // the column titles
    std::vector<std::vector<std::string>> Rows; // one text per column
    std::vector<bool> Marked;                   // per row: left out
    std::string ConfirmText;                    // the button that goes ahead: "Rename"
    bool CanConfirm = true;                     // false: nothing would change, only Close
};

// What a change of fields for many files asks: which field, and either a
// letter case or a find / replace. The answers go back into the request.
struct FieldChangeRequest {
    std::string Title;                    // of the window: "Case and Replace"
    std::vector<std::string> Fields;      // offered: "title", ..., "all"
    std::vector<std::string> Cases;       // offered: "title", "sentence", "lower", "upper"
    std::string Field;                    // in: the one shown first; out: the one chosen
    bool Replace = false;                 // out: find / replace, otherwise a letter case
    std::string Case;                     // out: the case chosen
    std::string SmallWords;               // in and out: Title Case's small words, blank-separated
    std::string Find, Replacement;        // out
    bool Regex = false;                   // out: Find is a regular expression
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message box. An empty caption means the application's title.
    virtual TModalResult MessageBox(std::string_view caption, std::string_view text,
                                    TMsgDlgType type, unsigned buttons) = 0;
    // True with request.FileName set when the user chose a file.
    virtual bool OpenFile(FileDialogRequest& request) = 0;
    virtual bool SaveFile(FileDialogRequest& request) = 0;
    // True with folder set when the user chose a folder; the dialog starts
    // in the folder given when that is an existing folder.
    virtual bool ChooseFolder(std::string_view prompt, std::string& folder) = 0;
    // Asks for the first track number; true when the user goes ahead.
    // Without a dialog of its own, a seam answers no: nothing changes.
    virtual bool AskNumberTracks(NumberTracksRequest& request);
    // Shows the table; true when the user goes ahead. Without a table of
    // its own, a seam answers no: nothing changes.
    virtual bool ConfirmPreview(const PreviewRequest& request);
    // Asks for a change of fields; true with the answers in `request` when
    // the user goes on. Without a form of its own, a seam answers no.
    virtual bool AskFieldChange(FieldChangeRequest& request);
};

// The installed seam (never null: a silent default when none is installed).
Dialogs& CurrentDialogs();
// Installs `dialogs` (not owned; nullptr restores the default); returns the
// previous one.
Dialogs* InstallDialogs(Dialogs* dialogs);

// The application's title, the caption of boxes shown with an empty caption.
const std::string& ApplicationTitle();
void SetApplicationTitle(std::string title);

// Shorthands over CurrentDialogs().
void ShowMessage(std::string_view text);  // application title, OK
void ShowErrorBox(std::string_view text); // the application's error box

} // namespace platform
