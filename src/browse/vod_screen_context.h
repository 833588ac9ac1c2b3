#pragma once
// What the film and series screens need of the screen they run in: pushing a player page and
// waiting until it closes, the resume question, leaving the page, notices. The pages create a
// NavigatorVodScreenContext (navigator_vod_screen_context.h) over their navigator and route;
// tests fake it.

#include "browse/details_texts.h"
#include "catalogue/records.h"
#include "player/player_controller.h"
#include "player/player_view.h"
#include "shell/navigation/navigator.h"
#include "sources/xtream_details.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace telvora {

class VodScreenContext : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Push the player page of a film or an episode; complete when it has closed.
    virtual QCoro::Task<void> openFilmPlayer(FilmPtr film, std::optional<qint64> startMicros) = 0;
    virtual QCoro::Task<void> openEpisodePlayer(SeriesPtr series, SeriesInfo details, SeriesEpisode episode,
                                                std::optional<qint64> startMicros) = 0;
    // A question with two actions: true for the accepting one (which has the focus), false for
    // the other, none when it was dismissed without an answer.
    virtual QCoro::Task<std::optional<bool>> ask(QuestionTexts texts) = 0;
    // Closes the page when the navigator can.
    Q_INVOKABLE virtual void leavePage() = 0;
    // The page is still on the stack.
    virtual bool isShown() const { return true; }
    // A notice of that long, hiding the current one.
    virtual void showNotice(const QString &text, int durationMs);
};

// A page's start position handed through QML: microseconds, or none for an absent value.
std::optional<qint64> startFromVariant(const QVariant &value);
QVariant startToVariant(std::optional<qint64> startMicros);

// The player view of a film or episode page: the item alone, no list to zap through, back and
// leaving full screen both leave the page, the page's full-screen request; no vod part yet.
PlayerView pagePlayerView(const QString &title, const QString &url, QPointer<VodScreenContext> context,
                          QObject *fullscreenRequest);

} // namespace telvora
