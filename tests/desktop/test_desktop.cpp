// The main window and the dialogs on a real X display with a window manager: the layout is
// measured on the maximised window, and the frames and captions are what the manager shows.
#include "../dmdialogs/testsupport.h"
#include "../e2e/e2efixture.h"
#include "aboutbox.h"
#include "annotationpane.h"
#include "application.h"
#include "controls.h"
#include "dlgseam.h"
#include "dmdialogs.h"
#include "embeddedtagpane.h"
#include "mainform.h"
#include "notebookpane.h"
#include "xdesktop.h"

#include <QDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const int ScreenW = 1600, ScreenH = 1000;

// One property of a window as the X server holds it, read by xprop.
QString XProperty(WId AWindow, const char* AName)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(AWindow), AName});
    if (!xprop.waitForFinished(5000))
        return QString();
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

QString RootProperty(const char* AName)
{
    QProcess xprop;
    xprop.start("xprop", {"-root", AName});
    if (!xprop.waitForFinished(5000))
        return QString();
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

// The frame the window manager gives a dialog: its caption and the actions it allows.
struct TFrame
{
    QString Name, Actions, Motif;
};

// The functions and decorations words of a frame's Motif hints ("flags, functions, decorations,
// ..."), or -1 when the window carries none.
std::pair<long, long> MotifWords(const QString& AProperty)
{
    const qsizetype eq = AProperty.indexOf(u'=');
    if (eq < 0)
        return {-1, -1};
    const QStringList words = AProperty.mid(eq + 1).split(u',');
    if (words.size() < 3)
        return {-1, -1};
    bool ok1 = false, ok2 = false;
    const long functions = words[1].trimmed().toLong(&ok1, 16);
    const long decorations = words[2].trimmed().toLong(&ok2, 16);
    return {ok1 ? functions : -1, ok2 ? decorations : -1};
}

// Reads the frame of the next dialog once the manager has taken it on, then closes it.
dlgseam::TAnswer ReadFrame(TFrame& AFrame)
{
    return [&AFrame](QDialog& ADialog) {
        if (!QTest::qWaitForWindowExposed(&ADialog, 5000)) {
            ADialog.reject();
            return;
        }
        const WId id = ADialog.winId();
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() &&
               !XProperty(id, "_NET_WM_ALLOWED_ACTIONS").contains("_NET_WM_ACTION_CLOSE"))
            QTest::qWait(20);
        AFrame.Name = XProperty(id, "_NET_WM_NAME");
        AFrame.Actions = XProperty(id, "_NET_WM_ALLOWED_ACTIONS");
        AFrame.Motif = XProperty(id, "_MOTIF_WM_HINTS");
        ADialog.reject();
    };
}

// The display's own mouse and keyboard, through the X test extension (loaded when needed): the
// events reach the program as a user's do, through the server and the window manager.
class TXInput
{
public:
    ~TXInput()
    {
        if (FDisplay)
            FClose(FDisplay);
    }
    // Empty when the display is open.
    QString Open(const QString& ADisplay)
    {
        void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11 || !xtst)
            return "libX11 or libXtst is missing";
        FOpen = reinterpret_cast<TOpen>(::dlsym(x11, "XOpenDisplay"));
        FClose = reinterpret_cast<TClose>(::dlsym(x11, "XCloseDisplay"));
        FFlush = reinterpret_cast<TClose>(::dlsym(x11, "XFlush"));
        FKeycode = reinterpret_cast<TKeycode>(::dlsym(x11, "XKeysymToKeycode"));
        FKey = reinterpret_cast<TFakeKey>(::dlsym(xtst, "XTestFakeKeyEvent"));
        FButton = reinterpret_cast<TFakeKey>(::dlsym(xtst, "XTestFakeButtonEvent"));
        FMotion = reinterpret_cast<TFakeMotion>(::dlsym(xtst, "XTestFakeMotionEvent"));
        if (!FOpen || !FClose || !FFlush || !FKeycode || !FKey || !FButton || !FMotion)
            return "the X test extension's functions are missing";
        FDisplay = FOpen(ADisplay.toLocal8Bit().constData());
        return FDisplay ? QString() : "cannot open " + ADisplay;
    }
    // Clicks (twice: a double click) at the point of the screen.
    void Click(const QPoint& AGlobal, int ACount = 1)
    {
        FMotion(FDisplay, -1, AGlobal.x(), AGlobal.y(), 0);
        Flush(30);
        for (int i = 0; i < ACount; ++i) {
            FButton(FDisplay, 1, 1, 0);
            FButton(FDisplay, 1, 0, 0);
        }
        Flush(150);
    }
    void Key(unsigned long AKeysym, bool AShift = false)
    {
        const unsigned int shift = FKeycode(FDisplay, 0xffe1);
        const unsigned int code = FKeycode(FDisplay, AKeysym);
        if (AShift)
            FKey(FDisplay, shift, 1, 0);
        FKey(FDisplay, code, 1, 0);
        FKey(FDisplay, code, 0, 0);
        if (AShift)
            FKey(FDisplay, shift, 0, 0);
        Flush(40);
    }
    // Lower-case letters and blanks.
    void Type(const QString& AText)
    {
        for (const QChar c : AText)
            Key(c.unicode());
    }

private:
    struct XDisplay;
    using TOpen = XDisplay* (*)(const char*);
    using TClose = int (*)(XDisplay*);
    using TKeycode = unsigned char (*)(XDisplay*, unsigned long);
    using TFakeKey = int (*)(XDisplay*, unsigned int, int, unsigned long);
    using TFakeMotion = int (*)(XDisplay*, int, int, int, unsigned long);
    void Flush(int AWaitMs)
    {
        FFlush(FDisplay);
        QTest::qWait(AWaitMs);
    }
    XDisplay* FDisplay = nullptr;
    TOpen FOpen = nullptr;
    TClose FClose = nullptr, FFlush = nullptr;
    TKeycode FKeycode = nullptr;
    TFakeKey FKey = nullptr, FButton = nullptr;
    TFakeMotion FMotion = nullptr;
};

const unsigned long KeyReturn = 0xff0d, KeyTab = 0xff09;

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

class TestDesktop : public QObject
{
    Q_OBJECT

    bool FLoaderStarted = false;

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(ScreenW, ScreenH));
        // The manager announces itself on the root window once it runs.
        QTRY_VERIFY_WITH_TIMEOUT(RootProperty("_NET_SUPPORTING_WM_CHECK").contains("window id"),
                                 10000);
    }
    void init()
    {
        StartScriptedDialogs();
        SetScreenPPI(96);
    }
    void cleanup() { VerifyAllDialogsAnswered(); }
    void cleanupTestCase()
    {
        if (FLoaderStarted)
            FinishEditorBrowserLoader();
    }

    // The stored pane sizes are measured against the maximised window, not against the size
    // the window had before the manager maximised it, and only once.
    void layoutOnTheMaximisedWindow()
    {
        TTestStore store(false);
        store.Open();
        AppDB->SetSettingInt("pane1_width", 450);
        AppDB->SetSettingInt("pane2_width", 300);
        AppDB->SetSettingInt("pane4_width", 250);
        AppDB->SetSettingInt("pane4_etag_height", 400);
        store.Close();
        {
            TMainForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QTRY_VERIFY_WITH_TIMEOUT(
                XProperty(form.winId(), "_NET_WM_STATE").contains("_NET_WM_STATE_MAXIMIZED_HORZ"),
                5000);
            QTRY_COMPARE_WITH_TIMEOUT(form.PaneWidth(form.Pane1()), 450, 3000);
            QVERIFY2(form.ClientPanel()->width() > ScreenW * 9 / 10,
                     qPrintable(QString::number(form.ClientPanel()->width())));
            QCOMPARE(form.PaneWidth(form.Pane2()), 300);
            QCOMPARE(form.PaneWidth(form.Pane4()), 250);
            QCOMPARE(form.Pane4()->Extent(form.EmbeddedTagPane()), 400);
            // The user's own sizes then stay, through restoring and maximising again.
            form.ClientPanel()->SetExtent(form.Pane1(), 320);
            form.showNormal();
            QTRY_VERIFY_WITH_TIMEOUT(form.width() < ScreenW * 9 / 10, 5000);
            form.showMaximized();
            QTRY_VERIFY_WITH_TIMEOUT(form.width() > ScreenW * 9 / 10, 5000);
            QTest::qWait(200);
            QCOMPARE(form.PaneWidth(form.Pane1()), 320);
            QCOMPARE(form.PaneWidth(form.Pane2()), 300);
            form.close();
        }
        store.Open();
        QCOMPARE(AppDB->GetSettingInt("pane1_width", 0), 320);
        QCOMPARE(AppDB->GetSettingInt("pane2_width", 0), 300);
        QCOMPARE(AppDB->GetSettingInt("pane4_width", 0), 250);
    }

    // Captions exactly as given, and no minimise or maximise on the dialogs' frames.
    void dialogFrames()
    {
        TFrame input, link, about;
        QString text, url, label;
        dlgseam::PushAnswer(ReadFrame(input));
        InputDlg("New Notebook", "Notebook name:", "", text);
        dlgseam::PushAnswer(ReadFrame(link));
        LinkEditDlg("Add Link", url, label);
        dlgseam::PushAnswer(ReadFrame(about));
        ShowAboutBox(nullptr);
        // Message boxes carry the application title.
        TFrame message;
        dlgseam::PushAnswer(ReadFrame(message));
        ShowMessage("Please open a note first.");
        const std::pair<const char*, TFrame*> frames[] = {{"New Notebook", &input},
                                                          {"Add Link", &link},
                                                          {"About Quorvel", &about},
                                                          {"Quorvel", &message}};
        for (const auto& [caption, frame] : frames) {
            QCOMPARE(frame->Name, QString("_NET_WM_NAME(UTF8_STRING) = \"%1\"").arg(caption));
            QVERIFY2(frame->Actions.contains("_NET_WM_ACTION_CLOSE"), qPrintable(frame->Actions));
        }
        // Only the close button: the frame asks for neither minimise nor maximise (the Motif
        // function bits 0x08 and 0x10, decoration bits 0x20 and 0x40), and the manager offers no
        // maximise. Openbox keeps its own minimise action whatever a window asks for.
        for (const auto& [caption, frame] : frames) {
            const QString where = QString("%1: %2 / %3").arg(caption, frame->Actions, frame->Motif);
            const auto [functions, decorations] = MotifWords(frame->Motif);
            QVERIFY2(functions > 0 && decorations > 0, qPrintable(where));
            QVERIFY2((functions & 0x20) != 0, qPrintable(where));
            QVERIFY2((functions & 0x18) == 0, qPrintable(where));
            QVERIFY2((decorations & 0x60) == 0, qPrintable(where));
            QVERIFY2(!frame->Actions.contains("_NET_WM_ACTION_MAXIMIZE"), qPrintable(where));
        }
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
        // The editor page's runtime, for these rows only: the others measure the window alone.
        if (!std::exchange(FLoaderStarted, true))
            StartEditorBrowserLoader();
        TXInput x;
        const QString opened = x.Open(QString::fromLocal8Bit(qgetenv("DISPLAY")));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        TProgramFixture program;
        QVERIFY(program.Start());
        TMainForm* form = program.Form();
        QVERIFY(QTest::qWaitForWindowActive(form));
        const int64_t book = AppDB->CreateNotebook("Case", 0);
        const int64_t note = AppDB->CreateNote(book, "Visit");
        AppDB->SaveNote(note, "Visit", "",
                        "<h1>Visit summary</h1><p>The mother was tearful today</p>");
        QVERIFY(program.OpenNote(book, note));
        QWebEngineView* view = program.View();
        // A point of the page (in its own pixels) on the screen.
        const auto onScreen = [&](const QString& APoint) {
            const QVariantList xy = program.Js(APoint).toList();
            return view->mapToGlobal(
                QPoint(qRound(xy.value(0).toDouble()), qRound(xy.value(1).toDouble())));
        };
        const auto centreOf = [&](const QString& ASelector) {
            return onScreen(QString("(function(){ const r = document.querySelector('%1')"
                                    ".getBoundingClientRect();"
                                    " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                .arg(ASelector));
        };
        if (gesture == "table") {
            // The caret after "today", the table dialog from the toolbar, its first cells named.
            x.Click(onScreen("(function(){ const r = editor.querySelector('p')"
                             ".getBoundingClientRect(); return [r.right - 5, r.top + r.height / 2];"
                             " })()"));
            x.Click(centreOf("#btn-table"));
            QVERIFY(program.WaitJs("document.getElementById('modal-table').classList"
                                   ".contains('open')"));
            x.Click(centreOf("#btn-table-insert"));
            QVERIFY(program.WaitJs("!!editor.querySelector('table')"));
            x.Type("name");
            x.Key(KeyTab);
            x.Type("role");
            // The first body cell clicked, a word, Tab, a word.
            x.Click(centreOf("#editor td"));
            x.Type("ann");
            x.Key(KeyTab);
            x.Type("mother");
            QVERIFY(program.WaitJs("editor.textContent.includes('mother')"));
        } else {
            // "tearful" selected with a double click, the pane's button, the dialog, Enter or
            // its button; then words typed without a click.
            x.Click(onScreen("(function(){ const t = editor.querySelector('p').firstChild;"
                             " const r = document.createRange(); const at = t.data.indexOf("
                             "'tearful'); r.setStart(t, at); r.setEnd(t, at + 7);"
                             " const b = r.getBoundingClientRect();"
                             " return [b.left + b.width / 2, b.top + b.height / 2]; })()"),
                    2);
            QVERIFY(program.WaitJs("getSelection().toString().trim() === 'tearful'"));
            if (gesture == "tag") {
                QPushButton* button = form->EmbeddedTagPane()->InsertTagButton();
                x.Click(button->mapToGlobal(button->rect().center()));
                QVERIFY(program.WaitJs("document.activeElement.id === 'inp-tagname'"));
                x.Type("visit");
                x.Key(KeyReturn);
            } else {
                QPushButton* button = form->AnnotationPane()->InsertAnnotButton();
                x.Click(button->mapToGlobal(button->rect().center()));
                QVERIFY(program.WaitJs("document.activeElement.id === 'inp-annot-body'"));
                x.Type("ask the school");
                x.Click(centreOf("#btn-annot-ok"));
            }
            QVERIFY(program.WaitJs("!document.querySelector('.modal-overlay.open')"));
            x.Type(" seen");
            QVERIFY(program.WaitJs("editor.textContent.includes('seen')"));
        }
        QVERIFY(form->isActiveWindow());
        // Saved as the user leaves it.
        program.Close();
        const QString body =
            QueryStoreFile(program.Folder() + "/quorvel.db",
                           QString("SELECT body FROM notes WHERE id = %1").arg(note), 1)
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

    void mainWindowCaption()
    {
        TTestStore store(false);
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(XProperty(form.winId(), "_NET_WM_NAME"),
                 QString("_NET_WM_NAME(UTF8_STRING) = \"Quorvel\""));
        form.close();
    }
};

int main(int argc, char** argv)
{
    TXDesktop desktop;
    if (!desktop.StartForThisProcess(ScreenW, ScreenH))
        return 1;
    TQuorvelApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop.moc"
