// The editor's browser control: its start-up once the process-wide loader is ready, the page
// shown from the program's resource, and the page's messages in both directions.
#include "noteeditor.h"

#include "dlgseam.h"
#include "editorresource.h"
#include "guarded.h"
#include "platformqt.h"
#include "programfolder.h"
#include "wvbrowser.h"
#include "wvcorewebview2settings.h"
#include "wvloader.h"
#include "wvwebmessagereceivedeventargs.h"
#include "wvwindowparent.h"

#include <QTimer>
#include <stdexcept>
#include <utility>

// Creates the one loader shared by every editor, with its cache folder beside the program, and
// starts it; each editor's InitTimerTick polls it until it reports an error or is initialised.
void StartEditorBrowserLoader()
{
    GlobalWebView2Loader = new TWVLoader(nullptr);
    GlobalWebView2Loader->SetUserDataFolder(ToWide(ProgramFolder() + QStringLiteral("/WV2Cache")));
    GlobalWebView2Loader->StartWebView2();
}

void FinishEditorBrowserLoader()
{
    DestroyGlobalWebView2Loader();
}

void TNoteEditor::CreateBrowserControls()
{
    FWVWinParent = new TWVWindowParent(this);
    AddAligned(FWVWinParent, alClient);
    FWVBrowser = new TWVBrowser(this);
    FWVBrowser->OnAfterCreated = Guarded([this](QObject*) { WVAfterCreated(); });
    FWVBrowser->OnWebMessageReceived =
        Guarded([this](QObject*, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* AArgs) {
            TCoreWebView2WebMessageReceivedEventArgs args(AArgs);
            // Only messages from the source that PageNavigationAllowed recorded for the navigation
            // StartPage asked for are handled; while FPageSource is empty, every message is
            // dropped.
            if (FPageSource.isEmpty() || QString::fromStdU16String(args.Source()) != FPageSource)
                return;
            HandleJSMessage(QString::fromStdU16String(args.WebMessageAsJson()));
        });
    FWVBrowser->OnNavigationStarting =
        Guarded([this](QObject*, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* AArgs) {
            LPWSTR uri = nullptr;
            // A URI that cannot be read counts as not allowed, so the navigation is cancelled; uri
            // is freed in both cases.
            const bool known = AArgs && SUCCEEDED(AArgs->get_Uri(&uri));
            const QString text = known ? FromWide(uri) : QString();
            CoTaskMemFree(uri);
            if (AArgs && !(known && PageNavigationAllowed(text)) &&
                FAILED(AArgs->put_Cancel(TRUE))) {
                // The browser could not refuse it: the page is going, as when its process
                // ends, and is started again.
                PageProcessFailed();
            }
        });
    FWVBrowser->OnFrameNavigationStarting =
        Guarded([](QObject*, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* AArgs) {
            // Every navigation inside a frame is cancelled, whatever its address.
            if (AArgs)
                AArgs->put_Cancel(TRUE);
        });
    FWVBrowser->OnScriptDialogOpening =
        Guarded([this](QObject*, ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* AArgs) {
            PageScriptDialog(AArgs);
        });
    // The page's process has gone: nothing it was asked will be answered.
    FWVBrowser->OnProcessFailed =
        Guarded([this](QObject*, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*) {
            PageProcessFailed();
        });
    FWVWinParent->SetBrowser(FWVBrowser);
}

void TNoteEditor::InitTimerTick()
{
    // Until the shared loader exists, the tick does nothing and the timer keeps running.
    if (!GlobalWebView2Loader)
        return;
    if (GlobalWebView2Loader->InitializationError()) {
        FInitTimer->stop();
        ShowMessage(QStringLiteral("WebView2 could not initialise.\r\nMake sure the WebView2 "
                                   "runtime is installed.\r\n") +
                    QString::fromStdU16String(GlobalWebView2Loader->ErrorMessage()));
    } else if (GlobalWebView2Loader->Initialized()) {
        // Stopping the timer first means the browser is created once, on the first tick that finds
        // the loader initialised.
        FInitTimer->stop();
        FWVBrowser->CreateBrowser(WindowHandle(FWVWinParent), true);
    }
}

void TNoteEditor::WVAfterCreated()
{
    FWVWinParent->UpdateSize();
    if (TCoreWebView2Settings* settings = FWVBrowser->CoreWebView2Settings())
        settings->SetAreDefaultScriptDialogsEnabled(false);
    StartPage();
}

bool TNoteEditor::PageNavigationAllowed(const QString& AUri)
{
    // Lets exactly one navigation through for each StartPage: std::exchange clears the flag, so
    // any later navigation the page starts finds it false and is cancelled. The allowed URI
    // becomes the only source whose messages are handled.
    if (!std::exchange(FPageNavigationAsked, false))
        return false;
    FPageSource = AUri;
    return true;
}

void TNoteEditor::PageScriptDialog(ICoreWebView2ScriptDialogOpeningEventArgs* AArgs)
{
    COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM;
    LPWSTR message = nullptr;
    // If the kind or the text cannot be read, nothing is shown.
    if (!AArgs || FAILED(AArgs->get_Kind(&kind)) || FAILED(AArgs->get_Message(&message)))
        return;
    const QString text = FromWide(message);
    CoTaskMemFree(message);
    // The page only tells the user something; a question it might ask stays unanswered.
    if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT)
        ShowMessage(text);
}

bool TNoteEditor::StartPage()
{
    // With a start hook set, the hook replaces the navigation and the page counts as started,
    // which PageProcessFailed keeps in FRestarting and FStartedAgain.
    if (FStartHook) {
        FStartHook();
        return true;
    }
    const QString page = EditorHtml();
    if (page.isEmpty())
        throw std::runtime_error("Resource EDITOR_HTML not found");
    // Set before navigating, so that the NavigationStarting event of this navigation is allowed.
    // Clearing FPageSource drops the old page's messages until the new source is recorded.
    FPageNavigationAsked = true;
    FPageSource.clear();
    // Whether the navigation began; PageProcessFailed uses this to decide whether a restart is
    // being waited for.
    return FWVBrowser->NavigateToString(page.toStdU16String());
}

void TNoteEditor::PostToPage(const QString& AJsonStr)
{
    FWVBrowser->PostWebMessageAsString(AJsonStr.toStdU16String());
}

void TNoteEditor::FocusBrowserHost()
{
    SetFocus(WindowHandle(FWVWinParent));
}
