// Feeds bytes to the agent status record's reader as one record (cut or
// padded to 155 bytes). Besides not crashing: once read and written, a
// record reads and writes back to the same bytes, and its strings stay
// inside their fields.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "agent/StatusRecord.h"

using namespace arkwell::agent;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StatusBytes bytes{};
  std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
  const AgentStatusRecord first = decodeStatus(bytes);
  const StatusBytes written = encodeStatus(first);
  const bool stable = encodeStatus(decodeStatus(written)) == written && first.CurrentName.size() <= kCurrentNameMax &&
                      first.AgentTag.size() <= kAgentTagMax;
  if (!stable) {
    std::fprintf(stderr, "record changed on a second reading\n");
    std::abort();
  }
  return 0;
}
