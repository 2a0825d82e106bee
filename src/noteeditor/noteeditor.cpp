/*
 * Runs the note editing panel: a title line, a collapsible summary memo, a body shown in a browser
 * page, and a bottom bar with attachments and tags. Title and summary edits call MarkDirty, which
 * starts a repeating two-second save timer; SaveNow then stores the title, the summary and
 * FCurrentHTML. StoreNote wraps every database write: a failure keeps the changes in FUnsaved, and
 * the retry timer keeps trying them. After a save, annotation records whose span ids left the body
 * are kept in FRemovedAnnotations so that RestoreAnnotations can recreate them. Each load sent to
 * the page gets a new FLoadSeq number, and FLoadNotes records which note that number was for.
 */
#include "noteeditor.h"

#include "attachmentpane.h"
#include "database.h"
#include "dlgseam.h"
#include "guarded.h"
#include "pagemessages.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

using pagemessages::Message;
using pagemessages::TToPage;

namespace {

// Fixed pixel heights and widths used by the layout and by the grip drag limits.
const int ToolbarHeight = 36;
const int SaveStatusWidth = 80;
const int ToggleHeight = 22;
const int GripHeight = 5;
const int TagStripHeight = 48;

// Scales a length given for 96 PPI to the screen's PPI, rounding to nearest; for example 130 at
// 144 PPI gives 195.
int RoundScaled(int AValue, int APPI)
{
    return static_cast<int>(std::lround(AValue * static_cast<double>(APPI) / 96.0));
}

} // namespace

QByteArray JSONEscapeStr(const QByteArray& AText)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // Reserves for about one escape in eight bytes, so typical text needs no regrowth.
    out.reserve(AText.size() + AText.size() / 8 + 8);
    for (const char ch : AText) {
        const auto b = static_cast<unsigned char>(ch);
        switch (b) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case 8:
            out += "\\b";
            break;
        case 9:
            out += "\\t";
            break;
        case 10:
            out += "\\n";
            break;
        case 12:
            out += "\\f";
            break;
        case 13:
            out += "\\r";
            break;
        default:
            if (b < 32) {
                out += "\\u00";
                out += hex[b >> 4];
                out += hex[b & 15];
            } else {
                out += ch;
            }
        }
    }
    return out;
}

// Escapes through UTF-8 so that non-ASCII characters go through the byte version untouched.
QString JSONEscapeStr(const QString& AText)
{
    return QString::fromUtf8(JSONEscapeStr(AText.toUtf8()));
}

// Appends, without clearing AList, each annotation span id found in the HTML. The text is matched
// case-sensitively and the ann_ prefix is kept, so <span id="ann_7"> adds "ann_7". The scan stops
// at the first id with no closing quote or an empty value.
void ExtractAnnotSpanIds(const QString& AHTML, TStringArray& AList)
{
    static const QString start = QStringLiteral("id=\"ann_");
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = AHTML.indexOf(start, pos, Qt::CaseSensitive);
        if (at < 0)
            return;
        // Skips the four characters id=" so that the id starts at ann_.
        const qsizetype idStart = at + 4; // the "ann_"
        const qsizetype quote = AHTML.indexOf(u'"', idStart);
        if (quote < 0 || quote == idStart)
            return;
        AList.push_back(AHTML.mid(idStart, quote - idStart));
        pos = quote + 1;
    }
}

TNoteEditor::TNoteEditor(QWidget* AOwner) : TPanel(AOwner)
{
    SetColor(Qt::white);
    const QColor face = palette().color(QPalette::Button);

    // Summary panel: toggle, memo and grip.
    FSummaryPanel = new TPanel(this);
    // The toggle stays disabled until LoadNote opens a note; Clear disables it again.
    FSummaryToggle = new QPushButton(QStringLiteral("\u25B6 Summary"), FSummaryPanel);
    FSummaryToggle->setEnabled(false);
    FSummaryPanel->AddAligned(FSummaryToggle, alTop, ToggleHeight);
    FSummaryMemo = new QPlainTextEdit(FSummaryPanel);
    FSummaryMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont memoFont = FSummaryMemo->font();
    memoFont.setPointSize(10);
    FSummaryMemo->setFont(memoFont);
    FSummaryMemo->hide();
    FSummaryGrip = new TPanel(FSummaryPanel);
    FSummaryGrip->SetColor(face);
    FSummaryGrip->setCursor(Qt::SizeVerCursor);
    FSummaryGrip->hide();
    // Both grips and the toolbar are watched by eventFilter, which drives the drag resizing and
    // the title layout.
    FSummaryGrip->installEventFilter(this);
    FSummaryPanel->AddAligned(FSummaryGrip, alBottom, GripHeight);
    FSummaryPanel->AddAligned(FSummaryMemo, alClient);
    connect(FSummaryToggle, &QPushButton::clicked, this, Guarded([this] { ToggleSummary(); }));
    connect(FSummaryMemo, &QPlainTextEdit::textChanged, this, Guarded([this] { SummaryChange(); }));

    // Toolbar: save status and title.
    FToolbar = new TPanel(this);
    FToolbar->SetColor(face);
    FSaveStatus = NewPlainLabel(QString(), FToolbar);
    FSaveStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A longer word of what happened ("Editor restarted") takes two lines.
    FSaveStatus->setWordWrap(true);
    FToolbar->AddAligned(FSaveStatus, alRight, SaveStatusWidth);
    FTitleEdit = new QLineEdit(FToolbar);
    QFont titleFont = FTitleEdit->font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    FTitleEdit->setFont(titleFont);
    FTitleEdit->setPlaceholderText(QStringLiteral("Note title"));
    SetTitleLocked(true);
    FToolbar->installEventFilter(this);
    connect(FTitleEdit, &QLineEdit::textChanged, this, Guarded([this] { TitleChange(); }));

    // Bottom bar: grip, attachments and tag strip.
    FBottomBar = new TPanel(this);
    FGripPanel = new TPanel(FBottomBar);
    FGripPanel->SetColor(face);
    FGripPanel->setCursor(Qt::SizeVerCursor);
    FGripPanel->installEventFilter(this);
    FBottomBar->AddAligned(FGripPanel, alTop, GripHeight);
    FAttachPane = new TAttachmentPane(FBottomBar);
    FTagStrip = new TNoteTagStrip(FBottomBar);
    FTagStrip->OnChanged = [this](QObject*) { TagStripChanged(); };
    FBottomBar->AddAligned(FTagStrip, alBottom, TagStripHeight);
    FBottomBar->AddAligned(FAttachPane, alClient);

    AddAligned(FToolbar, alTop, ToolbarHeight);
    AddAligned(FSummaryPanel, alTop, ToggleHeight);
    // The bottom bar starts at 83 px; the grip drag later changes it.
    AddAligned(FBottomBar, alBottom, 83);

    // Browser host window and browser control.
    CreateBrowserControls();

    FSaveTimer = new QTimer(this);
    // Repeating rather than single shot: SaveNow stops it, and a tick skipped while the page is
    // awaited comes again two seconds later.
    FSaveTimer->setInterval(2000);
    FSaveTimer->setSingleShot(false);
    connect(FSaveTimer, &QTimer::timeout, this, Guarded([this] { SaveTimerTick(); }));
    FInitTimer = new QTimer(this);
    // The init timer starts at once and fires every 100 ms until InitTimerTick handles it.
    FInitTimer->setInterval(100);
    connect(FInitTimer, &QTimer::timeout, this, Guarded([this] { InitTimerTick(); }));
    FInitTimer->start();
    FWVFocusTimer = new QTimer(this);
    FWVFocusTimer->setInterval(150);
    connect(FWVFocusTimer, &QTimer::timeout, this, Guarded([this] { WVFocusTimerTick(); }));
    FRetryTimer = new QTimer(this);
    FRetryTimer->setInterval(SaveRetryMs);
    connect(FRetryTimer, &QTimer::timeout, this, Guarded([this] { RetryTimerTick(); }));
    FAnswerTimer = new QTimer(this);
    FAnswerTimer->setSingleShot(true);
    // When no answer arrives in time, the page is marked silent and the wait ends, so the status
    // stops showing "Saving…".
    connect(FAnswerTimer, &QTimer::timeout, this, Guarded([this] {
                FPageSilent = true;
                StopWaitingForPage();
            }));
    LayoutToolbar();
}

// Stops the save, retry and init timers so that none of their ticks run while the editor is being
// destroyed.
TNoteEditor::~TNoteEditor()
{
    FSaveTimer->stop();
    FRetryTimer->stop();
    FInitTimer->stop();
}

QString TNoteEditor::SaveStatus() const
{
    return FSaveStatus->text();
}

// A locked title is read-only and takes the button colour, so it does not look editable.
void TNoteEditor::SetTitleLocked(bool ALocked)
{
    FTitleEdit->setReadOnly(ALocked);
    QPalette pal = FTitleEdit->palette();
    pal.setColor(QPalette::Base,
                 ALocked ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
    FTitleEdit->setPalette(pal);
}

// The title fills the toolbar to the left of the save status, centred in the 36 px bar; its width
// is clamped at 0 when the toolbar is narrow.
void TNoteEditor::LayoutToolbar()
{
    const int h = FTitleEdit->sizeHint().height();
    const int right = FToolbar->width() - SaveStatusWidth;
    FTitleEdit->setGeometry(4, (ToolbarHeight - h) / 2, std::max(0, right - 4), h);
}

// Lays out the toolbar on resize and turns left-button drags on the two grips into panel heights.
// Returning true consumes the grip's mouse events. The summary grip sits at the panel's bottom, so
// dragging down makes the panel taller. The bar grip sits at the bar's top, so dragging up makes
// the bar taller.
bool TNoteEditor::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    return RunGuarded(true, [&] {
        if (AWatched == FToolbar && AEvent->type() == QEvent::Resize) {
            LayoutToolbar();
            return false;
        }
        const bool summaryGrip = AWatched == FSummaryGrip;
        const bool barGrip = AWatched == FGripPanel;
        if (!summaryGrip && !barGrip)
            return TPanel::eventFilter(AWatched, AEvent);
        const QEvent::Type type = AEvent->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(AEvent);
        const int y = mouse->globalPosition().toPoint().y();
        const int ppi = ScreenPPI();
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            if (summaryGrip) {
                FSummaryDragging = true;
                FSummaryStartY = y;
                FSummaryStartH = Extent(FSummaryPanel);
            } else {
                FGripDragging = true;
                FGripStartY = y;
                FGripStartH = Extent(FBottomBar);
            }
            return true;
        }
        if (type == QEvent::MouseMove) {
            if (summaryGrip && FSummaryDragging) {
                // At 96 PPI the summary panel stays between 67 px (toggle, grip and 40) and 400
                // px.
                const int minH = ToggleHeight + GripHeight + RoundScaled(40, ppi);
                int h = FSummaryStartH + (y - FSummaryStartY);
                h = std::min(std::max(h, minH), RoundScaled(400, ppi));
                SetExtent(FSummaryPanel, h);
                return true;
            }
            if (barGrip && FGripDragging) {
                const int minH = GripHeight + FAttachPane->GetHeaderPanelHeight() + TagStripHeight;
                // Reversed against the summary drag: moving up (smaller y) grows the bar.
                int h = FGripStartH + (FGripStartY - y);
                // The bar's minimum keeps the grip, the attachment header and the tag strip
                // visible. The maximum is 800 px at 96 PPI, with integer division.
                h = std::min(std::max(h, minH), ppi * 800 / 96);
                SetExtent(FBottomBar, h);
                // The attachment pane is told after every step so that it can lay out its new
                // height.
                FAttachPane->NotifyHeightChanged();
                return true;
            }
            return false;
        }
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            // A release ends the drag for that grip even if no press started one.
            if (summaryGrip)
                FSummaryDragging = false;
            else
                FGripDragging = false;
            return true;
        }
        return false;
    });
}

// The arrow shows whether the summary is expanded, and a trailing asterisk marks a summary that is
// not blank.
QString TNoteEditor::SummaryCaption(bool AExpanded) const
{
    QString caption =
        AExpanded ? QStringLiteral("\u25BC Summary") : QStringLiteral("\u25B6 Summary");
    if (!TrimText(FSummaryMemo->toPlainText()).isEmpty())
        caption += QStringLiteral(" *");
    return caption;
}

void TNoteEditor::CollapseSummary()
{
    FSummaryMemo->hide();
    FSummaryGrip->hide();
    // Shrinks the panel back to the toggle button alone.
    SetExtent(FSummaryPanel, ToggleHeight);
    FSummaryExpand = false;
    FSummaryToggle->setText(SummaryCaption(false));
}

void TNoteEditor::ToggleSummary()
{
    FSummaryExpand = !FSummaryExpand;
    if (FSummaryExpand) {
        FSummaryMemo->show();
        FSummaryGrip->show();
        // The expanded summary opens at 130 px at 96 PPI, scaled for the screen.
        SetExtent(FSummaryPanel, RoundScaled(130, ScreenPPI()));
        FSummaryToggle->setText(SummaryCaption(true));
    } else {
        CollapseSummary();
    }
}

// Records which note should get the caret in its body when it is loaded; DoLoadNote uses this
// once. Passing 0 cancels the request.
void TNoteEditor::FocusBodyOnLoad(int64_t ANoteId)
{
    FFocusBodyOf = ANoteId;
    if (ANoteId != 0)
        FocusBrowserHost();
}

void TNoteEditor::LoadNote(int64_t ANoteId)
{
    // A focus request for another note is dropped, so it cannot apply to a later load.
    if (ANoteId != FFocusBodyOf)
        FFocusBodyOf = 0;
    // Must run before FNoteId changes, because SaveNow saves whatever note FNoteId names.
    SaveIfDirty();
    FSaveTimer->stop();
    FPendingNoteId = 0;
    FRemovedAnnotations.clear();
    FNoteId = ANoteId;
    FCurrentHTML.clear();
    if (ANoteId == 0) {
        {
            // FLoading makes MarkDirty ignore the textChanged signals caused by filling the
            // fields. The scope guard clears it even if filling throws.
            FLoading = true;
            auto done = qScopeGuard([this] { FLoading = false; });
            FTitleEdit->clear();
            FSummaryMemo->clear();
        }
        CollapseSummary();
        FDirty = false;
        SetSaveStatus(QString());
        if (FReady)
            DoLoadNote(0);
        return;
    }
    // The database copy is replaced by any changes that failed to store, so the user sees their
    // latest text.
    TNote note = AppDB->GetNote(ANoteId);
    // Changes that could not be saved yet are what the note holds for the user.
    const auto unsaved = FUnsaved.find(ANoteId);
    if (unsaved != FUnsaved.end()) {
        note.Title = unsaved->second.Title;
        note.Summary = unsaved->second.Summary;
        note.Body = unsaved->second.Body;
    }
    FCurrentHTML = note.Body;
    SetTitleLocked(false);
    FSummaryToggle->setEnabled(true);
    {
        FLoading = true;
        auto done = qScopeGuard([this] { FLoading = false; });
        FTitleEdit->setText(note.Title);
        FTitleEdit->setCursorPosition(0);
        FSummaryMemo->setPlainText(note.Summary);
    }
    CollapseSummary();
    // A note with stored-failure changes opens dirty. The save timer is not started here;
    // RetryUnsaved saves the note through SaveNow while it stays open.
    FDirty = unsaved != FUnsaved.end();
    SetSaveStatus(FDirty ? QStringLiteral("Not saved") : QString());
    // Until the page is ready, the note id waits in FPendingNoteId.
    if (FReady)
        DoLoadNote(ANoteId);
    else
        FPendingNoteId = ANoteId;
}

// Sends the note's body to the page under a new sequence number and reloads the tag strip and the
// attachment pane. AAtPlace restores the saved scroll, block and caret only when FPlace belongs to
// this same note; otherwise those values go as empty optionals.
void TNoteEditor::DoLoadNote(int64_t ANoteId, bool AAtPlace)
{
    FEditMode = ANoteId != 0;
    ++FLoadSeq;
    FLoadNotes[FLoadSeq] = ANoteId;
    // Reports of older loads than these cannot be in flight any more.
    while (FLoadNotes.size() > 64)
        FLoadNotes.erase(FLoadNotes.begin());
    // The page shows the note where it was when it is shown again in place of a page that ended.
    const bool atPlace = AAtPlace && FPlace.NoteId == ANoteId;
    const auto place = [atPlace](const QString& AValue) {
        return atPlace ? std::optional<QString>(AValue) : std::nullopt;
    };
    // The page puts the caret into the body as it shows the note, before it confirms the load
    // and is given the keys held back until then.
    const bool focusBody = ANoteId != 0 && std::exchange(FFocusBodyOf, 0) == ANoteId;
    const bool focus = (AAtPlace && FRefocus) || focusBody;
    SendToJS(Message<TToPage::Load>(
        {{"html", FCurrentHTML},
         {"seq", QString::number(FLoadSeq)},
         {"scroll", place(FPlace.Scroll)},
         {"block", place(FPlace.Block)},
         {"caret", place(FPlace.Caret)},
         {"focus", focus ? std::optional(QStringLiteral("true")) : std::nullopt}}));
    // Without a note the page takes no typing.
    if (ANoteId == 0)
        SendToJS(Message<TToPage::SetViewMode>({{"readOnly", true}}));
    // Starts waiting for the page's answer to this load.
    WatchForAnswer();
    FTagStrip->LoadForNote(ANoteId);
    FAttachPane->LoadForNote(ANoteId);
}

void TNoteEditor::SaveIfDirty()
{
    if (FDirty)
        SaveNow();
}

// Empties the editor and locks it. Unlike LoadNote, it does not save first: FDirty is reset, and
// entries in FUnsaved remain for the retry timer. The page gets an empty load and read-only mode
// only once it is ready.
void TNoteEditor::Clear()
{
    FSaveTimer->stop();
    FNoteId = 0;
    FPendingNoteId = 0;
    FRemovedAnnotations.clear();
    FCurrentHTML.clear();
    {
        FLoading = true;
        auto done = qScopeGuard([this] { FLoading = false; });
        FTitleEdit->clear();
        FSummaryMemo->clear();
    }
    CollapseSummary();
    if (FReady) {
        ++FLoadSeq;
        FLoadNotes[FLoadSeq] = 0;
        SendToJS(Message<TToPage::Load>({{"html", QString()}, {"seq", QString::number(FLoadSeq)}}));
        WatchForAnswer();
    }
    SetTitleLocked(true);
    FSummaryToggle->setEnabled(false);
    if (FReady)
        SendToJS(Message<TToPage::SetViewMode>({{"readOnly", true}}));
    FTagStrip->LoadForNote(0);
    FAttachPane->LoadForNote(0);
    FDirty = false;
    SetSaveStatus(QString());
}

// Ignored while fields are being filled programmatically.
void TNoteEditor::MarkDirty()
{
    if (FLoading)
        return;
    FDirty = true;
    SetSaveStatus(QStringLiteral("Unsaved"));
    // Counted from the first change not yet saved, not from the last: changes that go on (the
    // page's reports of typing that does not pause) are saved while they do.
    if (!FSaveTimer->isActive())
        FSaveTimer->start();
}

void TNoteEditor::SetSaveStatus(const QString& AText)
{
    FStatusText = AText;
    ShowSaveStatus();
}

// While the page's answer is awaited, the label shows "Saving…". FStatusText keeps the real
// status, which is shown again afterwards.
void TNoteEditor::ShowSaveStatus()
{
    FSaveStatus->setText(AwaitingPage() ? QStringLiteral("Saving\u2026") : FStatusText);
}

void TNoteEditor::SaveTimerTick()
{
    // While the page is asked for its pending edit, the answer's save includes this one.
    if (AwaitingPage())
        return;
    SaveNow();
}

// Does nothing without an open dirty note. If the store fails, FDirty stays set and the status
// reads "Not saved", so a later retry or tick tries again.
void TNoteEditor::SaveNow()
{
    if (FNoteId == 0 || !FDirty)
        return;
    FSaveTimer->stop();
    // The note id is copied so that the callbacks below report the note that was saved.
    const int64_t noteId = FNoteId;
    // A note is never stored without a title: an emptied one is stored as a new note's is.
    QString title = TrimText(FTitleEdit->text());
    if (title.isEmpty())
        title = QStringLiteral("Untitled");
    if (!StoreNote(noteId, title, FSummaryMemo->toPlainText(), FCurrentHTML)) {
        SetSaveStatus(QStringLiteral("Not saved"));
        return;
    }
    // The annotation records are read before SyncAnnotations deletes those whose span ids are no
    // longer in the body.
    TStringArray keep;
    ExtractAnnotSpanIds(FCurrentHTML, keep);
    // The records about to go are kept while the note is shown: an undo can bring their spans
    // back.
    for (TAnnotation& a : AppDB->GetAnnotationsByNote(noteId))
        if (std::find(keep.begin(), keep.end(), a.SpanId) == keep.end())
            FRemovedAnnotations.push_back(std::move(a));
    const int32_t removed = AppDB->SyncAnnotations(noteId, keep);
    FDirty = false;
    SetSaveStatus(QStringLiteral("Saved"));
    if (OnNoteSaved)
        OnNoteSaved(this, noteId);
    // The orphaned callback fires only when SyncAnnotations reports at least one removed record.
    if (removed > 0 && OnAnnotationsOrphaned)
        OnAnnotationsOrphaned(this, noteId);
}

// Stores body HTML that the page reported for a note that is not the open one. A note whose Id
// reads 0 is skipped. Title and summary come from FUnsaved when it holds the note, and the body is
// then always stored. Otherwise an unchanged body causes no write. Removed annotations are synced
// but not kept for restoring.
void TNoteEditor::SaveLateReport(int64_t ANoteId, const QString& AHTML)
{
    TNote note = AppDB->GetNote(ANoteId);
    if (note.Id == 0)
        return;
    const auto unsaved = FUnsaved.find(ANoteId);
    if (unsaved != FUnsaved.end()) {
        note.Title = unsaved->second.Title;
        note.Summary = unsaved->second.Summary;
    } else if (note.Body == AHTML) {
        return;
    }
    if (!StoreNote(ANoteId, note.Title, note.Summary, AHTML))
        return;
    TStringArray keep;
    ExtractAnnotSpanIds(AHTML, keep);
    AppDB->SyncAnnotations(ANoteId, keep);
    // The note is no longer shown: its annotations are not in the annotations pane.
    if (OnNoteSaved)
        OnNoteSaved(this, ANoteId);
}

namespace {

// Why a save failed, in the user's words.
QString SaveFailureReason(const std::exception& AError)
{
    // Errors that are not ESQLiteError map to code 0 and get the default wording with their what()
    // text.
    const auto* db = dynamic_cast<const ESQLiteError*>(&AError);
    // The low byte of an SQLite extended result code is its primary code, so variants such as a
    // busy snapshot match the busy case.
    switch (db ? db->Code() & 0xff : 0) {
    case 5: // busy
    case 6: // locked
        return QStringLiteral("the database file is in use by another program");
    case 8: // read-only
        return QStringLiteral("the database file cannot be written to");
    case 13: // full
        return QStringLiteral("the disk is full");
    case 10: // I/O error
        return QStringLiteral("the database file could not be written");
    default:
        return QStringLiteral("the database refused the change (%1)")
            .arg(QString::fromUtf8(AError.what()));
    }
}

} // namespace

// Names a note in user messages: its trimmed title in quotes, or "an untitled note" when the title
// is blank.
QString NoteNamedInMessage(const QString& ATitle)
{
    const QString title = TrimText(ATitle);
    return title.isEmpty() ? QStringLiteral("an untitled note")
                           : QStringLiteral("\"%1\"").arg(title);
}

// Writes one note and returns whether it was stored. On an exception, the changes replace any
// earlier failed ones for that note in FUnsaved, and the retry timer runs. The failure message is
// sent only when FUnsaved was empty before, so later failures stay silent until every note has
// been stored. A success removes the note's entry and stops the retry timer once none remain.
bool TNoteEditor::StoreNote(int64_t ANoteId, const QString& ATitle, const QString& ASummary,
                            const QString& ABody)
{
    try {
        AppDB->SaveNote(ANoteId, ATitle, ASummary, ABody);
    } catch (const std::exception& e) {
        const bool first = FUnsaved.empty();
        FUnsaved[ANoteId] = {ATitle, ASummary, ABody};
        if (!FRetryTimer->isActive())
            FRetryTimer->start();
        if (first && OnSaveFailed) {
            const QString note = NoteNamedInMessage(ATitle);
            OnSaveFailed(this,
                         QStringLiteral("The changes to %1 could not be saved yet: %2.\r\nThey "
                                        "stay in Quorvel and will be saved again; closing Quorvel "
                                        "before that would lose them.")
                             .arg(note, SaveFailureReason(e)));
        }
        return false;
    }
    FUnsaved.erase(ANoteId);
    if (FUnsaved.empty())
        FRetryTimer->stop();
    return true;
}

void TNoteEditor::RetryTimerTick()
{
    RetryUnsaved();
}

void TNoteEditor::RetryUnsaved()
{
    // The ids are copied first, because StoreNote and SaveNow erase entries from FUnsaved during
    // the loop.
    std::vector<int64_t> ids;
    for (const auto& entry : FUnsaved)
        ids.push_back(entry.first);
    for (int64_t id : ids) {
        const auto it = FUnsaved.find(id);
        if (it == FUnsaved.end())
            continue;
        // The open dirty note is saved from the live fields through SaveNow, since they may be
        // newer than its stored snapshot.
        if (id == FNoteId && FDirty) {
            // The open note's changes are the editor's own; while the page is asked for its
            // pending edit, the answer's save comes first.
            if (!AwaitingPage())
                SaveNow();
            continue;
        }
        // A copy of the changes, because StoreNote erases the entry on success.
        const TUnsaved changes = it->second;
        if (!StoreNote(id, changes.Title, changes.Summary, changes.Body))
            continue;
        TStringArray keep;
        ExtractAnnotSpanIds(changes.Body, keep);
        AppDB->SyncAnnotations(id, keep);
        if (OnNoteSaved)
            OnNoteSaved(this, id);
    }
}

// Lists each note with changes that failed to store, using the title taken from those changes.
QStringList TNoteEditor::UnsavedNotes() const
{
    QStringList notes;
    for (const auto& [id, changes] : FUnsaved)
        notes << NoteNamedInMessage(changes.Title);
    return notes;
}

// Recreates annotation records from FRemovedAnnotations whose span ids appear again in AHTML, as
// after an undo. The database is read only once, at the first match. A record already stored for
// that span is not created twice, and every matched entry leaves the list either way. The callback
// fires if anything matched.
void TNoteEditor::RestoreAnnotations(int64_t ANoteId, const QString& AHTML)
{
    if (FRemovedAnnotations.empty() || ANoteId == 0)
        return;
    TStringArray spans;
    ExtractAnnotSpanIds(AHTML, spans);
    TAnnotationArray existing;
    bool restored = false;
    for (auto it = FRemovedAnnotations.begin(); it != FRemovedAnnotations.end();) {
        if (std::find(spans.begin(), spans.end(), it->SpanId) == spans.end()) {
            ++it;
            continue;
        }
        if (!restored)
            existing = AppDB->GetAnnotationsByNote(ANoteId);
        const bool stored =
            std::any_of(existing.begin(), existing.end(),
                        [&](const TAnnotation& A) { return A.SpanId == it->SpanId; });
        if (!stored)
            AppDB->CreateAnnotation(ANoteId, it->SpanId, it->Snippet, it->Body, it->CreatedAt);
        restored = true;
        it = FRemovedAnnotations.erase(it);
    }
    if (restored && OnAnnotationsRestored)
        OnAnnotationsRestored(this, ANoteId);
}

bool TNoteEditor::WasRemovedAnnotation(const QString& ASpanId) const
{
    return std::any_of(FRemovedAnnotations.begin(), FRemovedAnnotations.end(),
                       [&](const TAnnotation& A) { return A.SpanId == ASpanId; });
}

void TNoteEditor::TitleChange()
{
    MarkDirty();
}

// Besides marking dirty, this refreshes the caption so the asterisk follows whether the summary is
// blank.
void TNoteEditor::SummaryChange()
{
    MarkDirty();
    FSummaryToggle->setText(SummaryCaption(FSummaryExpand));
}

void TNoteEditor::TagStripChanged()
{
    if (OnTagChanged)
        OnTagChanged(this);
}

// Has no effect without an open note, so an empty editor stays read-only.
void TNoteEditor::ToggleEditView()
{
    if (FNoteId == 0)
        return;
    FEditMode = !FEditMode;
    SendToJS(Message<TToPage::SetViewMode>({{"readOnly", !FEditMode}}));
}

// Restarting the focus timer gives focus back to the browser host 150 ms after the modal is
// requested.
void TNoteEditor::OpenTagModal()
{
    if (!FReady)
        return;
    SendToJS(Message<TToPage::OpenTagModal>());
    FWVFocusTimer->stop();
    FWVFocusTimer->start();
}

void TNoteEditor::OpenAnnotModal()
{
    if (!FReady)
        return;
    SendToJS(Message<TToPage::OpenAnnotModal>());
    FWVFocusTimer->stop();
    FWVFocusTimer->start();
}

// Stopping here makes the focus timer fire only once per start.
void TNoteEditor::WVFocusTimerTick()
{
    FWVFocusTimer->stop();
    FocusBrowserHost();
}
