// TSelectionView: the tag panel while several entries of the file list are
// selected. The tag boxes show what the selected files share and stay empty
// with a grey "(different)" placeholder where they differ; the size and
// duration boxes show the totals, the rate boxes "(different)" where the
// rates differ. A selection of more than StepLimit files is read in steps
// with the event loop running between them (so the window keeps answering)
// and its progress shown in CountLbl; a new selection cancels it.
//
// It also keeps which tag boxes the user has edited since the selection
// (typed into, even to empty): those are the fields a write to several files
// sets. A box filled by the program is not edited.
#pragma once

#include "app/Unit1.h"

#include <QString>

#include <memory>

class TSelectionView {
public:
    // Binds itself to the edits of the form's tag boxes.
    explicit TSelectionView(TForm1& form);
    ~TSelectionView();

    // A selection was made: a read that runs is cancelled and the edits are
    // forgotten. With several entries selected, starts showing them and
    // returns true; with one (or none) returns false and the panel shows the
    // entry as for a single selection.
    bool Show();

    // The tag boxes edited since the selection.
    TForm1::TTagBoxes Edited() const { return FEdited; }
    // Whether a stepped read is still running.
    bool Reading() const;

    // Selections of up to this many files are read at once.
    static constexpr int StepLimit = 200;
    // The event loop runs after at most this long of reading, or this many
    // files.
    static constexpr int StepMilliseconds = 30;
    static constexpr std::size_t StepFiles = 500;

    static const QString Different; // "(different)"

private:
    struct TRead;
    void Step(const std::shared_ptr<TRead>& read);
    void Finish(const TRead& read);
    void Cancel();
    void Progress(const TRead& read);
    void BoxEdited(TForm1::TTagBox box);

    TForm1& FForm;
    TForm1::TTagBoxes FEdited = 0;
    std::shared_ptr<TRead> FRead;
    // CountLbl's text before the progress of a read replaced it.
    QString FCountText;
    bool FProgressShown = false;
};
