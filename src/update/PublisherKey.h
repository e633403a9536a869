#pragma once
// The key the update information must be signed with: the raw 32 bytes of
// an Ed25519 public key. The publisher's key is the only one a program
// holds; the test suites link a definition of their own in its place, so a
// test key never reaches a program and nothing outside the build can change
// the key.
#include <QByteArray>

namespace arkwell::update {

QByteArray publisherKey();

}  // namespace arkwell::update
