#pragma once
// The key pair the test suites sign their update information with. Linking
// this support library gives the engine the test key as the publisher's;
// the programs link the real one instead.
#include <string>

namespace arkwell::test {

// The raw Ed25519 key pair (32 bytes each, hexadecimal).
inline constexpr const char* kTestPublisherSeed = "b21e0433b968df8263ba4135eacc8ff836384c3395de21fb70193fdcf715f9b8";
inline constexpr const char* kTestPublisherPublic = "fec95b4f4c35f8903cf766dc8d0660537898cfbe70253d096657a77d0b44428c";
// A key the publisher never had.
inline constexpr const char* kStrangerSeed = "5d1b5a4e0f3c2a19887766554433221100ffeeddccbbaa998877665544332211";

// The 64-byte Ed25519 signature of `text` by the key made from `seed`.
std::string signature(const std::string& text, const char* seed = kTestPublisherSeed);

}  // namespace arkwell::test
