#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tessaro {

// One `data:` payload of a streamed chat answer, as read by parseStreamEvent.
struct StreamEvent {
    enum class Kind { Text, Ignored, Malformed, ServerError };
    Kind kind = Kind::Ignored;
    QString text;         // the delta's content (Text)
    QString finishReason; // when the event ends the choice
    QString message;      // the server's own words (ServerError)
};

// True when `bytes` is well-formed UTF-8 throughout.
bool isValidUtf8(const QByteArray &bytes);

// Reads one event of an OpenAI-style chat stream: {"choices":[{"delta":{"content":...},
// "finish_reason":...}]}. An event without choices (usage, keep-alive) is Ignored; an
// {"error":...} object is a ServerError; anything that is not such JSON is Malformed.
StreamEvent parseStreamEvent(const QByteArray &payload);

// The answer text of a chat answer that was not streamed ({"choices":[{"message":{"content"}}]}),
// with its finish reason. False when the body is not such an answer.
bool parseWholeAnswer(const QByteArray &body, QString *text, QString *finishReason);

// What an error answer says, for a message: the "message" of an OpenAI-style {"error":{...}}
// (or {"error":"..."}, {"detail"|"message":"..."}) body, else the body's first 300 characters; white space simplified,
// empty when it says nothing readable.
QString serverMessage(const QByteArray &body);

// The model ids of a {"data":[{"id":...}]} listing (Ollama's {"models":[{"name"|"model"}]} too).
// False when the body is not such a listing.
bool parseModelList(const QByteArray &body, QStringList *ids);

// llama-server's /props: the context of one slot and the number of slots; 0 for what it lacks.
void parseServerProps(const QByteArray &body, int *contextSize, int *parallelSlots);

} // namespace tessaro
