/*
 * Keeps the section locked until the parental code is granted, with one request at a time, and
 * then starts the film and series loads. The parental holder's changes go out as stateChanged,
 * those of the list holders as countsChanged. Texts and counts are worked out at each read and not
 * stored, so these signals are all that bindings need. A load starts from the unlock or, for a
 * holder that comes later, from holdersChanged().
 */
#include "browse/controlled_content_screen_state.h"

#include "shell/app.h"
#include "shell/localization.h"

namespace telvora {

namespace {

template <typename Fields>
int hiddenCount(const Fields &fields)
{
    return int(fields.parentalPartition()->hiddenCategories.size());
}

} // namespace

ControlledContentScreenState::ControlledContentScreenState(QObject *parent) : ControlledContentInputs(parent)
{
    // The texts follow the screens' language.
    if (App *app = App::instance())
        connect(app, &App::languageChanged, this, &ControlledContentScreenState::stateChanged);
}

ControlledContentScreenState::~ControlledContentScreenState()
{
    // QObject would drop these connections only after this class's members are gone. Doing it
    // first keeps a signal sent during the teardown of the members from reaching a half-destroyed
    // state.
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
}

void ControlledContentScreenState::holdersChanged()
{
    // The call doesn't tell which holder was replaced, so all connections are made anew. Keeping
    // the old ones would double the signals of the unchanged holders.
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    if (ParentalHolder *holder = parental())
        m_connections.push_back(connect(holder, &HolderBase::changed, this, &ControlledContentScreenState::stateChanged));
    for (HolderBase *holder : std::initializer_list<HolderBase *>{channels(), films(), series()}) {
        if (holder)
            m_connections.push_back(connect(holder, &HolderBase::changed, this, &ControlledContentScreenState::countsChanged));
    }
    // Counted among the list users while the screen lives; loading once unlocked.
    if (!m_filmUse || m_filmUse->holder() != films()) {
        m_filmUse = films() ? std::make_unique<CatalogueListUse<Film>>(films()) : nullptr;
        // A holder that arrives after the unlock must start loading here, because unlockStep()
        // returns at once from then on.
        if (m_filmUse && m_unlocked)
            m_filmUse->loadAndFollow();
    }
    if (!m_seriesUse || m_seriesUse->holder() != series()) {
        m_seriesUse = series() ? std::make_unique<CatalogueListUse<Series>>(series()) : nullptr;
        if (m_seriesUse && m_unlocked)
            m_seriesUse->loadAndFollow();
    }
    emit stateChanged();
    emit countsChanged();
}

QString ControlledContentScreenState::lockedText() const
{
    const AppLocalizations &l10n = screenLocalizations();
    // A missing parental holder counts as no code set, here and in unlockLabel(), so the text and
    // the button agree.
    if (parental() && parental()->pinSet())
        return l10n.tx(QStringLiteral("Enter your code to reach the categories under parental control."),
                       QStringLiteral("Saisissez votre code pour accéder aux catégories sous contrôle parental."));
    return l10n.tx(QStringLiteral("Set a parental code first to use this section."),
                   QStringLiteral("Définissez d'abord un code parental pour utiliser cette section."));
}

QString ControlledContentScreenState::unlockLabel() const
{
    const AppLocalizations &l10n = screenLocalizations();
    if (parental() && parental()->pinSet())
        return l10n.tx(QStringLiteral("Enter the code"), QStringLiteral("Saisir le code"));
    return l10n.tx(QStringLiteral("Set the parental code"), QStringLiteral("Définir le code parental"));
}

bool ControlledContentScreenState::showsFilmAndSeriesRows() const
{
    // The channels holder answers for the film and series rows too: without it they stay hidden,
    // even if their own holders are set.
    return channels() && channels()->service().hasActiveXtreamPlaylist();
}

int ControlledContentScreenState::channelCategoryCount() const
{
    return channels() ? hiddenCount(channels()->state().categoryFields()) : 0;
}

int ControlledContentScreenState::filmCategoryCount() const
{
    return films() ? hiddenCount(films()->state().browseFields()) : 0;
}

int ControlledContentScreenState::seriesCategoryCount() const
{
    return series() ? hiddenCount(series()->state().browseFields()) : 0;
}

void ControlledContentScreenState::firstFrame()
{
    // A flag of its own, as m_unlocked stays false after a refusal: a second call must not bring
    // the request up again. The button goes through unlock() and can still ask.
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    unlock();
}

void ControlledContentScreenState::unlock()
{
    // Tested before the call so that a running request's task isn't replaced in m_step.
    // unlockStep() tests again because it can also be called directly.
    if (m_busy || m_unlocked)
        return;
    m_step = std::make_shared<QCoro::Task<void>>(unlockStep());
}

QCoro::Task<void> ControlledContentScreenState::unlockStep()
{
    if (m_busy || m_unlocked || !dialogs() || !parental())
        co_return;
    // Set before the first wait, so a second call made while the dialog is open finds it and
    // returns.
    m_busy = true;
    emit stateChanged();
    // The state or its dialogs may be destroyed during the wait. These pointers live in the
    // coroutine and turn null then, and self is checked before any member is touched.
    QPointer<ControlledContentScreenState> self(this);
    QPointer<ParentalDialogs> screen(dialogs());
    bool granted = false;
    auto asking = ensureParentalAccess(dialogs(), parental());
    granted = co_await asking;
    if (!self)
        co_return;
    // Cleared whatever the answer, so that the button works again after a refusal.
    m_busy = false;
    // A granted code counts only while the dialogs are still shown. If they went away during the
    // wait, the section stays locked and no load starts.
    if (granted && screen && screen->isShown()) {
        m_unlocked = true;
        if (m_filmUse)
            m_filmUse->loadAndFollow();
        if (m_seriesUse)
            m_seriesUse->loadAndFollow();
    }
    emit stateChanged();
}

void ControlledContentScreenState::openKind(const QString &kind)
{
    const std::optional<CatalogueKind> chosen = kindOfName(kind);
    // The lock is checked here as well, so a call from QML can't open a kind's page before the
    // code is granted.
    if (m_unlocked && chosen && m_actions)
        m_actions->openControlledCategories(*chosen);
}

} // namespace telvora
