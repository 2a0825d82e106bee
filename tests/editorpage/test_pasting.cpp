// Pastes of markup from other programs: a word processor's and a web page's, over a selection
// and at a caret.
#include "editortests.h"
#include "pagefixture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

namespace {

// A word processor's copy of a paragraph and a list paragraph, as it puts it on the clipboard.
const QString WordMarkup = QStringLiteral(
    "<!--StartFragment--><p class=MsoNormal>Word <b>bold</b> line<o:p></o:p></p><p "
    "class=MsoListParagraph style=\"text-indent:-18.0pt;mso-list:l0 level1 lfo1\"><![if "
    "!supportLists]><span style=\"font-family:Symbol;mso-fareast-font-family:Symbol\"><span "
    "style=\"mso-list:Ignore\">\u00b7<span style=\"font:7.0pt &quot;Times New "
    "Roman&quot;\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; </span></span></span><![endif]>List "
    "item one<o:p></o:p></p><!--EndFragment-->");

// A web page's copy: a heading, loose text and a table in a division.
const QString WebMarkup =
    QStringLiteral("<div><h2>Web title</h2><span>web words</span><table><tr><td>c1</td><td>c2"
                   "</td></tr></table></div>");

} // namespace

class TPastingTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TEditorPageFixture> F;

    // Loads the body, selects "from|to" (from the start of the first text to the end of the
    // second) or puts the caret at the place the script after "@" gives, and pastes the markup
    // with Ctrl+V.
    void Paste(const QString& ABody, const QString& AWhere, const QString& AHtml)
    {
        auto* clip = new QMimeData;
        clip->setText(QStringLiteral("pasted"));
        clip->setHtml(AHtml);
        QGuiApplication::clipboard()->setMimeData(clip);
        QVERIFY(F->LoadBody(ABody));
        if (AWhere.startsWith(QLatin1Char('@'))) {
            F->FocusPage();
            F->Js(QStringLiteral("editor.focus(); getSelection().collapse(%1)").arg(AWhere.mid(1)));
        } else {
            const QStringList ends = AWhere.split(QLatin1Char('|'));
            QVERIFY(F->SelectText(ends[0], ends.value(1)));
        }
        F->Key(Qt::Key_V, Qt::ControlModifier);
        QVERIFY(F->WaitJs(QStringLiteral("editor.innerHTML !== %1").arg(JsString(ABody))));
    }

    // The blocks (paragraphs, headings) that hold a block, as "outer>inner".
    QString BlocksInBlocks()
    {
        return F->JsText(QStringLiteral(
            "Array.from(editor.querySelectorAll('p, h1, h2, h3, h4, h5, h6')).flatMap((b) =>"
            " Array.from(b.querySelectorAll('p, div, h1, h2, h3, h4, h5, h6, ul, ol, li, table,"
            " blockquote'), (i) => b.tagName + '>' + i.tagName)).join()"));
    }

private Q_SLOTS:
    void initTestCase() { F = std::make_unique<TEditorPageFixture>(); }
    void init() { QVERIFY(F->LoadPage()); }
    void cleanupTestCase() { F.reset(); }

    // Markup holding blocks pasted over a selection inside a heading splits it around the
    // blocks, as a paste at a caret does; over all of its text, the first pasted paragraph takes
    // its place in the heading and other blocks stand beside it: nothing of it stands inside a
    // heading. One undo gives the body back,
    // one redo the paste again.
    void blocksPastedOverASelectionSplitTheBlock_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("select"); // from the start of the first text to the end of
                                             // the second
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("after");
        const QString table = QStringLiteral("<table><tbody><tr><td>c</td></tr></tbody></table>");
        const QString web =
            QStringLiteral("<div><h2>Web title</h2>web words<table><tbody><tr><td>c1</td><td>c2"
                           "</td></tr></tbody></table></div>");
        QTest::newRow("a paragraph and a table in a heading")
            << "<h1>clo text plain words end</h1>"
            << "plain|wo"
            << "<p>one</p>" + table << "<h1>clo text one</h1>" + table + "<h1>rds end</h1>";
        QTest::newRow("web markup in a heading")
            << "<h1>clo text plain words end</h1>"
            << "plain|wo" << WebMarkup << "<h1>clo text&nbsp;</h1>" + web + "<h1>rds end</h1>";
        // The heading's text all selected: its first pasted paragraph takes its place in it.
        QTest::newRow("a word processor's list from a heading's start into a paragraph")
            << "<h1>Interview notes</h1><p>Ref <b>QV</b></p><p><i>Read back and signed<br>at "
               "18:30.</i></p>"
            << "Interview|30." << WordMarkup
            << "<h1>Word <b>bold</b> line</h1><ul><li>List item one</li></ul>";
        QTest::newRow("a table over a heading's whole text")
            << "<h1>Interview notes</h1><p>Ref</p>"
            << "Interview|notes" << table + "<p>after</p>" << table + "<p>after</p><p>Ref</p>";
    }
    void blocksPastedOverASelectionSplitTheBlock()
    {
        QFETCH(QString, body);
        QFETCH(QString, select);
        QFETCH(QString, html);
        QFETCH(QString, after);
        Paste(body, select, html);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(F->InnerHtml(), after);
        QCOMPARE(BlocksInBlocks(), QString());
        F->CheckUndoRedoAndReload(body, after);
    }

    // A word processor's paste leaves none of its remains: no comments, no "o:p" elements, no
    // office classes or styles; its list paragraphs become list items without the bullet's glyph
    // and spacer, neighbours in one list (numbered for numbered paragraphs).
    void wordProcessorPasteLeavesNoRemains_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("where"); // "from|to" selected, or "@" and the caret's place
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("after");
        QTest::newRow("at a caret in a paragraph")
            << "<p>a b</p>"
            << "@editor.firstChild.firstChild, 2" << WordMarkup
            << "<p>a Word <b>bold</b> line</p><ul><li>List item one</li></ul><p>b</p>";
        QTest::newRow("over a selection in a heading")
            << "<h1>clo text plain words end</h1>"
            << "plain|wo" << WordMarkup
            << "<h1>clo text Word <b>bold</b> line</h1><ul><li>List item one</li></ul><h1>rds "
               "end</h1>";
        const QString item = QStringLiteral(
            "<p class=MsoListParagraphCxSp%1 style='margin-left:36.0pt;mso-add-space:auto;"
            "text-indent:-18.0pt;mso-list:l1 level1 lfo2'><![if !supportLists]><span "
            "style='mso-fareast-font-family:Calibri'><span style='mso-list:Ignore'>%2.<span "
            "style='font:7.0pt \"Times New Roman\"'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; </span></span>"
            "</span><![endif]><span style='mso-ansi-language:EN-GB'>%3<o:p></o:p></span></p>");
        QTest::newRow("a numbered list after a paragraph, at a caret")
            << "<p>a b</p>"
            << "@editor.firstChild.firstChild, 2"
            << "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><body "
               "lang=EN-GB><!--StartFragment--><p class=MsoNormal><span "
               "style='mso-ansi-language:EN-GB'>Steps:<o:p></o:p></span></p>" +
                   item.arg("First", "1", "Call the landlord") +
                   item.arg("Last", "2", "Follow-up visit") + "<!--EndFragment--></body></html>"
            << "<p>a Steps:</p><ol><li>Call the landlord</li><li>Follow-up visit</li></ol><p>b</p>";
        // At an annotation's first character in a cell the page moves what the browser put
        // into the annotation out before it; the redo puts every piece back where it went.
        QTest::newRow("a numbered list at an annotation's start in a cell")
            << "<table><tbody><tr><td><span id=\"ann_a\" class=\"dm-annot\">three</span> "
               "four</td></tr></tbody></table>"
            << "@editor.querySelector('#ann_a').firstChild, 0"
            << "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><body>"
               "<!--StartFragment--><p class=MsoNormal>Steps:<o:p></o:p></p>" +
                   item.arg("First", "1", "Call") + item.arg("Last", "2", "Visit") +
                   "<!--EndFragment--></body></html>"
            << "<table><tbody><tr><td><p>Steps:</p><ol><li>Call</li><li>Visit</li></ol><span "
               "id=\"ann_a\" class=\"dm-annot\">three</span> four</td></tr></tbody></table>";
        // Over a selection from a heading's start the browser keeps the office's style
        // declarations as written.
        QTest::newRow("a colour and a numbered list over a heading's whole text and on")
            << "<h1>Home visit</h1><p>x</p><ul><li>a<ol><li>boiler again</li></ol></li></ul>"
            << "Home|again"
            << "<html "
               "xmlns:o=\"urn:schemas-microsoft-com:office:office\"><body><!--StartFragment-->"
               "<p class=MsoNormal><span style='mso-ansi-language:EN-GB;color:#c00000'>Steps:<o:p>"
               "</o:p></span></p>" +
                   item.arg("First", "1", "Call")
            << "<h1><span style=\"color: rgb(192, 0, "
               "0);\">Steps:</span></h1><ol><li>Call</li></ol>";
    }
    void wordProcessorPasteLeavesNoRemains()
    {
        QFETCH(QString, body);
        QFETCH(QString, where);
        QFETCH(QString, html);
        QFETCH(QString, after);
        Paste(body, where, html);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(F->InnerHtml(), after);
        F->CheckUndoRedoAndReload(body, after);
    }

    // A word processor's copy as a real one writes it (with its style sheet, fonts and lists of
    // paragraphs), pasted at the start of an annotation that starts a paragraph: its blocks stand
    // before the paragraph, its lists stay lists, nothing of its head comes in, and the
    // annotation keeps its own words only.
    void wordProcessorCopyLeavesTheAnnotationAlone()
    {
        QFile file(QStringLiteral(EDITORPAGE_DATA "/wordprocessor.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        QVERIFY(html.contains(QStringLiteral("<ol>")));
        Paste(QStringLiteral("<p><span id=\"ann_a\" class=\"dm-annot\">Mother</span> said</p>"),
              QStringLiteral("@editor.firstChild, 0"), html);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(BlocksInBlocks(), QString());
        QCOMPARE(F->JsText(QStringLiteral("editor.firstChild.textContent")),
                 QStringLiteral("Visit by the duty worker, damp in the back bedroom."));
        QCOMPARE(F->JsText(QStringLiteral(
                     "Array.from(editor.querySelectorAll('ul > li, ol > li'), (li) =>"
                     " li.parentNode.tagName + ':' + li.textContent).join('|')")),
                 QStringLiteral("UL:Boiler repair chased|UL:School letter received|OL:Call the "
                                "landlord|OL:Follow-up visit"));
        QCOMPARE(F->JsText(QStringLiteral("editor.lastChild.textContent")),
                 QStringLiteral("Signed at 18:30.Mother said"));
        QCOMPARE(F->JsText(QStringLiteral("editor.querySelector('#ann_a').textContent")),
                 QStringLiteral("Mother"));
        QCOMPARE(
            F->Js(QStringLiteral("editor.querySelectorAll('style, meta, title').length")).toInt(),
            0);
    }
};

std::unique_ptr<QObject> NewPastingTest()
{
    return std::make_unique<TPastingTest>();
}

#include "test_pasting.moc"
