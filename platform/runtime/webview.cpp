// The controller and the webview over a QWebEngineView.
#include "webview.h"

#include "platformqt.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace wvruntime {

namespace {

// ---- Event arguments ------------------------------------------------------------------------

class TNavigationStartingArgs final : public TComObject<ICoreWebView2NavigationStartingEventArgs>
{
public:
    // cancellable is false for starts the engine never asked about (OnLoadingChanged) and for
    // starts reported only after the host's own call has returned (NavigationRequested with
    // FInHostCall set); for those, put_Cancel answers E_NOTIMPL.
    TNavigationStartingArgs(QString uri, UINT64 id, bool userInitiated = false,
                            bool redirected = false, bool cancellable = true)
        : FUri(std::move(uri)), FId(id), FUserInitiated(userInitiated), FRedirected(redirected),
          FCancellable(cancellable)
    {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return QueryInterfaces<ICoreWebView2NavigationStartingEventArgs>(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return HandOutString(FUri, uri); }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override
    {
        return HandOutValue(FUserInitiated ? TRUE : FALSE, value);
    }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override
    {
        return HandOutValue(FRedirected ? TRUE : FALSE, value);
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override
    {
        return HandOutValue(FCancel ? TRUE : FALSE, value);
    }
    // Only the last value written counts. NavigationRequested reads Cancelled() once all
    // subscribers have run, so a later handler can undo an earlier handler's cancel.
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override
    {
        if (!FCancellable)
            return E_NOTIMPL;
        FCancel = value != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override
    {
        return HandOutValue(FId, id);
    }
    // Read by NavigationRequested straight after the synchronous Raise; for a posted raise nobody
    // reads it.
    bool Cancelled() const { return FCancel; }

private:
    QString FUri;
    UINT64 FId;
    bool FUserInitiated;
    bool FRedirected;
    bool FCancellable;
    bool FCancel = false;
};

// Carries one alert, confirm or prompt to the host. TWebView::ScriptDialog reads Accepted and
// ResultText back after the subscribers return, so a dialog the host neither accepts nor answers
// counts as declined with empty text.
class TScriptDialogArgs final : public TComObject<ICoreWebView2ScriptDialogOpeningEventArgs>
{
public:
    TScriptDialogArgs(QString uri, COREWEBVIEW2_SCRIPT_DIALOG_KIND kind, QString message,
                      QString defaultText)
        : FUri(std::move(uri)), FKind(kind), FMessage(std::move(message)),
          FDefaultText(std::move(defaultText))
    {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return QueryInterfaces<ICoreWebView2ScriptDialogOpeningEventArgs>(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return HandOutString(FUri, uri); }
    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind) override
    {
        return HandOutValue(FKind, kind);
    }
    HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) override
    {
        return HandOutString(FMessage, message);
    }
    // Without this call, TPage's confirm returns false and its prompt leaves the result untouched
    // and returns false, whatever text was set.
    HRESULT STDMETHODCALLTYPE Accept() override
    {
        FAccepted = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* text) override
    {
        return HandOutString(FDefaultText, text);
    }
    HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* text) override
    {
        return HandOutString(FResultText, text);
    }
    // A null pointer is refused, but an empty string is a valid answer for a prompt.
    HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR text) override
    {
        if (!text)
            return E_INVALIDARG;
        FResultText = FromWide(text);
        return S_OK;
    }
    bool Accepted() const { return FAccepted; }
    const QString& ResultText() const { return FResultText; }

private:
    QString FUri;
    COREWEBVIEW2_SCRIPT_DIALOG_KIND FKind;
    QString FMessage;
    QString FDefaultText;
    QString FResultText;
    bool FAccepted = false;
};

// The id matches the one the NavigationStarting for the same navigation carried, which is how the
// host pairs start and end.
class TNavigationCompletedArgs final : public TComObject<ICoreWebView2NavigationCompletedEventArgs>
{
public:
    TNavigationCompletedArgs(bool success, UINT64 id) : FSuccess(success), FId(id) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return QueryInterfaces<ICoreWebView2NavigationCompletedEventArgs>(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* ok) override
    {
        return HandOutValue(FSuccess ? TRUE : FALSE, ok);
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override
    {
        return HandOutValue(FId, id);
    }

private:
    bool FSuccess;
    UINT64 FId;
};

// Holds only the address. NavigationStarting-style cancel or a target window is not offered, so
// raising it changes nothing in the page.
class TNewWindowArgs final : public TComObject<ICoreWebView2NewWindowRequestedEventArgs>
{
public:
    explicit TNewWindowArgs(QString uri) : FUri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return QueryInterfaces<ICoreWebView2NewWindowRequestedEventArgs>(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return HandOutString(FUri, uri); }

private:
    QString FUri;
};

// The JSON is the text the page's postMessage produced. The source is taken from the engine when
// the message arrives, not when the event is raised.
class TWebMessageArgs final : public TComObject<ICoreWebView2WebMessageReceivedEventArgs2>
{
public:
    TWebMessageArgs(QString json, QString source)
        : FJson(std::move(json)), FSource(std::move(source))
    {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return QueryInterfaces<ICoreWebView2WebMessageReceivedEventArgs,
                               ICoreWebView2WebMessageReceivedEventArgs2>(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override
    {
        return HandOutString(FSource, source);
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override
    {
        return HandOutString(FJson, json);
    }
    // The output is nulled first, so any failure leaves it null. Wrapping the text in brackets
    // lets any JSON value parse as a one-element array: "\"hi\"" becomes ["hi"] and hands out hi,
    // while 42 becomes [42], which is not a string, so E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray("[") + FJson.toUtf8() + QByteArray("]"));
        if (!doc.isArray() || doc.array().size() != 1 || !doc.array().at(0).isString())
            return E_INVALIDARG;
        return HandOutString(doc.array().at(0).toString(), text);
    }

private:
    QString FJson;
    QString FSource;
};

// Event arguments with no properties of their own, used where only the event matters (process
// failed, source changed, content loading).
template <typename I> class TEmptyArgs final : public TComObject<I>
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return this->template QueryInterfaces<I>(riid, ppv);
    }
};

// Takes the new object over with Attach rather than the counting constructor, so the object's
// first reference is the one this pointer holds.
template <typename T> TComPtr<T> Make(T* created)
{
    return TComPtr<T>::Attach(created);
}

// ---- The page side of window.chrome.webview -------------------------------------------------

QString ShimScript()
{
    // Built once on first use and then reused. The Qt web channel client read from the resources
    // is pasted in at %1, so each document gets the client and the messaging object in one script.
    static const QString script = [] {
        QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QString channel;
        if (f.open(QIODevice::ReadOnly))
            channel = QString::fromUtf8(f.readAll());
        else
            qCritical("browser runtime: the web channel script is missing");
        // The page side: it quits if the object already exists, queues posts until the channel
        // answers, and polls for the transport every 5 ms up to 400 tries (about 2 seconds). It
        // then drains the queue and calls pageReady so the host can flush its own queue. An
        // undefined message is sent as null. Host messages that fail JSON.parse are dropped; the
        // rest become 'message' events.
        return QStringLiteral(R"JS((function () {
  'use strict';
  if (window.chrome && window.chrome.webview) return;
  var target = new EventTarget();
  var bridge = null;
  var queue = [];
  function send(json) {
    if (bridge) bridge.postMessage(json);
    else queue.push(json);
  }
  var webview = {
    postMessage: function (message) {
      var json = JSON.stringify(message);
      send(json === undefined ? 'null' : json);
    },
    addEventListener: function (type, listener, options) {
      target.addEventListener(type, listener, options);
    },
    removeEventListener: function (type, listener, options) {
      target.removeEventListener(type, listener, options);
    }
  };
  if (!window.chrome) window.chrome = {};
  Object.defineProperty(window.chrome, 'webview', { value: webview, enumerable: true });
%1
  var attempts = 0;
  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      if (++attempts < 400) setTimeout(connect, 5);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var b = channel.objects.webview;
      b.messageToPage.connect(function (json) {
        var data;
        try { data = JSON.parse(json); } catch (e) { return; }
        target.dispatchEvent(new MessageEvent('message', { data: data }));
      });
      bridge = b;
      while (queue.length) bridge.postMessage(queue.shift());
      bridge.pageReady();
    });
  }
  connect();
})();
)JS")
            .arg(channel);
    }();
    return script;
}

} // namespace

// The engine's page: its navigations and script dialogs go to the webview first.
class TPage : public QWebEnginePage
{
public:
    // The view is the Qt parent, so the page goes when the view is deleted.
    TPage(QWebEngineProfile* profile, QObject* parent, TWebView* owner)
        : QWebEnginePage(profile, parent), FOwner(owner)
    {}
    // With FOwner null, each override below falls back to what the engine does by default, and
    // every navigation is followed.
    TWebView* FOwner; // not counted; cleared when the webview closes

protected:
    // Console output of pages is swallowed here instead of reaching the default logging.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override
    {}
    // The engine waits on this answer. false refuses the navigation, and the webview remembers the
    // address so the start and failure the engine still reports for it can be skipped.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        return !FOwner || FOwner->NavigationRequested(url, type, isMainFrame);
    }
    // ScriptDialog yields nothing when default dialogs are enabled or the webview is closed; the
    // engine's own dialog is then shown.
    void javaScriptAlert(const QUrl& origin, const QString& message) override
    {
        if (!FOwner ||
            !FOwner->ScriptDialog(origin, COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT, message, {}))
            QWebEnginePage::javaScriptAlert(origin, message);
    }
    // The host's answer is used only when it was asked; otherwise the engine's own dialog decides.
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override
    {
        if (FOwner) {
            if (const auto answer = FOwner->ScriptDialog(
                    origin, COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM, message, {}))
                return answer->Accepted;
        }
        return QWebEnginePage::javaScriptConfirm(origin, message);
    }
    // result is written only on accept and only when the engine passed a place for it, so a
    // declined prompt leaves the default untouched.
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultText,
                          QString* result) override
    {
        if (FOwner) {
            if (const auto answer = FOwner->ScriptDialog(
                    origin, COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT, message, defaultText)) {
                if (answer->Accepted && result)
                    *result = answer->Text;
                return answer->Accepted;
            }
        }
        return QWebEnginePage::javaScriptPrompt(origin, message, defaultText, result);
    }
};

namespace {

// Gives the engine's render widget the window class and title the runtime's render window has.
class TRenderWidgetTagger : public QObject
{
public:
    using QObject::QObject;
    // Widgets that are windows of their own are skipped; only children embedded in the view are
    // tagged, each with the same class name and title as the constructor's own widgets.
    static void Tag(QWidget* w)
    {
        if (!w || w->isWindow())
            return;
        SetWindowClassName(w, "Chrome_RenderWidgetHostHWND");
        w->setWindowTitle(QStringLiteral("Chrome Legacy Window"));
        WindowHandle(w);
    }
    // Looks at both a child's arrival and its polish so a render widget is caught at whichever of
    // the two it is first a widget. Returning false lets the view still get every event.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child && child->isWidgetType())
                Tag(static_cast<QWidget*>(child));
        }
        return false;
    }
};

// Adds a script that runs in the main world of every new document (and of its frames too when
// subFrames is set).
void InsertDocumentScript(QWebEnginePage* page, const QString& name, const QString& source,
                          bool subFrames)
{
    // Document creation runs the script before any of the page's own. The main world makes its
    // globals, such as window.chrome, visible to the page.
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(subFrames);
    page->scripts().insert(script);
}

} // namespace

// ---- Controller -----------------------------------------------------------------------------

TController::TController(TEnvironment* environment, QWidget* parent,
                         const TControllerSettings& options)
    : FEnvironment(environment),
      FProfile(AcquireProfile(environment->UserDataFolder(), options.ProfileName, options.InPrivate,
                              environment->Options())),
      FContext(new QObject)
{
    // FWidget0 is the container placed in the host's parent. Its zero-margin layout makes the view
    // fill it. parent must not be null, since its rect is read below.
    FWidget0 = new QWidget(parent);
    SetWindowClassName(FWidget0, "Chrome_WidgetWin_0");
    WindowHandle(FWidget0);
    auto* layout = new QVBoxLayout(FWidget0);
    layout->setContentsMargins(0, 0, 0, 0);
    FView = new QWebEngineView(FWidget0);
    SetWindowClassName(FView, "Chrome_WidgetWin_1");
    WindowHandle(FView);
    // Parented to the view, so the filter is deleted with it.
    FView->installEventFilter(new TRenderWidgetTagger(FView));
    layout->addWidget(FView);
    FWidget0->setGeometry(parent->rect());
    FWidget0->show();
    // Created only once the view exists, since the webview puts its page into that view.
    FWebView = Make(new TWebView(this, FView, FProfile, options));
    // Children the view already has are tagged here; the filter only sees ones added from now on.
    for (QObject* child : FView->children())
        if (child->isWidgetType())
            TRenderWidgetTagger::Tag(static_cast<QWidget*>(child));

    // FContext is the connection's context, so deleting it in the destructor cuts this lambda
    // before `this` is gone. If Close ran first, FClosed is already set and the webview is not
    // told twice.
    QObject::connect(FWidget0, &QObject::destroyed, FContext, [this] {
        // The host window went first: the webview goes with it.
        if (!FClosed) {
            FClosed = true;
            FWebView->Closed();
        }
    });
    // Focus events are raised only on a change between inside and outside the container. Moving
    // focus between two widgets inside the page raises nothing.
    QObject::connect(qApp, &QApplication::focusChanged, FContext, [this](QWidget*, QWidget* now) {
        if (FClosed)
            return;
        // Judged against what was last reported, not against the signal's old widget: Qt
        // may report a move into the page again from no widget (old is null) while the
        // focus never left it, and that is no new entry.
        const bool has = Contains(now);
        if (has == FFocusInside)
            return;
        FFocusInside = has;
        // The counted self keeps the controller alive until the posted call runs. FClosed is
        // checked again there because Close may happen in between.
        TComPtr<TController> self(this);
        Post([self, has] {
            if (self->FClosed)
                return;
            if (has)
                self->FGotFocus.Raise("GotFocus", self.Get(), static_cast<IUnknown*>(nullptr));
            else
                self->FLostFocus.Raise("LostFocus", self.Get(), static_cast<IUnknown*>(nullptr));
        });
    });
}

// Close tells the webview and deletes the widgets. Deleting FContext then drops the lambdas that
// capture this, and the profile is released only after the view that used it is gone.
TController::~TController()
{
    Close();
    delete FContext;
    ReleaseProfile(FProfile);
}

// Null-safe: FWidget0 is null once the container has been deleted, so nothing counts as inside
// after that.
bool TController::Contains(QWidget* w) const
{
    return w && FWidget0 && (w == FWidget0 || FWidget0->isAncestorOf(w));
}

// The thread is checked before the state, so a call from another thread gets RPC_E_WRONG_THREAD
// even on a closed controller.
HRESULT TController::CheckUsable() const
{
    if (!OnOwnThread())
        return RPC_E_WRONG_THREAD;
    if (FClosed || !FWidget0)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    return S_OK;
}

HRESULT TController::QueryInterface(REFIID riid, void** ppv)
{
    return QueryInterfaces<ICoreWebView2Controller, ICoreWebView2Controller2,
                           ICoreWebView2Controller3, ICoreWebView2Controller4>(riid, ppv);
}

HRESULT TController::get_IsVisible(BOOL* isVisible)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    // isHidden reports the container's own visibility flag, not whether its parents are shown, so
    // a visible controller in a hidden window still reads TRUE.
    return HandOutValue(FWidget0->isHidden() ? FALSE : TRUE, isVisible);
}

HRESULT TController::put_IsVisible(BOOL isVisible)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    FWidget0->setVisible(isVisible != 0);
    return S_OK;
}

HRESULT TController::get_Bounds(RECT* bounds)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    if (!bounds)
        return E_POINTER;
    // RECT right and bottom lie one past the last pixel, hence left plus width. A container at
    // (10,20) of 300x200 gives {10,20,310,220}, where QRect::right() would give 309.
    const QRect g = FWidget0->geometry();
    *bounds = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return S_OK;
}

HRESULT TController::put_Bounds(RECT bounds)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    // An inverted or empty rectangle is clamped to zero size: left 100 and right 50 give width 0
    // rather than a negative one.
    FWidget0->setGeometry(bounds.left, bounds.top, std::max(0, bounds.right - bounds.left),
                          std::max(0, bounds.bottom - bounds.top));
    return S_OK;
}

HRESULT TController::get_ZoomFactor(double* zoomFactor)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    // 1.0 stands in when the view is already gone.
    return HandOutValue(FView ? FView->page()->zoomFactor() : 1.0, zoomFactor);
}

HRESULT TController::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    // The accepted range relies on the reason values lying in order from PROGRAMMATIC to PREVIOUS;
    // anything outside is refused.
    if (reason < COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC ||
        reason > COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS)
        return E_INVALIDARG;
    // Qt gives keyboard focus only inside the active window, so a visible top-level window is
    // activated first. A hidden one is left as it is and only keeps the focus widget for later.
    QWidget* top = FView->window();
    if (top->isVisible() && QApplication::activeWindow() != top)
        QApplication::setActiveWindow(top);
    // Previous maps to backtab and next to tab, so the page can tell which way focus entered;
    // programmatic becomes a plain focus.
    FView->setFocus(reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS ? Qt::BacktabFocusReason
                    : reason == COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT   ? Qt::TabFocusReason
                                                                      : Qt::OtherFocusReason);
    return S_OK;
}

// Can be called more than once and also runs from the destructor. Deleting the container also
// deletes the view and page under it; its destroyed signal then finds FClosed set.
HRESULT TController::Close()
{
    if (!OnOwnThread())
        return RPC_E_WRONG_THREAD;
    if (FClosed)
        return S_OK;
    FClosed = true;
    FWebView->Closed();
    delete FWidget0.data();
    return S_OK;
}

// HandOut adds the reference the caller receives; the controller keeps its own.
HRESULT TController::get_CoreWebView2(ICoreWebView2** coreWebView2)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    return HandOut<ICoreWebView2>(FWebView.Get(), coreWebView2);
}

// ---- Webview --------------------------------------------------------------------------------

TWebView::TWebView(TController* controller, QWebEngineView* view, QWebEngineProfile* profile,
                   const TControllerSettings& options)
    : FController(controller), FView(view), FProfile(profile), FContext(new QObject),
      FSettings(Make(new TSettings)), FProfileObject(Make(new TProfile))
{
    // The page's Qt parent is the view, so it dies with the view. FPage is a guarded pointer that
    // reads null afterwards.
    auto* page = new TPage(profile, view, this);
    FPage = page;
    view->setPage(page);
    page->setBackgroundColor(QColor(options.Background.R, options.Background.G,
                                    options.Background.B, options.Background.A));

    // The bridge and channel are children of the page, so they live exactly as long as the
    // document they serve.
    FBridge = new TBridge(page);
    FChannel = new QWebChannel(page);
    FChannel->registerObject(QStringLiteral("webview"), FBridge);
    // Settings changes reach the page at once, and the initial call sets scripting and the
    // messaging script for the first document.
    FSettings->OnChanged = [this] { ApplySettings(); };
    ApplySettings();

    // The source is the page's address as the engine knows it, never what the page says.
    FBridge->OnMessage = [this](const QString& json) {
        // Messages stop as soon as web messages are turned off, even though the current document
        // still has the messaging script until the next load.
        if (FClosed || !FSettings->WebMessageEnabled)
            return;
        const QString reported = ReportedUrl(FPage->url());
        TComPtr<TWebView> self(this);
        Post([self, json, reported] {
            if (self->FClosed)
                return;
            auto args = Make(new TWebMessageArgs(json, reported));
            self->FWebMessageReceived.Raise(
                "WebMessageReceived", static_cast<ICoreWebView2*>(self.Get()),
                static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.Get()));
        });
    };
    // Called from the page's pageReady once its channel is connected. std::exchange empties the
    // queue before emitting, so messages queued meanwhile are kept in order after these.
    FBridge->OnReady = [this] {
        FPageReady = true;
        const QStringList pending = std::exchange(FPendingToPage, {});
        for (const QString& json : pending)
            Q_EMIT FBridge->messageToPage(json);
    };

    // Every connection uses FContext as context, so Closed deleting it disconnects them all at
    // once.
    QObject::connect(page, &QWebEnginePage::loadingChanged, FContext,
                     [this](const QWebEngineLoadingInfo& info) { OnLoadingChanged(info); });
    QObject::connect(page, &QWebEnginePage::urlChanged, FContext,
                     [this](const QUrl& url) { OnUrlChanged(url); });
    // Takes a pointer to one of the webview's event lists and raises it from the event loop. The
    // host never runs inside a Qt signal, and a closed webview drops it.
    auto raiseLater = [this](auto member, const char* what) {
        TComPtr<TWebView> self(this);
        Post([self, member, what] {
            if (self->FClosed)
                return;
            (self.Get()->*member)
                .Raise(what, static_cast<ICoreWebView2*>(self.Get()),
                       static_cast<IUnknown*>(nullptr));
        });
    };
    QObject::connect(page, &QWebEnginePage::titleChanged, FContext, [this, raiseLater] {
        raiseLater(&TWebView::FDocumentTitleChanged, "DocumentTitleChanged");
    });
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, FContext, [this, raiseLater] {
        raiseLater(&TWebView::FWindowCloseRequested, "WindowCloseRequested");
    });
    QObject::connect(page, &QWebEnginePage::audioMutedChanged, FContext, [this, raiseLater] {
        raiseLater(&TWebView::FIsMutedChanged, "IsMutedChanged");
    });
    QObject::connect(page, &QWebEnginePage::recentlyAudibleChanged, FContext, [this, raiseLater] {
        raiseLater(&TWebView::FIsDocumentPlayingAudioChanged, "IsDocumentPlayingAudioChanged");
    });
    QObject::connect(page, &QWebEnginePage::linkHovered, FContext, [this, raiseLater] {
        raiseLater(&TWebView::FStatusBarTextChanged, "StatusBarTextChanged");
    });
    QObject::connect(page, &QWebEnginePage::iconUrlChanged, FContext, [this, raiseLater] {
        raiseLater(&TWebView::FFaviconChanged, "FaviconChanged");
    });
    // A render process ending raises ProcessFailed, then fails the navigation under way.
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, FContext, [this] {
        TComPtr<TWebView> self(this);
        Post([self] {
            if (self->FClosed)
                return;
            // The navigation under way fails; one the host starts from its handler does not.
            const bool navigating = self->FNavigating;
            // Navigating state and id are read before raising, so a navigation the host starts
            // from its handler gets a new id and the check after the raise leaves it alone.
            const UINT64 id = self->FNavigationId;
            auto args = Make(new TEmptyArgs<ICoreWebView2ProcessFailedEventArgs>);
            self->FProcessFailed.Raise(
                "ProcessFailed", static_cast<ICoreWebView2*>(self.Get()),
                static_cast<ICoreWebView2ProcessFailedEventArgs*>(args.Get()));
            if (navigating && self->FNavigating && self->FNavigationId == id)
                self->Complete(false);
        });
    });
    // New windows open nothing unless the host handles the request; this runtime offers it
    // no way to, so the request is reported and dropped.
    QObject::connect(
        page, &QWebEnginePage::newWindowRequested, FContext,
        [this](QWebEngineNewWindowRequest& request) {
            // The address is read now because the request is only a reference that lasts for the
            // signal.
            const QString uri = ReportedUrl(request.requestedUrl());
            TComPtr<TWebView> self(this);
            Post([self, uri] {
                if (self->FClosed)
                    return;
                auto args = Make(new TNewWindowArgs(uri));
                self->FNewWindowRequested.Raise(
                    "NewWindowRequested", static_cast<ICoreWebView2*>(self.Get()),
                    static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args.Get()));
            });
        });
}

// Closed is idempotent, so a webview closed earlier by its controller does nothing here.
TWebView::~TWebView()
{
    Closed();
}

// Runs once. It frees the string document and drops queued messages. Deleting FContext disconnects
// the page signals and voids pending script results. The bridge callbacks and TPage's owner are
// cleared so the page falls back to defaults for anything it still does.
void TWebView::Closed()
{
    if (FClosed)
        return;
    FClosed = true;
    ReleaseStringDocument(FStringDocument);
    FStringDocument.clear();
    FPendingToPage.clear();
    // Pending completions and events of a closed webview are dropped.
    delete FContext;
    FContext = nullptr;
    if (FPage) {
        FBridge->OnMessage = nullptr;
        FBridge->OnReady = nullptr;
        static_cast<TPage*>(FPage.data())->FOwner = nullptr;
    }
    FSettings->OnChanged = nullptr;
    FController = nullptr;
}

// FPage turns null once the view and page are deleted, so calls after the host window went fail
// like calls after Close.
HRESULT TWebView::CheckUsable() const
{
    if (!OnOwnThread())
        return RPC_E_WRONG_THREAD;
    if (FClosed || !FPage)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    return S_OK;
}

// Every listed version is answered by this one object.
HRESULT TWebView::QueryInterface(REFIID riid, void** ppv)
{
    return QueryInterfaces<ICoreWebView2, ICoreWebView2_2, ICoreWebView2_3, ICoreWebView2_4,
                           ICoreWebView2_5, ICoreWebView2_6, ICoreWebView2_7, ICoreWebView2_8,
                           ICoreWebView2_9, ICoreWebView2_10, ICoreWebView2_11, ICoreWebView2_12,
                           ICoreWebView2_13, ICoreWebView2_14, ICoreWebView2_15, ICoreWebView2_16,
                           ICoreWebView2_17, ICoreWebView2_18, ICoreWebView2_19, ICoreWebView2_20,
                           ICoreWebView2_21, ICoreWebView2_22, ICoreWebView2_23, ICoreWebView2_24,
                           ICoreWebView2_25, ICoreWebView2_26, ICoreWebView2_27, ICoreWebView2_28>(
        riid, ppv);
}

HRESULT TWebView::get_Settings(ICoreWebView2Settings** settings)
{
    WV_CHECK_THREAD();
    return HandOut<ICoreWebView2Settings>(FSettings.Get(), settings);
}

HRESULT TWebView::get_Profile(ICoreWebView2Profile** value)
{
    WV_CHECK_THREAD();
    return HandOut<ICoreWebView2Profile>(FProfileObject.Get(), value);
}

HRESULT TWebView::get_Source(LPWSTR* uri)
{
    WV_CHECK_THREAD();
    return HandOutString(FSource, uri);
}

// FExpectingLoad makes OnUrlChanged ignore the address change that precedes the load's start.
// FInHostCall marks a navigation request arriving inside load() as one the host can only hear
// about afterwards.
void TWebView::Load(const QUrl& url)
{
    FExpectingLoad = true;
    ++FInHostCall;
    FPage->load(url);
    --FInHostCall;
}

HRESULT TWebView::Navigate(LPCWSTR uri)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    if (!uri)
        return E_INVALIDARG;
    const QUrl url(FromWide(uri), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme().isEmpty())
        return E_INVALIDARG;
    Load(url);
    return S_OK;
}

HRESULT TWebView::NavigateToString(LPCWSTR htmlContent)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    if (!htmlContent)
        return E_INVALIDARG;
    const QString html = FromWide(htmlContent);
    // The fallback limit is on the base64 size of the UTF-8 text: 1.5 MB of text becomes 2 MB of
    // base64, which is over 2 MB less 64 bytes and so is refused.
    if (!StringSchemeAvailable()) {
        // Without the runtime's scheme the engine takes the text as a data address, which it
        // cannot show above 2 MB.
        if (html.toUtf8().toBase64().size() > 2 * 1024 * 1024 - 64)
            return E_INVALIDARG;
        FExpectingLoad = true;
        ++FInHostCall;
        FPage->setHtml(html, QUrl(QStringLiteral("about:blank")));
        --FInHostCall;
        return S_OK;
    }
    // The new document is registered and loaded before the previous one is released, so at most
    // the old and the new are held at a time.
    const QUrl previous = FStringDocument;
    FStringDocument = RegisterStringDocument(html.toUtf8());
    Load(FStringDocument);
    ReleaseStringDocument(previous);
    return S_OK;
}

// Turns the engine's load states into NavigationStarting and NavigationCompleted. Navigations the
// engine asked about were started in NavigationRequested; the rest are started here.
void TWebView::OnLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (FClosed)
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus: {
        // The engine still reports a start and a failure for a navigation it was told not to
        // follow; the host heard of it already.
        if (FRefusedUrls.removeOne(info.url())) {
            FRefusedLoads << info.url();
            break;
        }
        FExpectingLoad = false;
        // NavigationRequested already raised the start and set the state; this is the same
        // navigation showing up.
        if (FNavigating && FStartedByRequest) {
            // Reported when the engine asked whether to follow it.
            FStartedByRequest = false;
            break;
        }
        if (FNavigating)
            Complete(false); // a new navigation cancels the one under way
        FNavigating = true;
        FCommitted = false;
        FPageReady = false;
        // Ids only grow: the next one is the counter plus one, shared with NavigationRequested, so
        // the two never hand out the same id.
        FNavigationId = ++FNextNavigationId;
        const QString uri = ReportedUrl(info.url());
        const UINT64 id = FNavigationId;
        TComPtr<TWebView> self(this);
        // The engine did not ask whether to follow it (it does not for its own about: pages),
        // so it cannot be refused.
        Post([self, uri, id] {
            if (self->FClosed)
                return;
            auto args = Make(new TNavigationStartingArgs(uri, id, false, false, false));
            self->FNavigationStarting.Raise(
                "NavigationStarting", static_cast<ICoreWebView2*>(self.Get()),
                static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.Get()));
        });
        break;
    }
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // The finish of a navigation the host refused is skipped; the host already had its
        // NavigationCompleted.
        if (FRefusedLoads.removeOne(info.url()))
            break;
        // A stopped load counts as failed. A finished one commits first if no address change was
        // seen, so SourceChanged and ContentLoading always precede NavigationCompleted.
        if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
            if (FNavigating)
                Complete(false);
        } else if (FNavigating) {
            if (!FCommitted)
                Commit(info.url());
            Complete(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
        }
        break;
    }
}

// During a navigation the first address change is its commit. Outside one, a change is a move
// within the document.
void TWebView::OnUrlChanged(const QUrl& url)
{
    if (FClosed)
        return;
    if (FNavigating) {
        if (!FCommitted)
            Commit(url);
        return;
    }
    // While a host-started load waits for its start, a change is that load's address and is
    // reported at commit instead.
    if (FExpectingLoad)
        return; // the address of a load that has not started yet
    // A navigation inside the document (an anchor, the history interface).
    const QString reported = ReportedUrl(url);
    TComPtr<TWebView> self(this);
    // SourceChanged is raised only when the reported address differs: moving from "page#a" to
    // "page#b" raises it, while repeating the same address raises only HistoryChanged.
    const bool changed = reported != FSource;
    FSource = reported;
    Post([self, changed] {
        if (self->FClosed)
            return;
        auto* sender = static_cast<ICoreWebView2*>(self.Get());
        if (changed) {
            auto args = Make(new TEmptyArgs<ICoreWebView2SourceChangedEventArgs>);
            self->FSourceChanged.Raise(
                "SourceChanged", sender,
                static_cast<ICoreWebView2SourceChangedEventArgs*>(args.Get()));
        }
        self->FHistoryChanged.Raise("HistoryChanged", sender, static_cast<IUnknown*>(nullptr));
    });
}

// Runs at most once per navigation, as FCommitted guards each caller. The three events are posted
// in one call so the host sees SourceChanged, ContentLoading, then HistoryChanged together.
void TWebView::Commit(const QUrl& url)
{
    FCommitted = true;
    const QString reported = ReportedUrl(url);
    const bool changed = reported != FSource;
    FSource = reported;
    TComPtr<TWebView> self(this);
    Post([self, changed] {
        if (self->FClosed)
            return;
        auto* sender = static_cast<ICoreWebView2*>(self.Get());
        if (changed) {
            auto args = Make(new TEmptyArgs<ICoreWebView2SourceChangedEventArgs>);
            self->FSourceChanged.Raise(
                "SourceChanged", sender,
                static_cast<ICoreWebView2SourceChangedEventArgs*>(args.Get()));
        }
        auto loading = Make(new TEmptyArgs<ICoreWebView2ContentLoadingEventArgs>);
        self->FContentLoading.Raise(
            "ContentLoading", sender,
            static_cast<ICoreWebView2ContentLoadingEventArgs*>(loading.Get()));
        self->FHistoryChanged.Raise("HistoryChanged", sender, static_cast<IUnknown*>(nullptr));
    });
}

// The engine waits on the return value, so NavigationStarting is raised synchronously here
// whenever the host can still cancel.
bool TWebView::NavigationRequested(const QUrl& url, QWebEnginePage::NavigationType type,
                                   bool isMainFrame)
{
    if (FClosed)
        return false;
    const bool redirected = type == QWebEnginePage::NavigationTypeRedirect;
    // The engine does not say whether a gesture started it; a followed link or a sent form is
    // taken as the user's.
    const bool user = type == QWebEnginePage::NavigationTypeLinkClicked ||
                      type == QWebEnginePage::NavigationTypeFormSubmitted;
    const QString uri = ReportedUrl(url);
    // Asked while the engine waits for the answer, so the host can stop it before anything of
    // it loads.
    if (!isMainFrame) {
        // Each frame navigation takes a fresh id but is never tracked, so no completion is raised
        // for it.
        auto args = Make(new TNavigationStartingArgs(uri, ++FNextNavigationId, user, redirected));
        FFrameNavigationStarting.Raise(
            "FrameNavigationStarting", static_cast<ICoreWebView2*>(this),
            static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.Get()));
        return !FClosed && !args->Cancelled();
    }
    // A redirect keeps the id of the navigation under way; anything else takes the next one. With
    // the counter at 4 and navigation 4 under way, a redirect gets 4 and the counter stays put,
    // while a new link gets 5 and the counter moves to 5.
    const UINT64 id = redirected && FNavigating ? FNavigationId : FNextNavigationId + 1;
    if (!redirected || !FNavigating)
        ++FNextNavigationId;
    // The engine may ask inside the host's own call (when it has to start the page's process
    // again): the host hears of it afterwards and cannot refuse it then.
    const bool later = FInHostCall > 0;
    auto args = Make(new TNavigationStartingArgs(uri, id, user, redirected, !later));
    if (later) {
        TComPtr<TWebView> self(this);
        TComPtr<TNavigationStartingArgs> posted(args);
        Post([self, posted] {
            if (!self->FClosed)
                self->FNavigationStarting.Raise(
                    "NavigationStarting", static_cast<ICoreWebView2*>(self.Get()),
                    static_cast<ICoreWebView2NavigationStartingEventArgs*>(posted.Get()));
        });
    } else {
        FNavigationStarting.Raise(
            "NavigationStarting", static_cast<ICoreWebView2*>(this),
            static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.Get()));
    }
    // A handler may close the webview; a closed webview refuses the navigation.
    if (FClosed)
        return false;
    // Remembering the address lets OnLoadingChanged swallow the start and failure the engine still
    // reports for it. A fresh refused navigation gets its own failed completion with its own id.
    if (args->Cancelled()) {
        FExpectingLoad = false;
        FRefusedUrls << url;
        // The document shown stays; a redirect cancelled ends the navigation it belongs to.
        if (redirected && FNavigating && id == FNavigationId)
            Complete(false);
        else
            Completed(id, false);
        return false;
    }
    // An accepted navigation forgets earlier refusals, so a later load of the same address is not
    // mistaken for a refused one.
    FRefusedUrls.clear();
    FRefusedLoads.clear();
    // A redirect of the navigation under way keeps its state; anything else replaces it.
    // FStartedByRequest tells OnLoadingChanged not to start it a second time.
    if (!redirected || !FNavigating || id != FNavigationId) {
        if (FNavigating)
            Complete(false); // a new navigation cancels the one under way
        FNavigating = true;
        FStartedByRequest = true;
        FCommitted = false;
        FPageReady = false;
        FNavigationId = id;
    }
    return true;
}

// Nothing is returned, and the engine's own dialog shows, when default dialogs are on or the
// webview is closed. Otherwise the host is asked synchronously, as the page's script waits on the
// answer.
std::optional<TWebView::TDialogAnswer> TWebView::ScriptDialog(const QUrl& origin,
                                                              COREWEBVIEW2_SCRIPT_DIALOG_KIND kind,
                                                              const QString& message,
                                                              const QString& defaultText)
{
    if (FClosed || FSettings->DefaultScriptDialogsEnabled)
        return std::nullopt;
    auto args = Make(new TScriptDialogArgs(ReportedUrl(origin), kind, message, defaultText));
    FScriptDialogOpening.Raise("ScriptDialogOpening", static_cast<ICoreWebView2*>(this),
                               static_cast<ICoreWebView2ScriptDialogOpeningEventArgs*>(args.Get()));
    return TDialogAnswer{args->Accepted(), args->ResultText()};
}

void TWebView::ApplySettings()
{
    // ApplySettings is also reached through OnChanged, which Closed clears, so a missing page is
    // the only case left.
    if (!FPage)
        return;
    FPage->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled,
                                    FSettings->ScriptEnabled);
    // Without web messages a document gets neither the messaging object nor the channel under
    // it; a change applies to the next document.
    const bool hasShim = !FPage->scripts().find(QStringLiteral("quorvel-webview")).isEmpty();
    // The script's name marks whether it is installed, so turning messages on twice adds it only
    // once; turning them off removes every script under that name and the channel.
    if (FSettings->WebMessageEnabled && !hasShim) {
        FPage->setWebChannel(FChannel, QWebEngineScript::MainWorld);
        InsertDocumentScript(FPage, QStringLiteral("quorvel-webview"), ShimScript(), false);
    } else if (!FSettings->WebMessageEnabled && hasShim) {
        for (const QWebEngineScript& s : FPage->scripts().find(QStringLiteral("quorvel-webview")))
            FPage->scripts().remove(s);
        FPage->setWebChannel(nullptr);
    }
}

// Complete ends the tracked navigation; Completed only reports an id and leaves the state alone.
void TWebView::Complete(bool success)
{
    FNavigating = false;
    FStartedByRequest = false;
    Completed(FNavigationId, success);
}

// Posted, so NavigationCompleted never runs inside an engine callback; a close before it runs
// drops it.
void TWebView::Completed(UINT64 id, bool success)
{
    TComPtr<TWebView> self(this);
    Post([self, success, id] {
        if (self->FClosed)
            return;
        auto args = Make(new TNavigationCompletedArgs(success, id));
        self->FNavigationCompleted.Raise(
            "NavigationCompleted", static_cast<ICoreWebView2*>(self.Get()),
            static_cast<ICoreWebView2NavigationCompletedEventArgs*>(args.Get()));
    });
}

// Each script gets the next number as its id and name suffix. Numbers are never reused, so
// removing one id cannot hit a later script. It also runs in frames, unlike the messaging script.
HRESULT TWebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    if (!javaScript)
        return E_INVALIDARG;
    const QString id = QString::number(++FNextScriptId);
    InsertDocumentScript(FPage, QStringLiteral("quorvel-script-") + id, FromWide(javaScript), true);
    if (handler) {
        TComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> done(handler);
        // The id is handed to the handler from the event loop, never from inside this call.
        Post([done, id] {
            const std::u16string text = id.toStdU16String();
            CallHost("AddScriptToExecuteOnDocumentCreated",
                     [&] { done->Invoke(S_OK, text.c_str()); });
        });
    }
    return S_OK;
}

// An unknown id matches no script and still returns S_OK.
HRESULT TWebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    const QString name = QStringLiteral("quorvel-script-") + FromWide(id);
    for (const QWebEngineScript& s : FPage->scripts().find(name))
        FPage->scripts().remove(s);
    return S_OK;
}

// The host's handler may be null; the script still runs and its result is dropped.
HRESULT TWebView::ExecuteScript(LPCWSTR javaScript,
                                ICoreWebView2ExecuteScriptCompletedHandler* handler)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    if (!javaScript)
        return E_INVALIDARG;
    TComPtr<ICoreWebView2ExecuteScriptCompletedHandler> done(handler);
    // context turns null when Closed deletes FContext, so results arriving after close are
    // dropped.
    QPointer<QObject> context(FContext);
    // The host's script runs also where the page's own may not: then in a world of its own
    // over the same document.
    const quint32 world =
        FSettings->ScriptEnabled ? QWebEngineScript::MainWorld : QWebEngineScript::ApplicationWorld;
    // The result is turned into JSON here, then handed to the handler from the event loop.
    FPage->runJavaScript(FromWide(javaScript), world, [done, context](const QVariant& result) {
        if (!context || !done)
            return;
        const QString json = JsonOf(result);
        Post([done, json] {
            const std::u16string text = json.toStdU16String();
            CallHost("ExecuteScript", [&] { done->Invoke(S_OK, text.c_str()); });
        });
    });
    return S_OK;
}

// Until the document's channel calls OnReady, messages wait in FPendingToPage. A new navigation
// clears FPageReady, so messages sent during it go to the next document.
void TWebView::SendToPage(const QString& json)
{
    if (FPageReady)
        Q_EMIT FBridge->messageToPage(json);
    else
        FPendingToPage << json; // the document's channel is not up yet
}

// Validation wraps the text in brackets and demands exactly one value: "1,2" becomes [1,2] with
// two values and an empty string becomes [] with none, so both are refused.
HRESULT TWebView::PostWebMessageAsJson(LPCWSTR webMessageAsJson)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    if (!webMessageAsJson)
        return E_INVALIDARG;
    const QString json = FromWide(webMessageAsJson);
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + json.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return E_INVALIDARG;
    SendToPage(json);
    return S_OK;
}

// Goes through SendToPage like JSON messages, so it too waits for the document's channel.
HRESULT TWebView::PostWebMessageAsString(LPCWSTR webMessageAsString)
{
    if (const HRESULT hr = CheckUsable(); FAILED(hr))
        return hr;
    if (!webMessageAsString)
        return E_INVALIDARG;
    SendToPage(JsonString(FromWide(webMessageAsString)));
    return S_OK;
}

HRESULT
TWebView::CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR,
                                     ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
{
    // Nothing is called and the handler is never invoked.
    return E_NOTIMPL; // Qt WebEngine offers no way to call the protocol from the host
}

HRESULT
TWebView::GetDevToolsProtocolEventReceiver(LPCWSTR,
                                           ICoreWebView2DevToolsProtocolEventReceiver** receiver)
{
    // The out value is nulled so a caller that ignores the error holds no stale pointer.
    if (receiver)
        *receiver = nullptr;
    return E_NOTIMPL;
}

} // namespace wvruntime
