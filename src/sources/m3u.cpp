#include "sources/m3u.h"

#include "base/errors.h"
#include "base/task_wait.h"
#include "catalogue/text.h"
#include "sources/http_client.h"

namespace telvora {

namespace {

// The captured text of the first match of name="([^"]*)" in the line, or none.
std::optional<QString> quotedAttribute(QStringView line, QLatin1String prefix)
{
    const qsizetype at = line.indexOf(prefix);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + prefix.size();
    // No closing quote after the first opening one means none after any later one either.
    const qsizetype end = line.indexOf(QLatin1Char('"'), from);
    if (end < 0)
        return std::nullopt;
    return line.mid(from, end - from).toString();
}

} // namespace

M3uParser::M3uParser(QString defaultName, Sink sink) : m_defaultName(std::move(defaultName)), m_sink(std::move(sink))
{
}

void M3uParser::addLine(const QString &raw)
{
    const QString line = trimText(raw);
    if (line.isEmpty())
        return;
    if (line.startsWith(QLatin1String("#EXTINF"))) {
        m_logo = quotedAttribute(line, QLatin1String("tvg-logo=\""));
        m_group = quotedAttribute(line, QLatin1String("group-title=\""));
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        m_title = comma < 0 ? m_defaultName : trimText(line.mid(comma + 1));
        return;
    }
    if (line.startsWith(QLatin1Char('#')))
        return;
    // The Channel normalises the name and interns the category.
    m_sink(std::make_shared<const Channel>(m_title.value_or(line), line, std::move(m_logo), m_group));
    m_title.reset();
    m_logo.reset();
    m_group.reset();
}

M3uByteParser::M3uByteParser(QString defaultName, M3uParser::Sink sink, qint64 maxLineBytes)
    : m_parser(std::move(defaultName), std::move(sink)), m_maxLineBytes(maxLineBytes)
{
}

void M3uByteParser::addLine(const char *data, qsizetype size)
{
    if (size > m_maxLineBytes)
        throw FormatError(QStringLiteral("A line of the playlist is too long."));
    m_parser.addLine(QString::fromUtf8(data, size));
}

void M3uByteParser::feed(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype from = 0;
    while (from < n) {
        const char *feedAt = static_cast<const char *>(memchr(data + from, '\n', size_t(n - from)));
        if (!feedAt) {
            if (m_partial.size() + (n - from) > m_maxLineBytes)
                throw FormatError(QStringLiteral("A line of the playlist is too long."));
            m_partial.append(data + from, n - from);
            return;
        }
        const qsizetype end = feedAt - data;
        if (m_partial.isEmpty()) {
            addLine(data + from, end - from);
        } else {
            m_partial.append(data + from, end - from);
            addLine(m_partial.constData(), m_partial.size());
            m_partial.clear();
        }
        from = end + 1;
    }
}

void M3uByteParser::finish()
{
    if (!m_partial.isEmpty()) {
        addLine(m_partial.constData(), m_partial.size());
        m_partial.clear();
    }
}

std::vector<ChannelPtr> parseM3u(const QString &text, const QString &defaultName)
{
    std::vector<ChannelPtr> channels;
    M3uParser parser(defaultName, [&](const ChannelPtr &channel) { channels.push_back(channel); });
    qsizetype from = 0;
    while (true) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        parser.addLine(text.mid(from, end < 0 ? -1 : end - from));
        if (end < 0)
            break;
        from = end + 1;
    }
    return channels;
}

qint64 importM3uLink(const QString &link, const QString &defaultName, const std::optional<CatalogueTarget> &target,
                     const M3uImportLimits &limits)
{
    std::unique_ptr<CatalogueWriter> writer;
    if (target)
        writer = CatalogueWriter::create(*target);
    try {
        HttpClientOptions options;
        options.receiveTimeoutMs = limits.receiveTimeoutMs;
        HttpClient http(options);
        qint64 count = 0;
        M3uByteParser parser(
            defaultName,
            [&](const ChannelPtr &channel) {
                ++count;
                if (writer)
                    writer->add(channel);
            },
            limits.maxLineBytes);
        qint64 received = 0;
        HttpRequest request;
        request.url = link;
        waitForTask(http.stream(std::move(request), [&](const QByteArray &chunk) {
            received += chunk.size();
            // A stream address pasted as a playlist link would never end.
            if (received > limits.maxBodyBytes)
                throw FormatError(QStringLiteral("The playlist is too large."));
            parser.feed(chunk);
        }));
        parser.finish();
        return writer ? writer->commit() : count;
    } catch (...) {
        if (writer)
            writer->abort();
        throw;
    }
}

} // namespace telvora
