#include "update/Signature.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace arkwell::update {

namespace {

constexpr qsizetype kPublicKeyBytes = 32;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

const unsigned char* bytes(const QByteArray& data) {
  return reinterpret_cast<const unsigned char*>(data.constData());
}

}  // namespace

bool isSignedBy(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey) {
  if (signature.size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes) return false;
  const std::unique_ptr<EVP_PKEY, KeyFree> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), publicKey.size()));
  const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  if (!key || !context) {
    ERR_clear_error();
    return false;
  }
  // Ed25519 hashes the message itself: no digest is named, and the whole message goes in one call.
  const bool good = EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(context.get(), bytes(signature), signature.size(), bytes(data), data.size()) == 1;
  // A refusal leaves its reason queued on this thread, where the next TLS connection would find it.
  ERR_clear_error();
  return good;
}

}  // namespace arkwell::update
