// TMoreTags: the "More Tags" panel beside the tag panel. It shows the album
// fields the tag panel has no box for (track and disc with their totals,
// album artist, composer), the lyrics (the first USLT frame), the front
// cover (the picture of type 3, else the first picture) as a thumbnail with
// its size, and every frame of the tag in a table (id, description, value;
// text frames and TXXX editable in place, other frames "binary, N bytes").
//
// It follows the selection as the tag panel does: with several files
// selected a box shows what they share, else a grey "(different)". Files
// are read and the cover is decoded off the event loop (a thread of the
// panel's own); a newer selection drops an older read. What the user edits
// since the selection becomes part of the tag panel's write (Edits): only
// edited fields are written, and a cover box not edited never touches any
// file's pictures.
//
// Pictures are outside input: a cover is decoded scaled to the thumbnail,
// only when it is a JPEG or PNG by its content of at most
// session::MaxPictureBytes and at most MaxPicturePixels on either side;
// anything else is shown by its size and kept.
#pragma once

#include "id3v2/ID3v2Tag.h"
#include "session/TagEdit.h"

#include <QImage>
#include <QSize>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QThreadPool;

// What the panel shows of a set of files, read off the event loop.
struct TMoreTagsRead {
    struct TValue {
        std::string Text;
        bool Differs = false;
    };
    struct TFrameRow {
        id3v2::TFrameEntry Entry;
        bool Differs = false; // another file of the selection holds another value, or none
    };
    std::uint64_t Generation = 0;
    std::size_t Files = 0;
    TValue TrackNumber, TrackTotal, DiscNumber, DiscTotal, AlbumArtist, Composer, Lyrics;
    // The front cover of the first file and whether the others' differ.
    std::optional<id3v2::TPicture> Cover;
    bool CoverDiffers = false;
    bool OtherPictures = false; // a file holds more than one picture
    QImage Thumbnail;   // empty when it could not be decoded
    QSize CoverPixels;  // as the picture's header gives it
    std::string CoverNote; // why there is no thumbnail
    std::vector<TFrameRow> Frames; // of the first file, at most MaxFrameRows
    std::size_t MoreFrames = 0;    // the first file's frames beyond them
    std::vector<std::string> Errors; // files that could not be read, named with the reason
};

class TMoreTags final : public QWidget {
public:
    explicit TMoreTags(QWidget* parent = nullptr);
    ~TMoreTags() override;

    // The table shows at most this many frames, then "N more frames, kept".
    static constexpr std::size_t MaxFrameRows = 10000;
    // Pictures larger than this on either side are not decoded.
    static constexpr int MaxPicturePixels = 10000;
    // The thumbnail's side at the design scale.
    static constexpr int ThumbnailSide = 72;
    // The panel's width at the design scale.
    static constexpr int DesignWidth = 320;

    // Shows these files (none: an empty panel); the edits are forgotten.
    void Show(std::vector<std::string> paths);
    // Reads the files shown again (after a write).
    void Refresh();
    const std::vector<std::string>& Paths() const { return FPaths; }
    // A read or a decode is running.
    bool Reading() const { return FReading; }
    // Runs once each read has been shown (tests wait for it).
    std::function<void()> OnShown;

    // Whether the user edited anything since the selection, and the edit
    // for the file at `path` (the track or disc number or total edited
    // alone keeps the file's own other half).
    bool Edited() const;
    // Why the edits cannot be written (a number that is none, a frame id
    // that is no text frame's), empty when they can.
    std::string CheckEdits() const;
    session::TTagEdits EditsFor(const std::string& path) const;
    // Whether the edit sets a field only an ID3v2 tag holds (album artist,
    // composer, disc, lyrics, a frame, a picture): a file without an ID3v2
    // tag then gets one, or the field would be lost while "Written" is said.
    static bool HoldsV2Only(const session::TTagEdits& edits);
    // Adds the panel's edits for the file to `edits`.
    void AddEditsFor(const std::string& path, session::TTagEdits& edits) const;

    // A picture file as the new front cover of every file shown: refused
    // with the reason (shown in a warning) when it is not a JPEG or PNG, or
    // too large.
    void SetCoverFromFile(const std::string& path);
    // Saves the cover shown to a file (asked through the dialog seam).
    void SaveCover();
    // Removes the front cover of every file shown.
    void RemoveCover();
    // A new row for a text frame or TXXX: the id is typed in place.
    void AddFrameRow();
    // Removes the text frame or TXXX of the current row.
    void DeleteFrameRow();

    // The texts the cover box shows for a picture: "600 × 600, 123,456 bytes".
    static QString CoverText(const QSize& pixels, std::int64_t bytes);
    // Decodes a picture scaled into side × side (off the event loop). The
    // reason goes to `note` when it is not shown.
    static QImage Thumbnail(const std::string& data, int side, QSize& pixels, std::string& note);
    // Reads what the panel shows of the files (off the event loop); stops
    // early when `generation` no longer equals `current`.
    static TMoreTagsRead ReadFiles(const std::vector<std::string>& paths, int side, std::uint64_t generation,
                                   const std::atomic<std::uint64_t>& current);

    // The controls (tests drive them).
    QLineEdit* TrackEdit = nullptr;
    QLineEdit* TrackTotalEdit = nullptr;
    QLineEdit* DiscEdit = nullptr;
    QLineEdit* DiscTotalEdit = nullptr;
    QLineEdit* AlbumArtistEdit = nullptr;
    QLineEdit* ComposerEdit = nullptr;
    QPlainTextEdit* LyricsEdit = nullptr;
    QLabel* CoverImage = nullptr;
    QLabel* CoverInfo = nullptr;
    QPushButton* CoverSetBtn = nullptr;
    QPushButton* CoverSaveBtn = nullptr;
    QPushButton* CoverRemoveBtn = nullptr;
    QTableWidget* FramesTable = nullptr;
    QPushButton* FrameAddBtn = nullptr;
    QPushButton* FrameDeleteBtn = nullptr;
    // Writes the edits (the tag panel's "Write ID3 Tag").
    QPushButton* WriteBtn = nullptr;

private:
    enum TBox { bTrack, bTrackTotal, bDisc, bDiscTotal, bAlbumArtist, bComposer, bLyrics, bBoxes };
    void StartRead();
    void ShowRead(TMoreTagsRead read);
    void ShowCover(const QImage& thumbnail, const QSize& pixels, std::int64_t bytes, const std::string& note,
                   bool differs, bool present);
    void FillFrames(const TMoreTagsRead& read);
    void FrameEdited(QTableWidgetItem* item);
    QString BoxText(TBox box) const;
    void Clear();

    std::vector<std::string> FPaths;
    QThreadPool* FPool = nullptr;
    std::atomic<std::uint64_t> FGeneration{0};
    bool FReading = false;
    bool FFilling = false; // the program fills the boxes: no edit
    unsigned FEdited = 0;  // bits of TBox
    // The cover edit: a new front cover, or the front cover removed.
    std::optional<id3v2::TPicture> FNewCover;
    bool FRemoveCover = false;
    std::optional<id3v2::TPicture> FShownCover; // the one shown (to save)
    bool FCoverDiffers = false;
    bool FOtherPictures = false; // a file shown holds pictures besides its front cover
    // The frames edited in place or added: key ("TCOP" or "TXXX:desc") to value.
    std::map<std::string, std::string> FFrameEdits;
    std::size_t FShownFrameRows = 0;
};
