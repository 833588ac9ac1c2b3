/*
 * Runs each parental flow as a coroutine that asks its questions through dialog routes pushed over
 * the screen. openDialog pushes the route, and the flow then waits on that route's result, where
 * closing without a value counts as no answer. Flows outlive the calls that start them, so the
 * helper coroutines hold this object and the routes through QPointer and check isShown before they
 * signal. Navigator and holder have to be set first: without a holder no flow starts, and without
 * a navigator each question is answered at once as cancelled.
 */
#include "library/navigator_parental_dialogs.h"

#include "library/pin_pad_controller.h"
#include "shell/navigation/navigator.h"
#include "shell/navigation/quit_guard.h"
#include "shell/qml_modules.h"

#include <QQmlEngine>

namespace telvora {

namespace {

// Never suspends, so the task is complete on return; showPinPad, which is not a coroutine itself,
// needs it to answer without a pad.
template <typename T>
QCoro::Task<T> readyAnswer(T value)
{
    co_return value;
}

QCoro::Task<std::optional<QString>> padAnswer(QPointer<Route> route)
{
    if (!route)
        co_return std::nullopt;
    auto waiting = route->result();
    const QVariant code = co_await waiting;
    // Only a text counts as a code, so a route closed without a value reads as cancelled, while an
    // empty text would still be passed on.
    if (code.typeId() == QMetaType::QString)
        co_return code.toString();
    co_return std::nullopt;
}

QCoro::Task<bool> confirmAnswer(QPointer<Route> route)
{
    if (!route)
        co_return false;
    auto waiting = route->result();
    const QVariant answer = co_await waiting;
    co_return answer.isValid() && answer.toBool();
}

// The flow is taken by value so that this coroutine's frame owns it while it waits. The screen may
// be destroyed meanwhile, which empties the QPointer and drops the signal.
QCoro::Task<void> finishFlow(QPointer<NavigatorParentalDialogs> screen, QCoro::Task<void> flow)
{
    co_await flow;
    if (screen && screen->isShown())
        Q_EMIT screen->flowFinished();
}

QCoro::Task<void> answerAccess(QPointer<NavigatorParentalDialogs> screen, QCoro::Task<bool> asking)
{
    const bool granted = co_await asking;
    if (screen && screen->isShown())
        Q_EMIT screen->accessAnswered(granted);
}

} // namespace

NavigatorParentalDialogs::NavigatorParentalDialogs(QObject *parent) : ParentalDialogs(parent) {}

NavigatorParentalDialogs::NavigatorParentalDialogs(Navigator *navigator, Route *screenRoute, ParentalHolder *holder,
                                                   QObject *parent)
    : ParentalDialogs(parent), m_navigator(navigator), m_holder(holder)
{
    setScreenRoute(screenRoute);
}

void NavigatorParentalDialogs::setNavigator(Navigator *navigator)
{
    m_navigator = navigator;
    emit inputsChanged();
}

void NavigatorParentalDialogs::setScreenRoute(Route *route)
{
    // Without this, the former route finishing would close dialogs opened over the new one.
    if (m_screenRoute)
        disconnect(m_screenRoute, nullptr, this, nullptr);
    m_screenRoute = route;
    // A destroyed route empties m_screenRoute too; the flag tells that case, where the screen is
    // gone, from having no route, where it counts as shown.
    m_hasScreenRoute = route != nullptr;
    if (route)
        connect(route, &Route::finished, this, &NavigatorParentalDialogs::closeDialogs);
    emit inputsChanged();
}

void NavigatorParentalDialogs::setHolder(ParentalHolder *holder)
{
    m_holder = holder;
    emit inputsChanged();
}

NavigatorParentalDialogs::~NavigatorParentalDialogs()
{
    // Set first so that isShown is false during destruction, while QPointers to this object are
    // not yet empty.
    m_gone = true;
    closeDialogs();
}

QUrl NavigatorParentalDialogs::pinPadScreen()
{
    return qmlModuleFile(QStringLiteral("Library"), QStringLiteral("PinPad.qml"));
}

bool NavigatorParentalDialogs::isShown() const
{
    if (m_gone)
        return false;
    if (!m_hasScreenRoute)
        return true;
    return m_screenRoute && !m_screenRoute->isFinished();
}

Route *NavigatorParentalDialogs::openDialog(const QUrl &screen, const QVariantMap &arguments, bool barrierDismissible)
{
    if (!m_navigator || !isShown())
        return nullptr;
    RouteSpec spec;
    spec.screen = screen;
    spec.arguments = arguments;
    spec.kind = RouteKind::dialog;
    spec.barrierDismissible = barrierDismissible;
    Route *route = m_navigator->pushRoute(std::move(spec));
    // Drops finished and destroyed routes, which keeps the open dialogs in opening order for
    // closeDialogs to walk backwards.
    std::erase_if(m_dialogs, [](const QPointer<Route> &open) { return !open || open->isFinished(); });
    m_dialogs.emplace_back(route);
    return route;
}

QCoro::Task<std::optional<QString>> NavigatorParentalDialogs::showPinPad(QString title, QString subtitle,
                                                                         PinValidator validator)
{
    auto *pad = new PinPadController(std::move(title), std::move(subtitle), std::move(validator));
    // The pad has no parent yet, so the QML engine could otherwise collect it once it is handed
    // over.
    QQmlEngine::setObjectOwnership(pad, QQmlEngine::CppOwnership);
    Route *route = openDialog(pinPadScreen(), {{QStringLiteral("pad"), QVariant::fromValue<QObject *>(pad)}}, false);
    if (!route) {
        delete pad;
        return readyAnswer<std::optional<QString>>(std::nullopt);
    }
    // The pad goes with its route; a route closed otherwise (back, the screen gone) stops it.
    pad->setParent(route);
    QPointer<Navigator> navigator(m_navigator);
    QPointer<Route> open(route);
    // With the route as context the connection ends with it, and the lambda captures nothing of
    // this object, which may go first.
    connect(pad, &PinPadController::finished, route, [navigator, open](const QVariant &code) {
        if (navigator && open)
            navigator->popRoute(open, code);
    });
    connect(route, &Route::finished, pad, &PinPadController::markClosed);
    std::erase_if(m_pads, [](const QPointer<PinPadController> &p) { return !p || p->closed(); });
    m_pads.emplace_back(pad);
    return padAnswer(open);
}

QCoro::Task<bool> NavigatorParentalDialogs::confirm(QString title, QString message, QString confirmLabel)
{
    const QVariantMap arguments{{QStringLiteral("title"), title},
                                {QStringLiteral("message"), message},
                                {QStringLiteral("confirmLabel"), confirmLabel}};
    Route *route = openDialog(confirmDialogScreen(), arguments, true);
    return confirmAnswer(QPointer<Route>(route));
}

// Searches backwards since the newest pad lies on top; closed ones can linger in the list until
// the next showPinPad prunes it.
PinPadController *NavigatorParentalDialogs::openPad() const
{
    for (auto it = m_pads.rbegin(); it != m_pads.rend(); ++it) {
        if (*it && !(*it)->closed())
            return it->data();
    }
    return nullptr;
}

void NavigatorParentalDialogs::closeDialogs()
{
    std::vector<QPointer<Route>> open;
    // Emptying the member first leaves a second call, as when the route finishes and the
    // destructor follows, with nothing to close.
    open.swap(m_dialogs);
    if (open.empty() || !m_navigator)
        return;
    // Later, from the event loop: this runs inside the navigator's own removals and inside the
    // destruction of the page.
    QPointer<Navigator> navigator(m_navigator);
    QMetaObject::invokeMethod(
        navigator,
        [navigator, open = std::move(open)] {
            // Newest first, so that a dialog is never left over a closed one.
            for (auto it = open.rbegin(); it != open.rend(); ++it) {
                if (navigator && *it && !(*it)->isFinished())
                    navigator->popRoute(*it);
            }
        },
        Qt::QueuedConnection);
}

// Dropping the task that finishFlow returns does not stop it; QCoro lets the coroutine run to its
// end.
void NavigatorParentalDialogs::runCodeFlow(CodeFlow flow)
{
    if (m_holder)
        finishFlow(this, flow(this, m_holder));
}

void NavigatorParentalDialogs::setParentalCode()
{
    // Qualified because the plain name would find this member instead of the free flow function.
    runCodeFlow(&telvora::setParentalCode);
}

void NavigatorParentalDialogs::changeParentalCode()
{
    runCodeFlow(&telvora::changeParentalCode);
}

void NavigatorParentalDialogs::removeParentalCode()
{
    runCodeFlow(&telvora::removeParentalCode);
}

void NavigatorParentalDialogs::ensureParentalAccess()
{
    if (m_holder)
        answerAccess(this, telvora::ensureParentalAccess(this, m_holder));
}

void NavigatorParentalDialogs::putCategoryUnderControl(const QString &kind, const QString &category)
{
    const std::optional<CatalogueKind> parsed = catalogueKindFromKey(kind);
    if (m_holder && parsed)
        finishFlow(this, telvora::putCategoryUnderControl(this, m_holder, *parsed, category));
}

void NavigatorParentalDialogs::releaseCategory(const QString &kind, const QString &category)
{
    const std::optional<CatalogueKind> parsed = catalogueKindFromKey(kind);
    if (m_holder && parsed)
        finishFlow(this, telvora::releaseCategory(this, m_holder, *parsed, category));
}

} // namespace telvora
