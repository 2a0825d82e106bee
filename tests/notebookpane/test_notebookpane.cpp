/*
 * Tests the notebook pane against a fresh test store for each test. init builds a small tree: Top
 * with Kid1 and Kid2, Grand under Kid1, a top-level "Case (2019)" and one note in Kid1. It shows
 * the pane and records each id passed to OnNotebookSelected in FEvents. Tests drive the pane
 * through its calls and through mouse and context-menu events, and they answer its dialogs from
 * the scripted queue, which cleanup checks was emptied. Rows turns the visible tree into one
 * string list, so a test can compare all rows at once.
 */
#include "../dmdialogs/testsupport.h"
#include "hostilecopies.h"
#include "notebookpane.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>

namespace {

// Each entry is the row's NbRowKindRole value, a space and its caption. For example, "2 Kid1 (1)"
// is the sub-notebook Kid1 holding one note. In the expected lists, 0 marks a notebook without
// listed children, 1 a parent and 2 a child.
QStringList Rows(QListWidget* AList)
{
    QStringList rows;
    for (int i = 0; i < AList->count(); ++i)
        rows << QString::number(AList->item(i)->data(NbRowKindRole).toInt()) + u' ' +
                    AList->item(i)->text();
    return rows;
}

// Returns the first row whose caption starts with APrefix, or null if none does. "Case" matches
// "Case (2019) (0)", so callers can ignore the count suffix.
QListWidgetItem* Row(QListWidget* AList, const QString& APrefix)
{
    for (int i = 0; i < AList->count(); ++i)
        if (AList->item(i)->text().startsWith(APrefix))
            return AList->item(i);
    return nullptr;
}

} // namespace

class TestNotebookPane : public QObject
{
    Q_OBJECT

    TTestStore* FStore = nullptr;
    TNotebookPane* FPane = nullptr;
    QList<int64_t> FEvents;
    // Filled by init. FGrand sits under Kid1 but never appears among the expected rows.
    int64_t FTop = 0, FKid1 = 0, FKid2 = 0, FGrand = 0, FOther = 0;

private Q_SLOTS:
    void init()
    {
        // Scripted dialogs start before any dialog can open. Answers that tests push and leave
        // unused make cleanup fail.
        StartScriptedDialogs();
        // A fixed 96 PPI keeps the pixel positions below valid, such as the expander zone ending
        // at x 16.
        SetScreenPPI(96);
        FStore = new TTestStore;
        FTop = AppDB->CreateNotebook("Top", 0);
        FKid1 = AppDB->CreateNotebook("Kid1", FTop);
        FKid2 = AppDB->CreateNotebook("Kid2", FTop);
        FGrand = AppDB->CreateNotebook("Grand", FKid1);
        FOther = AppDB->CreateNotebook("Case (2019)", 0);
        AppDB->CreateNote(FKid1, "n");
        FPane = new TNotebookPane;
        FPane->resize(250, 600);
        FPane->show();
        FEvents.clear();
        // The handler is set after FEvents is cleared and before the first refresh, so any event
        // raised by that refresh is counted.
        FPane->OnNotebookSelected = [this](QObject*, int64_t AId) { FEvents << AId; };
        FPane->RefreshNotebooks();
    }
    void cleanup()
    {
        delete FPane;
        delete FStore;
        VerifyAllDialogsAnswered();
    }

    void treeWithGrandchildAndCollapse()
    {
        QListWidget* list = FPane->NotebookList();
        // The store lists notebooks by name; each parent is followed by its children.
        QCOMPARE(Rows(list),
                 (QStringList{"0 Case (2019) (0)", "1 Top (0)", "2 Kid1 (1)", "2 Kid2 (0)"}));
        // Each toggle is followed by RefreshNotebooks before the rows are compared. Collapsing Top
        // hides both its children, and expanding it restores all four rows.
        FPane->ToggleCollapsed(FTop);
        FPane->RefreshNotebooks();
        QCOMPARE(Rows(list), (QStringList{"0 Case (2019) (0)", "1 Top (0)"}));
        FPane->ToggleCollapsed(FTop);
        FPane->RefreshNotebooks();
        QCOMPARE(list->count(), 4);
    }

    void expanderZone_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("toggles");
        // At 96 PPI, x 16 is the last pixel that toggles a parent and 17 is just past it. Child
        // and plain rows never toggle, even at x 5.
        QTest::newRow("parent, in zone") << "Top" << 16 << true;
        QTest::newRow("parent, right of zone") << "Top" << 17 << false;
        QTest::newRow("child") << "Kid1" << 5 << false;
        QTest::newRow("plain notebook") << "Case" << 5 << false;
    }
    void expanderZone()
    {
        QFETCH(QString, row);
        QFETCH(int, x);
        QFETCH(bool, toggles);
        QListWidget* list = FPane->NotebookList();
        const QRect r = list->visualItemRect(Row(list, row));
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
        // Collapsing Top leaves 2 of the 4 rows, so a count of 2 stands for "toggled".
        QCOMPARE(list->count() == 2, toggles);
        QCOMPARE(FPane->IsCollapsed(FTop), toggles);
    }

    void refreshKeepsSelectionSilently()
    {
        QListWidget* list = FPane->NotebookList();
        // A new selection raises one event. Kid2 is a sub-notebook, so "New Sub-Notebook" is
        // disabled.
        FPane->SelectNotebook(FKid2);
        QCOMPARE(FEvents, QList<int64_t>{FKid2});
        QVERIFY(!FPane->NewSubNotebookItem()->isEnabled());
        FPane->RefreshNotebooks();
        // The refresh highlights Kid2 again without raising a second event.
        QCOMPARE(FEvents.size(), 1);
        QCOMPARE(list->selectedItems().value(0)->text(), QString("Kid2 (0)"));
        FPane->SelectNotebook(FKid2); // already selected
        FPane->SelectNotebook(99999); // not listed
        QCOMPARE(FEvents.size(), 1);
        // Collapsing the parent of the selected sub-notebook leaves nothing highlighted.
        FPane->ToggleCollapsed(FTop);
        FPane->RefreshNotebooks();
        QVERIFY(list->selectedItems().isEmpty());
        // The selected id outlives its hidden row, and hiding it raises no event.
        QCOMPARE(FPane->SelectedNotebookId(), FKid2);
        QCOMPARE(FEvents.size(), 1);
    }

    void tagAndNotebookSelectionExclude()
    {
        // A note in Top tagged "alpha" gives the tag list one row to click.
        AppDB->AddTagToNote(AppDB->CreateNote(FTop, "t"), "alpha");
        FPane->RefreshTags();
        QList<int64_t> tagEvents;
        FPane->OnTagSelected = [&](QObject*, int64_t AId) { tagEvents << AId; };
        FPane->SelectNotebook(FTop);
        QVERIFY(FPane->NewSubNotebookItem()->isEnabled());
        QTest::mouseClick(FPane->TagList()->viewport(), Qt::LeftButton, {},
                          FPane->TagList()->visualItemRect(FPane->TagList()->item(0)).center());
        // Clicking a tag drops the notebook selection to id 0 with no row highlighted.
        QCOMPARE(tagEvents.size(), 1);
        QCOMPARE(FPane->SelectedNotebookId(), int64_t(0));
        QVERIFY(FPane->NotebookList()->selectedItems().isEmpty());
        FPane->SelectNotebook(FTop);
        QCOMPARE(FPane->SelectedTagId(), int64_t(0));
        QVERIFY(FPane->TagList()->selectedItems().isEmpty());
        // Selecting Top after the tag click raises the event again, hence FTop twice.
        QCOMPARE(FEvents, (QList<int64_t>{FTop, FTop}));
    }

    void renameDefault_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("offered");
        // Only a trailing count is stripped. "Case (2019) (0)" keeps its year, and "(5)" with
        // nothing before it stays whole.
        QTest::newRow("count") << "Work (12)"
                               << "Work";
        QTest::newRow("year kept") << "Case (2019) (0)"
                                   << "Case (2019)";
        QTest::newRow("paren at start") << "(5)"
                                        << "(5)";
        QTest::newRow("no count") << "Plain"
                                  << "Plain";
    }
    void renameDefault()
    {
        QFETCH(QString, caption);
        QFETCH(QString, offered);
        QCOMPARE(RenameDefault(caption), offered);
    }

    void renameOffersNameWithoutCount()
    {
        FPane->SelectNotebook(FOther);
        QString offered;
        // The answer records what the edit box offered, then renames the notebook to "Renamed".
        dlgseam::PushAnswer([&](QDialog& ADialog) {
            offered = ADialog.findChild<QLineEdit*>()->text();
            ADialog.findChild<QLineEdit*>()->setText("Renamed");
            ADialog.accept();
        });
        QListWidget* list = FPane->NotebookList();
        const QPoint at = list->visualItemRect(Row(list, "Case")).center();
        // The click lands on the row already selected, and the double-click opens the rename
        // dialog. Neither adds a selection event beyond the one from SelectNotebook.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(offered, QString("Case (2019)"));
        QVERIFY(Row(list, "Renamed (0)"));
        QCOMPARE(FEvents.size(), 1);
    }

    void newNotebookAndSubNotebook()
    {
        // The name is typed with blanks around it. The row "Fresh (0)" shows they were trimmed.
        dlgseam::PushAnswer(TypeAndAccept(" Fresh "));
        FPane->NewNotebook();
        QVERIFY(Row(FPane->NotebookList(), "Fresh (0)"));
        QCOMPARE(FPane->SelectedNotebookId(), FEvents.last());
        dlgseam::PushAnswer(TypeAndAccept("Child"));
        FPane->NewSubNotebookItem()->trigger();
        // "Case" sorts first, so Fresh (now a parent, kind 1) and its Child fill rows 1 and 2.
        QCOMPARE(Rows(FPane->NotebookList()).mid(1, 2),
                 (QStringList{"1 Fresh (0)", "2 Child (0)"}));
        QCOMPARE(FEvents.size(), 2);
        // Cancel changes nothing.
        dlgseam::PushAnswer(dlgseam::Reject());
        FPane->NewNotebook();
        // Each creation adds one event, and a rejected dialog adds none.
        QCOMPARE(FEvents.size(), 2);
    }

    void deleteAsksWithSubNotebookCount()
    {
        FPane->SelectNotebook(FTop);
        // Answering No keeps all five notebooks.
        dlgseam::PushAnswer(No());
        FPane->MenuDeleteNotebook();
        QCOMPARE(AppDB->GetNotebooks().size(), size_t(5));
        dlgseam::PushAnswer(Yes());
        FPane->MenuDeleteNotebook();
        // Shown entries are "title|text". The count reads 2, Kid1 and Kid2, although Grand also
        // lies beneath Top.
        QCOMPARE(dlgseam::Shown().last(),
                 QString("Delete Notebook|Delete the notebook \"Top\", its 2 sub-notebook(s), "
                         "and all their notes? This cannot be undone."));
        // Only Case remains, so Kid1, Kid2 and Grand went with Top.
        QCOMPARE(Rows(FPane->NotebookList()), QStringList{"0 Case (2019) (0)"});
        // After the deletion the pane reports selection 0, and "New Sub-Notebook" is disabled
        // again.
        QCOMPARE(FEvents.last(), int64_t(0));
        QCOMPARE(FPane->SelectedNotebookId(), int64_t(0));
        QVERIFY(!FPane->NewSubNotebookItem()->isEnabled());
        FPane->SelectNotebook(FOther);
        dlgseam::PushAnswer(Yes());
        FPane->MenuDeleteNotebook();
        // A notebook without sub-notebooks gets the shorter question.
        QVERIFY(dlgseam::Shown().last().endsWith(
            "|Delete the notebook \"Case (2019)\" and all its notes? This cannot be undone."));
    }

    // The popup menu offers the commands on a notebook only for the row it was opened on: below
    // the rows only "New Notebook", whichever notebook was selected before; on a row, that
    // row's, and its Delete asks about that notebook by name.
    void menuActsOnItsRow_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("below the rows") << "below" << QStringList{"New Notebook"};
        QTest::newRow("on a sub-notebook")
            << "Kid2" << QStringList{"New Notebook", "Rename", "Delete"};
        QTest::newRow("on a top-level notebook")
            << "Case" << QStringList{"New Notebook", "New Sub-Notebook", "Rename", "Delete"};
        QTest::newRow("from the keyboard")
            << "keys" << QStringList{"New Notebook", "New Sub-Notebook", "Rename", "Delete"};
    }
    void menuActsOnItsRow()
    {
        QFETCH(QString, where);
        QFETCH(QStringList, enabled);
        QListWidget* list = FPane->NotebookList();
        // Top is selected first, so each case shows that the menu follows the row it was opened
        // on, not the prior selection.
        FPane->SelectNotebook(FTop);
        if (where == "below") {
            // A point 40 px below the last row, confirmed empty by itemAt.
            const QPoint at(20, list->visualItemRect(list->item(list->count() - 1)).bottom() + 40);
            QVERIFY(!list->itemAt(at));
            QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
            // The menu is opened by an explicit context-menu event at the same point, sent after
            // the right click.
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &event);
        } else if (where == "keys") {
            // A keyboard request at (0, 0) acts on the selected notebook, Top, so all four
            // commands are enabled.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0),
                                    list->mapToGlobal(QPoint(0, 0)));
            QApplication::sendEvent(list, &event);
        } else {
            RightClickRow(list, Row(list, where));
        }
        QMenu* menu = FPane->NotebookMenu();
        QVERIFY(menu->isVisible());
        QStringList on;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled())
                on << action->text();
        QCOMPARE(on, enabled);
        if (where == "below") {
            menu->hide();
            QCOMPARE(AppDB->GetNotebooks().size(), size_t(5));
            return;
        }
        // The keyboard case deletes the selected Top, so its name is expected.
        const QString name = where == "Kid2" ? "Kid2" : where == "Case" ? "Case (2019)" : "Top";
        // Answering No only shows the question, so the five notebooks remain.
        dlgseam::PushAnswer(No());
        MenuAction(menu, "Delete")->trigger();
        menu->hide();
        QVERIFY2(dlgseam::Shown().last().startsWith(
                     QString("Delete Notebook|Delete the notebook \"%1\"").arg(name)),
                 qPrintable(dlgseam::Shown().last()));
        QCOMPARE(AppDB->GetNotebooks().size(), size_t(5));
    }

    // Deleting a notebook with its notes removes their stored copies, as deleting each note
    // does, also those of its sub-notebooks' notes; a record naming no stored copy leaves the
    // file it names, and another notebook's copies stay.
    void deleteRemovesTheNotesCopies()
    {
        // files set up the paths that hostile::Forms names under the store's directory.
        // VerifyUntouched at the end checks that deleting their records left them as they were.
        const hostile::TFiles files(FStore->Dir.path());
        // Writes the 13 bytes of "case document" and records the attachment with that size.
        const auto copy = [this](int64_t ANote, const QString& AName) {
            QFile f(FStore->Path("attachments/" + AName));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("case document");
            f.close();
            AppDB->AddAttachment(ANote, AName, "text/plain", "attachments/" + AName, 13);
        };
        const int64_t top = AppDB->CreateNote(FTop, "top note");
        const int64_t kid = AppDB->CreateNote(FKid2, "kid note");
        const int64_t other = AppDB->CreateNote(FOther, "other note");
        copy(top, "top.txt");
        copy(kid, "kid.txt");
        copy(other, "other.txt");
        // These records belong to Top's note, so Top's deletion reaches them.
        for (const auto& [name, path] : hostile::Forms())
            AppDB->AddAttachment(top, name, "text/plain", files.Resolve(QString::fromUtf8(path)),
                                 1);
        FPane->SelectNotebook(FTop);
        dlgseam::PushAnswer(Yes());
        FPane->MenuDeleteNotebook();
        // A deleted note reads back with Id 0.
        QCOMPARE(AppDB->GetNote(top).Id, int64_t(0));
        QVERIFY(!QFile::exists(FStore->Path("attachments/top.txt")));
        QVERIFY(!QFile::exists(FStore->Path("attachments/kid.txt")));
        // The copy in the other notebook survives.
        QVERIFY(QFile::exists(FStore->Path("attachments/other.txt")));
        files.VerifyUntouched();
    }

    void rowHeightFollowsScreen()
    {
        // The PPI changes before the local pane is built, so its rows are sized at 144 PPI.
        SetScreenPPI(144);
        TNotebookPane pane;
        pane.RefreshNotebooks();
        // At 144 PPI the first row's height hint is 48 px.
        QCOMPARE(pane.NotebookList()->sizeHintForRow(0), 48);
    }
};

// QTEST_MAIN runs init and cleanup around each test slot, so each test starts from a fresh store
// and pane.
QTEST_MAIN(TestNotebookPane)
#include "test_notebookpane.moc"
