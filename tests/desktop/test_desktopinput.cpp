// The program with its editor page in the real browser runtime, on an X display of its own under
// openbox, used as a person uses it: keys and clicks go through the X server and the window
// manager to whichever window has the focus or lies under the pointer. Dialogs are real ones,
// answered by those keys. What the program stored is read from the database file.
#include "e2efixture.h"

#include "annotationpane.h"
#include "application.h"
#include "embeddedtagpane.h"
#include "notebookpane.h"
#include "notelistpane.h"
#include "wvwindowparent.h"
#include "xdesktop.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QWebEngineView>
#include <QWindow>
#include <functional>
#include <memory>

namespace {

const int ScreenW = 1600, ScreenH = 1000;
QString GDisplay;

// Answers the next modal window captioned ACaption from inside its modal loop, as a person
// does: once the window manager has given it the keyboard, AInput runs (keys and clicks on the
// display), and the window goes on to handle them.
void AnswerByInput(const QString& ACaption, std::function<void(QDialog&)> AInput)
{
    dlgseam::PushAnswer([ACaption, AInput](QDialog& ADialog) {
        const bool active = WaitFor(
            [&] { return ADialog.isActiveWindow() && ADialog.windowTitle() == ACaption; }, 10000);
        if (!active) {
            ADialog.reject();
            return;
        }
        AInput(ADialog);
    });
}

// The captions of the menu's commands that can be chosen.
QStringList EnabledCommands(const QMenu* AMenu)
{
    QStringList on;
    for (const QAction* action : AMenu->actions())
        if (!action->isSeparator() && action->isEnabled())
            on << action->text();
    return on;
}

// The text of each table cell of the body, in order, with "|" between them.
QString CellTexts(const QString& ABody)
{
    QStringList cells;
    static const QRegularExpression cell("<t[hd][^>]*>(.*?)</t[hd]>");
    static const QRegularExpression markup("<[^>]*>");
    for (auto it = cell.globalMatch(ABody); it.hasNext();)
        cells << it.next().captured(1).remove(markup);
    return cells.join(u'|');
}

} // namespace

class TestDesktopInput : public QObject
{
    Q_OBJECT

    std::unique_ptr<TProgramFixture> F;
    std::unique_ptr<TXInput> X;

    QString StoreFile() const { return F->Folder() + "/quorvel.db"; }
    // A point of the page, as the script gives it in the page's pixels, on the screen.
    QPoint OnScreen(const QString& APoint) const
    {
        const QVariantList xy = F->Js(APoint).toList();
        return F->View()->mapToGlobal(
            QPoint(qRound(xy.value(0).toDouble()), qRound(xy.value(1).toDouble())));
    }
    // A click (two: a double click) at the point of the screen.
    void ClickAt(const QPoint& AScreenPos, int ACount = 1)
    {
        X->MoveTo(AScreenPos);
        QTest::qWait(50);
        for (int i = 0; i < ACount; ++i)
            X->Click(1);
        QTest::qWait(150);
    }
    void ClickOn(const QString& ASelector)
    {
        ClickAt(OnScreen(QString("(function(){ const r = document.querySelector('%1')"
                                 ".getBoundingClientRect();"
                                 " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                             .arg(ASelector)));
    }
    // The notes as the file holds them: title, notebook, body.
    QList<QStringList> StoredNotes() const
    {
        return QueryStoreFile(StoreFile(), "SELECT title, notebook_id, body FROM notes ORDER BY id",
                              3);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        QGuiApplication::setApplicationDisplayName("Quorvel");
        SetScreenPPI(96);
        StartEditorBrowserLoader();
    }
    void init()
    {
        // Every dialog waits for the keys, as it does for a person.
        dlgseam::Reset();
        dlgseam::SetScripted(false);
        X = std::make_unique<TXInput>(GDisplay);
        QVERIFY2(X->Error().isEmpty(), qPrintable(X->Error()));
        F = std::make_unique<TProgramFixture>();
        QVERIFY(F->Start());
        QVERIFY(QTest::qWaitForWindowActive(F->Form(), 10000));
    }
    void cleanup()
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        F.reset();
        X.reset();
    }
    void cleanupTestCase() { FinishEditorBrowserLoader(); }

    // Ctrl+N in the note list, a title, Enter, and the first words typed at once, without a
    // click: the words are stored in the new note's body, and nothing reached the list or the
    // search box.
    void newNoteTakesTheFirstWords()
    {
        const int64_t book = AppDB->CreateNotebook("Case", 0);
        F->Form()->NotebookPane()->RefreshNotebooks();
        F->Form()->NotebookPane()->SelectNotebook(book);
        // Before any note the page takes no typing, and does not invite it.
        X->MoveTo(F->View()->mapToGlobal(F->View()->rect().center()));
        QTest::qWait(100);
        X->Click(1);
        QTRY_VERIFY(F->Editor()->BrowserHost()->isAncestorOf(F->Form()->focusWidget()));
        X->Type("stray");
        QTest::qWait(500);
        QCOMPARE(F->Js("editor.textContent").toString(), QString());
        QCOMPARE(F->Js("getComputedStyle(editor, '::before').content").toString(), QString("none"));
        F->Form()->NoteListPane()->List()->setFocus();
        bool titled = false;
        AnswerByInput("New Note", [&](QDialog&) {
            X->Type("hearing notes");
            X->Tap(TXInput::ksReturn);
            titled = true;
        });
        X->Tap('n', {TXInput::ksControl});
        QTRY_VERIFY_WITH_TIMEOUT(titled, 10000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // At once, without a click.
        X->Type("first words here");
        QTRY_VERIFY_WITH_TIMEOUT(!StoredNotes().isEmpty() &&
                                     StoredNotes().last().value(2).contains("first words here"),
                                 15000);
        const QStringList note = StoredNotes().last();
        QCOMPARE(note.value(0), QString("hearing notes"));
        QCOMPARE(note.value(1), QString::number(book));
        QCOMPARE(F->Form()->SearchEdit()->text(), QString());
        QVERIFY(F->Editor()->BrowserHost()->isAncestorOf(F->Form()->focusWidget()));
    }

    // Move to Notebook from the note list's menu, by keys only: the list has the keyboard, Down
    // picks the next notebook and Enter moves the note there.
    void moveToNotebookByKeys()
    {
        const int64_t book = AppDB->CreateNotebook("Case", 0);
        const int64_t other = AppDB->CreateNotebook("Other", 0);
        const int64_t note = AppDB->CreateNote(book, "Alpha");
        AppDB->SaveNote(note, "Alpha", "", "<p>alpha</p>");
        QVERIFY(F->OpenNote(book, note));
        F->Form()->NoteListPane()->List()->setFocus();
        X->Tap(TXInput::ksF10, {TXInput::ksShift});
        QMenu* menu = F->Form()->NoteListPane()->NoteMenu();
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        // New Note, Rename, Move to Notebook…
        for (int i = 0; i < 3; ++i)
            X->Tap(TXInput::ksDown);
        QTRY_COMPARE(menu->activeAction() ? menu->activeAction()->text() : QString(),
                     QString::fromUtf8("Move to Notebook\u2026"));
        bool asked = false;
        AnswerByInput("Move to Notebook", [&](QDialog&) {
            asked = true;
            X->Tap(TXInput::ksDown);
            X->Tap(TXInput::ksReturn);
        });
        X->Tap(TXInput::ksReturn);
        QTRY_VERIFY_WITH_TIMEOUT(asked, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(StoredNotes().value(0).value(1), QString::number(other), 5000);
    }

    // A small window keeps the editor's column: the side panes give way, the page's toolbar
    // stays within two rows, and the window manager is told the window's smallest size, below
    // which the window does not go. With QUORVEL_SCREENSHOT_DIR set, the screen is written
    // there at each size.
    void smallWindowKeepsTheEditor_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800 x 500") << QSize(800, 500);
        QTest::newRow("500 x 350") << QSize(500, 350);
        QTest::newRow("300 x 200") << QSize(300, 200);
    }
    void smallWindowKeepsTheEditor()
    {
        QFETCH(QSize, size);
        const int64_t book = AppDB->CreateNotebook("Case", 0);
        const int64_t note = AppDB->CreateNote(book, "Alpha");
        AppDB->SaveNote(note, "Alpha", "",
                        "<p>Witness statement of the claimant, with the exhibits it refers "
                        "to, as filed.</p>");
        QVERIFY(F->OpenNote(book, note));
        TMainForm* form = F->Form();
        // What the window manager is told (read by xprop from the X server).
        QProcess xprop;
        xprop.start("xprop", {"-id", QString::number(form->winId()), "WM_NORMAL_HINTS"});
        QVERIFY(xprop.waitForFinished(5000));
        const QString hints = QString::fromUtf8(xprop.readAllStandardOutput());
        const QRegularExpressionMatch least =
            QRegularExpression("minimum size: (\\d+) by (\\d+)").match(hints);
        QVERIFY2(least.hasMatch(), qPrintable(hints));
        const QSize minimum(least.captured(1).toInt(), least.captured(2).toInt());
        QVERIFY2(minimum.width() >= 3 * 30 + 3 * 5 + 420 && minimum.height() >= 300,
                 qPrintable(hints));
        form->resize(size);
        const QSize expected = size.expandedTo(minimum);
        QTRY_COMPARE_WITH_TIMEOUT(form->size(), expected, 5000);
        QTest::qWait(300);
        QVERIFY2(form->Pane3()->width() >= 420,
                 qPrintable(QString::number(form->Pane3()->width())));
        for (QWidget* pane : {form->Pane1(), form->Pane2(), form->Pane4()})
            QVERIFY(pane->width() >= 30);
        const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            const QString name =
                QString("%1/window-%2x%3.png").arg(dir).arg(size.width()).arg(size.height());
            QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(name));
        }
        // The toolbar's controls (not its one-pixel separators) stand in at most two rows of the
        // page as the browser lays it out.
        const int rows = F->Js("new Set(Array.from(document.getElementById('toolbar').children)"
                               ".filter((e) => e.offsetWidth > 1).map((e) => e.offsetTop)).size")
                             .toInt();
        QVERIFY2(rows >= 1 && rows <= 2, qPrintable(QString::number(rows)));
    }

    // Keys typed without a click after a mark's dialog or a table's go on where the user was:
    // after the new tag or annotation (never at the note's start, never over the passage), and
    // from cell to cell with Tab, never out of the note. The stored body tells.
    void keysGoOnWhereTheUserWas_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("stored"); // the stored body's text, or its cells' texts
        QTest::newRow("Insert Tag") << "tag"
                                    << "Visit summaryThe mother was tearful seen today";
        QTest::newRow("Add Note") << "annotation"
                                  << "Visit summaryThe mother was tearful seen today";
        QTest::newRow("Tab in a table") << "table"
                                        << "name|role|Column 3|ann|mother||||";
    }
    void keysGoOnWhereTheUserWas()
    {
        QFETCH(QString, gesture);
        QFETCH(QString, stored);
        TMainForm* form = F->Form();
        const int64_t book = AppDB->CreateNotebook("Case", 0);
        const int64_t note = AppDB->CreateNote(book, "Visit");
        AppDB->SaveNote(note, "Visit", "",
                        "<h1>Visit summary</h1><p>The mother was tearful today</p>");
        QVERIFY(F->OpenNote(book, note));
        if (gesture == "table") {
            // The caret after "today", the table dialog from the toolbar, its first cells named.
            ClickAt(OnScreen("(function(){ const r = editor.querySelector('p')"
                             ".getBoundingClientRect(); return [r.right - 5, r.top + r.height / 2];"
                             " })()"));
            ClickOn("#btn-table");
            QVERIFY(F->WaitJs("document.getElementById('modal-table').classList.contains('open')"));
            ClickOn("#btn-table-insert");
            QVERIFY(F->WaitJs("!!editor.querySelector('table')"));
            X->Type("name");
            X->Tap(0xff09); // Tab
            X->Type("role");
            // The first body cell clicked, a word, Tab, a word.
            ClickOn("#editor td");
            X->Type("ann");
            X->Tap(0xff09);
            X->Type("mother");
            QVERIFY(F->WaitJs("editor.textContent.includes('mother')"));
        } else {
            // "tearful" selected with a double click, the pane's button, the dialog, Enter or
            // its button; then words typed without a click.
            ClickAt(OnScreen("(function(){ const t = editor.querySelector('p').firstChild;"
                             " const r = document.createRange(); const at = t.data.indexOf("
                             "'tearful'); r.setStart(t, at); r.setEnd(t, at + 7);"
                             " const b = r.getBoundingClientRect();"
                             " return [b.left + b.width / 2, b.top + b.height / 2]; })()"),
                    2);
            QVERIFY(F->WaitJs("getSelection().toString().trim() === 'tearful'"));
            QPushButton* button = gesture == "tag" ? form->EmbeddedTagPane()->InsertTagButton()
                                                   : form->AnnotationPane()->InsertAnnotButton();
            ClickAt(button->mapToGlobal(button->rect().center()));
            if (gesture == "tag") {
                QVERIFY(F->WaitJs("document.activeElement.id === 'inp-tagname'"));
                X->Type("visit");
                X->Tap(TXInput::ksReturn);
            } else {
                QVERIFY(F->WaitJs("document.activeElement.id === 'inp-annot-body'"));
                X->Type("ask the school");
                ClickOn("#btn-annot-ok");
            }
            QVERIFY(F->WaitJs("!document.querySelector('.modal-overlay.open')"));
            X->Type(" seen");
            QVERIFY(F->WaitJs("editor.textContent.includes('seen')"));
        }
        QVERIFY(form->isActiveWindow());
        // Saved as the user leaves it.
        F->Close();
        const QString body =
            QueryStoreFile(StoreFile(), QString("SELECT body FROM notes WHERE id = %1").arg(note),
                           1)
                .value(0)
                .value(0);
        if (gesture == "table") {
            QCOMPARE(CellTexts(body), stored);
        } else {
            // A blank typed at a mark's end may be stored as a no-break space.
            QCOMPARE(QString(body).remove(QRegularExpression("<[^>]*>")).replace("&nbsp;", " "),
                     stored);
            QVERIFY2(body.contains(gesture == "tag" ? "data-tag=\"visit\"" : "class=\"dm-annot\""),
                     qPrintable(body));
        }
    }

    // A right click below the notebooks, by the mouse through the window manager: the menu
    // offers no command on a notebook. On a row it offers them, and Delete names that notebook;
    // Escape answers No.
    void rightClickBelowTheNotebooks()
    {
        const int64_t book = AppDB->CreateNotebook("Case", 0);
        AppDB->CreateNotebook("Other", 0);
        TNotebookPane* pane = F->Form()->NotebookPane();
        pane->RefreshNotebooks();
        pane->SelectNotebook(book);
        QListWidget* list = pane->NotebookList();
        QMenu* menu = pane->NotebookMenu();
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        X->MoveTo(list->viewport()->mapToGlobal(QPoint(40, last.bottom() + 40)));
        QTest::qWait(100);
        X->Click(3);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        QCOMPARE(EnabledCommands(menu), QStringList{"New Notebook"});
        X->Tap(TXInput::ksEscape);
        QTRY_VERIFY(!menu->isVisible());

        QListWidgetItem* other = list->item(1);
        QCOMPARE(other->text(), QString("Other (0)"));
        X->MoveTo(list->viewport()->mapToGlobal(list->visualItemRect(other).center()));
        QTest::qWait(100);
        X->Click(3);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        QCOMPARE(EnabledCommands(menu),
                 (QStringList{"New Notebook", "New Sub-Notebook", "Rename", "Delete"}));
        QAction* remove = menu->actions().last();
        QCOMPARE(remove->text(), QString("Delete"));
        QString question;
        AnswerByInput("Delete Notebook", [&](QDialog& ABox) {
            question = static_cast<QMessageBox&>(ABox).text();
            X->Tap(TXInput::ksEscape);
        });
        X->MoveTo(menu->mapToGlobal(menu->actionGeometry(remove).center()));
        QTest::qWait(100);
        X->Click(1);
        QTRY_VERIFY_WITH_TIMEOUT(!question.isEmpty(), 10000);
        QCOMPARE(
            question,
            QString("Delete the notebook \"Other\" and all its notes? This cannot be undone."));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(QueryStoreFile(StoreFile(), "SELECT name FROM notebooks ORDER BY id", 1),
                 (QList<QStringList>{{"Case"}, {"Other"}}));
    }
};

int main(int argc, char** argv)
{
    TXDesktop desktop;
    if (!desktop.StartForThisProcess(ScreenW, ScreenH))
        return 1;
    GDisplay = desktop.Display();
    TQuorvelApplication app(argc, argv);
    TestDesktopInput test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktopinput.moc"
