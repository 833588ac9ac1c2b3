#pragma once
// JSON that keeps the members of objects in document order. QJsonObject sorts its keys, but the
// account service's request bodies, the stored user record and "the first error" of an error
// answer depend on the order in which keys are written.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace telvora {

struct OrderedJsonMember;

struct OrderedJson {
    enum class Kind { null, boolean, number, string, array, object };

    Kind kind = Kind::null;
    bool boolean = false;
    // A string's value, or a number's literal as written.
    QString text;
    std::vector<OrderedJson> items;
    std::vector<OrderedJsonMember> members; // in document order

    static OrderedJson null();
    static OrderedJson fromBool(bool value);
    static OrderedJson fromString(const QString &value);
    static OrderedJson fromInteger(qint64 value);

    bool isObject() const { return kind == Kind::object; }
    bool isArray() const { return kind == Kind::array; }
    bool isString() const { return kind == Kind::string; }

    // The member of an object under that key (the last one when a key repeats), or nullptr.
    const OrderedJson *member(QStringView key) const;

    // Compact JSON text, UTF-8, members in order.
    QByteArray toJsonText() const;
    // A string's own text; any other value as compact JSON.
    QString textForm() const;
};

struct OrderedJsonMember {
    QString key;
    OrderedJson value;
};

// Out of the class: members must be complete before an OrderedJson is made.
inline OrderedJson OrderedJson::null()
{
    return {};
}

// An object of the given members, in that order.
OrderedJson orderedJsonObject(std::vector<OrderedJsonMember> members);

// Parses one JSON value (RFC 8259) with nothing but white space around it; nothing when the
// text is not valid JSON or nests deeper than 512 levels.
std::optional<OrderedJson> parseOrderedJson(const QByteArray &text);

} // namespace telvora
