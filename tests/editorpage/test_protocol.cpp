// Messages between host and page: start-up, loading, view mode, bad messages, the page
// resource itself.
#include "editortests.h"
#include "pagefixture.h"

#include "editorresource.h"

#include <QRegularExpression>
#include <QTest>

// Every slot reaches the page only through the shared fixture F: it sends host messages as JSON,
// then reads back what the page posted, its console lines and its DOM through Js and JsText, and
// compares exact JSON text, so member order and value types count as well as content.
class TProtocolTest : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and destroyed in cleanupTestCase, so all test functions and
    // data rows share one fixture; init reloads the page itself before each one.
    std::unique_ptr<TEditorPageFixture> F;

private Q_SLOTS:
    void initTestCase() { F = std::make_unique<TEditorPageFixture>(); }
    // Reloading before every test function and data row means no body, view mode, pending report,
    // post or console line carries over from the previous case.
    void init() { QVERIFY(F->LoadPage()); }
    void cleanupTestCase() { F.reset(); }

    // Takes the policy from the meta tag and the value of its script-src directive, requires that
    // value to be one quoted sha256 source, and requires one script tag in the file, so the inline
    // script is the only script the policy lets run.
    void resourceLetsOnlyItsOwnScriptRun()
    {
        const QString html = EditorHtml();
        QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
        const QRegularExpression csp(
            QStringLiteral("http-equiv=\"Content-Security-Policy\" content=\"([^\"]*)\""));
        const QRegularExpressionMatch m = csp.match(html);
        QVERIFY(m.hasMatch());
        const QString scriptSrc = QRegularExpression(QStringLiteral("script-src ([^;]*)"))
                                      .match(m.captured(1))
                                      .captured(1);
        // The anchors reject any second source beside the hash, such as a host or 'unsafe-inline';
        // 43 base64 characters plus the trailing '=' give the 44-character form of a 32-byte
        // digest.
        QVERIFY2(QRegularExpression(QStringLiteral("^'sha256-[A-Za-z0-9+/]{43}='$"))
                     .match(scriptSrc)
                     .hasMatch(),
                 qPrintable(scriptSrc));
        QCOMPARE(html.count(QStringLiteral("<script")), 1);
        // The page's own script does run under that policy: it announced itself, and only that.
        QCOMPARE(F->FStartupPosts.size(), 1);
        QCOMPARE(F->FStartupPosts[0].Json, QStringLiteral("{\"type\":\"ready\"}"));
        QCOMPARE(F->JsText(QStringLiteral("document.title")), QStringLiteral("Quorvel Editor"));
    }

    // The body mixes a quote, a backslash, a tab, an accented letter and an emoji, so escaping is
    // checked both in the posted JSON and in the body read back; the expected length is
    // body.size(), which counts UTF-16 units, so the emoji counts as two.
    void loadAnswersTagListThenLength()
    {
        // Display state on a tag span is dropped (its own style stays); the list is sorted by name
        // ignoring case and keeps document order between equal names; a missing or empty colour is
        // yellow.
        const QString body = QStringLiteral(
            "<p>\"q\" \\ \t é 😀 <span data-hash=\"b1\" data-colour=\"blue\" id=\"b1\" "
            "data-tag=\"beta\" "
            "class=\"blue\" style=\"background: red;\">x</span> "
            "<span data-hash=\"a1\" data-colour=\"\" id=\"a1\" data-tag=\"Alpha\">y</span> "
            "<span data-hash=\"z1\" id=\"z1\" data-tag=\"alpha\">z</span></p>");
        F->Send(Msg(QStringLiteral("load"), {{QStringLiteral("html"), body}}));
        QVERIFY(F->WaitForPosts(2, 3000));
        const QList<TPosted> posts = F->Posts();
        QCOMPARE(posts.size(), 2);
        // Worked order for the names beta, Alpha and alpha: compared without case, Alpha and alpha
        // tie and keep document order (a1 before z1), and beta sorts after both; a1's empty colour
        // and z1's missing colour both come out as yellow.
        QCOMPARE(posts[0].Json,
                 QStringLiteral("{\"type\":\"tagsUpdated\",\"tags\":["
                                "{\"id\":\"a1\",\"tag\":\"Alpha\",\"colour\":\"yellow\"},"
                                "{\"id\":\"z1\",\"tag\":\"alpha\",\"colour\":\"yellow\"},"
                                "{\"id\":\"b1\",\"tag\":\"beta\",\"colour\":\"blue\"}]}"));
        QCOMPARE(posts[1].Json,
                 QStringLiteral("{\"type\":\"loadAck\",\"length\":%1}").arg(body.size()));
        // The class is stripped from the live span but its inline style and the order of its other
        // attributes stay.
        QCOMPARE(F->JsText(QStringLiteral("document.getElementById('b1').outerHTML")),
                 QStringLiteral("<span data-hash=\"b1\" data-colour=\"blue\" id=\"b1\" "
                                "data-tag=\"beta\" style=\"background: red;\">x</span>"));
        // Apart from that one class, the cleaned body must match the sent text character for
        // character.
        QString expected = body;
        expected.replace(QStringLiteral(" class=\"blue\""), QString());
        QCOMPARE(F->CleanHtml(), expected);
    }

    // Three ways for a load to carry no body: the member is missing, empty, or JSON null.
    void loadWithoutBody_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QStringLiteral("{\"type\":\"load\"}");
        QTest::newRow("empty") << QStringLiteral("{\"type\":\"load\",\"html\":\"\"}");
        QTest::newRow("null") << QStringLiteral("{\"type\":\"load\",\"html\":null}");
    }
    void loadWithoutBody()
    {
        QFETCH(QString, message);
        // An old body is loaded first, so the empty InnerHtml at the end shows the old content was
        // removed rather than never present.
        QVERIFY(F->LoadBody(QStringLiteral("<p>old</p>")));
        F->SendText(message);
        QVERIFY(F->WaitForPosts(2, 3000));
        const QList<TPosted> posts = F->Posts();
        QCOMPARE(posts[0].Json, QStringLiteral("{\"type\":\"tagsUpdated\",\"tags\":[]}"));
        QCOMPARE(posts[1].Json, QStringLiteral("{\"type\":\"loadAck\",\"length\":0}"));
        QCOMPARE(F->InnerHtml(), QString());
    }

    // Each "loadAck" and the tag list before it carry the number of the load they answer, also
    // right after another load and for an empty body, so the host never takes them for the
    // load before.
    void loadAnswersNameTheirLoad_data()
    {
        // seq is sent as a string and has to come back as the same string in both answers. One row
        // sends the first load's body again, so the answers cannot be told apart by content, only
        // by seq.
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("seq");
        QTest::newRow("another body") << "<p>next</p>"
                                      << "8";
        QTest::newRow("the same body again") << "<p>first</p>"
                                             << "9";
        QTest::newRow("an empty body") << ""
                                       << "10";
    }
    // The first load (seq 7) is answered and its posts cleared before the second, so the two posts
    // counted here belong only to the second load; neither body has tag spans, so the tag list is
    // empty.
    void loadAnswersNameTheirLoad()
    {
        QFETCH(QString, html);
        QFETCH(QString, seq);
        F->Send(
            Msg(QStringLiteral("load"), {{QStringLiteral("html"), QStringLiteral("<p>first</p>")},
                                         {QStringLiteral("seq"), QStringLiteral("7")}}));
        QVERIFY(!F->WaitForPost(QStringLiteral("loadAck"), 2000).Msg.isEmpty());
        F->ClearPosts();
        F->Send(Msg(QStringLiteral("load"),
                    {{QStringLiteral("html"), html}, {QStringLiteral("seq"), seq}}));
        QVERIFY(F->WaitForPosts(2, 3000));
        const QList<TPosted> posts = F->Posts();
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[0].Json,
                 QStringLiteral("{\"type\":\"tagsUpdated\",\"tags\":[],\"seq\":\"%1\"}").arg(seq));
        // For the empty-body row, html.size() is 0, giving a length of 0 next to seq 10.
        QCOMPARE(posts[1].Json,
                 QStringLiteral("{\"type\":\"loadAck\",\"length\":%1,\"seq\":\"%2\"}")
                     .arg(html.size())
                     .arg(seq));
    }

    // offsetHeight 0 means the toolbar is not laid out at all in view mode; back in edit mode it
    // has to take up space again.
    void viewModeAndLoadMakeEditable()
    {
        QVERIFY(F->LoadBody(QStringLiteral("<p>text</p>")));
        F->SendText(QStringLiteral("{\"type\":\"setViewMode\",\"readOnly\":true}"));
        QCOMPARE(F->JsText(QStringLiteral("document.body.className")), QStringLiteral("view-mode"));
        QCOMPARE(F->JsText(QStringLiteral("editor.contentEditable")), QStringLiteral("false"));
        QCOMPARE(F->Js(QStringLiteral("document.getElementById('toolbar').offsetHeight")).toInt(),
                 0);
        F->SendText(QStringLiteral("{\"type\":\"setViewMode\",\"readOnly\":false}"));
        QCOMPARE(F->JsText(QStringLiteral("editor.contentEditable")), QStringLiteral("true"));
        QVERIFY(F->Js(QStringLiteral("document.getElementById('toolbar').offsetHeight")).toInt() >
                0);
        // A load always ends in edit mode.
        F->SendText(QStringLiteral("{\"type\":\"setViewMode\",\"readOnly\":true}"));
        // The load comes while view mode is on, to show that a load leaves view mode and clears
        // the body class.
        QVERIFY(F->LoadBody(QStringLiteral("<p>next</p>")));
        QCOMPARE(F->JsText(QStringLiteral("editor.contentEditable")), QStringLiteral("true"));
        QCOMPARE(F->JsText(QStringLiteral("document.body.className")), QString());
        QCOMPARE(F->Posts().size(), 0);
    }

    // Rows: an unknown type; a known type in other case, since types match by case; text that is
    // not JSON; valid JSON that is null and not an object; and "constructor", a name every object
    // inherits, which must not be treated as a message type. Only the prefix of the console line
    // is compared.
    void badMessagesOnlyWriteToConsole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("console");
        QTest::newRow("unknown type") << QStringLiteral("{\"type\":\"bogus\"}")
                                      << QStringLiteral("Unknown message type: bogus");
        QTest::newRow("type in other case")
            << QStringLiteral("{\"type\":\"Load\",\"html\":\"<p>x</p>\"}")
            << QStringLiteral("Unknown message type: Load");
        QTest::newRow("not json") << QStringLiteral("{type: load}")
                                  << QStringLiteral("WebView2 message parse error:");
        QTest::newRow("null") << QStringLiteral("null")
                              << QStringLiteral("WebView2 message parse error:");
        QTest::newRow("a name every object has")
            << QStringLiteral("{\"type\":\"constructor\"}")
            << QStringLiteral("Unknown message type: constructor");
    }
    void badMessagesOnlyWriteToConsole()
    {
        QFETCH(QString, text);
        QFETCH(QString, console);
        QVERIFY(F->LoadBody(QStringLiteral("<p>kept</p>")));
        F->Page()->FConsole.clear();
        F->SendText(text);
        // Waits up to 2 s for the console line, then 150 ms more, so a post or body change
        // arriving late would still fail the checks below.
        QTRY_VERIFY_WITH_TIMEOUT(!F->Page()->FConsole.isEmpty(), 2000);
        QVERIFY2(F->Page()->FConsole.last().startsWith(console),
                 qPrintable(F->Page()->FConsole.last()));
        QTest::qWait(150);
        QCOMPARE(F->Posts().size(), 0);
        QCOMPARE(F->CleanHtml(), QStringLiteral("<p>kept</p>"));
    }

    // The structural row sends removeTag for an id that no span has, between the typing and the
    // next load.
    void pendingReportsGoOutBeforeALoad_data()
    {
        QTest::addColumn<bool>("structural");
        QTest::newRow("typing") << false;
        QTest::newRow("structural change") << true;
    }
    // Typing after load 7 is followed at once by load 8, before the report on a timer is due; the
    // test then waits 1700 ms so that any report still held by a timer would have gone out and
    // been counted.
    void pendingReportsGoOutBeforeALoad()
    {
        QFETCH(bool, structural);
        F->Send(
            Msg(QStringLiteral("load"), {{QStringLiteral("html"), QStringLiteral("<p>first</p>")},
                                         {QStringLiteral("seq"), QStringLiteral("7")}}));
        QVERIFY(F->WaitForPost(QStringLiteral("loadAck"), 2000).Msg.size() > 0);
        F->ClickIntoEditor();
        F->ClearPosts();
        F->Type(QStringLiteral("x"));
        if (structural)
            F->Send(
                Msg(QStringLiteral("removeTag"), {{QStringLiteral("id"), QStringLiteral("none")}}));
        F->Send(
            Msg(QStringLiteral("load"), {{QStringLiteral("html"), QStringLiteral("<p>second</p>")},
                                         {QStringLiteral("seq"), QStringLiteral("8")}}));
        QVERIFY(!F->WaitForPost(QStringLiteral("loadAck"), 2000).Msg.isEmpty());
        // The report names the load it was typed in and goes out before the new content; no
        // later report marks the new note as changed.
        QTest::qWait(1700);
        const QList<TPosted> posts = F->Posts();
        // Both indexes start at -1, so the check below fails if either the report or the new
        // load's tag list never came: changed must be at least 0 and newTags must be above it.
        int changed = -1, newTags = -1, reports = 0;
        for (int i = 0; i < posts.size(); ++i) {
            const QString seq = posts[i].Msg.value(QStringLiteral("seq")).toString();
            if (posts[i].Type() == QLatin1String("contentChanged")) {
                ++reports;
                changed = i;
                // The one report carries the text from before the switch, "firstx", with the old
                // load's seq 7, never seq 8.
                QCOMPARE(posts[i].Json, QStringLiteral("{\"type\":\"contentChanged\",\"html\":"
                                                       "\"<p>firstx</p>\",\"seq\":\"7\"}"));
            } else if (posts[i].Type() == QLatin1String("tagsUpdated") &&
                       seq == QLatin1String("8")) {
                newTags = i;
            }
        }
        QCOMPARE(reports, 1);
        QVERIFY(changed >= 0 && changed < newTags);
        // Nothing follows the new load's answer, so no later report marks the new note as changed.
        QCOMPARE(posts.last().Type(), QStringLiteral("loadAck"));
    }

    // The page says at once when the editor holds a change that no report has carried, once
    // until the next report, and again after each report that it holds none; each time with
    // how far the editor is scrolled, the block that holds the caret and its offset there.
    void editStateTellsOfUnreportedChanges()
    {
        // Worked caret values: clicking puts the caret at the end of "alpha", the second block
        // (block 1, counted from 0); after "b" the caret is at 6, after "bc" at 7, and after a
        // further "d" at 8.
        F->Send(Msg(QStringLiteral("load"),
                    {{QStringLiteral("html"), QStringLiteral("<p>x</p><p>alpha</p>")},
                     {QStringLiteral("seq"), QStringLiteral("5")}}));
        QVERIFY(!F->WaitForPost(QStringLiteral("loadAck"), 2000).Msg.isEmpty());
        F->ClickIntoEditor();
        F->ClearPosts();
        QVERIFY(F->EditStates().isEmpty());
        F->Type(QStringLiteral("bc"));
        QVERIFY(F->WaitJs(QStringLiteral("editor.textContent === 'xalphabc'")));
        // Collects the JSON of the editState posts only, in the order they arrived.
        auto states = [&] {
            QStringList out;
            for (const TPosted& p : F->EditStates())
                out << p.Json;
            return out;
        };
        const QString pending =
            QStringLiteral("{\"type\":\"editState\",\"pending\":true,\"scroll\":0,\"block\":1,"
                           "\"caret\":%1,\"seq\":\"5\"}");
        // The template holds "true" only once, so the replace changes just the pending flag.
        const QString none =
            QString(pending).replace(QStringLiteral("true"), QStringLiteral("false"));
        QCOMPARE(states(), QStringList{pending.arg(6)});
        // PostedTypes is empty even though an editState went out, so it leaves editState out; no
        // contentChanged has gone yet either.
        QVERIFY(F->PostedTypes().isEmpty());
        // The held report goes out on its own within 2.5 s; after it, a second state says nothing
        // is pending, with caret 7 ("alphabc").
        QVERIFY(!F->WaitForPost(QStringLiteral("contentChanged"), 2500).Msg.isEmpty());
        QTRY_COMPARE(states(), (QStringList{pending.arg(6), none.arg(7)}));
        F->Type(QStringLiteral("d"));
        QTRY_COMPARE(states().size(), 3);
        QCOMPARE(states()[2], pending.arg(8));
        F->Send(Msg(QStringLiteral("flush"), {{QStringLiteral("token"), QStringLiteral("1")}}));
        QVERIFY(!F->WaitForPost(QStringLiteral("flushAck"), 2000).Msg.isEmpty());
        // By the time flushAck arrives, the flush has already sent the report and the matching
        // "none" state: exactly four states.
        QCOMPARE(states().size(), 4);
        QCOMPARE(states()[3], none.arg(8));
        // A flush with nothing unreported says nothing of it.
        F->Send(Msg(QStringLiteral("flush"), {{QStringLiteral("token"), QStringLiteral("2")}}));
        // Waiting for the second flushAck before counting ensures that a late fifth state would
        // show up here.
        QVERIFY(F->WaitUntil([&] { return F->PostedTypes().count("flushAck") == 2; }, 2000));
        QCOMPARE(states().size(), 4);
    }

    // A "load" may ask for a place (a page started again after its process ended): the editor
    // is scrolled there and the caret put at that offset in that block's text (at the end of
    // the block, or of the last one, when beyond), and the editor takes the focus when asked.
    // Without one, neither moves.
    void loadPutsTheCaretAndScrollBack_data()
    {
        // Place values are strings, the way the host sends them. A null "before" means no
        // collapsed caret in the editor.
        QTest::addColumn<QVariantMap>("place");
        QTest::addColumn<QString>("before"); // the block's text before the caret; null: none
        QTest::addColumn<bool>("focus");
        QTest::newRow("none") << QVariantMap{} << QString() << false;
        QTest::newRow("caret and scroll")
            << QVariantMap{{"scroll", "400"}, {"block", "30"}, {"caret", "6"}} << "line 1" << false;
        QTest::newRow("with the focus")
            << QVariantMap{{"scroll", "400"}, {"block", "30"}, {"caret", "6"}, {"focus", "true"}}
            << "line 1" << true;
        QTest::newRow("caret in an element of the block")
            << QVariantMap{{"scroll", "400"}, {"block", "200"}, {"caret", "9"}} << "list item"
            << false;
        QTest::newRow("caret beyond the block")
            << QVariantMap{{"scroll", "400"}, {"block", "30"}, {"caret", "99"}} << "line 130"
            << false;
        QTest::newRow("block beyond the last")
            << QVariantMap{{"scroll", "400"}, {"block", "999"}, {"caret", "1"}}
            << "list item onelist item two" << false;
        QTest::newRow("no caret") << QVariantMap{{"scroll", "400"}, {"block", ""}, {"caret", ""}}
                                  << QString() << false;
    }
    // The focus is moved out of the editor first, so focus after the load comes only from the
    // request.
    void loadPutsTheCaretAndScrollBack()
    {
        QFETCH(QVariantMap, place);
        QFETCH(QString, before);
        QFETCH(bool, focus);
        QString body;
        for (int i = 100; i < 300; ++i)
            body += QStringLiteral("<p>line %1</p>").arg(i);
        body += QStringLiteral("<ul><li>list <b>item</b> one</li><li>list item two</li></ul>");
        F->FocusOutside();
        QVariantMap load = place;
        load.insert(QStringLiteral("html"), body);
        load.insert(QStringLiteral("seq"), QStringLiteral("9"));
        F->Send(Msg(QStringLiteral("load"), load));
        QVERIFY(!F->WaitForPost(QStringLiteral("loadAck"), 2000).Msg.isEmpty());
        QCOMPARE(F->CleanHtml(), body);
        // Any place map, even the row with empty block and caret, scrolls to 400; only an absent
        // place leaves the editor at 0.
        QCOMPARE(F->Js(QStringLiteral("editor.scrollTop")).toInt(), place.isEmpty() ? 0 : 400);
        // Returns null unless the selection is a collapsed caret inside the editor; otherwise it
        // climbs to the editor's direct child that holds the caret and returns the text from that
        // child's start up to the caret.
        const QVariant caret = F->Js(QStringLiteral(
            "(function(){ const s = getSelection();"
            " if (!s.rangeCount || !s.isCollapsed || !editor.contains(s.focusNode)) return null;"
            " let b = s.focusNode; while (b.parentNode !== editor) b = b.parentNode;"
            " const r = document.createRange(); r.setStart(b, 0);"
            " r.setEnd(s.focusNode, s.focusOffset); return r.toString(); })()"));
        QCOMPARE(caret.isNull() ? QString() : caret.toString(), before);
        QCOMPARE(F->Js(QStringLiteral("document.activeElement === editor")).toBool(), focus);
    }

    // What the page sends crosses as messages.list gives it: a type or a member the list does
    // not have stays in the page with a console error, and members go in the list's order.
    void pageSendsOnlyListedMessages_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("posted");
        QTest::addColumn<QString>("console");
        // Rows: an unlisted type is dropped whole; an unlisted member is removed but the message
        // still goes; members sent out of order come out in list order.
        QTest::newRow("unlisted type") << QStringLiteral("postToHost({ type: 'bogus', html: 'x' })")
                                       << QString() << QStringLiteral("Message not listed: bogus");
        QTest::newRow("unlisted member")
            << QStringLiteral("postToHost({ type: 'openLink', url: 'https://a.example/', x: 1 })")
            << QStringLiteral("{\"type\":\"openLink\",\"url\":\"https://a.example/\"}")
            << QStringLiteral("Member not listed: openLink x");
        QTest::newRow("members out of order")
            << QStringLiteral("postToHost({ seq: '4', length: 2, type: 'loadAck' })")
            << QStringLiteral("{\"type\":\"loadAck\",\"length\":2,\"seq\":\"4\"}") << QString();
    }
    void pageSendsOnlyListedMessages()
    {
        QFETCH(QString, script);
        QFETCH(QString, posted);
        QFETCH(QString, console);
        F->ClearPosts();
        F->Page()->FConsole.clear();
        // The comma operator makes the script's value 0, whatever postToHost returns.
        F->Js(script + QStringLiteral(", 0"));
        QTest::qWait(100);
        // Compared as a whole list: exactly the expected console line, or none at all.
        QCOMPARE(F->Page()->FConsole, console.isEmpty() ? QStringList() : QStringList{console});
        const QList<TPosted> posts = F->Posts();
        QCOMPARE(posts.size(), posted.isEmpty() ? 0 : 1);
        if (!posted.isEmpty())
            QCOMPARE(posts[0].Json, posted);
    }

    // Flush must answer with the same token, and must push out any report still held first.
    void flushAnswersAfterThePendingReport()
    {
        F->Send(Msg(QStringLiteral("load"), {{QStringLiteral("html"), QStringLiteral("<p>a</p>")},
                                             {QStringLiteral("seq"), QStringLiteral("3")}}));
        QVERIFY(F->WaitForPost(QStringLiteral("loadAck"), 2000).Msg.size() > 0);
        // Nothing pending: only the answer.
        F->ClearPosts();
        F->Send(Msg(QStringLiteral("flush"), {{QStringLiteral("token"), QStringLiteral("1")}}));
        QVERIFY(F->WaitForPosts(1, 2000));
        QCOMPARE(F->Posts()[0].Json, QStringLiteral("{\"type\":\"flushAck\",\"token\":\"1\"}"));
        // Typing not yet reported goes out at once, before the answer, and only once.
        F->ClickIntoEditor();
        F->Type(QStringLiteral("b"));
        F->ClearPosts();
        // The typing happened after the load, so a flush now has a held report to send.
        F->Send(Msg(QStringLiteral("flush"), {{QStringLiteral("token"), QStringLiteral("2")}}));
        QVERIFY(F->WaitForPosts(2, 2000));
        // After 1700 ms with no second contentChanged, the timer that held the report did not send
        // it again.
        QTest::qWait(1700);
        QCOMPARE(F->PostedTypes(),
                 (QStringList{QStringLiteral("contentChanged"), QStringLiteral("flushAck")}));
        QCOMPARE(F->Posts()[0].Msg.value(QStringLiteral("html")).toString(),
                 QStringLiteral("<p>ab</p>"));
        // The report carries the seq of the load it was typed in, here 3.
        QCOMPARE(F->Posts()[0].Msg.value(QStringLiteral("seq")).toString(), QStringLiteral("3"));
    }
};

// Returns the test as a plain QObject, so the class stays inside this file; the caller owns the
// object.
std::unique_ptr<QObject> NewProtocolTest()
{
    return std::make_unique<TProtocolTest>();
}

#include "test_protocol.moc"
