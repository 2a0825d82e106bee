/*
 * Wraps the runtime's settings, print-settings, profile and find-options objects for the host,
 * each wrapper holding the base interface plus any newer versions the object answers to. The
 * constructors fetch those versions once with QueryVersionChain, and ReleaseVersionChain drops
 * them again. The settings getters and setters go through two member-pointer helpers that turn a
 * missing interface or a failed call into false. The profile wrapper subscribes to the Deleted
 * event through its eighth version and keeps the registration token. Its destructor removes that
 * subscription before it releases the interfaces.
 */
#include "wvcorewebview2settings.h"

#include "wvcorewebview2delegates.h"

// ---- Settings -------------------------------------------------------------------------------

TCoreWebView2Settings::TCoreWebView2Settings(ICoreWebView2Settings* aBaseIntf)
{
    // The fields are still empty here, so this release does nothing; the chain is then filled from
    // aBaseIntf.
    InitializeFields();
    FBaseIntf = TComPtr<ICoreWebView2Settings>(aBaseIntf);
    // A version the object does not answer to stays empty, so only FBaseIntf decides
    // GetInitialized.
    QueryVersionChain(FBaseIntf.Get(), FBaseIntf2, FBaseIntf3, FBaseIntf4, FBaseIntf5, FBaseIntf6,
                      FBaseIntf7, FBaseIntf8, FBaseIntf9);
}

TCoreWebView2Settings::~TCoreWebView2Settings()
{
    // Reuses InitializeFields to release every held version, the base one included.
    InitializeFields();
}

void TCoreWebView2Settings::InitializeFields()
{
    // Empties all nine pointers, so after any call GetInitialized is false and every getter and
    // setter fails until a new wrapper is made.
    ReleaseVersionChain(FBaseIntf, FBaseIntf2, FBaseIntf3, FBaseIntf4, FBaseIntf5, FBaseIntf6,
                        FBaseIntf7, FBaseIntf8, FBaseIntf9);
}

namespace {

// False stands for three cases the caller cannot tell apart: no interface, a failed getter, or the
// flag being off.
bool GetFlag(ICoreWebView2Settings* aSettings,
             HRESULT (STDMETHODCALLTYPE ICoreWebView2Settings::*aGetter)(BOOL*))
{
    BOOL value = FALSE;
    // Short-circuiting keeps the getter from being called through a null interface.
    return aSettings && SUCCEEDED((aSettings->*aGetter)(&value)) && value != FALSE;
}

bool SetFlag(ICoreWebView2Settings* aSettings,
             HRESULT (STDMETHODCALLTYPE ICoreWebView2Settings::*aSetter)(BOOL), bool aValue)
{
    // The result says whether the runtime took the call, not which value the flag now has.
    return aSettings && SUCCEEDED((aSettings->*aSetter)(aValue ? TRUE : FALSE));
}

} // namespace

bool TCoreWebView2Settings::GetIsScriptEnabled() const
{
    return GetFlag(FBaseIntf.Get(), &ICoreWebView2Settings::get_IsScriptEnabled);
}

bool TCoreWebView2Settings::SetIsScriptEnabled(bool aValue)
{
    return SetFlag(FBaseIntf.Get(), &ICoreWebView2Settings::put_IsScriptEnabled, aValue);
}

bool TCoreWebView2Settings::GetIsWebMessageEnabled() const
{
    return GetFlag(FBaseIntf.Get(), &ICoreWebView2Settings::get_IsWebMessageEnabled);
}

bool TCoreWebView2Settings::SetIsWebMessageEnabled(bool aValue)
{
    return SetFlag(FBaseIntf.Get(), &ICoreWebView2Settings::put_IsWebMessageEnabled, aValue);
}

bool TCoreWebView2Settings::GetAreDefaultScriptDialogsEnabled() const
{
    return GetFlag(FBaseIntf.Get(), &ICoreWebView2Settings::get_AreDefaultScriptDialogsEnabled);
}

bool TCoreWebView2Settings::SetAreDefaultScriptDialogsEnabled(bool aValue)
{
    return SetFlag(FBaseIntf.Get(), &ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled,
                   aValue);
}

// ---- Print settings -------------------------------------------------------------------------

TCoreWebView2PrintSettings::TCoreWebView2PrintSettings(ICoreWebView2PrintSettings* aBaseIntf)
    : FBaseIntf(aBaseIntf)
{
    // Print settings have only one newer version to look for.
    QueryVersionChain(FBaseIntf.Get(), FBaseIntf2);
}

TCoreWebView2PrintSettings::~TCoreWebView2PrintSettings()
{
    // Releases both pointers; FBaseIntf2 may already be empty.
    ReleaseVersionChain(FBaseIntf, FBaseIntf2);
}

// ---- Profile --------------------------------------------------------------------------------

TCoreWebView2Profile::TCoreWebView2Profile(ICoreWebView2Profile* aBaseIntf)
{
    // The fields are empty at this point; the chain of eight profile versions is then filled from
    // aBaseIntf.
    InitializeFields();
    FBaseIntf = TComPtr<ICoreWebView2Profile>(aBaseIntf);
    QueryVersionChain(FBaseIntf.Get(), FBaseIntf2, FBaseIntf3, FBaseIntf4, FBaseIntf5, FBaseIntf6,
                      FBaseIntf7, FBaseIntf8);
}

TCoreWebView2Profile::~TCoreWebView2Profile()
{
    // Must run before InitializeFields: removal needs the base interface for GetInitialized and
    // FBaseIntf8 for remove_Deleted, so the reverse order would leave the handler registered.
    RemoveAllEvents();
    InitializeFields();
}

void TCoreWebView2Profile::InitializeFields()
{
    ReleaseVersionChain(FBaseIntf, FBaseIntf2, FBaseIntf3, FBaseIntf4, FBaseIntf5, FBaseIntf6,
                        FBaseIntf7, FBaseIntf8);
}

void TCoreWebView2Profile::InitializeTokens()
{
    // Zero marks "not subscribed" for RemoveAllEvents and ProfileDeletedSubscribed.
    FProfileDeletedToken.value = 0;
}

bool TCoreWebView2Profile::AddProfileDeletedEvent(TComponent* aBrowserComponent)
{
    // Nothing is subscribed without the base interface; the Deleted event lives on the eighth
    // version, and FProfileDeletedToken is handed over as the slot for the registration's token.
    return GetInitialized() &&
           SubscribeEvent<TCoreWebView2ProfileDeletedEventHandler>(
               FBaseIntf8.Get(), FProfileDeletedToken, BrowserEventsOf(aBrowserComponent),
               &ICoreWebView2Profile8::add_Deleted);
}

bool TCoreWebView2Profile::AddAllBrowserEvents(TComponent* aBrowserComponent)
{
    // The Deleted event is the only one the profile wraps, so this is its whole list.
    return AddProfileDeletedEvent(aBrowserComponent);
}

void TCoreWebView2Profile::RemoveAllEvents()
{
    // With no base interface the token is left as it is.
    if (!GetInitialized())
        return;
    // Skipped when nothing was subscribed or the eighth version is missing.
    if (FBaseIntf8 && FProfileDeletedToken.value != 0)
        FBaseIntf8->remove_Deleted(FProfileDeletedToken);
    // Zeroing after removal makes a second call a no-op.
    InitializeTokens();
}

// ---- Find options ---------------------------------------------------------------------------

TCoreWebView2FindOptions::TCoreWebView2FindOptions(ICoreWebView2FindOptions* aBaseIntf)
    : FBaseIntf(aBaseIntf)
{}

TCoreWebView2FindOptions::~TCoreWebView2FindOptions()
{
    // Find options hold no version chain; only the base interface is released.
    FBaseIntf.Reset();
}
