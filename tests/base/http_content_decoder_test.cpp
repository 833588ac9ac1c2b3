/*
 * Compressed bodies are built in memory and run through a decoder, and the result is compared with
 * the plain bytes. The helper creates one decoder for each body, feeds it the pieces in order and
 * then calls finish, so an error from either step reaches the test. One test varies the split
 * point for each coding, the other covers size bounds, broken input and the parsing of coding
 * names.
 */
#include "base/http_client.h"
#include "base/http_content_decoder.h"
#include "support/hostile_answers.h"

#include <gtest/gtest.h>

using namespace telvora;

namespace {

QByteArray decodedPieces(HttpContentDecoder::Coding coding, const QList<QByteArray> &pieces)
{
    HttpContentDecoder decoder(coding);
    QByteArray out;
    for (const QByteArray &piece : pieces)
        decoder.feed(piece, [&](const QByteArray &p) {
            EXPECT_LE(p.size(), HttpContentDecoder::kPieceBytes);
            out += p;
        });
    decoder.finish();
    return out;
}

} // namespace

// Split at any byte, a coded body decodes to the same bytes; raw deflate (no zlib header) too.
TEST(HttpContentDecoder, EverySplitGivesTheSameBody)
{
    QByteArray body;
    for (int i = 0; i < 200; ++i)
        body += "#EXTINF:-1,Caf\xC3\xA9 " + QByteArray::number(i) + "\nhttp://h/" + QByteArray::number(i) + "\n";
    QByteArray raw = test::compressed(body, false);
    // The slice drops 2 bytes in front and 4 behind, hence a length of size minus 6.
    raw = raw.sliced(2, raw.size() - 6); // the zlib header and checksum off
    const std::pair<HttpContentDecoder::Coding, QByteArray> cases[] = {
        {HttpContentDecoder::Coding::gzip, test::compressed(body, true)},
        {HttpContentDecoder::Coding::deflate, test::compressed(body, false)},
        {HttpContentDecoder::Coding::deflate, raw},
        {HttpContentDecoder::Coding::identity, body},
    };
    for (const auto &[coding, coded] : cases) {
        // At 0 the first piece is empty, so feeding no bytes must do no harm.
        for (qsizetype at = 0; at <= coded.size(); at += 7)
            EXPECT_EQ(decodedPieces(coding, {coded.first(at), coded.sliced(at)}), body) << int(coding) << " at " << at;
    }
}

TEST(HttpContentDecoder, RefusesWhatItCannotUndo)
{
    const QByteArray coded = test::compressed(QByteArray(100'000, 'a'), true);
    // A huge output from a small input comes in bounded pieces (checked in decodedPieces).
    EXPECT_EQ(decodedPieces(HttpContentDecoder::Coding::gzip, {coded}).size(), 100'000);
    // Half a stream holds no wrong byte; only its missing end tells that it was cut.
    EXPECT_THROW(decodedPieces(HttpContentDecoder::Coding::gzip, {coded.first(coded.size() / 2)}), HttpConnectionError);
    EXPECT_THROW(decodedPieces(HttpContentDecoder::Coding::gzip, {"not gzip at all"}), HttpConnectionError);
    EXPECT_THROW(HttpContentDecoder::codingOf("br"), HttpConnectionError);
    EXPECT_EQ(HttpContentDecoder::codingOf(" GZIP "), HttpContentDecoder::Coding::gzip);
    EXPECT_EQ(HttpContentDecoder::codingOf(""), HttpContentDecoder::Coding::identity);
}
