// The main window's wait for its editor page: the commands that need the page's newest body,
// the user's input held back meanwhile, and what the user is told when typing may be lost.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

class QWidget;
class TInputHold;
class TNoteEditor;

// Runs the window's commands once the page's pending edit has been collected and the open note
// saved. The wait happens in the event loop: the caller returns at once, the window's input is
// held back until the command has run and is then delivered again one event at a time, and
// commands asked for meanwhile run after it in turn. The editor page's own input is also held
// while the page has not yet shown the note it was sent. When the page does not answer, or its
// process ends with typing it had not reported, the user is told, and a close asks first.
class TPageInputGate : public QObject
{
public:
    // Made once the window's other event filters are installed, so that it sees the input
    // before them.
    TPageInputGate(QWidget* AWindow, TNoteEditor* AEditor);
    ~TPageInputGate() override;

    // Runs ACommand after the wait; without a page at once. AFromOutside: asked for by
    // something other than the window's input (a close from the window manager), so after all
    // of the input held back so far.
    void AfterPendingEdit(std::function<void()> ACommand, bool AFromOutside = false);
    // True while a command waits for the page's pending edit.
    bool Waiting() const { return FWaiting; }
    // A wait, the delivery after it, or input held back: the window's lists stay as they are.
    bool InProgress() const;

    // The page shows the note it was sent: the input held meanwhile is delivered.
    void DeliverAfterLoad();
    // The page answered after all every request the editor gave up on: nothing was lost.
    void LossAverted();
    // The editor page's process ended; ALostNote: the note whose typing went with it, if any.
    void PageFailed(int64_t ALostNote);
    // After a command's wait: tells the user once that the last typing may not have been saved.
    void WarnAboutLoss();
    // Before the window closes: asks whether to close anyway where typing may have been lost or
    // a change could not be saved (false: the window stays). Asked to end by the system, it
    // writes the loss to stderr instead, and EndedWithLoss is then true.
    bool CloseDespiteLoss();
    bool EndedWithLoss() const { return FEndedWithLoss; }
    // Typing went with an ended page process in a note that a close asks about.
    bool TypingLost() const { return !FLostNotes.empty(); }
    // Holds no input any more, for good: before the window's editor, which the hold asks, goes.
    void ReleaseInput();

    // Runs a waiting command, and the telling of lost typing, as one of the window's handlers.
    std::function<void(const std::function<void()>& ACommand)> OnRunCommand =
        [](const std::function<void()>& ACommand) { ACommand(); };
    // The held input has all been delivered and the commands after it asked for.
    std::function<void()> OnInputDelivered;

private:
    struct TWaitingCommand
    {
        std::function<void()> Command;
        bool AfterInput; // asked for after input that was held back
    };
    void EndWait(bool AAnswered);
    void DeliverHeldInput(int64_t ARun);
    // After a wait the page did not answer: what the user is told.
    QString LossText() const;
    // The last wait was not answered and a note is still shown: a command run after the wait
    // may have closed it (deleted or moved), and then nothing typed is left to lose.
    bool LossStands() const;
    // Shows the warning or question about the loss (AShow's answer is returned); with AMayGo,
    // should the page answer after all and what it held be saved meanwhile, it goes again.
    bool ShowLoss(bool AMayGo, const std::function<bool()>& AShow);
    void TellLostTyping();
    static QString LostTypingText(const QStringList& ANotes);

    TNoteEditor* FEditor;
    // Holds the input during a wait and the page's input until it shows the note it was sent.
    TInputHold* FHold = nullptr;
    bool FWaiting = false;
    // Whether the page answered the wait that ended last, and whether the user was told that
    // it did not.
    bool FWaitAnswered = true;
    bool FLossReported = false;
    QString FLossText;
    // The note whose typing the loss concerns, whether the wait began with the page already
    // not waited for, and the page's messages counted when the wait that lost it ended.
    int64_t FLossNoteId = 0;
    bool FWaitFoundPageUnresponsive = false;
    int64_t FLossPageMessages = 0;
    // The number of modal windows open below the loss's warning or question while it is
    // shown; -1 otherwise.
    int FLossShownAbove = -1;
    bool FEndedWithLoss = false;
    // Typing that went with the page's process: the user is told once when it happens (of the
    // note it was typed in), and a close asks about it (of every such note, in their order) for
    // as long as the window is open.
    QString FLostTypingText;
    bool FLostTypingTold = false;
    std::vector<std::pair<int64_t, QString>> FLostNotes; // note, and how the user is told of it
    std::deque<TWaitingCommand> FAfterWait;
    // The commands that run once the held input has been delivered.
    std::deque<TWaitingCommand> FAfterDelivery;
    // From the end of a wait until its held input has been delivered.
    bool FDeliveringHeld = false;
    int64_t FDeliveryRun = 0;
    // The editor's load count when the last held event was delivered.
    int64_t FDeliveredLoads = 0;
    // The page's input that held keys were delivered to and that has not confirmed them yet.
    QPointer<QObject> FPageKeysTarget;
};
