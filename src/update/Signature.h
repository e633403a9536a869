#pragma once
// The detached signature of the update information: Ed25519 over the file's
// bytes exactly as fetched, 64 raw bytes in "<information file>.sig".
#include <QByteArray>

namespace arkwell::update {

inline constexpr qsizetype kSignatureBytes = 64;
inline constexpr const char* kSignatureSuffix = ".sig";

// `signature` is exactly kSignatureBytes and the Ed25519 signature of `data`
// by `publicKey` (32 raw bytes). Anything else, a malformed key included,
// answers false.
bool isSignedBy(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

}  // namespace arkwell::update
