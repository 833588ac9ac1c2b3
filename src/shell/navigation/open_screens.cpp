/*
 * Keeps two process-wide totals, to which a token adds one per set flag on completion and takes it
 * back in its destructor. Flags set before completion change only the token.
 */
#include "shell/navigation/open_screens.h"

namespace telvora {

namespace {
int g_films = 0;
int g_series = 0;
} // namespace

int openFilmScreens()
{
    return g_films;
}

int openSeriesScreens()
{
    return g_series;
}

OpenScreenToken::OpenScreenToken(QObject *parent) : QObject(parent) {}

OpenScreenToken::~OpenScreenToken()
{
    if (m_counted)
        apply(-1);
}

void OpenScreenToken::apply(int sign)
{
    if (m_films)
        g_films += sign;
    if (m_series)
        g_series += sign;
}

void OpenScreenToken::componentComplete()
{
    if (m_counted)
        return;
    m_counted = true;
    apply(+1);
}

void OpenScreenToken::setFilms(bool films)
{
    if (films == m_films)
        return;
    // A counted token moves the total with the flag, so apply(-1) later takes back exactly what
    // was added.
    if (m_counted)
        g_films += films ? 1 : -1;
    m_films = films;
    emit countsChanged();
}

void OpenScreenToken::setSeries(bool series)
{
    if (series == m_series)
        return;
    if (m_counted)
        g_series += series ? 1 : -1;
    m_series = series;
    emit countsChanged();
}

} // namespace telvora
