/*
 * Writes four GGUF files, each departing from one shared, well-formed description in a single way,
 * so that whatever goes wrong with a file comes from that one change. The paths are set first,
 * then four copies of the description are altered and written in turn.
 */
#include "engine_hostile_models.h"

#include "gguf_model_writer.h"

#include <QDir>

namespace tessaro::test {

namespace {

GgufModelDescription plainModel()
{
    GgufModelDescription model;
    model.embedding = 32;
    model.tokens = byteVocabulary();
    model.bosId = kBosId;
    model.eosId = kImEndId;
    model.unknownId = kUnkId;
    model.chatTemplate = chatMlTemplate();
    return model;
}

} // namespace

bool HostileModels::writeAll(const QString &folder, QString *error)
{
    const QDir dir(folder);
    m_misnamedByteTokens = dir.filePath(QStringLiteral("misnamed-byte-tokens.gguf"));
    m_zeroBlocks = dir.filePath(QStringLiteral("zero-blocks.gguf"));
    m_tooManyBlocks = dir.filePath(QStringLiteral("too-many-blocks.gguf"));
    m_duplicateTokenText = dir.filePath(QStringLiteral("duplicate-token-text.gguf"));

    GgufModelDescription misnamed = plainModel();
    for (GgufToken &token : misnamed.tokens) {
        // Only hex digits above 9 change: <0x0A> becomes <0x0a>, while <0x41> stays as it is.
        if (token.kind == TokenKind::Byte)
            token.text = token.text.toLower();
    }

    GgufModelDescription zero = plainModel();
    zero.layers = 0;

    GgufModelDescription tooMany = plainModel();
    // Only the header claims 513 blocks; layers stays 1, so tensors are written for one block.
    tooMany.declaredLayers = 513;

    GgufModelDescription duplicate = plainModel();
    duplicate.tokens.append({"twin", 0.0f, TokenKind::Normal});
    duplicate.tokens.append({"twin", 0.0f, TokenKind::Normal});

    // The first failure stops the chain, so error keeps its reason.
    return writeGgufModel(misnamed, m_misnamedByteTokens, error) && writeGgufModel(zero, m_zeroBlocks, error) &&
           writeGgufModel(tooMany, m_tooManyBlocks, error) &&
           writeGgufModel(duplicate, m_duplicateTokenText, error);
}

} // namespace tessaro::test
