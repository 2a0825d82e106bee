/*
 * Drives the whole main window in this process for end-to-end tests. Start picks a folder (a
 * temporary one when none is given), creates the form and waits until the editor page and its view
 * exist. Close closes the window and destroys it, and Restart reopens the same folder. Js runs
 * script in a page and turns the event loop until it answers. The input helpers send real mouse
 * and key events to the view's focus proxy. Start must come first, since Editor() dereferences the
 * form.
 */
#include "e2efixture.h"

#include "notebookpane.h"
#include "notelistpane.h"
#include "sqlitelib.h"
#include "wvwindowparent.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

QString JsString(const QString& AText)
{
    // Encodes the text as a one-element JSON array and strips the brackets, leaving a quoted,
    // escaped script literal: say "hi" becomes "say \"hi\"".
    const QByteArray json = QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

bool WaitFor(const std::function<bool()>& ACond, int ATimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true even with a
    // zero timeout; between tests, events run for 10 ms.
    while (!ACond()) {
        if (timer.elapsed() > ATimeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

QList<QStringList> QueryStoreFile(const QString& APath, const QString& ASql, int AColumns)
{
    TSQLConnection conn(APath);
    TSQLTransaction trans;
    conn.SetTransaction(&trans);
    trans.SetConnection(&conn);
    conn.Open();
    QList<QStringList> rows;
    {
        TSQLQuery q(&conn, &trans);
        q.SetSQL(ASql);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QStringList row;
            // Every row has exactly AColumns entries, whatever the query selects.
            for (int i = 0; i < AColumns; ++i)
                row << q.AsText(i);
            rows << row;
        }
        q.Close();
    }
    conn.Close();
    return rows;
}

TProgramFixture::TProgramFixture() = default;

TProgramFixture::~TProgramFixture()
{
    Close();
    // Runs after Close, so the form is gone before the folder is cleared; the temporary directory
    // is removed afterwards, with the members.
    SetProgramFolder(QString());
}

bool TProgramFixture::Start(const QString& AFolder, int AReadyTimeoutMs)
{
    if (AFolder.isEmpty()) {
        // The temporary directory is kept for the fixture's life, so Restart finds the same data.
        FDir = std::make_unique<QTemporaryDir>();
        FFolder = FDir->path();
    } else {
        FFolder = AFolder;
    }
    SetProgramFolder(FFolder);
    FForm = std::make_unique<TMainForm>();
    // The form is kept even on failure, so Close still closes it.
    if (FForm->StoreFailed())
        return false;
    FForm->setWindowState(Qt::WindowNoState);
    FForm->resize(1280, 860);
    FForm->show();
    // The view is found as a child widget and may not exist when the editor first reports ready.
    return WaitFor([this] { return Editor()->Ready() && View(); }, AReadyTimeoutMs);
}

bool TProgramFixture::Restart()
{
    Close();
    return Start(FFolder);
}

void TProgramFixture::Close()
{
    if (!FForm)
        return;
    // The window closes once the page's pending edit is saved.
    FForm->close();
    // The form is destroyed even if it is still visible after 3 s.
    WaitFor([this] { return !FForm->isVisible(); }, 3000);
    FForm.reset();
}

QWebEngineView* TProgramFixture::View() const
{
    return FForm ? Editor()->BrowserHost()->findChild<QWebEngineView*>() : nullptr;
}

QWidget* TProgramFixture::Input() const
{
    QWebEngineView* view = View();
    // Null when there is no view.
    return view && view->focusProxy() ? view->focusProxy() : view;
}

QVariant TProgramFixture::Js(const QString& AScript, QWebEngineView* AView)
{
    QWebEngineView* view = AView ? AView : View();
    if (!view)
        return QVariant();
    // The answer may come after the wait has given up: it then goes to a result nobody reads.
    struct TAnswer
    {
        QVariant Value;
        bool Done = false;
    };
    // Shared with the callback, which can run after this function has returned.
    const auto answer = std::make_shared<TAnswer>();
    // Another view is the preview, whose page runs no script of its own: the question is asked
    // in a world of the test's.
    const quint32 world = AView ? QWebEngineScript::ApplicationWorld : QWebEngineScript::MainWorld;
    view->page()->runJavaScript(AScript, world, [answer](const QVariant& AValue) {
        answer->Value = AValue;
        answer->Done = true;
    });
    // On a timeout the result is an invalid QVariant.
    WaitFor([&] { return answer->Done; }, 5000);
    return answer->Value;
}

bool TProgramFixture::WaitJs(const QString& ACondition, int ATimeoutMs)
{
    // Each poll may itself wait 5 s for the page, so a silent page can overrun ATimeoutMs by that
    // much.
    return WaitFor([&] { return Js(ACondition).toBool(); }, ATimeoutMs);
}

bool TProgramFixture::OpenNote(int64_t ANotebookId, int64_t ANoteId)
{
    FForm->NotebookPane()->RefreshNotebooks();
    FForm->NotebookPane()->SelectNotebook(ANotebookId);
    FForm->NoteListPane()->SelectNote(ANoteId);
    // Fails at once if selecting the row did not switch the editor to the note.
    if (Editor()->NoteId() != ANoteId)
        return false;
    const QString body = AppDB->GetNote(ANoteId).Body;
    // The page must hold exactly the stored body.
    return WaitJs(QStringLiteral("getCleanHTML() === %1").arg(JsString(body)));
}

void TProgramFixture::ClickAt(const QPoint& APos)
{
    QTest::mouseMove(Input(), APos);
    QTest::qWait(20);
    QTest::mousePress(Input(), Qt::LeftButton, Qt::NoModifier, APos);
    QTest::qWait(10);
    QTest::mouseRelease(Input(), Qt::LeftButton, Qt::NoModifier, APos);
    QTest::qWait(30);
}

void TProgramFixture::ClickIntoEditor()
{
    FForm->activateWindow();
    View()->setFocus();
    // Aims 20 px past the last block's right edge, but at least 30 px inside the editor, at the
    // middle of its first line (capped at 24 px). With editor right 800 and a block at right 200,
    // top 100, height 60, this gives (220, 112).
    const QVariantList xy =
        Js(QStringLiteral("(function(){ const e = editor.getBoundingClientRect();"
                          " const last = editor.lastElementChild || editor;"
                          " const r = last.getBoundingClientRect();"
                          " return [Math.min(e.right - 30, r.right + 20), r.top + "
                          "Math.min(r.height, 24) / 2]; })()"))
            .toList();
    ClickAt(QPoint(qRound(xy.value(0).toDouble()), qRound(xy.value(1).toDouble())));
}

void TProgramFixture::Type(const QString& AText)
{
    QTest::keyClicks(Input(), AText);
    QTest::qWait(20);
}

void TProgramFixture::Key(Qt::Key AKey, Qt::KeyboardModifiers AMods)
{
    QTest::keyClick(Input(), AKey, AMods);
    QTest::qWait(20);
}

void TProgramFixture::SelectAll()
{
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    // On a busy machine the page may read the keys later than the short wait: what comes next
    // (a shortcut that needs a selection) waits until it has.
    WaitJs(QStringLiteral("!getSelection().isCollapsed || !editor.textContent"));
}

QPoint TProgramFixture::CentreOf(const QString& ASelector)
{
    // A missing element or a failed script yields an empty list, which becomes (0, 0).
    const QVariantList xy =
        Js(QStringLiteral(
               "(function(){ const r = document.querySelector(%1).getBoundingClientRect();"
               " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
               .arg(JsString(ASelector)))
            .toList();
    return QPoint(qRound(xy.value(0).toDouble()), qRound(xy.value(1).toDouble()));
}
