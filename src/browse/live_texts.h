#pragma once
// The live pages' count words for QML: "0 channels", "1 channel", "N channels" (French "0 chaîne",
// "1 chaîne", "N chaînes"), without digit grouping. Bindings pass App.language so that they
// re-run when it changes.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace telvora {

class LiveTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit LiveTexts(QObject *parent = nullptr) : QObject(parent) {}
    // language: "en" or "fr".
    Q_INVOKABLE QString channelCount(int count, const QString &language) const;
};

} // namespace telvora
