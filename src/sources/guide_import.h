#pragma once
// The guide import of one Xtream playlist: the panel's XMLTV file downloaded and parsed while
// it arrives, the programmes of the coming hours written as a new guide generation.

#include "base/http_client.h"
#include "catalogue/guide_store.h"
#include "catalogue/writer.h"
#include "sources/playlist.h"
#include "sources/xmltv_parser.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

namespace telvora {

// The headers, and each further chunk of the body, must arrive within it.
inline constexpr int kGuideReceiveTimeoutMs = 90'000;
// The programmes kept: those on within this many minutes from now.
inline constexpr int kGuideWindowMinutes = 720;

struct GuideImportLimits {
    int receiveTimeoutMs = kGuideReceiveTimeoutMs;
    int totalLimitMs = kLongTransferLimitMs;
    MinimumRate minimumRate;
    qint64 maxHeldBytes = kXmltvMaxHeldBytes;
};

// The English texts of a guide that is not UTF-8 and of an answer that is not a guide; the
// service passes the interface's.
QString guideInvalidTextMessage();
QString guideNotAGuideMessage();

// Bytes to the parser: strict UTF-8, checked but not decoded (the parser decodes only what it
// keeps), a sequence split between chunks held back and checked whole with what follows; a
// malformed or cut sequence throws FormatError with invalidTextMessage. A body whose XML
// declaration names ISO-8859-1 (Latin-1) or Windows-1252 is converted from that to UTF-8
// instead. A body with text but no <tv> element (a maintenance page, an error object), or whose
// <tv> is never closed (a cut transfer), throws FormatError with notAGuideMessage, so it cannot
// replace the stored guide; an empty body is an empty guide.
class GuideByteParser {
public:
    GuideByteParser(qint64 windowStart, qint64 windowEnd, QString invalidTextMessage,
                    QString notAGuideMessage = guideNotAGuideMessage());
    void feed(QByteArrayView bytes);
    HeldGuide finish();
    qint64 programmeCount() const { return m_parser.programmeCount(); }
    XmltvParser &parser() { return m_parser; }

private:
    enum class Encoding { undecided, utf8, latin1, windows1252 };

    void noteGuideRoot(QByteArrayView utf8);
    void noteGuideEnd(QByteArrayView utf8);
    // From the bytes held so far; false while more are needed to tell.
    bool decideEncoding(bool atEnd);
    // Checks (UTF-8) or converts (single-byte encodings) the bytes, then hands them on as UTF-8.
    void feedDecoded(QByteArrayView bytes);
    void feedUtf8(QByteArrayView utf8);

    XmltvParser m_parser;
    Encoding m_encoding = Encoding::undecided;
    // The start of the body while its declaration is not read whole.
    QByteArray m_head;
    // The start of a UTF-8 sequence that the last chunk cut.
    QByteArray m_cutSequence;
    QString m_invalidTextMessage;
    QString m_notAGuideMessage;
    bool m_sawRoot = false;
    bool m_sawText = false;
    // The end of the bytes so far, while no root was seen: "<tv" may be cut between chunks.
    QByteArray m_rootTail;
    // The root's start tag goes on in the next piece; the byte before its end so far.
    bool m_inRootTag = false;
    char m_rootTagLast = 0;
    bool m_sawEnd = false;
    QByteArray m_endTail;
};

// Blocking (for a worker): downloads, parses and stores; the number of programmes written. Any
// failure propagates and leaves the current guide generation as it was.
qint64 downloadGuide(const XtreamCredentials &credentials, int windowMinutes, const CatalogueTarget &target,
                     const GuideImportLimits &limits = {}, const QString &invalidTextMessage = guideInvalidTextMessage(),
                     const QString &notAGuideMessage = guideNotAGuideMessage());

QFuture<qint64> importGuideInWorker(const XtreamCredentials &credentials, int windowMinutes,
                                    const CatalogueTarget &target, GuideImportLimits limits = {},
                                    QString invalidTextMessage = guideInvalidTextMessage(),
                                    QString notAGuideMessage = guideNotAGuideMessage());

} // namespace telvora
