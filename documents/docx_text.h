#pragma once

#include <QByteArray>
#include <QString>

namespace tessaro {

// Pulls the text out of a WordprocessingML main part while it inflates, so that the XML itself is
// never held: only the text found so far and the few bytes of a tag cut by a chunk boundary.
//
// It keeps exactly what the two patterns "</w:p\s*>" (a paragraph end, becoming a line feed) and
// "<w:t[^>]*>([^<]*)</w:t>" (the text of a run) find when they scan the whole part left to right,
// trying the first pattern before the second at each position and going on after each match.
class DocxTextScanner {
public:
    void feed(const char *data, qsizetype size);
    // Ends the part and hands over the text found, as UTF-8 bytes, still with its XML references.
    QByteArray finish();

private:
    enum class State { Search, Prefix, ParagraphEnd, RunTag, RunText, RunClose };
    void step(char c);
    void replay(const char *data, qsizetype size);
    void failRun(char c);

    State m_state = State::Search;
    char m_prefix[8] = {}; // the bytes of a possible tag start read so far, '<' first
    int m_prefixLength = 0;
    QByteArray m_runText; // the text of the run whose end tag is still to come
    int m_closeMatched = 0;
    // Inside a run's start tag, how far a paragraph end that begins inside it has come: -1 none,
    // 1..5 bytes of "</w:p", 6 when only white space has followed. A paragraph end that reaches the
    // tag's '>' counts when the run turns out not to be one.
    int m_innerEnd = -1;
    bool m_innerEndComplete = false;
    QByteArray m_out;
};

// Decodes the five predefined XML entities and decimal and hexadecimal character references, in
// one pass (so "&amp;lt;" gives "&lt;"). A reference that is malformed, names no XML character or
// is not closed by ';' stays as written.
QString decodeXmlReferences(QString text);

// The extracted text's final shape: no carriage returns, at most one empty line in a row, no white
// space at either end.
QString normalizeDocxText(QString text);

} // namespace tessaro
