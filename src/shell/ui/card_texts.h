#pragma once
// Short texts drawn on tiles: the rating badge.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace telvora {

// One digit after the point, halves rounded up (7.25 shows "7.3"); empty when there is no
// rating or it is not above 0, so that no badge is drawn.
QString ratingBadgeText(std::optional<double> rating);

class CardTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // rating: a number, or undefined/null for none.
    Q_INVOKABLE QString rating(const QVariant &rating) const;
};

} // namespace telvora
