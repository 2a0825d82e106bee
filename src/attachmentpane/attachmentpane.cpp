/*
 * Shows the attachments of one note: a header with a toggle and an attach button, and a body that
 * holds either the list of rows or the preview panel, never both at once. LoadForNote reads the
 * records from AppDB into FAttachList and rebuilds one row per record. Each row's handlers carry
 * the row's index into that list, and every change ends in LoadForNote, so rows and records stay
 * in step. Expanding and collapsing resize the enclosing bar. Previews go through FPendingURL to a
 * browser control that starts only on the first preview.
 */
#include "attachmentpane.h"

#include "attachstore.h"
#include "database.h"
#include "dlgseam.h"
#include "dmdialogs.h"
#include "filecopy.h"
#include "filename.h"
#include "guarded.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

const char* const CannotPreviewPage =
    "<html><body style=\"font-family:sans-serif;padding:20px;\"><p>Cannot preview this file "
    "type.</p><p>Use <b>Export</b> to save a copy and open it externally.</p></body></html>";

namespace {

// The header's height in pixels, not scaled for the screen. A pane at most 10 pixels higher than
// this counts as collapsed in SetExpanded and NotifyHeightChanged.
const int HeaderHeight = 30;

// The save-file dialog, answered through the dialog seam in tests. The toolkit's own dialog
// reads a typed name holding double quotes as a list of quoted names; a file name may hold
// quotes, so such a name is taken whole, in the folder the dialog shows.
class TSaveFileDialog : public QFileDialog
{
public:
    // The full path taken from a typed name with quotes; it stays empty when the toolkit's own
    // accept handled the name.
    QString Chosen;
    void accept() override
    {
        // The line edit is found by the object name the non-native dialog gives it; when it is not
        // found, the typed text is empty and the toolkit's own accept runs.
        const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = edit ? edit->text() : QString();
        if (!typed.contains(u'"')) {
            QFileDialog::accept();
            return;
        }
        // A relative typed name is resolved against the folder the dialog shows; an absolute one
        // stays as typed.
        const QFileInfo target(directory().absoluteFilePath(typed));
        if (!target.absoluteDir().exists()) {
            ShowMessage(target.absolutePath() + QStringLiteral("\nThe folder does not exist."));
            return;
        }
        // A typed folder name leaves the dialog open without a message.
        if (target.isDir())
            return;
        if (target.exists() &&
            !AskYesNo(windowTitle(),
                      target.fileName() +
                          QStringLiteral(" already exists.\nDo you want to replace it?")))
            return;
        Chosen = target.absoluteFilePath();
        // QDialog::accept closes the dialog without QFileDialog's parsing of the typed name.
        QDialog::accept();
    }
};

// Returns the chosen path, or "" on cancel. It takes the seam's scripted answer first, then a
// quoted name from Chosen, then the toolkit's first selected file.
QString SaveFileDlg(const QString& AFileName)
{
    TSaveFileDialog dialog;
    // The non-native dialog is needed, because only it has the fileNameEdit child that accept
    // looks up.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("All files (*.*)"));
    const QString ext = FileNameExtension(AFileName);
    if (!ext.isEmpty())
        dialog.setDefaultSuffix(ext.mid(1));
    dialog.selectFile(AFileName);
    if (dlgseam::ExecModal(dialog) != QDialog::Accepted)
        return QString();
    const QVariant scripted = dialog.property("quorvelAnswer");
    if (scripted.isValid())
        return scripted.toString();
    if (!dialog.Chosen.isEmpty())
        return dialog.Chosen;
    return dialog.selectedFiles().value(0);
}

} // namespace

TAttachmentPane::TAttachmentPane(QWidget* AOwner) : TPanel(AOwner)
{
    const QColor face = palette().color(QPalette::Button);
    SetColor(face);
    const int ppi = ScreenPPI();
    auto S = [ppi](int v) { return ScaleBy(v, ppi); };

    FHeaderPanel = new TPanel(this);
    FHeaderPanel->SetColor(face);
    FAttachBtn = new QPushButton(QStringLiteral("+ Attach"), FHeaderPanel);
    FHeaderPanel->AddAligned(FAttachBtn, alRight, 80);
    FToggleBtn = new QPushButton(QStringLiteral("\u25B6 Attachments"), FHeaderPanel);
    FHeaderPanel->AddAligned(FToggleBtn, alClient);
    AddAligned(FHeaderPanel, alTop, HeaderHeight);

    FBodyPanel = new TPanel(this);
    FBodyPanel->SetColor(Qt::white);
    AddAligned(FBodyPanel, alClient);
    FListScroll = new TScrollBox(FBodyPanel);
    FListScroll->SetColor(Qt::white);
    FListScroll->setFrameShape(QFrame::NoFrame);
    FListScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FBodyPanel->AddAligned(FListScroll, alClient);
    // The list starts hidden because the pane starts collapsed.
    FListScroll->hide();

    FViewerOuter = new TPanel(FBodyPanel);
    FBodyPanel->AddAligned(FViewerOuter, alClient);
    FViewerHeader = new TPanel(FViewerOuter);
    FViewerHeader->SetColor(face);
    FViewerCloseBtn = new QPushButton(QStringLiteral("\u2715 Close"), FViewerHeader);
    FViewerHeader->AddAligned(FViewerCloseBtn, alRight, 70);
    FViewerLabel = NewPlainLabel(QString(), FViewerHeader);
    QFont bold = FViewerLabel->font();
    bold.setBold(true);
    FViewerLabel->setFont(bold);
    FViewerLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FViewerHeader->AddAligned(FViewerLabel, alClient);
    FViewerOuter->AddAligned(FViewerHeader, alTop, 28);
    FViewerOuter->hide();
    // The browser control exists from here on, but it is started only by the first preview.
    CreateViewerBrowser();

    FViewerTimer = new QTimer(this);
    // While the loader is not ready, the timer polls it every 100 ms.
    FViewerTimer->setInterval(100);
    connect(FViewerTimer, &QTimer::timeout, this, Guarded([this] { ViewerTimerTick(); }));

    connect(FToggleBtn, &QPushButton::clicked, this, Guarded([this] { SetExpanded(!FExpanded); }));
    connect(FAttachBtn, &QPushButton::clicked, this, Guarded([this] { AttachBtnClick(); }));
    // The button stays disabled until LoadForNote gets a non-zero note id.
    FAttachBtn->setEnabled(false);
    connect(FViewerCloseBtn, &QPushButton::clicked, this, Guarded([this] { HideViewer(); }));
    (void)S;
}

TAttachmentPane::~TAttachmentPane()
{
    FViewerTimer->stop();
}

int TAttachmentPane::GetHeaderPanelHeight() const
{
    return HeaderHeight;
}

// The pane lives in a bar. When the bar is aligned in a TPanel, its height is that owner's extent
// for it, otherwise the bar's own height. Without a bar, the pane's own height is used.
int TAttachmentPane::BarHeight() const
{
    const QWidget* bar = parentWidget();
    if (!bar)
        return height();
    if (const auto* owner = dynamic_cast<const TPanel*>(bar->parentWidget())) {
        if (owner->AlignOf(bar) != alNone)
            return owner->Extent(bar);
    }
    return bar->height();
}

// Mirrors BarHeight. An aligned bar is resized through its owner's extent, so that the owner's
// layout keeps the new height.
void TAttachmentPane::SetBarHeight(int AHeight)
{
    QWidget* bar = parentWidget();
    if (!bar) {
        resize(width(), AHeight);
        return;
    }
    if (auto* owner = dynamic_cast<TPanel*>(bar->parentWidget())) {
        if (owner->AlignOf(bar) != alNone) {
            owner->SetExtent(bar, AHeight);
            return;
        }
    }
    bar->resize(bar->width(), AHeight);
}

// Expanding a low pane grows the bar so that the pane gets 200 scaled pixels below the header. For
// example, with a pane of 30, a bar of 34 and a ScaleBy of 200, the bar becomes 34 + 0 + 200 =
// 234. Collapsing a pane of 230 in a bar of 234 gives 234 + (30 − 230) = 34, which leaves only the
// header.
void TAttachmentPane::SetExpanded(bool AExpanded)
{
    const int ppi = ScreenPPI();
    FExpanded = AExpanded;
    if (AExpanded) {
        if (height() <= HeaderHeight + 10)
            SetBarHeight(BarHeight() + (HeaderHeight - height()) + ScaleBy(200, ppi));
        // The list is shown only when no preview is open, so expanding keeps a preview on screen.
        if (!FViewerOuter->isVisibleTo(this))
            FListScroll->show();
    } else {
        FListScroll->hide();
        FViewerOuter->hide();
        SetBarHeight(BarHeight() + (HeaderHeight - height()));
    }
    UpdateToggleCaption();
}

// Brings FExpanded and the shown parts in line with a height set elsewhere, using the same
// threshold as SetExpanded, without resizing anything.
void TAttachmentPane::NotifyHeightChanged()
{
    if (height() > HeaderHeight + 10 && !FExpanded) {
        FExpanded = true;
        if (!FViewerOuter->isVisibleTo(this))
            FListScroll->show();
        UpdateToggleCaption();
    } else if (height() <= HeaderHeight + 10 && FExpanded) {
        FExpanded = false;
        FListScroll->hide();
        FViewerOuter->hide();
        UpdateToggleCaption();
    }
}

void TAttachmentPane::UpdateToggleCaption()
{
    // Gives, for example, "▼ Attachments (3)" when expanded and "▶ Attachments (3)" when
    // collapsed.
    FToggleBtn->setText((FExpanded ? QStringLiteral("\u25BC Attachments (")
                                   : QStringLiteral("\u25B6 Attachments (")) +
                        QString::number(FAttachList.size()) + u')');
}

void TAttachmentPane::LoadForNote(int64_t ANoteId)
{
    FNoteId = ANoteId;
    // Without a note there is nothing to attach to.
    FAttachBtn->setEnabled(ANoteId != 0);
    // The preview is closed before the rows and indexes are rebuilt.
    HideViewer();
    FListScroll->ClearRows();
    FAttachList.clear();
    if (ANoteId != 0) {
        // The row for record i gets index i, which the handlers check against FAttachList.
        FAttachList = AppDB->GetAttachments(ANoteId);
        for (size_t i = 0; i < FAttachList.size(); ++i)
            AddRow(static_cast<int>(i), FAttachList[i]);
    }
    UpdateToggleCaption();
}

void TAttachmentPane::AddRow(int AIndex, const TNoteAttachment& AAttachment)
{
    const int ppi = ScreenPPI();
    auto S = [ppi](int v) { return ScaleBy(v, ppi); };
    auto* row = new TPanel(FListScroll->Content());
    row->SetColor(Qt::white);
    // The index is also stored as a property on the row and on each of its controls.
    row->setProperty("attachIndex", AIndex);
    auto* buttons = new TPanel(row);
    buttons->SetColor(Qt::white);
    auto* exportBtn = new QPushButton(QStringLiteral("Export"), buttons);
    auto* deleteBtn = new QPushButton(QStringLiteral("\u2715"), buttons);
    exportBtn->setProperty("attachIndex", AIndex);
    deleteBtn->setProperty("attachIndex", AIndex);
    buttons->AddAligned(exportBtn, alLeft, S(54));
    buttons->AddAligned(deleteBtn, alClient);
    row->AddAligned(buttons, alRight, S(54) + S(28));
    auto* name = new TClickLabel(u' ' + AAttachment.FileName, row);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    name->setCursor(Qt::PointingHandCursor);
    name->setProperty("attachIndex", AIndex);
    row->AddAligned(name, alClient);
    name->OnClick = [this, AIndex] {
        // DeleteAttachClick and AttachBtnClick end in LoadForNote, which clears these rows while
        // their handler is still running. Each row handler therefore runs with the scroll box's
        // row guard held.
        TScrollBox::TRowHandlerGuard guard(FListScroll);
        OpenClick(AIndex);
    };
    connect(exportBtn, &QPushButton::clicked, this, Guarded([this, AIndex] {
                TScrollBox::TRowHandlerGuard guard(FListScroll);
                ExportClick(AIndex);
            }));
    connect(deleteBtn, &QPushButton::clicked, this, Guarded([this, AIndex] {
                TScrollBox::TRowHandlerGuard guard(FListScroll);
                DeleteAttachClick(AIndex);
            }));
    FListScroll->AddRow(row, S(28));
}

void TAttachmentPane::AttachBtnClick()
{
    if (FNoteId == 0) {
        ShowMessage(QStringLiteral("Please open a note before attaching a file."));
        return;
    }
    if (FAttachFolder.isEmpty())
        FAttachFolder = QDir::homePath();
    const QString source = OpenFileDlg(QStringLiteral("Attach file"),
                                       QStringLiteral("All files (*.*)|*.*"), FAttachFolder);
    if (source.isEmpty())
        return;
    // The folder is remembered even when the checks below reject the file.
    FAttachFolder = QFileInfo(source).absolutePath();
    // Looked at without opening it: a pipe would wait for a writer, a device never end.
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists()) {
        ShowMessage(QStringLiteral("File not found: ") + source);
        return;
    }
    if (!sourceInfo.isFile()) {
        ShowMessage(QStringLiteral("Only a regular file can be attached; this is a folder, a pipe, "
                                   "a socket or a device: ") +
                    source);
        return;
    }
    const QString dir = AttachDir();
    if (!EnsureAttachmentFolder()) {
        ShowMessage(QStringLiteral("Could not create attachments directory: ") + dir);
        return;
    }
    const int64_t noteId = FNoteId;
    const QString name = sourceInfo.fileName();
    const QString rel = UniqueRelPath(name);
    const QString full = FullPath(rel);
    int64_t size = 0;
    // The copy's size comes back through size and is stored with the record.
    CopyWholeFile(source, full, &size, true);
    AppDB->AddAttachment(noteId, name, MimeTypeForFile(name), rel, size);
    // The list is reloaded to show the new row, and the pane is expanded so that the row is
    // visible.
    LoadForNote(FNoteId);
    if (!FExpanded)
        SetExpanded(true);
}

QString TAttachmentPane::UsableCopy(const TNoteAttachment& AAttachment)
{
    // A record with no stored path has no copy on disk that could be opened or exported.
    if (AAttachment.FilePath.isEmpty()) {
        ShowMessage(QStringLiteral("This attachment has no file on disk (legacy BLOB record)."));
        return QString();
    }
    // StoredCopyPath answers "" for a path the store will not use or cannot find.
    const QString full = StoredCopyPath(AAttachment.FilePath);
    if (full.isEmpty())
        ShowMessage(QStringLiteral("File not found: ") + FullPath(AAttachment.FilePath));
    return full;
}

void TAttachmentPane::OpenClick(int AIndex)
{
    // An index outside the records does nothing.
    if (AIndex < 0 || AIndex >= static_cast<int>(FAttachList.size()))
        return;
    const TNoteAttachment a = FAttachList[AIndex];
    const QString full = UsableCopy(a);
    if (full.isEmpty())
        return;
    if (!FExpanded)
        SetExpanded(true);
    ShowViewer(full, a.FileName);
}

void TAttachmentPane::ExportClick(int AIndex)
{
    if (AIndex < 0 || AIndex >= static_cast<int>(FAttachList.size()))
        return;
    const TNoteAttachment a = FAttachList[AIndex];
    const QString full = UsableCopy(a);
    if (full.isEmpty())
        return;
    // The suggested name drops any folder part and leading dots, or becomes "attachment" when only
    // blanks remain.
    const QString target = SaveFileDlg(ExportFileName(a.FileName));
    if (target.isEmpty())
        return;
    // Exporting a copy onto itself would empty it.
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(full).canonicalFilePath())
        return;
    CopyWholeFile(full, target);
}

void TAttachmentPane::DeleteAttachClick(int AIndex)
{
    if (AIndex < 0 || AIndex >= static_cast<int>(FAttachList.size()))
        return;
    const TNoteAttachment a = FAttachList[AIndex];
    if (!ConfirmDlg(QStringLiteral("Delete Attachment"), QStringLiteral("Delete \"") + a.FileName +
                                                             QStringLiteral("\" from this note?")))
        return;
    // The preview is closed before the copy it may be showing is removed.
    if (FViewerOuter->isVisibleTo(this))
        HideViewer();
    // The stored file is removed first, then the record, and then the list is read again.
    RemoveStoredCopies({a.FilePath});
    AppDB->DeleteAttachment(a.Id);
    LoadForNote(FNoteId);
}

// When the browser is ready, it navigates at once. When it has not been started, it is started,
// and WVAfterCreated later shows FPendingURL. When it has been started but is not ready yet, only
// FPendingURL changes, and that is picked up once the browser is ready.
void TAttachmentPane::ShowViewer(const QString& AFullPath, const QString& AFileName)
{
    FViewerLabel->setText(AFileName);
    FListScroll->hide();
    FViewerOuter->show();
    if (CanPreview(MimeTypeForFile(AFileName))) {
        FPendingURL = FileUrl(AFullPath);
        if (FViewerReady)
            ViewerNavigate(FPendingURL);
        else if (!FBrowserCreated)
            StartViewerBrowser();
    } else {
        // An empty pending address makes WVAfterCreated show the cannot-preview page, since the
        // preview panel is visible.
        FPendingURL.clear();
        if (FViewerReady)
            ViewerShowCannotPreview();
        else if (!FBrowserCreated)
            StartViewerBrowser();
    }
}

void TAttachmentPane::HideViewer()
{
    FViewerOuter->hide();
    if (FExpanded)
        FListScroll->show();
    // Clearing the pending address means that a browser becoming ready later does not load the
    // file that was just closed.
    FPendingURL.clear();
}
