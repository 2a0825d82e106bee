// The runtime's shared parts, its small objects and the environment.
#include "webview.h"

#include "platformqt.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMetaObject>
#include <QRegularExpression>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace wvruntime {

// A process-wide counter; it is atomic so objects on any thread may change it.
std::atomic<long> GLiveObjects{0};

INT64 NextEventToken()
{
    static std::atomic<INT64> next{0};
    // Pre-increment makes the first token 1, so a token is never 0 and 0 can stand for "no
    // registration".
    return ++next;
}

void Post(std::function<void()> call)
{
    // Made on first use with qApp as parent; the QPointer empties if the object is deleted, and
    // the next Post makes a new one.
    static QPointer<QObject> context;
    if (!context)
        context = new QObject(qApp);
    // Queued, so the call never runs inside Post; it runs later from the event loop of the context
    // object's thread.
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

// Copies text into CoTaskMemAlloc memory that the caller owns; "ab" takes three char16_t units,
// the last one the terminating zero.
HRESULT HandOutString(const QString& text, LPWSTR* out)
{
    if (!out)
        return E_POINTER;
    const std::u16string s = text.toStdU16String();
    auto* p = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(char16_t)));
    // On allocation failure *out is cleared so the caller is not left holding stale memory.
    if (!p) {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
    s.copy(p, s.size());
    p[s.size()] = 0;
    *out = p;
    return S_OK;
}

QString JsonOf(const QVariant& value)
{
    // An invalid or null value becomes the JSON literal null.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    // QJsonDocument holds only arrays and objects, so the value is wrapped in a one-element array
    // and the brackets are cut off: 5 gives "[5]", then "5".
    const QByteArray a =
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

QString JsonString(const QString& text)
{
    // The same array trick quotes and escapes the text: a"b gives ["a\"b"], then "a\"b" with its
    // quotes.
    const QByteArray a = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// ---- Pages from strings ---------------------------------------------------------------------

namespace {

// Documents served by the string scheme, keyed by URL path such as "doc-1".
QHash<QString, QByteArray> GStringDocuments;
// Only grows, so an id is never reused after a document is released.
int GNextStringDocument = 0;

class TStringSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        // The URL path is the key; a released or unknown document fails with UrlNotFound.
        const auto it = GStringDocuments.constFind(job->requestUrl().path());
        if (it == GStringDocuments.constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The buffer is parented to the job, so it goes away with the job; it holds its own copy
        // of the bytes, so the document may be released while the reply is still being read.
        auto* buffer = new QBuffer(job);
        buffer->setData(*it);
        buffer->open(QIODevice::ReadOnly);
        // Every string document is served as UTF-8 HTML.
        job->reply("text/html;charset=utf-8", buffer);
    }
};

TStringSchemeHandler* StringSchemeHandler()
{
    // One handler for all profiles, owned by qApp and never replaced.
    static TStringSchemeHandler* handler = new TStringSchemeHandler(qApp);
    return handler;
}

// A profile with the number of its current holders.
struct TSharedProfile
{
    QWebEngineProfile* Profile = nullptr;
    int Refs = 0;
};
// Keyed by lowercased storage path, with "|private" added for private profiles.
QHash<QString, TSharedProfile> GProfiles;

} // namespace

bool StringSchemeAvailable()
{
    // schemeByName gives an unnamed scheme when the scheme was not registered, so an empty name
    // means "not available".
    return !QWebEngineUrlScheme::schemeByName(RuntimeStringScheme).name().isEmpty();
}

QUrl RegisterStringDocument(const QByteArray& html)
{
    // The first call gives id "doc-1" and a URL whose path is "doc-1", the key the handler looks
    // up.
    const QString id = QStringLiteral("doc-%1").arg(++GNextStringDocument);
    GStringDocuments.insert(id, html);
    return QUrl(QStringLiteral("%1:%2").arg(QLatin1String(RuntimeStringScheme), id));
}

void ReleaseStringDocument(const QUrl& url)
{
    // URLs of other schemes are ignored.
    if (url.scheme() == QLatin1String(RuntimeStringScheme))
        GStringDocuments.remove(url.path());
}

QString ReportedUrl(const QUrl& url)
{
    // String documents, data URLs and empty URLs all report about:blank, so the internal address
    // never reaches the host.
    if (url.scheme() == QLatin1String(RuntimeStringScheme) || url.scheme() == u"data" ||
        url.isEmpty())
        return QStringLiteral("about:blank");
    return url.toString(QUrl::FullyEncoded);
}

QWebEngineProfile* AcquireProfile(const QString& userDataFolder, const QString& profileName,
                                  bool inPrivate, const TEngineOptions& options)
{
    // For folder "C:/u" and no name, storage is "C:/u/EBWebView/Default" and the key is
    // "c:/u/ebwebview/default"; folders differing only in case share a profile.
    const QString name = profileName.isEmpty() ? QStringLiteral("Default") : profileName;
    const QString storage = userDataFolder + QStringLiteral("/EBWebView/") + name;
    const QString key = storage.toLower() + (inPrivate ? QStringLiteral("|private") : QString());
    // operator[] inserts an empty entry on first use, which the null check below fills.
    TSharedProfile& shared = GProfiles[key];
    if (!shared.Profile) {
        QWebEngineProfile* p = nullptr;
        if (inPrivate) {
            // A profile built without a storage name keeps nothing on disk.
            p = new QWebEngineProfile();
        } else {
            // The storage name only has to be unique in the process; the path is what counts.
            p = new QWebEngineProfile(QStringLiteral("wv-%1").arg(qHash(key), 0, 16));
            p->setPersistentStoragePath(storage);
            p->setCachePath(storage + QStringLiteral("/Cache"));
        }
        // An empty language keeps the engine's own Accept-Language.
        if (!options.Language.isEmpty())
            p->setHttpAcceptLanguage(options.Language);
        QWebEngineSettings* s = p->settings();
        // The platform's defaults: a page from a file cannot read other local files, PDF
        // files open in the browser's viewer.
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls,
                        options.FileAccessFromFiles);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, true);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        // The string handler is installed only when the scheme was registered.
        if (StringSchemeAvailable())
            p->installUrlSchemeHandler(RuntimeStringScheme, StringSchemeHandler());
        // Options take effect only when the profile is created; later holders of the same key get
        // the first caller's settings.
        shared.Profile = p;
    }
    // Every acquire must be matched by one ReleaseProfile.
    ++shared.Refs;
    return shared.Profile;
}

void ReleaseProfile(QWebEngineProfile* profile)
{
    // A linear search by pointer; a pointer not in the table does nothing.
    for (auto it = GProfiles.begin(); it != GProfiles.end(); ++it) {
        if (it->Profile != profile)
            continue;
        if (--it->Refs == 0) {
            // Pages of the profile are deleted before this; the profile follows on the loop.
            profile->deleteLater();
            // The function returns right after erase, so the invalidated iterator is never used
            // again.
            GProfiles.erase(it);
        }
        return;
    }
}

// ---- Small objects --------------------------------------------------------------------------

HRESULT TSettings::QueryInterface(REFIID riid, void** ppv)
{
    // The settings object answers to all nine settings versions.
    return QueryInterfaces<ICoreWebView2Settings, ICoreWebView2Settings2, ICoreWebView2Settings3,
                           ICoreWebView2Settings4, ICoreWebView2Settings5, ICoreWebView2Settings6,
                           ICoreWebView2Settings7, ICoreWebView2Settings8, ICoreWebView2Settings9>(
        riid, ppv);
}

// Shared by every setter: it stores the value and calls OnChanged on every put, even when the
// value did not change.
HRESULT TSettings::Put(bool& field, BOOL value)
{
    WV_CHECK_THREAD();
    // Any nonzero BOOL counts as true.
    field = value != FALSE;
    if (OnChanged)
        OnChanged();
    return S_OK;
}

HRESULT TSettings::get_IsScriptEnabled(BOOL* value)
{
    WV_CHECK_THREAD();
    return HandOutValue(ScriptEnabled ? TRUE : FALSE, value);
}

HRESULT TSettings::put_IsScriptEnabled(BOOL value)
{
    return Put(ScriptEnabled, value);
}

HRESULT TSettings::get_IsWebMessageEnabled(BOOL* value)
{
    WV_CHECK_THREAD();
    return HandOutValue(WebMessageEnabled ? TRUE : FALSE, value);
}

HRESULT TSettings::put_IsWebMessageEnabled(BOOL value)
{
    return Put(WebMessageEnabled, value);
}

HRESULT TSettings::get_AreDefaultScriptDialogsEnabled(BOOL* value)
{
    WV_CHECK_THREAD();
    return HandOutValue(DefaultScriptDialogsEnabled ? TRUE : FALSE, value);
}

HRESULT TSettings::put_AreDefaultScriptDialogsEnabled(BOOL value)
{
    return Put(DefaultScriptDialogsEnabled, value);
}

HRESULT TPrintSettings::QueryInterface(REFIID riid, void** ppv)
{
    return QueryInterfaces<ICoreWebView2PrintSettings, ICoreWebView2PrintSettings2>(riid, ppv);
}

HRESULT TFindOptions::QueryInterface(REFIID riid, void** ppv)
{
    return QueryInterfaces<ICoreWebView2FindOptions>(riid, ppv);
}

HRESULT TProfile::QueryInterface(REFIID riid, void** ppv)
{
    return QueryInterfaces<ICoreWebView2Profile, ICoreWebView2Profile2, ICoreWebView2Profile3,
                           ICoreWebView2Profile4, ICoreWebView2Profile5, ICoreWebView2Profile6,
                           ICoreWebView2Profile7, ICoreWebView2Profile8>(riid, ppv);
}

// Registrations are kept in FDeleted; tokens come from its Add.
HRESULT TProfile::add_Deleted(ICoreWebView2ProfileDeletedEventHandler* h, EventRegistrationToken* t)
{
    WV_CHECK_THREAD();
    return FDeleted.Add(h, t);
}

HRESULT TProfile::remove_Deleted(EventRegistrationToken t)
{
    WV_CHECK_THREAD();
    return FDeleted.Remove(t);
}

HRESULT TControllerOptions::QueryInterface(REFIID riid, void** ppv)
{
    return QueryInterfaces<ICoreWebView2ControllerOptions, ICoreWebView2ControllerOptions2,
                           ICoreWebView2ControllerOptions3, ICoreWebView2ControllerOptions4>(riid,
                                                                                             ppv);
}

// Controller options report a wrong thread with UI_E_WRONG_THREAD instead of the WV_CHECK_THREAD
// check.
HRESULT TControllerOptions::put_ProfileName(LPCWSTR value)
{
    if (!OnOwnThread())
        return UI_E_WRONG_THREAD;
    const QString name = FromWide(value);
    // Letters, digits and #@$()+-_~. and blanks, at most 64, not ending in a blank or a dot.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9#@$()+\\-_~. ]{0,64}$"));
    if (!valid.match(name).hasMatch() || name.endsWith(u' ') || name.endsWith(u'.'))
        return E_INVALIDARG;
    Settings.ProfileName = name;
    return S_OK;
}

HRESULT TControllerOptions::put_IsInPrivateModeEnabled(BOOL value)
{
    if (!OnOwnThread())
        return UI_E_WRONG_THREAD;
    Settings.InPrivate = value != 0;
    return S_OK;
}

HRESULT TControllerOptions::put_ScriptLocale(LPCWSTR value)
{
    if (!OnOwnThread())
        return UI_E_WRONG_THREAD;
    Settings.ScriptLocale = FromWide(value);
    return S_OK;
}

HRESULT TControllerOptions::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value)
{
    if (!OnOwnThread())
        return UI_E_WRONG_THREAD;
    // Only alpha 0 or 255 is taken.
    if (value.A != 0 && value.A != 255)
        return E_INVALIDARG; // partly transparent backgrounds are not supported
    Settings.Background = value;
    return S_OK;
}

HRESULT TControllerOptions::put_AllowHostInputProcessing(BOOL value)
{
    if (!OnOwnThread())
        return UI_E_WRONG_THREAD;
    Settings.AllowHostInputProcessing = value != 0;
    return S_OK;
}

// ---- The environment ------------------------------------------------------------------------

TEnvironment::TEnvironment(const QString& userDataFolder, const TEngineOptions& options)
    : FUserDataFolder(userDataFolder), FOptions(options)
{
    // The environment holds the default persistent profile for its whole life, so it stays alive
    // even while no controller uses it.
    FWarmProfile = AcquireProfile(FUserDataFolder, QString(), false, FOptions);
}

TEnvironment::~TEnvironment()
{
    ReleaseProfile(FWarmProfile);
}

HRESULT TEnvironment::QueryInterface(REFIID riid, void** ppv)
{
    // The environment answers to fifteen versions.
    return QueryInterfaces<
        ICoreWebView2Environment, ICoreWebView2Environment2, ICoreWebView2Environment3,
        ICoreWebView2Environment4, ICoreWebView2Environment5, ICoreWebView2Environment6,
        ICoreWebView2Environment7, ICoreWebView2Environment8, ICoreWebView2Environment9,
        ICoreWebView2Environment10, ICoreWebView2Environment11, ICoreWebView2Environment12,
        ICoreWebView2Environment13, ICoreWebView2Environment14, ICoreWebView2Environment15>(riid,
                                                                                            ppv);
}

HRESULT TEnvironment::CreateCoreWebView2Controller(
    HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler)
{
    WV_CHECK_THREAD();
    // Without options the controller gets default settings.
    return CreateController(parentWindow, nullptr, handler);
}

HRESULT TEnvironment::CreateCoreWebView2ControllerWithOptions(
    HWND parentWindow, ICoreWebView2ControllerOptions* options,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler)
{
    WV_CHECK_THREAD();
    return CreateController(parentWindow, options, handler);
}

HRESULT
TEnvironment::CreateController(HWND parentWindow, ICoreWebView2ControllerOptions* options,
                               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler)
{
    // The handler is the only way the result comes back, so it is required.
    if (!handler)
        return E_POINTER;
    QWidget* parent = WindowFromHandle(parentWindow);
    if (!parent)
        return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    TControllerSettings settings;
    if (options) {
        // Only options made by this runtime are accepted; any other object gives E_INVALIDARG.
        auto* ours = dynamic_cast<TControllerOptions*>(options);
        if (!ours)
            return E_INVALIDARG;
        settings = ours->Settings;
    }
    // These references keep the handler and the environment alive until the posted call runs; the
    // QPointer notices if the parent widget is deleted.
    TComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> done(handler);
    TComPtr<TEnvironment> self(this);
    QPointer<QWidget> host(parent);
    // S_OK returns at once and the controller is made later, so the handler never runs before this
    // call has returned.
    Post([self, done, host, settings] {
        if (!host) {
            // A parent deleted in the meantime gives E_ABORT and no controller.
            CallHost("controller completed", [&] { done->Invoke(E_ABORT, nullptr); });
            return;
        }
        // Attach adopts the reference that new creates, so the controller lives as long as the
        // references handed out.
        auto controller = TComPtr<TController>::Attach(new TController(self.Get(), host, settings));
        CallHost("controller completed", [&] { done->Invoke(S_OK, controller.Get()); });
    });
    return S_OK;
}

HRESULT
TEnvironment::add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler* h,
                                             EventRegistrationToken* t)
{
    WV_CHECK_THREAD();
    return FNewBrowserVersion.Add(h, t);
}

HRESULT TEnvironment::remove_NewBrowserVersionAvailable(EventRegistrationToken t)
{
    WV_CHECK_THREAD();
    return FNewBrowserVersion.Remove(t);
}

HRESULT TEnvironment::CreateCoreWebView2CompositionController(
    HWND, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler*)
{
    return E_NOTIMPL; // the engine draws only into windows of its own
}

HRESULT TEnvironment::CreateCoreWebView2CompositionControllerWithOptions(
    HWND, ICoreWebView2ControllerOptions*,
    ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler*)
{
    return E_NOTIMPL;
}

HRESULT TEnvironment::add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* h,
                                               EventRegistrationToken* t)
{
    WV_CHECK_THREAD();
    return FBrowserProcessExited.Add(h, t); // the browser process is this process
}

HRESULT TEnvironment::remove_BrowserProcessExited(EventRegistrationToken t)
{
    WV_CHECK_THREAD();
    return FBrowserProcessExited.Remove(t);
}

HRESULT TEnvironment::CreatePrintSettings(ICoreWebView2PrintSettings** out)
{
    WV_CHECK_THREAD();
    // Each call hands out a new print-settings object.
    return HandOutNew<TPrintSettings>(out);
}

HRESULT TEnvironment::get_UserDataFolder(LPWSTR* value)
{
    WV_CHECK_THREAD();
    // On Windows this gives backslash separators.
    return HandOutString(QDir::toNativeSeparators(FUserDataFolder), value);
}

HRESULT TEnvironment::add_ProcessInfosChanged(ICoreWebView2ProcessInfosChangedEventHandler* h,
                                              EventRegistrationToken* t)
{
    WV_CHECK_THREAD();
    return FProcessInfosChanged.Add(h, t);
}

HRESULT TEnvironment::remove_ProcessInfosChanged(EventRegistrationToken t)
{
    WV_CHECK_THREAD();
    return FProcessInfosChanged.Remove(t);
}

HRESULT TEnvironment::CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options)
{
    WV_CHECK_THREAD();
    return HandOutNew<TControllerOptions>(options);
}

HRESULT TEnvironment::CreateFindOptions(ICoreWebView2FindOptions** value)
{
    WV_CHECK_THREAD();
    return HandOutNew<TFindOptions>(value);
}

} // namespace wvruntime
