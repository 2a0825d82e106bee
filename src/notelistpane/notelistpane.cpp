/*
 * Lists the notes of one notebook, of one tag or of a search, sorted by the stored preference, and
 * runs the note commands on them through the store. Each listing (ShowNotebook, ShowTag,
 * ShowSearch) fills the rows through FillRows and records its mode and context, so that
 * RefreshCurrent can rebuild the same listing after a sort change or a command and keep the
 * current row. Every row command first passes the note to OnBeforeNoteCommand, which decides when
 * the command goes on. The context menu's commands act on the note taken when the menu opened, not
 * on whatever row is selected when they are chosen.
 */
#include "notelistpane.h"

#include "database.h"
#include "dlgseam.h"
#include "dmdialogs.h"
#include "guarded.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyledItemDelegate>

#include <utility>

namespace {

// One colour for the pane, its header, the list's base and the unselected rows, so the rows blend
// into the pane.
const QColor PaneColour(244, 244, 244);
const QString ArrowDown = QStringLiteral("\u2193");
const QString ArrowUp = QStringLiteral("\u2191");

// Draws each row as one line of text on the pane's colour, or the search placeholder as grey
// italic centred text.
class TNoteItemDelegate : public QStyledItemDelegate
{
public:
    TNoteItemDelegate(int APPI, QObject* AParent) : QStyledItemDelegate(AParent), FPPI(APPI) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Every row has the same height, 32 pixels at 96 ppi scaled to the screen: at 144 ppi, 32
        // * 144 / 96 = 48. The list takes uniform item sizes, so this one hint holds for all rows.
        return QSize(100, 32 * FPPI / 96);
    }

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
               const QModelIndex& AIndex) const override
    {
        const QRect r = AOption.rect;
        const bool placeholder = AIndex.data(NotePlaceholderRole).toBool();
        // The placeholder is never drawn as selected, even when the list has selected it.
        const bool selected = (AOption.state & QStyle::State_Selected) && !placeholder;
        const QPalette& pal = AOption.palette;
        APainter->save();
        APainter->fillRect(r, selected ? pal.color(QPalette::Active, QPalette::Highlight)
                                       : PaneColour);
        QFont font = AOption.font;
        font.setPointSize(10);
        font.setItalic(placeholder);
        APainter->setFont(font);
        const QFontMetrics fm(font);
        // The text is centred vertically: a 32-pixel row with a 16-pixel font starts the text 8
        // pixels below the row's top.
        const int top = r.top() + (r.height() - fm.height()) / 2;
        // Clipped, so neither the text nor the separator spills into the next row.
        APainter->setClipRect(r);
        const QString caption = AIndex.data(Qt::DisplayRole).toString();
        if (placeholder) {
            APainter->setPen(QColor(153, 153, 153));
            APainter->drawText(QRect(r.left(), top, r.width(), fm.height()),
                               Qt::AlignHCenter | Qt::TextSingleLine, caption);
        } else {
            APainter->setPen(selected ? pal.color(QPalette::Active, QPalette::HighlightedText)
                                      : QColor(Qt::black));
            QString text = caption;
            // Tag and search captions are "[Notebook]\nTitle"; the line break shows as a middle
            // dot, so both fit in one line.
            text.replace(u'\n', QStringLiteral("  \u00B7  "));
            // The text starts 8 pixels in from the row's left and is elided at the right edge.
            const QRect tr(r.left() + 8, top, r.right() - r.left() - 8, fm.height());
            APainter->drawText(tr, Qt::AlignLeft | Qt::TextSingleLine,
                               fm.elidedText(text, Qt::ElideRight, tr.width()));
            APainter->setPen(QColor(204, 204, 204));
            // The separator under each real row runs across to the list widget's width plus one;
            // without a widget it stops at the row's right edge.
            const int clientW = AOption.widget ? AOption.widget->width() : r.right();
            APainter->drawLine(r.left(), r.bottom(), clientW + 1, r.bottom());
        }
        APainter->restore();
    }

private:
    int FPPI;
};

} // namespace

TNoteListPane::TNoteListPane(QWidget* AOwner) : TPanel(AOwner)
{
    const int sort = AppDB->GetSettingInt(settingkeys::NoteSort);
    // A stored sort outside 0..2 falls back to by modified.
    FSortPref = sort >= 0 && sort <= 2 ? static_cast<TNoteSort>(sort) : nsByModified;
    const int dir = AppDB->GetSettingInt(settingkeys::NoteSortDir);
    // Only a stored 1 means ascending; any other value, including none, means descending.
    FSortDir = dir == 1 ? nsdAsc : nsdDesc;

    SetColor(PaneColour);
    QFont paneFont = font();
    paneFont.setPointSize(10);
    setFont(paneFont);
    const int ppi = ScreenPPI();

    FHeader = new TPanel(this);
    FHeader->SetColor(PaneColour);
    // The arrow shows the direction: down for descending, up for ascending.
    FSortDirBtn = new QPushButton(FSortDir == nsdDesc ? ArrowDown : ArrowUp, FHeader);
    FSortDirBtn->setToolTip(QStringLiteral("Toggle sort direction"));
    FHeader->AddAligned(FSortDirBtn, alRight, 26);
    FSortCombo = new QComboBox(FHeader);
    FSortCombo->addItems(
        {QStringLiteral("Modified"), QStringLiteral("Title"), QStringLiteral("Created")});
    // The combo's index is the TNoteSort value. It is set here, before the handlers are connected
    // below, so setting it neither stores the setting nor refreshes.
    FSortCombo->setCurrentIndex(FSortPref);
    FHeader->AddAligned(FSortCombo, alLeft, 84);
    AddAligned(FHeader, alTop, 26);

    FFilterBar = new TPanel(this);
    FFilterBar->SetColor(QColor(232, 232, 232));
    FFilterClear = new QPushButton(QStringLiteral("\u00D7"), FFilterBar);
    FFilterBar->AddAligned(FFilterClear, alRight, 26);
    FFilterLabel = NewPlainLabel(QString(), FFilterBar);
    QFont bold = FFilterLabel->font();
    bold.setBold(true);
    bold.setPointSize(9);
    FFilterLabel->setFont(bold);
    FFilterLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FFilterBar->AddAligned(FFilterLabel, alClient);
    // The filter bar shows only for tag and search listings.
    FFilterBar->hide();
    AddAligned(FFilterBar, alTop, 22);

    FList = new QListWidget(this);
    FList->setFrameShape(QFrame::NoFrame);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setUniformItemSizes(true);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FList->setItemDelegate(new TNoteItemDelegate(ppi, FList));
    QPalette pal = FList->palette();
    pal.setColor(QPalette::Base, PaneColour);
    FList->setPalette(pal);
    AddAligned(FList, alClient);

    connect(FSortCombo, &QComboBox::currentIndexChanged, this,
            Guarded([this] { SortComboChange(); }));
    connect(FSortDirBtn, &QPushButton::clicked, this, Guarded([this] { SortDirBtnClick(); }));
    connect(FFilterClear, &QPushButton::clicked, this, Guarded([this] { ClearButtonClick(); }));
    // A row the user selects reports its note; a double click renames the selected note.
    OnRowSelected(FList, this, [this](QListWidgetItem* AItem) { ListSelectItem(AItem); });
    connect(FList, &QListWidget::itemDoubleClicked, this,
            Guarded([this](QListWidgetItem*) { MenuRenameNote(); }));
    BuildNoteMenu();
}

void TNoteListPane::BuildNoteMenu()
{
    FNoteMenu = new QMenu(this);
    connect(FNoteMenu->addAction(QStringLiteral("New Note")), &QAction::triggered, this,
            Guarded([this] { MenuNewNote(); }));
    // The row commands, each taking a note id; a null caption places a separator.
    const std::pair<const char*, void (TNoteListPane::*)(int64_t)> rowItems[] = {
        {"Rename", &TNoteListPane::RenameNote},
        {"Move to Notebook\u2026", &TNoteListPane::MoveNote},
        {"Duplicate", &TNoteListPane::DuplicateNote},
        {nullptr, nullptr},
        {"Delete", &TNoteListPane::DeleteNote}};
    for (const auto& [caption, command] : rowItems) {
        if (!caption) {
            FNoteMenu->addSeparator();
            continue;
        }
        auto cmd = command;
        QAction* action = FNoteMenu->addAction(QString::fromUtf8(caption));
        connect(action, &QAction::triggered, this,
                Guarded([this, cmd] { (this->*cmd)(std::exchange(FMenuNoteId, 0)); }));
        FRowActions.push_back(action);
    }
    // The menu is opened here, from the mouse's or the keyboard's request, never by the list.
    FList->installEventFilter(this);
    // Mouse context-menu events arrive at the viewport, keyboard ones and key presses at the list
    // itself.
    FList->viewport()->installEventFilter(this);
}

bool TNoteListPane::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    return RunGuarded(false, [&] {
        if (!FList || (AWatched != FList && AWatched != FList->viewport()))
            return TPanel::eventFilter(AWatched, AEvent);
        if (AEvent->type() == QEvent::ContextMenu) {
            const auto* event = static_cast<QContextMenuEvent*>(AEvent);
            if (event->reason() == QContextMenuEvent::Mouse) {
                // itemAt takes viewport coordinates, so a position reported to the list is mapped
                // into the viewport first.
                const QPoint at = AWatched == FList
                                      ? FList->viewport()->mapFrom(FList, event->pos())
                                      : event->pos();
                // Empty space or the placeholder gives note 0, so the menu opens with only New
                // Note enabled.
                PopupNoteMenu(NoteIdOf(FList->itemAt(at)), FList->viewport()->mapToGlobal(at));
            } else {
                PopupKeyboardNoteMenu();
            }
            // Consumed, so the list does not handle the request itself.
            return true;
        }
        // Shift+F10 opens the menu as the Menu key does.
        if (AWatched == FList && AEvent->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(AEvent);
            // Only these four modifiers are compared, so flags such as the keypad one do not stop
            // Shift+F10.
            const Qt::KeyboardModifiers mods =
                key->modifiers() &
                (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            if (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) {
                PopupKeyboardNoteMenu();
                return true;
            }
        }
        return TPanel::eventFilter(AWatched, AEvent);
    });
}

void TNoteListPane::PopupKeyboardNoteMenu()
{
    // The highlighted row, wherever the mouse pointer is; the menu stands at that row.
    const QListWidgetItem* item = FList->currentItem();
    // A current row that is not selected counts as no row.
    if (item && !item->isSelected())
        item = nullptr;
    // Without a row the menu opens at the viewport's top-left corner.
    const QPoint at = item ? FList->visualItemRect(item).center() : QPoint(0, 0);
    PopupNoteMenu(NoteIdOf(item), FList->viewport()->mapToGlobal(at));
}

void TNoteListPane::PopupNoteMenu(int64_t ANoteId, const QPoint& AGlobalPos)
{
    // Taken now: a save of the open note may refill the list while the menu is open.
    FMenuNoteId = ANoteId;
    // The row commands need a note. New Note stays enabled, though it does nothing outside a
    // notebook listing.
    for (QAction* action : FRowActions)
        action->setEnabled(ANoteId != 0);
    FNoteMenu->popup(AGlobalPos);
}

int64_t TNoteListPane::NoteIdOf(const QListWidgetItem* AItem)
{
    // 0 stands for no note: no row, or the placeholder.
    if (!AItem || AItem->data(NotePlaceholderRole).toBool())
        return 0;
    return AItem->data(NoteIdRole).toLongLong();
}

void TNoteListPane::FillRows(const std::vector<std::pair<QString, int64_t>>& ARows,
                             bool APlaceholder)
{
    FList->setUpdatesEnabled(false);
    // The guard turns updates back on however the refill ends.
    auto endUpdate = qScopeGuard([this] { FList->setUpdatesEnabled(true); });
    FList->clear();
    for (const auto& [caption, id] : ARows) {
        auto* item = new QListWidgetItem(caption);
        item->setData(NoteIdRole, QVariant::fromValue<qint64>(id));
        FList->addItem(item);
    }
    if (APlaceholder) {
        // The placeholder has note id 0 and the placeholder role, which every reader of the rows
        // checks.
        auto* item = new QListWidgetItem(QStringLiteral("No notes match \"") + FSearchTerm + u'"');
        item->setData(NoteIdRole, QVariant::fromValue<qint64>(0));
        item->setData(NotePlaceholderRole, true);
        FList->addItem(item);
    }
    // A new listing starts at its top; a refresh of the same one keeps its place.
    if (!FRefreshing)
        FList->scrollToTop();
}

void TNoteListPane::ShowNotebook(int64_t ANotebookId)
{
    FMode = pmNotebook;
    FContextId = ANotebookId;
    FFilterBar->hide();
    std::vector<std::pair<QString, int64_t>> rows;
    // Notebook 0 gives an empty listing, as after the filter is cleared.
    if (ANotebookId != 0) {
        const TNoteArray notes = AppDB->GetNotesByNotebook(ANotebookId, FSortPref, FSortDir);
        rows.reserve(notes.size());
        for (const TNote& n : notes)
            rows.emplace_back(n.Title, n.Id);
    }
    FillRows(rows, false);
}

void TNoteListPane::ShowTag(int64_t ATagId, const QString& ATagName)
{
    FMode = pmTag;
    FContextId = ATagId;
    FContextTagName = ATagName;
    const TNoteArray notes = AppDB->GetNotesByTag(ATagId, FSortPref, FSortDir);
    // The label counts the notes found, e.g. "Tag: work (3)".
    FFilterLabel->setText(QStringLiteral("Tag: ") + ATagName + QStringLiteral(" (") +
                          QString::number(notes.size()) + u')');
    FFilterBar->show();
    std::vector<std::pair<QString, int64_t>> rows;
    rows.reserve(notes.size());
    for (const TNote& n : notes)
        rows.emplace_back(u'[' + n.NotebookName + QStringLiteral("]\n") + n.Title, n.Id);
    FillRows(rows, false);
}

void TNoteListPane::ShowSearch(const QString& ATerm)
{
    FMode = pmSearch;
    FContextId = 0;
    FSearchTerm = ATerm;
    const TSearchResultArray hits = AppDB->SearchNotes(ATerm, FSortPref, FSortDir);
    FFilterLabel->setText(QStringLiteral("Search: ") + ATerm + QStringLiteral(" (") +
                          QString::number(hits.size()) + u')');
    FFilterBar->show();
    std::vector<std::pair<QString, int64_t>> rows;
    rows.reserve(hits.size());
    for (const TSearchResult& h : hits)
        rows.emplace_back(u'[' + h.NotebookName + QStringLiteral("]\n") + h.NoteTitle, h.NoteId);
    // Only an empty search shows the placeholder; a tag with no notes shows an empty list.
    FillRows(rows, hits.empty());
}

void TNoteListPane::RefreshCurrent()
{
    // While set, FillRows keeps the scroll position and ListSelectItem reports nothing, so the
    // refill does not load a note.
    FRefreshing = true;
    auto done = qScopeGuard([this] { FRefreshing = false; });
    // The current row stays current (and selected when it was) across the refill, so that the
    // keys and the commands go on from it.
    const QListWidgetItem* current = FList->currentItem();
    // A current placeholder counts as no current note.
    const int64_t currentId = current && !current->data(NotePlaceholderRole).toBool()
                                  ? current->data(NoteIdRole).toLongLong()
                                  : 0;
    const bool wasSelected = current && current->isSelected();
    switch (FMode) {
    case pmNotebook:
        ShowNotebook(FContextId);
        break;
    case pmTag:
        ShowTag(FContextId, FContextTagName);
        break;
    case pmSearch:
        ShowSearch(FSearchTerm);
        break;
    }
    if (currentId == 0)
        return;
    const int row = RowOfNote(currentId);
    // A note no longer in the listing leaves no row current.
    if (row >= 0)
        FList->selectionModel()->setCurrentIndex(FList->model()->index(row, 0),
                                                 wasSelected ? QItemSelectionModel::ClearAndSelect
                                                             : QItemSelectionModel::NoUpdate);
}

int TNoteListPane::RowOfNote(int64_t AId) const
{
    for (int i = 0; i < FList->count(); ++i) {
        const QListWidgetItem* item = FList->item(i);
        if (!item->data(NotePlaceholderRole).toBool() && item->data(NoteIdRole).toLongLong() == AId)
            return i;
    }
    return -1;
}

void TNoteListPane::ClearButtonClick()
{
    // Back to an empty notebook listing until another listing is shown.
    FFilterBar->hide();
    FFilterLabel->clear();
    FList->clear();
    FMode = pmNotebook;
    FContextId = 0;
}

void TNoteListPane::SortComboChange()
{
    const int index = FSortCombo->currentIndex();
    // Out-of-range indexes fall back to by modified, as in the constructor.
    FSortPref = index >= 0 && index <= 2 ? static_cast<TNoteSort>(index) : nsByModified;
    AppDB->SetSettingInt(settingkeys::NoteSort, FSortPref);
    RefreshCurrent();
}

void TNoteListPane::SortDirBtnClick()
{
    FSortDir = FSortDir == nsdDesc ? nsdAsc : nsdDesc;
    FSortDirBtn->setText(FSortDir == nsdDesc ? ArrowDown : ArrowUp);
    AppDB->SetSettingInt(settingkeys::NoteSortDir, FSortDir);
    RefreshCurrent();
}

void TNoteListPane::ListSelectItem(QListWidgetItem* AItem)
{
    // Refills and the placeholder report nothing.
    if (FRefreshing || !AItem || AItem->data(NotePlaceholderRole).toBool())
        return;
    if (OnNoteSelected)
        OnNoteSelected(this, AItem->data(NoteIdRole).toLongLong());
}

void TNoteListPane::SelectNote(int64_t AId)
{
    const int row = RowOfNote(AId);
    if (row < 0)
        return;
    FList->selectionModel()->setCurrentIndex(FList->model()->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect);
    FList->scrollToItem(FList->item(row));
}

int64_t TNoteListPane::SelectedNoteId() const
{
    return NoteIdOf(SelectedRow(FList));
}

void TNoteListPane::NewNote()
{
    MenuNewNote();
}

void TNoteListPane::MenuNewNote()
{
    // New notes go only into a notebook listing that names a notebook.
    if (FMode != pmNotebook || FContextId == 0)
        return;
    const int64_t notebookId = FContextId;
    QString title;
    if (!InputDlg(QStringLiteral("New Note"), QStringLiteral("Note title:"),
                  QStringLiteral("Untitled"), title))
        return;
    const int64_t id = AppDB->CreateNote(notebookId, title);
    // The refresh comes first so the new note's row exists for SelectNote; OnNewNote hears of the
    // note before its row is selected.
    RefreshCurrent();
    if (OnNewNote)
        OnNewNote(this, id);
    SelectNote(id);
    if (OnNoteCreated)
        OnNoteCreated(this);
}

void TNoteListPane::ImportNote(const QString& ATitle, const QString& ABody)
{
    if (FMode != pmNotebook || FContextId == 0)
        return;
    // An empty title becomes "Untitled"; the body is saved with an empty summary.
    const QString title = ATitle.isEmpty() ? QStringLiteral("Untitled") : ATitle;
    const int64_t id = AppDB->CreateNote(FContextId, title);
    AppDB->SaveNote(id, title, QString(), ABody);
    RefreshCurrent();
    SelectNote(id);
    if (OnNoteCreated)
        OnNoteCreated(this);
}

void TNoteListPane::BeforeNoteCommand(int64_t ANoteId, std::function<void()> AProceed)
{
    // The handler decides whether and when AProceed runs; without one the command goes on at once.
    if (OnBeforeNoteCommand)
        OnBeforeNoteCommand(this, ANoteId, std::move(AProceed));
    else
        AProceed();
}

void TNoteListPane::MenuRenameNote()
{
    RenameNote(SelectedNoteId());
}

void TNoteListPane::MenuMoveNote()
{
    MoveNote(SelectedNoteId());
}

void TNoteListPane::MenuDuplicateNote()
{
    DuplicateNote(SelectedNoteId());
}

void TNoteListPane::MenuDeleteNote()
{
    DeleteNote(SelectedNoteId());
}

void TNoteListPane::RenameNote(int64_t ANoteId)
{
    if (ANoteId == 0)
        return;
    BeforeNoteCommand(ANoteId, [this, ANoteId] {
        const TNote note = AppDB->GetNote(ANoteId);
        QString title;
        if (!InputDlg(QStringLiteral("Rename Note"), QStringLiteral("New title:"), note.Title,
                      title))
            return;
        // Read again: the note may have been saved while the prompt was open.
        const TNote now = AppDB->GetNote(ANoteId);
        // A note deleted meanwhile reads back with id 0, and nothing is saved.
        if (now.Id == 0)
            return;
        // Only the title changes; the summary and body are the ones just read.
        AppDB->SaveNote(now.Id, title, now.Summary, now.Body);
        RefreshCurrent();
        // Selected anew, so that the window shows the new title.
        FList->clearSelection();
        SelectNote(note.Id);
    });
}

void TNoteListPane::MoveNote(int64_t ANoteId)
{
    if (ANoteId == 0)
        return;
    BeforeNoteCommand(ANoteId, [this, ANoteId] {
        const TNote note = AppDB->GetNote(ANoteId);
        int64_t target = 0;
        // The picker starts at the note's own notebook.
        if (!NotebookPickerDlg(QStringLiteral("Move to Notebook"), AppDB->GetNotebooks(),
                               note.NotebookId, target))
            return;
        AppDB->MoveNote(note.Id, target);
        RefreshCurrent();
        // Reported only for notebook listings.
        if (FMode == pmNotebook && OnNoteMoved)
            OnNoteMoved(this);
    });
}

void TNoteListPane::DuplicateNote(int64_t ANoteId)
{
    if (ANoteId == 0)
        return;
    BeforeNoteCommand(ANoteId, [this, ANoteId] {
        const int64_t newId = AppDB->DuplicateNote(ANoteId);
        // 0: no copy was made, and the listing stays as it is.
        if (newId == 0)
            return;
        RefreshCurrent();
        SelectNote(newId);
        if (OnNoteCreated)
            OnNoteCreated(this);
    });
}

void TNoteListPane::DeleteNote(int64_t ANoteId)
{
    if (ANoteId == 0)
        return;
    BeforeNoteCommand(ANoteId, [this, ANoteId] {
        // The question names the note it deletes; one without a title is "this note".
        const QString title = TrimText(AppDB->GetNote(ANoteId).Title);
        const QString note = title.isEmpty() ? QStringLiteral("this note")
                                             : QStringLiteral("the note \"%1\"").arg(title);
        if (!ConfirmDlg(QStringLiteral("Delete Note"),
                        QStringLiteral("Permanently delete %1 and all its attachments?").arg(note)))
            return;
        // The files go only after the store has deleted the note, so a failing delete keeps
        // both.
        const TStringArray paths = AppDB->GetAttachmentFilePaths(ANoteId);
        AppDB->DeleteNote(ANoteId);
        RemoveStoredCopies(paths);
        RefreshCurrent();
        if (OnNoteDeleted)
            OnNoteDeleted(this);
    });
}
