#pragma once
// The keys of one profile file section, letter case ignored as by QString's
// case-insensitive comparison, to the position of their line. It holds only
// hashes and positions (open addressing): the keys stay in the lines, so a
// section of a large table costs eight bytes a key and no allocation per key.
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace arkwell::core {

class ProfileKeyIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  static std::uint32_t hashOf(QStringView key);

  void clear();
  // Room for `count` keys without growing: growing moves every slot again.
  void reserve(std::size_t count);
  // The position of the line whose key (`keyAt(position)`) matches `key`, or npos.
  template <typename KeyAt>
  std::size_t find(QStringView key, std::uint32_t hash, const KeyAt& keyAt) const {
    if (slots_.empty()) return npos;
    const Slot& slot = slots_[slotFor(key, hash, keyAt)];
    return slot.position == 0 ? npos : slot.position - 1;
  }
  // Adds the key at `position` unless a matching key is there (the first
  // wins); one probe for both. Returns whether it was added.
  template <typename KeyAt>
  bool insertIfMissing(std::uint32_t hash, std::size_t position, const KeyAt& keyAt) {
    if ((count_ + 1) * 2 > slots_.size()) grow(slots_.empty() ? 16 : slots_.size() * 2);
    Slot& slot = slots_[slotFor(keyAt(position), hash, keyAt)];
    if (slot.position != 0) return false;
    slot = Slot{hash, static_cast<std::uint32_t>(position + 1)};
    ++count_;
    return true;
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t position = 0;  // the line's position + 1; 0 for an empty slot
  };
  // The slot of a matching key, or else the empty slot where it would go.
  template <typename KeyAt>
  std::size_t slotFor(QStringView key, std::uint32_t hash, const KeyAt& keyAt) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.position == 0 ||
          (slot.hash == hash && keyAt(slot.position - 1).compare(key, Qt::CaseInsensitive) == 0)) {
        return i;
      }
    }
  }
  void grow(std::size_t slotCount);

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace arkwell::core
