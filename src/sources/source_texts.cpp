#include "sources/source_texts.h"

namespace telvora {

namespace {

std::function<bool()> &languageHook()
{
    static std::function<bool()> hook;
    return hook;
}

} // namespace

void setSourceLanguageHook(std::function<bool()> isFrench)
{
    languageHook() = std::move(isFrench);
}

QString sourceText(const QString &en, const QString &fr)
{
    const auto &hook = languageHook();
    return hook && hook() ? fr : en;
}

QString defaultItemName()
{
    return sourceText(QStringLiteral("Unnamed"), QStringLiteral("Sans nom"));
}

} // namespace telvora
