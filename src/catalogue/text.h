#pragma once
// Clean-up of the names and categories that every catalogue record receives when it is built.

#include <QString>

namespace telvora {

// Removes Unicode white space (tab to carriage return, space, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) and U+FEFF at both ends.
QString trimText(const QString &text);
bool isTrimmedSpace(char16_t c);

// The value of a hexadecimal digit (either case), or -1.
int hexDigitValue(char16_t c);

// Language-independent Unicode lower case; the one function for stored and queried names.
QString lowerText(const QString &text);

// Most UTF-16 units of a record's name or category, and of a programme's title: far above any
// real one, so that one provider value cannot cost the memory and the disk of many records.
inline constexpr qsizetype kMaxRecordTextChars = 4096;

// The text cut to at most maxChars UTF-16 units, never between the two halves of a character.
QString boundedText(const QString &text, qsizetype maxChars);

// Repairs runs of separator bars and doubled spaces or tabs, then trims. Texts without any of
// the trigger characters are only trimmed. Only the first kMaxRecordTextChars units are read.
QString normaliseName(const QString &text);

// The pooled instance of an equal text, so that a category shared by many records is stored
// once. The pool belongs to the calling thread (the UI thread, or the worker running a job).
QString internCategory(const QString &text);
// Number of texts in the calling thread's pool.
int internPoolSize();

// The name without its leading country or language tags ("FR | TF1 HD" gives "TF1 HD"); the
// whole name when nothing would remain.
QString channelDisplayName(const QString &name);

} // namespace telvora
