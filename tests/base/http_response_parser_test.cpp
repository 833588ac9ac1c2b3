/*
 * Answers held as byte strings are pushed through the response parser, and the body, or the kind
 * of failure, is compared. The helper cuts an answer into steps and keeps calling feed from the
 * position it last returned, until the piece is used up or the parser is done. A table runs each
 * framing with several step sizes, so tokens such as CRLF get torn apart. The last test calls the
 * parser directly to see where the head ends and which limits apply.
 */
#include "base/http_client.h"
#include "base/http_response_parser.h"

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// Feeds the answer in pieces of `step` bytes; returns the body, or "error" when it throws.
QByteArray bodyOf(const QByteArray &answer, qsizetype step, bool closeAtEnd = false, int *status = nullptr)
{
    HttpResponseParser parser;
    QByteArray body;
    try {
        for (qsizetype at = 0; at < answer.size() && !parser.done(); at += step) {
            const QByteArray piece = answer.mid(at, step);
            qsizetype used = 0;
            // One feed call may stop before the end of the piece, for example right after the
            // head, so the rest is offered again from the returned position. The loop ends only
            // because feed moves forward or throws.
            while (used < piece.size() && !parser.done())
                used = parser.feed(piece, used, [&](const QByteArray &b) { body += b; });
        }
        // For a body without a length, the close is what completes it; for a counted or chunked
        // body cut short, it is an error.
        if (closeAtEnd)
            parser.finishAtClose();
    } catch (const HttpConnectionError &) {
        return "error";
    }
    if (status)
        *status = parser.status();
    // A separate word for an answer that neither ended nor failed keeps it from passing as an
    // empty body or an error.
    return parser.done() ? body : QByteArray("unfinished");
}

} // namespace

TEST(HttpResponseParser, EveryFramingOverEverySplit)
{
    struct Case {
        const char *name;
        QByteArray answer;
        QByteArray body;
        bool close;
    };
    // In the chunked case the first size, 5, covers h, e, CR, LF and l, so a line end inside the
    // data must not end the chunk. The second size, A, is hexadecimal for 10. The bytes EXTRA and
    // NEXT lie behind the body's end and must not show up in it.
    const QList<Case> cases = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", "hello", false},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhe\r\nl\r\nA\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\nNEXT",
         "he\r\nl0123456789", false},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok", false},
        {"until close, bare LF", "HTTP/1.0 200 OK\nX: y\n\nall of it", "all of it", true},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", "", false},
        {"cut length", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort", "error", true},
        {"cut chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", "error", true},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "error", false},
        {"chunk without its CRLF", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n", "error", false},
        {"other coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nxx", "error", false},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", "error", false},
        {"header without colon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", "error", false},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", "error", false},
    };
    for (const Case &c : cases) {
        // The last step size hands over the whole answer at once.
        for (qsizetype step : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), c.answer.size()})
            EXPECT_EQ(bodyOf(c.answer, step, c.close), c.body) << c.name << " step " << step;
    }
}

TEST(HttpResponseParser, StopsAfterTheHeadAndBoundsWhatItHolds)
{
    HttpResponseParser parser;
    const QByteArray answer = "HTTP/1.1 404 Not Found\r\nContent-Type: Text/HTML; charset=x\r\nContent-Length: 4\r\n\r\ngone";
    int pieces = 0;
    // Feeding stops at the blank line even though the body is already in the buffer, so a caller
    // can look at the status and headers first.
    const qsizetype at = parser.feed(answer, 0, [&](const QByteArray &) { ++pieces; });
    EXPECT_TRUE(parser.headDone());
    EXPECT_EQ(pieces, 0);
    EXPECT_EQ(answer.mid(at), QByteArray("gone"));
    EXPECT_EQ(parser.status(), 404);
    EXPECT_EQ(httpMediaTypeOf(parser.header("content-type")), QByteArray("text/html"));

    const QByteArray endlessHead = "HTTP/1.1 200 OK\r\nX: " + QByteArray(HttpResponseParser::kMaxHeadBytes + 10, 'a');
    EXPECT_EQ(bodyOf(endlessHead, 4096), QByteArray("error"));
    // Zeros keep the chunk size at 0 however many arrive, so the length of the line is the only
    // thing that can be refused here.
    const QByteArray endlessSize = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   + QByteArray(HttpResponseParser::kMaxChunkLineBytes + 10, '0');
    EXPECT_EQ(bodyOf(endlessSize, 100), QByteArray("error"));
}
