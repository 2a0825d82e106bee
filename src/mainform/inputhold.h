// Holds the user's input to one window back: swallowed, or kept and delivered again later.
#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>

class QEvent;
class QWidget;

// Keeps the user's input away from one window while it lives. Swallowed, or, with AKeep, held
// back and delivered again in its order, one event at a time, by DeliverNext. With AHolds only
// the input for which it answers true is held; once some is held, all that follows is held too.
class TInputHold : public QObject
{
public:
    TInputHold(QWidget* AWindow, bool AKeep,
               std::function<bool(const QObject* AReceiver)> AHolds = nullptr);
    ~TInputHold() override;

    // True while some input is held back.
    bool Holding() const { return !FHeld.empty(); }
    // Posts the oldest held event to its receiver (none when that has gone) and returns the
    // receiver. Until StopDelivery, what the toolkit sends on its own passes, and only the
    // user's new input is held, behind the rest.
    QObject* DeliverNext(bool& AKey);
    void StopDelivery() { FDelivering = false; }
    // The receiver of the oldest held event.
    const QObject* NextTarget() const
    {
        return FHeld.empty() ? nullptr : FHeld.front().Target.data();
    }
    // Input held for a receiver for which AFollows answers true goes to the one that ANow gives
    // when it is delivered, if any (the page's input widget, which a page started again
    // replaces).
    void FollowReceiver(std::function<bool(const QObject*)> AFollows,
                        std::function<QObject*()> ANow);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QWidget* FWindow;
    bool FKeep;
    std::function<bool(const QObject*)> FHolds;
    bool FDelivering = false;
    std::function<bool(const QObject*)> FFollows;
    std::function<QObject*()> FFollowed;
    struct THeld
    {
        QPointer<QObject> Target;
        std::unique_ptr<QEvent> Event;
        bool Follows;
    };
    std::deque<THeld> FHeld;
};
