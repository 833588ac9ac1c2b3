/*
 * Picks between an English and a French text; a null language, like a non-French one, gives
 * English.
 */
#include "sources/source_texts.h"

namespace telvora {

QString sourceText(const SourceLanguage *language, const QString &en, const QString &fr)
{
    return language && language->isFrench() ? fr : en;
}

QString defaultItemName(const SourceLanguage *language)
{
    return sourceText(language, QStringLiteral("Unnamed"), QStringLiteral("Sans nom"));
}

} // namespace telvora
