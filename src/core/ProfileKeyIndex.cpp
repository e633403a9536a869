#include "core/ProfileKeyIndex.h"

#include <QChar>

namespace arkwell::core {

std::uint32_t ProfileKeyIndex::hashOf(QStringView key) {
  // FNV-1a over the folded units, then mixed: keys of a table differ only in
  // a few trailing digits, and the slots are taken from the low bits.
  std::uint64_t folding = 14695981039346656037ULL;
  for (const QChar c : key) {
    const char16_t unit = c.unicode();
    char16_t folded = unit;
    if (unit < 0x80) {
      if (unit >= u'A' && unit <= u'Z') folded = static_cast<char16_t>(unit + (u'a' - u'A'));
    } else if (QChar::isSurrogate(unit)) {
      folded = 0xD800;  // pairs fold as pairs: equal keys have them in the same places
    } else {
      folded = static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(unit)));
    }
    folding = (folding ^ folded) * 1099511628211ULL;
  }
  folding ^= folding >> 33;
  folding *= 0xff51afd7ed558ccdULL;
  folding ^= folding >> 33;
  return static_cast<std::uint32_t>(folding);
}

void ProfileKeyIndex::clear() {
  slots_.clear();
  count_ = 0;
}

void ProfileKeyIndex::reserve(std::size_t count) {
  std::size_t slotCount = 16;
  while (slotCount / 2 < count) slotCount *= 2;  // at most half full: probes stay short
  if (slotCount > slots_.size()) grow(slotCount);
}

void ProfileKeyIndex::grow(std::size_t slotCount) {
  std::vector<Slot> old(slotCount);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.position == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].position != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace arkwell::core
