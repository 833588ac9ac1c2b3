#pragma once
// Answers of a hostile or broken server, built on HttpTestServer's answers: bodies that never
// end, bodies that trickle, bodies sent with a content coding.

#include "support/http_test_server.h"

#include <QByteArray>

namespace telvora::test {

// `head`, then `pattern` again and again, chunked, for ever.
HttpAnswer endlessAnswer(const QByteArray &head, const QByteArray &pattern, const QByteArray &contentType = {});
// The body sent `bytes` at a time, one piece every `everyMs`.
HttpAnswer trickleAnswer(const QByteArray &body, qint64 bytes, int everyMs, const QByteArray &contentType = {});
// The body compressed with zlib: in a gzip wrapper, or a zlib one (what HTTP calls deflate).
QByteArray compressed(const QByteArray &body, bool gzip);
// The compressed body with its Content-Encoding ("gzip" or "deflate").
HttpAnswer encodedAnswer(const QByteArray &body, bool gzip, const QByteArray &contentType = {});

// The process's peak resident memory in KiB (each CTest test runs in a process of its own).
qint64 peakResidentKiB();
// Under AddressSanitizer the process also holds shadow memory and a quarantine of freed blocks,
// so its peak says nothing of a reader's bound there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPeakMemoryTellsTheReadersBound = false;
#else
inline constexpr bool kPeakMemoryTellsTheReadersBound = true;
#endif

} // namespace telvora::test
