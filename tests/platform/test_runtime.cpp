// The browser runtime on the real engine, reached through the loader library as the host
// reaches it.
#include "test_platform.h"

#include "platformqt.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>
#include <QUrl>

namespace {

// Milliseconds each wait for an asynchronous completion, event or message may take before the wait
// gives up.
constexpr int Timeout = 20000;

// The returned string is a temporary, so callers take c_str() from it only within the same full
// expression as the runtime call.
std::u16string W(const QString& s)
{
    return s.toStdU16String();
}

// Records web messages and the navigation events of one webview, in arrival order.
struct TRecorder
{
    // Event names compared whole by tests, so any extra or missing event fails the sequence check.
    QStringList Events;
    QStringList Messages; // JSON texts
    // Source address of each message, index-aligned with Messages.
    QStringList Sources;
    // Tests compare these two lists to check that each started navigation was also completed, in
    // the same order.
    QList<UINT64> StartIds, CompletedIds;
    // One entry per NavigationCompleted, aligned with CompletedIds.
    QList<bool> Success;
    QStringList StartUris;
    // Tokens as text, kept across Reset, so a test can check that none is "0".
    QStringList Tokens;
    // Raw tokens in registration order, kept across Reset so handlers can still be removed later.
    std::vector<EventRegistrationToken> Held;

    // Registers six handlers in turn; every add_ call writes its token into the same t, so keep
    // must run right after each call, before the next registration overwrites it.
    void Attach(ICoreWebView2* webview)
    {
        EventRegistrationToken t{};
        // Captures t by reference and copies whatever token the last registration wrote.
        auto keep = [&] {
            Tokens << QString::number(t.value);
            Held.push_back(t);
        };
        webview->add_NavigationStarting(
            MakeHandler<ICoreWebView2NavigationStartingEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) {
                    // The address and id are read from the arguments and appended together, so
                    // StartUris and StartIds stay aligned.
                    LPWSTR uri = nullptr;
                    a->get_Uri(&uri);
                    UINT64 id = 0;
                    a->get_NavigationId(&id);
                    StartUris << TakeWide(uri);
                    StartIds << id;
                    Events << "NavigationStarting";
                    return S_OK;
                })
                .Get(),
            &t);
        keep();
        webview->add_SourceChanged(
            MakeHandler<ICoreWebView2SourceChangedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2SourceChangedEventArgs*) {
                    Events << "SourceChanged";
                    return S_OK;
                })
                .Get(),
            &t);
        keep();
        webview->add_ContentLoading(
            MakeHandler<ICoreWebView2ContentLoadingEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
                    Events << "ContentLoading";
                    return S_OK;
                })
                .Get(),
            &t);
        keep();
        webview->add_HistoryChanged(
            MakeHandler<ICoreWebView2HistoryChangedEventHandler>([this](ICoreWebView2*, IUnknown*) {
                Events << "HistoryChanged";
                return S_OK;
            }).Get(),
            &t);
        keep();
        webview->add_NavigationCompleted(
            MakeHandler<ICoreWebView2NavigationCompletedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* a) {
                    // Read failures leave ok as FALSE, so an unreadable completion counts as
                    // unsuccessful.
                    BOOL ok = FALSE;
                    a->get_IsSuccess(&ok);
                    UINT64 id = 0;
                    a->get_NavigationId(&id);
                    Success << (ok != FALSE);
                    CompletedIds << id;
                    Events << "NavigationCompleted";
                    return S_OK;
                })
                .Get(),
            &t);
        keep();
        webview->add_WebMessageReceived(
            MakeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a) {
                    // The JSON text and its source are appended together, keeping Messages and
                    // Sources aligned.
                    LPWSTR json = nullptr, source = nullptr;
                    a->get_WebMessageAsJson(&json);
                    a->get_Source(&source);
                    Messages << TakeWide(json);
                    Sources << TakeWide(source);
                    return S_OK;
                })
                .Get(),
            &t);
        keep();
    }
    // Clears the recorded data but keeps Tokens and Held, so the handlers stay registered and can
    // still be removed.
    void Reset()
    {
        Events.clear();
        Messages.clear();
        Sources.clear();
        StartIds.clear();
        CompletedIds.clear();
        Success.clear();
        StartUris.clear();
    }
    // Parses each message as JSON and compares its "type" field, so a message that is not an
    // object never matches a non-empty type.
    bool HasMessage(const QString& type) const
    {
        for (const QString& m : Messages)
            if (QJsonDocument::fromJson(m.toUtf8()).object().value("type").toString() == type)
                return true;
        return false;
    }
};

// Starts the script and spins the event loop until the completion fires or Timeout passes; returns
// the result as JSON text, or an empty string when the call failed or timed out.
QString RunScript(ICoreWebView2* webview, const QString& script, HRESULT* call = nullptr)
{
    QString result;
    bool done = false;
    const HRESULT hr = webview->ExecuteScript(
        W(script).c_str(),
        MakeHandler<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT, LPCWSTR json) {
            result = QString::fromUtf16(json);
            done = true;
            return S_OK;
        }).Get());
    // Only the immediate return of ExecuteScript is reported through call.
    if (call)
        *call = hr;
    // A failed call never completes, so the wait is skipped instead of running out the full
    // Timeout.
    if (SUCCEEDED(hr))
        (void)QTest::qWaitFor([&] { return done; }, Timeout);
    return result;
}

// The result of get_CoreWebView2 is not checked; callers test the returned pointer instead.
TComPtr<ICoreWebView2> WebViewOf(ICoreWebView2Controller* controller)
{
    TComPtr<ICoreWebView2> webview;
    controller->get_CoreWebView2(webview.Put());
    return webview;
}

// Posts "ready" while loading and echoes every host message back as loadAck, with the host's data
// in its data field.
const char* const ReadyPage = R"(<!DOCTYPE html><html><head><title>Ready page</title><script>
window.chrome.webview.addEventListener('message', function (e) {
  window.chrome.webview.postMessage({ type: 'loadAck', data: e.data });
});
window.chrome.webview.postMessage({ type: 'ready' });
</script></head><body>ready</body></html>)";

} // namespace

HRESULT TestRuntime::CreateEnvironment(ICoreWebView2EnvironmentOptions* options,
                                       TComPtr<ICoreWebView2Environment>& environment,
                                       const QString& folder)
{
    // S_FALSE stays in place until the completion writes the real code.
    HRESULT code = S_FALSE;
    bool done = false;
    auto handler = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&](HRESULT hr, ICoreWebView2Environment* env) {
            code = hr;
            environment = TComPtr<ICoreWebView2Environment>(env);
            done = true;
            return S_OK;
        });
    // The first argument is the browser folder; an empty one leaves the lookup to the loader,
    // while the user data goes to folder.
    const HRESULT hr = FCreate(u"", W(folder).c_str(), options, handler.Get());
    // A synchronous refusal is returned as is, and the handler is not waited for.
    if (FAILED(hr))
        return hr;
    if (done)
        return E_UNEXPECTED; // a completion must never arrive inside the call
    (void)QTest::qWaitFor([&] { return done; }, Timeout);
    // E_ABORT separates a timeout from a failure that the completion itself reported; environment
    // stays empty in both cases.
    return done ? code : E_ABORT;
}

TComPtr<ICoreWebView2Controller> TestRuntime::CreateController(QWidget* host, HRESULT* code)
{
    TComPtr<ICoreWebView2Controller> result;
    // Returns at once without an environment, leaving *code untouched.
    if (!FEnvironment)
        return result;
    HRESULT completion = S_FALSE;
    bool done = false;
    auto handler = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [&](HRESULT hr, ICoreWebView2Controller* c) {
            completion = hr;
            result = TComPtr<ICoreWebView2Controller>(c);
            done = true;
            return S_OK;
        });
    const HRESULT hr =
        FEnvironment->CreateCoreWebView2Controller(WindowHandle(host), handler.Get());
    // Waits only when the call accepted the request and the completion has not already arrived.
    if (SUCCEEDED(hr) && !done)
        (void)QTest::qWaitFor([&] { return done; }, Timeout);
    if (code)
        *code = FAILED(hr) ? hr : completion;
    return result;
}

void TestRuntime::initTestCase()
{
    // A temporary folder that cannot be created would leave no user data location for the later
    // slots.
    QVERIFY(FData.isValid());
    // Points the platform at the build tree, where loaderExports shows the runtime is found.
    qputenv(PlatformRootVariable, QUORVEL_BUILD_ROOT);
    FLoader = LoadLibraryW(u"WebView2Loader.dll");
    QVERIFY2(FLoader, "the loader library beside the program");
    // All five loader exports must resolve; the name doubles as the failure message.
    for (const char* name :
         {"CreateCoreWebView2EnvironmentWithOptions", "CreateCoreWebView2Environment",
          "GetAvailableCoreWebView2BrowserVersionString",
          "GetAvailableCoreWebView2BrowserVersionStringWithOptions", "CompareBrowserVersions"})
        QVERIFY2(GetProcAddress(FLoader, name), name);
    FCreate = ProcAs<TCreateCoreWebView2EnvironmentWithOptions>(
        GetProcAddress(FLoader, "CreateCoreWebView2EnvironmentWithOptions"));

    // Without an apartment the runtime refuses, as the platform's does.
    auto none = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [](HRESULT, ICoreWebView2Environment*) { return S_OK; });
    // Before any apartment exists the call must fail synchronously with CO_E_NOTINITIALIZED, so
    // the empty handler is never expected to run.
    QCOMPARE(FCreate(u"", W(FData.path()).c_str(), nullptr, none.Get()), CO_E_NOTINITIALIZED);
    // Enters a single-threaded apartment on the test thread, paired with CoUninitialize in
    // cleanupTestCase; every later slot creates its objects from this thread.
    QCOMPARE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
}

void TestRuntime::cleanupTestCase()
{
    // Releases the shared environment before leaving the apartment, so it is not the last COM
    // object alive after CoUninitialize.
    FEnvironment.Reset();
    CoUninitialize();
}

void TestRuntime::loaderExports()
{
    auto version = ProcAs<TGetAvailableCoreWebView2BrowserVersionString>(
        GetProcAddress(FLoader, "GetAvailableCoreWebView2BrowserVersionString"));
    LPWSTR text = nullptr;
    // A null folder asks for the runtime found through the platform root.
    QCOMPARE(version(nullptr, &text), S_OK);
    QCOMPARE(TakeWide(text), QStringLiteral("148.0.3967.48"));
    // Naming the runtime folder directly gives the same version.
    QCOMPARE(version(W(QUORVEL_BUILD_ROOT "/runtime/148.0.3967.48").c_str(), &text), S_OK);
    QCOMPARE(TakeWide(text), QStringLiteral("148.0.3967.48"));
    // A folder without a runtime fails with file-not-found and must leave the output pointer null.
    QCOMPARE(version(W(QUORVEL_TEST_DATA).c_str(), &text),
             HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    QCOMPARE(text, nullptr);
    qputenv(PlatformRootVariable, QUORVEL_TEST_DATA); // a registry without the runtime
    // The registry under the test data has a malformed line; ignoreMessage also fails the test if
    // this warning is not printed.
    QTest::ignoreMessage(QtWarningMsg,
                         "registry: " QUORVEL_TEST_DATA "/registry/later.reg:8: not a value");
    QCOMPARE(version(nullptr, &text), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // Restores the build root so the later slots still find the runtime.
    qputenv(PlatformRootVariable, QUORVEL_BUILD_ROOT);

    auto compare =
        ProcAs<TCompareBrowserVersions>(GetProcAddress(FLoader, "CompareBrowserVersions"));
    // Equal versions give 0, a larger first version gives 1 (100 against 99 in the first part), a
    // smaller one gives -1; text after the four numbers is ignored, and fewer than four parts or
    // an empty string give E_INVALIDARG.
    const struct
    {
        const char16_t* A;
        const char16_t* B;
        HRESULT Hr;
        int Result;
    } cases[] = {
        {u"148.0.3967.48", u"148.0.3967.48", S_OK, 0},
        {u"100.0.0.0", u"99.9.9.9", S_OK, 1},
        {u"148.0.3967.47", u"148.0.3967.48", S_OK, -1},
        {u"148.0.3967.48 beta", u"148.0.3967.48", S_OK, 0},
        {u"1.2.3", u"1.2.3.4", E_INVALIDARG, 0},
        {u"", u"1.2.3.4", E_INVALIDARG, 0},
    };
    for (const auto& c : cases) {
        // 99 is a sentinel; the result is checked only when the case expects success.
        int r = 99;
        QCOMPARE(compare(c.A, c.B, &r), c.Hr);
        if (SUCCEEDED(c.Hr))
            QCOMPARE(r, c.Result);
    }
    // A null result pointer is refused with E_POINTER.
    QCOMPARE(compare(u"1.0.0.0", u"1.0.0.0", nullptr), E_POINTER);
}

void TestRuntime::environmentRefusedAtTheCall()
{
    auto handler = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [](HRESULT, ICoreWebView2Environment*) { return S_OK; });
    // A null handler is refused at the call, before any folder is looked at.
    QCOMPARE(FCreate(u"", u"", nullptr, nullptr), E_POINTER);
    // Schemes must be registered before the application object exists.
    auto options = TComPtr<TTestOptions>::Attach(new TTestOptions(QString(), 2));
    QCOMPARE(FCreate(u"", W(FData.path()).c_str(), options.Get(), handler.Get()), E_INVALIDARG);
    // The options are read exactly once before the refusal.
    QCOMPARE(options->GetterCalls, 1);
    // A fixed-version folder that holds no runtime.
    QCOMPARE(FCreate(W(QUORVEL_TEST_DATA).c_str(), u"", nullptr, handler.Get()),
             HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // The second thread enters its own apartment, so its refusal comes from the thread itself and
    // not from a missing apartment.
    HRESULT other = S_OK;
    QThread* t = QThread::create([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        other = FCreate(u"", W(FData.path()).c_str(), nullptr, handler.Get());
        CoUninitialize();
    });
    t->start();
    t->wait();
    // QThread::create leaves ownership with the caller, so the finished thread is deleted here.
    delete t;
    QCOMPARE(other, RPC_E_WRONG_THREAD);
}

void TestRuntime::environmentArrivesLater()
{
    auto options = TComPtr<TTestOptions>::Attach(
        new TTestOptions(QStringLiteral("--disable-features=msEdgeRose")));
    // Creates the shared FEnvironment that the later slots use, with its user data folder inside
    // FData.
    QCOMPARE(CreateEnvironment(options.Get(), FEnvironment, FData.path() + "/WV2Cache"), S_OK);
    QVERIFY(FEnvironment);

    // Every version up to the highest one the host asks for; nothing beyond or beside.
    int versions = 0;
    for (const GUID& iid : {IID_ICoreWebView2Environment2, IID_ICoreWebView2Environment3,
                            IID_ICoreWebView2Environment4, IID_ICoreWebView2Environment5,
                            IID_ICoreWebView2Environment6, IID_ICoreWebView2Environment7,
                            IID_ICoreWebView2Environment8, IID_ICoreWebView2Environment9,
                            IID_ICoreWebView2Environment10, IID_ICoreWebView2Environment11,
                            IID_ICoreWebView2Environment12, IID_ICoreWebView2Environment13,
                            IID_ICoreWebView2Environment14, IID_ICoreWebView2Environment15}) {
        TComPtr<IUnknown> p;
        // Each interface from 2 to 15 must be answered; the counter proves that all 14 were
        // queried.
        QCOMPARE(FEnvironment->QueryInterface(iid, reinterpret_cast<void**>(p.Put())), S_OK);
        ++versions;
    }
    QCOMPARE(versions, 14);
    // p starts non-null to check that a refused QueryInterface clears the output, as COM requires.
    void* p = reinterpret_cast<void*>(1);
    // The first version past 15 is refused.
    QCOMPARE(FEnvironment->QueryInterface(GuidFromName("ICoreWebView2Environment16"), &p),
             E_NOINTERFACE);
    QCOMPARE(p, nullptr);
    // The environment must not answer for an unrelated interface such as the webview's.
    QCOMPARE(FEnvironment->QueryInterface(IID_ICoreWebView2, &p), E_NOINTERFACE);

    auto env7 = FEnvironment.As<ICoreWebView2Environment7>();
    LPWSTR folder = nullptr;
    QCOMPARE(env7->get_UserDataFolder(&folder), S_OK);
    QCOMPARE(TakeWide(folder), FData.path() + "/WV2Cache");
    // The user data folder exists on disk once creation completes.
    QVERIFY(QFileInfo(FData.path() + "/WV2Cache").isDir());
    auto env3 = FEnvironment.As<ICoreWebView2Environment3>();
    // Composition controllers are refused with E_NOTIMPL.
    QCOMPARE(env3->CreateCoreWebView2CompositionController(nullptr, nullptr), E_NOTIMPL);

    // Event subscriptions the engine never raises are accepted; no token is 0.
    EventRegistrationToken t{0};
    auto h = MakeHandler<ICoreWebView2NewBrowserVersionAvailableEventHandler>(
        [](ICoreWebView2Environment*, IUnknown*) { return S_OK; });
    QCOMPARE(FEnvironment->add_NewBrowserVersionAvailable(h.Get(), &t), S_OK);
    QVERIFY(t.value != 0);
    QCOMPARE(FEnvironment->remove_NewBrowserVersionAvailable(t), S_OK);
    // A null handler is refused with E_INVALIDARG.
    QCOMPARE(FEnvironment->add_NewBrowserVersionAvailable(nullptr, &t), E_INVALIDARG);

    // While objects live the runtime client cannot be unloaded.
    HMODULE client = LoadLibraryW(
        W(QUORVEL_BUILD_ROOT "/runtime/148.0.3967.48/EBWebView/x64/EmbeddedBrowserWebView.dll")
            .c_str());
    QVERIFY(client);
    auto canUnload = ProcAs<TDllCanUnloadNow>(GetProcAddress(client, "DllCanUnloadNow"));
    // S_FALSE means live objects remain, here at least FEnvironment.
    QCOMPARE(canUnload(), S_FALSE);
    // Balances this LoadLibraryW, so the module's reference count returns to what it was before.
    FreeLibrary(client);
}

void TestRuntime::oneEngineArguments()
{
    // The engine has started with the first environment's arguments and cannot change them.
    TComPtr<ICoreWebView2Environment> second;
    auto other = TComPtr<TTestOptions>::Attach(new TTestOptions(QStringLiteral("--mute-audio")));
    // Other arguments are refused with ERROR_INVALID_STATE even though the user data folder
    // differs from the first environment's.
    QCOMPARE(CreateEnvironment(other.Get(), second, FData.path() + "/Other"),
             HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    QVERIFY(!second);
    auto same = TComPtr<TTestOptions>::Attach(
        new TTestOptions(QStringLiteral("--disable-features=msEdgeRose")));
    // Identical arguments succeed; second is released when the slot ends.
    QCOMPARE(CreateEnvironment(same.Get(), second, FData.path() + "/Other"), S_OK);
    QVERIFY(second);
}

void TestRuntime::controllerWindows()
{
    QWidget host;
    host.resize(400, 300);
    // The host is shown so it has a native window for the controller to attach to.
    host.show();
    HRESULT code = E_FAIL;
    auto controller = CreateController(&host, &code);
    QCOMPARE(code, S_OK);
    QVERIFY(controller);

    // The runtime's windows, as compositor window watching looks them up.
    const HWND hostHandle = WindowHandle(&host);
    // The runtime's top window must have an empty title and must be the host's first child.
    const HWND widget0 = FindWindowExA(hostHandle, nullptr, "Chrome_WidgetWin_0", "");
    QVERIFY(widget0);
    QCOMPARE(GetWindow(hostHandle, GW_CHILD), widget0);
    const HWND widget1 = FindWindowExA(widget0, nullptr, "Chrome_WidgetWin_1", nullptr);
    QVERIFY(widget1);
    // No D3D intermediate window may sit under the runtime's inner window.
    QCOMPARE(FindWindowExA(widget1, nullptr, "Intermediate D3D Window", nullptr), nullptr);

    // RECT is left, top, right, bottom, so {10, 20, 210, 170} gives a size of 210-10=200 by
    // 170-20=150, matching the geometry checked below.
    QVERIFY(SUCCEEDED(controller->put_Bounds(RECT{10, 20, 210, 170})));
    RECT r{};
    QVERIFY(SUCCEEDED(controller->get_Bounds(&r)));
    QCOMPARE(WindowFromHandle(widget0)->geometry(), QRect(10, 20, 200, 150));
    // get_Bounds reports the right edge and not the width.
    QCOMPARE(r.right, LONG(210));

    auto webview = WebViewOf(controller.Get());
    QVERIFY(webview);
    TRecorder rec;
    rec.Attach(webview.Get());
    QVERIFY(SUCCEEDED(webview->NavigateToString(u"<html><body>render</body></html>")));
    // The legacy render window appears only after content has been rendered, so it is polled once
    // navigation has completed.
    QTRY_VERIFY_WITH_TIMEOUT(rec.Events.contains("NavigationCompleted"), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(FindWindowExA(widget1, nullptr, "Chrome_RenderWidgetHostHWND",
                                           "Chrome Legacy Window") != nullptr,
                             Timeout);

    // Version chains: the controller to 4, the webview to 28, settings to 9, profile to 8.
    for (const GUID& iid : {IID_ICoreWebView2Controller2, IID_ICoreWebView2Controller3,
                            IID_ICoreWebView2Controller4}) {
        TComPtr<IUnknown> p;
        QCOMPARE(controller->QueryInterface(iid, reinterpret_cast<void**>(p.Put())), S_OK);
    }
    TComPtr<IUnknown> p;
    QCOMPARE(webview->QueryInterface(IID_ICoreWebView2_28, reinterpret_cast<void**>(p.Put())),
             S_OK);
    // One version past 28 is refused.
    QCOMPARE(webview->QueryInterface(GuidFromName("ICoreWebView2_29"),
                                     reinterpret_cast<void**>(p.Put())),
             E_NOINTERFACE);
    TComPtr<ICoreWebView2Settings> settings;
    QCOMPARE(webview->get_Settings(settings.Put()), S_OK);
    QCOMPARE(
        settings->QueryInterface(IID_ICoreWebView2Settings9, reinterpret_cast<void**>(p.Put())),
        S_OK);
    TComPtr<ICoreWebView2Profile> profile;
    // The profile is reached through ICoreWebView2_13.
    QCOMPARE(webview.As<ICoreWebView2_13>()->get_Profile(profile.Put()), S_OK);
    QCOMPARE(profile->QueryInterface(IID_ICoreWebView2Profile8, reinterpret_cast<void**>(p.Put())),
             S_OK);
    // Closes before the host widget is destroyed at the end of the slot.
    controller->Close();
}

void TestRuntime::pageMessagesBothWays()
{
    QWidget host;
    host.resize(400, 300);
    host.show();
    auto controller = CreateController(&host);
    QVERIFY(controller);
    auto webview = WebViewOf(controller.Get());
    TRecorder rec;
    rec.Attach(webview.Get());
    for (const QString& token : rec.Tokens)
        QVERIFY(token != "0");

    // The page posts before its channel is up; the post is queued, not lost.
    QCOMPARE(webview->NavigateToString(W(QString::fromUtf8(ReadyPage)).c_str()), S_OK);
    // Events arrive only asynchronously, never inside the navigation call.
    QVERIFY(rec.Events.isEmpty()); // nothing inside the call
    QTRY_VERIFY_WITH_TIMEOUT(rec.HasMessage("ready"), Timeout);
    // The message arrives as compact JSON, exactly as the page's object serializes.
    QCOMPARE(rec.Messages.first(), QStringLiteral("{\"type\":\"ready\"}"));
    // A page from NavigateToString reports about:blank as its source.
    QCOMPARE(rec.Sources.first(), QStringLiteral("about:blank"));

    // A string message reaches the page as a string in e.data, and the echo carries it back with
    // its quotes and non-ASCII letter intact.
    QCOMPARE(webview->PostWebMessageAsString(u"load \"é\""), S_OK);
    QTRY_VERIFY_WITH_TIMEOUT(rec.HasMessage("loadAck"), Timeout);
    QCOMPARE(
        QJsonDocument::fromJson(rec.Messages.last().toUtf8()).object().value("data").toString(),
        QStringLiteral("load \"é\""));
    QCOMPARE(webview->PostWebMessageAsJson(u"{\"n\":[1,2]}"), S_OK);
    // Three messages in total: ready, the first loadAck and this loadAck.
    QTRY_COMPARE_WITH_TIMEOUT(rec.Messages.size(), 3, Timeout);
    QCOMPARE(rec.Messages.last(), QStringLiteral("{\"type\":\"loadAck\",\"data\":{\"n\":[1,2]}}"));
    // Text that is not JSON is refused at the call.
    QCOMPARE(webview->PostWebMessageAsJson(u"{not json"), E_INVALIDARG);

    // The order the platform promises for one navigation, and the reported source.
    QTRY_VERIFY_WITH_TIMEOUT(rec.Events.contains("NavigationCompleted"), Timeout);
    // NavigateToString raises no SourceChanged, unlike the file navigation in
    // navigationAndDefaults.
    QCOMPARE(rec.Events, QStringList({"NavigationStarting", "ContentLoading", "HistoryChanged",
                                      "NavigationCompleted"}));
    QCOMPARE(rec.StartUris, QStringList({"about:blank"}));
    // Each started navigation id completed, in the same order.
    QCOMPARE(rec.StartIds, rec.CompletedIds);
    QCOMPARE(rec.Success, QList<bool>({true}));
    LPWSTR source = nullptr;
    QCOMPARE(webview->get_Source(&source), S_OK);
    QCOMPARE(TakeWide(source), QStringLiteral("about:blank"));

    // A removed subscription hears nothing more.
    for (const EventRegistrationToken& t : rec.Held)
        webview->remove_WebMessageReceived(t);
    const int before = rec.Messages.size();
    webview->PostWebMessageAsString(u"again");
    // A missing message cannot be polled for, so a fixed wait gives any late delivery time to
    // arrive.
    QTest::qWait(300);
    QCOMPARE(rec.Messages.size(), before);
    controller->Close();
}

void TestRuntime::scripts()
{
    QWidget host;
    host.resize(300, 200);
    host.show();
    auto controller = CreateController(&host);
    auto webview = WebViewOf(controller.Get());
    TRecorder rec;
    rec.Attach(webview.Get());

    QString id;
    // The script runs in every new document; its id arrives asynchronously and is needed to remove
    // it.
    QCOMPARE(webview->AddScriptToExecuteOnDocumentCreated(
                 u"window.marker = 'set by the host ' + typeof window.chrome.webview;",
                 MakeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                     [&](HRESULT, LPCWSTR text) {
                         id = QString::fromUtf16(text);
                         return S_OK;
                     })
                     .Get()),
             S_OK);
    // Waits for the id before navigating, so the script applies to the new document.
    QTRY_VERIFY_WITH_TIMEOUT(!id.isEmpty(), Timeout);
    webview->NavigateToString(u"<html><body><p id='p'>text</p></body></html>");
    QTRY_VERIFY_WITH_TIMEOUT(rec.Events.contains("NavigationCompleted"), Timeout);

    // Results come back as JSON: undefined becomes null, and the marker reads "set by the host " +
    // "object", which shows the script ran after window.chrome.webview existed.
    const struct
    {
        const char* Script;
        const char* Json;
    } cases[] = {
        {"1 + 2", "3"},
        {"'a' + \"\\\"b\"", "\"a\\\"b\""},
        {"({x: [true, null], y: 'é'})", "{\"x\":[true,null],\"y\":\"é\"}"},
        {"undefined", "null"},
        {"window.marker", "\"set by the host object\""},
        {"document.getElementById('p').textContent", "\"text\""},
    };
    for (const auto& c : cases)
        QCOMPARE(RunScript(webview.Get(), QString::fromUtf8(c.Script)), QString::fromUtf8(c.Json));

    // The removed script must not run in the next document, so the marker is undefined there.
    QCOMPARE(webview->RemoveScriptToExecuteOnDocumentCreated(W(id).c_str()), S_OK);
    // Cleared first, so the wait below sees only the new navigation's completion.
    rec.Reset();
    webview->NavigateToString(u"<html><body>second</body></html>");
    QTRY_VERIFY_WITH_TIMEOUT(rec.Events.contains("NavigationCompleted"), Timeout);
    QCOMPARE(RunScript(webview.Get(), "typeof window.marker"), QStringLiteral("\"undefined\""));

    HRESULT call = S_OK;
    RunScript(webview.Get(), "1", &call);
    QCOMPARE(call, S_OK);
    // A null script is refused at the call.
    QCOMPARE(webview->ExecuteScript(nullptr, nullptr), E_INVALIDARG);
    controller->Close();
}

void TestRuntime::navigationAndDefaults()
{
    QWidget host;
    host.resize(400, 300);
    host.show();
    auto controller = CreateController(&host);
    auto webview = WebViewOf(controller.Get());
    TRecorder rec;
    rec.Attach(webview.Get());

    // A text far above the 2 MB a data address can carry is shown whole. It comes as paragraphs
    // of words, as notes do: one 3 MB paragraph keeps the engine's line layout busy for seconds.
    const QString paragraph =
        QStringLiteral("<p>%1</p>").arg(QStringLiteral("words ").repeated(170));
    // Each paragraph is 6×170+7 = 1027 characters; repeated 3072 times, that is 3,154,944
    // characters.
    const QString big = paragraph.repeated(3 * 1024);
    QCOMPARE(webview->NavigateToString(W("<html><body>" + big + "</body></html>").c_str()), S_OK);
    QTRY_VERIFY_WITH_TIMEOUT(rec.Events.contains("NavigationCompleted"), Timeout);
    // The body serializes back to the same markup, so its length matches big.size(); the number
    // comes back as JSON, which equals its decimal text.
    QCOMPARE(RunScript(webview.Get(), "document.body.innerHTML.length"),
             QString::number(big.size()));

    // Empty, malformed and relative addresses are refused at the call.
    for (const char16_t* bad : {u"", u"not an address", u"relative/path.html"})
        QCOMPARE(webview->Navigate(bad), E_INVALIDARG);

    // A page from a file cannot read other local files; the events follow the platform's order.
    rec.Reset();
    const QString page =
        QUrl::fromLocalFile(QStringLiteral(QUORVEL_TEST_DATA "/filepage.html")).toString();
    QCOMPARE(webview->Navigate(W(page).c_str()), S_OK);
    QTRY_VERIFY_WITH_TIMEOUT(rec.Events.contains("NavigationCompleted"), Timeout);
    // The page reports its own attempt to read a local file as a fileRead message.
    QTRY_VERIFY_WITH_TIMEOUT(rec.HasMessage("fileRead"), Timeout);
    QCOMPARE(rec.Messages.last(), QStringLiteral("{\"type\":\"fileRead\",\"result\":\"blocked\"}"));
    QCOMPARE(rec.Sources.last(), page);
    // A file navigation raises SourceChanged between start and content loading.
    QCOMPARE(rec.Events, QStringList({"NavigationStarting", "SourceChanged", "ContentLoading",
                                      "HistoryChanged", "NavigationCompleted"}));
    QCOMPARE(rec.StartUris, QStringList({page}));

    // PDF files open in the browser's viewer.
    QCOMPARE(RunScript(webview.Get(), "navigator.pdfViewerEnabled"), QStringLiteral("true"));

    // A new window opens nothing unless the host handles the request.
    QString requested;
    EventRegistrationToken t{};
    webview->add_NewWindowRequested(
        MakeHandler<ICoreWebView2NewWindowRequestedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a) {
                LPWSTR uri = nullptr;
                a->get_Uri(&uri);
                requested = TakeWide(uri);
                return S_OK;
            })
            .Get(),
        &t);
    // Counts top-level widgets so a window opened by the request would show up as an extra one.
    const int windows = QApplication::topLevelWidgets().size();
    // The trailing 0 makes the script's result a number rather than the window object.
    RunScript(webview.Get(), "window.open('https://example.invalid/popup'); 0");
    QTRY_COMPARE_WITH_TIMEOUT(requested, QStringLiteral("https://example.invalid/popup"), Timeout);
    // The handler only records the address, and no window is opened.
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);

    // A navigation that replaces one under way completes the first as failed.
    rec.Reset();
    webview->NavigateToString(u"<html><body>one</body></html>");
    webview->NavigateToString(u"<html><body>two</body></html>");
    // The first navigation may complete as failed; the last completion must be the successful
    // second one.
    QTRY_VERIFY_WITH_TIMEOUT(rec.Success.contains(true), Timeout);
    QCOMPARE(rec.Success.last(), true);
    // Every start still gets a completion, including the replaced one.
    QCOMPARE(rec.StartIds.size(), rec.CompletedIds.size());
    controller->Close();
}

// What the host may refuse a page: a navigation (of the page or of a frame in it), its script,
// its messaging object and the runtime's own script dialogs.
void TestRuntime::hostGuardsThePage()
{
    QWidget host;
    host.resize(400, 300);
    host.show();
    auto controller = CreateController(&host);
    auto webview = WebViewOf(controller.Get());
    TRecorder rec;
    rec.Attach(webview.Get());
    TComPtr<ICoreWebView2Settings> settings;
    QCOMPARE(webview->get_Settings(settings.Put()), S_OK);

    // Writes the text into FData and returns its file address; the address is returned even when
    // the file could not be opened.
    auto write = [&](const QString& AName, const QByteArray& AText) {
        QFile f(FData.filePath(AName));
        if (f.open(QIODevice::WriteOnly))
            f.write(AText);
        return QUrl::fromLocalFile(f.fileName()).toString();
    };
    // Page a has a link to b, a frame loading b and a script that renames the page.
    const QString a = write("a.html", "<html><head><title>a</title></head><body>"
                                      "<a id=\"go\" href=\"b.html\">b</a>"
                                      "<iframe id=\"f\" src=\"b.html\"></iframe>"
                                      "<script>document.title = 'script ran';</script>"
                                      "</body></html>");
    const QString b = write("b.html", "<html><head><title>b</title></head><body>b</body></html>");

    // Every navigation to b is refused: the page's link and its frame.
    QStringList frames;
    EventRegistrationToken t{};
    webview->add_NavigationStarting(
        MakeHandler<ICoreWebView2NavigationStartingEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* AArgs) {
                LPWSTR uri = nullptr;
                AArgs->get_Uri(&uri);
                // Only top-level navigations to b are cancelled; a itself loads.
                if (TakeWide(uri) == b)
                    AArgs->put_Cancel(TRUE);
                return S_OK;
            })
            .Get(),
        &t);
    webview->add_FrameNavigationStarting(
        MakeHandler<ICoreWebView2NavigationStartingEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* AArgs) {
                LPWSTR uri = nullptr;
                AArgs->get_Uri(&uri);
                frames << TakeWide(uri);
                // Every frame navigation is recorded and cancelled.
                AArgs->put_Cancel(TRUE);
                return S_OK;
            })
            .Get(),
        &t);
    QCOMPARE(webview->Navigate(W(a).c_str()), S_OK);
    QTRY_VERIFY_WITH_TIMEOUT(rec.Events.contains("NavigationCompleted"), Timeout);
    // The page's own script ran and renamed the title.
    QCOMPARE(RunScript(webview.Get(), "document.title"), QStringLiteral("\"script ran\""));
    // The frame attempted b exactly once.
    QCOMPARE(frames, QStringList({b}));
    // The cancelled frame holds an empty document.
    QCOMPARE(RunScript(webview.Get(), "document.getElementById('f').contentDocument.title"),
             QStringLiteral("\"\""));
    rec.Reset();
    // Clicking the link starts a navigation to b that the handler cancels; the trailing 0 keeps
    // the script's result a plain number.
    RunScript(webview.Get(), "document.getElementById('go').click(); 0");
    QTRY_VERIFY_WITH_TIMEOUT(rec.Events.contains("NavigationCompleted"), Timeout);
    QCOMPARE(rec.StartUris, QStringList({b}));
    QCOMPARE(rec.CompletedIds, rec.StartIds);
    // The cancelled navigation still completes, as failed, with its matching id.
    QCOMPARE(rec.Success, QList<bool>({false}));
    // The fixed wait gives any late navigation time to change the source before it is read.
    QTest::qWait(300);
    LPWSTR source = nullptr;
    QCOMPARE(webview->get_Source(&source), S_OK);
    // The page stays on a.
    QCOMPARE(TakeWide(source), a);
    QCOMPARE(RunScript(webview.Get(), "document.title"), QStringLiteral("\"script ran\""));

    // Without script the page's own does not run; the host's still does.
    BOOL on = TRUE;
    QCOMPARE(settings->put_IsScriptEnabled(FALSE), S_OK);
    QCOMPARE(settings->get_IsScriptEnabled(&on), S_OK);
    QCOMPARE(on, FALSE);
    rec.Reset();
    QCOMPARE(webview->Navigate(W(a).c_str()), S_OK);
    QTRY_VERIFY_WITH_TIMEOUT(rec.Events.contains("NavigationCompleted"), Timeout);
    // The title stays "a" because the page's script did not run, while the host's RunScript still
    // works.
    QCOMPARE(RunScript(webview.Get(), "document.title"), QStringLiteral("\"a\""));
    // Restored for the message checks that follow.
    QCOMPARE(settings->put_IsScriptEnabled(TRUE), S_OK);

    // Without web messages a page has neither the messaging object nor the channel under it.
    for (const BOOL messages : {FALSE, TRUE}) {
        QCOMPARE(settings->put_IsWebMessageEnabled(messages), S_OK);
        rec.Reset();
        QCOMPARE(webview->NavigateToString(W(QString::fromUtf8(ReadyPage)).c_str()), S_OK);
        QTRY_VERIFY_WITH_TIMEOUT(rec.Events.contains("NavigationCompleted"), Timeout);
        if (messages)
            QTRY_VERIFY_WITH_TIMEOUT(rec.HasMessage("ready"), Timeout);
        else
            QTest::qWait(500);
        QCOMPARE(rec.HasMessage("ready"), messages != FALSE);
        // Both the messaging object and qt appear together when messages are enabled and are both
        // absent otherwise.
        QCOMPARE(RunScript(webview.Get(), "!!(window.chrome && window.chrome.webview) + ' ' + "
                                          "typeof qt"),
                 messages ? QStringLiteral("\"true object\"")
                          : QStringLiteral("\"false undefined\""));
    }

    // Without the runtime's own dialogs the host is asked, and its answer is the page's.
    QCOMPARE(settings->put_AreDefaultScriptDialogsEnabled(FALSE), S_OK);
    QStringList dialogs;
    webview->add_ScriptDialogOpening(
        MakeHandler<ICoreWebView2ScriptDialogOpeningEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* AArgs) {
                // -1 marks a kind that was not read.
                COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = -1;
                LPWSTR message = nullptr, given = nullptr;
                AArgs->get_Kind(&kind);
                AArgs->get_Message(&message);
                AArgs->get_DefaultText(&given);
                const QString text = TakeWide(message);
                // Records kind, message and default text, separated by spaces.
                dialogs << QStringLiteral("%1 %2 %3").arg(kind).arg(text, TakeWide(given));
                // Only "yes?" and "name?" are accepted; other confirms give false and other
                // prompts give null.
                if (text == "yes?")
                    AArgs->Accept();
                if (text == "name?") {
                    AArgs->put_ResultText(u"typed");
                    AArgs->Accept();
                }
                return S_OK;
            })
            .Get(),
        &t);
    const int windows = QApplication::topLevelWidgets().size();
    // The alert returns nothing; the result array holds the two confirms and the two prompts.
    QCOMPARE(RunScript(webview.Get(), "alert('note'); [confirm('yes?'), confirm('no?'), "
                                      "prompt('name?', 'given'), prompt('left', 'x')]"),
             QStringLiteral("[true,false,\"typed\",null]"));
    // Kinds 0, 1 and 2 are alert, confirm and prompt; an empty default text leaves a trailing
    // space.
    QCOMPARE(dialogs, QStringList({"0 note ", "1 yes? ", "1 no? ", "2 name? given", "2 left x"}));
    // No dialog window was opened by the runtime.
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    controller->Close();
}

void TestRuntime::focusAndVisibility()
{
    QWidget host;
    host.resize(300, 200);
    host.show();
    // The host must be exposed before focus can move into the webview.
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    auto controller = CreateController(&host);
    int got = 0, lost = 0;
    EventRegistrationToken t1{}, t2{};
    controller->add_GotFocus(
        MakeHandler<ICoreWebView2FocusChangedEventHandler>([&](ICoreWebView2Controller*,
                                                               IUnknown*) {
            ++got;
            return S_OK;
        }).Get(),
        &t1);
    controller->add_LostFocus(
        MakeHandler<ICoreWebView2FocusChangedEventHandler>([&](ICoreWebView2Controller*,
                                                               IUnknown*) {
            ++lost;
            return S_OK;
        }).Get(),
        &t2);
    // Two registrations receive distinct tokens.
    QVERIFY(t1.value != t2.value);
    QCOMPARE(controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC), S_OK);
    QTRY_COMPARE_WITH_TIMEOUT(got, 1, Timeout);
    // Focusing the host takes focus from the webview and raises LostFocus.
    host.setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(lost, 1, Timeout);
    // A reason outside the enumeration is refused.
    QCOMPARE(controller->MoveFocus(7), E_INVALIDARG);

    BOOL visible = FALSE;
    // The visibility set here is the one read back.
    QCOMPARE(controller->put_IsVisible(FALSE), S_OK);
    QCOMPARE(controller->get_IsVisible(&visible), S_OK);
    QCOMPARE(visible, FALSE);
    double zoom = 0;
    QCOMPARE(controller->get_ZoomFactor(&zoom), S_OK);
    // The zoom factor starts at 1.0.
    QCOMPARE(zoom, 1.0);
    controller->Close();
}

void TestRuntime::closedAndGoneHosts()
{
    // A host window that goes before creation finishes gets E_ABORT.
    auto* host = new QWidget;
    host->show();
    HRESULT completion = S_FALSE;
    bool done = false;
    auto handler = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [&](HRESULT hr, ICoreWebView2Controller* c) {
            completion = hr;
            // done becomes true only when the completion brings no controller.
            done = c == nullptr;
            return S_OK;
        });
    QCOMPARE(FEnvironment->CreateCoreWebView2Controller(WindowHandle(host), handler.Get()), S_OK);
    // The host is destroyed before the creation completes.
    delete host;
    QTRY_VERIFY_WITH_TIMEOUT(done, Timeout);
    QCOMPARE(completion, E_ABORT);
    // A null window handle is refused at the call.
    QCOMPARE(FEnvironment->CreateCoreWebView2Controller(WindowHandle(nullptr), handler.Get()),
             HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE));

    // After Close, and after the host window went with the controller, calls fail cleanly.
    QWidget first;
    auto controller = CreateController(&first);
    auto webview = WebViewOf(controller.Get());
    // After Close, calls on the webview and controller fail with ERROR_INVALID_STATE, and the
    // runtime's window is gone from the host.
    QCOMPARE(controller->Close(), S_OK);
    QCOMPARE(webview->NavigateToString(u"<p>x</p>"), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    QCOMPARE(controller->put_Bounds(RECT{0, 0, 1, 1}), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    QCOMPARE(FindWindowExA(WindowHandle(&first), nullptr, "Chrome_WidgetWin_0", nullptr), nullptr);

    auto* second = new QWidget;
    auto other = CreateController(second);
    auto otherView = WebViewOf(other.Get());
    // The host goes while the controller is still open; calls then fail with ERROR_INVALID_STATE,
    // but Close still succeeds.
    delete second;
    QCOMPARE(otherView->PostWebMessageAsString(u"x"), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    QCOMPARE(other->Close(), S_OK);

    // Calls from another thread fail.
    QWidget third;
    auto live = CreateController(&third);
    auto liveView = WebViewOf(live.Get());
    HRESULT fromThread = S_OK;
    // The thread enters no apartment; the call is refused as coming from the wrong thread.
    QThread* t = QThread::create([&] { fromThread = liveView->NavigateToString(u"<p>x</p>"); });
    t->start();
    t->wait();
    delete t;
    QCOMPARE(fromThread, RPC_E_WRONG_THREAD);
    live->Close();
}
