// Renaming by a pattern: the pattern box beside the two modes, its menu of
// items, the last patterns used, and the rename itself. Every rename (one
// file, a selection, Rename All) reads the files' tags, shows the preview of
// every file with its old and new name (each conflict marked and left out)
// and changes nothing until the user goes ahead; then the files are renamed
// as one long command and one step of undo.
#include "app/Unit1.h"

#include "platform/Dialogs.h"
#include "session/FieldPlan.h"
#include "session/FileValues.h"
#include "session/TagSteps.h"
#include "session/Pattern.h"

#include <QActionGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace {

QString FromUtf8(std::string_view text)
{
    // A string_view need not end in a zero byte, so its length has to be passed.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Zero takes the plural: "0 files will be renamed", "1 file will be renamed".
std::string Counted(std::size_t n, const char* one, const char* several)
{
    return std::to_string(n) + " " + (n == 1 ? one : several);
}

// The preview's table: old and new name, and why a file is left out.
platform::PreviewRequest PreviewOf(const session::TPlan& plan, const std::string& caption)
{
    // Rows and Marked run in parallel, one entry in each for every row of the plan, so both must
    // be filled in the same pass.
    platform::PreviewRequest request;
    request.Title = caption;
    request.Columns = {"Name", "New name", "Left out because"};
    request.ConfirmText = "Rename";
    request.Rows.reserve(plan.Rows.size());
    for (const session::TPlanRow& row : plan.Rows) {
        std::string note = row.Reason;
        if (row.State == session::TPlanState::psSame)
            note = "has this name already";
        // A file left out shows no new name, so that the table does not promise a rename that will
        // not happen.
        request.Rows.push_back({row.Old, row.LeftOut() ? std::string() : row.New, note});
        request.Marked.push_back(row.LeftOut());
    }
    const std::size_t renamed = plan.Count(session::TPlanState::psRename);
    // With nothing to rename the preview still appears and gives the reasons, but cannot be
    // confirmed.
    request.CanConfirm = renamed > 0;
    // The parts are added only where they count something, for instance "3 files will be renamed;
    // 1 file is left out (marked); 2 files have their names already."
    request.Text = Counted(renamed, "file will be renamed", "files will be renamed");
    if (const std::size_t out = plan.LeftOut(); out > 0)
        request.Text += "; " + Counted(out, "file is left out", "files are left out") + " (marked)";
    if (const std::size_t same = plan.Count(session::TPlanState::psSame); same > 0)
        request.Text += "; " + Counted(same, "file has its name already", "files have their names already");
    request.Text += ".";
    return request;
}

} // namespace

// Fills the box and the menu first and connects the signals last, so that setting the first values
// does not start ModeToPattern or PatternToMode. NameOptions and setReplaceWith use the actions
// created here, so this must run before them.
void TForm1::SetUpPatternBox()
{
    PatternBox->setStyleSheet(QString());
    PatternBox->setMaxCount(KeptPatterns);
    PatternBox->setEditText(PatternInEffect());
    auto* menu = new QMenu(PatternItemsBtn);
    for (const session::TPatternMenuItem& item : session::PatternMenuItems()) {
        const QString text = FromUtf8(item.Item);
        // The item goes in at the cursor, in place of selected text if there is some. The lambda
        // holds its own copy of the text because the loop's variable is gone when the menu is
        // used.
        menu->addAction(FromUtf8(item.Caption) + QStringLiteral("\t") + text, this, [this, text] {
            PatternBox->lineEdit()->insert(text);
            PatternToMode();
            PatternBox->setFocus();
        });
    }
    menu->addSeparator();
    FatSafeNames = menu->addAction(QStringLiteral("Names that Windows and FAT drives accept"));
    FatSafeNames->setCheckable(true);
    QMenu* replace = menu->addMenu(QStringLiteral("Replace \"/\" in values with"));
    ReplaceWithGroup = new QActionGroup(replace);
    for (const QString& text : ReplacementTexts()) {
        QAction* choice = replace->addAction(text == QStringLiteral(" ") ? QStringLiteral("a blank")
                                             : text.isEmpty()            ? QStringLiteral("nothing")
                                                                         : QStringLiteral("\"%1\"").arg(text));
        choice->setCheckable(true);
        // The replacement itself is kept as data, as the caption cannot serve for it: a blank and
        // an empty text are shown as words, the others in quotes.
        choice->setData(text);
        choice->setChecked(text == QStringLiteral("-"));
        ReplaceWithGroup->addAction(choice);
    }
    PatternItemsBtn->setMenu(menu);
    PatternItemsBtn->setStyleSheet(QStringLiteral("QPushButton::menu-indicator { width: 0; }"));
    // A switch of mode toggles both buttons; only the one turned on writes its pattern into the
    // box.
    connect(TitleRb, &QRadioButton::toggled, this, [this](bool on) { if (on) ModeToPattern(); });
    connect(TitArtRb, &QRadioButton::toggled, this, [this](bool on) { if (on) ModeToPattern(); });
    // The separator is part of the artist and title pattern alone, so in the other modes a change
    // to it leaves the box as it is.
    connect(Separator, &QLineEdit::textChanged, this, [this] { if (TitArtRb->isChecked()) ModeToPattern(); });
    connect(PatternBox, &QComboBox::editTextChanged, this, [this] { PatternToMode(); });
}

// The one list of permitted replacements, used both to build the menu and to check a value in
// setReplaceWith. The empty string is a real choice here: the slash is dropped.
const QStringList& TForm1::ReplacementTexts()
{
    static const QStringList texts = {QStringLiteral("-"), QStringLiteral("_"), QStringLiteral(" "), QString()};
    return texts;
}

session::TNameOptions TForm1::NameOptions() const
{
    session::TNameOptions options;
    options.FatSafe = FatSafeNames->isChecked();
    // With no choice checked, ReplaceWith keeps the value a new TNameOptions has.
    if (QAction* chosen = ReplaceWithGroup->checkedAction())
        options.ReplaceWith = chosen->data().toString().toStdString();
    return options;
}

void TForm1::setReplaceWith(const QString& text)
{
    // A text that is not among the choices falls back to "-", so one action ends up checked
    // whatever comes in: "+" gives "-", while an empty text stays empty.
    const QString chosen = ReplacementTexts().contains(text) ? text : QStringLiteral("-");
    for (QAction* choice : ReplaceWithGroup->actions())
        choice->setChecked(choice->data().toString() == chosen);
}

// A checked mode decides over the text in the box; the box counts when neither is checked.
QString TForm1::PatternInEffect() const
{
    if (TitleRb->isChecked())
        return FromUtf8(session::TitlePattern());
    if (TitArtRb->isChecked())
        return FromUtf8(session::ArtistTitlePattern(Separator->text().toStdString()));
    return PatternBox->currentText();
}

// The box and the two modes follow each other, and FPatternSync breaks the circle: setEditText
// signals a change, which calls PatternToMode, and that returns at once while the flag is set.
void TForm1::ModeToPattern()
{
    if (FPatternSync)
        return;
    FPatternSync = true;
    PatternBox->setEditText(PatternInEffect());
    FPatternSync = false;
}

// Typing a mode's exact pattern checks that mode, and any other text unchecks both. FPatternSync
// keeps the toggled signals from calling ModeToPattern, which would write into the box while the
// user types.
void TForm1::PatternToMode()
{
    if (FPatternSync)
        return;
    FPatternSync = true;
    const std::string text = PatternBox->currentText().toStdString();
    const bool title = text == session::TitlePattern();
    // The title pattern is tried first, so at most one mode is checked even if the two patterns
    // were equal.
    const bool artistTitle = !title && text == session::ArtistTitlePattern(Separator->text().toStdString());
    // Neither mode: both unchecked, which a group of two radio buttons
    // allows only while they are not exclusive.
    for (QRadioButton* mode : {TitleRb, TitArtRb})
        mode->setAutoExclusive(false);
    TitleRb->setChecked(title);
    TitArtRb->setChecked(artistTitle);
    // Exclusive again, so that a click on one mode turns the other off.
    for (QRadioButton* mode : {TitleRb, TitArtRb})
        mode->setAutoExclusive(true);
    FPatternSync = false;
}

// The order is that of the box's list, the latest used first, as RememberPattern puts it there.
QStringList TForm1::RecentPatterns() const
{
    QStringList patterns;
    for (int i = 0; i < PatternBox->count(); ++i)
        patterns << PatternBox->itemText(i);
    return patterns;
}

void TForm1::setRecentPatterns(const QStringList& patterns)
{
    // Clearing and filling the list can change the edit text, so the text is saved and put back.
    // The flag is held throughout, so the modes do not react to the states in between.
    const QString text = PatternBox->currentText();
    FPatternSync = true;
    PatternBox->clear();
    // Repeated patterns and those beyond KeptPatterns are dropped, the earlier one staying: "A",
    // "B", "A" gives "A", "B".
    for (const QString& pattern : patterns)
        if (PatternBox->count() < KeptPatterns && PatternBox->findText(pattern, Qt::MatchExactly) < 0)
            PatternBox->addItem(pattern);
    PatternBox->setEditText(text);
    FPatternSync = false;
}

// A pattern already in the list moves to the front instead of appearing twice: with "A", "B", "C",
// using "C" gives "C", "A", "B". A new one pushes the oldest out of a full list.
void TForm1::RememberPattern(const QString& pattern)
{
    QStringList patterns = RecentPatterns();
    patterns.removeAll(pattern);
    patterns.prepend(pattern);
    setRecentPatterns(patterns.mid(0, KeptPatterns));
}

// Reading and renaming are two long commands with the preview between them. Nothing on disk
// changes before the preview is confirmed.
void TForm1::RenameByPattern(const std::vector<int>& rows, const std::string& caption)
{
    // Taken once at the start, so the pattern remembered later is the one the plan was made with.
    const QString patternText = PatternInEffect();
    const session::TPatternParse parse = session::ParsePattern(patternText.toStdString());
    if (!parse) {
        platform::CurrentDialogs().MessageBox("Warning", "The rename pattern cannot be used:\n" + parse.Error,
                                              platform::TMsgDlgType::mtWarning, platform::mbOK);
        return;
    }
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    for (int row : rows)
        paths.push_back(ListBox1->Get(row));
    session::TPlan plan;
    {
        // The block ends this run before the preview opens; the renaming below starts a run of its
        // own.
        TLongCommand::TRun run(LongCommand, QStringLiteral("Reading"));
        if (!run)
            return;
        plan = session::PlanRenames(paths, parse.Pattern, NameOptions(), session::FileValuesReader(parse.Pattern),
                                    [this](std::int64_t done, std::int64_t total) {
                                        return LongCommand.Step(done, total);
                                    });
        // A stopped read gives a plan for only some of the files. It is dropped whole, without a
        // preview, and the message tells how many of the files were read.
        if (!plan.Complete) {
            LongCommand.Finish(TLongCommand::StoppedText(static_cast<std::int64_t>(plan.Rows.size()),
                                                         static_cast<std::int64_t>(paths.size())));
            return;
        }
    }
    if (!platform::CurrentDialogs().ConfirmPreview(PreviewOf(plan, caption)))
        return;
    // Remembered once the user has confirmed, even if some files then fail to be renamed.
    RememberPattern(patternText);
    TLongCommand::TRun run(LongCommand, QStringLiteral("Renaming"));
    if (!run)
        return;
    const auto renamed = Session->RenamePlanned(plan, LongCommand, caption, rows.size() > 1);
    // Fewer rows done than planned means the command was stopped. The failures up to that point
    // are still reported below.
    if (renamed.Done < static_cast<std::int64_t>(plan.Rows.size()))
        LongCommand.Finish(TLongCommand::StoppedText(renamed.Done, static_cast<std::int64_t>(plan.Rows.size())));
    ReportNotRenamed(renamed.Failures);
}

void TForm1::TagsFromNames1Click(QObject*)
{
    if (ListBox1->Count() == 0 || LongCommand.Running())
        return;
    const session::TPatternParse parse = session::ParsePattern(PatternInEffect().toStdString());
    // A pattern may be fit for making names and yet not for reading them, so it has to pass a
    // second test. An empty refusal means it passed both.
    std::string refusal = parse ? session::NameMatchRefusal(parse.Pattern) : parse.Error;
    if (!refusal.empty()) {
        platform::CurrentDialogs().MessageBox("Warning", "The pattern cannot read names:\n" + refusal,
                                              platform::TMsgDlgType::mtWarning, platform::mbOK);
        return;
    }
    session::TFieldPlan plan;
    if (!PlanFields(
            [&](const std::vector<std::string>& paths, const session::TProgress& progress) {
                return session::PlanFromNames(paths, parse.Pattern, progress);
            },
            plan))
        return;
    // True means the writing was begun, so the pattern is remembered even where single files
    // failed, but not after a cancelled preview.
    if (WriteFieldPlanAsStep(plan, "Tags from File Names"))
        RememberPattern(PatternInEffect());
}

// Shows the plan, then writes it as one step. Returns false if the user declines, the command
// cannot start or the old tags cannot be kept; true in other cases, also when the writing was
// stopped or some files failed, which are reported here.
bool TForm1::WriteFieldPlanAsStep(const session::TFieldPlan& plan, const std::string& caption)
{
    platform::PreviewRequest request;
    request.Title = caption;
    request.Columns = {"Name", "Fields", "Left out because"};
    request.ConfirmText = "Write";
    for (const session::TFieldRow& row : plan.Rows) {
        std::string fields;
        for (const session::TFieldChange& change : row.Changes)
            fields += (fields.empty() ? "" : ", ") + session::FieldName(change.Keyword) + " \"" + change.New + "\"";
        // The last column gives the reason for a file left out, "unchanged" for one without
        // changes, and nothing for one that will be written.
        request.Rows.push_back({row.Path, fields, row.LeftOut() ? row.Reason : row.Changes.empty() ? "unchanged" : ""});
        request.Marked.push_back(row.LeftOut());
    }
    const std::size_t changed = plan.Changed();
    request.CanConfirm = changed > 0;
    request.Text = Counted(changed, "file gets new fields", "files get new fields");
    if (const std::size_t out = plan.LeftOut(); out > 0)
        request.Text += "; " + Counted(out, "file is left out", "files are left out") + " (marked)";
    request.Text += ".";
    if (!platform::CurrentDialogs().ConfirmPreview(request))
        return false;

    TLongCommand::TRun run(LongCommand, QStringLiteral("Writing the fields:"));
    if (!run)
        return false;
    std::vector<std::string> written;
    // The same test as in the writing loop below: the two must agree, or a file would be written
    // without having been kept first.
    for (const session::TFieldRow& row : plan.Rows)
        if (!row.LeftOut() && !row.Changes.empty())
            written.push_back(row.Path);
    session::TTagKeeper keeper(Session->History, caption + " (" + std::to_string(written.size()) + " files)");
    // Comes before the first write, while the files still hold their old tags. If they cannot be
    // kept, nothing is written.
    if (!keeper.Keep(written))
        return false;
    std::vector<std::string> failures;
    const auto count = static_cast<std::int64_t>(plan.Rows.size());
    for (std::int64_t i = 0; i < count; ++i) {
        // Progress counts all rows of the plan, also those skipped below. A stop ends the loop
        // between two files, and those already written stay so.
        if (!LongCommand.Step(i, count)) {
            LongCommand.Finish(TLongCommand::StoppedText(i, count));
            break;
        }
        const session::TFieldRow& row = plan.Rows[static_cast<std::size_t>(i)];
        if (row.LeftOut() || row.Changes.empty())
            continue;
        // One file's failure does not hold up the rest: its message is collected for the end. The
        // keeper is told only of files that were really written.
        if (std::string error = session::WriteTagEdit(row.Path, row.Edits, TagEditOptions()); !error.empty())
            failures.push_back(std::move(error));
        else
            keeper.Written(row.Path);
    }
    // The analyser follows its file, as after every write.
    if (!Analyser->FileName().empty())
        Analyser->ReadData();
    if (failures.empty())
        return true;
    std::string text = failures.size() == 1 ? "The fields were not written to this file:"
                                            : "The fields were not written to these files:";
    for (const std::string& failure : failures)
        text += "\n" + failure;
    platform::CurrentDialogs().MessageBox("Warning", text, platform::TMsgDlgType::mtWarning, platform::mbOK);
    return true;
}

// Runs make over the selected files and puts the result into plan. Returns false if the command
// could not start or was stopped; plan may then be partly filled and must not be written.
bool TForm1::PlanFields(
    const std::function<session::TFieldPlan(const std::vector<std::string>&, const session::TProgress&)>& make,
    session::TFieldPlan& plan)
{
    std::vector<int> rows = ListBox1->SelectedRows();
    // Without a selection the whole list is meant.
    if (rows.empty())
        for (int i = 0; i < ListBox1->Count(); ++i)
            rows.push_back(i);
    std::vector<std::string> paths;
    for (int row : rows)
        paths.push_back(ListBox1->Get(row));
    // This run ends with the function, so the command is free again when the caller goes on to the
    // preview and the writing.
    TLongCommand::TRun run(LongCommand, QStringLiteral("Reading"));
    if (!run)
        return false;
    plan = make(paths, [this](std::int64_t done, std::int64_t total) { return LongCommand.Step(done, total); });
    if (plan.Complete)
        return true;
    LongCommand.Finish(TLongCommand::StoppedText(static_cast<std::int64_t>(plan.Rows.size()),
                                                 static_cast<std::int64_t>(paths.size())));
    return false;
}

void TForm1::CaseAndReplace1Click(QObject*)
{
    if (ListBox1->Count() == 0 || LongCommand.Running())
        return;
    platform::FieldChangeRequest ask;
    ask.Title = "Case and Replace";
    ask.Fields = {"title", "artist", "album", "comment", "genre", "album-artist", "composer", "year", "track", "disc", "all"};
    ask.Cases = {"title", "sentence", "lower", "upper"};
    // The dialog opens with the last answers; "title" stands in where there are none yet.
    ask.Field = FFieldChange.Field.empty() ? "title" : FFieldChange.Field;
    ask.Case = FFieldChange.Case.empty() ? "title" : FFieldChange.Case;
    ask.Replace = FFieldChange.Replace;
    ask.Find = FFieldChange.Find;
    ask.Replacement = FFieldChange.Replacement;
    ask.Regex = FFieldChange.Regex;
    // The default words are joined with blanks, so "a", "of", "the" become "a of the". An empty
    // stored list counts as not set and brings the defaults back at the next opening.
    if (FFieldChange.SmallWords.empty())
        for (const std::string& word : session::DefaultSmallWords())
            ask.SmallWords += (ask.SmallWords.empty() ? "" : " ") + word;
    else
        ask.SmallWords = FFieldChange.SmallWords;
    if (!platform::CurrentDialogs().AskFieldChange(ask))
        return;
    // Stored before the checks, so an entry that is refused is there to be corrected when the
    // dialog is opened again.
    FFieldChange = ask;
    std::vector<std::string> keywords;
    session::TCaseMode mode{};
    const session::TReplace replace{ask.Find, ask.Replacement, ask.Regex};
    std::string refusal;
    // The tests also fill keywords and mode, which the plan needs. The letter case is looked at
    // only when not replacing, so a mode left at its initial value does not reach PlanCase.
    if (!session::ParseFieldName(ask.Field, keywords))
        refusal = "no such field: " + ask.Field;
    else if (!ask.Replace && !session::ParseCaseMode(ask.Case, mode))
        refusal = "no such letter case: " + ask.Case;
    else if (ask.Replace)
        refusal = session::ReplaceRefusal(replace);
    if (!refusal.empty()) {
        platform::CurrentDialogs().MessageBox("Warning", "The fields cannot be changed so:\n" + refusal,
                                              platform::TMsgDlgType::mtWarning, platform::mbOK);
        return;
    }
    std::vector<std::string> smallWords;
    // Empty parts are skipped, so several blanks in a row do not make empty words.
    for (const QString& word : QString::fromStdString(ask.SmallWords).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        smallWords.push_back(word.toStdString());
    session::TFieldPlan plan;
    if (!PlanFields(
            [&](const std::vector<std::string>& paths, const session::TProgress& progress) {
                return ask.Replace ? session::PlanReplace(paths, keywords, replace, progress)
                                   : session::PlanCase(paths, keywords, mode, smallWords, progress);
            },
            plan))
        return;
    WriteFieldPlanAsStep(plan, "Case and Replace");
}

