#include "shell/ui/card_texts.h"

#include <cmath>

namespace telvora {

QString ratingBadgeText(std::optional<double> rating)
{
    if (!rating || !std::isfinite(*rating) || *rating <= 0)
        return {};
    // The printf rounding would round exact halves to even ("7.2" for 7.25).
    const double tenths = std::floor(*rating * 10 + 0.5);
    return QString::number(tenths / 10, 'f', 1);
}

QString CardTexts::rating(const QVariant &rating) const
{
    if (!rating.isValid() || rating.isNull())
        return {};
    bool ok = false;
    const double value = rating.toDouble(&ok);
    return ok ? ratingBadgeText(value) : QString();
}

} // namespace telvora
