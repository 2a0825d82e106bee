#include "mainform.h"

#include "aboutbox.h"
#include "annotationpane.h"
#include "controls.h"
#include "database.h"
#include "dlgseam.h"
#include "embeddedtagpane.h"
#include "guarded.h"
#include "importer.h"
#include "inputhold.h"
#include "linkspane.h"
#include "notebookpane.h"
#include "noteeditor.h"
#include "notelistpane.h"
#include "pageinputgate.h"
#include "programfolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLockFile>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <concepts>
#include <exception>

namespace {

// How long the first show waits for the window manager to maximise the window.
const int MaximiseWaitMs = 1000;
// The program's status when it was asked to end and typing may not have been saved.
const int EndedWithLossExitCode = 2;
// The smallest editor column: its title, its page's toolbar in two rows, and some lines of the
// note between its bars.
const int EditorMinWidth = 420;
const int EditorMinHeight = 300;

} // namespace

template <typename F> decltype(auto) TMainForm::AsHandler(F&& AHandler)
{
    EnterHandler();
    auto leave = qScopeGuard([this] { LeaveHandler(); });
    return std::forward<F>(AHandler)();
}

template <typename F> auto TMainForm::Handler(F AHandler)
{
    return [ this, handler = std::move(AHandler) ]<typename... A>(
        A && ... AArgs) requires std::invocable<const F&, A...>
    {
        AsHandler([&] { handler(std::forward<A>(AArgs)...); });
    };
}

QString FormatStripDate(int64_t ATimestamp)
{
    if (ATimestamp == 0)
        return QStringLiteral("\u2014");
    const QDate date = QDateTime::fromSecsSinceEpoch(ATimestamp, QTimeZone::utc()).date();
    return QLocale().toString(date, QStringLiteral("d MMM yyyy"));
}

TMainForm::TMainForm(QWidget* AOwner) : QMainWindow(AOwner)
{
    setWindowTitle(QStringLiteral("Quorvel"));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Restored from maximised, the window stands centred on the desktop.
        const QRect area = screen->availableGeometry();
        resize(area.size() * 3 / 4);
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    FNormalSize = size();
    setWindowState(Qt::WindowMaximized);

    const QString path = ProgramFolder() + QStringLiteral("/quorvel.db");
    // One program per database: a lock file beside it, taken before the store is opened. The
    // system drops its lock when the holder ends, however it ends, so a crashed program's file
    // is found stale and taken over.
    FLock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    FLock->setStaleLockTime(0);
    if (!FLock->tryLock(0)) {
        if (FLock->error() == QLockFile::LockFailedError) {
            FStoreFailed = true;
            FLock.reset();
            ShowMessage(QStringLiteral("The database is already open in another Quorvel "
                                       "window:\r\n") +
                        QDir::toNativeSeparators(path));
            return;
        }
        // A folder where no lock can be made: the store reports what it finds there.
        FLock.reset();
    }
    if (FLock)
        QFile::setPermissions(path + QStringLiteral(".lock"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        AppDB = new TDatabase(path);
    } catch (const std::exception& e) {
        FStoreFailed = true;
        ShowMessage(QStringLiteral("Cannot open database: ") + QString::fromUtf8(e.what()) +
                    QStringLiteral("\r\nMake sure libsqlite3.so.0 (64-bit) is in the same "
                                   "folder as quorvel.\r\nDownload from: "
                                   "https://www.sqlite.org/download.html  (or install the system's "
                                   "SQLite package, libsqlite3-0)"));
        return;
    }
    // Key preview: the window's key handler sees each key before the focused control.
    qApp->installEventFilter(this);
    CreateControls();
    CreateMenu();
    // Made after the window's key preview and the panes' filters, so it sees the input first.
    FPageGate = new TPageInputGate(this, FNoteEditor);
    FPageGate->OnRunCommand = [this](const std::function<void()>& ACommand) {
        AsHandler(ACommand);
    };
    FPageGate->OnInputDelivered = [this] { RefreshListsWhenIdle(); };
    FNoteEditor->OnLoadShown = Handler([this](QObject*) { FPageGate->DeliverAfterLoad(); });
    FNoteEditor->OnLateAnswersSaved = Handler([this](QObject*) { FPageGate->LossAverted(); });
    FNotebookPane->RefreshNotebooks();
    FNotebookPane->RefreshTags();
}

TMainForm::~TMainForm()
{
    // The wait's input hold asks the editor: it goes first, before the editor is freed with the
    // window's other children.
    if (FPageGate)
        FPageGate->ReleaseInput();
    if (!FStoreFailed) {
        try {
            FNoteEditor->SaveIfDirty();
            SaveLayout();
        } catch (const std::exception&) {
            // Nothing can report it any more; the store is closed below either way.
        }
    }
    delete AppDB;
    AppDB = nullptr;
    FLock.reset();
}

void TMainForm::CreateControls()
{
    FClient = new TPanel(this);
    setCentralWidget(FClient);

    FPane4 = new TPanel(FClient);
    FSplitter34 = new TSplitter(FClient, FPane4, alRight);
    FPane3 = new TPanel(FClient);
    FPane1 = new TPanel(FClient);
    FSearchPanel = new TPanel(FPane1);
    FSearchEdit = new QLineEdit(FSearchPanel);
    FSearchEdit->setPlaceholderText(QStringLiteral("Search\u2026"));
    FSearchEdit->installEventFilter(this);
    FSearchBtn = new QPushButton(QStringLiteral("\u2315"), FSearchPanel);
    connect(FSearchBtn, &QPushButton::clicked, this, Guarded(Handler([this] { RunSearch(); })));
    FSearchPanel->AddAligned(FSearchBtn, alRight, 34);
    FSearchPanel->AddAligned(FSearchEdit, alClient);
    FPane1->AddAligned(FSearchPanel, alTop, 34);
    FNotebookPane = new TNotebookPane(FPane1);
    FNotebookPane->OnNotebookSelected =
        Handler([this](QObject* ASender, int64_t AId) { OnNotebookSelected(ASender, AId); });
    FNotebookPane->OnTagSelected =
        Handler([this](QObject* ASender, int64_t AId) { OnTagSelected(ASender, AId); });
    FPane1->AddAligned(FNotebookPane, alClient);
    FSplitter12 = new TSplitter(FClient, FPane1, alLeft);
    FPane2 = new TPanel(FClient);
    FNoteListPane = new TNoteListPane(FPane2);
    FNoteListPane->OnNoteSelected =
        Handler([this](QObject* ASender, int64_t AId) { OnNoteSelected(ASender, AId); });
    FNoteListPane->OnNoteCreated = Handler([this](QObject* ASender) { OnNoteCreated(ASender); });
    // The user goes on typing into the new note's body, also before the page shows it.
    FNoteListPane->OnNewNote =
        Handler([this](QObject*, int64_t AId) { FNoteEditor->FocusBodyOnLoad(AId); });
    FNoteListPane->OnNoteDeleted = Handler([this](QObject* ASender) { OnNoteDeleted(ASender); });
    FNoteListPane->OnNoteMoved = Handler([this](QObject* ASender) { OnNoteMoved(ASender); });
    FNoteListPane->OnBeforeNoteCommand =
        Handler([this](QObject* ASender, int64_t AId, std::function<void()> AProceed) {
            OnBeforeNoteCommand(ASender, AId, std::move(AProceed));
        });
    FPane2->AddAligned(FNoteListPane, alClient);
    FSplitter23 = new TSplitter(FClient, FPane2, alLeft);
    FNoteEditor = new TNoteEditor(FPane3);
    FPane3->AddAligned(FNoteEditor, alClient);
    FNoteEditor->OnNoteSaved =
        Handler([this](QObject* ASender, int64_t AId) { OnNoteSaved(ASender, AId); });
    FNoteEditor->OnTagChanged = Handler([this](QObject* ASender) { OnTagChanged(ASender); });
    FNoteEditor->OnTagsUpdated = Handler([this](QObject* ASender, const TEditorTagArray& ATags) {
        NoteEditorTagsUpdated(ASender, ATags);
    });
    FNoteEditor->OnAnnotationCreated =
        Handler([this](QObject* ASender, const QString& ASpanId, const QString& ASnippet,
                       const QString& ABody) {
            NoteEditorAnnotationCreated(ASender, ASpanId, ASnippet, ABody);
        });
    FNoteEditor->OnAnnotationSpanClicked =
        Handler([this](QObject* ASender, const QString& ASpanId) {
            OnAnnotationSpanClicked(ASender, ASpanId);
        });
    FNoteEditor->OnAnnotationsOrphaned =
        Handler([this](QObject* ASender, int64_t AId) { OnAnnotationsOrphaned(ASender, AId); });
    FNoteEditor->OnAnnotationsRestored =
        Handler([this](QObject* ASender, int64_t AId) { OnAnnotationsOrphaned(ASender, AId); });
    FNoteEditor->OnPageFailed =
        Handler([this](QObject*, int64_t ALostNote) { FPageGate->PageFailed(ALostNote); });
    // Told from the event loop, once the save's caller has finished.
    FNoteEditor->OnSaveFailed = [this](QObject*, const QString& AText) {
        QTimer::singleShot(0, this, Guarded(Handler([AText] { ShowMessage(AText); })));
    };

    FDateStrip = new TPanel(FPane4);
    FDateStrip->SetColor(QColor(232, 232, 232));
    // One line; where the pane is too narrow for it, cut at its end (the whole text then in
    // its tool tip).
    FDateLabel = new TFitLabel(QString(), FDateStrip);
    FDateLabel->setAlignment(Qt::AlignCenter);
    QFont small = FDateLabel->font();
    small.setPointSize(7);
    FDateLabel->setFont(small);
    SetTextColour(FDateLabel, QColor(102, 102, 102));
    FDateStrip->AddAligned(FDateLabel, alClient);
    FLinksPane = new TLinksPane(FPane4);
    FAnnotationPane = new TAnnotationPane(FPane4);
    FSplitter4B = new TSplitter(FPane4, FAnnotationPane, alTop);
    FSplitter4B->OnMoved = Handler([this](QObject* ASender) { Splitter4BMoved(ASender); });
    FEmbeddedTagPane = new TEmbeddedTagPane(FPane4);
    FSplitter4A = new TSplitter(FPane4, FEmbeddedTagPane, alTop);
    FSplitter4A->OnMoved = Handler([this](QObject* ASender) { Splitter4AMoved(ASender); });
    FAnnotationPane->OnAnnotAction = Handler(
        [this](QObject* ASender, int64_t AId, const QString& ASpanId, const QString& AAction) {
            AnnotationPaneAction(ASender, AId, ASpanId, AAction);
        });
    FAnnotationPane->OnInsertAnnotationRequest =
        Handler([this](QObject* ASender) { OnInsertAnnotationRequest(ASender); });
    FEmbeddedTagPane->OnTagAction =
        Handler([this](const QString& AId, const QString& AColour, const QString& AAction) {
            EmbeddedTagPaneAction(AId, AColour, AAction);
        });
    FEmbeddedTagPane->OnInsertTagRequest =
        Handler([this](QObject* ASender) { OnInsertTagRequest(ASender); });
    FCurrentTagName.clear();

    // Placed in visual order: left-aligned from the left edge, right-aligned from the right.
    FClient->AddAligned(FPane1, alLeft, 200);
    FClient->AddAligned(FSplitter12, alLeft, 5);
    FClient->AddAligned(FPane2, alLeft, 200);
    FClient->AddAligned(FSplitter23, alLeft, 5);
    FClient->AddAligned(FPane4, alRight, 200);
    FClient->AddAligned(FSplitter34, alRight, 5);
    FClient->AddAligned(FPane3, alClient);
    FPane4->AddAligned(FEmbeddedTagPane, alTop, 200);
    FPane4->AddAligned(FSplitter4A, alTop, 5);
    FPane4->AddAligned(FAnnotationPane, alTop, 200);
    FPane4->AddAligned(FSplitter4B, alTop, 5);
    FPane4->AddAligned(FDateStrip, alBottom, 22);
    FPane4->AddAligned(FLinksPane, alClient);
    // However small the window, each pane keeps its splitters' minimum and none covers
    // another. The editor keeps a usable column: the side panes give way beside it first, and
    // the window goes no smaller than that column and the side panes at their minimum across,
    // and than the editor's and pane 4's stacks high. Pane 4's panes give way beside the links
    // pane.
    FClient->SetKeepMinimum(TSplitter::MinSize, EditorMinWidth);
    FPane4->SetKeepMinimum(TSplitter::MinSize);
    FClient->setMinimumSize(3 * TSplitter::MinSize + 3 * 5 + EditorMinWidth,
                            std::max(EditorMinHeight, 3 * TSplitter::MinSize + 2 * 5 + 22));
}

void TMainForm::CreateMenu()
{
    QMenuBar* bar = menuBar();
    auto item = [this](QMenu* AMenu, const QString& ACaption, const QKeySequence& AShortcut,
                       void (TMainForm::*ACommand)()) {
        QAction* action = AMenu->addAction(ACaption);
        if (!AShortcut.isEmpty())
            action->setShortcut(AShortcut);
        connect(action, &QAction::triggered, this,
                Guarded(Handler([this, ACommand] { (this->*ACommand)(); })));
        return action;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    item(file, QStringLiteral("New &Notebook"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
         &TMainForm::MenuNewNotebook);
    item(file, QStringLiteral("New &Note"), QKeySequence(Qt::CTRL | Qt::Key_N),
         &TMainForm::MenuNewNote);
    item(file, QStringLiteral("&Save Note"), QKeySequence(Qt::CTRL | Qt::Key_S),
         &TMainForm::MenuSaveNote);
    file->addSeparator();
    item(file, QStringLiteral("&Import Note..."), QKeySequence(Qt::CTRL | Qt::Key_I),
         &TMainForm::MenuImportNote);
    item(file, QStringLiteral("Import &Notebook from Folder..."), QKeySequence(),
         &TMainForm::MenuImportNotebook);
    QMenu* note = bar->addMenu(QStringLiteral("&Note"));
    item(note, QStringLiteral("&Toggle Edit / View"), QKeySequence(Qt::Key_F2),
         &TMainForm::MenuToggleEditView);
    note->addSeparator();
    item(note, QStringLiteral("Insert &Embedded Tag"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), &TMainForm::MenuNewEmbeddedTag);
    note->addSeparator();
    item(note, QStringLiteral("Show All &Highlights"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), &TMainForm::MenuShowAllHighlights);
    item(note, QStringLiteral("Hide All Highlights"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J), &TMainForm::MenuHideAllHighlights);
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    item(view, QStringLiteral("Toggle &Notebooks Pane"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_1), &TMainForm::MenuTogglePane1);
    item(view, QStringLiteral("Toggle &Embedded Tags Pane"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_4), &TMainForm::MenuTogglePane4);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    item(help, QStringLiteral("&About Quorvel"), QKeySequence(), &TMainForm::MenuAbout);
}

bool TMainForm::WaitingForPage() const
{
    return FPageGate && FPageGate->Waiting();
}

int TMainForm::ClientWidth() const
{
    return FClient ? FClient->width() : 0;
}

int TMainForm::ClientHeight() const
{
    return FClient ? FClient->height() : 0;
}

int TMainForm::PaneWidth(const QWidget* APane) const
{
    return FClient->Extent(APane);
}

void TMainForm::RestoreLayout()
{
    const int cw = ClientWidth(), ch = ClientHeight();
    const int defW = settingkeys::DefaultPaneWidth(cw);
    const int minW = defW / 2;
    int maxW = cw / 3;
    if (maxW < defW)
        maxW = defW * 4;
    const std::pair<QLatin1StringView, TPanel*> widths[] = {{settingkeys::Pane1Width, FPane1},
                                                            {settingkeys::Pane2Width, FPane2},
                                                            {settingkeys::Pane4Width, FPane4}};
    for (const auto& [key, pane] : widths) {
        int w = AppDB->GetSettingInt(key, defW);
        if (w <= minW || w > maxW)
            w = defW;
        FClient->SetExtent(pane, w);
    }
    const int defH1 = settingkeys::DefaultNotebookListHeight(ch);
    int h = AppDB->GetSettingInt(settingkeys::Pane1NotebookListHeight, defH1);
    if (h < 40 || h > ch - 80)
        h = defH1;
    FNotebookPane->SetNotebookListHeight(h);
    const int defH4 = settingkeys::DefaultPane4Height(ch);
    const std::pair<QLatin1StringView, QWidget*> heights[] = {
        {settingkeys::Pane4EmbeddedTagsHeight, FEmbeddedTagPane},
        {settingkeys::Pane4AnnotationsHeight, FAnnotationPane}};
    for (const auto& [key, pane] : heights) {
        int v = AppDB->GetSettingInt(key, defH4);
        if (v < 40 || v > ch - 150)
            v = defH4;
        FPane4->SetExtent(pane, v);
    }
}

void TMainForm::SaveLayout()
{
    AppDB->SetSettingInt(settingkeys::Pane1Width, FClient->Extent(FPane1));
    AppDB->SetSettingInt(settingkeys::Pane2Width, FClient->Extent(FPane2));
    AppDB->SetSettingInt(settingkeys::Pane4Width, FClient->Extent(FPane4));
    AppDB->SetSettingInt(settingkeys::Pane1NotebookListHeight, FNotebookPane->NotebookListHeight());
    AppDB->SetSettingInt(settingkeys::Pane4EmbeddedTagsHeight, FPane4->Extent(FEmbeddedTagPane));
    AppDB->SetSettingInt(settingkeys::Pane4AnnotationsHeight, FPane4->Extent(FAnnotationPane));
}

void TMainForm::Splitter4AMoved(QObject*)
{
    AppDB->SetSettingInt(settingkeys::Pane4EmbeddedTagsHeight, FPane4->Extent(FEmbeddedTagPane));
}

void TMainForm::Splitter4BMoved(QObject*)
{
    AppDB->SetSettingInt(settingkeys::Pane4AnnotationsHeight, FPane4->Extent(FAnnotationPane));
}

void TMainForm::showEvent(QShowEvent* AEvent)
{
    RunGuarded([&] {
        QMainWindow::showEvent(AEvent);
        if (AEvent->spontaneous() || FStoreFailed || FFirstShow != fsNotShown)
            return;
        QWindow* window = windowHandle();
        if (window && !FWatchedScreen) {
            connect(window, &QWindow::screenChanged, this,
                    Guarded([this](QScreen* AScreen) { WatchScreen(AScreen); }));
            WatchScreen(window->screen());
        }
        FFirstShow = fsShowing;
    });
}

void TMainForm::setVisible(bool AVisible)
{
    QMainWindow::setVisible(AVisible);
    if (FFirstShow != fsShowing)
        return;
    // On X11 and Wayland a window manager maximises the window only after it is mapped, and
    // the stored layout is measured against the maximised client area: there the first show
    // waits for the first resize away from the restored size, holding back the user's input
    // meanwhile. Without such a resize (no manager, or one that keeps the size) it goes on
    // after a while. Other platforms have the window maximised when it is shown.
    RunGuarded([&] {
        const QString platform = QGuiApplication::platformName();
        const bool managerMaximises =
            platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
        if (managerMaximises && isMaximized() && size() == FNormalSize) {
            FFirstShow = fsAwaitingMaximise;
            FInputHold = new TInputHold(this, false);
            QTimer::singleShot(MaximiseWaitMs, this, Guarded([this] { FinishFirstShow(); }));
            return;
        }
        FinishFirstShow();
    });
}

void TMainForm::resizeEvent(QResizeEvent* AEvent)
{
    RunGuarded([&] {
        QMainWindow::resizeEvent(AEvent);
        if (FFirstShow == fsAwaitingMaximise && size() != FNormalSize)
            FinishFirstShow();
    });
}

void TMainForm::FinishFirstShow()
{
    if (FFirstShow == fsDone)
        return;
    FFirstShow = fsDone;
    delete FInputHold;
    FInputHold = nullptr;
    FormShow();
}

void TMainForm::WatchScreen(QScreen* AScreen)
{
    if (FWatchedScreen)
        disconnect(FWatchedScreen, nullptr, this, nullptr);
    FWatchedScreen = AScreen;
    if (!AScreen)
        return;
    const double dpi = AScreen->logicalDotsPerInch();
    const bool changed = FLastDpi != 0 && dpi != FLastDpi;
    FLastDpi = dpi;
    connect(AScreen, &QScreen::logicalDotsPerInchChanged, this, Guarded([this](qreal ADpi) {
                FLastDpi = ADpi;
                WMDpiChanged();
            }));
    if (changed)
        WMDpiChanged();
}

void TMainForm::FormShow()
{
    RestoreLayout();
    const int lastNbId = AppDB->GetSettingInt(settingkeys::LastNotebookId);
    const int lastNoteId = AppDB->GetSettingInt(settingkeys::LastNoteId);
    if (lastNbId >= 1) {
        FNotebookPane->SelectNotebook(lastNbId);
        if (lastNoteId >= 1)
            FNoteListPane->SelectNote(lastNoteId);
    }
}

void TMainForm::WMDpiChanged()
{
    // Qt has already rescaled the window for the new screen; the stored sizes apply again.
    if (!FPane1)
        return;
    RestoreLayout();
    FClient->Realign();
}

void TMainForm::closeEvent(QCloseEvent* AEvent)
{
    RunGuarded([&] {
        const bool page = FNoteEditor->Ready() || FNoteEditor->Restarting();
        // Without a page the changes are saved at once, and a failed save is asked about.
        if (!FStoreFailed && !FClosing && !page)
            FNoteEditor->SaveIfDirty();
        if (!FStoreFailed && !FClosing &&
            (page || FPageGate->TypingLost() || !FNoteEditor->UnsavedNotes().isEmpty())) {
            // The window closes once the page's pending edit is in the store.
            AEvent->ignore();
            if (FCloseRequested)
                return;
            FCloseRequested = true;
            auto command = [this] {
                auto done = qScopeGuard([this] {
                    FClosing = false;
                    FCloseRequested = false;
                });
                if (!FPageGate->CloseDespiteLoss())
                    return;
                FClosing = true;
                close();
                if (FPageGate->EndedWithLoss() && !isVisible())
                    QCoreApplication::exit(EndedWithLossExitCode);
            };
            if (page)
                FPageGate->AfterPendingEdit(command, true);
            else
                // No page to wait for, and typing lost before: asked from the event loop, as
                // after a wait, so that the close that follows is not one inside this one.
                QTimer::singleShot(0, this, Guarded(Handler(command)));
            return;
        }
        if (!FStoreFailed)
            AsHandler([this] { FormClose(); });
        QMainWindow::closeEvent(AEvent);
    });
}

void TMainForm::FormClose()
{
    FNoteEditor->SaveIfDirty();
    RememberSelection(true);
    SaveLayout();
}

bool TMainForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    return RunGuarded(true, [&] {
        const QEvent::Type type = AEvent->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return QMainWindow::eventFilter(AWatched, AEvent);
        auto* widget = qobject_cast<QWidget*>(AWatched);
        if (!widget || widget->window() != this)
            return false;
        auto* key = static_cast<QKeyEvent*>(AEvent);
        const Qt::KeyboardModifiers shift =
            key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
        if (type == QEvent::ShortcutOverride) {
            // A key of the window's own table must not reach a menu shortcut first.
            const bool own =
                (shift == Qt::ControlModifier &&
                 (key->key() == Qt::Key_F || key->key() == Qt::Key_N || key->key() == Qt::Key_S)) ||
                (shift == Qt::NoModifier && key->key() == Qt::Key_F2);
            if (own)
                AEvent->accept();
            return own;
        }
        return AsHandler([&] {
            return FormKeyDown(key->key(), shift) ||
                   (AWatched == FSearchEdit && SearchEditKeyDown(key->key()));
        });
    });
}

bool TMainForm::FormKeyDown(int AKey, Qt::KeyboardModifiers AShift)
{
    AShift &= Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
    if (AKey == Qt::Key_F2 && AShift == Qt::NoModifier) {
        FNoteEditor->ToggleEditView();
        return true;
    }
    if (AShift != Qt::ControlModifier)
        return false;
    if (AKey == Qt::Key_S) {
        MenuSaveNote();
        return true;
    }
    if (AKey == Qt::Key_F) {
        // With pane 1 hidden the search box cannot take the focus; the key is still used up.
        if (FPane1->isVisible())
            FSearchEdit->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (AKey == Qt::Key_N) {
        if (FNotebookPane->SelectedNotebookId() > 0)
            FNoteListPane->NewNote();
        return true;
    }
    return false;
}

bool TMainForm::SearchEditKeyDown(int AKey)
{
    if (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) {
        RunSearch();
        return true;
    }
    if (AKey == Qt::Key_Escape) {
        FSearchEdit->clear();
        return true;
    }
    return false;
}

void TMainForm::CloseNote()
{
    FNoteEditor->Clear();
    FEmbeddedTagPane->Clear();
    FAnnotationPane->Clear();
    FLinksPane->Clear();
}

// A selection change does not wait for the page: the note's load (or the editor's emptying)
// makes the page report what it still holds, and that report is saved into the note it was
// typed in when it arrives.

void TMainForm::OnNotebookSelected(QObject*, int64_t ANotebookId)
{
    FNoteEditor->SaveIfDirty();
    CloseNote();
    FDateLabel->clear();
    FNoteListPane->ShowNotebook(ANotebookId);
    FRememberNotebook = static_cast<int32_t>(ANotebookId);
    FRememberNote = 0;
    RememberSelection();
}

void TMainForm::OnTagSelected(QObject*, int64_t ATagId)
{
    FNoteEditor->SaveIfDirty();
    CloseNote();
    FDateLabel->clear();
    FCurrentTagName.clear();
    for (const TNoteTag& tag : AppDB->GetAllNoteTags()) {
        if (tag.Id == ATagId) {
            FCurrentTagName = tag.Name;
            break;
        }
    }
    FNoteListPane->ShowTag(ATagId, FCurrentTagName);
}

void TMainForm::OnNoteSelected(QObject*, int64_t ANoteId)
{
    FEmbeddedTagPane->Clear();
    FNoteEditor->LoadNote(ANoteId);
    FAnnotationPane->Refresh(ANoteId);
    FLinksPane->LoadForNote(ANoteId);
    ShowNoteDates(ANoteId);
    FRememberNote = static_cast<int32_t>(ANoteId);
    RememberSelection();
}

void TMainForm::RememberSelection(bool AClosing)
{
    std::vector<std::pair<TIntSetting, int32_t>> values;
    if (FRememberNotebook >= 0)
        values.emplace_back(settingkeys::LastNotebookId, FRememberNotebook);
    if (FRememberNote >= 0)
        values.emplace_back(settingkeys::LastNoteId, FRememberNote);
    if (values.empty() || !AppDB->TrySetSettingInts(values, AClosing))
        return;
    FRememberNotebook = -1;
    FRememberNote = -1;
}

void TMainForm::ShowNoteDates(int64_t ANoteId)
{
    int64_t created = 0, modified = 0;
    AppDB->GetNoteDates(ANoteId, created, modified);
    FDateLabel->setText(QStringLiteral("Created: ") + FormatStripDate(created) +
                        QStringLiteral("   \u00B7   Modified: ") + FormatStripDate(modified));
}

void TMainForm::OnNoteCreated(QObject*)
{
    // A duplicate carries its original's tags, so the tag counts change too.
    FNotebookPane->RefreshNotebooks();
    FNotebookPane->RefreshTags();
}

void TMainForm::OnNoteDeleted(QObject*)
{
    CloseNote();
    FDateLabel->clear();
    FNotebookPane->RefreshNotebooks();
    FNotebookPane->RefreshTags();
}

void TMainForm::OnNoteMoved(QObject*)
{
    CloseNote();
    FNotebookPane->RefreshNotebooks();
}

void TMainForm::RunSearch()
{
    const QString term = TrimText(FSearchEdit->text());
    if (term.isEmpty())
        return;
    // The note stays open: what the page still holds is saved when its answer arrives.
    FNoteEditor->SaveIfDirty();
    FNoteEditor->RequestPendingEdit();
    FNotebookPane->ClearNotebookSelection();
    FNoteListPane->ShowSearch(term);
}

void TMainForm::MenuNewNotebook()
{
    FNotebookPane->NewNotebook();
}

void TMainForm::MenuNewNote()
{
    if (FNotebookPane->SelectedNotebookId() > 0)
        FNoteListPane->NewNote();
}

void TMainForm::MenuTogglePane1()
{
    FPane1->setVisible(!FPane1->isVisibleTo(this));
    FSplitter12->setVisible(FPane1->isVisibleTo(this));
}

void TMainForm::MenuTogglePane4()
{
    FPane4->setVisible(!FPane4->isVisibleTo(this));
    FSplitter34->setVisible(FPane4->isVisibleTo(this));
}

void TMainForm::MenuAbout()
{
    ShowAboutBox(this);
}

void TMainForm::MenuImportNote()
{
    if (FNotebookPane->SelectedNotebookId() <= 0) {
        ShowMessage(QStringLiteral("Please select a notebook before importing a note."));
        return;
    }
    const QString path = OpenFileDlg(
        QStringLiteral("Import Note"),
        QStringLiteral("Supported files|*.html;*.htm;*.md;*.txt;*.rtf;*.pdf|HTML "
                       "files|*.html;*.htm|Markdown files|*.md;*.txt|RTF files|*.rtf|PDF "
                       "files|*.pdf|All files|*.*"));
    if (path.isEmpty())
        return;
    QString title;
    const QString body = ImportFileToHTML(path, title);
    if (body.isEmpty()) {
        ShowMessage(
            QStringLiteral("The file could not be imported or contains no readable content."));
        return;
    }
    FNoteListPane->ImportNote(title, body);
}

void TMainForm::MenuImportNotebook()
{
    QString folder = SelectFolderDlg(QStringLiteral("Select folder to import as a notebook"));
    if (folder.isEmpty())
        return;
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    const QDir dir(folder);
    if (!dir.exists())
        return;
    static const QStringList supported = {QStringLiteral(".html"), QStringLiteral(".htm"),
                                          QStringLiteral(".md"),   QStringLiteral(".txt"),
                                          QStringLiteral(".rtf"),  QStringLiteral(".pdf")};
    QStringList paths;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = entry.fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0 && supported.contains(name.mid(dot).toLower()))
            paths << folder + u'/' + name;
    }
    if (paths.isEmpty()) {
        ShowMessage(QStringLiteral("No supported files found in that folder.\r\nSupported types: "
                                   "HTML, HTM, MD, TXT, RTF, PDF"));
        return;
    }
    std::sort(paths.begin(), paths.end(), [](const QString& A, const QString& B) {
        return QString::localeAwareCompare(A.toLower(), B.toLower()) < 0;
    });
    QString name = QFileInfo(folder).fileName();
    if (name.isEmpty())
        name = QStringLiteral("Imported Notebook");
    const int64_t notebookId = AppDB->CreateNotebook(name, 0);
    int imported = 0, skipped = 0;
    // A file that cannot be opened or read is reported with the others; the rest go on.
    QStringList unreadable;
    for (const QString& path : paths) {
        QString title, body;
        try {
            body = ImportFileToHTML(path, title);
        } catch (const EImportFileError&) {
            unreadable << QFileInfo(path).fileName();
            continue;
        }
        if (body.isEmpty()) {
            ++skipped;
            continue;
        }
        AppDB->CreateNoteWithBody(notebookId, title, QString(), body);
        ++imported;
    }
    FNotebookPane->RefreshNotebooks();
    FNotebookPane->SelectNotebook(notebookId);
    // One pass over the format, so a "%1" in the folder's name stays as it is.
    QString message = QStringLiteral("Notebook \"%1\" created with %2 note(s).")
                          .arg(name, QString::number(imported));
    if (skipped > 0)
        message += QStringLiteral("\r\n%1 file(s) skipped (no readable content).").arg(skipped);
    if (!unreadable.isEmpty()) {
        // The names of the first ten; a folder of many such files gives no endless message.
        constexpr qsizetype MaxNames = 10;
        QString names = QStringList(unreadable.mid(0, MaxNames)).join(QStringLiteral(", "));
        if (unreadable.size() > MaxNames)
            names += QStringLiteral(", ...");
        message +=
            QStringLiteral("\r\n%1 file(s) could not be read: ").arg(unreadable.size()) + names;
    }
    ShowMessage(message);
}

void TMainForm::EnterHandler()
{
    const int level = QThread::currentThread()->loopLevel();
    if (!FHandlerLoopLevels.empty() && level > FHandlerLoopLevels.back())
        ++FReentrantHandlers;
    FHandlerLoopLevels.push_back(level);
}

void TMainForm::LeaveHandler()
{
    FHandlerLoopLevels.pop_back();
    if (FHandlerLoopLevels.empty())
        RefreshListsWhenIdle();
}

void TMainForm::RefreshListsWhenIdle()
{
    if ((!FRefreshNotes && !FRefreshTags) || FRefreshQueued)
        return;
    FRefreshQueued = true;
    QTimer::singleShot(0, this, Guarded([this] {
                           FRefreshQueued = false;
                           // Still busy: the end of that handler or wait asks again.
                           if (FHandlerLoopLevels.empty() && !FPageGate->InProgress())
                               RefreshPendingLists();
                       }));
}

void TMainForm::RefreshPendingLists()
{
    if (FRefreshNotes) {
        FRefreshNotes = false;
        FNoteListPane->RefreshCurrent();
    }
    if (FRefreshTags) {
        FRefreshTags = false;
        FNotebookPane->RefreshTags();
    }
}

void TMainForm::MenuSaveNote()
{
    // The wait itself ends with the save.
    FPageGate->AfterPendingEdit([this] { FPageGate->WarnAboutLoss(); });
}

void TMainForm::MenuToggleEditView()
{
    FNoteEditor->ToggleEditView();
}

void TMainForm::MenuNewEmbeddedTag()
{
    FNoteEditor->OpenTagModal();
}

void TMainForm::MenuShowAllHighlights()
{
    FNoteEditor->HandleTagAction(QString(), QString(), QStringLiteral("showAll"));
}

void TMainForm::MenuHideAllHighlights()
{
    FNoteEditor->HandleTagAction(QString(), QString(), QStringLiteral("hideAll"));
}

// The lists are rebuilt at once when nothing else is in progress; inside another handler (a
// selection change, a command) or a wait, once that has ended.
void TMainForm::OnNoteSaved(QObject*, int64_t ANoteId)
{
    // The date strip shows the shown note's stored dates, so also its time of this save.
    if (ANoteId != 0 && ANoteId == FNoteEditor->NoteId())
        ShowNoteDates(ANoteId);
    FRefreshNotes = true;
    FRefreshTags = true;
    if (FHandlerLoopLevels.size() <= 1 && !FPageGate->InProgress())
        RefreshPendingLists();
}

void TMainForm::OnTagChanged(QObject*)
{
    // A list of one tag's notes, and its caption's count, follow the open note's tags.
    if (FNoteListPane->Mode() == pmTag)
        FRefreshNotes = true;
    FRefreshTags = true;
    if (FHandlerLoopLevels.size() <= 1 && !FPageGate->InProgress())
        RefreshPendingLists();
}

void TMainForm::NoteEditorTagsUpdated(QObject*, const TEditorTagArray& ATags)
{
    FEmbeddedTagPane->Populate(ATags);
}

void TMainForm::EmbeddedTagPaneAction(const QString& AId, const QString& AColour,
                                      const QString& AAction)
{
    FNoteEditor->HandleTagAction(AId, AColour, AAction);
}

void TMainForm::NoteEditorAnnotationCreated(QObject*, const QString& ASpanId,
                                            const QString& ASnippet, const QString& ABody)
{
    const int64_t noteId = FNoteEditor->NoteId();
    if (noteId == 0)
        return;
    AppDB->CreateAnnotation(noteId, ASpanId, ASnippet, ABody);
    FAnnotationPane->Refresh(noteId);
}

void TMainForm::AnnotationPaneAction(QObject*, int64_t, const QString& ASpanId,
                                     const QString& AAction)
{
    FNoteEditor->HandleAnnotationAction(ASpanId, AAction);
}

void TMainForm::OnInsertTagRequest(QObject*)
{
    FNoteEditor->OpenTagModal();
}

void TMainForm::OnInsertAnnotationRequest(QObject*)
{
    FNoteEditor->OpenAnnotModal();
}

void TMainForm::OnAnnotationSpanClicked(QObject*, const QString& ASpanId)
{
    FAnnotationPane->ScrollToRow(ASpanId);
}

void TMainForm::OnAnnotationsOrphaned(QObject*, int64_t ANoteId)
{
    FAnnotationPane->Refresh(ANoteId);
}

void TMainForm::OnBeforeNoteCommand(QObject*, int64_t, std::function<void()> AProceed)
{
    FPageGate->AfterPendingEdit([this, proceed = std::move(AProceed)] {
        FPageGate->WarnAboutLoss();
        proceed();
    });
}
