/*
 * Holds back the user's input to one window by filtering every event in the application. Input for
 * that window's widgets is either swallowed or cloned into a queue. DeliverNext later posts the
 * queued events one at a time, in order, sometimes to a newer receiver.
 */
#include "inputhold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

TInputHold::TInputHold(QWidget* AWindow, bool AKeep,
                       std::function<bool(const QObject* AReceiver)> AHolds)
    : QObject(AWindow), FWindow(AWindow), FKeep(AKeep), FHolds(std::move(AHolds))
{
    // Installed on the application, so it sees events for every object before they arrive.
    qApp->installEventFilter(this);
}

TInputHold::~TInputHold()
{
    qApp->removeEventFilter(this);
}

QObject* TInputHold::DeliverNext(bool& AKey)
{
    FDelivering = true;
    THeld held = std::move(FHeld.front());
    FHeld.pop_front();
    std::unique_ptr<QEvent>& event = held.Event;
    AKey = event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod;
    QObject* target = held.Target;
    // Follows was decided when the event was held, but the current receiver is asked for only now;
    // if that gives none, the held one is kept.
    if (held.Follows)
        if (QObject* now = FFollowed())
            target = now;
    // The QPointer is null once the receiver is destroyed; the event is then freed along with
    // held.
    if (!target)
        return nullptr;
    // postEvent takes ownership, and the posted event is not spontaneous, so the filter lets it
    // pass while delivering.
    QCoreApplication::postEvent(target, event.release());
    return target;
}

void TInputHold::FollowReceiver(std::function<bool(const QObject*)> AFollows,
                                std::function<QObject*()> ANow)
{
    FFollows = std::move(AFollows);
    FFollowed = std::move(ANow);
}

bool TInputHold::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu: {
        const auto* widget = qobject_cast<QWidget*>(AWatched);
        if (!widget || widget->window() != FWindow)
            return false;
        if (!FKeep)
            return true;
        if (FDelivering && !AEvent->spontaneous())
            return false;
        // FHolds is asked only while nothing is held, so later input cannot overtake what waits.
        if (FHeld.empty() && FHolds && !FHolds(AWatched))
            return false;
        if (AEvent->type() == QEvent::ShortcutOverride) {
            // Taken by the focused control, so that no shortcut acts now; the key itself
            // follows and is held.
            AEvent->accept();
            return true;
        }
        FHeld.push_back(
            {AWatched, std::unique_ptr<QEvent>(AEvent->clone()), FFollows && FFollows(AWatched)});
        return true;
    }
    default:
        return false;
    }
}
