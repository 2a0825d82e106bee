// The attachment preview's browser control: started once, on the first preview, when the
// process-wide loader is ready; it shows only the stored copy it was asked to show.
#include "attachmentpane.h"

#include "com.h"
#include "guarded.h"
#include "platformqt.h"
#include "wvbrowser.h"
#include "wvcorewebview2settings.h"
#include "wvloader.h"
#include "wvwindowparent.h"

#include <QTimer>

void TAttachmentPane::CreateViewerBrowser()
{
    FWVWinParent = new TWVWindowParent(FViewerOuter);
    FViewerOuter->AddAligned(FWVWinParent, alClient);
    FWVBrowser = new TWVBrowser(FViewerOuter);
    FWVBrowser->OnAfterCreated = Guarded([this](QObject*) { WVAfterCreated(); });
    FWVBrowser->OnNavigationStarting =
        Guarded([this](QObject*, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* AArgs) {
            LPWSTR uri = nullptr;
            if (!AArgs || FAILED(AArgs->get_Uri(&uri)))
                return;
            const QString text = FromWide(uri);
            CoTaskMemFree(uri);
            if (!ViewerNavigationAllowed(text) && FAILED(AArgs->put_Cancel(TRUE)))
                ViewerNavigationNotStopped();
        });
    // A previewed page's frames load nothing.
    FWVBrowser->OnFrameNavigationStarting =
        Guarded([](QObject*, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* AArgs) {
            if (AArgs)
                AArgs->put_Cancel(TRUE);
        });
    FWVWinParent->SetBrowser(FWVBrowser);
}

void TAttachmentPane::StartViewerBrowser()
{
    FBrowserCreated = true;
    if (GlobalWebView2Loader && GlobalWebView2Loader->Initialized())
        FWVBrowser->CreateBrowser(WindowHandle(FWVWinParent), true);
    else
        FViewerTimer->start();
}

void TAttachmentPane::ViewerTimerTick()
{
    if (!GlobalWebView2Loader)
        return;
    if (GlobalWebView2Loader->InitializationError()) {
        FViewerTimer->stop();
    } else if (GlobalWebView2Loader->Initialized()) {
        FViewerTimer->stop();
        FWVBrowser->CreateBrowser(WindowHandle(FWVWinParent), true);
    }
}

void TAttachmentPane::WVAfterCreated()
{
    FWVWinParent->UpdateSize();
    // A previewed file came from anywhere: its script never runs, it gets no channel to the
    // program and opens no dialog. The engine's own document viewers (PDF) still work.
    if (TCoreWebView2Settings* settings = FWVBrowser->CoreWebView2Settings()) {
        settings->SetIsScriptEnabled(false);
        settings->SetIsWebMessageEnabled(false);
        settings->SetAreDefaultScriptDialogsEnabled(false);
    }
    FViewerReady = true;
    if (!FPendingURL.isEmpty())
        ViewerNavigate(FPendingURL);
    else if (FViewerOuter->isVisibleTo(this))
        ViewerShowCannotPreview();
}

void TAttachmentPane::ViewerNavigate(const QString& AUrl)
{
    FShownURL = AUrl;
    FExpectedURL = AUrl;
    FNotStopped = 0;
    FWVBrowser->Navigate(AUrl.toStdU16String());
}

void TAttachmentPane::ViewerShowCannotPreview()
{
    FShownURL.clear();
    FExpectedURL = QStringLiteral("about:blank");
    FNotStopped = 0;
    FWVBrowser->NavigateToString(QString::fromLatin1(CannotPreviewPage).toStdU16String());
}

// The preview shows only the attachment it was asked to show: a previewed page that goes
// elsewhere (a link, a refresh, a form) is stopped before it loads anything.
bool TAttachmentPane::ViewerNavigationAllowed(const QString& AUri) const
{
    const QUrl uri = QUrl(AUri, QUrl::StrictMode).adjusted(QUrl::RemoveFragment);
    return uri == QUrl(FExpectedURL, QUrl::StrictMode).adjusted(QUrl::RemoveFragment);
}

// A navigation the browser could not refuse (to one of its own blank pages) is undone: the
// attachment is shown again once, and after that an empty page.
void TAttachmentPane::ViewerNavigationNotStopped()
{
    if (++FNotStopped == 1 && !FShownURL.isEmpty()) {
        FWVBrowser->Navigate(FShownURL.toStdU16String());
    } else {
        FExpectedURL = QStringLiteral("about:blank");
        FWVBrowser->NavigateToString(u"<html><body></body></html>");
    }
}
