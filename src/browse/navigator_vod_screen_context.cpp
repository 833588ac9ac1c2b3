/*
 * Opens the film and episode players and asks questions on behalf of one page. Both players go
 * through pushPage() and a question through showDialog(); each path first checks that the
 * navigator is alive and the page still shown, then waits for the navigator's task. Navigator,
 * route and controller are guarded pointers, since none of them is owned here. What a pushed page
 * needs travels in variant maps built by the helper functions.
 */
#include "browse/navigator_vod_screen_context.h"

#include "base/platform_services.h"
#include "shell/qml_modules.h"

namespace telvora {

NavigatorVodScreenContext::NavigatorVodScreenContext(QObject *parent) : VodScreenContext(parent) {}

NavigatorVodScreenContext::NavigatorVodScreenContext(Navigator *navigator, Route *route, QObject *parent)
    : VodScreenContext(parent)
{
    setNavigator(navigator);
    setRoute(route);
}

void NavigatorVodScreenContext::setNavigator(Navigator *navigator)
{
    m_navigator = navigator;
    emit inputsChanged();
}

void NavigatorVodScreenContext::setRoute(Route *route)
{
    m_route = route;
    // A null m_route alone cannot tell a page that was given no route from one whose route has
    // been destroyed; this flag keeps the two apart.
    m_hasRoute = route != nullptr;
    emit inputsChanged();
}

void NavigatorVodScreenContext::setPlayerController(PlayerController *controller)
{
    m_playerController = controller;
    emit inputsChanged();
}

QUrl NavigatorVodScreenContext::filmPlayerScreen()
{
    return qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("FilmPlayerPage.qml"));
}

QUrl NavigatorVodScreenContext::episodePlayerScreen()
{
    return qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("EpisodePlayerPage.qml"));
}

QUrl NavigatorVodScreenContext::questionScreen()
{
    return qmlModuleFile(QStringLiteral("Browse"), QStringLiteral("ResumeQuestionDialog.qml"));
}

bool NavigatorVodScreenContext::isShown() const
{
    // Without a route the page counts as shown. With one, it stops being shown once the route is
    // finished or destroyed, even though m_route then reads as null.
    if (!m_hasRoute)
        return true;
    return m_route && !m_route->isFinished();
}

namespace {

// Television remotes get no page transition.
RouteSpec pageRoute(QUrl screen, QVariantMap arguments, PlayerController *controller)
{
    RouteSpec spec;
    // Without a controller the key is left out instead of being set to null, so the page's own
    // default for the property stays in force.
    if (controller)
        spec.pageProperties.insert(QStringLiteral("playerController"), QVariant::fromValue<QObject *>(controller));
    spec.screen = std::move(screen);
    spec.arguments = std::move(arguments);
    spec.kind = deviceFlags().isTvDevice ? RouteKind::plain : RouteKind::standard;
    return spec;
}

// Initializer lists stay out of the coroutines (g++ 12 cannot lower them there).
QVariantMap filmPageArguments(const FilmPtr &film, std::optional<qint64> startMicros)
{
    // The variant holds the shared pointer itself, so the route's arguments keep the film alive.
    return {{QStringLiteral("film"), QVariant::fromValue(film)}, {QStringLiteral("start"), startToVariant(startMicros)}};
}

QVariantMap episodePageArguments(const SeriesPtr &series, const SeriesInfo &details, const SeriesEpisode &episode,
                                 std::optional<qint64> startMicros)
{
    return {{QStringLiteral("series"), QVariant::fromValue(series)},
            {QStringLiteral("details"), QVariant::fromValue(details)},
            {QStringLiteral("episode"), QVariant::fromValue(episode)},
            {QStringLiteral("start"), startToVariant(startMicros)}};
}

QVariantMap questionArguments(const QuestionTexts &texts)
{
    return {{QStringLiteral("title"), texts.title},
            {QStringLiteral("message"), texts.message},
            {QStringLiteral("declineLabel"), texts.declineLabel},
            {QStringLiteral("acceptLabel"), texts.acceptLabel}};
}

} // namespace

QCoro::Task<void> NavigatorVodScreenContext::pushPage(QUrl screen, QVariantMap arguments)
{
    QPointer<Navigator> navigator = m_navigator;
    // Tested at the moment of the push, so a page that was left while its caller was waiting opens
    // nothing.
    if (!navigator || !isShown())
        co_return;
    auto pushing = navigator->push(pageRoute(std::move(screen), std::move(arguments), m_playerController));
    co_await pushing;
}

QCoro::Task<void> NavigatorVodScreenContext::openFilmPlayer(FilmPtr film, std::optional<qint64> startMicros)
{
    auto pushing = pushPage(filmPlayerScreen(), filmPageArguments(film, startMicros));
    co_await pushing;
}

// The arguments come by value because they then live in the coroutine's frame; references could
// dangle once it is suspended.
QCoro::Task<void> NavigatorVodScreenContext::openEpisodePlayer(SeriesPtr series, SeriesInfo details,
                                                               SeriesEpisode episode, std::optional<qint64> startMicros)
{
    auto pushing = pushPage(episodePlayerScreen(), episodePageArguments(series, details, episode, startMicros));
    co_await pushing;
}

// Gives true or false for an answer, and nullopt when there was none or the question could not be
// shown.
QCoro::Task<std::optional<bool>> NavigatorVodScreenContext::ask(QuestionTexts texts)
{
    QPointer<Navigator> navigator = m_navigator;
    if (!navigator || !isShown())
        co_return std::nullopt;
    auto showing = navigator->showDialog(questionScreen(), questionArguments(texts));
    const QVariant answer = co_await showing;
    // The type is tested before the conversion: an invalid variant would become false through
    // toBool() and pass for a refusal.
    if (answer.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return answer.toBool();
}

void NavigatorVodScreenContext::leavePage()
{
    // Pops only while the page's own route is on top; otherwise a page or dialog above it would be
    // closed in its place. Without a route nothing happens.
    if (m_navigator && m_route && m_navigator->top() == m_route)
        m_navigator->maybePop();
}

} // namespace telvora
