#include "pagefixture.h"

#include "editorresource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <memory>

namespace {

// The host's messaging object as the page sees it: posts are recorded (the page's word on
// whether it holds an unreported change apart from the rest), host messages are delivered to
// the page's "message" listeners with the JSON text as the event's data.
const char* const HostStandIn = R"JS(
(function () {
  const rec = { posts: [], states: [], keys: [], listeners: [] };
  Object.defineProperty(window, '__host', { value: rec });
  rec.deliver = function (text) {
    for (const fn of rec.listeners) fn({ data: text });
  };
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage: function (obj) {
      const to = obj && obj.type === 'editState' ? rec.states : rec.posts;
      to.push({ t: performance.now(), json: JSON.stringify(obj) });
    },
    addEventListener: function (type, fn) {
      if (type === 'message') rec.listeners.push(fn);
    },
    removeEventListener: function () {},
  };
  window.addEventListener('keydown', function () { rec.keys.push(performance.now()); }, true);
  // A key's release comes after everything its press and its character did.
  rec.released = 0;
  window.addEventListener('keyup', function () { rec.released++; }, true);
  // Likewise a button's release: what its press and the click did is done when it is counted.
  rec.mouseUps = 0;
  window.addEventListener('mouseup', function () { setTimeout(function () { rec.mouseUps++; }); }, true);
})();
)JS";

// Selects text in the editor by content: from the start of the first occurrence of `from` to
// the end of the first occurrence of `to` after it.
const char* const SelectHelper = R"JS(
(function (from, to) {
  const texts = [];
  const walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
  let all = '';
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    texts.push([n, all.length]);
    all += n.data;
  }
  const s = all.indexOf(from);
  if (s < 0) return false;
  const e = to ? all.indexOf(to, s) : s;
  if (e < 0) return false;
  const endAt = e + (to ? to.length : from.length);
  const locate = (pos, isEnd) => {
    for (const [n, off] of texts) {
      if (pos < off + n.length || (isEnd && pos === off + n.length)) return [n, pos - off];
    }
    return null;
  };
  const a = locate(s, false), b = locate(endAt, true);
  if (!a || !b) return false;
  editor.focus();
  const r = document.createRange();
  r.setStart(a[0], a[1]);
  r.setEnd(b[0], b[1]);
  const sel = getSelection();
  sel.removeAllRanges();
  sel.addRange(r);
  return true;
})
)JS";

} // namespace

void TBlockingInterceptor::interceptRequest(QWebEngineUrlRequestInfo& AInfo)
{
    const QUrl url = AInfo.requestUrl();
    // Data URLs pass unrecorded; any other scheme is recorded by its full URL text and blocked, so
    // a page that reaches outward shows up in FRequests without loading anything.
    if (url.scheme() == QLatin1String("data")) {
        return;
    }
    FRequests << url.toString();
    AInfo.block(true);
}

void TRecordingPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel,
                                              const QString& AMessage, int, const QString&)
{
    FConsole << AMessage;
}

void TRecordingPage::javaScriptAlert(const QUrl&, const QString& AMessage)
{
    FAlerts << AMessage;
}

bool TRecordingPage::acceptNavigationRequest(const QUrl& AUrl, NavigationType, bool AMainFrame)
{
    // Only main-frame navigations before the first loadFinished are allowed, which lets the page's
    // own load through; every later navigation, and every subframe one, is recorded and refused.
    if (!FLoaded && AMainFrame) {
        return true;
    }
    FNavigations << AUrl.toString();
    return false;
}

TEditorPageFixture::TEditorPageFixture()
    : FInterceptor(std::make_unique<TBlockingInterceptor>()), FWindow(std::make_unique<QWidget>())
{
    // A profile of its own that keeps nothing on disk.
    FProfile = new QWebEngineProfile(FWindow.get());
    // The fixture owns the interceptor, and it outlives the profile: FWindow, which owns the
    // profile, is declared after FInterceptor and so is destroyed first.
    FProfile->setUrlRequestInterceptor(FInterceptor.get());
    FView = new QWebEngineView(FWindow.get());
    // A plain line edit beside the view gives FocusOutside a widget that can take the keyboard
    // focus away from the page.
    FOutside = new QLineEdit(FWindow.get());
    auto* layout = new QHBoxLayout(FWindow.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView, 1);
    layout->addWidget(FOutside);
    FWindow->resize(1000, 700);
    // The window is shown so the view has real geometry; the coordinates CentreOf reads from the
    // page are the ones ClickAt sends to the view.
    FWindow->show();
}

TEditorPageFixture::~TEditorPageFixture()
{
    // The page goes before the members are destroyed, and so before the window and the profile
    // parented to it; a profile must not be destroyed while a page still uses it.
    delete FPage;
    FPage = nullptr;
}

bool TEditorPageFixture::LoadPage(const QString& APageHtml)
{
    // Each load makes a new page on the shared profile, parented to the view, so records from an
    // earlier load never mix into this one's.
    auto* page = new TRecordingPage(FProfile, FView);
    QWebEngineScript stub;
    stub.setName(QStringLiteral("host-stand-in"));
    stub.setInjectionPoint(QWebEngineScript::DocumentCreation);
    stub.setWorldId(QWebEngineScript::MainWorld);
    stub.setSourceCode(QString::fromLatin1(HostStandIn));
    page->scripts().insert(stub);
    FView->setPage(page);
    // The previous page is deleted once the view has switched to the new one.
    delete FPage;
    FPage = page;
    // Requests are cleared per load, so FRequests holds only what this page asked for.
    FInterceptor->FRequests.clear();
    // The page's own state, not this call's: a refused navigation later finishes a load too.
    QObject::connect(page, &QWebEnginePage::loadFinished, page,
                     [page](bool) { page->FLoaded = true; });
    // An empty argument loads the editor's own page text.
    page->setHtml(APageHtml.isEmpty() ? EditorHtml() : APageHtml);
    // Loading gets 10 s, and then the "ready" post gets 5 s more; on either failure FPage still
    // points at the new page for the caller to inspect.
    if (!WaitUntil([page] { return page->FLoaded; }, 10000)) {
        qWarning("the page did not finish loading");
        return false;
    }
    if (!WaitUntil([&] { return PostedTypes().contains(QStringLiteral("ready")); }, 5000)) {
        qWarning("the page did not post \"ready\"; console: %s; page: %s",
                 qPrintable(page->FConsole.join(QStringLiteral(" | "))),
                 qPrintable(JsText(QStringLiteral(
                     "document.documentElement.outerHTML.slice(0, 300) + typeof __host"))));
        return false;
    }
    // The startup posts are kept before the records are cleared, so tests can still check what the
    // page posted up to "ready".
    FStartupPosts = Posts();
    // The selection helper becomes the global __select after "ready"; SelectText calls it.
    Js(QStringLiteral("window.__select = ") + QString::fromLatin1(SelectHelper) +
       QStringLiteral(";"));
    ClearPosts();
    return true;
}

bool TEditorPageFixture::WaitUntil(const std::function<bool()>& ACond, int ATimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before any wait, so one that is already true returns at once;
    // otherwise it is polled every 10 ms while QTest::qWait keeps events flowing, and false comes
    // back once more than ATimeoutMs has passed.
    while (!ACond()) {
        if (timer.elapsed() > ATimeoutMs) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

QVariant TEditorPageFixture::Js(const QString& AScript, int ATimeoutMs)
{
    // An answer that comes after the wait gave up lands here, never in a finished call's frame.
    struct TAnswer
    {
        QVariant Value;
        bool Done = false;
    };
    const auto answer = std::make_shared<TAnswer>();
    // runJavaScript answers asynchronously; the callback only fills the shared answer, and the
    // loop below pumps events until it has.
    FPage->runJavaScript(AScript, [answer](const QVariant& AValue) {
        answer->Value = AValue;
        answer->Done = true;
    });
    QElapsedTimer timer;
    timer.start();
    // Events are processed in slices of at most 5 ms until the answer arrives or the timeout
    // passes.
    while (!answer->Done && timer.elapsed() < ATimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // On a timeout the warning shows the script's first 120 characters, and an invalid QVariant
    // comes back, which converts to empty, zero or false.
    if (!answer->Done) {
        qWarning("script did not answer: %s", qPrintable(AScript.left(120)));
    }
    return answer->Value;
}

QString JsString(const QString& AText)
{
    // Encoding a one-element array and dropping its brackets gives the text as a quoted JSON
    // string, which is also a JavaScript string literal: a"b becomes "a\"b".
    const QByteArray json = QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QJsonObject Msg(const QString& AType, const QVariantMap& AMembers)
{
    QJsonObject obj;
    obj.insert(QStringLiteral("type"), AType);
    // "type" goes in first, so a member of that name in AMembers replaces it; the values go
    // through QJsonValue::fromVariant.
    for (auto it = AMembers.begin(); it != AMembers.end(); ++it) {
        obj.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    return obj;
}

void TEditorPageFixture::SendText(const QString& AJsonText)
{
    // The JSON text goes in as a string literal, so listeners get the host's exact text as
    // event.data; the trailing true gives the script a plain result.
    Js(QStringLiteral("__host.deliver(%1); true").arg(JsString(AJsonText)));
}

void TEditorPageFixture::Send(const QJsonObject& AMsg)
{
    SendText(QString::fromUtf8(QJsonDocument(AMsg).toJson(QJsonDocument::Compact)));
}

bool TEditorPageFixture::LoadBody(const QString& AHtml)
{
    // Posts are cleared before the load so the wait finds this load's ack, and again after it so
    // later waits do not see it.
    ClearPosts();
    Send(Msg(QStringLiteral("load"), {{QStringLiteral("html"), AHtml}}));
    // No ack within 3 s gives an empty Msg, and so false.
    const bool acked = !WaitForPost(QStringLiteral("loadAck"), 3000).Msg.isEmpty();
    ClearPosts();
    return acked;
}

QList<TPosted> TEditorPageFixture::Posts()
{
    return Recorded(QStringLiteral("posts"));
}

QList<TPosted> TEditorPageFixture::EditStates()
{
    return Recorded(QStringLiteral("states"));
}

QList<TPosted> TEditorPageFixture::Recorded(const QString& AList)
{
    const QString text = JsText(QStringLiteral("JSON.stringify(__host.%1)").arg(AList));
    const QJsonArray list = QJsonDocument::fromJson(text.toUtf8()).array();
    QList<TPosted> out;
    for (const QJsonValue& v : list) {
        TPosted p;
        // Each entry holds the post's JSON text and its performance.now() time; the text is parsed
        // again into Msg so Type() can read it.
        p.Json = v.toObject().value(QStringLiteral("json")).toString();
        p.At = v.toObject().value(QStringLiteral("t")).toDouble();
        p.Msg = QJsonDocument::fromJson(p.Json.toUtf8()).object();
        out << p;
    }
    return out;
}

QStringList TEditorPageFixture::PostedTypes()
{
    QStringList types;
    for (const TPosted& p : Posts()) {
        types << p.Type();
    }
    return types;
}

void TEditorPageFixture::ClearPosts()
{
    Js(QStringLiteral(
        "__host.posts.length = 0; __host.states.length = 0; __host.keys.length = 0; true"));
}

bool TEditorPageFixture::WaitForPosts(int ACount, int ATimeoutMs)
{
    // Only posts count, not editState messages, and only those since the last ClearPosts.
    return WaitUntil([&] { return Posts().size() >= ACount; }, ATimeoutMs);
}

TPosted TEditorPageFixture::WaitForPost(const QString& AType, int ATimeoutMs)
{
    TPosted found;
    WaitUntil(
        [&] {
            // Posts are scanned in posting order, so the earliest match wins; on a timeout found
            // stays default-constructed.
            for (const TPosted& p : Posts()) {
                if (p.Type() == AType) {
                    found = p;
                    return true;
                }
            }
            return false;
        },
        ATimeoutMs);
    return found;
}

double TEditorPageFixture::PageNow()
{
    // The page's clock, on the same scale as TPosted::At and KeyTimes.
    return Js(QStringLiteral("performance.now()")).toDouble();
}

QList<double> TEditorPageFixture::KeyTimes()
{
    QList<double> out;
    const QJsonArray list =
        QJsonDocument::fromJson(JsText(QStringLiteral("JSON.stringify(__host.keys)")).toUtf8())
            .array();
    for (const QJsonValue& v : list) {
        out << v.toDouble();
    }
    return out;
}

QWidget* TEditorPageFixture::Input() const
{
    // The focus proxy is the widget that receives the view's input once the page renders; until it
    // exists the view itself is used.
    return FView->focusProxy() ? FView->focusProxy() : FView;
}

QPoint TEditorPageFixture::CentreOf(const QString& ASelector)
{
    // The centre of the element's bounding box in page coordinates, rounded. When the selector
    // matches nothing the script throws and no pair comes back, so the point is (-1, -1).
    const QVariantList xy =
        Js(QStringLiteral(
               "(function(){ const r = document.querySelector(%1).getBoundingClientRect();"
               " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
               .arg(JsString(ASelector)))
            .toList();
    if (xy.size() != 2) {
        return QPoint(-1, -1);
    }
    return QPoint(qRound(xy[0].toDouble()), qRound(xy[1].toDouble()));
}

void TEditorPageFixture::MoveTo(const QPoint& APos)
{
    QTest::mouseMove(Input(), APos);
    // The short wait lets the page handle the move before any press.
    QTest::qWait(20);
}

void TEditorPageFixture::ClickAt(const QPoint& APos, Qt::MouseButton AButton)
{
    MoveTo(APos);
    const int released = Js(QStringLiteral("__host.mouseUps")).toInt();
    QTest::mousePress(Input(), AButton, Qt::NoModifier, APos);
    QTest::qWait(10);
    QTest::mouseRelease(Input(), AButton, Qt::NoModifier, APos);
    // On a busy machine the page may take longer than the short wait to see the click.
    WaitUntil([&] { return Js(QStringLiteral("__host.mouseUps")).toInt() > released; }, 2000);
    // The wait's result is not checked; the extra 30 ms gives work the click started time to
    // settle.
    QTest::qWait(30);
}

void TEditorPageFixture::Click(const QString& ASelector, Qt::MouseButton AButton)
{
    ClickAt(CentreOf(ASelector), AButton);
}

bool TEditorPageFixture::Type(const QString& AText)
{
    // keyClicks sends one press and release per character, so the page should count one more
    // release per character: "ab" after 5 releases waits for 7.
    const int released = Js(QStringLiteral("__host.released")).toInt();
    QTest::keyClicks(Input(), AText);
    return WaitForReleases(released + int(AText.size()));
}

bool TEditorPageFixture::Key(Qt::Key AKey, Qt::KeyboardModifiers AMods)
{
    const int released = Js(QStringLiteral("__host.released")).toInt();
    QTest::keyClick(Input(), AKey, AMods);
    return WaitForReleases(released + 1);
}

bool TEditorPageFixture::WaitForReleases(int ACount)
{
    // On a busy machine the page may take a while to see the keys. A key it never saw fails the
    // test (which would otherwise go on as if the key had been pressed); outside a test the
    // caller is told.
    int seen = 0;
    const bool all = WaitUntil(
        [&] {
            seen = Js(QStringLiteral("__host.released")).toInt();
            return seen >= ACount;
        },
        5000);
    // A further 20 ms after the releases lets what the keys started finish.
    QTest::qWait(20);
    if (!all) {
        // Every timeout is counted, inside a test function or not, so callers outside QTest's
        // reporting can notice missed keys through MissedKeys.
        ++FMissedKeys;
    }
    // currentTestFunction is null outside a running test function, and then only the false return
    // tells the caller.
    if (!all && QTest::currentTestFunction() != nullptr) {
        const QString what =
            QStringLiteral("the page saw %1 key releases of %2").arg(seen).arg(ACount);
        QTest::qFail(qPrintable(what), __FILE__, __LINE__);
    }
    return all;
}

void TEditorPageFixture::ClickIntoEditor()
{
    // The view takes the focus first, so the click lands in a focused page.
    FView->setFocus();
    // x is 20 px past the last block's right edge, but at most the editor's right edge less 30; y
    // is the middle of the block's first 24 px. A block ending at 400 in an editor ending at 900
    // gives x 420, one ending at 890 gives 870; top 100 with height 60 gives y 112.
    const QVariantList xy =
        Js(QStringLiteral("(function(){ const e = editor.getBoundingClientRect();"
                          " const last = editor.lastElementChild || editor;"
                          " const r = last.getBoundingClientRect();"
                          " return [Math.min(e.right - 30, r.right + 20), r.top + "
                          "Math.min(r.height, 24) / 2]; })()"))
            .toList();
    // Missing values read as 0, so a failed script clicks at the view's top left corner.
    ClickAt(QPoint(qRound(xy.value(0).toDouble()), qRound(xy.value(1).toDouble())));
}

void TEditorPageFixture::FocusPage()
{
    FView->setFocus();
    // The wait gives the focus change time to reach the page.
    QTest::qWait(20);
}

bool TEditorPageFixture::WaitJs(const QString& ACondition, int ATimeoutMs)
{
    return WaitUntil([&] { return Js(ACondition).toBool(); }, ATimeoutMs);
}

void TEditorPageFixture::FocusOutside()
{
    FOutside->setFocus();
    QTest::qWait(50);
}

void TEditorPageFixture::PressPaneButton(const QString& AType)
{
    // The same order as the host: the focus leaves the page, the message goes in, and the page
    // gets the focus back.
    FocusOutside();
    Send(Msg(AType));
    FocusPage();
}

bool TEditorPageFixture::SelectText(const QString& AFrom, const QString& ATo)
{
    // The page gets the focus first; the helper also focuses the editor before it sets the range.
    FocusPage();
    // An empty ATo goes in as an empty string, which the helper treats as no end text and selects
    // AFrom alone.
    return Js(QStringLiteral("__select(%1, %2)").arg(JsString(AFrom), JsString(ATo))).toBool();
}

void TEditorPageFixture::CheckUndoRedoAndReload(const QString& ABody, const QString& AAfter)
{
    // Each key waits for the page to see it before the body is compared; the last step loads
    // AAfter as a new body and expects getCleanHTML to give it back unchanged.
    Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(InnerHtml(), ABody);
    Key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(InnerHtml(), AAfter);
    QVERIFY(LoadBody(AAfter));
    QCOMPARE(CleanHtml(), AAfter);
}
