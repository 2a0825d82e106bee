/*
 * Runs a seeded random walk of user gestures over the editor page and checks its properties after
 * every step. A run loads one of the sample bodies, installs the __props helper script, and then
 * performs weighted random gestures: real keys and clicks, clipboard contents and host messages.
 * After each gesture a check asks the page for its body and annotation ids and compares them with
 * what the gesture may change. It also checks that undo only returns bodies seen before and that
 * the host was told the body shown. A final redo, undo and redo run to the ends of the history
 * checks its two ends. Failures are kept once per invariant with their step and the body before
 * it, and Report turns a run into text.
 */
#include "pageprops.h"

#include "pagefixture.h"
#include "pagepropsjs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <iterator>

namespace {

// A named starting body; Run picks one by the seed modulo the six bodies, so seed 7 gives the
// second.
struct TBody
{
    const char* Name;
    const char* Html;
};

// Every body holds the ids the pasted markup below collides with (tg1, ann_a1).
const TBody Bodies[] = {
    {"mixed",
     "<h1>Meeting notes</h1>"
     "<p><span id=\"ann_a1\" class=\"dm-annot\">Opening</span> words of the <b>first <i>deeply "
     "<u>nested</u></i> paragraph</b> with <a href=\"https://example.org/\">a <i>link</i> "
     "here</a> and <span style=\"font-size: 14pt;\">large</span> text.</p>"
     "<p>The <span data-hash=\"tg1\" data-colour=\"red\" id=\"tg1\" data-tag=\"Witness\">witness "
     "said</span></p>"
     "<p><span data-hash=\"tg1\" data-colour=\"red\">it rained</span> all day, as the record "
     "<span id=\"ann_a2\" class=\"dm-annot\">ends here</span></p>"
     "<ul><li>first item <b>bold</b></li><li><span id=\"ann_a3\" "
     "class=\"dm-annot\">annotated</span> item</li><li>third <span data-hash=\"tg2\" "
     "data-colour=\"blue\" id=\"tg2\" data-tag=\"Place\">tagged</span></li></ul>"
     "<h2>Figures</h2>"
     "<table class=\"dm-striped\"><thead><tr><th>Name</th><th>Value</th></tr></thead><tbody>"
     "<tr><td>one <span data-hash=\"tg2\" data-colour=\"blue\">two</span></td><td><span "
     "id=\"ann_a4\" class=\"dm-annot\">three</span> four</td></tr><tr><td>five</td><td>six "
     "<i>seven</i></td></tr></tbody></table>"
     "<p>Last paragraph with <span data-hash=\"tg3\" data-colour=\"green\" id=\"tg3\" "
     "data-tag=\"Final\">a tag at the end</span></p>"},
    {"marks",
     "<p>one <a href=\"https://x/\">two <i>three</i> five</a> four</p>"
     "<p><b>bold <i>deep</i> text</b> and <span id=\"ann_a1\" class=\"dm-annot\">said "
     "today</span></p>"
     "<p>see <span data-hash=\"tg1\" data-colour=\"red\" id=\"tg1\" data-tag=\"T\">tagged "
     "words</span> and more</p>"
     "<h3>List</h3>"
     "<ol><li>first item</li><li><span id=\"ann_b\" class=\"dm-annot\">annotated</span> "
     "item</li><li><span data-hash=\"tg1\" data-colour=\"red\">tag in a list</span></li></ol>"
     "<p><span id=\"ann_c\" class=\"dm-annot\">starts</span> the block and ends <span "
     "id=\"ann_d\" class=\"dm-annot\">the block</span></p>"},
    {"table",
     "<h2>Plan</h2>"
     "<p>Intro with <span data-hash=\"tg1\" data-colour=\"yellow\" id=\"tg1\" "
     "data-tag=\"Plan\">a tag over</span></p>"
     "<p><span data-hash=\"tg1\" data-colour=\"yellow\">two blocks</span> <span id=\"ann_a1\" "
     "class=\"dm-annot\">and a note</span></p>"
     "<table><thead><tr><th>When</th><th>What</th><th>Who</th></tr></thead><tbody>"
     "<tr><td>Monday</td><td><b>build</b> it</td><td><span id=\"ann_t1\" "
     "class=\"dm-annot\">Ann</span></td></tr>"
     "<tr><td>Tuesday</td><td>test <span data-hash=\"tg4\" data-colour=\"purple\" id=\"tg4\" "
     "data-tag=\"Check\">it</span></td><td>Bob</td></tr></tbody></table>"
     "<ul><li>a</li><li>b <i>c</i></li></ul><p>end</p>"},
    // Case notes as a case worker writes them: headings, nested lists, a table with marks in its
    // cells, one tag over several passages, annotations, links, line breaks inside bold.
    {"visit",
     "<h1>Home visit: Ellis family</h1>"
     "<p><b>Date:</b> 14 March 2024<br><b>Worker:</b> R. Okafor</p>"
     "<h2>Present</h2>"
     "<ul><li>Mother, <span data-hash=\"tg1\" data-colour=\"red\" id=\"tg1\" "
     "data-tag=\"Witness\">Dana Ellis</span></li><li>Children<ul><li>Sam (9), at school until "
     "3 pm</li><li><span id=\"ann_a1\" class=\"dm-annot\">Lily (4)</span>, at "
     "home</li></ul></li></ul>"
     "<h2>Findings</h2>"
     "<p><b>Housing:<br>damp in the back bedroom</b>, landlord told on 2 March (<a "
     "href=\"https://housing.example.org/case/4471\">case 4471</a>).</p>"
     "<p><span data-hash=\"tg1\" data-colour=\"red\">Dana</span> said she had not slept since "
     "the boiler failed. <span id=\"ann_a2\" class=\"dm-annot\">Fridge stocked</span>; kitchen "
     "clean.</p>"
     "<table><thead><tr><th>Item</th><th>Status</th><th>Due</th></tr></thead><tbody>"
     "<tr><td>Boiler repair</td><td><span data-hash=\"tg2\" data-colour=\"purple\" "
     "id=\"tg2\" data-tag=\"Urgent\">chased</span> twice</td><td>21 March</td></tr>"
     "<tr><td>School letter</td><td><span id=\"ann_a3\" class=\"dm-annot\">received</span>, "
     "<i>signed</i></td><td>none</td></tr></tbody></table>"
     "<h3>Next steps</h3>"
     "<ol><li>Call the landlord <b>before<br>Friday</b></li><li>Follow-up with <span "
     "data-hash=\"tg1\" data-colour=\"red\">Dana</span><ol><li>ask about the GP</li><li><span "
     "data-hash=\"tg2\" data-colour=\"purple\">boiler</span> again</li></ol></li></ol>"},
    {"interview",
     "<h1>Interview notes</h1>"
     "<p>Ref. <b>QV-2024-118</b>, 9 May 2024, interview room 2.<br>Present: <span "
     "data-hash=\"tg1\" data-colour=\"red\" id=\"tg1\" data-tag=\"Witness\">Marek "
     "Nowak</span> (witness), A. Singh (interpreter), <span id=\"ann_a1\" "
     "class=\"dm-annot\">J. Price</span> (officer).</p>"
     "<h2>Account</h2>"
     "<p><span data-hash=\"tg1\" data-colour=\"red\">Mr Nowak</span> left work at "
     "<b>17:40<br>by the side gate</b> and saw <span data-hash=\"tg3\" data-colour=\"blue\" "
     "id=\"tg3\" data-tag=\"Vehicle\">a grey van</span> on Mill Lane.</p>"
     "<blockquote>\"<span data-hash=\"tg1\" data-colour=\"red\">I</span> did not see the "
     "driver's face.\"</blockquote>"
     "<ul><li>Timeline<ul><li>17:40 leaves work</li><li>17:55 <span data-hash=\"tg3\" "
     "data-colour=\"blue\">van</span> seen again <span id=\"ann_a2\" class=\"dm-annot\">near "
     "the<br>school</span></li></ul></li><li>Photos: see <a "
     "href=\"https://evidence.example.org/item/77\">item 77</a></li></ul>"
     "<table><tbody><tr><td>Exhibit</td><td>Held by</td></tr><tr><td><b>JP/1</b> "
     "phone</td><td><span id=\"ann_a3\" class=\"dm-annot\">property store</span>, shelf <span "
     "data-hash=\"tg3\" data-colour=\"blue\">B</span></td></tr></tbody></table>"
     "<p><i>Read back and signed<br>at 18:30.</i></p>"},
    {"review",
     "<h2>Case review, 3 June 2024</h2>"
     "<p><b>Client:</b> <span data-hash=\"tg1\" data-colour=\"red\" id=\"tg1\" "
     "data-tag=\"Witness\">Aisha Khan</span><br><b>Reviewer:</b> <a "
     "href=\"mailto:t.morgan@example.org\">T. Morgan</a></p>"
     "<h3>Summary</h3>"
     "<p>Benefits claim <span id=\"ann_a1\" class=\"dm-annot\">reinstated on 28 May</span>. "
     "Rent arrears down to <b>312 pounds<br>(was 640)</b>.</p>"
     "<ol><li>Health<ul><li><span data-hash=\"tg2\" data-colour=\"green\" id=\"tg2\" "
     "data-tag=\"Follow-up\">GP appointment</span> 12 June</li><li>Medication "
     "<i>reviewed</i></li></ul></li><li>Money<ul><li><span data-hash=\"tg2\" "
     "data-colour=\"green\">Debt advice</span> booked</li><li><span data-hash=\"tg1\" "
     "data-colour=\"red\">Aisha</span> <span id=\"ann_a2\" class=\"dm-annot\">asked "
     "about</span> a hardship grant</li></ul></li></ol>"
     "<table class=\"dm-striped\"><thead><tr><th>Action</th><th>Owner</th><th>By</th></tr>"
     "</thead><tbody><tr><td><span data-hash=\"tg2\" data-colour=\"green\">Chase GP "
     "letter</span></td><td>TM</td><td><b>10 June</b></td></tr><tr><td>Grant form</td><td><span "
     "id=\"ann_a3\" class=\"dm-annot\">AK</span> with <a "
     "href=\"https://grants.example.org/\">help</a></td><td>30 June</td></tr></tbody></table>"
     "<p>Risk: <span data-hash=\"tg1\" data-colour=\"red\">client</span> reports <b><i>no "
     "contact<br>from her ex-partner</i></b> since April. <span id=\"ann_a4\" "
     "class=\"dm-annot\">Seen alone<br>at the office</span>.</p>"},
};

// A clipboard content for the paste gestures: plain text always, markup as well when Html is set.
struct TClip
{
    const char* Name;
    const char* Text;
    const char* Html; // nullptr: text only
};

// Plain text, simple and block markup, copies of marks whose ids every body already uses, and
// markup laid out as word processors and web pages put it on the clipboard.
const TClip Clips[] = {
    {"text", "pasted words", nullptr},
    {"two lines of text", "line one\nline two", nullptr},
    {"formatted markup", "bold and italic paste", "<b>bold</b> and <i>italic</i> paste"},
    {"two paragraphs", "first pasted\nsecond pasted", "<p>first pasted</p><p>second pasted</p>"},
    {"a copy of a tag", "copied tag text",
     "<span data-hash=\"tg1\" data-colour=\"red\" id=\"tg1\" data-tag=\"Witness\">copied tag"
     "</span> text"},
    {"a copy of an annotation", "copied note tail",
     "<span id=\"ann_a1\" class=\"dm-annot\">copied note</span> tail"},
    {"two copies of one tag", "one and two",
     "<span data-hash=\"tg1\" data-colour=\"red\" id=\"tg1\" data-tag=\"Witness\">one</span> and "
     "<span data-hash=\"tg1\" data-colour=\"red\" id=\"tg1\" data-tag=\"Witness\">two</span>"},
    {"a list", "pasted item", "<ul><li>pasted item</li></ul>"},
    {"a word processor's paragraphs and list", "Word bold line\nList item one",
     "<!--StartFragment--><p class=MsoNormal>Word <b>bold</b> line<o:p></o:p></p><p "
     "class=MsoListParagraph style=\"text-indent:-18.0pt;mso-list:l0 level1 lfo1\"><![if "
     "!supportLists]><span style=\"font-family:Symbol;mso-fareast-font-family:Symbol\"><span "
     "style=\"mso-list:Ignore\">\u00b7<span style=\"font:7.0pt &quot;Times New "
     "Roman&quot;\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; </span></span></span><![endif]>List "
     "item one<o:p></o:p></p><!--EndFragment-->"},
    {"a word processor's numbered list", "Steps:\nCall\nVisit",
     "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><body><!--StartFragment--><p "
     "class=MsoNormal><span style='mso-ansi-language:EN-GB;color:#c00000'>Steps:<o:p></o:p></span>"
     "</p><p class=MsoListParagraphCxSpFirst style='margin-left:36.0pt;text-indent:-18.0pt;"
     "mso-list:l1 level1 lfo2'><![if !supportLists]><span style='mso-list:Ignore'>1.<span "
     "style='font:7.0pt \"Times New Roman\"'>&nbsp;&nbsp;&nbsp; </span></span><![endif]><b>Call"
     "</b><o:p></o:p></p><p class=MsoListParagraphCxSpLast style='margin-left:36.0pt;"
     "text-indent:-18.0pt;mso-list:l1 level1 lfo2'><![if !supportLists]><span "
     "style='mso-list:Ignore'>2.<span style='font:7.0pt \"Times New Roman\"'>&nbsp;&nbsp;&nbsp; "
     "</span></span><![endif]>Visit<o:p></o:p></p><!--EndFragment--></body></html>"},
    {"a web page's heading, list and table", "Web title\nweb words\none\nc1 c2",
     "<meta charset=\"utf-8\"><div style=\"font-family: Georgia; color: rgb(20, 20, 20);\"><h2 "
     "style=\"font-size: 24px; margin: 0px;\">Web title</h2><span style=\"background-color: "
     "rgb(255, 255, 0);\">web words</span><ul style=\"padding-left: 20px;\"><li>one</li></ul>"
     "<table style=\"border-collapse: collapse;\"><tbody><tr><td style=\"border: 1px solid;\">c1"
     "</td><td>c2</td></tr></tbody></table></div>"},
};

// Words the typing gestures type; one holds a space.
const char* const Words[] = {"x", "ab", "new", "Q7", "zz top", "w"};
// Names and colours for added, renamed and recoloured tags.
const char* const TagNames[] = {"Alpha", "Beta", "Witness", "Gamma"};
const char* const TagColours[] = {"yellow", "red", "blue", "green", "purple"};
// Values set on the font size list.
const char* const Sizes[] = {"9pt", "12pt", "14pt", "24pt"};
// Swatch values the colour pickers are clicked at; a highlight may also be removed.
const char* const ForeColours[] = {"#cc0000", "#0044aa", "#000000"};
const char* const BackColours[] = {"#ffff00", "#00b050", "remove"};
// Values of the table menu's data-op items.
const char* const TableOps[] = {"rowAbove", "rowBelow", "colLeft", "colRight",
                                "stripe",   "delRow",   "delCol",  "delTable"};
// Caret placements that __props.caret understands; PlaceCaret picks one at random.
const char* const CaretKinds[] = {"any",       "blockStart", "blockEnd", "inMark",
                                  "nearBreak", "markStart",  "annotEnd"};
// Text as a plain-text clipboard holds it.
const char* const PlainTexts[] = {"pasted words", "seen on 4 April", "line one\nline two", "w"};
// The paragraph-style menu: each option's value and its label.
const char* const BlockStyles[][2] = {{"p", "Normal"},
                                      {"h1", "Heading 1"},
                                      {"h2", "Heading 2"},
                                      {"h3", "Heading 3"},
                                      {"blockquote", "Quote"}};

// What one gesture did, and what the checks after it may allow.
struct TOutcome
{
    TOutcome() = default;
    // A plain outcome: the description and the ids it may remove, with every check flag off.
    TOutcome(const QString& AText, const QStringList& AMayRemove = {})
        : Text(AText), MayRemove(AMayRemove)
    {}
    QString Text;
    QStringList MayRemove;  // annotation span ids the gesture itself may remove
    bool History = false;   // undo or redo: the result must be a state seen before
    bool Barrier = false;   // the editing history restarts here
    bool Unchanged = false; // the body must be as it was before the gesture
    bool KeepsText = false; // formatting or marking only: the text stays as it was
};

// A gesture after which the stored body must equal the one before it.
TOutcome Unchanged(const QString& AText)
{
    TOutcome out{AText};
    out.Unchanged = true;
    return out;
}

// A gesture after which the text without white space must be as before, while the markup may
// change.
TOutcome KeepsText(const QString& AText)
{
    TOutcome out{AText};
    out.KeepsText = true;
    return out;
}

QString Shown(const QString& AText)
{
    // Texts over 160 characters are cut to their first and last 77 with an ellipsis between, 155
    // characters in all.
    return AText.size() > 160 ? AText.left(77) + QStringLiteral("…") + AText.right(77) : AText;
}

// Where two bodies first differ, with some markup around it.
QString Difference(const QString& AWas, const QString& AIs)
{
    // The length of the common prefix; bodies that first differ at 200 are shown from 150 for 110
    // characters each.
    int i = 0;
    while (i < AWas.size() && i < AIs.size() && AWas[i] == AIs[i]) {
        ++i;
    }
    const int from = qMax(0, i - 50);
    return QStringLiteral("expected …%1… but got …%2…")
        .arg(AWas.mid(from, 110), AIs.mid(from, 110));
}

// One seeded run over one fixture. Every random choice is drawn from the seed, and which gesture
// comes next also depends on what the page answers along the way. So a seed repeats the same run
// only as long as the page behaves the same.
class TGestureRun
{
public:
    TGestureRun(TEditorPageFixture& AFixture, quint32 ASeed)
        : F(AFixture), FRng(ASeed), FMissedKeys(AFixture.MissedKeys())
    {
        FRun.Seed = ASeed;
    }

    TPropsRun Run(int ASteps);

private:
    using TGestureFn = TOutcome (TGestureRun::*)();
    // A gesture and its share of the draw: with weights summing to 69, one of weight 6 comes up
    // about 6 times in 69.
    struct TGesture
    {
        int Weight;
        TGestureFn Do;
    };

    TEditorPageFixture& F;
    // Every random draw of the run comes from this generator, seeded by the run's seed.
    QRandomGenerator FRng;
    // The result being built: seed, body name, gesture log, failures and the number of final undo
    // and redo presses.
    TPropsRun FRun;
    QSet<QString> FSeen;   // every body the user saw since the history's start
    QString FBaseline;     // the body the history starts from
    QString FClean;        // the body after the latest step
    QStringList FAnnots;   // the annotation spans after the latest step
    QString FLetters;      // the text after the latest step, white space left out
    QString FReported;     // the body the page last reported to the host
    bool FPending = false; // the page's latest word: it holds a change not reported yet
    bool FCopied = false;  // the clipboard holds the page's own copy
    // The step being checked: 0 for the state after loading, above the step count during the final
    // presses.
    int FStep = 0;
    int FMissedKeys = 0; // the fixture's count of keys the page never saw, as last checked

    // A fraction from 0 up to but not including 1.
    double R() { return FRng.generateDouble(); }
    // Both ends are included: Between(1, 6) draws 0 to 5 and adds 1.
    int Between(int ALo, int AHi) { return ALo + int(FRng.bounded(quint32(AHi - ALo + 1))); }
    template <typename T, size_t N> const T& Pick(const T (&AList)[N])
    {
        // Each entry is equally likely.
        return AList[FRng.bounded(quint32(N))];
    }
    // Six significant digits, so 0.123456789 goes into a script as 0.123457.
    static QString Num(double AValue) { return QString::number(AValue, 'g', 6); }

    QJsonValue JsJson(const QString& AScript)
    {
        // The script's result must be JSON text; wrapping it in brackets lets bare strings and
        // numbers parse too, and empty or broken text gives an undefined value.
        return QJsonDocument::fromJson(QStringLiteral("[%1]").arg(F.JsText(AScript)).toUtf8())
            .array()
            .at(0);
    }
    QStringList JsList(const QString& AScript)
    {
        QStringList out;
        for (const QJsonValue& v : JsJson(AScript).toArray()) {
            out << v.toString();
        }
        return out;
    }
    // The stored body, attributes in name order.
    QString Clean() { return F.JsText(QStringLiteral("__props.norm()")); }

    void Fail(const QString& AInvariant, const QString& ADetail)
    {
        // Only the first failure of each invariant is kept, so one broken rule does not fill the
        // report.
        for (const TPropsFailure& f : FRun.Failures) {
            if (f.Invariant == AInvariant) {
                return;
            }
        }
        // FClean is still the body from before the step when Check calls this, and that is the
        // body the report shows.
        FRun.Failures << TPropsFailure{AInvariant, FStep, ADetail, FClean};
    }

    // A key the user presses in the editor; the body it leaves is one the user saw.
    void Press(Qt::Key AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier)
    {
        // A key that changes the body goes through here, so the body it leaves is one undo may
        // give back.
        F.Key(AKey, AMods);
        FSeen.insert(Clean());
    }
    void TypeInEditor(const QString& AText)
    {
        // One character at a time, so every intermediate body counts as seen, whatever steps undo
        // takes through typed text.
        for (const QChar c : AText) {
            F.Type(QString(c));
            FSeen.insert(Clean());
        }
    }

    QString PlaceCaret()
    {
        const QString kind = QString::fromLatin1(Pick(CaretKinds));
        // The numbers are drawn into locals because the evaluation order of call arguments is
        // unspecified, and the draws must come in one order for a seed to repeat.
        const double r1 = R();
        const double r2 = R();
        F.FocusPage();
        return F.JsText(QStringLiteral("__props.caret('%1', %2, %3)").arg(kind, Num(r1), Num(r2)));
    }

    // A selection of random extent: from a caret, by the keys that extend a selection.
    QString Select(bool ANonEmpty = false)
    {
        // Selection keys go through F.Key, not Press: selecting leaves the body as it was.
        PlaceCaret();
        // Of twenty modes, 1 selects all, 6 extend right by characters, 3 left by characters, 5
        // right by words and 5 down by lines.
        const int mode = Between(0, 19);
        if (mode == 0) {
            F.Key(Qt::Key_A, Qt::ControlModifier);
        } else if (mode < 7) {
            const int n = Between(1, 6);
            for (int i = 0; i < n; ++i) {
                F.Key(Qt::Key_Right, Qt::ShiftModifier);
            }
        } else if (mode < 10) {
            const int n = Between(1, 6);
            for (int i = 0; i < n; ++i) {
                F.Key(Qt::Key_Left, Qt::ShiftModifier);
            }
        } else if (mode < 15) {
            const int n = Between(1, 3);
            for (int i = 0; i < n; ++i) {
                F.Key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
            }
        } else {
            const int n = Between(1, 2);
            for (int i = 0; i < n; ++i) {
                F.Key(Qt::Key_Down, Qt::ShiftModifier);
            }
        }
        // Two more Shift+Left presses make a collapsed selection non-empty.
        if (ANonEmpty && F.Js(QStringLiteral("getSelection().isCollapsed")).toBool()) {
            F.Key(Qt::Key_Left, Qt::ShiftModifier);
            F.Key(Qt::Key_Left, Qt::ShiftModifier);
        }
        // The page's own description of the selection, for the gesture log.
        return F.JsText(QStringLiteral("__props.describe()"));
    }
    QStringList Removable(int APresses = 0)
    {
        // The annotation ids that the next presses, as many as given, may remove; 0 asks about the
        // current selection.
        return JsList(QStringLiteral("__props.removable(%1)").arg(APresses));
    }

    bool WaitFocus(const QString& AId)
    {
        // Waits up to 1.5 s for the element with that id to hold the focus.
        return F.WaitJs(QStringLiteral("document.activeElement.id === '%1'").arg(AId), 1500);
    }

    // The pane's button for a dialog; empty when the dialog's field has the focus, else why not.
    QString OpenFromPane(const QString& AMessage, const QString& AField)
    {
        // Alerts are counted before the press, so only a notice caused by this press counts as a
        // refusal.
        const qsizetype alerts = F.Page()->FAlerts.size();
        F.PressPaneButton(AMessage);
        if (WaitFocus(AField)) {
            return QString();
        }
        if (F.Page()->FAlerts.size() > alerts) {
            return QStringLiteral("refused with a notice");
        }
        // Neither a focused field nor a notice is a failure of its own; the gesture then leaves
        // the body alone.
        Fail(QStringLiteral("a pane button opens its dialog or refuses with a notice"), AMessage);
        return QStringLiteral("no dialog");
    }

    // Puts the clip on the clipboard; gives its name.
    QString PutOnClipboard(const TClip& AClip)
    {
        // The clipboard takes ownership of the mime data.
        auto* mime = new QMimeData;
        mime->setText(QString::fromUtf8(AClip.Text));
        if (AClip.Html) {
            mime->setHtml(QString::fromUtf8(AClip.Html));
        }
        QGuiApplication::clipboard()->setMimeData(mime);
        // The clipboard no longer holds the page's own copy, so a later paste of it is not
        // offered.
        FCopied = false;
        return QString::fromLatin1(AClip.Name);
    }

    // The gestures.
    TOutcome Typing()
    {
        F.FocusPage();
        // A quarter of the time the word goes where the last gesture left the caret or selection.
        const QString where =
            R() < 0.25 ? F.JsText(QStringLiteral("__props.describe()")) : PlaceCaret();
        // What the last gesture left selected may be typed over.
        const QStringList gone = Removable();
        const QString word = QString::fromLatin1(Pick(Words));
        TypeInEditor(word);
        return {QStringLiteral("type \"%1\" at %2").arg(word, where), gone};
    }
    TOutcome TypingOver()
    {
        // A non-empty selection, so the word always replaces something.
        const QString sel = Select(true);
        const QStringList gone = Removable();
        const QString word = QString::fromLatin1(Pick(Words));
        TypeInEditor(word);
        return {QStringLiteral("type \"%1\" over %2").arg(word, sel), gone};
    }
    TOutcome Enter()
    {
        // Shift+Enter about a third of the time.
        const bool shift = R() < 0.35;
        const QString where = PlaceCaret();
        Press(Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
        return {QStringLiteral("%1 at %2").arg(shift ? "Shift+Enter" : "Enter", where)};
    }
    TOutcome DeleteKeys()
    {
        const bool back = R() < 0.5;
        const int n = Between(1, 3);
        const QString where = PlaceCaret();
        // A press next to a table selects it whole, and the next one deletes what it selected.
        QStringList gone;
        for (int i = 0; i < n; ++i) {
            // Before each press, what the remaining presses may remove: with three presses, first
            // Removable(3), then 2, then 1.
            gone << Removable(n - i);
            Press(back ? Qt::Key_Backspace : Qt::Key_Delete);
        }
        return {QStringLiteral("%1 x%2 at %3").arg(back ? "Backspace" : "Delete").arg(n).arg(where),
                gone};
    }
    TOutcome DeleteSelection()
    {
        const bool back = R() < 0.5;
        const QString sel = Select(true);
        // Asked after the selection exists, so the ids inside it may go.
        const QStringList gone = Removable();
        Press(back ? Qt::Key_Backspace : Qt::Key_Delete);
        return {QStringLiteral("%1 over %2").arg(back ? "Backspace" : "Delete", sel), gone};
    }
    TOutcome Cut()
    {
        const QString sel = Select(true);
        const QStringList gone = Removable();
        Press(Qt::Key_X, Qt::ControlModifier);
        // The cut text is the page's own copy from now on, which Paste may paste back.
        FCopied = true;
        return {QStringLiteral("Ctrl+X over %1").arg(sel), gone};
    }
    TOutcome Copy()
    {
        const QString sel = Select(true);
        // F.Key rather than Press, since a copy leaves the body as it was.
        F.Key(Qt::Key_C, Qt::ControlModifier);
        FCopied = true;
        return Unchanged(QStringLiteral("Ctrl+C over %1").arg(sel));
    }
    TOutcome Paste()
    {
        QString what = QStringLiteral("the page's own copy");
        // With the page's own copy on the clipboard, -2 and -1 keep it: 2 chances in 13 with the
        // eleven clips. Otherwise a clip always replaces the clipboard.
        const int choice = Between(FCopied ? -2 : 0, int(std::size(Clips)) - 1);
        if (choice >= 0) {
            what = PutOnClipboard(Clips[choice]);
        }
        // Half the pastes go at a caret, half over a non-empty selection.
        const QString where = R() < 0.5 ? PlaceCaret() : Select(true);
        const QStringList gone = Removable();
        Press(Qt::Key_V, Qt::ControlModifier);
        return {QStringLiteral("Ctrl+V of %1 at %2").arg(what, where), gone};
    }
    // A whole block moved: its text cut, the empty line it leaves deleted, and the cut text
    // pasted at the start of another block (or a mark's first character), maybe with Enter after.
    TOutcome MoveBlock()
    {
        // The helper selects one whole block chosen by the number and describes it; empty when
        // there is none to move, and the gesture becomes a plain cut.
        const QString sel = F.JsText(QStringLiteral("__props.selectBlock(%1)").arg(Num(R())));
        if (sel.isEmpty()) {
            return Cut();
        }
        QStringList gone = Removable();
        Press(Qt::Key_X, Qt::ControlModifier);
        FCopied = true;
        const bool back = R() < 0.5;
        // What the one press after the cut may remove, such as a table the line's deletion
        // selects.
        gone << Removable(1);
        Press(back ? Qt::Key_Backspace : Qt::Key_Delete);
        const QString kind = R() < 0.5 ? QStringLiteral("blockStart") : QStringLiteral("markStart");
        const double r1 = R();
        const double r2 = R();
        F.FocusPage();
        // Drawn and placed as in PlaceCaret, but only at a block's or a mark's start.
        const QString where =
            F.JsText(QStringLiteral("__props.caret('%1', %2, %3)").arg(kind, Num(r1), Num(r2)));
        Press(Qt::Key_V, Qt::ControlModifier);
        const bool enter = R() < 0.5;
        if (enter) {
            Press(Qt::Key_Return);
        }
        return {QStringLiteral("move by Ctrl+X over %1, %2, Ctrl+V at %3%4")
                    .arg(sel, back ? "Backspace" : "Delete", where, enter ? ", Enter" : ""),
                gone};
    }
    // Typing or a paste at a mark's first character or after an annotation's last.
    TOutcome AtMarkEdge()
    {
        // At a mark's first character 60% of the time, after an annotation's last character
        // otherwise.
        const QString kind = R() < 0.6 ? QStringLiteral("markStart") : QStringLiteral("annotEnd");
        const double r1 = R();
        const double r2 = R();
        F.FocusPage();
        const QString where =
            F.JsText(QStringLiteral("__props.caret('%1', %2, %3)").arg(kind, Num(r1), Num(r2)));
        if (R() < 0.5) {
            const QString word = QString::fromLatin1(Pick(Words));
            TypeInEditor(word);
            // No ids may be removed: typing at a mark's edge must leave every annotation span in
            // place.
            return {QStringLiteral("type \"%1\" at %2").arg(word, where)};
        }
        QString what = QStringLiteral("the page's own copy");
        // A new clip goes on the clipboard when the page's own copy is not there, or half the time
        // when it is; R() is drawn only in that second case.
        if (!FCopied || R() < 0.5) {
            what = PutOnClipboard(Clips[FRng.bounded(quint32(std::size(Clips)))]);
        }
        Press(Qt::Key_V, Qt::ControlModifier);
        return {QStringLiteral("Ctrl+V of %1 at %2").arg(what, where)};
    }
    // A copy made while the tags are shown (a later paste brings it in).
    TOutcome CopyShown()
    {
        // The host's "showAll" arrives as from the pane: the focus leaves the page, the message
        // goes in, and the page gets the focus back.
        F.FocusOutside();
        F.Send(Msg(QStringLiteral("showAll")));
        F.FocusPage();
        const QString sel = Select(true);
        F.Key(Qt::Key_C, Qt::ControlModifier);
        FCopied = true;
        // Showing the tags and copying must leave the stored body as it was.
        return Unchanged(QStringLiteral("tags shown, Ctrl+C over %1").arg(sel));
    }
    // A plain-text paste over a selection from one block into the next (or the one after),
    // either of which holds a mark.
    TOutcome PlainPasteAcross()
    {
        F.FocusPage();
        const double r1 = R();
        const double r2 = R();
        const double r3 = R();
        // The helper selects from one block into the next or the one after, with a mark in either;
        // empty when the body has no such pair, and the gesture becomes a normal paste.
        const QString sel = F.JsText(
            QStringLiteral("__props.selectAcross(%1, %2, %3)").arg(Num(r1), Num(r2), Num(r3)));
        if (sel.isEmpty()) {
            return Paste();
        }
        // Ctrl+Shift+V pastes any clipboard as plain text.
        const bool matchStyle = R() < 0.3;
        auto* mime = new QMimeData;
        QString what;
        // Only about half of the Ctrl+Shift+V pastes use a clip, which may carry markup; every
        // other paste here puts one plain text on the clipboard.
        if (matchStyle && R() < 0.5) {
            const TClip& clip = Clips[FRng.bounded(quint32(std::size(Clips)))];
            mime->setText(QString::fromUtf8(clip.Text));
            if (clip.Html) {
                mime->setHtml(QString::fromUtf8(clip.Html));
            }
            what = QString::fromLatin1(clip.Name);
        } else {
            const QString text = QString::fromLatin1(Pick(PlainTexts));
            mime->setText(text);
            what = QStringLiteral("plain text \"%1\"").arg(text);
        }
        QGuiApplication::clipboard()->setMimeData(mime);
        // A clipboard filled here is never the page's own copy.
        FCopied = false;
        const QStringList gone = Removable();
        // Ctrl+Shift+V when chosen, a plain Ctrl+V otherwise.
        Press(Qt::Key_V,
              matchStyle ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        return {QStringLiteral("%1 of %2 over %3")
                    .arg(matchStyle ? "Ctrl+Shift+V" : "Ctrl+V", what, sel),
                gone};
    }
    // A choice in the paragraph-style menu other than the one it shows (choosing that one again
    // changes nothing). Its list is not drawn offscreen: the choice is made as the menu reports
    // it, after the press on it has taken the focus.
    TOutcome ParagraphStyle()
    {
        // At a caret 65% of the time, otherwise over a non-empty selection.
        const QString where = R() < 0.65 ? PlaceCaret() : Select(true);
        // The value the menu shows for where the caret is; when it matches none of the five
        // options, all five are candidates.
        const QString shown = F.JsText(QStringLiteral("blockSelect.value"));
        QList<int> others;
        for (int i = 0; i < int(std::size(BlockStyles)); ++i) {
            if (QString::fromLatin1(BlockStyles[i][0]) != shown) {
                others << i;
            }
        }
        // others is never empty: the shown value can match at most one of five options.
        const int chosen = others.at(int(FRng.bounded(quint32(others.size()))));
        // The menu is focused first, as a real press on it would, then its value is set and a
        // change event is sent to it.
        F.Js(QStringLiteral("blockSelect.focus(); blockSelect.value = '%1'; "
                            "blockSelect.dispatchEvent(new Event('change')); true")
                 .arg(QString::fromLatin1(BlockStyles[chosen][0])));
        FSeen.insert(Clean());
        return KeepsText(QStringLiteral("paragraph style %1 at %2")
                             .arg(QString::fromLatin1(BlockStyles[chosen][1]), where));
    }
    TOutcome Bold()
    {
        const QString sel = Select(true);
        const bool key = R() < 0.5;
        // Ctrl+B half the time and the toolbar button otherwise; the button's click does not go
        // through Press, so its body is recorded here.
        if (key) {
            Press(Qt::Key_B, Qt::ControlModifier);
        } else {
            F.Click(QStringLiteral("#btn-bold"));
            FSeen.insert(Clean());
        }
        return KeepsText(QStringLiteral("%1 over %2").arg(key ? "Ctrl+B" : "the B button", sel));
    }
    TOutcome FontSize()
    {
        const QString sel = Select(true);
        const QString size = QString::fromLatin1(Pick(Sizes));
        // The size list's own popup is not drawn offscreen: its choice is made as it reports it.
        F.Js(QStringLiteral("sizeSelect.value = '%1'; sizeSelect.dispatchEvent(new "
                            "Event('change')); true")
                 .arg(size));
        FSeen.insert(Clean());
        return KeepsText(QStringLiteral("font size %1 over %2").arg(size, sel));
    }
    TOutcome Colour()
    {
        const QString sel = Select(true);
        const bool fore = R() < 0.5;
        const QString colour = QString::fromLatin1(fore ? Pick(ForeColours) : Pick(BackColours));
        // The picker opens with its toolbar button, then the swatch whose data-color is the value
        // is clicked; both are real clicks at element centres.
        F.Click(fore ? QStringLiteral("#btn-forecolor") : QStringLiteral("#btn-backcolor"));
        F.Click(QStringLiteral("#%1 .color-swatch[data-color='%2']")
                    .arg(fore ? "fc-picker" : "bc-picker", colour));
        FSeen.insert(Clean());
        return KeepsText(
            QStringLiteral("%1 colour %2 over %3").arg(fore ? "text" : "highlight", colour, sel));
    }
    TOutcome LinkInsert()
    {
        // At a caret 30% of the time; a label is typed half the time, and only then may annotation
        // ids under the selection go.
        const bool atCaret = R() < 0.3;
        const QString where = atCaret ? PlaceCaret() : Select(true);
        const bool text = R() < 0.5;
        const QStringList gone = text ? Removable() : QStringList();
        // A link made over selected text keeps that text (at a caret its address becomes the
        // text, and a selection may end up empty when there is no text to select).
        const bool keeps =
            !text && !atCaret && !F.Js(QStringLiteral("getSelection().isCollapsed")).toBool();
        // Ctrl+K must put the focus in the address field within 1.5 s.
        F.Key(Qt::Key_K, Qt::ControlModifier);
        if (!WaitFocus(QStringLiteral("inp-link-url"))) {
            Fail(QStringLiteral("Ctrl+K opens the link dialog"), where);
            return {QStringLiteral("Ctrl+K at %1: no link dialog").arg(where)};
        }
        // The address is typed and confirmed with Return, a label follows only when chosen, and a
        // second Return comes in either case.
        F.Type(QStringLiteral("example.org/p"));
        F.Key(Qt::Key_Return);
        if (text) {
            F.Type(QStringLiteral("Label"));
        }
        F.Key(Qt::Key_Return);
        FSeen.insert(Clean());
        TOutcome out{QStringLiteral("link to example.org/p%1 at %2")
                         .arg(text ? QStringLiteral(" with text \"Label\"") : QString(), where),
                     gone};
        out.KeepsText = keeps;
        return out;
    }
    TOutcome LinkEdit()
    {
        // The helper puts the caret in a link chosen by the number and describes it; empty when
        // the body has no link, and the gesture becomes a new link.
        const QString where = F.JsText(QStringLiteral("__props.caretInLink(%1)").arg(Num(R())));
        if (where.isEmpty()) {
            return LinkInsert();
        }
        // Removal 40% of the time; a new label is given in half of the rest, 30% in all.
        const bool remove = R() < 0.4;
        const bool text = !remove && R() < 0.5;
        F.FocusPage();
        F.Key(Qt::Key_K, Qt::ControlModifier);
        if (!WaitFocus(QStringLiteral("inp-link-url"))) {
            Fail(QStringLiteral("Ctrl+K opens the link dialog"), where);
            return {QStringLiteral("Ctrl+K at %1: no link dialog").arg(where)};
        }
        // The dialog must work on the very link the helper put the caret in.
        if (!F.Js(QStringLiteral("linkEditAnchor !== null && linkEditAnchor === __props.caretLink"))
                 .toBool()) {
            Fail(QStringLiteral("Ctrl+K in a link edits the link the caret stands in"), where);
        }
        // Annotation ids inside the link, which may go only when its text is replaced.
        const QStringList inLink = JsList(QStringLiteral("__props.linkRemovable()"));
        if (remove) {
            // Removing the link keeps its text, so the text must stay as it was.
            F.Click(QStringLiteral("#btn-link-remove"));
            FSeen.insert(Clean());
            return KeepsText(QStringLiteral("link removed at %1").arg(where));
        }
        // Ctrl+A in the field selects its old content, so the typing replaces it.
        F.Key(Qt::Key_A, Qt::ControlModifier);
        F.Type(QStringLiteral("https://new.example/"));
        F.Key(Qt::Key_Return);
        if (text) {
            F.Key(Qt::Key_A, Qt::ControlModifier);
            F.Type(QStringLiteral("New label"));
        }
        F.Key(Qt::Key_Return);
        FSeen.insert(Clean());
        TOutcome out{QStringLiteral("link at %1 edited to https://new.example/%2")
                         .arg(where, text ? QStringLiteral(" with text \"New label\"") : QString()),
                     text ? inLink : QStringList()};
        // The text stays only when no new label replaced it.
        out.KeepsText = !text;
        return out;
    }
    TOutcome TagAdd()
    {
        const QString sel = Select(true);
        // The name is drawn before the dialog opens, so a refusal does not change the draws that
        // follow.
        const QString name = QString::fromLatin1(Pick(TagNames));
        const QString refused =
            OpenFromPane(QStringLiteral("openTagModal"), QStringLiteral("inp-tagname"));
        if (!refused.isEmpty()) {
            // A refused or unopened dialog must leave the body as it was.
            return Unchanged(QStringLiteral("+ Tag over %1: %2").arg(sel, refused));
        }
        F.Type(name);
        // Return confirms the name; the tagged text must stay the same text.
        F.Key(Qt::Key_Return);
        FSeen.insert(Clean());
        return KeepsText(QStringLiteral("+ Tag \"%1\" over %2").arg(name, sel));
    }
    TOutcome TagFromPane()
    {
        // One entry per tag, an array whose first item is the tag's id; Display reads the second
        // as its colour.
        const QJsonArray tags = JsJson(QStringLiteral("__props.tags()")).toArray();
        if (tags.isEmpty()) {
            // With no tag to work on, a new one is made instead.
            return TagAdd();
        }
        const QJsonArray tag = tags.at(FRng.bounded(quint32(tags.size()))).toArray();
        const QString id = tag.at(0).toString();
        // 0 removes the tag, 1 renames it, 2 recolours it, each as a message from the pane.
        const int op = Between(0, 2);
        QJsonObject msg;
        QString text;
        if (op == 0) {
            msg = Msg(QStringLiteral("removeTag"), {{QStringLiteral("id"), id}});
            text = QStringLiteral("tag %1 removed from the pane").arg(id);
        } else if (op == 1) {
            const QString name = QString::fromLatin1(Pick(TagNames));
            msg = Msg(QStringLiteral("renameTag"),
                      {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
            text = QStringLiteral("tag %1 renamed to %2 in the pane").arg(id, name);
        } else {
            const QString colour = QString::fromLatin1(Pick(TagColours));
            msg = Msg(QStringLiteral("recolourTag"),
                      {{QStringLiteral("id"), id}, {QStringLiteral("colour"), colour}});
            text = QStringLiteral("tag %1 recoloured %2 in the pane").arg(id, colour);
        }
        F.FocusOutside();
        F.Send(msg);
        F.FocusPage();
        FSeen.insert(Clean());
        // Removing, renaming or recolouring a tag changes marks only, never the text.
        return KeepsText(text);
    }
    TOutcome AnnotationAdd()
    {
        const QString sel = Select(true);
        const QString refused =
            OpenFromPane(QStringLiteral("openAnnotModal"), QStringLiteral("inp-annot-body"));
        if (!refused.isEmpty()) {
            return Unchanged(QStringLiteral("+ Note over %1: %2").arg(sel, refused));
        }
        // Alerts are counted once the dialog is open, so only a notice caused by OK counts.
        const int alerts = int(F.Page()->FAlerts.size());
        F.Type(QStringLiteral("a note"));
        F.Click(QStringLiteral("#btn-annot-ok"));
        FSeen.insert(Clean());
        const bool noticed = F.Page()->FAlerts.size() > alerts;
        TOutcome out{
            QStringLiteral("+ Note over %1%2")
                .arg(sel, noticed ? QStringLiteral(": refused with a notice") : QString())};
        // A refused note must leave the whole body as it was; an accepted one, the text.
        out.Unchanged = noticed;
        out.KeepsText = true;
        return out;
    }
    TOutcome Table()
    {
        // A table is inserted when the body has no cell, or one time in ten; R() is drawn only
        // when cells exist.
        if (F.Js(QStringLiteral("__props.cellCount()")).toInt() == 0 || R() < 0.1) {
            const QString where = PlaceCaret();
            F.Click(QStringLiteral("#btn-table"));
            // The grid cell at row 1, column 1 gives the table the outcome calls 2x2.
            F.Click(QStringLiteral("#table-grid .grid-cell[data-row='1'][data-col='1']"));
            FSeen.insert(Clean());
            return {QStringLiteral("2x2 table inserted at %1").arg(where)};
        }
        const QString op = QString::fromLatin1(Pick(TableOps));
        // The helper picks a cell by the number and gives its centre's x and y and a description
        // of it.
        const QJsonArray at =
            JsJson(QStringLiteral("__props.cellCentre(%1)").arg(Num(R()))).toArray();
        // A real right press at the cell's centre, which must open the table menu within 1 s.
        F.ClickAt(QPoint(at.at(0).toInt(), at.at(1).toInt()), Qt::RightButton);
        const QString cell = at.at(2).toString();
        if (!F.WaitJs(QStringLiteral("tableMenu.classList.contains('open')"), 1000)) {
            Fail(QStringLiteral("a right press on a cell opens the table menu"), cell);
            return {QStringLiteral("right press on cell %1: no table menu").arg(cell)};
        }
        // The menu must act on the cell the helper chose, not on another.
        if (!F.Js(QStringLiteral("tableCtxCell !== null && tableCtxCell === __props.pressedCell"))
                 .toBool()) {
            Fail(QStringLiteral("the table menu acts on the cell pressed"), cell);
        }
        // Asked before the click, while the cells the operation removes are still there.
        const QStringList gone = JsList(QStringLiteral("__props.tableRemovable('%1')").arg(op));
        F.Click(QStringLiteral("#table-ctx-menu [data-op='%1']").arg(op));
        FSeen.insert(Clean());
        TOutcome out{QStringLiteral("table menu %1 on cell %2").arg(op, cell), gone};
        // Stripes and new rows (whose cells hold only a line break) add no text.
        out.KeepsText = op == QLatin1String("stripe") || op.startsWith(QLatin1String("row"));
        return out;
    }
    TOutcome ListButton()
    {
        const QString where = R() < 0.6 ? PlaceCaret() : Select(true);
        const bool bullets = R() < 0.6;
        F.Click(bullets ? QStringLiteral("#btn-ul") : QStringLiteral("#btn-ol"));
        FSeen.insert(Clean());
        return KeepsText(
            QStringLiteral("%1 list button at %2").arg(bullets ? "bullet" : "numbered", where));
    }
    TOutcome Display()
    {
        const QJsonArray tags = JsJson(QStringLiteral("__props.tags()")).toArray();
        // Only the show and hide of all tags when there is none; with tags, five choices.
        const int op = Between(0, tags.isEmpty() ? 1 : 4);
        QJsonObject msg;
        if (op == 0) {
            msg = Msg(QStringLiteral("showAll"));
        } else if (op == 1) {
            msg = Msg(QStringLiteral("hideAll"));
        } else {
            const QJsonArray tag = tags.at(FRng.bounded(quint32(tags.size()))).toArray();
            // 2 fades one tag, 3 shows it and 4 hides it, each naming the tag's id and colour.
            const char* type = op == 2 ? "fadeTag" : op == 3 ? "showTag" : "hideTag";
            msg =
                Msg(QString::fromLatin1(type), {{QStringLiteral("id"), tag.at(0).toString()},
                                                {QStringLiteral("colour"), tag.at(1).toString()}});
        }
        F.FocusOutside();
        F.Send(msg);
        F.FocusPage();
        // Display messages must leave the stored body as it was; the log names the type and the
        // tag's id, empty for all tags.
        return Unchanged(QStringLiteral("pane: %1 %2")
                             .arg(msg.value(QStringLiteral("type")).toString(),
                                  msg.value(QStringLiteral("id")).toString()));
    }
    TOutcome Source()
    {
        F.Click(QStringLiteral("#btn-source"));
        // The source view must take the focus after the button's click.
        if (!WaitFocus(QStringLiteral("source-view"))) {
            Fail(QStringLiteral("the source view opens"), QString());
            return {QStringLiteral("source view: did not open")};
        }
        const bool apply = R() < 0.5;
        // A new paragraph is typed at the very end of the source text.
        F.Key(Qt::Key_End, Qt::ControlModifier);
        F.Key(Qt::Key_Return);
        F.Type(QStringLiteral("<p>added in source</p>"));
        if (!apply) {
            // Escape must throw the typed paragraph away, leaving the body as it was.
            F.Key(Qt::Key_Escape);
            return Unchanged(QStringLiteral("source view: a paragraph typed, then Escape"));
        }
        F.Key(Qt::Key_Return, Qt::ControlModifier);
        TOutcome out{QStringLiteral("source view: a paragraph typed, then Ctrl+Enter")};
        // Ctrl+Enter applies the source; the edit history restarts there, so Check clears the
        // bodies seen and the baseline becomes the result.
        out.Barrier = true;
        return out;
    }
    TOutcome History(bool AUndo)
    {
        // One to four presses; Ctrl+Shift+Z stands in for Ctrl+Y in half the redo gestures, R()
        // being drawn only for redo.
        const int n = Between(1, 4);
        const bool shift = !AUndo && R() < 0.5;
        F.FocusPage();
        // The editor itself takes the focus, so the keys reach it and not a toolbar control.
        F.Js(QStringLiteral("editor.focus(); true"));
        for (int i = 0; i < n; ++i) {
            if (AUndo) {
                F.Key(Qt::Key_Z, Qt::ControlModifier);
            } else if (shift) {
                F.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            } else {
                F.Key(Qt::Key_Y, Qt::ControlModifier);
            }
            // Every press must give a body seen since the history started.
            CheckSeen(Clean());
        }
        TOutcome out{QStringLiteral("%1 x%2")
                         .arg(AUndo   ? "Ctrl+Z"
                              : shift ? "Ctrl+Shift+Z"
                                      : "Ctrl+Y")
                         .arg(n)};
        // History outcomes skip the annotation check, and their bodies are not added as seen.
        out.History = true;
        return out;
    }
    TOutcome Undo() { return History(true); }
    TOutcome Redo() { return History(false); }

    void CheckSeen(const QString& AClean)
    {
        // The detail compares the body with FClean, the body before the gesture.
        if (!FSeen.contains(AClean)) {
            Fail(QStringLiteral("undo and redo give back only bodies the user saw"),
                 QStringLiteral("the body after the key: %1; %2")
                     .arg(Shown(AClean), Difference(FClean, AClean)));
        }
    }

    // A dialog, picker or source view a gesture left open is closed before the next.
    void Settle()
    {
        // The id of the open dialog's overlay, "source" when the source view is open, or empty.
        const QString open = F.JsText(
            QStringLiteral("(function(){ const o = document.querySelector('.modal-overlay.open');"
                           " return o ? o.id : (sourceMode ? 'source' : ''); })()"));
        if (open == QStringLiteral("source")) {
            // false leaves the body as it was when the view opened.
            F.Js(QStringLiteral("exitSourceView(false); true"));
        } else if (!open.isEmpty()) {
            // A real click on the dialog's button that is neither primary nor danger, the one that
            // dismisses it.
            F.Click(
                QStringLiteral("#%1 .modal-buttons button:not(.primary):not(.danger)").arg(open));
        }
        // Colour pickers are closed by the page's own function whether or not one is open.
        F.Js(QStringLiteral("closeColorPickers(); true"));
        QTest::qWait(20);
    }

    // The invariants after a step; AOutcome says what the step may have removed.
    void Check(const TOutcome& AOutcome)
    {
        // Any key missed during the step fails the run once, and the count is updated so the same
        // miss is not counted again.
        if (F.MissedKeys() != FMissedKeys) {
            FMissedKeys = F.MissedKeys();
            Fail(QStringLiteral("every key reaches the page"),
                 QStringLiteral("a key the step pressed never reached the page"));
        }
        // The page's check gives its failed invariants as pairs of name and detail, the stored
        // body and the annotation ids.
        const QJsonObject state = JsJson(QStringLiteral("__props.check()")).toObject();
        for (const QJsonValue& v : state.value(QStringLiteral("v")).toArray()) {
            Fail(v.toArray().at(0).toString(), v.toArray().at(1).toString());
        }
        const QString clean = state.value(QStringLiteral("clean")).toString();
        QStringList annots;
        for (const QJsonValue& v : state.value(QStringLiteral("annots")).toArray()) {
            annots << v.toString();
        }
        if (!AOutcome.History) {
            for (const QString& id : std::as_const(FAnnots)) {
                // An annotation id that is gone fails unless the gesture named it as one it may
                // remove.
                if (!annots.contains(id) && !AOutcome.MayRemove.contains(id)) {
                    Fail(QStringLiteral("each annotation span stays unless the gesture removed "
                                        "its text"),
                         QStringLiteral("%1 is gone; %2").arg(id, Difference(FClean, clean)));
                }
            }
            // The body after any gesture that is not undo or redo becomes one undo may return to.
            FSeen.insert(clean);
        }
        if (AOutcome.Barrier) {
            FSeen.clear();
            FSeen.insert(clean);
            FBaseline = clean;
        }
        // The body and annotation list are updated only after the checks, which compare with the
        // previous step and report its body.
        CheckKept(AOutcome, clean);
        CheckReported(clean);
        FAnnots = annots;
        FClean = clean;
    }

    // A gesture that only formats or marks keeps the text; one that copies, changes what is
    // shown or is cancelled keeps the whole body.
    void CheckKept(const TOutcome& AOutcome, const QString& AClean)
    {
        // The text without white space, compared with the previous step's when the gesture keeps
        // the text.
        const QString letters = F.JsText(QStringLiteral("__props.letters()"));
        if (AOutcome.Unchanged && AClean != FClean) {
            Fail(QStringLiteral("a copy, a display change or a cancelled dialog changes nothing"),
                 Difference(FClean, AClean));
        }
        if (AOutcome.KeepsText && letters != FLetters) {
            Fail(QStringLiteral("formatting and marking keep the text"),
                 QStringLiteral("the text, white space left out: %1")
                     .arg(Difference(FLetters, letters)));
        }
        // Updated after every step, so the next comparison is with this one.
        FLetters = letters;
    }

    // The host holds the body shown once the page says it holds no change it has not reported,
    // and after every fourth step asks for what it has not: a save or a close then keeps it.
    void CheckReported(const QString& AClean)
    {
        // Every fourth step flushes, step 0 of the loaded body among them; the step number is the
        // token.
        const bool flush = FStep % 4 == 0;
        if (flush) {
            F.Send(Msg(QStringLiteral("flush"), {{QStringLiteral("token"), FStep}}));
        }
        // What the page reported since the last drain; a member that is missing keeps the previous
        // value.
        const QJsonObject posted = JsJson(QStringLiteral("__props.drainReports()")).toObject();
        const QJsonValue reported = posted.value(QStringLiteral("reported"));
        if (reported.isString()) {
            FReported = reported.toString();
        }
        const QJsonValue pending = posted.value(QStringLiteral("pending"));
        if (pending.isBool()) {
            FPending = pending.toBool();
        }
        // The host's body is checked after a flush, or when the page's latest word is that nothing
        // is pending.
        if ((flush || !FPending) && FReported != AClean) {
            Fail(flush ? QStringLiteral("a flush gives the host the body shown")
                       : QStringLiteral("a page that says it reported everything reported the "
                                        "body shown"),
                 Difference(FReported, AClean));
        }
    }

    // Presses the key until the body stops changing; the body it ends at.
    QString PressUntilStable(Qt::Key AKey, int ACap)
    {
        // The loop stops after three presses in a row that change nothing, or after ACap presses.
        QString last = Clean();
        int same = 0;
        for (int i = 0; i < ACap && same < 3; ++i) {
            // Each press is a step of its own, so a failure points at it and every fourth one
            // flushes.
            ++FStep;
            F.Key(AKey, Qt::ControlModifier);
            // Every press is counted here, redo presses too.
            ++FRun.Undos;
            const QString now = Clean();
            TOutcome out;
            out.History = true;
            CheckSeen(now);
            Check(out);
            // Any change starts the count of unchanged presses again.
            same = now == last ? same + 1 : 0;
            last = now;
        }
        return last;
    }
};

TPropsRun TGestureRun::Run(int ASteps)
{
    // Seed 7 gives index 1 of the six bodies.
    const TBody& body = Bodies[FRun.Seed % std::size(Bodies)];
    FRun.Body = QString::fromLatin1(body.Name);
    if (!F.LoadPage() || !F.LoadBody(QString::fromUtf8(body.Html))) {
        // A failed load ends the run at step 0, with the body's markup in place of a body before.
        FRun.Failures << TPropsFailure{QStringLiteral("the page loads the body"), 0, QString(),
                                       QString::fromUtf8(body.Html)};
        return FRun;
    }
    // The helper script is evaluated in the page, with true as the result, and is then checked to
    // have made window.__props.
    F.Js(QString::fromLatin1(PagePropsScript) + QStringLiteral("; true"));
    if (F.JsText(QStringLiteral("typeof window.__props")) != QStringLiteral("object")) {
        FRun.Failures << TPropsFailure{QStringLiteral("the gestures' helpers install"), 0,
                                       QString(), QString()};
        return FRun;
    }
    F.FocusPage();
    FClean = Clean();
    FBaseline = FClean;
    FSeen.insert(FClean);
    FAnnots = JsList(QStringLiteral("__props.annotIds()"));
    FLetters = F.JsText(QStringLiteral("__props.letters()"));
    // The host holds the body it loaded.
    FReported = FClean;
    // Step 0 checks the loaded body itself and sends the first flush.
    Check(TOutcome{});

    const TGesture gestures[] = {
        {6, &TGestureRun::Typing},
        {2, &TGestureRun::TypingOver},
        {5, &TGestureRun::Enter},
        {6, &TGestureRun::DeleteKeys},
        {3, &TGestureRun::DeleteSelection},
        {2, &TGestureRun::Cut},
        {2, &TGestureRun::Copy},
        {4, &TGestureRun::Paste},
        {3, &TGestureRun::PlainPasteAcross},
        {2, &TGestureRun::MoveBlock},
        {2, &TGestureRun::AtMarkEdge},
        {1, &TGestureRun::CopyShown},
        {2, &TGestureRun::Bold},
        {2, &TGestureRun::FontSize},
        {2, &TGestureRun::Colour},
        {2, &TGestureRun::LinkInsert},
        {2, &TGestureRun::LinkEdit},
        {2, &TGestureRun::TagAdd},
        {2, &TGestureRun::TagFromPane},
        {2, &TGestureRun::AnnotationAdd},
        {2, &TGestureRun::Table},
        {2, &TGestureRun::ListButton},
        {3, &TGestureRun::ParagraphStyle},
        {2, &TGestureRun::Display},
        {1, &TGestureRun::Source},
        {3, &TGestureRun::Undo},
        {2, &TGestureRun::Redo},
    };
    int total = 0;
    for (const TGesture& g : gestures) {
        total += g.Weight;
    }
    // The roll falls in [0, 69); each gesture's weight is subtracted until the roll is under one.
    // A roll of 7 passes Typing, weight 6, leaving 1, which is under TypingOver's 2.
    for (FStep = 1; FStep <= ASteps; ++FStep) {
        int roll = int(FRng.bounded(quint32(total)));
        const TGesture* chosen = &gestures[0];
        for (const TGesture& g : gestures) {
            if (roll < g.Weight) {
                chosen = &g;
                break;
            }
            roll -= g.Weight;
        }
        // Each gesture is logged, whatever dialog it left open is closed, and the step is checked.
        const TOutcome out = (this->*(chosen->Do))();
        FRun.Gestures << QStringLiteral("%1. %2").arg(FStep).arg(out.Text);
        Settle();
        Check(out);
    }

    // Every step undone gives the body the history starts from; every step redone, the body
    // from before the undo run.
    FStep = ASteps;
    F.FocusPage();
    F.Js(QStringLiteral("editor.focus(); true"));
    // Each press run gets at most three presses per step plus ten.
    const int cap = 3 * ASteps + 10;
    // Steps the run ended by undoing are still there to redo, and a redo run goes on to the
    // latest of them: that body is the one every step redone gives back.
    const QString beforeUndo = PressUntilStable(Qt::Key_Y, cap);
    FRun.Gestures << QStringLiteral("then Ctrl+Y until nothing changes");
    const QString undone = PressUntilStable(Qt::Key_Z, cap);
    FRun.Gestures << QStringLiteral("then Ctrl+Z until nothing changes");
    // The whole undo run must come back to the loaded body, or to the body the source view last
    // applied.
    if (undone != FBaseline) {
        Fail(QStringLiteral("undoing every step gives back the loaded body"),
             Difference(FBaseline, undone));
    }
    const QString redone = PressUntilStable(Qt::Key_Y, cap);
    FRun.Gestures << QStringLiteral("then Ctrl+Y until nothing changes");
    if (redone != beforeUndo) {
        Fail(QStringLiteral("redoing every step gives back the body before the undo run"),
             Difference(beforeUndo, redone));
    }
    return FRun;
}

} // namespace

// A header with the seed and body name, each failure with its step, detail and the body before it,
// and then the gestures in order.
QString TPropsRun::Report() const
{
    QString out = QStringLiteral("seed %1 (body \"%2\"):\n").arg(Seed).arg(Body);
    for (const TPropsFailure& f : Failures) {
        out += QStringLiteral("  FAILED after step %1: %2\n    %3\n    the body before it: %4\n")
                   .arg(f.Step)
                   .arg(f.Invariant, f.Detail, f.Before);
    }
    out += QStringLiteral("  gestures:\n");
    for (const QString& g : Gestures) {
        out += QStringLiteral("    ") + g + QLatin1Char('\n');
    }
    return out;
}

TPropsRun RunPageGestures(TEditorPageFixture& AFixture, quint32 ASeed, int ASteps)
{
    // Each call makes a new run, so runs share only the fixture.
    return TGestureRun(AFixture, ASeed).Run(ASteps);
}

QList<quint32> SeedsFromEnvironment(const char* AName, const QList<quint32>& ADefault)
{
    // Seeds are listed with commas, each a number or a range: "3,7-9" gives 3, 7, 8 and 9; an
    // empty or unset variable gives the default.
    const QString text = qEnvironmentVariable(AName).trimmed();
    if (text.isEmpty()) {
        return ADefault;
    }
    QList<quint32> seeds;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList range = part.trimmed().split(QLatin1Char('-'));
        // Text that is not a number reads as 0; a range whose end is below its start, such as
        // "5-", gives no seed.
        const quint32 first = range.value(0).toUInt();
        const quint32 last = range.size() > 1 ? range.value(1).toUInt() : first;
        for (quint32 s = first; s <= last; ++s) {
            seeds << s;
        }
    }
    return seeds;
}
