/*
 * Turns the bytes a server sends into plain values: stream events, whole answers, error texts,
 * model ids and slot data. The JSON readers go through parseObject, which demands valid UTF-8 and
 * an object at the top; below that, Qt's conversions turn a missing or mistyped field into an
 * empty value, and explicit type checks stand where that must count as an error. The functions
 * keep no state and only return what they found, so the caller decides whether a request fails.
 */
#include "inference_server_answers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessaro {

namespace {

// Counted in QString's UTF-16 units. It bounds serverMessage only; the message of a stream event
// keeps its length.
constexpr int kMessageChars = 300;

// Leaves `object` untouched on failure. A top-level array or bare value fails just like broken
// JSON.
bool parseObject(const QByteArray &bytes, QJsonObject *object)
{
    if (!isValidUtf8(bytes))
        return false;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return false;
    *object = document.object();
    return true;
}

// Takes an error given as a string or as an object with a "message" string; any other shape gives
// an empty text, for which callers have their own words.
QString errorText(const QJsonValue &error)
{
    if (error.isString())
        return error.toString().simplified();
    const QJsonValue message = error.toObject().value(QLatin1String("message"));
    return message.isString() ? message.toString().simplified() : QString();
}

} // namespace

// The lead byte gives the sequence length and the first bits, then each continuation byte adds
// six. For C3 A9: 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 is 0xE9, which is at least the two-byte
// minimum 0x80.
bool isValidUtf8(const QByteArray &bytes)
{
    // Qt's decoders replace bad bytes without always telling, so the check is made here: no stray
    // continuation bytes, no overlong forms, no surrogates, nothing beyond U+10FFFF.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = data[i];
        int length = 0;
        char32_t minimum = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the buffer is invalid, so callers must pass complete
        // lines or bodies, not network chunks.
        if (i + length > size)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (data[i + k] & 0x3F);
        }
        // C0 AF decodes to 0x2F, below its minimum 0x80, and is refused as overlong; ED A0 80
        // decodes to 0xD800, a surrogate.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

StreamEvent parseStreamEvent(const QByteArray &payload)
{
    StreamEvent event;
    QJsonObject object;
    if (!parseObject(payload, &object)) {
        event.kind = StreamEvent::Kind::Malformed;
        return event;
    }
    // Looked at before the choices, so an event that carries both is an error.
    if (object.contains(QLatin1String("error"))) {
        event.kind = StreamEvent::Kind::ServerError;
        event.message = errorText(object.value(QLatin1String("error")));
        return event;
    }
    const QJsonValue choices = object.value(QLatin1String("choices"));
    if (choices.isUndefined() || choices.isNull() || (choices.isArray() && choices.toArray().isEmpty()))
        return event;
    if (!choices.isArray() || !choices.toArray().first().isObject()) {
        event.kind = StreamEvent::Kind::Malformed;
        return event;
    }
    const QJsonObject choice = choices.toArray().first().toObject();
    // Read before the content because a closing event often has an empty delta: it stays Ignored
    // but still delivers its finish reason.
    const QJsonValue finish = choice.value(QLatin1String("finish_reason"));
    if (finish.isString())
        event.finishReason = finish.toString();
    const QJsonValue delta = choice.value(QLatin1String("delta"));
    if (!delta.isUndefined() && !delta.isNull() && !delta.isObject()) {
        event.kind = StreamEvent::Kind::Malformed;
        return event;
    }
    // An empty string, as in an opening event that only names the role, stays Ignored and so does
    // not count as a delta; content of another type is malformed.
    const QJsonValue content = delta.toObject().value(QLatin1String("content"));
    if (content.isString()) {
        event.text = content.toString();
        if (!event.text.isEmpty())
            event.kind = StreamEvent::Kind::Text;
    } else if (!content.isUndefined() && !content.isNull()) {
        event.kind = StreamEvent::Kind::Malformed;
    }
    return event;
}

// Writes both outputs only on success. A missing finish reason does not fail the answer; it is
// returned empty.
bool parseWholeAnswer(const QByteArray &body, QString *text, QString *finishReason)
{
    QJsonObject object;
    if (!parseObject(body, &object))
        return false;
    const QJsonArray choices = object.value(QLatin1String("choices")).toArray();
    if (choices.isEmpty())
        return false;
    const QJsonObject choice = choices.first().toObject();
    const QJsonValue content = choice.value(QLatin1String("message")).toObject().value(QLatin1String("content"));
    if (!content.isString())
        return false;
    *text = content.toString();
    *finishReason = choice.value(QLatin1String("finish_reason")).toString();
    return true;
}

// Tries "error", then "detail", then "message", then the raw body. The raw text is cut to 1200
// bytes before decoding, enough for 300 characters at UTF-8's maximum of four bytes each.
QString serverMessage(const QByteArray &body)
{
    QJsonObject object;
    if (parseObject(body, &object)) {
        const QString message = errorText(object.value(QLatin1String("error")));
        if (!message.isEmpty())
            return message.left(kMessageChars);
        // FastAPI servers (vLLM) say "detail"; llama-server's stream errors carry "message" bare.
        for (const char *field : {"detail", "message"}) {
            const QJsonValue value = object.value(QLatin1String(field));
            if (value.isString())
                return value.toString().simplified().left(kMessageChars);
        }
    }
    // Invalid bytes become replacement characters: the text is only shown.
    QString text = QString::fromUtf8(body.left(4 * kMessageChars)).left(kMessageChars).simplified();
    return text;
}

bool parseModelList(const QByteArray &body, QStringList *ids)
{
    QJsonObject object;
    if (!parseObject(body, &object))
        return false;
    const QJsonValue data = object.value(QLatin1String("data"));
    const QJsonValue models = object.value(QLatin1String("models"));
    if (!data.isArray() && !models.isArray())
        return false;
    // Cleared only once the body is known to be a listing, so a false return leaves the caller's
    // list alone. An empty array is a valid listing with no ids.
    ids->clear();
    for (const QJsonValue &entry : data.toArray()) {
        const QString id = entry.toObject().value(QLatin1String("id")).toString();
        if (!id.isEmpty())
            ids->append(id);
    }
    // A server may send both arrays; ids already taken from "data" are not added again. Converting
    // an absent array gives an empty one, so its loop does nothing.
    for (const QJsonValue &entry : models.toArray()) {
        const QJsonObject model = entry.toObject();
        QString id = model.value(QLatin1String("model")).toString();
        if (id.isEmpty())
            id = model.value(QLatin1String("name")).toString();
        if (!id.isEmpty() && !ids->contains(id))
            ids->append(id);
    }
    return true;
}

// Both outputs are zeroed before parsing, so an unreadable body reads as "unknown"; negative
// numbers become 0 as well.
void parseServerProps(const QByteArray &body, int *contextSize, int *parallelSlots)
{
    *contextSize = 0;
    *parallelSlots = 0;
    QJsonObject object;
    if (!parseObject(body, &object))
        return;
    *parallelSlots = qMax(0, object.value(QLatin1String("total_slots")).toInt());
    const QJsonObject settings = object.value(QLatin1String("default_generation_settings")).toObject();
    *contextSize = qMax(0, settings.value(QLatin1String("n_ctx")).toInt());
}

} // namespace tessaro
