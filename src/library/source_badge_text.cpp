/*
 * Derives the badge text from the channels state and a source id. Both setters and the holder's
 * changed signal run update, which recomputes the text and compares it with the last one.
 */
#include "library/source_badge_text.h"

#include "sources/source_badge.h"

namespace telvora {

void SourceBadgeText::setHolder(ChannelsHolder *holder)
{
    if (holder == m_holder)
        return;
    // Without this, changes of the previous holder would still call update.
    disconnect(m_changed);
    m_holder = holder;
    if (holder)
        m_changed = connect(holder, &HolderBase::changed, this, &SourceBadgeText::update);
    emit holderChanged();
    update();
}

void SourceBadgeText::setSourceId(const QString &sourceId)
{
    if (sourceId == m_sourceId)
        return;
    m_sourceId = sourceId;
    emit sourceIdChanged();
    update();
}

void SourceBadgeText::update()
{
    QString text;
    // The QPointer turns null when the holder is destroyed, and the text is then empty at the next
    // update.
    if (m_holder) {
        const ChannelsState &state = m_holder->state();
        const std::optional<QString> source = m_sourceId.isEmpty() ? std::nullopt : std::optional(m_sourceId);
        text = sourcePlaylistBadgeText(state.activeIds, *state.playlists, source).value_or(QString());
    }
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

} // namespace telvora
