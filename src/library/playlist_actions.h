#pragma once
// The channels holder as the home screens use it: the playlists with their active ids, the
// import form's fields, and the playlist operations. ChannelsHolder is one; tests give the
// screens a fake.

#include "base/state_holder.h"
#include "shell/ui/rows_model.h"
#include "sources/playlist.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace telvora {

// A playlist's row of the side panel.
struct PlaylistRow {
    Q_GADGET
    // A delegate's property cannot be named "id".
    Q_PROPERTY(QString playlistId MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool active MEMBER active)
    Q_PROPERTY(qint64 channelCount MEMBER channelCount)

public:
    QString id;
    QString name;
    bool active = false;
    qint64 channelCount = 0;
};

// changed(), the holder's own signal: any field changed.
class PlaylistActions : public HolderBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the home screens' registration")
    // In stored order.
    Q_PROPERTY(telvora::RowsModel *playlistRows READ playlistRowsModel CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString formError READ formErrorText NOTIFY changed)

public:
    explicit PlaylistActions(QObject *parent = nullptr);

    virtual QList<Playlist> playlists() const = 0;
    virtual QStringList activeIds() const = 0;
    virtual bool loading() const = 0;
    virtual bool busy() const = 0;
    virtual std::optional<QString> formError() const = 0;
    virtual std::optional<qint64> testedCount() const = 0;
    virtual std::optional<QString> testError() const = 0;
    virtual bool isNameTaken(const QString &name) const = 0;
    // Playlists being downloaded again after the catalogue file was made again: their cards
    // show it as a refresh.
    virtual QStringList downloadingIds() const { return {}; }

    // False when refused (the last active playlist stays on).
    virtual QCoro::Task<bool> toggleActivePlaylist(QString playlistId) = 0;
    // True when the playlist was refreshed; a full disk is thrown (CatalogueDiskFullError).
    virtual QCoro::Task<bool> refreshPlaylist(QString playlistId) = 0;
    // A removal that cannot be stored removes nothing and is thrown (PreferencesNotSavedError).
    virtual QCoro::Task<void> removePlaylist(QString playlistId) = 0;
    // Errors end as formError / testError, never as exceptions.
    virtual QCoro::Task<void> addM3uPlaylist(QString link, QString name) = 0;
    virtual QCoro::Task<void> addXtreamPlaylist(XtreamCredentials credentials, QString name) = 0;
    virtual QCoro::Task<void> testM3uLink(QString link) = 0;
    virtual void cancelFormRequests() = 0;

    std::vector<PlaylistRow> playlistRows() const;
    // Filled at its first read, then following playlistsChanged.
    RowsModel *playlistRowsModel();
    QString formErrorText() const { return formError().value_or(QString()); }

    // The playlists panel's row: when the holder refuses and the panel is still there, the
    // notice that one playlist must stay active.
    Q_INVOKABLE void toggleFromPanel(const QString &playlistId, QObject *panel);

Q_SIGNALS:
    // The playlists or the active ids changed.
    void playlistsChanged();

private:
    RowsOf<PlaylistRow> m_playlistRows{"playlistId", this};
    bool m_rowsRead = false;
};

} // namespace telvora
