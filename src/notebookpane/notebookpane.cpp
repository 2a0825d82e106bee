/*
 * Builds the left pane: a notebook list, where each top-level notebook is followed by its indented
 * sub-notebooks and a parent can be folded, and a tag list below a splitter, with both lists drawn
 * by one delegate. Choosing a row in one list clears the other and reports the id through
 * OnNotebookSelected or OnTagSelected. The notebook commands change the store and then rebuild the
 * rows with RefreshNotebooks, which selects the previous notebook again with FInRefresh set so
 * that nothing is reported. The context menu stores the row's id when it opens, and MenuRowId
 * hands that id out once.
 */
#include "notebookpane.h"

#include "database.h"
#include "dlgseam.h"
#include "dmdialogs.h"
#include "guarded.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace {

// The pane's and the lists' background; rows that are not selected are filled with it too, so a
// row blends into the list.
const QColor PaneColour(51, 54, 63);
const QColor HeaderColour(36, 39, 47);
const QColor SelectedColour(67, 80, 101);
const QColor TriangleColour(168, 176, 192);
const QColor SeparatorColour(71, 74, 77);

// With the default rounding mode a half goes to the even neighbour: 7.5 gives 8 and 2.5 gives 2.
int Nearest(double AValue)
{
    return static_cast<int>(std::nearbyint(AValue));
}

// Draws the rows of both lists: fill, triangle of a parent, indented caption, separator.
class TNbItemDelegate : public QStyledItemDelegate
{
public:
    // ANotebooks: the rows carry a kind, with a triangle and indents to match. APPI is the
    // screen's pixels per inch, and every size is scaled from 96.
    TNbItemDelegate(bool ANotebooks, int APPI, QObject* AParent)
        : QStyledItemDelegate(AParent), FNotebooks(ANotebooks), FPPI(APPI)
    {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Every row is 32 pixels high at 96 PPI and 48 at 144; with integer division, 120 PPI
        // gives 3840 / 96 = 40.
        return QSize(100, 32 * FPPI / 96);
    }

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
               const QModelIndex& AIndex) const override
    {
        const double scale = FPPI / 96.0;
        const QRect r = AOption.rect;
        const bool selected = AOption.state & QStyle::State_Selected;
        APainter->save();
        APainter->fillRect(r, selected ? SelectedColour : PaneColour);
        // Kind 0 is a top-level notebook with no children, 1 is a parent with sub-notebooks, and 2
        // is a sub-notebook; tag rows are always drawn as kind 0.
        const int kind = FNotebooks ? AIndex.data(NbRowKindRole).toInt() : 0;
        if (kind == 1) {
            const int cy = r.top() + r.height() / 2;
            // t is half the triangle's height, at least 3 pixels: 5 at 96 PPI and 8 at 144 (7.5
            // rounded to even).
            const int t = std::max(3, Nearest(5 * scale));
            APainter->setBrush(TriangleColour);
            APainter->setPen(TriangleColour);
            const int64_t id = AIndex.data(NbIdRole).toLongLong();
            // The fold state lives in the pane, reached through the list's parent widget; without
            // a TNotebookPane there, the parent is drawn unfolded.
            const auto* pane = qobject_cast<const QListWidget*>(AOption.widget);
            const auto* owner =
                pane ? dynamic_cast<const TNotebookPane*>(pane->parentWidget()) : nullptr;
            QPolygon tri;
            if (owner && owner->IsCollapsed(id)) {
                // Folded: the triangle points right, 2t wide, centred on the row.
                const int l = r.left() + Nearest(5 * scale);
                tri << QPoint(l, cy - t) << QPoint(l, cy + t) << QPoint(l + 2 * t, cy);
            } else {
                const int l = r.left() + Nearest(4 * scale);
                // Unfolded: the triangle points down; its flat top is lowered by 2 scaled pixels,
                // so it is a little shorter than the folded one.
                const int y0 = cy - t + Nearest(2 * scale);
                tri << QPoint(l, y0) << QPoint(l + 2 * t, y0) << QPoint(l + t, cy + t);
            }
            APainter->drawPolygon(tri);
        }
        QFont font = AOption.font;
        font.setPointSize(10);
        APainter->setFont(font);
        const QFontMetrics fm(font);
        // Captions start 8 pixels in for plain rows, 18 for parents (past the triangle) and 28 for
        // sub-notebooks; at 144 PPI a sub-notebook's caption starts 42 pixels in.
        const int x = r.left() + Nearest(scale * (kind == 2 ? 28 : kind == 1 ? 18 : 8));
        const int y = r.top() + (r.height() - fm.height()) / 2;
        const QRect textRect(x, y, r.right() - x, fm.height());
        APainter->setPen(Qt::white);
        APainter->setClipRect(r);
        // A caption too long for the row is cut on the right with an ellipsis rather than drawn
        // over the edge.
        APainter->drawText(textRect, Qt::AlignLeft | Qt::TextSingleLine,
                           fm.elidedText(AIndex.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                         textRect.width()));
        APainter->setPen(SeparatorColour);
        const int clientW = AOption.widget ? AOption.widget->width() : r.right();
        APainter->drawLine(r.left(), r.bottom(), clientW + 1, r.bottom());
        APainter->restore();
    }

private:
    bool FNotebooks;
    int FPPI;
};

// A single-selection list that cannot be edited, with one row height for all rows and no
// horizontal scroll bar; the list owns its delegate.
QListWidget* NewList(QWidget* AParent, bool ANotebooks, int APPI)
{
    auto* list = new QListWidget(AParent);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setItemDelegate(new TNbItemDelegate(ANotebooks, APPI, list));
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, PaneColour);
    pal.setColor(QPalette::Text, Qt::white);
    list->setPalette(pal);
    return list;
}

// A bold, white-on-dark caption bar used above each list.
QLabel* NewHeader(const QString& ACaption, QWidget* AParent)
{
    QLabel* header = NewPlainLabel(ACaption, AParent);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, HeaderColour);
    pal.setColor(QPalette::WindowText, Qt::white);
    header->setPalette(pal);
    QFont font = header->font();
    font.setBold(true);
    font.setPointSize(10);
    header->setFont(font);
    header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return header;
}

} // namespace

// For example "Work" with 3 notes gives "Work (3)"; RenameDefault undoes this.
QString RowCaption(const QString& AName, int ACount)
{
    return AName + QStringLiteral(" (") + QString::number(ACount) + u')';
}

// Drops a trailing count so a rename starts from the bare name: "Plans (draft) (3)" gives "Plans
// (draft)", because the last "(" is used.
QString RenameDefault(const QString& ACaption)
{
    QString text = TrimText(ACaption);
    const qsizetype p = text.lastIndexOf(u'(');
    // p > 0 keeps a caption that starts with "(", so "(3)" stays "(3)"; text without a closing ")"
    // at the end is left whole.
    if (p > 0 && text.endsWith(u')')) {
        text = text.left(p);
        // Spaces and control characters (code 0x20 and below) before the count are dropped too.
        while (!text.isEmpty() && text.back().unicode() <= 0x20)
            text.chop(1);
    }
    return text;
}

// Laid out top to bottom: the notebooks header (28), the notebook list (240, resized by the
// 5-pixel splitter below it), the tags header, and a panel with the tag list filling the rest.
TNotebookPane::TNotebookPane(QWidget* AOwner) : TPanel(AOwner), FPPI(ScreenPPI())
{
    SetColor(PaneColour);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    QFont paneFont = font();
    paneFont.setPointSize(10);
    setFont(paneFont);

    AddAligned(NewHeader(QStringLiteral(" Notebooks"), this), alTop, 28);
    FNotebookList = NewList(this, true, FPPI);
    AddAligned(FNotebookList, alTop, 240);
    FSplitter = new TSplitter(this, FNotebookList, alTop);
    QPalette spal = FSplitter->palette();
    spal.setColor(QPalette::Window, HeaderColour);
    FSplitter->setPalette(spal);
    AddAligned(FSplitter, alTop, 5);
    FTagsHeader = NewHeader(QStringLiteral(" Note Tags"), this);
    AddAligned(FTagsHeader, alTop, 28);
    auto* tagPanel = new TPanel(this);
    tagPanel->SetColor(PaneColour);
    FTagList = NewList(tagPanel, false, FPPI);
    tagPanel->AddAligned(FTagList, alClient);
    AddAligned(tagPanel, alClient);

    // Mouse presses on rows reach the list's viewport, not the list, so the filter goes there for
    // the triangle clicks.
    FNotebookList->viewport()->installEventFilter(this);
    OnRowSelected(FNotebookList, this,
                  [this](QListWidgetItem* AItem) { NotebookListSelectItem(AItem); });
    OnRowSelected(FTagList, this, [this](QListWidgetItem* AItem) { TagListSelectItem(AItem); });
    // A double click renames the selected row, not necessarily the row under the pointer.
    connect(FNotebookList, &QListWidget::itemDoubleClicked, this,
            Guarded([this](QListWidgetItem*) { MenuRenameNotebook(); }));
    BuildNotebookMenu();
}

void TNotebookPane::BuildNotebookMenu()
{
    FNotebookMenu = new QMenu(this);
    connect(FNotebookMenu->addAction(QStringLiteral("New Notebook")), &QAction::triggered, this,
            Guarded([this] { MenuNewNotebook(); }));
    FMenuNewSubNotebook = FNotebookMenu->addAction(QStringLiteral("New Sub-Notebook"));
    FMenuNewSubNotebook->setEnabled(false);
    connect(FMenuNewSubNotebook, &QAction::triggered, this,
            Guarded([this] { NewSubNotebook(MenuRowId()); }));
    QAction* rename = FNotebookMenu->addAction(QStringLiteral("Rename"));
    connect(rename, &QAction::triggered, this, Guarded([this] { RenameNotebook(MenuRowId()); }));
    FNotebookMenu->addSeparator();
    QAction* remove = FNotebookMenu->addAction(QStringLiteral("Delete"));
    connect(remove, &QAction::triggered, this, Guarded([this] { DeleteNotebook(MenuRowId()); }));
    // The actions that need a row under the menu; they are disabled when the menu opens below the
    // rows.
    FRowActions = {rename, remove};
    // The menu is opened from the mouse's or the keyboard's request (see eventFilter).
    FNotebookList->installEventFilter(this);
}

// std::exchange clears the stored id, so a later trigger that does not come through the menu falls
// back to the selection.
int64_t TNotebookPane::MenuRowId()
{
    // A menu item triggered without the menu (by the program) acts on the selected row.
    if (FMenuNotebookId != 0)
        return std::exchange(FMenuNotebookId, 0);
    const QListWidgetItem* item = SelectedRow(FNotebookList);
    return item ? item->data(NbIdRole).toLongLong() : 0;
}

void TNotebookPane::PopupNotebookMenu(QListWidgetItem* AItem, const QPoint& AGlobalPos)
{
    // Taken now: a refresh may rebuild the rows while the menu is open.
    FMenuNotebookId = AItem ? AItem->data(NbIdRole).toLongLong() : 0;
    for (QAction* action : FRowActions)
        action->setEnabled(AItem != nullptr);
    // Sub-notebooks only go under top-level rows (kind 0 or 1), so notebooks nest one level deep.
    FMenuNewSubNotebook->setEnabled(AItem && AItem->data(NbRowKindRole).toInt() != 2);
    FNotebookMenu->popup(AGlobalPos);
}

int TNotebookPane::NotebookListHeight() const
{
    return Extent(FNotebookList);
}

void TNotebookPane::SetNotebookListHeight(int AHeight)
{
    SetExtent(FNotebookList, AHeight);
}

// A linear search of the ids folded so far; a notebook's id is there only while it is folded.
bool TNotebookPane::IsCollapsed(int64_t AId) const
{
    return std::find(FCollapsedIds.begin(), FCollapsedIds.end(), AId) != FCollapsedIds.end();
}

void TNotebookPane::ToggleCollapsed(int64_t AId)
{
    auto it = std::find(FCollapsedIds.begin(), FCollapsedIds.end(), AId);
    if (it != FCollapsedIds.end())
        FCollapsedIds.erase(it);
    else
        FCollapsedIds.push_back(AId);
}

// Only notebooks with ParentId 0 start a group; each one's children follow it in the store's
// order. A notebook whose parent is missing or is itself a child is never shown. For example,
// A(1), B(2, parent 1), C(3) gives A kind 1, B kind 2, C kind 0; with A folded, B is left out and
// A keeps kind 1.
void TNotebookPane::RefreshNotebooks()
{
    const int64_t selId = FSelectedNotebookId;
    const TNotebookArray notebooks = AppDB->GetNotebooks();
    struct TRow
    {
        QString Caption;
        int64_t Id;
        int Kind;
    };
    std::vector<TRow> rows;
    for (const TNotebook& nb : notebooks) {
        if (nb.ParentId != 0)
            continue;
        // The index is kept, not a reference: push_back may move the rows.
        const size_t parentRow = rows.size();
        rows.push_back({RowCaption(nb.Name, nb.NoteCount), nb.Id, 0});
        const bool collapsed = IsCollapsed(nb.Id);
        for (const TNotebook& child : notebooks) {
            if (child.ParentId != nb.Id)
                continue;
            rows[parentRow].Kind = 1;
            if (!collapsed)
                rows.push_back({RowCaption(child.Name, child.NoteCount), child.Id, 2});
        }
    }
    {
        FNotebookList->setUpdatesEnabled(false);
        // The scope guard turns painting back on even if building the rows fails.
        auto endUpdate = qScopeGuard([this] { FNotebookList->setUpdatesEnabled(true); });
        FNotebookList->clear();
        for (const TRow& row : rows) {
            auto* item = new QListWidgetItem(row.Caption);
            item->setData(NbIdRole, QVariant::fromValue<qint64>(row.Id));
            item->setData(NbRowKindRole, row.Kind);
            FNotebookList->addItem(item);
        }
    }
    // If the notebook's row is gone (deleted, or under a folded parent), no row is selected, but
    // FSelectedNotebookId keeps the id.
    if (selId > 0) {
        FInRefresh = true;
        auto done = qScopeGuard([this] { FInRefresh = false; });
        SelectNotebook(selId);
    }
}

// Tag rows carry only an id, so the delegate draws them all as plain rows.
void TNotebookPane::RefreshTags()
{
    const TNoteTagArray tags = AppDB->GetAllNoteTags();
    FTagList->setUpdatesEnabled(false);
    auto endUpdate = qScopeGuard([this] { FTagList->setUpdatesEnabled(true); });
    FTagList->clear();
    for (const TNoteTag& tag : tags) {
        auto* item = new QListWidgetItem(RowCaption(tag.Name, tag.NoteCount));
        item->setData(NbIdRole, QVariant::fromValue<qint64>(tag.Id));
        FTagList->addItem(item);
    }
}

// Only rows shown can be found: an unknown id, or a sub-notebook under a folded parent, changes
// nothing.
void TNotebookPane::SelectNotebook(int64_t AId)
{
    for (int i = 0; i < FNotebookList->count(); ++i) {
        QListWidgetItem* item = FNotebookList->item(i);
        if (item->data(NbIdRole).toLongLong() != AId)
            continue;
        FNotebookList->selectionModel()->setCurrentIndex(FNotebookList->model()->index(i, 0),
                                                         QItemSelectionModel::ClearAndSelect);
        FNotebookList->scrollToItem(item);
        return;
    }
}

void TNotebookPane::ClearNotebookSelection()
{
    FNotebookList->clearSelection();
    FSelectedNotebookId = 0;
}

// Selecting a notebook clears the tag selection; New Sub-Notebook is offered only when the row is
// not a sub-notebook.
void TNotebookPane::NotebookListSelectItem(QListWidgetItem* AItem)
{
    if (FInRefresh || !AItem)
        return;
    const int64_t id = AItem->data(NbIdRole).toLongLong();
    FSelectedNotebookId = id;
    FSelectedTagId = 0;
    FTagList->clearSelection();
    FMenuNewSubNotebook->setEnabled(AItem->data(NbRowKindRole).toInt() != 2);
    if (OnNotebookSelected)
        OnNotebookSelected(this, id);
}

void TNotebookPane::TagListSelectItem(QListWidgetItem* AItem)
{
    if (!AItem)
        return;
    const int64_t id = AItem->data(NbIdRole).toLongLong();
    FSelectedTagId = id;
    FSelectedNotebookId = 0;
    FNotebookList->clearSelection();
    if (OnTagSelected)
        OnTagSelected(this, id);
}

// Only a parent's left strip toggles: 16 pixels at 96 PPI and 24 at 144, measured from the
// viewport's left edge.
bool TNotebookPane::NotebookListMouseDown(const QPoint& APos)
{
    QListWidgetItem* item = FNotebookList->itemAt(APos);
    if (!item || item->data(NbRowKindRole).toInt() != 1)
        return false;
    const int zone = Nearest(FPPI * 16 / 96.0);
    if (APos.x() > zone)
        return false;
    ToggleCollapsed(item->data(NbIdRole).toLongLong());
    // The rows are rebuilt at once, so the children appear or disappear under the parent.
    RefreshNotebooks();
    return true;
}

bool TNotebookPane::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    return RunGuarded(true, [&] {
        if (FNotebookList && (AWatched == FNotebookList || AWatched == FNotebookList->viewport()) &&
            AEvent->type() == QEvent::ContextMenu) {
            // From the mouse, the row under the pointer (none below the rows); from the
            // keyboard, the highlighted row, with the menu at it.
            const auto* event = static_cast<QContextMenuEvent*>(AEvent);
            QListWidgetItem* item = nullptr;
            QPoint at;
            if (event->reason() == QContextMenuEvent::Mouse) {
                // A context event on the list itself carries list coordinates; these are mapped
                // into the viewport so that itemAt finds the row.
                at = AWatched == FNotebookList
                         ? FNotebookList->viewport()->mapFrom(FNotebookList, event->pos())
                         : event->pos();
                item = FNotebookList->itemAt(at);
            } else {
                item = SelectedRow(FNotebookList);
                // From the keyboard with nothing selected, the menu opens at the viewport's top
                // left with the row actions disabled.
                at = item ? FNotebookList->visualItemRect(item).center() : QPoint(0, 0);
            }
            PopupNotebookMenu(item, FNotebookList->viewport()->mapToGlobal(at));
            return true;
        }
        if (FNotebookList && AWatched == FNotebookList->viewport() &&
            (AEvent->type() == QEvent::MouseButtonPress ||
             AEvent->type() == QEvent::MouseButtonDblClick)) {
            auto* me = static_cast<QMouseEvent*>(AEvent);
            // A press on a parent's triangle only folds or unfolds it; the row is not selected.
            if (me->button() == Qt::LeftButton && NotebookListMouseDown(me->position().toPoint()))
                return true;
        }
        return TPanel::eventFilter(AWatched, AEvent);
    });
}

void TNotebookPane::NewNotebook()
{
    MenuNewNotebook();
}

void TNotebookPane::MenuNewNotebook()
{
    QString name;
    if (!InputDlg(QStringLiteral("New Notebook"), QStringLiteral("Notebook name:"), QString(),
                  name))
        return;
    // A new notebook is always top-level (parent 0) and becomes the selected row.
    const int64_t id = AppDB->CreateNotebook(name, 0);
    RefreshNotebooks();
    SelectNotebook(id);
}

void TNotebookPane::MenuNewSubNotebook()
{
    NewSubNotebook(FSelectedNotebookId);
}

void TNotebookPane::NewSubNotebook(int64_t AParentId)
{
    // 0 means no notebook is selected, so there is no parent to add to.
    if (AParentId == 0)
        return;
    QString name;
    if (!InputDlg(QStringLiteral("New Sub-Notebook"), QStringLiteral("Sub-notebook name:"),
                  QString(), name))
        return;
    const int64_t id = AppDB->CreateNotebook(name, AParentId);
    RefreshNotebooks();
    SelectNotebook(id);
}

void TNotebookPane::MenuRenameNotebook()
{
    if (const QListWidgetItem* item = SelectedRow(FNotebookList))
        RenameNotebook(item->data(NbIdRole).toLongLong());
}

void TNotebookPane::RenameNotebook(int64_t AId)
{
    const QListWidgetItem* item = nullptr;
    // The caption is taken from the shown row, so a notebook that is hidden or has id 0 is not
    // renamed.
    for (int i = 0; i < FNotebookList->count() && !item; ++i)
        if (AId != 0 && FNotebookList->item(i)->data(NbIdRole).toLongLong() == AId)
            item = FNotebookList->item(i);
    if (!item)
        return;
    const QString def = RenameDefault(item->text());
    QString name;
    if (!InputDlg(QStringLiteral("Rename Notebook"), QStringLiteral("New name:"), def, name))
        return;
    AppDB->RenameNotebook(AId, name);
    RefreshNotebooks();
}

void TNotebookPane::MenuDeleteNotebook()
{
    if (const QListWidgetItem* item = SelectedRow(FNotebookList))
        DeleteNotebook(item->data(NbIdRole).toLongLong());
}

void TNotebookPane::DeleteNotebook(int64_t AId)
{
    // The notebook is looked up in the store rather than among the rows, so it can be deleted
    // while hidden under a folded parent.
    const TNotebookArray notebooks = AppDB->GetNotebooks();
    const auto notebook = std::find_if(notebooks.begin(), notebooks.end(),
                                       [AId](const TNotebook& ANb) { return ANb.Id == AId; });
    if (AId == 0 || notebook == notebooks.end())
        return;
    std::vector<int64_t> children;
    // Only direct children are collected; the menu rules allow no deeper nesting.
    for (const TNotebook& nb : notebooks)
        if (nb.ParentId == AId)
            children.push_back(nb.Id);
    // The question names the notebook it deletes.
    const QString named = QStringLiteral("the notebook \"%1\"").arg(notebook->Name);
    const QString message =
        children.empty()
            ? QStringLiteral("Delete %1 and all its notes? This cannot be undone.").arg(named)
            : QStringLiteral("Delete %1, its %2 sub-notebook(s), and all their notes? This cannot "
                             "be undone.")
                  .arg(named, QString::number(children.size()));
    if (!ConfirmDlg(QStringLiteral("Delete Notebook"), message))
        return;
    // Each notebook's notes take their stored copies with them, as a deleted note does; the
    // files go after the store has deleted the records, so a failing delete keeps both.
    children.push_back(AId);
    // The children go first and the notebook itself last; each one's file paths are read before
    // its records are deleted.
    for (int64_t nb : children) {
        const TStringArray paths = AppDB->GetNotebookAttachmentFilePaths(nb);
        AppDB->DeleteNotebook(nb, true);
        RemoveStoredCopies(paths);
    }
    // Afterwards no notebook is selected, and the tag counts are rebuilt because the notes and
    // their tags went with the notebooks. Listeners are told 0.
    FSelectedNotebookId = 0;
    FMenuNewSubNotebook->setEnabled(false);
    RefreshNotebooks();
    RefreshTags();
    if (OnNotebookSelected)
        OnNotebookSelected(this, 0);
}
