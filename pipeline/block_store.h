#pragma once

#include <QString>

namespace tessaro {

// What identifies one translated block: the same text asked the same way of the same model gets
// the translation it got before.
struct BlockKey {
    QString text;
    int sourceLanguage = 0;
    int targetLanguage = 0;
    int style = 0;
    QString glossary; // the glossary lines the request carried
    QString model;    // BlockTranslator::modelIdentity
};

// Translations of document blocks kept between runs, so that a run after a cancel, a crash or an
// edit of the document translates only the blocks it has not seen. One SQLite file in a folder of
// the user's own (0700, the file 0600): the texts of the user's documents are never readable by
// other users. Capped: beyond kMaxEntries or kMaxTextBytes the least recently used go first.
// Each instance has its own connection and is used on the thread that opened it.
class BlockStore {
public:
    static constexpr int kMaxEntries = 50000;
    static constexpr qint64 kMaxTextBytes = qint64(64) * 1024 * 1024;

    // The caps are for tests; the program keeps the defaults.
    explicit BlockStore(int maxEntries = kMaxEntries, qint64 maxTextBytes = kMaxTextBytes);
    ~BlockStore();
    BlockStore(const BlockStore &) = delete;
    BlockStore &operator=(const BlockStore &) = delete;

    // The store's file in the user's data folder.
    static QString defaultPath();

    // Opens (creating) the store at `path`; its folder is created 0700 when missing and refused
    // when it is a link, another user's or open to others. False with a reason otherwise.
    bool open(const QString &path, QString *error = nullptr);
    bool isOpen() const { return m_open; }

    // The kept translation of `key`; false when there is none (or the store is not open).
    bool find(const BlockKey &key, QString *translation);
    // Keeps `translation` for `key`, replacing an earlier one, and trims the store to its caps.
    bool insert(const BlockKey &key, const QString &translation);
    // Every kept translation removed. False when the store cannot be opened or emptied.
    bool clear();
    int count() const;

    // Empties the store at `path` from any thread, through a connection of its own; a store that
    // does not exist yet is empty already.
    static bool clearFile(const QString &path, QString *error = nullptr);

private:
    void trim();

    QString m_connection;
    int m_maxEntries;
    qint64 m_maxTextBytes;
    bool m_open = false;
    int m_insertsSinceTrim = 0;
};

} // namespace tessaro
