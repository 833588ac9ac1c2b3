#pragma once
// What one provider answer may cost, and the failures that say why an import stored nothing.
// Names, categories and titles are cut where every record is built (catalogue/text.h); the
// addresses and ids that a stream or a lookup needs whole are checked here, and a record with
// one over its bound is refused and counted like any unreadable entry.

#include "base/errors.h"
#include "catalogue/records.h"
#include "catalogue/text.h"

#include <QString>

namespace telvora {

// Most UTF-16 units of an address (stream, logo, poster, cover).
inline constexpr qsizetype kMaxAddressChars = 32 * 1024;
// Most UTF-16 units of an id (stream, series, category, guide channel) or an extension.
inline constexpr qsizetype kMaxIdChars = kMaxRecordTextChars;
// Most decoded bytes of one playlist or one streamed catalogue answer.
inline constexpr qint64 kMaxCatalogueBodyBytes = qint64(512) << 20;
// Most categories of one categories answer.
inline constexpr qint64 kMaxCatalogueCategories = 10'000;

// Whether every address and id of the record is within its bound.
bool withinBounds(const Channel &channel);
bool withinBounds(const Film &film);
bool withinBounds(const Series &series);

enum class SourceKind { playlist, catalogue, guide };

// A failure of one kind of source, which a caller may name in its own words.
class SourceFormatError : public FormatError {
public:
    SourceFormatError(SourceKind kind, const QString &message) : FormatError(message), m_kind(kind) {}
    SourceKind kind() const { return m_kind; }

private:
    SourceKind m_kind;
};

// The answer is not a playlist, a catalogue list or a guide (a web page, an error text).
class NotASourceError : public SourceFormatError {
public:
    using SourceFormatError::SourceFormatError;
};

// The answer is the playlist of one stream's segments, not a list of channels.
class SingleStreamError : public NotASourceError {
public:
    using NotASourceError::NotASourceError;
};

// The answer is past one of the bounds above, or past the most items of a catalogue.
class SourceTooLargeError : public SourceFormatError {
public:
    using SourceFormatError::SourceFormatError;
};

// The answer held entries and not one of them could be stored: storing nothing would replace
// what was there with an empty list.
class NothingUsableError : public SourceFormatError {
public:
    NothingUsableError(SourceKind kind, qint64 entries);
    qint64 entries() const { return m_entries; }

private:
    qint64 m_entries;
};

} // namespace telvora
