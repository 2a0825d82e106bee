#include "wvwebmessagereceivedeventargs.h"

#include "wvwrapper.h"

TCoreWebView2WebMessageReceivedEventArgs::TCoreWebView2WebMessageReceivedEventArgs(
    ICoreWebView2WebMessageReceivedEventArgs* aArgs)
    : FBaseIntf(aArgs)
{
    // LoggedQueryInterface logs a missing version once per process, not once per message.
    QueryVersionChain(FBaseIntf.Get(), FBaseIntf2);
}

TCoreWebView2WebMessageReceivedEventArgs::~TCoreWebView2WebMessageReceivedEventArgs()
{
    FBaseIntf2.Reset();
    FBaseIntf.Reset();
}

namespace {

// A text the arguments hand out, or empty when they cannot.
wvstring
TextOf(ICoreWebView2WebMessageReceivedEventArgs* aArgs,
       HRESULT (STDMETHODCALLTYPE ICoreWebView2WebMessageReceivedEventArgs::*aGetter)(LPWSTR*))
{
    LPWSTR text = nullptr;
    if (!aArgs || FAILED((aArgs->*aGetter)(&text)))
        return {};
    return TakeCoTaskMemString(text);
}

} // namespace

wvstring TCoreWebView2WebMessageReceivedEventArgs::GetWebMessageAsJson()
{
    return TextOf(FBaseIntf.Get(), &ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson);
}

wvstring TCoreWebView2WebMessageReceivedEventArgs::GetSource()
{
    return TextOf(FBaseIntf.Get(), &ICoreWebView2WebMessageReceivedEventArgs::get_Source);
}
