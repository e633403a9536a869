/*
 * Supplies the test key pair to the update code: publisherKey returns the raw test public key, and
 * signature signs text with an Ed25519 key built from a hex seed.
 */
#include "update/TestPublisherKey.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <memory>
#include <stdexcept>

#include "update/PublisherKey.h"

namespace arkwell {

QByteArray update::publisherKey() {
  return QByteArray::fromHex(test::kTestPublisherPublic);
}

namespace test {

std::string signature(const std::string& text, const char* seed) {
  const QByteArray raw = QByteArray::fromHex(seed);
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.constData()),
                                   raw.size()),
      &EVP_PKEY_free);
  // Ed25519 signs in one pass with no separate digest, hence the null digest in EVP_DigestSignInit
  // and a single EVP_DigestSign call.
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char out[64];
  size_t size = sizeof out;
  if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), out, &size, reinterpret_cast<const unsigned char*>(text.data()), text.size()) !=
          1) {
    // Any failed step, such as a seed of the wrong length, throws rather than returning an empty
    // signature.
    throw std::runtime_error("cannot sign with the test key");
  }
  return std::string(reinterpret_cast<const char*>(out), size);
}

}  // namespace test
}  // namespace arkwell
