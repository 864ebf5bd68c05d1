#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// The shared set-up of the fuzz targets: each target is one LLVMFuzzerTestOneInput, built into a
// libFuzzer executable (with TESSARO_FUZZ) and into a replay program that the test suite runs over
// the committed seeds and the saved crash inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace tessaro::fuzz {

// The application object (offscreen), HOME and the XDG folders in a private temporary folder, made
// on first use and kept for the process.
void ensureApplication();
// A scratch folder of this process, inside the private HOME.
QString scratchFolder();
// Writes `size` bytes to `name` in the scratch folder and returns its path.
QString writeInput(const QString &name, const uint8_t *data, size_t size);
// The Word targets' input: the first byte picks the layer. Even, the rest is the whole file (the
// archive layer); odd, the rest is word/document.xml, packed into a sound archive (the XML layer).
// Returns the path of `name` in the scratch folder, written either way; empty input gives none.
QString writeDocxInput(const QString &name, const uint8_t *data, size_t size);
// Ends the process with a message when `condition` is false: the fuzzer and the replay program both
// count that as a finding.
void require(bool condition, const char *what);

} // namespace tessaro::fuzz
