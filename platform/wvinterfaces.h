// Our declarations of the browser runtime's interfaces, written from how the browser host
// calls them: the environment, controller, webview and their companion objects, the handler
// and event-argument interfaces, the option objects the host implements, and the exports of
// the loader library and the runtime client library.
//
// Members are declared only where the host calls them; a later interface version derives
// from the one before, so every version chain is unbroken. Interfaces the host implements
// (the environment options and the custom scheme registration) name their accessors
// Get_/Set_ as the host's classes do; the runtime's own use get_/put_/add_/remove_.
#pragma once

#include "com.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Declares a pure virtual method that returns an HRESULT and uses the standard calling convention.
// Slots follow declaration order, so the host and this runtime must be built against these same
// declarations. Inserting a member ahead of another shifts every later slot.
#define QV_METHOD(NAME, ...) virtual HRESULT STDMETHODCALLTYPE NAME(__VA_ARGS__) = 0
// Each event takes two slots, in a fixed order. For example, QV_EVENT(GotFocus, H) yields
// add_GotFocus(H*, EventRegistrationToken*) followed by remove_GotFocus(EventRegistrationToken).
// The token filled by add_ is the only key remove_ accepts. The expansion leaves off the final
// semicolon, so every use supplies it.
#define QV_EVENT(NAME, HANDLER)                                                                    \
    QV_METHOD(add_##NAME, HANDLER* eventHandler, EventRegistrationToken* token);                   \
    QV_METHOD(remove_##NAME, EventRegistrationToken token)

// ---- Values ---------------------------------------------------------------------------------

struct COREWEBVIEW2_COLOR
{
    // The struct is passed by value through put_DefaultBackgroundColor, so its four one-byte
    // fields must keep this declared order; each holds 0 to 255.
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

using COREWEBVIEW2_MOVE_FOCUS_REASON = INT32;
// The type is INT32 rather than an enum so it has a fixed four-byte width wherever it crosses the
// interface. ICoreWebView2Controller::MoveFocus takes these values.
constexpr COREWEBVIEW2_MOVE_FOCUS_REASON COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0;
constexpr COREWEBVIEW2_MOVE_FOCUS_REASON COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT = 1;
constexpr COREWEBVIEW2_MOVE_FOCUS_REASON COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS = 2;

using COREWEBVIEW2_CHANNEL_SEARCH_KIND = INT32;
// ICoreWebView2EnvironmentOptions7 reads and writes this value through Get_/Set_ChannelSearchKind.
constexpr COREWEBVIEW2_CHANNEL_SEARCH_KIND COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE = 0;
constexpr COREWEBVIEW2_CHANNEL_SEARCH_KIND COREWEBVIEW2_CHANNEL_SEARCH_KIND_LEAST_STABLE = 1;

using COREWEBVIEW2_RELEASE_CHANNELS = INT32;
// Each channel below is a separate bit, so a set of channels is their bitwise OR. For example,
// STABLE | BETA is 1 | 2 = 3, and NONE, which is 0, is the empty set. Get_/Set_ReleaseChannels
// carry the combined mask.
constexpr COREWEBVIEW2_RELEASE_CHANNELS COREWEBVIEW2_RELEASE_CHANNELS_NONE = 0;
constexpr COREWEBVIEW2_RELEASE_CHANNELS COREWEBVIEW2_RELEASE_CHANNELS_STABLE = 1;
constexpr COREWEBVIEW2_RELEASE_CHANNELS COREWEBVIEW2_RELEASE_CHANNELS_BETA = 2;
constexpr COREWEBVIEW2_RELEASE_CHANNELS COREWEBVIEW2_RELEASE_CHANNELS_DEV = 4;
constexpr COREWEBVIEW2_RELEASE_CHANNELS COREWEBVIEW2_RELEASE_CHANNELS_CANARY = 8;

using COREWEBVIEW2_SCRIPT_DIALOG_KIND = INT32;
// The kind travels in ICoreWebView2ScriptDialogOpeningEventArgs::get_Kind and in
// TWebView::ScriptDialog. The default text and result text matter only for PROMPT, the last of the
// three.
constexpr COREWEBVIEW2_SCRIPT_DIALOG_KIND COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT = 0;
constexpr COREWEBVIEW2_SCRIPT_DIALOG_KIND COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM = 1;
constexpr COREWEBVIEW2_SCRIPT_DIALOG_KIND COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT = 2;

using COREWEBVIEW2_SCROLLBAR_STYLE = INT32;
// ICoreWebView2EnvironmentOptions8 carries this value through Get_/Set_ScrollBarStyle.
constexpr COREWEBVIEW2_SCROLLBAR_STYLE COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT = 0;
constexpr COREWEBVIEW2_SCROLLBAR_STYLE COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY = 1;

// Passed on unchanged by the host; this runtime never reports them.
using COREWEBVIEW2_PRINT_STATUS = INT32;
using COREWEBVIEW2_SAVE_AS_UI_RESULT = INT32;

// ---- Forward declarations -------------------------------------------------------------------

struct ICoreWebView2;
// These are declared ahead because the completion handlers and event handlers below name them as
// pointer parameters before their full definitions appear further down.
struct ICoreWebView2Controller;
struct ICoreWebView2CompositionController;
struct ICoreWebView2Environment;
struct ICoreWebView2ControllerOptions;
struct ICoreWebView2Settings;
struct ICoreWebView2PrintSettings;
struct ICoreWebView2Profile;
struct ICoreWebView2FindOptions;
struct ICoreWebView2DevToolsProtocolEventReceiver;
struct ICoreWebView2CustomSchemeRegistration;

// ---- Objects the host only passes along -----------------------------------------------------

QUORVEL_INTERFACE(IStream, IUnknown){};
// These interfaces have empty bodies and so only the IUnknown slots. Code holding one can count
// references and query it for other interfaces, but call nothing of its own.
QUORVEL_INTERFACE(ICoreWebView2Frame, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2DownloadOperation, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2CookieList, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2PermissionSettingCollectionView, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2ProcessExtendedInfoCollection, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2BrowserExtension, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2BrowserExtensionList, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2ExecuteScriptResult, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2ContextMenuItem, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2Notification, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2Find, IUnknown){};

// ---- Event arguments ------------------------------------------------------------------------

QUORVEL_INTERFACE(ICoreWebView2NavigationStartingEventArgs, IUnknown)
{
    // Each of these getters hands back its value through an out pointer and reports success or
    // failure in the HRESULT.
    QV_METHOD(get_Uri, LPWSTR * uri);
    QV_METHOD(get_IsUserInitiated, BOOL * isUserInitiated);
    QV_METHOD(get_IsRedirected, BOOL * isRedirected);
    // A handler that sets Cancel stops the navigation before anything of it is loaded;
    // E_NOTIMPL for a navigation the engine started without asking (it then goes on).
    QV_METHOD(get_Cancel, BOOL * cancel);
    QV_METHOD(put_Cancel, BOOL cancel);
    // NavigationCompletedEventArgs also has a get_NavigationId. A host can use that shared UINT64
    // id to pair a navigation's start with its end, which matters when one navigation replaces
    // another before finishing.
    QV_METHOD(get_NavigationId, UINT64 * navigationId);
};
// FrameNavigationCompleted uses the same argument type as NavigationCompleted, so a single handler
// object can serve both.
QUORVEL_INTERFACE(ICoreWebView2NavigationCompletedEventArgs, IUnknown)
{
    // When this is FALSE, the navigation still counts as ended; it is the final event for that
    // navigation id.
    QV_METHOD(get_IsSuccess, BOOL * isSuccess);
    QV_METHOD(get_NavigationId, UINT64 * navigationId);
};
// These have no members. Their events carry nothing beyond the fact that they happened, and the
// handler reads any new state from the sender.
QUORVEL_INTERFACE(ICoreWebView2SourceChangedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2ContentLoadingEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2NewWindowRequestedEventArgs, IUnknown)
{
    // This is the only member declared, so a handler can learn the requested address but nothing
    // else about the new window.
    QV_METHOD(get_Uri, LPWSTR * uri);
};
QUORVEL_INTERFACE(ICoreWebView2WebResourceRequestedEventArgs, IUnknown){};
// Raised instead of the runtime's own dialog when the default script dialogs are off; the dialog
// counts as dismissed unless the handler calls Accept before it returns.
QUORVEL_INTERFACE(ICoreWebView2ScriptDialogOpeningEventArgs, IUnknown)
{
    // These four getters describe the dialog. The methods after them carry the handler's answer
    // back.
    QV_METHOD(get_Uri, LPWSTR * uri);
    QV_METHOD(get_Kind, COREWEBVIEW2_SCRIPT_DIALOG_KIND * kind);
    QV_METHOD(get_Message, LPWSTR * message);
    QV_METHOD(Accept);
    QV_METHOD(get_DefaultText, LPWSTR * defaultText);
    // These apply to a PROMPT dialog. The text put here becomes the prompt's answer, but only once
    // Accept is also called.
    QV_METHOD(get_ResultText, LPWSTR * resultText);
    QV_METHOD(put_ResultText, LPCWSTR resultText);
};
// Version 2 adds no slots, so querying for it returns an object whose callable methods are just
// those of IUnknown.
QUORVEL_INTERFACE(ICoreWebView2PermissionRequestedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2PermissionRequestedEventArgs2,
                  ICoreWebView2PermissionRequestedEventArgs){};
QUORVEL_INTERFACE(ICoreWebView2ProcessFailedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs, IUnknown)
{
    QV_METHOD(get_Source, LPWSTR * source);
    // This gives the message as JSON text. A string message is therefore a quoted JSON string,
    // such as "hi" with its quotes, and TryGetWebMessageAsString gives it back without them.
    QV_METHOD(get_WebMessageAsJson, LPWSTR * webMessageAsJson);
    // E_INVALIDARG when the message is not a string.
    QV_METHOD(TryGetWebMessageAsString, LPWSTR * webMessageAsString);
};
QUORVEL_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs2,
                  ICoreWebView2WebMessageReceivedEventArgs){};
// These argument types have no members. The webview accepts the matching events but never raises
// them, so nothing is ever read from an object of these types.
QUORVEL_INTERFACE(ICoreWebView2WebResourceResponseReceivedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2DOMContentLoadedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2FrameCreatedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2DownloadStartingEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2ClientCertificateRequestedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2BasicAuthenticationRequestedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2ContextMenuRequestedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2ServerCertificateErrorDetectedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2LaunchingExternalUriSchemeEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2NotificationReceivedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2SaveAsUIShowingEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2SaveFileSecurityCheckStartingEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2ScreenCaptureStartingEventArgs, IUnknown){};
// These belong to controller events that TController accepts and never raises.
QUORVEL_INTERFACE(ICoreWebView2MoveFocusRequestedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2AcceleratorKeyPressedEventArgs, IUnknown){};
// This is the argument type of an environment event, not a webview one; its handler's sender is
// ICoreWebView2Environment.
QUORVEL_INTERFACE(ICoreWebView2BrowserProcessExitedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2DevToolsProtocolEventReceivedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2NonClientRegionChangedEventArgs, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2DragStartingEventArgs, IUnknown){};

// ---- Handlers -------------------------------------------------------------------------------

#define QV_COMPLETION(NAME, ...)                                                                   \
    QUORVEL_INTERFACE(NAME, IUnknown)                                                              \
    {                                                                                              \
        QV_METHOD(Invoke, __VA_ARGS__);                                                            \
    }
// The handler's Invoke receives the object that raised the event and its arguments. When ARGS is
// IUnknown, as for HistoryChanged, the event carries no readable data.
#define QV_HANDLER(NAME, SENDER, ARGS)                                                             \
    QUORVEL_INTERFACE(NAME, IUnknown)                                                              \
    {                                                                                              \
        QV_METHOD(Invoke, SENDER* sender, ARGS* args);                                             \
    }

// Every completion handler's Invoke takes an HRESULT first. The result after it is meaningful only
// when that code is a success.
QV_COMPLETION(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT errorCode,
              ICoreWebView2Environment* result);
// The controller created by the environment arrives here. A failed creation passes its error code,
// such as E_ABORT, in the first argument.
QV_COMPLETION(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT errorCode,
              ICoreWebView2Controller* result);
QV_COMPLETION(ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler,
              HRESULT errorCode, ICoreWebView2CompositionController* result);
// The script's outcome arrives as JSON text, not as a typed value. The caller parses it.
QV_COMPLETION(ICoreWebView2ExecuteScriptCompletedHandler, HRESULT errorCode,
              LPCWSTR resultObjectAsJson);
// The id passed here is what RemoveScriptToExecuteOnDocumentCreated takes back to unregister the
// script.
QV_COMPLETION(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT errorCode,
              LPCWSTR id);
// The DevTools method's return value arrives as JSON text, as with ExecuteScript.
QV_COMPLETION(ICoreWebView2CallDevToolsProtocolMethodCompletedHandler, HRESULT errorCode,
              LPCWSTR returnObjectAsJson);
// These operations produce no result value, so success or failure is reported by the error code
// alone.
QV_COMPLETION(ICoreWebView2CapturePreviewCompletedHandler, HRESULT errorCode);
QV_COMPLETION(ICoreWebView2ClearBrowsingDataCompletedHandler, HRESULT errorCode);
QV_COMPLETION(ICoreWebView2SetPermissionStateCompletedHandler, HRESULT errorCode);
// The result pointer here and in the two handlers below is one of the opaque interfaces declared
// earlier. It can only be held or passed on.
QV_COMPLETION(ICoreWebView2GetNonDefaultPermissionSettingsCompletedHandler, HRESULT errorCode,
              ICoreWebView2PermissionSettingCollectionView* result);
QV_COMPLETION(ICoreWebView2ProfileAddBrowserExtensionCompletedHandler, HRESULT errorCode,
              ICoreWebView2BrowserExtension* result);
QV_COMPLETION(ICoreWebView2ProfileGetBrowserExtensionsCompletedHandler, HRESULT errorCode,
              ICoreWebView2BrowserExtensionList* result);

// NavigationStarting and FrameNavigationStarting share this handler type. The args' Cancel
// therefore works the same way for both.
QV_HANDLER(ICoreWebView2NavigationStartingEventHandler, ICoreWebView2,
           ICoreWebView2NavigationStartingEventArgs);
QV_HANDLER(ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2,
           ICoreWebView2NavigationCompletedEventArgs);
QV_HANDLER(ICoreWebView2SourceChangedEventHandler, ICoreWebView2,
           ICoreWebView2SourceChangedEventArgs);
// HistoryChanged passes IUnknown as its args, so the handler learns only that the history changed.
QV_HANDLER(ICoreWebView2HistoryChangedEventHandler, ICoreWebView2, IUnknown);
QV_HANDLER(ICoreWebView2ContentLoadingEventHandler, ICoreWebView2,
           ICoreWebView2ContentLoadingEventArgs);
QV_HANDLER(ICoreWebView2DocumentTitleChangedEventHandler, ICoreWebView2, IUnknown);
QV_HANDLER(ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2,
           ICoreWebView2NewWindowRequestedEventArgs);
QV_HANDLER(ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2,
           ICoreWebView2WebResourceRequestedEventArgs);
QV_HANDLER(ICoreWebView2ScriptDialogOpeningEventHandler, ICoreWebView2,
           ICoreWebView2ScriptDialogOpeningEventArgs);
QV_HANDLER(ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2,
           ICoreWebView2PermissionRequestedEventArgs);
QV_HANDLER(ICoreWebView2ProcessFailedEventHandler, ICoreWebView2,
           ICoreWebView2ProcessFailedEventArgs);
QV_HANDLER(ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2,
           ICoreWebView2WebMessageReceivedEventArgs);
QV_HANDLER(ICoreWebView2ContainsFullScreenElementChangedEventHandler, ICoreWebView2, IUnknown);
QV_HANDLER(ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2, IUnknown);
QV_HANDLER(ICoreWebView2WebResourceResponseReceivedEventHandler, ICoreWebView2,
           ICoreWebView2WebResourceResponseReceivedEventArgs);
QV_HANDLER(ICoreWebView2DOMContentLoadedEventHandler, ICoreWebView2,
           ICoreWebView2DOMContentLoadedEventArgs);
QV_HANDLER(ICoreWebView2FrameCreatedEventHandler, ICoreWebView2,
           ICoreWebView2FrameCreatedEventArgs);
QV_HANDLER(ICoreWebView2DownloadStartingEventHandler, ICoreWebView2,
           ICoreWebView2DownloadStartingEventArgs);
QV_HANDLER(ICoreWebView2ClientCertificateRequestedEventHandler, ICoreWebView2,
           ICoreWebView2ClientCertificateRequestedEventArgs);
QV_HANDLER(ICoreWebView2IsMutedChangedEventHandler, ICoreWebView2, IUnknown);
QV_HANDLER(ICoreWebView2IsDocumentPlayingAudioChangedEventHandler, ICoreWebView2, IUnknown);
QV_HANDLER(ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler, ICoreWebView2, IUnknown);
QV_HANDLER(ICoreWebView2BasicAuthenticationRequestedEventHandler, ICoreWebView2,
           ICoreWebView2BasicAuthenticationRequestedEventArgs);
QV_HANDLER(ICoreWebView2ContextMenuRequestedEventHandler, ICoreWebView2,
           ICoreWebView2ContextMenuRequestedEventArgs);
QV_HANDLER(ICoreWebView2StatusBarTextChangedEventHandler, ICoreWebView2, IUnknown);
QV_HANDLER(ICoreWebView2ServerCertificateErrorDetectedEventHandler, ICoreWebView2,
           ICoreWebView2ServerCertificateErrorDetectedEventArgs);
QV_HANDLER(ICoreWebView2FaviconChangedEventHandler, ICoreWebView2, IUnknown);
QV_HANDLER(ICoreWebView2LaunchingExternalUriSchemeEventHandler, ICoreWebView2,
           ICoreWebView2LaunchingExternalUriSchemeEventArgs);
QV_HANDLER(ICoreWebView2NotificationReceivedEventHandler, ICoreWebView2,
           ICoreWebView2NotificationReceivedEventArgs);
QV_HANDLER(ICoreWebView2SaveAsUIShowingEventHandler, ICoreWebView2,
           ICoreWebView2SaveAsUIShowingEventArgs);
QV_HANDLER(ICoreWebView2SaveFileSecurityCheckStartingEventHandler, ICoreWebView2,
           ICoreWebView2SaveFileSecurityCheckStartingEventArgs);
QV_HANDLER(ICoreWebView2ScreenCaptureStartingEventHandler, ICoreWebView2,
           ICoreWebView2ScreenCaptureStartingEventArgs);
QV_HANDLER(ICoreWebView2DevToolsProtocolEventReceivedEventHandler, ICoreWebView2,
           ICoreWebView2DevToolsProtocolEventReceivedEventArgs);

// These handlers name ICoreWebView2Controller as the sender, since the controller raises them, not
// the webview.
QV_HANDLER(ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller,
           ICoreWebView2AcceleratorKeyPressedEventArgs);
// GotFocus and LostFocus share this one handler type. A host must register separately for each to
// tell them apart.
QV_HANDLER(ICoreWebView2FocusChangedEventHandler, ICoreWebView2Controller, IUnknown);
QV_HANDLER(ICoreWebView2MoveFocusRequestedEventHandler, ICoreWebView2Controller,
           ICoreWebView2MoveFocusRequestedEventArgs);
QV_HANDLER(ICoreWebView2ZoomFactorChangedEventHandler, ICoreWebView2Controller, IUnknown);
QV_HANDLER(ICoreWebView2RasterizationScaleChangedEventHandler, ICoreWebView2Controller, IUnknown);

// These three events come from the composition controller, which only the environment's
// CreateCoreWebView2CompositionController methods produce.
QV_HANDLER(ICoreWebView2CursorChangedEventHandler, ICoreWebView2CompositionController, IUnknown);
QV_HANDLER(ICoreWebView2NonClientRegionChangedEventHandler, ICoreWebView2CompositionController,
           ICoreWebView2NonClientRegionChangedEventArgs);
QV_HANDLER(ICoreWebView2DragStartingEventHandler, ICoreWebView2CompositionController,
           ICoreWebView2DragStartingEventArgs);

// The environment raises these, and the profile raises the last one. Their senders are those
// objects rather than a webview.
QV_HANDLER(ICoreWebView2NewBrowserVersionAvailableEventHandler, ICoreWebView2Environment, IUnknown);
QV_HANDLER(ICoreWebView2BrowserProcessExitedEventHandler, ICoreWebView2Environment,
           ICoreWebView2BrowserProcessExitedEventArgs);
QV_HANDLER(ICoreWebView2ProcessInfosChangedEventHandler, ICoreWebView2Environment, IUnknown);
QV_HANDLER(ICoreWebView2ProfileDeletedEventHandler, ICoreWebView2Profile, IUnknown);

// ---- Companion objects ----------------------------------------------------------------------

QUORVEL_INTERFACE(ICoreWebView2Settings, IUnknown)
{
    // These three pairs are the only settings members declared. TWebView::ApplySettings is the
    // webview's step that turns them into engine behaviour.
    QV_METHOD(get_IsScriptEnabled, BOOL * isScriptEnabled);
    QV_METHOD(put_IsScriptEnabled, BOOL isScriptEnabled);
    QV_METHOD(get_IsWebMessageEnabled, BOOL * isWebMessageEnabled);
    QV_METHOD(put_IsWebMessageEnabled, BOOL isWebMessageEnabled);
    // This decides where a page's dialog goes. When it is off, ScriptDialogOpening is raised, and
    // TWebView::ScriptDialog yields an answer only when the engine's own dialog is not shown.
    QV_METHOD(get_AreDefaultScriptDialogsEnabled, BOOL * areDefaultScriptDialogsEnabled);
    QV_METHOD(put_AreDefaultScriptDialogsEnabled, BOOL areDefaultScriptDialogsEnabled);
};
// Versions 2 through 9 add no slots. A pointer to ICoreWebView2Settings9 offers only the six
// accessors of ICoreWebView2Settings.
QUORVEL_INTERFACE(ICoreWebView2Settings2, ICoreWebView2Settings){};
QUORVEL_INTERFACE(ICoreWebView2Settings3, ICoreWebView2Settings2){};
QUORVEL_INTERFACE(ICoreWebView2Settings4, ICoreWebView2Settings3){};
QUORVEL_INTERFACE(ICoreWebView2Settings5, ICoreWebView2Settings4){};
QUORVEL_INTERFACE(ICoreWebView2Settings6, ICoreWebView2Settings5){};
QUORVEL_INTERFACE(ICoreWebView2Settings7, ICoreWebView2Settings6){};
QUORVEL_INTERFACE(ICoreWebView2Settings8, ICoreWebView2Settings7){};
QUORVEL_INTERFACE(ICoreWebView2Settings9, ICoreWebView2Settings8){};

// Print settings are opaque here. ICoreWebView2Environment6::CreatePrintSettings makes them, and
// they can only be held or passed on.
QUORVEL_INTERFACE(ICoreWebView2PrintSettings, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2PrintSettings2, ICoreWebView2PrintSettings){};

// Only the last profile version declares a member. A pointer to any earlier version offers only
// IUnknown.
QUORVEL_INTERFACE(ICoreWebView2Profile, IUnknown){};
QUORVEL_INTERFACE(ICoreWebView2Profile2, ICoreWebView2Profile){};
QUORVEL_INTERFACE(ICoreWebView2Profile3, ICoreWebView2Profile2){};
QUORVEL_INTERFACE(ICoreWebView2Profile4, ICoreWebView2Profile3){};
QUORVEL_INTERFACE(ICoreWebView2Profile5, ICoreWebView2Profile4){};
QUORVEL_INTERFACE(ICoreWebView2Profile6, ICoreWebView2Profile5){};
QUORVEL_INTERFACE(ICoreWebView2Profile7, ICoreWebView2Profile6){};
QUORVEL_INTERFACE(ICoreWebView2Profile8, ICoreWebView2Profile7)
{
    // Deleted is the only profile event, and its handler gets the profile as sender and no
    // arguments.
    QV_EVENT(Deleted, ICoreWebView2ProfileDeletedEventHandler);
};

// Find options are opaque. ICoreWebView2Environment15::CreateFindOptions hands them out.
QUORVEL_INTERFACE(ICoreWebView2FindOptions, IUnknown){};

// The webview's GetDevToolsProtocolEventReceiver returns this object for one event name. A handler
// added here then receives the events of that name.
QUORVEL_INTERFACE(ICoreWebView2DevToolsProtocolEventReceiver, IUnknown)
{
    QV_EVENT(DevToolsProtocolEventReceived, ICoreWebView2DevToolsProtocolEventReceivedEventHandler);
};

// ---- The webview ----------------------------------------------------------------------------

QUORVEL_INTERFACE(ICoreWebView2, IUnknown)
{
    QV_METHOD(get_Settings, ICoreWebView2Settings * *settings);
    // The current document's address; "about:blank" for a page shown from a string.
    QV_METHOD(get_Source, LPWSTR * uri);
    // E_INVALIDARG for a text that is not an absolute address.
    QV_METHOD(Navigate, LPCWSTR uri);
    // NavigateToString takes the document's HTML itself, not an address, so get_Source cannot
    // report where it came from.
    QV_METHOD(NavigateToString, LPCWSTR htmlContent);
    QV_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler);
    QV_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler);
    QV_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler);
    QV_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler);
    QV_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler);
    // Because these events share their handler and argument types with the main-frame ones, the
    // same Cancel rule applies to a frame's navigation.
    QV_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler);
    QV_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler);
    QV_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler);
    QV_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler);
    QV_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler);
    // The script is registered for documents created after this call. Its id comes back later
    // through the handler rather than as a return value.
    QV_METHOD(AddScriptToExecuteOnDocumentCreated, LPCWSTR javaScript,
              ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler * handler);
    QV_METHOD(RemoveScriptToExecuteOnDocumentCreated, LPCWSTR id);
    // The result is the script value's JSON text ("null" for undefined).
    QV_METHOD(ExecuteScript, LPCWSTR javaScript,
              ICoreWebView2ExecuteScriptCompletedHandler * handler);
    // A host has two ways to post. The JSON form sends structured data as given, and the string
    // form sends a plain string, so a page script sees different value types from the two.
    QV_METHOD(PostWebMessageAsJson, LPCWSTR webMessageAsJson);
    QV_METHOD(PostWebMessageAsString, LPCWSTR webMessageAsString);
    QV_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler);
    // The parameters go in as JSON text, and the reply comes back through the completion handler
    // as JSON text.
    QV_METHOD(CallDevToolsProtocolMethod, LPCWSTR methodName, LPCWSTR parametersAsJson,
              ICoreWebView2CallDevToolsProtocolMethodCompletedHandler * handler);
    QV_METHOD(GetDevToolsProtocolEventReceiver, LPCWSTR eventName,
              ICoreWebView2DevToolsProtocolEventReceiver * *receiver);
    // The remaining base-interface events each take their own add_/remove_ pair of slots, in this
    // exact order after the DevTools methods.
    QV_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler);
    QV_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler);
    QV_EVENT(ContainsFullScreenElementChanged,
             ICoreWebView2ContainsFullScreenElementChangedEventHandler);
    QV_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler);
    QV_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler);
};
// Each numbered version adds its slots after all of the previous version's. The runtime's webview
// implements the last version, so its pointer is also a pointer to every earlier one.
QUORVEL_INTERFACE(ICoreWebView2_2, ICoreWebView2)
{
    QV_EVENT(WebResourceResponseReceived, ICoreWebView2WebResourceResponseReceivedEventHandler);
    QV_EVENT(DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler);
};
// Empty versions add no slots. They exist only so that each later version derives from the one
// before it.
QUORVEL_INTERFACE(ICoreWebView2_3, ICoreWebView2_2){};
QUORVEL_INTERFACE(ICoreWebView2_4, ICoreWebView2_3)
{
    QV_EVENT(FrameCreated, ICoreWebView2FrameCreatedEventHandler);
    QV_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2_5, ICoreWebView2_4)
{
    QV_EVENT(ClientCertificateRequested, ICoreWebView2ClientCertificateRequestedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2_6, ICoreWebView2_5){};
QUORVEL_INTERFACE(ICoreWebView2_7, ICoreWebView2_6){};
QUORVEL_INTERFACE(ICoreWebView2_8, ICoreWebView2_7)
{
    QV_EVENT(IsMutedChanged, ICoreWebView2IsMutedChangedEventHandler);
    QV_EVENT(IsDocumentPlayingAudioChanged, ICoreWebView2IsDocumentPlayingAudioChangedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2_9, ICoreWebView2_8)
{
    QV_EVENT(IsDefaultDownloadDialogOpenChanged,
             ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2_10, ICoreWebView2_9)
{
    QV_EVENT(BasicAuthenticationRequested, ICoreWebView2BasicAuthenticationRequestedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2_11, ICoreWebView2_10)
{
    QV_EVENT(ContextMenuRequested, ICoreWebView2ContextMenuRequestedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2_12, ICoreWebView2_11)
{
    QV_EVENT(StatusBarTextChanged, ICoreWebView2StatusBarTextChangedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2_13, ICoreWebView2_12)
{
    // This is the only method added in _13. TWebView keeps the profile object it hands out here in
    // FProfileObject.
    QV_METHOD(get_Profile, ICoreWebView2Profile * *value);
};
QUORVEL_INTERFACE(ICoreWebView2_14, ICoreWebView2_13)
{
    QV_EVENT(ServerCertificateErrorDetected,
             ICoreWebView2ServerCertificateErrorDetectedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2_15, ICoreWebView2_14)
{
    QV_EVENT(FaviconChanged, ICoreWebView2FaviconChangedEventHandler);
};
// Versions 16 and 17 add nothing, so _18's LaunchingExternalUriScheme slots follow directly after
// _15's FaviconChanged slots.
QUORVEL_INTERFACE(ICoreWebView2_16, ICoreWebView2_15){};
QUORVEL_INTERFACE(ICoreWebView2_17, ICoreWebView2_16){};
QUORVEL_INTERFACE(ICoreWebView2_18, ICoreWebView2_17)
{
    QV_EVENT(LaunchingExternalUriScheme, ICoreWebView2LaunchingExternalUriSchemeEventHandler);
};
// Versions 19 through 23 are empty. NotificationReceived in _24 follows FaviconChanged's and
// LaunchingExternalUriScheme's slots with nothing in between.
QUORVEL_INTERFACE(ICoreWebView2_19, ICoreWebView2_18){};
QUORVEL_INTERFACE(ICoreWebView2_20, ICoreWebView2_19){};
QUORVEL_INTERFACE(ICoreWebView2_21, ICoreWebView2_20){};
QUORVEL_INTERFACE(ICoreWebView2_22, ICoreWebView2_21){};
QUORVEL_INTERFACE(ICoreWebView2_23, ICoreWebView2_22){};
QUORVEL_INTERFACE(ICoreWebView2_24, ICoreWebView2_23)
{
    QV_EVENT(NotificationReceived, ICoreWebView2NotificationReceivedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2_25, ICoreWebView2_24)
{
    QV_EVENT(SaveAsUIShowing, ICoreWebView2SaveAsUIShowingEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2_26, ICoreWebView2_25)
{
    QV_EVENT(SaveFileSecurityCheckStarting, ICoreWebView2SaveFileSecurityCheckStartingEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2_27, ICoreWebView2_26)
{
    QV_EVENT(ScreenCaptureStarting, ICoreWebView2ScreenCaptureStartingEventHandler);
};
// This is the end of the webview chain, and TWebView implements this version.
QUORVEL_INTERFACE(ICoreWebView2_28, ICoreWebView2_27){};

// ---- Controllers ----------------------------------------------------------------------------

QUORVEL_INTERFACE(ICoreWebView2Controller, IUnknown)
{
    // IsVisible has both a getter and a setter, and Bounds has both too. The controller keeps no
    // other layout state through this interface.
    QV_METHOD(get_IsVisible, BOOL * isVisible);
    QV_METHOD(put_IsVisible, BOOL isVisible);
    // In the parent window's client coordinates.
    QV_METHOD(get_Bounds, RECT * bounds);
    QV_METHOD(put_Bounds, RECT bounds);
    // This interface only reads the zoom factor. ZoomFactorChanged is declared so its slots keep
    // their place in the order.
    QV_METHOD(get_ZoomFactor, double* zoomFactor);
    QV_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler);
    // The reason is one of the COREWEBVIEW2_MOVE_FOCUS_REASON values: PROGRAMMATIC 0, NEXT 1 or
    // PREVIOUS 2.
    QV_METHOD(MoveFocus, COREWEBVIEW2_MOVE_FOCUS_REASON reason);
    QV_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler);
    QV_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler);
    QV_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler);
    QV_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler);
    // After Close, TController::IsClosed reports true. The webview's own Closed entry marks every
    // later webview call as failing.
    QV_METHOD(Close);
    // This hands out the webview that belongs to this controller; TController keeps it in
    // FWebView.
    QV_METHOD(get_CoreWebView2, ICoreWebView2 * *coreWebView2);
};
// Only version 3 adds a member. TController implements version 4, the end of this chain.
QUORVEL_INTERFACE(ICoreWebView2Controller2, ICoreWebView2Controller){};
QUORVEL_INTERFACE(ICoreWebView2Controller3, ICoreWebView2Controller2)
{
    QV_EVENT(RasterizationScaleChanged, ICoreWebView2RasterizationScaleChangedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2Controller4, ICoreWebView2Controller3){};

// This is a separate chain from ICoreWebView2Controller, and neither derives from the other.
QUORVEL_INTERFACE(ICoreWebView2CompositionController, IUnknown)
{
    QV_EVENT(CursorChanged, ICoreWebView2CursorChangedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2CompositionController2, ICoreWebView2CompositionController){};
QUORVEL_INTERFACE(ICoreWebView2CompositionController3, ICoreWebView2CompositionController2){};
QUORVEL_INTERFACE(ICoreWebView2CompositionController4, ICoreWebView2CompositionController3)
{
    QV_EVENT(NonClientRegionChanged, ICoreWebView2NonClientRegionChangedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2CompositionController5, ICoreWebView2CompositionController4)
{
    QV_EVENT(DragStarting, ICoreWebView2DragStartingEventHandler);
};

// Only setters are declared on the controller options. A host fills an object obtained from
// CreateCoreWebView2ControllerOptions and passes it to the WithOptions creation calls.
QUORVEL_INTERFACE(ICoreWebView2ControllerOptions, IUnknown)
{
    // E_INVALIDARG for a name the runtime does not accept.
    QV_METHOD(put_ProfileName, LPCWSTR value);
    QV_METHOD(put_IsInPrivateModeEnabled, BOOL value);
};
QUORVEL_INTERFACE(ICoreWebView2ControllerOptions2, ICoreWebView2ControllerOptions)
{
    // Each later options version adds one setter. A host that calls put_ScriptLocale must first
    // query for version 2 of the options object.
    QV_METHOD(put_ScriptLocale, LPCWSTR value);
};
QUORVEL_INTERFACE(ICoreWebView2ControllerOptions3, ICoreWebView2ControllerOptions2)
{
    // The colour travels by value as the four-byte struct declared at the top of this file.
    QV_METHOD(put_DefaultBackgroundColor, COREWEBVIEW2_COLOR value);
};
QUORVEL_INTERFACE(ICoreWebView2ControllerOptions4, ICoreWebView2ControllerOptions3)
{
    QV_METHOD(put_AllowHostInputProcessing, BOOL value);
};

// ---- The environment ------------------------------------------------------------------------

QUORVEL_INTERFACE(ICoreWebView2Environment, IUnknown)
{
    // The controller arrives through the handler; E_ABORT there when the parent window goes
    // before creation finished.
    QV_METHOD(CreateCoreWebView2Controller, HWND parentWindow,
              ICoreWebView2CreateCoreWebView2ControllerCompletedHandler * handler);
    // This is the base environment's only event. The other environment events come in versions 5
    // and 8.
    QV_EVENT(NewBrowserVersionAvailable, ICoreWebView2NewBrowserVersionAvailableEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2Environment2, ICoreWebView2Environment){};
QUORVEL_INTERFACE(ICoreWebView2Environment3, ICoreWebView2Environment2)
{
    // This creates the composition controller that the CursorChanged, NonClientRegionChanged and
    // DragStarting handlers name as their sender.
    QV_METHOD(CreateCoreWebView2CompositionController, HWND parentWindow,
              ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler * handler);
};
QUORVEL_INTERFACE(ICoreWebView2Environment4, ICoreWebView2Environment3){};
QUORVEL_INTERFACE(ICoreWebView2Environment5, ICoreWebView2Environment4)
{
    QV_EVENT(BrowserProcessExited, ICoreWebView2BrowserProcessExitedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2Environment6, ICoreWebView2Environment5)
{
    // This returns the opaque print settings declared earlier.
    QV_METHOD(CreatePrintSettings, ICoreWebView2PrintSettings * *printSettings);
};
QUORVEL_INTERFACE(ICoreWebView2Environment7, ICoreWebView2Environment6)
{
    // The user data folder is returned through an out string pointer.
    QV_METHOD(get_UserDataFolder, LPWSTR * value);
};
QUORVEL_INTERFACE(ICoreWebView2Environment8, ICoreWebView2Environment7)
{
    QV_EVENT(ProcessInfosChanged, ICoreWebView2ProcessInfosChangedEventHandler);
};
QUORVEL_INTERFACE(ICoreWebView2Environment9, ICoreWebView2Environment8){};
QUORVEL_INTERFACE(ICoreWebView2Environment10, ICoreWebView2Environment9)
{
    // These three belong together. CreateCoreWebView2ControllerOptions makes the options object,
    // and either WithOptions call takes it along with the parent window and the completion
    // handler.
    QV_METHOD(CreateCoreWebView2ControllerOptions, ICoreWebView2ControllerOptions * *options);
    QV_METHOD(CreateCoreWebView2ControllerWithOptions, HWND parentWindow,
              ICoreWebView2ControllerOptions * options,
              ICoreWebView2CreateCoreWebView2ControllerCompletedHandler * handler);
    QV_METHOD(CreateCoreWebView2CompositionControllerWithOptions, HWND parentWindow,
              ICoreWebView2ControllerOptions * options,
              ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler * handler);
};
QUORVEL_INTERFACE(ICoreWebView2Environment11, ICoreWebView2Environment10){};
QUORVEL_INTERFACE(ICoreWebView2Environment12, ICoreWebView2Environment11){};
QUORVEL_INTERFACE(ICoreWebView2Environment13, ICoreWebView2Environment12){};
QUORVEL_INTERFACE(ICoreWebView2Environment14, ICoreWebView2Environment13){};
QUORVEL_INTERFACE(ICoreWebView2Environment15, ICoreWebView2Environment14)
{
    // This returns the opaque find options declared earlier.
    QV_METHOD(CreateFindOptions, ICoreWebView2FindOptions * *value);
};

// ---- Option objects the host implements -----------------------------------------------------

QUORVEL_INTERFACE(ICoreWebView2CustomSchemeRegistration, IUnknown)
{
    // The host implements this interface, and the runtime reads it. Only a getter exists for the
    // scheme name, so a registration's name is fixed once the object is made.
    QV_METHOD(Get_SchemeName, LPWSTR * schemeName);
    QV_METHOD(Get_TreatAsSecure, BOOL * treatAsSecure);
    QV_METHOD(Set_TreatAsSecure, BOOL value);
    // The allowed origins are exchanged as a count plus a string array. For example, two origins
    // are count 2 and an array of two strings, and count 0 means no origins.
    QV_METHOD(GetAllowedOrigins, UINT32 * allowedOriginsCount, LPWSTR * *allowedOrigins);
    QV_METHOD(SetAllowedOrigins, UINT32 allowedOriginsCount, LPCWSTR * allowedOrigins);
    QV_METHOD(Get_HasAuthorityComponent, BOOL * hasAuthorityComponent);
    QV_METHOD(Set_HasAuthorityComponent, BOOL hasAuthorityComponent);
};

// The host implements this options object, and the environment creation export receives it. Each
// pair below is a getter and a setter for one option.
QUORVEL_INTERFACE(ICoreWebView2EnvironmentOptions, IUnknown)
{
    QV_METHOD(Get_AdditionalBrowserArguments, LPWSTR * value);
    QV_METHOD(Set_AdditionalBrowserArguments, LPCWSTR value);
    QV_METHOD(Get_Language, LPWSTR * value);
    QV_METHOD(Set_Language, LPCWSTR value);
    // The target browser version is a version string, of the kind TCompareBrowserVersions
    // compares.
    QV_METHOD(Get_TargetCompatibleBrowserVersion, LPWSTR * value);
    QV_METHOD(Set_TargetCompatibleBrowserVersion, LPCWSTR value);
    QV_METHOD(Get_AllowSingleSignOnUsingOSPrimaryAccount, BOOL * allow);
    QV_METHOD(Set_AllowSingleSignOnUsingOSPrimaryAccount, BOOL allow);
};
// Unlike the runtime's chains, each options version from here on derives directly from IUnknown,
// not from the one before. The runtime must reach it by QueryInterface on the host's object, not
// by a cast.
QUORVEL_INTERFACE(ICoreWebView2EnvironmentOptions2, IUnknown)
{
    QV_METHOD(Get_ExclusiveUserDataFolderAccess, BOOL * value);
    QV_METHOD(Set_ExclusiveUserDataFolderAccess, BOOL value);
};
QUORVEL_INTERFACE(ICoreWebView2EnvironmentOptions3, IUnknown)
{
    // This holds the custom crash reporting flag as a BOOL getter and setter pair.
    QV_METHOD(Get_IsCustomCrashReportingEnabled, BOOL * value);
    QV_METHOD(Set_IsCustomCrashReportingEnabled, BOOL value);
};
QUORVEL_INTERFACE(ICoreWebView2EnvironmentOptions4, IUnknown)
{
    // The getter returns a count and a pointer to an array of registration pointers, hence the
    // triple pointer. The setter takes a count and an array of the same length.
    QV_METHOD(GetCustomSchemeRegistrations, UINT32 * count,
              ICoreWebView2CustomSchemeRegistration * **schemeRegistrations);
    QV_METHOD(SetCustomSchemeRegistrations, UINT32 count,
              ICoreWebView2CustomSchemeRegistration * *schemeRegistrations);
};
QUORVEL_INTERFACE(ICoreWebView2EnvironmentOptions5, IUnknown)
{
    // This holds the tracking prevention flag as a BOOL getter and setter pair.
    QV_METHOD(Get_EnableTrackingPrevention, BOOL * value);
    QV_METHOD(Set_EnableTrackingPrevention, BOOL value);
};
QUORVEL_INTERFACE(ICoreWebView2EnvironmentOptions6, IUnknown)
{
    // This holds whether browser extensions are enabled, as a BOOL getter and setter pair.
    QV_METHOD(Get_AreBrowserExtensionsEnabled, BOOL * value);
    QV_METHOD(Set_AreBrowserExtensionsEnabled, BOOL value);
};
QUORVEL_INTERFACE(ICoreWebView2EnvironmentOptions7, IUnknown)
{
    // The search kind is 0 or 1. The release channels are the bit mask built from the flags at the
    // top of this file, such as 1 | 8 = 9 for stable and canary.
    QV_METHOD(Get_ChannelSearchKind, COREWEBVIEW2_CHANNEL_SEARCH_KIND * value);
    QV_METHOD(Set_ChannelSearchKind, COREWEBVIEW2_CHANNEL_SEARCH_KIND value);
    QV_METHOD(Get_ReleaseChannels, COREWEBVIEW2_RELEASE_CHANNELS * value);
    QV_METHOD(Set_ReleaseChannels, COREWEBVIEW2_RELEASE_CHANNELS value);
};
QUORVEL_INTERFACE(ICoreWebView2EnvironmentOptions8, IUnknown)
{
    // The scroll bar style is one of the two COREWEBVIEW2_SCROLLBAR_STYLE values, DEFAULT 0 or
    // FLUENT_OVERLAY 1.
    QV_METHOD(Get_ScrollBarStyle, COREWEBVIEW2_SCROLLBAR_STYLE * value);
    QV_METHOD(Set_ScrollBarStyle, COREWEBVIEW2_SCROLLBAR_STYLE value);
};

#undef QV_COMPLETION
#undef QV_HANDLER

#pragma GCC diagnostic pop

// ---- The libraries' exports -----------------------------------------------------------------

// "WebView2Loader.dll"
using TCreateCoreWebView2EnvironmentWithOptions = HRESULT(STDMETHODCALLTYPE*)(
    LPCWSTR browserExecutableFolder, LPCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
using TCreateCoreWebView2Environment = HRESULT(STDMETHODCALLTYPE*)(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
using TGetAvailableCoreWebView2BrowserVersionString =
    HRESULT(STDMETHODCALLTYPE*)(LPCWSTR browserExecutableFolder, LPWSTR* versionInfo);
using TGetAvailableCoreWebView2BrowserVersionStringWithOptions = HRESULT(STDMETHODCALLTYPE*)(
    LPCWSTR browserExecutableFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    LPWSTR* versionInfo);
using TCompareBrowserVersions = HRESULT(STDMETHODCALLTYPE*)(LPCWSTR version1, LPCWSTR version2,
                                                            int* result);

// "EmbeddedBrowserWebView.dll"; runtimeType 0 is an installed runtime, 1 a fixed-version folder.
using TCreateWebViewEnvironmentWithOptionsInternal = HRESULT(STDMETHODCALLTYPE*)(
    BOOL checkRunningInstance, INT32 runtimeType, LPCWSTR userDataFolder,
    IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
using TDllCanUnloadNow = HRESULT(STDMETHODCALLTYPE*)();
