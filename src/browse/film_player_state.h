#pragma once

#include "browse/vod_screen_context.h"
#include "player/player_view_source.h"
#include "shell/ui/fullscreen_request.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace telvora {

// The film player page: full screen at once, the film's address with the login of its
// playlist, its progress stored with every report; "Couldn't play this movie right now."
// without an address.
class FilmPlayerState : public PlayerViewSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::VodScreenContext *context READ context WRITE setContext NOTIFY inputsChanged)
    Q_PROPERTY(QVariant film READ filmValue WRITE setFilmValue NOTIFY inputsChanged)
    // Microseconds, or undefined for the beginning.
    Q_PROPERTY(QVariant startPosition READ startValue WRITE setStartValue NOTIFY inputsChanged)
    Q_PROPERTY(bool playable READ playable NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY inputsChanged)
    Q_PROPERTY(QString unavailableText READ unavailableText NOTIFY textsChanged)
    Q_PROPERTY(telvora::FullscreenRequest *fullscreenRequest READ fullscreenRequest CONSTANT)

public:
    explicit FilmPlayerState(QObject *parent = nullptr);
    FilmPlayerState(FilmPtr film, std::optional<qint64> startMicros, VodScreenContext &context,
                    QObject *parent = nullptr);

    VodScreenContext *context() const { return m_context; }
    void setContext(VodScreenContext *context);
    QVariant filmValue() const;
    void setFilmValue(const QVariant &value);
    QVariant startValue() const;
    void setStartValue(const QVariant &value);

    bool playable() const { return m_url.has_value(); }
    QString title() const;
    QString unavailableText() const;
    FullscreenRequest *fullscreenRequest() const { return m_fullscreen.get(); }

    // The page started: it asks for full screen.
    Q_INVOKABLE void start();
    // What the page's player view plays; only while playable.
    PlayerView playerView() override;

signals:
    void inputsChanged();
    // The screens' language changed.
    void textsChanged();

private:
    void resolve();

    QPointer<VodScreenContext> m_context;
    FilmPtr m_film;
    std::optional<qint64> m_start;
    std::optional<QString> m_url;
    std::unique_ptr<FullscreenRequest> m_fullscreen = std::make_unique<FullscreenRequest>();
};

} // namespace telvora
