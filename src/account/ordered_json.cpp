/*
 * Parses and writes JSON while keeping what a generic tree may lose: the order of members,
 * repeated keys and the exact spelling of numbers. parseOrderedJson() runs a recursive-descent
 * Reader over the bytes, in which each read method starts on the first character of its value and
 * leaves the cursor just past it. A false from any of them ends the whole parse, so nothing
 * backtracks and partly filled values are dropped. In the other direction toJsonText() walks the
 * tree and produces compact text without spaces.
 */
#include "account/ordered_json.h"

namespace telvora {

namespace {

// Limits recursion so that deeply nested input fails instead of exhausting the stack. The
// outermost value has depth 0, so 513 nested empty arrays still parse and a value one level deeper
// is refused.
constexpr int kMaxDepth = 512;

// A single-use cursor over borrowed bytes: the text must outlive the reader, while the values it
// returns own their strings.
class Reader {
public:
    explicit Reader(const QByteArray &text) : m_data(text.constData()), m_end(text.constData() + text.size()) {}

    std::optional<OrderedJson> document()
    {
        OrderedJson value;
        skipSpace();
        if (!readValue(value, 0))
            return std::nullopt;
        skipSpace();
        // Anything but whitespace after the value makes the text invalid, so "1 2" and "truex" are
        // refused here.
        if (m_data != m_end)
            return std::nullopt;
        return value;
    }

private:
    void skipSpace()
    {
        while (m_data != m_end && (*m_data == ' ' || *m_data == '\t' || *m_data == '\n' || *m_data == '\r'))
            ++m_data;
    }

    // The cursor moves even on a mismatch, which is harmless because a failure ends the parse.
    bool literal(const char *word)
    {
        for (const char *w = word; *w; ++w, ++m_data) {
            if (m_data == m_end || *m_data != *w)
                return false;
        }
        return true;
    }

    bool readValue(OrderedJson &out, int depth)
    {
        // Covers empty input and a value missing after ":" or ",", so the switch can read a
        // character.
        if (m_data == m_end || depth > kMaxDepth)
            return false;
        switch (*m_data) {
        case '{':
            return readObject(out, depth);
        case '[':
            return readArray(out, depth);
        case '"':
            out.kind = OrderedJson::Kind::string;
            return readString(out.text);
        case 't':
            out = OrderedJson::fromBool(true);
            return literal("true");
        case 'f':
            out = OrderedJson::fromBool(false);
            return literal("false");
        case 'n':
            out = OrderedJson::null();
            return literal("null");
        default:
            // Any other first character lands here and is refused unless it starts a number.
            return readNumber(out);
        }
    }

    bool readObject(OrderedJson &out, int depth)
    {
        out.kind = OrderedJson::Kind::object;
        ++m_data;
        skipSpace();
        // The empty object is handled apart, because the loop demands a key each time round; that
        // is also what refuses a trailing comma, as in {"a":1,}.
        if (m_data != m_end && *m_data == '}') {
            ++m_data;
            return true;
        }
        while (true) {
            skipSpace();
            OrderedJsonMember member;
            if (m_data == m_end || *m_data != '"' || !readString(member.key))
                return false;
            skipSpace();
            if (m_data == m_end || *m_data != ':')
                return false;
            ++m_data;
            skipSpace();
            if (!readValue(member.value, depth + 1))
                return false;
            // Repeated keys are all stored in the order read; member() decides which one counts.
            out.members.push_back(std::move(member));
            skipSpace();
            if (m_data == m_end)
                return false;
            if (*m_data == '}') {
                ++m_data;
                return true;
            }
            if (*m_data++ != ',')
                return false;
        }
    }

    bool readArray(OrderedJson &out, int depth)
    {
        out.kind = OrderedJson::Kind::array;
        ++m_data;
        skipSpace();
        // As with objects, only an array empty from the start may close here: in "[1,]" the loop
        // looks for a value and fails on the bracket.
        if (m_data != m_end && *m_data == ']') {
            ++m_data;
            return true;
        }
        while (true) {
            skipSpace();
            OrderedJson item;
            if (!readValue(item, depth + 1))
                return false;
            out.items.push_back(std::move(item));
            skipSpace();
            if (m_data == m_end)
                return false;
            if (*m_data == ']') {
                ++m_data;
                return true;
            }
            if (*m_data++ != ',')
                return false;
        }
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool readHex4(char16_t &unit)
    {
        // Checked once up front, so the loop can read four characters without testing for the end.
        if (m_end - m_data < 4)
            return false;
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(*m_data++);
            if (digit < 0)
                return false;
            // Each digit shifts the value by four bits: 0041 goes 0, 0, 4 and then 4 * 16 + 1 =
            // 65, the letter A.
            value = value * 16 + digit;
        }
        unit = char16_t(value);
        return true;
    }

    bool readString(QString &out)
    {
        ++m_data; // the opening quote
        // Bytes are gathered and converted together, because decoding one at a time would break
        // multi-byte characters. Simple escapes are ASCII and can join the run.
        QByteArray raw; // UTF-8 runs between escapes
        QString result;
        auto flush = [&] {
            result += QString::fromUtf8(raw);
            raw.clear();
        };
        while (true) {
            if (m_data == m_end)
                return false;
            const char c = *m_data++;
            if (c == '"')
                break;
            // Raw control characters are not allowed in JSON strings. Without the cast, bytes from
            // 0x80 up would be negative where char is signed, and be refused too.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                raw += c;
                continue;
            }
            if (m_data == m_end)
                return false;
            const char e = *m_data++;
            switch (e) {
            case '"': raw += '"'; break;
            case '\\': raw += '\\'; break;
            case '/': raw += '/'; break;
            case 'b': raw += '\b'; break;
            case 'f': raw += '\f'; break;
            case 'n': raw += '\n'; break;
            case 'r': raw += '\r'; break;
            case 't': raw += '\t'; break;
            case 'u': {
                char16_t unit = 0;
                if (!readHex4(unit))
                    return false;
                // The pending bytes must be added before the escaped unit, or the text would
                // change order.
                flush();
                // Units are appended one by one, so the escapes D83D and DE00 in a row form one
                // surrogate pair in the result.
                result += QChar(unit);
                break;
            }
            default:
                return false;
            }
        }
        flush();
        out = std::move(result);
        return true;
    }

    // Checks the number's grammar but does not convert it, so 1.50 keeps its zero and large values
    // lose no digits.
    bool readNumber(OrderedJson &out)
    {
        const char *start = m_data;
        auto digits = [&] {
            const char *from = m_data;
            while (m_data != m_end && *m_data >= '0' && *m_data <= '9')
                ++m_data;
            return m_data - from;
        };
        if (m_data != m_end && *m_data == '-')
            ++m_data;
        // A leading zero stands alone: for "012" the number ends after "0", and the caller then
        // fails on the "1".
        if (m_data != m_end && *m_data == '0')
            ++m_data;
        else if (digits() == 0)
            return false;
        if (m_data != m_end && *m_data == '.') {
            ++m_data;
            // At least one digit must follow the point, and likewise the exponent mark, so "1."
            // and "1e" are refused.
            if (digits() == 0)
                return false;
        }
        if (m_data != m_end && (*m_data == 'e' || *m_data == 'E')) {
            ++m_data;
            if (m_data != m_end && (*m_data == '+' || *m_data == '-'))
                ++m_data;
            if (digits() == 0)
                return false;
        }
        out.kind = OrderedJson::Kind::number;
        out.text = QString::fromLatin1(start, m_data - start);
        return true;
    }

    const char *m_data;
    const char *m_end;
};

// Copies stretches of ordinary characters in one go and interrupts them only for quotes,
// backslashes and control characters. Other characters go out as UTF-8, not as escapes.
void writeString(QByteArray &out, const QString &text)
{
    out += '"';
    qsizetype runStart = 0; // characters written as they are, converted together (surrogate pairs)
    auto flush = [&](qsizetype upTo) {
        out += QStringView(text).mid(runStart, upTo - runStart).toUtf8();
        // Skips the escaped character itself. For a, newline, b the flush at index 1 writes "a"
        // and sets the start to 2; after the escape, the last flush writes "b".
        runStart = upTo + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const char *escape = nullptr;
        switch (c) {
        case u'"': escape = "\\\""; break;
        case u'\\': escape = "\\\\"; break;
        case u'\b': escape = "\\b"; break;
        case u'\f': escape = "\\f"; break;
        case u'\n': escape = "\\n"; break;
        case u'\r': escape = "\\r"; break;
        case u'\t': escape = "\\t"; break;
        default:
            if (c >= 0x20)
                continue;
        }
        flush(i);
        if (escape)
            out += escape;
        else
            out += "\\u00" + QByteArray::number(int(c), 16).rightJustified(2, '0');
    }
    flush(text.size());
    out += '"';
}

// Recurses through arrays and objects, appending to one shared buffer.
void write(QByteArray &out, const OrderedJson &value)
{
    switch (value.kind) {
    case OrderedJson::Kind::null:
        out += "null";
        break;
    case OrderedJson::Kind::boolean:
        out += value.boolean ? "true" : "false";
        break;
    case OrderedJson::Kind::number:
        // Written as stored and not checked, so whoever sets a number's text must supply valid
        // JSON.
        out += value.text.toLatin1();
        break;
    case OrderedJson::Kind::string:
        writeString(out, value.text);
        break;
    case OrderedJson::Kind::array:
        out += '[';
        for (size_t i = 0; i < value.items.size(); ++i) {
            if (i)
                out += ',';
            write(out, value.items[i]);
        }
        out += ']';
        break;
    case OrderedJson::Kind::object:
        out += '{';
        for (size_t i = 0; i < value.members.size(); ++i) {
            if (i)
                out += ',';
            writeString(out, value.members[i].key);
            out += ':';
            write(out, value.members[i].value);
        }
        out += '}';
        break;
    }
}

} // namespace

OrderedJson OrderedJson::fromBool(bool value)
{
    OrderedJson json;
    json.kind = Kind::boolean;
    json.boolean = value;
    return json;
}

OrderedJson OrderedJson::fromString(const QString &value)
{
    OrderedJson json;
    json.kind = Kind::string;
    json.text = value;
    return json;
}

// Stored as decimal text, so the full 64-bit range stays exact.
OrderedJson OrderedJson::fromInteger(qint64 value)
{
    OrderedJson json;
    json.kind = Kind::number;
    json.text = QString::number(value);
    return json;
}

const OrderedJson *OrderedJson::member(QStringView key) const
{
    // Searching from the end makes the last of repeated keys win: {"a":1,"a":2} gives 2. The
    // pointer leads into this object's own list and is valid only while that list is unchanged.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->key == key)
            return &it->value;
    }
    return nullptr;
}

QByteArray OrderedJson::toJsonText() const
{
    QByteArray out;
    write(out, *this);
    return out;
}

QString OrderedJson::textForm() const
{
    // A string comes back bare, without quotes or escapes, so the string "12" and the number 12
    // look the same here.
    return kind == Kind::string ? text : QString::fromUtf8(toJsonText());
}

// Takes the list as it is: order and repeated keys are kept.
OrderedJson orderedJsonObject(std::vector<OrderedJsonMember> members)
{
    OrderedJson json;
    json.kind = OrderedJson::Kind::object;
    json.members = std::move(members);
    return json;
}

// Gives none for any syntax error, empty text included, without telling where it occurred.
std::optional<OrderedJson> parseOrderedJson(const QByteArray &text)
{
    return Reader(text).document();
}

} // namespace telvora
