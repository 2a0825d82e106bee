// An X server and a window manager of a test's own (Xvfb and openbox, which the install script
// provides), ended with the object.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The processes a test started and has not yet ended itself, so that a test ended early by a
// signal ends them too (EndNotedProcesses is safe inside a signal handler).
inline pid_t NotedProcesses[1024];
inline std::atomic<int> NotedProcessCount{0};

inline void NoteProcess(pid_t APid)
{
    const int i = NotedProcessCount.fetch_add(1);
    if (i < 1024)
        NotedProcesses[i] = APid;
}

inline void ForgetProcess(pid_t APid)
{
    const int n = std::min(NotedProcessCount.load(), 1024);
    for (int i = 0; i < n; ++i)
        if (NotedProcesses[i] == APid)
            NotedProcesses[i] = 0;
}

inline void EndNotedProcesses()
{
    const int n = std::min(NotedProcessCount.load(), 1024);
    for (int i = 0; i < n; ++i)
        if (NotedProcesses[i] > 0)
            ::kill(NotedProcesses[i], SIGKILL);
}

class TXDesktop
{
public:
    TXDesktop() = default;
    TXDesktop(const TXDesktop&) = delete;
    TXDesktop& operator=(const TXDesktop&) = delete;
    ~TXDesktop()
    {
        for (pid_t pid : {FManager, FServer}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
                ForgetProcess(pid);
            }
        }
    }

    // Starts both and waits until the manager runs; the message says what is missing.
    QString Start(int AWidth, int AHeight)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return "no pipe";
        const std::string screen = std::to_string(AWidth) + "x" + std::to_string(AHeight) + "x24";
        FServer = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                         "-nolisten", "tcp"});
        ::close(fds[1]);
        if (FServer <= 0) {
            ::close(fds[0]);
            return "Xvfb is not installed (tools/install-deps.sh installs it)";
        }
        std::string display;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            display += c;
        ::close(fds[0]);
        if (display.empty())
            return "Xvfb did not start";
        FDisplay = QStringLiteral(":") + QString::fromStdString(display);
        // The manager announces itself on the root window once it runs; one that ended before
        // (a loaded machine) is started again.
        QElapsedTimer timer;
        timer.start();
        int status = 0;
        for (int starts = 0; timer.elapsed() < 60000;) {
            if (FManager <= 0 || ::waitpid(FManager, &status, WNOHANG) == FManager) {
                ForgetProcess(FManager);
                if (++starts > 3)
                    return "openbox ended at each start";
                FManager = Spawn({"openbox", "--sm-disable"}, FDisplay.toStdString());
                if (FManager <= 0)
                    return "openbox is not installed (tools/install-deps.sh installs it)";
            }
            if (RootProperty("_NET_SUPPORTING_WM_CHECK").contains("window id"))
                return QString();
            QTest::qWait(100);
        }
        return "openbox did not start";
    }

    QString Display() const { return FDisplay; }

    // Starts both, and makes them the display of the toolkit this process starts next; false
    // (the reason said on stderr) when that cannot be.
    bool StartForThisProcess(int AWidth, int AHeight)
    {
        const QString error = Start(AWidth, AHeight);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "FAIL: %s\n", qPrintable(error));
            return false;
        }
        ::setenv("DISPLAY", qPrintable(FDisplay), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }

    // One property of the root window as the X server holds it, read by xprop.
    QString RootProperty(const char* AName) const
    {
        QProcess xprop;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", FDisplay);
        xprop.setProcessEnvironment(env);
        xprop.start("xprop", {"-root", AName});
        if (!xprop.waitForFinished(5000))
            return QString();
        return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    }

private:
    // The program on the display (or the inherited one); its messages (the displays Xvfb tries
    // before a free one) would only hide the test's own.
    static pid_t Spawn(const std::vector<std::string>& AArgs,
                       const std::string& ADisplay = std::string())
    {
        std::vector<char*> argv;
        for (const std::string& a : AArgs)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (ADisplay.empty() || std::string(*e).rfind("DISPLAY=", 0) != 0)
                env.emplace_back(*e);
        if (!ADisplay.empty())
            env.push_back("DISPLAY=" + ADisplay);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int error =
            ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            return -1;
        NoteProcess(pid);
        return pid;
    }

    pid_t FServer = -1, FManager = -1;
    QString FDisplay;
};

// Input on an X display through the X test extension, loaded when needed: the server delivers
// it as it does the keyboard's and the mouse's, to the window the window manager has given the
// focus or that lies under the pointer.
class TXInput
{
public:
    // Keysyms used by the tests.
    enum : unsigned long
    {
        ksReturn = 0xff0d,
        ksEscape = 0xff1b,
        ksDown = 0xff54,
        ksUp = 0xff52,
        ksF4 = 0xffc1,
        ksF10 = 0xffc7,
        ksShift = 0xffe1,
        ksControl = 0xffe3,
        ksAlt = 0xffe9
    };

    explicit TXInput(const QString& ADisplay)
    {
        static void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11 || !xtst) {
            FError = "libX11 or libXtst is missing";
            return;
        }
        FOpen = reinterpret_cast<TOpen>(::dlsym(x11, "XOpenDisplay"));
        FClose = reinterpret_cast<TClose>(::dlsym(x11, "XCloseDisplay"));
        FFlush = reinterpret_cast<TClose>(::dlsym(x11, "XFlush"));
        FKeycode = reinterpret_cast<TKeycode>(::dlsym(x11, "XKeysymToKeycode"));
        FFakeKey = reinterpret_cast<TFakeKey>(::dlsym(xtst, "XTestFakeKeyEvent"));
        FFakeButton = reinterpret_cast<TFakeKey>(::dlsym(xtst, "XTestFakeButtonEvent"));
        FFakeMotion = reinterpret_cast<TFakeMotion>(::dlsym(xtst, "XTestFakeMotionEvent"));
        if (!FOpen || !FClose || !FFlush || !FKeycode || !FFakeKey || !FFakeButton ||
            !FFakeMotion) {
            FError = "the X test extension's functions are missing";
            return;
        }
        FDisplay = FOpen(ADisplay.toLocal8Bit().constData());
        if (!FDisplay)
            FError = "cannot open " + ADisplay;
    }
    ~TXInput()
    {
        if (FDisplay)
            FClose(FDisplay); // flushes
    }
    TXInput(const TXInput&) = delete;
    TXInput& operator=(const TXInput&) = delete;

    // Empty when the display takes input.
    QString Error() const { return FError; }

    void Key(unsigned long AKeysym, bool ADown)
    {
        if (!FDisplay)
            return;
        FFakeKey(FDisplay, FKeycode(FDisplay, AKeysym), ADown ? 1 : 0, 0);
        FFlush(FDisplay);
    }
    // The key pressed and released with the modifiers held.
    void Tap(unsigned long AKeysym, std::initializer_list<unsigned long> AModifiers = {})
    {
        for (unsigned long m : AModifiers)
            Key(m, true);
        Key(AKeysym, true);
        Key(AKeysym, false);
        for (auto m = std::rbegin(AModifiers); m != std::rend(AModifiers); ++m)
            Key(*m, false);
    }
    // Lower-case letters, digits and blanks, one key each; AGapMs apart, the program's own
    // events handled meanwhile.
    void Type(const QString& AText, int AGapMs = 20)
    {
        for (const QChar c : AText) {
            Tap(c.unicode());
            QTest::qWait(AGapMs);
        }
    }
    void MoveTo(const QPoint& AScreenPos)
    {
        if (!FDisplay)
            return;
        FFakeMotion(FDisplay, 0, AScreenPos.x(), AScreenPos.y(), 0);
        FFlush(FDisplay);
    }
    // A press and release of mouse button AButton (1 left, 3 right) where the pointer is.
    void Click(unsigned int AButton)
    {
        if (!FDisplay)
            return;
        FFakeButton(FDisplay, AButton, 1, 0);
        FFlush(FDisplay);
        QTest::qWait(30);
        FFakeButton(FDisplay, AButton, 0, 0);
        FFlush(FDisplay);
    }

private:
    struct XDisplay;
    using TOpen = XDisplay* (*)(const char*);
    using TClose = int (*)(XDisplay*);
    using TKeycode = unsigned char (*)(XDisplay*, unsigned long);
    using TFakeKey = int (*)(XDisplay*, unsigned int, int, unsigned long);
    using TFakeMotion = int (*)(XDisplay*, int, int, int, unsigned long);
    TOpen FOpen = nullptr;
    TClose FClose = nullptr, FFlush = nullptr;
    TKeycode FKeycode = nullptr;
    TFakeKey FFakeKey = nullptr, FFakeButton = nullptr;
    TFakeMotion FFakeMotion = nullptr;
    XDisplay* FDisplay = nullptr;
    QString FError;
};
