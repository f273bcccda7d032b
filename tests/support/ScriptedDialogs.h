// A dialog seam for tests: records every box shown and answers from a queue
// of scripted replies (default: the box's first button / cancel).
#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <string>
#include <vector>

namespace testsupport {

// Takes over the program's dialogs while a ScriptedDialogs object lives, and hands back the
// previous ones when it goes. Each dialog call first records what it was asked, then takes at most
// one answer from the front of its own queue. A test therefore queues its answers before the
// action that opens the dialog and checks the records afterwards. The queues are independent, so
// the order between different kinds of dialog is not checked.
struct ShownBox {
    std::string Caption;
    std::string Text;
    platform::TMsgDlgType Type;
    unsigned Buttons;
};

class ScriptedDialogs : public platform::Dialogs {
public:
    ScriptedDialogs() { FPrevious = platform::InstallDialogs(this); }
    // Nested objects must go in reverse order of creation, or this would reinstall a pointer to
    // one already destroyed.
    ~ScriptedDialogs() override { platform::InstallDialogs(FPrevious); }

    std::vector<ShownBox> Boxes;
    std::deque<platform::TModalResult> Replies;      // for message boxes
    std::deque<std::string> OpenFiles;               // "" = cancel
    std::deque<std::string> SaveFiles;               // "" = cancel
    std::deque<std::string> Folders;                 // "" = cancel
    std::vector<platform::FileDialogRequest> FileRequests;
    std::vector<std::string> FolderPrompts;
    std::vector<std::string> FolderStarts;           // the folder each chooser started in
    // Number tracks: each answer's first number and total box; none = cancel.
    struct NumberTracksAnswer {
        int First = 1;
        bool SetTotal = true;
    };
    std::deque<NumberTracksAnswer> NumberTracksAnswers;
    std::vector<platform::NumberTracksRequest> NumberTracksRequests;
    std::vector<platform::PreviewRequest> Previews;  // every preview table shown
    std::deque<bool> PreviewReplies;                 // default: go ahead (when it can)
    std::vector<platform::FieldChangeRequest> FieldChangeRequests; // every change of fields asked
    std::deque<platform::FieldChangeRequest> FieldChanges; // the answers; none: cancelled

    platform::TModalResult MessageBox(std::string_view caption, std::string_view text,
                                      platform::TMsgDlgType type, unsigned buttons) override
    {
        // Copies the views into strings, because the record outlives the call.
        Boxes.push_back({std::string(caption), std::string(text), type, buttons});
        if (!Replies.empty()) {
            auto r = Replies.front();
            Replies.pop_front();
            return r;
        }
        // Reached only without a scripted reply. OK is tested before Yes, so Yes with No gives
        // mrYes, and No with Cancel gives mrCancel. A scripted reply is returned even if the box
        // has no such button.
        if (buttons & platform::mbOK) return platform::mrOk;
        if (buttons & platform::mbYes) return platform::mrYes;
        return platform::mrCancel;
    }
    bool OpenFile(platform::FileDialogRequest& request) override { return Answer(OpenFiles, request); }
    bool SaveFile(platform::FileDialogRequest& request) override { return Answer(SaveFiles, request); }
    bool ChooseFolder(std::string_view prompt, std::string& folder) override
    {
        FolderPrompts.emplace_back(prompt);
        // On entry `folder` is the starting folder; record it before the answer overwrites it.
        FolderStarts.push_back(folder);
        if (Folders.empty() || Folders.front().empty()) {
            // A scripted cancel is used up too: with "" then "/a" queued, the first call cancels
            // and the second returns "/a".
            if (!Folders.empty()) Folders.pop_front();
            return false;
        }
        folder = Folders.front();
        Folders.pop_front();
        return true;
    }

    bool AskNumberTracks(platform::NumberTracksRequest& request) override
    {
        NumberTracksRequests.push_back(request);
        if (NumberTracksAnswers.empty())
            return false;
        request.First = NumberTracksAnswers.front().First;
        request.SetTotal = NumberTracksAnswers.front().SetTotal;
        NumberTracksAnswers.pop_front();
        return true;
    }

    bool ConfirmPreview(const platform::PreviewRequest& request) override
    {
        Previews.push_back(request);
        bool reply = request.CanConfirm;
        if (!PreviewReplies.empty()) {
            // A queued true cannot confirm a preview whose CanConfirm is false; the reply is still
            // used up.
            reply = PreviewReplies.front() && request.CanConfirm;
            PreviewReplies.pop_front();
        }
        return reply;
    }

    bool AskFieldChange(platform::FieldChangeRequest& request) override
    {
        FieldChangeRequests.push_back(request);
        if (FieldChanges.empty())
            return false;
        // A copy, since pop_front destroys the queued element before its fields are read.
        const platform::FieldChangeRequest answer = FieldChanges.front();
        FieldChanges.pop_front();
        request.Field = answer.Field;
        request.Replace = answer.Replace;
        request.Case = answer.Case;
        // An empty SmallWords in the answer keeps the caller's value, whereas an empty Find or
        // Replacement overwrites it.
        request.SmallWords = answer.SmallWords.empty() ? request.SmallWords : answer.SmallWords;
        request.Find = answer.Find;
        request.Replacement = answer.Replacement;
        request.Regex = answer.Regex;
        return true;
    }

private:
    bool Answer(std::deque<std::string>& queue, platform::FileDialogRequest& request)
    {
        // Open and save requests share this one list, in call order, and cancelled ones are
        // recorded as well.
        FileRequests.push_back(request);
        if (queue.empty() || queue.front().empty()) {
            if (!queue.empty()) queue.pop_front();
            return false;
        }
        request.FileName = queue.front();
        queue.pop_front();
        return true;
    }
    platform::Dialogs* FPrevious = nullptr;
};

} // namespace testsupport
