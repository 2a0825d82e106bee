/*
 * Qt Test cases that drive TNoteListPane against a fresh TTestStore per case. init builds the
 * notebooks Work and Home and the notes beta and Alpha (in Work) and gamma (in Home), and tags
 * beta and gamma "urgent". Each test makes a pane through NewPane, whose callbacks append selected
 * ids to FSelected and "created", "deleted" or "moved" to FEvents; the tests then compare those
 * lists. Dialog answers are queued with dlgseam::PushAnswer before the command that opens the
 * dialog, and dlgseam::Shown() records what was shown. The cases cover listing modes, sort
 * settings, which row a menu command acts on, scroll position, and attachment files on duplicate
 * and delete.
 */
#include "../dmdialogs/testsupport.h"
#include "clock.h"
#include "hostilecopies.h"
#include "notelistpane.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>

#include <sys/stat.h>

namespace {

// Returns the text of each row in list order, placeholder rows included, so whole listings compare
// in one QCOMPARE; tag and search rows carry a "[Notebook]\n" prefix.
QStringList Captions(QListWidget* AList)
{
    QStringList rows;
    for (int i = 0; i < AList->count(); ++i)
        rows << AList->item(i)->text();
    return rows;
}

// Clicks the centre of the row's visual rect on the viewport, so the pane reacts as to a real user
// click; the row must exist and be laid out, which is why NewPane shows and sizes the pane.
void ClickRow(QListWidget* AList, int ARow)
{
    QTest::mouseClick(AList->viewport(), Qt::LeftButton, {},
                      AList->visualItemRect(AList->item(ARow)).center());
}

// Makes the parent folders, then writes the four bytes "data"; the AddAttachment calls below
// record size 4 to match. A failed QVERIFY returns only from this helper, but the failure is still
// recorded.
void WriteFile(const QString& APath)
{
    QDir().mkpath(QFileInfo(APath).path());
    QFile f(APath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("data");
}

} // namespace

// Holds the store and the ids made in init; init and cleanup run around every test function and
// every data row.
class TestNoteListPane : public QObject
{
    Q_OBJECT

    TTestStore* FStore = nullptr;
    // Ids filled by init: two notebooks, three notes and the "urgent" tag; zero until then.
    int64_t FWork = 0, FHome = 0, FA = 0, FB = 0, FC = 0, FTag = 0;
    // Ids passed to OnNoteSelected, in call order; cleared at the end of init so setup leaves
    // nothing in it.
    QList<int64_t> FSelected;
    QStringList FEvents;

    // The caller owns the returned pane. It is shown and sized so rows have visual rects for
    // clicks and a long list can scroll.
    TNoteListPane* NewPane()
    {
        auto* pane = new TNoteListPane;
        pane->resize(300, 500);
        pane->show();
        pane->OnNoteSelected = [this](QObject*, int64_t AId) { FSelected << AId; };
        pane->OnNoteCreated = [this](QObject*) { FEvents << "created"; };
        pane->OnNoteDeleted = [this](QObject*) { FEvents << "deleted"; };
        pane->OnNoteMoved = [this](QObject*) { FEvents << "moved"; };
        return pane;
    }

private Q_SLOTS:
    void init()
    {
        // Dialog scripting starts before the store and any pane exist, so every dialog a test
        // opens goes through the dlgseam queue.
        StartScriptedDialogs();
        SetScreenPPI(96);
        FStore = new TTestStore;
        int clock = 0;
        // Each clock read adds one second, so the three notes get distinct times 09:00:00,
        // 09:00:01 and 09:00:02. The lambda holds a reference to a local, which is why the clock
        // is reset before init returns.
        SetClock([&clock] { return QDateTime(QDate(2025, 3, 7), QTime(9, 0, clock++)); });
        FWork = AppDB->CreateNotebook("Work", 0);
        FHome = AppDB->CreateNotebook("Home", 0);
        FA = AppDB->CreateNote(FWork, "beta");
        FB = AppDB->CreateNote(FWork, "Alpha");
        FC = AppDB->CreateNote(FHome, "gamma");
        SetClock({});
        AppDB->AddTagToNote(FA, "urgent");
        AppDB->AddTagToNote(FC, "urgent");
        // Only one tag exists at this point, so front() is "urgent".
        FTag = AppDB->GetAllNoteTags().front().Id;
        FSelected.clear();
        FEvents.clear();
    }
    void cleanup()
    {
        // The store is deleted before the dialog check, so each test ends with its own store
        // closed.
        delete FStore;
        VerifyAllDialogsAnswered();
    }

    void modesAndCaptions()
    {
        std::unique_ptr<TNoteListPane> pane(NewPane());
        pane->ShowNotebook(FWork);
        // Notebook mode with the default sort lists Alpha above beta and keeps the filter bar
        // hidden.
        QCOMPARE(Captions(pane->List()), (QStringList{"Alpha", "beta"}));
        QVERIFY(pane->FilterBar()->isHidden());
        pane->ShowTag(FTag, "urgent");
        // The filter label shows the mode, the term and the number of matching notes (beta and
        // gamma).
        QCOMPARE(pane->FilterLabel()->text(), QString("Tag: urgent (2)"));
        QVERIFY(!pane->FilterBar()->isHidden());
        QVERIFY(Captions(pane->List()).contains("[Work]\nbeta"));
        pane->ShowSearch("nothing-like-this");
        QCOMPARE(pane->FilterLabel()->text(), QString("Search: nothing-like-this (0)"));
        // A search with no match lists a single placeholder row that quotes the term.
        QCOMPARE(Captions(pane->List()), QStringList{"No notes match \"nothing-like-this\""});
        // The placeholder raises nothing and the row commands ignore it.
        ClickRow(pane->List(), 0);
        QVERIFY(FSelected.isEmpty());
        pane->MenuRenameNote();
        pane->MenuMoveNote();
        pane->MenuDuplicateNote();
        pane->MenuDeleteNote();
        // None of the four row commands opened a dialog while only the placeholder was listed.
        QCOMPARE(dlgseam::Shown().size(), 0);
        pane->ShowSearch("gamma");
        QCOMPARE(Captions(pane->List()), QStringList{"[Home]\ngamma"});
        ClickRow(pane->List(), 0);
        // A real search row raises OnNoteSelected with that note's id when clicked.
        QCOMPARE(FSelected, QList<int64_t>{FC});
    }

    void sortSettings_data()
    {
        // Each row holds the stored sort and direction settings, the combo index the pane should
        // show, and the direction button caption it should show.
        QTest::addColumn<int>("storedSort");
        QTest::addColumn<int>("storedDir");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("caption");
        QTest::newRow("valid") << 1 << 1 << 1 << "\u2191";
        // Out-of-range stored values fall back to sort index 0 and the caption of direction 0, as
        // does a negative sort in the next row.
        QTest::newRow("sort 7, dir 2") << 7 << 2 << 0 << "\u2193";
        QTest::newRow("sort -1") << -1 << 0 << 0 << "\u2193";
    }
    void sortSettings()
    {
        QFETCH(int, storedSort);
        QFETCH(int, storedDir);
        QFETCH(int, sort);
        QFETCH(QString, caption);
        // The settings are written before the pane is made, since the assertions show the pane
        // taking them when it is built.
        AppDB->SetSettingInt("note_sort", storedSort);
        AppDB->SetSettingInt("note_sort_dir", storedDir);
        std::unique_ptr<TNoteListPane> pane(NewPane());
        QCOMPARE(int(pane->SortPref()), sort);
        QCOMPARE(pane->SortCombo()->currentIndex(), sort);
        QCOMPARE(pane->SortDirBtn()->text(), caption);
    }

    void sortChangesPersistAndRelist()
    {
        std::unique_ptr<TNoteListPane> pane(NewPane());
        pane->ShowTag(FTag, "urgent");
        // A combo change writes note_sort at once and relists in the current tag mode; with
        // direction 0 the titles run descending, so gamma comes before beta.
        pane->SortCombo()->setCurrentIndex(1); // Title, descending
        QCOMPARE(AppDB->GetSettingInt("note_sort", -1), 1);
        QCOMPARE(Captions(pane->List()), (QStringList{"[Home]\ngamma", "[Work]\nbeta"}));
        // Clicking the direction button turns direction 0 into 1, stores it, swaps its caption and
        // reverses the listing, while the pane stays in tag mode.
        QTest::mouseClick(pane->SortDirBtn(), Qt::LeftButton);
        QCOMPARE(AppDB->GetSettingInt("note_sort_dir", -1), 1);
        QCOMPARE(pane->SortDirBtn()->text(), QString("\u2191"));
        QCOMPARE(Captions(pane->List()), (QStringList{"[Work]\nbeta", "[Home]\ngamma"}));
        QCOMPARE(pane->Mode(), pmTag);
        // A second pane reads the stored values back, which ties index 1 to nsByTitle and
        // direction 1 to nsdAsc.
        std::unique_ptr<TNoteListPane> again(NewPane());
        QCOMPARE(again->SortPref(), nsByTitle);
        QCOMPARE(again->SortDir(), nsdAsc);
    }

    void newNoteOnlyInNotebookMode()
    {
        std::unique_ptr<TNoteListPane> pane(NewPane());
        // With notebook id 0, in tag or search mode, and after the filter bar's clear button,
        // NewNote and ImportNote do nothing: no dialog shows and no event is raised.
        pane->ShowNotebook(0);
        pane->NewNote();
        pane->ImportNote("x", "<p>x</p>");
        pane->ShowTag(FTag, "urgent");
        pane->NewNote();
        pane->ShowSearch("beta");
        pane->NewNote();
        pane->ShowNotebook(FWork);
        // The filter bar is already hidden in notebook mode, yet the click still runs the close
        // path, which leaves no notebook to create in.
        QTest::mouseClick(pane->FilterClear(), Qt::LeftButton); // hidden already; still closes
        pane->NewNote();
        QCOMPARE(dlgseam::Shown().size(), 0);
        QCOMPARE(FEvents.size(), 0);

        // Showing the notebook again restores a target for NewNote.
        pane->ShowNotebook(FWork);
        QString offered;
        // The answer records the title the dialog offers, then replaces it with "Fresh" and
        // accepts.
        dlgseam::PushAnswer([&](QDialog& ADialog) {
            offered = ADialog.findChild<QLineEdit*>()->text();
            ADialog.findChild<QLineEdit*>()->setText("Fresh");
            ADialog.accept();
        });
        pane->NewNote();
        QCOMPARE(offered, QString("Untitled"));
        QCOMPARE(FEvents, QStringList{"created"});
        QCOMPARE(pane->List()->selectedItems().value(0)->text(), QString("Fresh"));
        // Creating raises one "created" event and one selection, and selects the new row.
        QCOMPARE(FSelected.size(), 1);
        // An empty import title becomes "Untitled"; the body is stored as given and the new id is
        // the last one selected.
        pane->ImportNote("", "<p>Imported body</p>");
        QCOMPARE(pane->List()->selectedItems().value(0)->text(), QString("Untitled"));
        QCOMPARE(AppDB->GetNote(FSelected.last()).Body, QString("<p>Imported body</p>"));
    }

    // Closing the filter bar returns to notebook mode with nothing listed, and a refresh does not
    // bring the search rows back.
    void filterCloseLeavesNothingListed()
    {
        std::unique_ptr<TNoteListPane> pane(NewPane());
        pane->ShowSearch("beta");
        QTest::mouseClick(pane->FilterClear(), Qt::LeftButton);
        QVERIFY(pane->FilterBar()->isHidden());
        QCOMPARE(pane->List()->count(), 0);
        pane->RefreshCurrent();
        QCOMPARE(pane->List()->count(), 0);
        QCOMPARE(pane->Mode(), pmNotebook);
    }

    void renameSelectsAgain()
    {
        std::unique_ptr<TNoteListPane> pane(NewPane());
        pane->ShowNotebook(FWork);
        pane->SelectNote(FA);
        dlgseam::PushAnswer(TypeAndAccept("Renamed"));
        pane->MenuRenameNote();
        QCOMPARE(AppDB->GetNote(FA).Title, QString("Renamed"));
        // FA is reported twice: once by SelectNote and again when the renamed note is selected
        // after the relist.
        QCOMPARE(FSelected, (QList<int64_t>{FA, FA}));
        QCOMPARE(pane->List()->selectedItems().value(0)->text(), QString("Renamed"));
    }

    // A save of the open note refills the list while the popup menu is open; the command then
    // still acts on the row it was opened on.
    void menuCommandActsOnItsRowAfterARefill_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("rename") << "Rename";
        QTest::newRow("move") << "Move to Notebook\u2026";
        QTest::newRow("duplicate") << "Duplicate";
        QTest::newRow("delete") << "Delete";
    }
    void menuCommandActsOnItsRowAfterARefill()
    {
        QFETCH(QString, caption);
        std::unique_ptr<TNoteListPane> pane(NewPane());
        pane->ShowNotebook(FWork);
        // Default order puts Alpha (FB) in row 0 and beta (FA) in row 1.
        QCOMPARE(Captions(pane->List()), (QStringList{"Alpha", "beta"}));
        ClickRow(pane->List(), 0);
        RightClickRow(pane->List(), pane->List()->item(1));
        // The left click selects FB; the right click on row 1 selects FA and opens the note menu.
        QCOMPARE(FSelected, (QList<int64_t>{FB, FA}));
        QVERIFY(pane->NoteMenu()->isVisible());
        // The rows are rebuilt while the menu is open; the command must still act on FA.
        pane->RefreshCurrent();
        if (caption == "Rename")
            dlgseam::PushAnswer(TypeAndAccept("Renamed"));
        else if (caption == "Delete")
            dlgseam::PushAnswer(Yes());
        else if (caption != "Duplicate")
            dlgseam::PushAnswer([](QDialog& ADialog) {
                auto* list = ADialog.findChild<QListWidget*>();
                list->setCurrentItem(list->findItems("Home", Qt::MatchExactly).first());
                ADialog.accept();
            });
        // The menu is hidden first and its action is then triggered directly, as a choice from the
        // menu would do.
        pane->NoteMenu()->hide();
        QAction* action = MenuAction(pane->NoteMenu(), caption);
        QVERIFY(action);
        action->trigger();
        // GetNote returns an Id of 0 for a note that no longer exists, which is how the delete
        // case is checked.
        const TNote note = AppDB->GetNote(FA);
        if (caption == "Rename")
            QCOMPARE(note.Title, QString("Renamed"));
        else if (caption == "Move to Notebook\u2026")
            QCOMPARE(note.NotebookId, FHome);
        else if (caption == "Duplicate")
            QCOMPARE(Captions(pane->List()), (QStringList{"beta (copy)", "Alpha", "beta"}));
        else
            QCOMPARE(note.Id, int64_t(0));
        // FB, in row 0 before the refill, keeps its title and notebook whatever the command did.
        QCOMPARE(AppDB->GetNote(FB).Title, QString("Alpha"));
        QCOMPARE(AppDB->GetNote(FB).NotebookId, FWork);
    }

    // The menu's row commands act only on a row the user pointed at: the one under the mouse
    // when the mouse opened it (none below the last row or on the placeholder), the highlighted
    // one when the keyboard opened it, wherever the mouse pointer is.
    void menuActsOnThePointedRow_data()
    {
        // Each row gives how the menu is opened, whether row 0 is highlighted first, and the title
        // that Delete should remove ("" for none).
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("highlightFirst");
        QTest::addColumn<QString>("deleted");
        QTest::newRow("mouse below the last row") << "below" << true << "";
        QTest::newRow("mouse on the placeholder") << "placeholder" << false << "";
        QTest::newRow("Shift+F10, pointer on another row") << "Shift+F10" << true << "Alpha";
        QTest::newRow("Menu key, no row highlighted") << "Menu" << false << "";
    }
    void menuActsOnThePointedRow()
    {
        QFETCH(QString, opened);
        QFETCH(bool, highlightFirst);
        QFETCH(QString, deleted);
        std::unique_ptr<TNoteListPane> pane(NewPane());
        QListWidget* list = pane->List();
        if (opened == "placeholder")
            pane->ShowSearch("nothing-like-this");
        else
            pane->ShowNotebook(FWork);
        if (highlightFirst) {
            ClickRow(list, 0);
            QCOMPARE(list->selectedItems().value(0)->text(), QString("Alpha"));
        } else if (opened == "Menu") {
            // Current, but not highlighted.
            list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
            QVERIFY(list->selectedItems().isEmpty());
        }
        // Centre of the last row, beta in Work; in the keyboard cases the mouse pointer rests
        // here.
        const QPoint second = list->visualItemRect(list->item(list->count() - 1)).center();
        if (opened == "below") {
            // A point 20 pixels below row 1's bottom, which the next check confirms holds no row.
            const QPoint below(second.x(), list->visualItemRect(list->item(1)).bottom() + 20);
            QVERIFY(!list->itemAt(below));
            QTest::mouseClick(list->viewport(), Qt::RightButton, {}, below);
            // A synthetic mouse click does not produce a context menu event, so one with reason
            // Mouse is sent by hand at the same point.
            QContextMenuEvent event(QContextMenuEvent::Mouse, below,
                                    list->viewport()->mapToGlobal(below));
            QApplication::sendEvent(list->viewport(), &event);
        } else if (opened == "placeholder") {
            RightClickRow(list, list->item(0));
        } else {
            QTest::mouseMove(list->viewport(), second);
            list->setFocus();
            if (opened == "Shift+F10") {
                // Alpha is highlighted and the pointer is over beta, so a delete of Alpha shows
                // the keyboard path uses the highlighted row.
                QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
            } else {
                // As the platform gives the Menu key: to the focused list, with the pointer's
                // position.
                QContextMenuEvent event(QContextMenuEvent::Keyboard, second,
                                        list->mapToGlobal(second));
                QApplication::sendEvent(list, &event);
            }
        }
        QMenu* menu = pane->NoteMenu();
        QVERIFY(menu->isVisible());
        menu->hide();
        // New Note stays enabled in every row of this table; the four row commands are enabled
        // only where a row counts as pointed at.
        QVERIFY(MenuAction(menu, "New Note")->isEnabled());
        for (const char* caption : {"Rename", "Move to Notebook…", "Duplicate", "Delete"})
            QCOMPARE(MenuAction(menu, QString::fromUtf8(caption))->isEnabled(), !deleted.isEmpty());
        if (!deleted.isEmpty())
            dlgseam::PushAnswer(Yes());
        // Delete is triggered in every case; with no pointed row no question shows and no note
        // goes, and beta (FA) is never the one removed.
        MenuAction(menu, "Delete")->trigger();
        QCOMPARE(dlgseam::Shown().size(), deleted.isEmpty() ? 0 : 1);
        QCOMPARE(AppDB->GetNote(FB).Id, deleted == "Alpha" ? int64_t(0) : FB);
        QCOMPARE(AppDB->GetNote(FA).Id, FA);
    }

    // Only Shift+F10 opens the note menu from the keyboard (as the Menu key does): F10 alone or
    // with another modifier is left to the window.
    void onlyShiftF10OpensTheMenu_data()
    {
        // Modifiers pass as int because the data column is int; the test turns them back into
        // KeyboardModifiers.
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Shift+F10") << int(Qt::ShiftModifier) << true;
        QTest::newRow("F10") << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+Shift+F10") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    }
    void onlyShiftF10OpensTheMenu()
    {
        QFETCH(int, mods);
        QFETCH(bool, opens);
        std::unique_ptr<TNoteListPane> pane(NewPane());
        QListWidget* list = pane->List();
        pane->ShowNotebook(FWork);
        ClickRow(list, 0);
        list->setFocus();
        QVERIFY(!pane->NoteMenu()->isVisible());
        // F10 alone or with Control added must leave the menu closed; only Shift alone opens it.
        QTest::keyClick(list, Qt::Key_F10, Qt::KeyboardModifiers(mods));
        QCOMPARE(pane->NoteMenu()->isVisible(), opens);
        // Hidden so an open popup does not outlive the pane at the end of the test.
        pane->NoteMenu()->hide();
    }

    // A refill keeps the current row, so the keys go on from the row last clicked.
    void refillKeepsTheCurrentRow()
    {
        std::unique_ptr<TNoteListPane> pane(NewPane());
        pane->ShowNotebook(FWork);
        ClickRow(pane->List(), 0);
        pane->RefreshCurrent();
        // The refill keeps row 0 current and selected without raising another selection, since
        // FSelected still holds only FB.
        QCOMPARE(pane->List()->currentRow(), 0);
        QCOMPARE(pane->List()->selectedItems().value(0)->text(), QString("Alpha"));
        QCOMPARE(FSelected, QList<int64_t>{FB});
        // Down moves on from row 0 to beta, which raises FA.
        QTest::keyClick(pane->List(), Qt::Key_Down);
        QCOMPARE(FSelected, (QList<int64_t>{FB, FA}));
    }

    // A new listing starts at its top, whichever the list shown before and however far down it
    // was scrolled; a refresh of the same listing keeps its place.
    void newListingStartsAtTheTop_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("search") << "search";
        QTest::newRow("tag") << "tag";
        QTest::newRow("another notebook") << "notebook";
    }
    void newListingStartsAtTheTop()
    {
        QFETCH(QString, next);
        const int64_t many = AppDB->CreateNotebook("Many", 0);
        const int64_t more = AppDB->CreateNotebook("More", 0);
        // 48 notes alternate between the two notebooks, 24 in each, all tagged "bulk"; the
        // zero-padded titles ("case 000" on) sort the same as text and as numbers.
        for (int i = 0; i < 48; ++i) {
            const int64_t id = AppDB->CreateNote(i % 2 ? many : more,
                                                 QString("case %1").arg(i, 3, 10, QChar('0')));
            AppDB->AddTagToNote(id, "bulk");
        }
        std::unique_ptr<TNoteListPane> pane(NewPane());
        pane->ShowNotebook(many);
        // Events are processed so the list lays out and the scroll bar gets its range before it is
        // read.
        QCoreApplication::processEvents();
        QScrollBar* bar = pane->List()->verticalScrollBar();
        ClickRow(pane->List(), 0);
        // End moves to the last row and scrolls, so the bar is past 0 before the refresh.
        QTest::keyClick(pane->List(), Qt::Key_End);
        QCoreApplication::processEvents();
        QVERIFY(bar->value() > 0);
        // A refresh of the same listing stays where the user is.
        const int scrolled = bar->value();
        pane->RefreshCurrent();
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), scrolled);
        if (next == "search")
            pane->ShowSearch("case");
        else if (next == "tag")
            pane->ShowTag(AppDB->GetAllNoteTags().front().Id, "bulk");
        else
            pane->ShowNotebook(more);
        QCoreApplication::processEvents();
        QVERIFY(pane->List()->count() > 1);
        // After switching listings the bar is back at 0 and the row at the viewport's top-left is
        // row 0.
        QCOMPARE(bar->value(), 0);
        QCOMPARE(pane->List()->indexAt(QPoint(4, 4)).row(), 0);
    }

    void moveAndDuplicate()
    {
        std::unique_ptr<TNoteListPane> pane(NewPane());
        // Picks Home in the move dialog's notebook list and accepts.
        auto pickHome = [](QDialog& ADialog) {
            auto* list = ADialog.findChild<QListWidget*>();
            list->setCurrentItem(list->findItems("Home", Qt::MatchExactly).first());
            ADialog.accept();
        };
        pane->ShowTag(FTag, "urgent");
        pane->SelectNote(FA);
        dlgseam::PushAnswer(pickHome);
        pane->MenuMoveNote();
        // In tag mode a moved note stays listed with its new notebook prefix, and no "moved" event
        // is raised.
        QVERIFY(Captions(pane->List()).contains("[Home]\nbeta"));
        QVERIFY(FEvents.isEmpty());
        pane->ShowNotebook(FWork);
        pane->SelectNote(FB);
        dlgseam::PushAnswer(pickHome);
        pane->MenuMoveNote();
        // In notebook mode moving Alpha out raises "moved" and empties Work, since beta left for
        // Home before.
        QCOMPARE(FEvents, QStringList{"moved"});
        QCOMPARE(pane->List()->count(), 0);
        pane->ShowNotebook(FHome);
        pane->SelectNote(FC);
        pane->MenuDuplicateNote();
        QCOMPARE(FEvents.last(), QString("created"));
        // A duplicate is named with " (copy)", raises "created" and is selected.
        QCOMPARE(pane->List()->selectedItems().value(0)->text(), QString("gamma (copy)"));
    }

    // A stored attachment file that is not a regular file (a pipe, or a link to the null
    // device) is refused at once when the note is duplicated, and leaves no file behind; the
    // regular one is copied.
    void duplicateCopiesOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("null device") << "null device";
    }
    void duplicateCopiesOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        // The path of the non-regular entry; a FIFO made with mkfifo or a symlink to /dev/null.
        const QString odd = FStore->Path("attachments/odd.bin");
        WriteFile(FStore->Path("attachments/plain.bin"));
        // Opening a FIFO for reading blocks until a writer opens it, so a copy that tried to read
        // it would hang.
        if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
        else
            QVERIFY(QFile::link("/dev/null", odd));
        AppDB->AddAttachment(FC, "odd.bin", "x", "attachments/odd.bin", 4);
        AppDB->AddAttachment(FC, "plain.bin", "x", "attachments/plain.bin", 4);
        const QDir folder(FStore->Path("attachments"));
        // QDir::System is needed so the FIFO and the device link show up in the listing.
        const QStringList before =
            folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(before.size(), 2);
        std::unique_ptr<TNoteListPane> pane(NewPane());
        pane->ShowNotebook(FHome);
        pane->SelectNote(FC);
        pane->MenuDuplicateNote();
        QCOMPARE(FEvents, QStringList{"created"});
        const int64_t copy = FSelected.last();
        QVERIFY(copy != FC);
        const TNoteAttachmentArray copied = AppDB->GetAttachments(copy);
        // Only plain.bin is attached to the copy; the odd entry is skipped, not recorded empty.
        QCOMPARE(copied.size(), size_t(1));
        QCOMPARE(copied[0].FileName, QString("plain.bin"));
        QFile target(FStore->Path(copied[0].FilePath));
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("data"));
        const QStringList after =
            folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        // Three entries means the duplicate added just one file, the copy of plain.bin, and left
        // no partial file for odd.bin.
        QCOMPARE(after.size(), 3);
        QVERIFY(after.contains(QFileInfo(copied[0].FilePath).fileName()));
    }

    void deleteRemovesNoteThenFiles()
    {
        const QString kept = FStore->Path("attachments/kept.bin");
        WriteFile(FStore->Path("attachments/a.bin"));
        WriteFile(kept);
        WriteFile(FStore->Path("outside.bin"));
        // FA gets an existing file, a record whose file is missing, and a path that climbs out of
        // attachments with "..".
        AppDB->AddAttachment(FA, "a.bin", "x", "attachments/a.bin", 4);
        AppDB->AddAttachment(FA, "gone.bin", "x", "attachments/gone.bin", 4);
        AppDB->AddAttachment(FA, "bad", "x", "attachments/../outside.bin", 4);
        // FB's attachment must survive FA's delete.
        AppDB->AddAttachment(FB, "kept.bin", "x", "attachments/kept.bin", 4);
        std::unique_ptr<TNoteListPane> pane(NewPane());
        pane->ShowNotebook(FWork);
        pane->SelectNote(FA);
        // Answering No leaves the note and its files in place.
        dlgseam::PushAnswer(No());
        pane->MenuDeleteNote();
        QVERIFY(QFile::exists(FStore->Path("attachments/a.bin")));
        dlgseam::PushAnswer(Yes());
        pane->MenuDeleteNote();
        // The question names the note it deletes.
        QCOMPARE(dlgseam::Shown().last(),
                 QString("Delete Note|Permanently delete the note \"beta\" and all its "
                         "attachments?"));
        // The note is gone even though gone.bin was missing.
        QCOMPARE(AppDB->GetNote(FA).Id, int64_t(0));
        QVERIFY(!QFile::exists(FStore->Path("attachments/a.bin")));
        QVERIFY(QFile::exists(kept));
        QVERIFY(QFile::exists(FStore->Path("outside.bin"))); // never outside the folder
        QCOMPARE(FEvents, QStringList{"deleted"});
        // The list is refilled and shows only Alpha.
        QCOMPARE(Captions(pane->List()), QStringList{"Alpha"});
        // A note without a title is "this note".
        AppDB->SaveNote(FB, "  ", "", "");
        pane->RefreshCurrent();
        pane->SelectNote(FB);
        dlgseam::PushAnswer(No());
        pane->MenuDeleteNote();
        QCOMPARE(dlgseam::Shown().last(),
                 QString("Delete Note|Permanently delete this note and all its attachments?"));
    }

    // A note whose record names no stored copy is deleted with the record alone; the file it
    // names (the open database among them) stays, while a real copy beside it goes.
    void deleteLeavesFilesOutsideTheStore_data() { hostile::AddRows(); }
    void deleteLeavesFilesOutsideTheStore()
    {
        QFETCH(QString, path);
        // The hostile helper sets up files around the store folder; Resolve turns each data row's
        // path into the attachment path recorded for FA.
        const hostile::TFiles files(FStore->Dir.path());
        WriteFile(FStore->Path("attachments/own.bin"));
        AppDB->AddAttachment(FA, "exhibit.txt", "text/plain", files.Resolve(path), 11);
        AppDB->AddAttachment(FA, "own.bin", "x", "attachments/own.bin", 4);
        std::unique_ptr<TNoteListPane> pane(NewPane());
        pane->ShowNotebook(FWork);
        pane->SelectNote(FA);
        dlgseam::PushAnswer(Yes());
        pane->MenuDeleteNote();
        QCOMPARE(AppDB->GetNote(FA).Id, int64_t(0));
        QCOMPARE(FEvents, QStringList{"deleted"});
        QVERIFY(!QFile::exists(FStore->Path("attachments/own.bin")));
        // Every file the helper set up is left as it was, while FA's own stored copy is removed.
        files.VerifyUntouched();
        // The store still works on its file.
        QCOMPARE(AppDB->GetNote(FB).Title, QString("Alpha"));
    }

    void failingDeleteKeepsFiles()
    {
        WriteFile(FStore->Path("attachments/a.bin"));
        AppDB->AddAttachment(FA, "a.bin", "x", "attachments/a.bin", 4);
        // The store is closed so the database file can be changed through a separate connection.
        FStore->Close();
        {
            // The connection and transaction point at each other before Open; the block ends them
            // before the store reopens.
            TSQLConnection conn(FStore->Path("quorvel.db"));
            TSQLTransaction trans;
            conn.SetTransaction(&trans);
            trans.SetConnection(&conn);
            conn.Open();
            // A BEFORE DELETE trigger with RAISE(ABORT) makes every delete on notes fail.
            conn.ExecuteDirect("CREATE TRIGGER refuse BEFORE DELETE ON notes BEGIN "
                               "SELECT RAISE(ABORT, 'refused'); END");
            trans.Commit();
        }
        FStore->Open();
        std::unique_ptr<TNoteListPane> pane(NewPane());
        pane->ShowNotebook(FWork);
        pane->SelectNote(FA);
        dlgseam::PushAnswer(Yes());
        bool raised = false;
        try {
            // The SQLite error reaches the caller out of MenuDeleteNote.
            pane->MenuDeleteNote();
        } catch (const ESQLiteError&) {
            raised = true;
        }
        QVERIFY(raised);
        // The file stays and no "deleted" event is raised, so files go only after the record is
        // gone.
        QVERIFY(QFile::exists(FStore->Path("attachments/a.bin")));
        QVERIFY(FEvents.isEmpty());
    }
};

// Builds the main function, with the application object the widgets need, that runs every test
// slot.
QTEST_MAIN(TestNoteListPane)
#include "test_notelistpane.moc"
