#pragma once
// How many film and series screens are open, so that the holders keep their lists loaded under
// a showing screen when memory is released. A screen counts itself with an OpenScreenToken,
// which gives its count back when the screen goes.

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace telvora {

int openFilmScreens();
int openSeriesScreens();

class OpenScreenToken : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool films READ films WRITE setFilms NOTIFY countsChanged)
    Q_PROPERTY(bool series READ series WRITE setSeries NOTIFY countsChanged)

public:
    explicit OpenScreenToken(QObject *parent = nullptr);
    ~OpenScreenToken() override;

    bool films() const { return m_films; }
    void setFilms(bool films);
    bool series() const { return m_series; }
    void setSeries(bool series);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void countsChanged();

private:
    void apply(int sign);

    bool m_films = false;
    bool m_series = false;
    bool m_counted = false;
};

} // namespace telvora
