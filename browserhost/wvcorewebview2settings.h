// The owners of the webview's companion objects: its settings, a print-settings object, its profile
// (with the profile's one event) and a find-options object.
#pragma once

#include "wvwrapper.h"

// Owns the webview's settings object and up to nine versions of it; copying is deleted so each
// wrapper is the sole holder of its chain.
class TCoreWebView2Settings
{
public:
    explicit TCoreWebView2Settings(ICoreWebView2Settings* aBaseIntf);
    virtual ~TCoreWebView2Settings();
    TCoreWebView2Settings(const TCoreWebView2Settings&) = delete;
    TCoreWebView2Settings& operator=(const TCoreWebView2Settings&) = delete;

    // True while the base interface is held; the newer versions may still be empty.
    bool GetInitialized() const { return static_cast<bool>(FBaseIntf); }
    bool Initialized() const { return GetInitialized(); }
    ICoreWebView2Settings* BaseIntf() const { return FBaseIntf.Get(); }
    // Public, but it releases every interface, the base included, which leaves the wrapper
    // unusable.
    void InitializeFields();

    // The webview's switches for the page's script, its messages to the host and the runtime's
    // own script dialogs; a setter reports whether the runtime took the value.
    bool GetIsScriptEnabled() const;
    bool SetIsScriptEnabled(bool aValue);
    bool GetIsWebMessageEnabled() const;
    bool SetIsWebMessageEnabled(bool aValue);
    bool GetAreDefaultScriptDialogsEnabled() const;
    bool SetAreDefaultScriptDialogsEnabled(bool aValue);

private:
    // The base interface every getter and setter goes through.
    TComPtr<ICoreWebView2Settings> FBaseIntf;
    // FBaseIntf2 to FBaseIntf9 are filled only for versions the object answers to, and stay empty
    // otherwise.
    TComPtr<ICoreWebView2Settings2> FBaseIntf2;
    TComPtr<ICoreWebView2Settings3> FBaseIntf3;
    TComPtr<ICoreWebView2Settings4> FBaseIntf4;
    TComPtr<ICoreWebView2Settings5> FBaseIntf5;
    TComPtr<ICoreWebView2Settings6> FBaseIntf6;
    TComPtr<ICoreWebView2Settings7> FBaseIntf7;
    TComPtr<ICoreWebView2Settings8> FBaseIntf8;
    TComPtr<ICoreWebView2Settings9> FBaseIntf9;
};

// Owns a print-settings object and its second version, if the object has one.
class TCoreWebView2PrintSettings
{
public:
    explicit TCoreWebView2PrintSettings(ICoreWebView2PrintSettings* aBaseIntf);
    virtual ~TCoreWebView2PrintSettings();
    TCoreWebView2PrintSettings(const TCoreWebView2PrintSettings&) = delete;
    TCoreWebView2PrintSettings& operator=(const TCoreWebView2PrintSettings&) = delete;

    bool GetInitialized() const { return static_cast<bool>(FBaseIntf); }
    bool Initialized() const { return GetInitialized(); }
    ICoreWebView2PrintSettings* BaseIntf() const { return FBaseIntf.Get(); }

private:
    TComPtr<ICoreWebView2PrintSettings> FBaseIntf;
    TComPtr<ICoreWebView2PrintSettings2> FBaseIntf2;
};

// Owns the profile, up to eight versions of it, and the one subscription to its Deleted event.
class TCoreWebView2Profile
{
public:
    explicit TCoreWebView2Profile(ICoreWebView2Profile* aBaseIntf);
    virtual ~TCoreWebView2Profile();
    TCoreWebView2Profile(const TCoreWebView2Profile&) = delete;
    TCoreWebView2Profile& operator=(const TCoreWebView2Profile&) = delete;

    bool GetInitialized() const { return static_cast<bool>(FBaseIntf); }
    bool Initialized() const { return GetInitialized(); }
    ICoreWebView2Profile* BaseIntf() const { return FBaseIntf.Get(); }
    void InitializeFields();
    // Only zeroes the token; it does not unregister anything.
    void InitializeTokens();
    // False when the wrapper has no base interface or the subscription fails.
    bool AddProfileDeletedEvent(TComponent* aBrowserComponent);
    bool AddAllBrowserEvents(TComponent* aBrowserComponent);
    // Unregisters through the eighth version and zeroes the token; the destructor calls it.
    void RemoveAllEvents();
    // A nonzero token means a Deleted handler is registered.
    bool ProfileDeletedSubscribed() const { return FProfileDeletedToken.value != 0; }

private:
    TComPtr<ICoreWebView2Profile> FBaseIntf;
    TComPtr<ICoreWebView2Profile2> FBaseIntf2;
    TComPtr<ICoreWebView2Profile3> FBaseIntf3;
    TComPtr<ICoreWebView2Profile4> FBaseIntf4;
    TComPtr<ICoreWebView2Profile5> FBaseIntf5;
    TComPtr<ICoreWebView2Profile6> FBaseIntf6;
    TComPtr<ICoreWebView2Profile7> FBaseIntf7;
    TComPtr<ICoreWebView2Profile8> FBaseIntf8;
    // Starts at zero, the "not subscribed" mark.
    EventRegistrationToken FProfileDeletedToken{0};
};

// Owns a find-options object; unlike the others it has no Initialized alias and no newer versions.
class TCoreWebView2FindOptions
{
public:
    explicit TCoreWebView2FindOptions(ICoreWebView2FindOptions* aBaseIntf);
    virtual ~TCoreWebView2FindOptions();
    TCoreWebView2FindOptions(const TCoreWebView2FindOptions&) = delete;
    TCoreWebView2FindOptions& operator=(const TCoreWebView2FindOptions&) = delete;

    bool GetInitialized() const { return static_cast<bool>(FBaseIntf); }
    ICoreWebView2FindOptions* BaseIntf() const { return FBaseIntf.Get(); }

private:
    TComPtr<ICoreWebView2FindOptions> FBaseIntf;
};
