#include "update/PublisherKey.h"

namespace arkwell::update {

// Weak only so that a test executable's own definition takes its place at link time.
[[gnu::weak]] QByteArray publisherKey() {
  // Made with scripts/update-signing.sh keygen; the private half stays with the publisher.
  return QByteArray::fromHex("f4fa2df2293b64712a1020ca7378f2cf0e9e54981e63b4c574ad36afe34df43d");
}

}  // namespace arkwell::update
