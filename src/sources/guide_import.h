#pragma once
// The guide import of one Xtream playlist: the panel's XMLTV file downloaded and parsed while
// it arrives, the programmes of the coming hours written as a new guide generation.

#include "catalogue/guide_store.h"
#include "catalogue/writer.h"
#include "sources/playlist.h"
#include "sources/xmltv_parser.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringDecoder>

namespace telvora {

// The headers, and each further chunk of the body, must arrive within it.
inline constexpr int kGuideReceiveTimeoutMs = 90'000;
// The programmes kept: those on within this many minutes from now.
inline constexpr int kGuideWindowMinutes = 720;

struct GuideImportLimits {
    int receiveTimeoutMs = kGuideReceiveTimeoutMs;
};

// Bytes to the parser: strict UTF-8 across chunk boundaries; a malformed or cut sequence
// throws FormatError with the given message.
class GuideByteParser {
public:
    GuideByteParser(qint64 windowStart, qint64 windowEnd, QString invalidTextMessage);
    void feed(QByteArrayView bytes);
    ProgrammesByChannel finish();
    qint64 programmeCount() const { return m_parser.programmeCount(); }

private:
    XmltvParser m_parser;
    QStringDecoder m_decoder;
    QString m_invalidTextMessage;
};

// The English text of a guide that is not UTF-8; the service passes the interface's.
QString guideInvalidTextMessage();

// Blocking (for a worker): downloads, parses and stores; the number of programmes written. Any
// failure propagates and leaves the current guide generation as it was.
qint64 downloadGuide(const XtreamCredentials &credentials, int windowMinutes, const CatalogueTarget &target,
                     const GuideImportLimits &limits = {}, const QString &invalidTextMessage = guideInvalidTextMessage());

QFuture<qint64> importGuideInWorker(const XtreamCredentials &credentials, int windowMinutes,
                                    const CatalogueTarget &target, GuideImportLimits limits = {},
                                    QString invalidTextMessage = guideInvalidTextMessage());

} // namespace telvora
