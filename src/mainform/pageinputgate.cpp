#include "pageinputgate.h"

#include "application.h"
#include "database.h"
#include "dlgseam.h"
#include "guarded.h"
#include "inputhold.h"
#include "noteeditor.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

TPageInputGate::TPageInputGate(QWidget* AWindow, TNoteEditor* AEditor)
    : QObject(AWindow), FEditor(AEditor)
{
    // It holds all of the input during a wait, and the editor page's input while the page has
    // not yet shown the content it was sent (the input would reach the note shown before).
    FHold = new TInputHold(AWindow, true, [this](const QObject* AReceiver) {
        return InProgress() || (FEditor->AwaitingLoad() && FEditor->IsPageInput(AReceiver));
    });
    FHold->FollowReceiver(
        [this](const QObject* AReceiver) { return FEditor->IsPageInput(AReceiver); },
        [this]() -> QObject* { return FEditor->PageInput(); });
}

TPageInputGate::~TPageInputGate()
{
    ReleaseInput();
}

void TPageInputGate::ReleaseInput()
{
    delete FHold;
    FHold = nullptr;
}

void TPageInputGate::AfterPendingEdit(std::function<void()> ACommand, bool AFromOutside)
{
    // Asked for after input that is held back (a close from the window manager): it runs
    // once that input has been delivered and the page has reported it in its turn.
    if (AFromOutside && !FWaiting && (FDeliveringHeld || (FHold && FHold->Holding()))) {
        FAfterDelivery.push_back({std::move(ACommand), true});
        return;
    }
    const bool afterInput = FWaiting && FHold && FHold->Holding();
    FAfterWait.push_back({std::move(ACommand), afterInput});
    if (FWaiting)
        return;
    FWaiting = true;
    FWaitFoundPageUnresponsive = FEditor->PageUnresponsive();
    FEditor->RequestPendingEdit([this](bool AAnswered) { EndWait(AAnswered); });
}

void TPageInputGate::EndWait(bool AAnswered)
{
    FWaiting = false;
    const int64_t noteId = FEditor->NoteId();
    // A wait that found the page already silent since the user was told about this note's
    // typing has nothing new to tell. Once the page has been heard from, that loss is over: a
    // later silence is a new one.
    const bool told = !AAnswered && FLossReported && FWaitFoundPageUnresponsive &&
                      noteId == FLossNoteId && FEditor->PageMessages() == FLossPageMessages;
    // With no note shown there is no typing to lose.
    FWaitAnswered = AAnswered || noteId == 0;
    FLossNoteId = FWaitAnswered ? 0 : noteId;
    FLossPageMessages = FEditor->PageMessages();
    FLossText = FWaitAnswered ? QString() : LossText();
    FLossReported = told;
    // Until the held input has been delivered the lists stay as the user saw them when it
    // was given, so that a held click reaches the row it was aimed at.
    FDeliveringHeld = true;
    // A command may wait in its turn; the ones after it then wait for that.
    while (!FWaiting && !FAfterWait.empty() && !FAfterWait.front().AfterInput) {
        std::function<void()> command = std::move(FAfterWait.front().Command);
        FAfterWait.pop_front();
        RunGuarded([&] { OnRunCommand(command); });
    }
    if (FWaiting) {
        FDeliveringHeld = false;
        return;
    }
    for (TWaitingCommand& command : FAfterWait)
        FAfterDelivery.push_back(std::move(command));
    FAfterWait.clear();
    FDeliveredLoads = FEditor->LoadCount();
    // A step of an earlier delivery that is still waiting for the page is dropped: this one
    // goes on from where it stopped.
    DeliverHeldInput(++FDeliveryRun);
}

void TPageInputGate::DeliverHeldInput(int64_t ARun)
{
    if (ARun != FDeliveryRun)
        return;
    if (FHold)
        FHold->StopDelivery();
    if (FWaiting) {
        // A delivered command waits: the rest of the input, and then the commands asked for
        // after it, follow once that wait has ended.
        for (TWaitingCommand& command : FAfterDelivery)
            FAfterWait.push_back({std::move(command.Command), true});
        FAfterDelivery.clear();
        FDeliveringHeld = false;
        return;
    }
    if (FHold && FHold->Holding()) {
        // One event at a time, each handled before the next and before anything queued after
        // it. Keys for the page travel apart from the window's messages to it: before other
        // input (which may load another note or close the window) the page confirms it has
        // read them.
        auto next = Guarded([this, ARun] { DeliverHeldInput(ARun); });
        if (FEditor->LoadCount() != FDeliveredLoads) {
            // The last event showed another note: the page reports what it held of the note
            // before (so that it is in the store should that note be shown again) first, and
            // shows the new one.
            FDeliveredLoads = FEditor->LoadCount();
            FEditor->RequestPendingEdit([next](bool) { next(); });
            return;
        }
        bool key = false;
        QObject* target = FHold->DeliverNext(key);
        if (key && FEditor->IsPageInput(target)) {
            FPageKeysTarget = target;
        }
        if (FPageKeysTarget && !FEditor->IsPageInput(FHold->NextTarget())) {
            QObject* input = FPageKeysTarget;
            FPageKeysTarget = nullptr;
            FEditor->AfterPageReadInput(input, next);
        } else {
            QTimer::singleShot(0, this, next);
        }
        return;
    }
    FDeliveringHeld = false;
    std::deque<TWaitingCommand> later;
    later.swap(FAfterDelivery);
    for (TWaitingCommand& command : later)
        AfterPendingEdit(std::move(command.Command));
    if (OnInputDelivered)
        OnInputDelivered();
}

bool TPageInputGate::InProgress() const
{
    return FWaiting || FDeliveringHeld || (FHold && FHold->Holding());
}

void TPageInputGate::DeliverAfterLoad()
{
    // Input held while the page had not shown the note goes to it now, as after a wait.
    if (FWaiting || FDeliveringHeld || !FHold || !FHold->Holding())
        return;
    FDeliveringHeld = true;
    FDeliveredLoads = FEditor->LoadCount();
    DeliverHeldInput(++FDeliveryRun);
}

QString TPageInputGate::LossText() const
{
    // The wait ended with the page's process and the typing it had not reported.
    if (FEditor->PageGone() && !FLostTypingText.isEmpty())
        return FLostTypingText;
    const QString title = TrimText(FEditor->TitleEdit()->text());
    const QString note =
        title.isEmpty() ? QStringLiteral("the open note") : QStringLiteral("\"%1\"").arg(title);
    const QString cause = FEditor->PageGone()
                              ? QStringLiteral("The editor has stopped working")
                              : QStringLiteral("The editor has not answered for %1 seconds")
                                    .arg(FEditor->PageAnswerTimeout() / 1000.0);
    return cause + QStringLiteral(", so the last typing in %1 may not have been saved.").arg(note);
}

bool TPageInputGate::LossStands() const
{
    return !FWaitAnswered && FEditor->NoteId() != 0;
}

void TPageInputGate::WarnAboutLoss()
{
    if (!LossStands() || FLossReported)
        return;
    FLossReported = true;
    if (FLossText == FLostTypingText && std::exchange(FLostTypingTold, true))
        return;
    // Typing that went with the page's process stays lost however the page answers since.
    ShowLoss(FLossText != FLostTypingText, [this] {
        ShowMessage(FLossText);
        return true;
    });
}

bool TPageInputGate::ShowLoss(bool AMayGo, const std::function<bool()>& AShow)
{
    FLossShownAbove = AMayGo ? dlgseam::OpenModalCount() : -1;
    auto done = qScopeGuard([this] { FLossShownAbove = -1; });
    return AShow();
}

void TPageInputGate::LossAverted()
{
    if (FWaitAnswered)
        return;
    FWaitAnswered = true;
    FLossNoteId = 0;
    // A warning or question on screen that says the typing may not have been saved goes: it
    // has been (a close it asked about goes on).
    if (FLossShownAbove >= 0)
        dlgseam::RejectModalFrom(FLossShownAbove);
}

bool TPageInputGate::CloseDespiteLoss()
{
    // A wait that ended with the page's process is told of below with every other such loss:
    // typing that went with the page's process is lost however the page has answered since.
    // A note deleted since has no typing left to lose.
    QString loss = !LossStands() || FLossText == FLostTypingText ? QString() : FLossText;
    QStringList lost;
    for (const auto& [id, note] : FLostNotes)
        if (AppDB->GetNote(id).Id != 0)
            lost << note;
    if (!lost.isEmpty())
        loss += (loss.isEmpty() ? QString() : QStringLiteral("\r\n")) + LostTypingText(lost);
    // Changes the store refused so far are tried once more; what still fails is asked about.
    FEditor->RetryUnsaved();
    const QStringList unsaved = FEditor->UnsavedNotes();
    if (!unsaved.isEmpty())
        loss += (loss.isEmpty() ? QString() : QStringLiteral("\r\n")) +
                QStringLiteral("The changes to %1 could not be saved.")
                    .arg(unsaved.size() == 1
                             ? unsaved.first()
                             : unsaved.mid(0, unsaved.size() - 1).join(QStringLiteral(", ")) +
                                   QStringLiteral(" and ") + unsaved.last());
    if (loss.isEmpty())
        return true;
    FLossReported = true;
    FLostTypingTold = true;
    // Asked to end by the system, with no one to ask (also while the question is on screen): the
    // program says so and ends with an error status.
    const bool mayGo = lost.isEmpty() && unsaved.isEmpty();
    if (!TQuorvelApplication::EndRequested() && ShowLoss(mayGo, [&loss] {
            return AskYesNo(QStringLiteral("Quorvel"),
                            loss + QStringLiteral("\r\n\r\nClose anyway?"));
        }))
        return true;
    // The page answered while the question was shown, and its typing is saved.
    if (mayGo && !LossStands())
        return true;
    if (!TQuorvelApplication::EndRequested())
        return false;
    FEndedWithLoss = true;
    std::fprintf(stderr, "Quorvel: %s\n", qPrintable(loss));
    std::fflush(stderr);
    return true;
}

void TPageInputGate::PageFailed(int64_t ALostNote)
{
    if (ALostNote == 0)
        return;
    const QString note =
        NoteNamedInMessage(ALostNote == FEditor->NoteId() ? FEditor->TitleEdit()->text()
                                                          : AppDB->GetNote(ALostNote).Title);
    if (std::none_of(FLostNotes.begin(), FLostNotes.end(),
                     [&](const auto& ALost) { return ALost.first == ALostNote; }))
        FLostNotes.emplace_back(ALostNote, note);
    FLostTypingText = LostTypingText({note});
    FLostTypingTold = false;
    // Told at once. A command whose wait the process's end has just ended (queued before this)
    // tells it in its turn, and this then says nothing more.
    QTimer::singleShot(0, this, Guarded([this] { OnRunCommand([this] { TellLostTyping(); }); }));
}

QString TPageInputGate::LostTypingText(const QStringList& ANotes)
{
    QString notes = ANotes.last();
    if (ANotes.size() > 1)
        notes = ANotes.mid(0, ANotes.size() - 1).join(QStringLiteral(", ")) +
                QStringLiteral(" and ") + notes;
    return QStringLiteral("The editor stopped working, so the last typing in %1 may not have "
                          "been saved.")
        .arg(notes);
}

void TPageInputGate::TellLostTyping()
{
    if (FLostTypingTold || FLostTypingText.isEmpty())
        return;
    FLostTypingTold = true;
    ShowMessage(FLostTypingText);
}
