// The platform layer's tests: the Windows stand-in and the browser runtime.
#pragma once

#include "comhelpers.h"
#include "winapi.h"

#include <QObject>
#include <QTemporaryDir>

class QWidget;

// Test slots for the Windows API layer; QtTest runs each private slot as one test and calls init
// before each of them, and each slot ending in _data supplies the rows for the slot of the same
// name.
class TestWinApi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void apartmentsPerThread();
    void guidText();
    void libraryErrors_data();
    void libraryErrors();
    void librarySearchAndExports();
    void registryHive();
    void registryRewriteSeen();
    void registryStampRule_data();
    void registryStampRule();
    void fileVersions_data();
    void fileVersions();
    void windowHandles();
    void subclassMessages();
    void subclassChain();
    void messageBoxSeam();
    void screenPixelsPerInch();
    void environmentAndFolders();
    void floatingPointMask();
};

// Test slots for the browser runtime, run in declaration order: initTestCase resolves FCreate and
// enters the apartment, and environmentArrivesLater fills FEnvironment, which every later slot
// that creates a controller needs.
class TestRuntime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void loaderExports();
    void environmentRefusedAtTheCall();
    void environmentArrivesLater();
    void oneEngineArguments();
    void controllerWindows();
    void pageMessagesBothWays();
    void scripts();
    void navigationAndDefaults();
    void hostGuardsThePage();
    void focusAndVisibility();
    void closedAndGoneHosts();

private:
    // Returns the call's failure, E_UNEXPECTED for a completion inside the call, E_ABORT on
    // timeout, or the completion's code.
    HRESULT CreateEnvironment(ICoreWebView2EnvironmentOptions* options,
                              TComPtr<ICoreWebView2Environment>& environment,
                              const QString& folder);
    TComPtr<ICoreWebView2Controller> CreateController(QWidget* host, HRESULT* code = nullptr);

    HMODULE FLoader = nullptr;
    TCreateCoreWebView2EnvironmentWithOptions FCreate = nullptr;
    // Shared environment, released in cleanupTestCase before the apartment is left.
    TComPtr<ICoreWebView2Environment> FEnvironment;
    // Holds user data folders and written pages.
    QTemporaryDir FData;
};
