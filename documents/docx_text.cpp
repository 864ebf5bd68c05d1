/*
 * Turns a WordprocessingML part that arrives in chunks into plain text. The scanner is a
 * byte-driven state machine: feed() jumps to the next '<' where it can and hands tag bytes to
 * step(), and a match that fails is undone by replaying its bytes from the search state. Progress
 * is kept in members, so a chunk may end at any byte of a tag. finish() comes after the last
 * chunk, and its result then goes through decodeXmlReferences() and normalizeDocxText().
 */
#include "docx_text.h"

#include <cstring>

namespace tessaro {

namespace {

constexpr char kParagraphEnd[] = "</w:p"; // then white space, then '>'
constexpr int kParagraphEndLength = 5;
constexpr char kRunStart[] = "<w:t"; // then anything but '>', then '>'
constexpr int kRunStartLength = 4;
constexpr char kRunEnd[] = "</w:t>";
constexpr int kRunEndLength = 6;

// The white space of the paragraph-end pattern: ASCII only, as the pattern engine has it.
bool isPatternSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// True while the bytes read so far can still grow into the pattern. The length test also keeps
// memcmp inside the pattern.
bool startsLike(const char *bytes, int length, const char *pattern, int patternLength)
{
    return length <= patternLength && std::memcmp(bytes, pattern, size_t(length)) == 0;
}

} // namespace

void DocxTextScanner::feed(const char *data, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
        // Between tags and inside a run's text only the next '<' matters: skip or take the bytes
        // up to it at once.
        if (m_state == State::Search || m_state == State::RunText) {
            const void *found = std::memchr(data + i, '<', size_t(size - i));
            const qsizetype end = found ? qsizetype(static_cast<const char *>(found) - data) : size;
            if (m_state == State::RunText)
                m_runText.append(data + i, end - i);
            i = end;
            if (i == size)
                return;
        }
        step(data[i]);
        ++i;
    }
}

// Scans again the bytes a failed match had taken. Callers must not pass m_prefix itself, because
// the nested feed() writes to it.
void DocxTextScanner::replay(const char *data, qsizetype size)
{
    m_state = State::Search;
    feed(data, size);
}

void DocxTextScanner::step(char c)
{
    switch (m_state) {
    case State::Search:
        if (c == '<') {
            m_prefix[0] = c;
            m_prefixLength = 1;
            m_state = State::Prefix;
        }
        return;
    case State::Prefix: {
        // At most five bytes are stored before the prefix is accepted or given up, so it fits the
        // buffer of eight.
        m_prefix[m_prefixLength++] = c;
        const bool paragraphEnd = startsLike(m_prefix, m_prefixLength, kParagraphEnd, kParagraphEndLength);
        const bool runStart = startsLike(m_prefix, m_prefixLength, kRunStart, kRunStartLength);
        if (paragraphEnd && m_prefixLength == kParagraphEndLength) {
            m_state = State::ParagraphEnd;
        } else if (runStart && m_prefixLength == kRunStartLength) {
            // Tags such as <w:tbl> get here too. In "<w:tbl><w:tr>" the 'w' after the second '<'
            // does not fit the run's end tag, so failRun() scans "<w" anew as a possible tag.
            m_state = State::RunTag;
            m_innerEnd = -1;
            m_innerEndComplete = false;
        } else if (!paragraphEnd && !runStart) {
            // No match at this '<': the scan goes on from the byte after it.
            char rest[sizeof m_prefix];
            // The first '<' is left out, or the same failure would repeat without end. In "<<w:t>"
            // the second '<' is replayed and starts a new prefix.
            const int restLength = m_prefixLength - 1;
            std::memcpy(rest, m_prefix + 1, size_t(restLength));
            replay(rest, restLength);
        }
        return;
    }
    case State::ParagraphEnd:
        if (c == '>') {
            m_out += '\n';
            m_state = State::Search;
        } else if (!isPatternSpace(c)) {
            // Nothing since the '<' can start a tag; only this byte can.
            replay(&c, 1);
        }
        return;
    case State::RunTag:
        if (c == '>') {
            m_innerEndComplete = m_innerEnd == kParagraphEndLength + 1;
            m_runText.clear();
            m_state = State::RunText;
            return;
        }
        // Over the bytes of "</w:p" m_innerEnd goes 1, 2, 3, 4 and then straight to 6, after which
        // white space leaves it alone. Another '<' starts the count again.
        if (c == '<')
            m_innerEnd = 1;
        else if (m_innerEnd >= 1 && m_innerEnd < kParagraphEndLength && c == kParagraphEnd[m_innerEnd])
            m_innerEnd = m_innerEnd + 1 == kParagraphEndLength ? kParagraphEndLength + 1 : m_innerEnd + 1;
        else if (m_innerEnd == kParagraphEndLength + 1 && isPatternSpace(c))
            ;
        else
            m_innerEnd = -1;
        return;
    case State::RunText:
        if (c == '<') {
            m_closeMatched = 1;
            m_state = State::RunClose;
        } else {
            m_runText += c;
        }
        return;
    case State::RunClose:
        // The count of matched bytes is also the index of the next one expected. The run's text
        // reaches the output only once the sixth byte has matched.
        if (c == kRunEnd[m_closeMatched]) {
            if (++m_closeMatched == kRunEndLength) {
                m_out += m_runText;
                m_runText.clear();
                m_state = State::Search;
            }
            return;
        }
        failRun(c);
        return;
    }
}

// The run's end tag did not follow its text. Every '<' between the run's '<' and its text's end
// fails as well, except a paragraph end closed by the start tag's own '>'; the scan then goes on
// at the '<' after the text, which is replayed with the bytes read since.
void DocxTextScanner::failRun(char c)
{
    if (m_innerEndComplete)
        m_out += '\n';
    m_runText.clear();
    char again[kRunEndLength + 1];
    // The matched bytes were not stored, but they equal the start of kRunEnd and can be rebuilt
    // from it. For "</w:r" that is "</w:" from the pattern and 'r' from c.
    std::memcpy(again, kRunEnd, size_t(m_closeMatched));
    again[m_closeMatched] = c;
    replay(again, m_closeMatched + 1);
}

QByteArray DocxTextScanner::finish()
{
    switch (m_state) {
    case State::Search:
    case State::ParagraphEnd:
    case State::RunTag:
        break;
    case State::Prefix: {
        // The rest of a cut prefix holds no '<', so the replay ends in Search and the nested
        // finish() returns at once.
        char rest[sizeof m_prefix];
        const int restLength = m_prefixLength - 1;
        std::memcpy(rest, m_prefix + 1, size_t(restLength));
        replay(rest, restLength);
        return finish();
    }
    case State::RunText:
        // A run without its end tag loses its text, but a paragraph end inside its start tag still
        // counts.
        if (m_innerEndComplete)
            m_out += '\n';
        break;
    case State::RunClose: {
        if (m_innerEndComplete)
            m_out += '\n';
        m_runText.clear();
        // Leaves the scanner in Search or Prefix, so the nested finish() comes to an end.
        replay(kRunEnd, m_closeMatched);
        return finish();
    }
    }
    m_state = State::Search;
    m_runText.clear();
    return std::move(m_out);
}

namespace {

// The characters XML 1.0 allows. NUL and the surrogates are not among them, so "&#0;" and
// "&#xD800;" stay as written.
bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (base == 16 && u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (base == 16 && u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The reference starting with '&' at `at`: its length and the code point it stands for, or 0.
qsizetype referenceAt(const QChar *text, qsizetype at, qsizetype size, char32_t *codePoint)
{
    struct Entity {
        const char *name;
        char32_t value;
    };
    static const Entity entities[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    // The number of characters after the '&'. Reads through p are checked against it, so a '&' at
    // the very end gives 0.
    const qsizetype left = size - at - 1;
    const QChar *p = text + at + 1;
    if (left >= 1 && p[0] != QLatin1Char('#')) {
        for (const Entity &entity : entities) {
            const qsizetype length = qsizetype(std::strlen(entity.name));
            if (left < length)
                continue;
            qsizetype i = 0;
            while (i < length && p[i] == QLatin1Char(entity.name[i]))
                ++i;
            if (i == length) {
                *codePoint = entity.value;
                return length + 1;
            }
        }
        return 0;
    }
    // "&#" digits ";" or "&#x" hex digits ";"
    qsizetype i = 1;
    int base = 10;
    // Only a lower-case 'x' is taken: in "&#X41;" no digit is found and the text stays.
    if (i < left && p[i] == QLatin1Char('x')) {
        base = 16;
        ++i;
    }
    const qsizetype firstDigit = i;
    char32_t value = 0;
    for (; i < left; ++i) {
        const int digit = digitValue(p[i], base);
        if (digit < 0)
            break;
        value = value * char32_t(base) + char32_t(digit);
        // Tested after each digit, so that a long row of digits cannot overflow the 32-bit value.
        if (value > 0x10FFFF)
            return 0;
    }
    if (i == firstDigit || i >= left || p[i] != QLatin1Char(';') || !isXmlCharacter(value))
        return 0;
    *codePoint = value;
    // The index i starts after the '&' and stands on the ';', so the full length is i + 2: for
    // "&#65;" i is 3 and the length 5.
    return i + 2;
}

} // namespace

QString decodeXmlReferences(QString text)
{
    const qsizetype size = text.size();
    qsizetype read = text.indexOf(QLatin1Char('&'));
    if (read < 0)
        return text;
    // A reference is never shorter than what it stands for, so the text is rewritten in place.
    QChar *data = text.data();
    qsizetype write = read;
    while (read < size) {
        const QChar c = data[read];
        char32_t codePoint = 0;
        const qsizetype length = c == QLatin1Char('&') ? referenceAt(data, read, size, &codePoint) : 0;
        if (length == 0) {
            data[write++] = c;
            ++read;
            continue;
        }
        // "&#x1F600;" becomes the two units D83D and DE00 in place of nine characters.
        if (QChar::requiresSurrogates(codePoint)) {
            data[write++] = QChar(QChar::highSurrogate(codePoint));
            data[write++] = QChar(QChar::lowSurrogate(codePoint));
        } else {
            data[write++] = QChar(char16_t(codePoint));
        }
        read += length;
    }
    text.truncate(write);
    return text;
}

QString normalizeDocxText(QString text)
{
    QChar *data = text.data();
    const qsizetype size = text.size();
    qsizetype write = 0;
    int lineFeeds = 0;
    for (qsizetype read = 0; read < size; ++read) {
        const QChar c = data[read];
        // Skipped without touching the count, so "\n\r\n\r\n" is still three line feeds in a row
        // and keeps two.
        if (c == QLatin1Char('\r'))
            continue;
        if (c == QLatin1Char('\n')) {
            if (++lineFeeds > 2)
                continue;
        } else {
            // A space ends the row as well, so a line holding only spaces starts the count anew.
            lineFeeds = 0;
        }
        data[write++] = c;
    }
    text.truncate(write);
    return std::move(text).trimmed();
}

} // namespace tessaro
