// Loading a 1 MB note body into the editor page ("load" to "loadAck") and producing its
// "contentChanged" report (cleaning included), in Qt WebEngine: targets 100 ms each. Typing in
// that note, from a key's event to the frame that shows its character: target 50 ms.
// The paragraph-style menu over every line of the 1 MB note and of a note of one paragraph of
// 10,000 lines, and the latter's undo and redo: target 5 s each.
// Keys that come faster than the page takes them in (a key held down, repeating every 33 ms;
// keys typed every 25 ms): how far behind the keys the editor falls, from a key to its
// character in the editor (target: below 1 s, so that a report carries what was typed up to
// 1 s before it), and how long after the last key the editor holds all of them.
// The same page without its script, the body set straight into its editor, gives what the
// engine alone costs: the floor under the page's own figures (and, for the fast keys, what the
// page would do without its handling of late keys).
#include "editorresource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The host's messaging object: records when each message arrived and when each post left.
const char* const HostStandIn = R"JS(
(function () {
  const rec = { posts: [], listeners: [], deliveredAt: 0 };
  Object.defineProperty(window, '__host', { value: rec });
  rec.deliver = function (text) {
    rec.deliveredAt = performance.now();
    for (const fn of rec.listeners) fn({ data: text });
  };
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage: function (obj) {
      const json = JSON.stringify(obj);
      rec.posts.push({ t: performance.now(), type: obj.type, size: json.length });
    },
    addEventListener: function (type, fn) { if (type === 'message') rec.listeners.push(fn); },
  };
})();
)JS";

class TOffline : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo& AInfo) override
    {
        if (AInfo.requestUrl().scheme() != QLatin1String("data")) {
            AInfo.block(true);
        }
    }
};

// About 1 MB of the markup notes hold: paragraphs with formatting, embedded tags, annotations,
// lists and tables.
QString MakeBody(int ABytes)
{
    QString body;
    for (int i = 0; body.size() < ABytes; ++i) {
        body +=
            QStringLiteral(
                "<h2>Section %1</h2><p>The witness stated that the <b>meeting</b> took place on "
                "<i>Tuesday</i>, and <span data-hash=\"t%1\" data-colour=\"blue\" id=\"t%1\" "
                "data-tag=\"tag %1\">the contract was signed</span> in the presence of two "
                "<span id=\"ann_%1\" class=\"dm-annot\">independent observers</span>.</p>"
                "<ul><li>First point about item %1</li><li>Second point with "
                "<a href=\"https://example.org/%1\">a link</a></li></ul>"
                "<table class=\"dm-striped\"><thead><tr><th>Column 1</th><th>Column 2</th></tr>"
                "</thead><tbody><tr><td>cell</td><td>cell %1</td></tr></tbody></table>"
                "<p>Further notes: <span data-hash=\"t%1\" data-colour=\"blue\">second passage"
                "</span> and plain text that makes the paragraph longer, as notes usually are.</p>")
                .arg(i);
    }
    return body;
}

void Report(const char* AName, std::vector<double> ATimes, double ATarget)
{
    std::sort(ATimes.begin(), ATimes.end());
    const double median = ATimes[ATimes.size() / 2];
    std::printf("%-44s median %7.1f ms  max %7.1f ms  (target < %.0f ms: %s)\n", AName, median,
                ATimes.back(), ATarget, median < ATarget ? "met" : "MISSED");
}

// Puts the caret in the middle of the note and records, for each key, the time from its event
// to the end of the frame after its input: a task queued from that frame's animation callback
// runs once the frame's style, layout and paint are done.
const char* const TypingProbe = R"JS(
(function () {
  const ps = editor.querySelectorAll('p');
  const p = ps[Math.floor(ps.length / 2)];
  p.scrollIntoView({ block: 'center' });
  editor.focus();
  getSelection().collapse(p.firstChild, 5);
  const start = p.textContent.length;
  const rec = { times: [], parts: [], t0: 0, down: 0, typed: () => p.textContent.length - start };
  window.__typing = rec;
  window.addEventListener('keydown', (e) => {
    rec.t0 = e.timeStamp;
    rec.down = performance.now();
  }, true);
  window.addEventListener('input', () => {
    const t0 = rec.t0;
    const down = rec.down;
    const input = performance.now();
    requestAnimationFrame(() => {
      const frame = performance.now();
      const ch = new MessageChannel();
      ch.port1.onmessage = () => {
        const end = performance.now();
        rec.times.push(end - t0);
        rec.parts.push([down - t0, input - down, frame - input, end - frame].map(Math.round));
      };
      ch.port2.postMessage(0);
    });
  }, true);
})();
true
)JS";

// For keys sent faster than the page handles them: the time each key was pressed, and for
// each input the delay from the oldest key it brought into the editor.
const char* const FastKeysProbe = R"JS(
(function () {
  const rec = __typing;
  rec.stamps = [];
  rec.delays = [];
  rec.shown = 0;
  window.addEventListener('keydown', (e) => { rec.stamps.push(e.timeStamp); }, true);
  window.addEventListener('input', () => {
    const now = rec.typed();
    if (now > rec.shown && rec.shown < rec.stamps.length) {
      rec.delays.push(performance.now() - rec.stamps[rec.shown]);
    }
    rec.shown = now;
  }, true);
})();
true
)JS";

using TRunJs = std::function<QVariant(const QString&)>;

// Waits until the script's condition holds, giving up the run after 30 s.
void WaitFor(const TRunJs& AJs, const QString& ACondition)
{
    QElapsedTimer t;
    t.start();
    while (!AJs(ACondition).toBool()) {
        if (t.elapsed() > 30000) {
            std::fprintf(stderr, "timed out waiting for %s\n", qPrintable(ACondition));
            std::exit(1);
        }
    }
}

// Types 40 keys into the middle of the note the page shows and returns, for each key after the
// first five (they warm the page up), the time from its event to the frame that shows it.
std::vector<double> TypeKeys(QWebEngineView& AView, const TRunJs& AJs, const char* AName)
{
    AJs(QString::fromLatin1(TypingProbe));
    AView.setFocus();
    QWidget* input = AView.focusProxy() ? AView.focusProxy() : &AView;
    for (int i = 0; i < 40; ++i) {
        const int before = AJs(QStringLiteral("__typing.times.length")).toInt();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(input, &press);
        QCoreApplication::sendEvent(input, &release);
        WaitFor(AJs, QStringLiteral("__typing.times.length > %1").arg(before));
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 30) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    const QVariantList times = AJs(QStringLiteral("__typing.times")).toList();
    std::vector<double> keys;
    for (int i = 5; i < times.size(); ++i) {
        keys.push_back(times[i].toDouble());
    }
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        // Per key: event to its handler, handler to input, input to the frame, the frame.
        std::printf("  keys, %s (ms): %s\n", AName,
                    qPrintable(AJs(QStringLiteral("JSON.stringify(__typing.parts)")).toString()));
    }
    if (AJs(QStringLiteral("__typing.typed()")).toInt() != 40) {
        std::fprintf(stderr, "the keys did not all reach the editor (%s)\n", AName);
        std::exit(1);
    }
    return keys;
}

struct TFastKeys
{
    int Keys = 0;
    int Typed = 0;
    double LongestDelay = 0; // ms from a key to its character in the editor
    double CatchUp = 0;      // ms from the last key until the editor held them all
};

// Sends a key every AIntervalMs for ADurationMs into the middle of the note (as one key held
// down when ARepeat), without waiting for the page.
TFastKeys SendFastKeys(QWebEngineView& AView, const TRunJs& AJs, bool ARepeat, int AIntervalMs,
                       int ADurationMs)
{
    AJs(QString::fromLatin1(TypingProbe));
    AJs(QString::fromLatin1(FastKeysProbe));
    AView.setFocus();
    QWidget* input = AView.focusProxy() ? AView.focusProxy() : &AView;
    TFastKeys r;
    QElapsedTimer clock;
    clock.start();
    for (; clock.elapsed() < ADurationMs; ++r.Keys) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"),
                        ARepeat && r.Keys > 0);
        QCoreApplication::sendEvent(input, &press);
        if (!ARepeat) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCoreApplication::sendEvent(input, &release);
        }
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < AIntervalMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    if (ARepeat) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(input, &release);
    }
    QElapsedTimer after;
    after.start();
    WaitFor(AJs, QStringLiteral("__typing.typed() >= %1").arg(r.Keys));
    r.CatchUp = static_cast<double>(after.elapsed());
    r.Typed = AJs(QStringLiteral("__typing.typed()")).toInt();
    for (const QVariant& d : AJs(QStringLiteral("__typing.delays")).toList()) {
        r.LongestDelay = std::max(r.LongestDelay, d.toDouble());
    }
    return r;
}

void ReportFastKeys(const char* AName, const TFastKeys& AResult, bool AFloor)
{
    std::printf("%-44s %d keys, %d typed; key to editor at most %7.1f ms; all in %7.1f ms after "
                "the last%s\n",
                AName, AResult.Keys, AResult.Typed, AResult.LongestDelay, AResult.CatchUp,
                AFloor ? " (engine alone)"
                       : (AResult.LongestDelay < 1000 ? " (target < 1000 ms: met)"
                                                      : " (target < 1000 ms: MISSED)"));
}

// Reports the figures without a target: what the engine alone costs.
void ReportFloor(const char* AName, std::vector<double> ATimes)
{
    std::sort(ATimes.begin(), ATimes.end());
    std::printf("%-44s median %7.1f ms  max %7.1f ms  (engine alone)\n", AName,
                ATimes[ATimes.size() / 2], ATimes.back());
}

// Runs a page's scripts to completion, spinning the event loop meanwhile.
TRunJs ScriptRunner(QWebEnginePage* APage)
{
    return [APage](const QString& AScript) {
        QVariant result;
        bool done = false;
        APage->runJavaScript(AScript, [&](const QVariant& AValue) {
            result = AValue;
            done = true;
        });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return result;
    };
}

// The editor page without its script: the same document and style sheet, nothing of the
// page's own running.
QString BarePage()
{
    QString html = EditorHtml();
    static const QRegularExpression script(QStringLiteral("<script>.*</script>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    html.remove(script);
    return html;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TOffline offline;
    QWebEngineProfile profile;
    profile.setUrlRequestInterceptor(&offline);
    QWebEngineView view;
    auto* page = new QWebEnginePage(&profile, &view);
    QWebEngineScript stub;
    stub.setInjectionPoint(QWebEngineScript::DocumentCreation);
    stub.setWorldId(QWebEngineScript::MainWorld);
    stub.setSourceCode(QString::fromLatin1(HostStandIn));
    page->scripts().insert(stub);
    view.setPage(page);
    view.resize(1000, 700);
    view.show();

    const TRunJs js = ScriptRunner(page);
    auto waitFor = [&](const QString& ACondition) { WaitFor(js, ACondition); };

    QElapsedTimer startup;
    startup.start();
    page->setHtml(EditorHtml());
    waitFor(QStringLiteral(
        "typeof __host !== 'undefined' && __host.posts.some(p => p.type === 'ready')"));
    std::printf("page start to \"ready\" (no network)           %7lld ms\n",
                static_cast<long long>(startup.elapsed()));

    const QString body = MakeBody(1 << 20);
    std::printf("note body: %lld characters\n", static_cast<long long>(body.size()));
    // The host's text for "load", handed to the page as a string, as the runtime does.
    const QString load =
        QStringLiteral("{\"type\":\"load\",\"html\":%1}")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1));
    js(QStringLiteral("window.__load = %1; true")
           .arg(QString::fromUtf8(QJsonDocument(QJsonArray{load}).toJson(QJsonDocument::Compact))
                    .mid(1)
                    .chopped(1)));

    std::vector<double> loads;
    std::vector<double> changes;
    for (int i = 0; i < 7; ++i) {
        js(QStringLiteral("__host.posts.length = 0; __host.deliver(window.__load); true"));
        waitFor(QStringLiteral("__host.posts.some(p => p.type === 'loadAck')"));
        loads.push_back(
            js(QStringLiteral(
                   "__host.posts.find(p => p.type === 'loadAck').t - __host.deliveredAt"))
                .toDouble());
        // Let layout of the new body settle, then report it as a change does.
        js(QStringLiteral("document.body.offsetHeight; true"));
        changes.push_back(
            js(QStringLiteral("(function(){ __host.posts.length = 0; const t0 = performance.now();"
                              " notifyChanged(); return __host.posts[0].t - t0; })()"))
                .toDouble());
    }
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        for (size_t i = 0; i < loads.size(); ++i) {
            std::printf("  run %zu: load %.1f ms, report %.1f ms\n", i, loads[i], changes[i]);
        }
    }
    const QString sizes = js(QStringLiteral("String(getCleanHTML().length)")).toString();
    std::printf("cleaned body: %s characters\n", qPrintable(sizes));
    Report("\"load\" to \"loadAck\" (1 MB)", loads, 100);
    Report("\"contentChanged\" with cleaned body (1 MB)", changes, 100);

    // Typing in the middle of the 1 MB note: from each key's event to the end of the frame that
    // shows its character.
    js(QStringLiteral("__host.deliver(window.__load); true"));
    waitFor(QStringLiteral("__host.posts.some(p => p.type === 'loadAck')"));
    const std::vector<double> keys = TypeKeys(view, js, "page");
    Report("key to painted, typing in the 1 MB note", keys, 50);
    // Each run on a fresh copy of the note.
    auto fastKeys = [&](const TRunJs& AJs, const std::function<void()>& AReload, bool AFloor) {
        AReload();
        ReportFastKeys("key held down 3 s (1 MB note)", SendFastKeys(view, AJs, true, 33, 3000),
                       AFloor);
        AReload();
        ReportFastKeys("a key every 25 ms for 3 s (1 MB note)",
                       SendFastKeys(view, AJs, false, 25, 3000), AFloor);
    };
    fastKeys(
        js,
        [&] {
            js(QStringLiteral("__host.posts.length = 0; __host.deliver(window.__load); true"));
            waitFor(QStringLiteral("__host.posts.some(p => p.type === 'loadAck')"));
        },
        false);

    // The paragraph-style menu in the 1 MB note, from the menu's change to the end of its
    // handler: on the caret's line in the middle, and over every line of the note; then over
    // every line of a note that is one paragraph of 10,000 lines.
    QString lines;
    for (int i = 0; i < 10000; ++i) {
        lines += (i > 0 ? QStringLiteral("<br>") : QString()) + QStringLiteral("line %1").arg(i);
    }
    js(QStringLiteral("window.__loadLines = JSON.stringify({type: 'load', html: %1}); true")
           .arg(QString::fromUtf8(QJsonDocument(QJsonArray{QStringLiteral("<p>") + lines +
                                                           QStringLiteral("</p>")})
                                      .toJson(QJsonDocument::Compact))
                    .mid(1)
                    .chopped(1)));
    auto styleOnce = [&](const QString& ASelect, const QString& AStyle,
                         const QString& ALoad = QStringLiteral("__load")) {
        js(QStringLiteral("__host.posts.length = 0; __host.deliver(window.%1); true").arg(ALoad));
        waitFor(QStringLiteral("__host.posts.some(p => p.type === 'loadAck')"));
        js(ASelect + QStringLiteral("; true"));
        js(QStringLiteral("document.body.offsetHeight; true"));
        return js(QStringLiteral(
                      "(function(){ blockSelect.value = %1; const t0 = performance.now();"
                      " blockSelect.dispatchEvent(new Event('change'));"
                      " return performance.now() - t0; })()")
                      .arg(AStyle))
            .toDouble();
    };
    const QString caretInMiddle = QStringLiteral(
        "editor.focus(); (function(){ const ps = editor.querySelectorAll('p');"
        " getSelection().collapse(ps[Math.floor(ps.length / 2)].firstChild, 5); })()");
    const QString everyLine =
        QStringLiteral("editor.focus(); getSelection().selectAllChildren(editor)");
    std::vector<double> caretStyles;
    std::vector<double> allStyles;
    for (int i = 0; i < 5; ++i) {
        caretStyles.push_back(styleOnce(caretInMiddle, QStringLiteral("'h1'")));
    }
    for (int i = 0; i < 3; ++i) {
        allStyles.push_back(styleOnce(everyLine, QStringLiteral("'blockquote'")));
    }
    Report("paragraph style, the caret's line (1 MB)", caretStyles, 100);
    Report("paragraph style, every line (1 MB)", allStyles, 5000);
    std::vector<double> lineStyles;
    for (int i = 0; i < 3; ++i) {
        lineStyles.push_back(
            styleOnce(everyLine, QStringLiteral("'h2'"), QStringLiteral("__loadLines")));
    }
    Report("paragraph style, 10,000 lines of a paragraph", lineStyles, 5000);

    // The same in all, as the user waits for it: from the menu's change to the frame after it,
    // with the work its selection changes leave queued; then Ctrl+Z and Ctrl+Y, each from the
    // key to the frame that shows the note as it was, and restyled again.
    auto toFrame = [&] {
        js(QStringLiteral("window.__framed = false; requestAnimationFrame(() =>"
                          " setTimeout(() => { window.__framed = true; }, 0)); true"));
        waitFor(QStringLiteral("window.__framed"));
    };
    view.setFocus();
    QWidget* keyInput = view.focusProxy() ? view.focusProxy() : &view;
    auto keyToFrame = [&](Qt::Key AKey, const QString& AShown) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(keyInput, AKey, Qt::ControlModifier);
        waitFor(AShown);
        toFrame();
        return static_cast<double>(t.elapsed());
    };
    std::vector<double> linesInAll;
    std::vector<double> linesUndo;
    std::vector<double> linesRedo;
    for (int i = 0; i < 3; ++i) {
        js(QStringLiteral("__host.posts.length = 0; __host.deliver(window.__loadLines); true"));
        waitFor(QStringLiteral("__host.posts.some(p => p.type === 'loadAck')"));
        js(everyLine + QStringLiteral("; document.body.offsetHeight; true"));
        toFrame();
        QElapsedTimer t;
        t.start();
        js(QStringLiteral(
            "blockSelect.value = 'h2'; blockSelect.dispatchEvent(new Event('change'));"
            " true"));
        toFrame();
        linesInAll.push_back(static_cast<double>(t.elapsed()));
        linesUndo.push_back(
            keyToFrame(Qt::Key_Z, QStringLiteral("editor.firstElementChild.tagName === 'P'")));
        linesRedo.push_back(
            keyToFrame(Qt::Key_Y, QStringLiteral("editor.firstElementChild.tagName === 'H2'")));
    }
    Report("  the same, to the frame after it", linesInAll, 5000);
    Report("  its undo (Ctrl+Z), to the frame", linesUndo, 5000);
    Report("  its redo (Ctrl+Y), to the frame", linesRedo, 5000);
    delete page;

    // The engine alone: the page without its script, the body set into its editor as it is.
    auto* bare = new QWebEnginePage(&profile, &view);
    view.setPage(bare);
    const TRunJs bareJs = ScriptRunner(bare);
    bool bareLoaded = false;
    QObject::connect(bare, &QWebEnginePage::loadFinished, [&](bool) { bareLoaded = true; });
    bare->setHtml(BarePage());
    while (!bareLoaded) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    bareJs(
        QStringLiteral("window.editor = document.getElementById('editor');"
                       "window.__body = JSON.parse(%1).html; true")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{load}).toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1)));
    std::vector<double> bareLoads;
    for (int i = 0; i < 7; ++i) {
        bareLoads.push_back(
            bareJs(QStringLiteral("(function(){ const t0 = performance.now();"
                                  " editor.innerHTML = __body; return performance.now() - t0;"
                                  " })()"))
                .toDouble());
        bareJs(QStringLiteral("document.body.offsetHeight; true"));
    }
    ReportFloor("body into the editor, replacing it (1 MB)", bareLoads);
    ReportFloor("key to painted, typing in the 1 MB note", TypeKeys(view, bareJs, "engine"));
    fastKeys(
        bareJs,
        [&] {
            bareJs(QStringLiteral("editor.innerHTML = __body; document.body.offsetHeight; true"));
        },
        true);
    delete bare;
    return 0;
}
