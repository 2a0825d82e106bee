/*
 * Shows the tags of one note as chips laid out left to right in a horizontally scrolling box, with
 * an editable combo box and a "+" button on the right for adding a tag by name. LoadForNote sets
 * the note, enables the add controls only for a nonzero id, and calls Refresh. Refresh rebuilds
 * the combo's name list from all tags and the chips from the note's tags. Adding (Enter or "+")
 * and removing (a chip's × after a confirmation) write to AppDB, rebuild the strip and raise
 * OnChanged. FChips holds QPointers, so chips that were deleted with the scroll box rows are
 * skipped.
 */
#include "notetagstrip.h"

#include "database.h"
#include "dlgseam.h"
#include "dmdialogs.h"
#include "guarded.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

// The width is the name's advance plus S(20) for the remove button and S(22) of room. If S(v)
// equals v, a 50-pixel name gives a chip 92 wide with its button at x = 92 - 20 - 3 = 69.
TTagChip::TTagChip(QWidget* AOwner, const QString& AName, int64_t ATagId)
    : QFrame(AOwner), FTagId(ATagId), FTagName(AName)
{
    const int ppi = ScreenPPI();
    auto S = [ppi](int v) { return ScaleBy(v, ppi); };
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(76, 108, 212));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setProperty("tagId", QVariant::fromValue<qint64>(ATagId));
    const int width = QFontMetrics(QApplication::font()).horizontalAdvance(AName) + S(20) + S(22);
    resize(width, S(26));
    FLabel = NewPlainLabel(AName, this);
    FLabel->move(S(6), S(5));
    FLabel->adjustSize();
    FRemove = new QPushButton(QStringLiteral("\u00D7"), this);
    FRemove->setGeometry(width - S(20) - S(3), S(3), S(20), S(20));
    // The chip passes itself as the sender, and ChipRemoveClick casts it back to read the tag's id
    // and name.
    connect(FRemove, &QPushButton::clicked, this, Guarded([this] {
                if (OnRemove)
                    OnRemove(this);
            }));
}

// The add area is a fixed 170 pixels on the right, 36 of them for "+". The combo takes 170 - 36 -
// 4 = 130 pixels from x 2, centred in a height of 48. Both controls stay disabled until
// LoadForNote gets a note.
TNoteTagStrip::TNoteTagStrip(QWidget* AOwner) : TPanel(AOwner)
{
    const QColor face = palette().color(QPalette::Button);
    SetColor(face);
    auto* addArea = new TPanel(this);
    addArea->SetColor(face);
    FAddBtn = new QPushButton(QStringLiteral("+"), addArea);
    addArea->AddAligned(FAddBtn, alRight, 36);
    FAddEdit = new QComboBox(addArea);
    FAddEdit->setEditable(true);
    // A typed name is not added to the list; the list is only rebuilt from the database by
    // Refresh.
    FAddEdit->setInsertPolicy(QComboBox::NoInsert);
    FAddEdit->completer()->setCompletionMode(QCompleter::InlineCompletion);
    FAddEdit->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    const int boxH = FAddEdit->sizeHint().height();
    FAddEdit->setGeometry(2, (48 - boxH) / 2, 170 - 36 - 4, boxH);
    AddAligned(addArea, alRight, 170);
    FScrollBox = new TScrollBox(this);
    FScrollBox->SetColor(face);
    FScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content's width is set by hand in AddChip and ClearChips, so chips wider than the view
    // scroll sideways.
    FScrollBox->setWidgetResizable(false);
    AddAligned(FScrollBox, alClient);
    // An editable combo's keys reach its line edit, so both are filtered.
    FAddEdit->installEventFilter(this);
    FAddEdit->lineEdit()->installEventFilter(this);
    connect(FAddBtn, &QPushButton::clicked, this, Guarded([this] { CommitAdd(); }));
    FAddEdit->setEnabled(false);
    FAddBtn->setEnabled(false);
}

bool TNoteTagStrip::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Return or Enter in the combo commits the name, and the key is consumed so the combo does not
    // act on it as well.
    return RunGuarded(true, [&] {
        if (FAddEdit && (AWatched == FAddEdit || AWatched == FAddEdit->lineEdit()) &&
            AEvent->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(AEvent)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                CommitAdd();
                return true;
            }
        }
        return TPanel::eventFilter(AWatched, AEvent);
    });
}

void TNoteTagStrip::LoadForNote(int64_t ANoteId)
{
    FNoteId = ANoteId;
    // Without a note there is nothing to tag.
    FAddEdit->setEnabled(ANoteId != 0);
    FAddBtn->setEnabled(ANoteId != 0);
    Refresh();
}

// Chips already deleted have a null QPointer and are left out.
QList<TTagChip*> TNoteTagStrip::Chips() const
{
    QList<TTagChip*> result;
    for (const QPointer<TTagChip>& c : FChips)
        if (c)
            result << c;
    return result;
}

void TNoteTagStrip::ClearChips()
{
    FScrollBox->ClearRows();
    FChips.clear();
    // Zero width at the viewport's height leaves nothing to scroll.
    FScrollBox->Content()->resize(0, FScrollBox->viewport()->height());
}

void TNoteTagStrip::Refresh()
{
    ClearChips();
    {
        // clear() and addItems() replace the edit text, so the typed text is kept here and put
        // back by the scope guard when the inner block ends. Updates stay off until then, so the
        // box is not repainted between the two steps.
        const QString typed = FAddEdit->currentText();
        FAddEdit->setUpdatesEnabled(false);
        auto endUpdate = qScopeGuard([this, typed] {
            FAddEdit->setEditText(typed);
            FAddEdit->setUpdatesEnabled(true);
        });
        FAddEdit->clear();
        QStringList names;
        for (const TNoteTag& t : AppDB->GetAllNoteTags())
            names << t.Name;
        // Case-insensitive, so "apple" sorts before "Banana".
        names.sort(Qt::CaseInsensitive);
        FAddEdit->addItems(names);
    }
    if (FNoteId != 0)
        for (const TNoteTag& t : AppDB->GetNoteTagsForNote(FNoteId))
            AddChip(t.Name, t.Id);
}

void TNoteTagStrip::AddChip(const QString& AName, int64_t ATagId)
{
    // The margin scales with the screen in integer steps: 4 at 96 ppi, 6 at 144.
    const int m = 4 * ScreenPPI() / 96;
    // The new chip goes after all live chips. With m = 4 and chips 60 and 80 wide, x = 4 + 64 + 84
    // = 152, and the content grows to 152 + width + 4.
    int x = m;
    for (const QPointer<TTagChip>& c : FChips)
        if (c)
            x += c->width() + m;
    auto* chip = new TTagChip(FScrollBox->Content(), AName, ATagId);
    chip->move(x, m);
    chip->OnRemove = [this](QObject* ASender) { ChipRemoveClick(ASender); };
    FScrollBox->Content()->AddAligned(chip, alNone);
    FChips.push_back(chip);
    FScrollBox->Content()->resize(x + chip->width() + m, FScrollBox->viewport()->height());
}

void TNoteTagStrip::CommitAdd()
{
    // A blank name, or no note, adds nothing.
    const QString name = TrimText(FAddEdit->currentText());
    if (name.isEmpty() || FNoteId == 0)
        return;
    AppDB->AddTagToNote(FNoteId, name);
    // The text is cleared before Refresh so that Refresh restores an empty box rather than the
    // name just added.
    FAddEdit->setEditText(QString());
    Refresh();
    if (OnChanged)
        OnChanged(this);
}

void TNoteTagStrip::ChipRemoveClick(QObject* ASender)
{
    auto* chip = dynamic_cast<TTagChip*>(ASender);
    if (!chip || FNoteId <= 0)
        return;
    TScrollBox::TRowHandlerGuard guard(FScrollBox);
    // Copied before the question: the chips may be rebuilt while it is open.
    const int64_t noteId = FNoteId;
    const int64_t tagId = chip->TagId();
    const QString tagName = chip->TagName();
    if (!ConfirmDlg(QStringLiteral("Remove Tag"), QStringLiteral("Remove tag \"") + tagName +
                                                      QStringLiteral("\" from this note?")))
        return;
    AppDB->RemoveTagFromNote(noteId, tagId);
    // Refresh deletes every chip, including the one whose button click is still running. Deferring
    // it lets this handler return first.
    QTimer::singleShot(0, this, Guarded([this] { Refresh(); }));
    if (OnChanged)
        OnChanged(this);
}
