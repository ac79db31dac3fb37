#pragma once

#include <cstddef>
#include <vector>

namespace tarnwick {

// A flat open-addressing table from the 64-bit hashes of keys to small
// values, for look-ups of many keys that mostly miss: one probe of one array
// settles most of them, where a table of linked nodes reads several places
// in memory. Keys of one hash may be held side by side; the caller tells
// them apart by their values (matches()).
template <class Value>
class HashSlots {
public:
    // The value held under `hash` for which `matches(value)` is true, or null.
    template <class Matches>
    Value *find(size_t hash, Matches matches)
    {
        if (slots_.empty())
            return nullptr;
        hash = held(hash);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot &slot = slots_[i];
            if (slot.hash == 0)
                return nullptr;
            if (slot.hash == hash && matches(slot.value))
                return &slot.value;
        }
    }
    bool contains(size_t hash)
    {
        return find(hash, [](const Value &) { return true; }) != nullptr;
    }
    void insert(size_t hash, Value value = {})
    {
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        place(held(hash), value);
        ++count_;
    }
    // Takes out the value under `hash` that matches; false when none does.
    template <class Matches>
    bool erase(size_t hash, Matches matches)
    {
        if (slots_.empty())
            return false;
        hash = held(hash);
        size_t hole = hash & mask_;
        for (;; hole = (hole + 1) & mask_) {
            if (slots_[hole].hash == 0)
                return false;
            if (slots_[hole].hash == hash && matches(slots_[hole].value))
                break;
        }
        // The slots after it move back into the hole where their own first
        // slot allows, so that no search stops short at it.
        for (size_t j = (hole + 1) & mask_; slots_[j].hash != 0; j = (j + 1) & mask_) {
            const size_t home = slots_[j].hash & mask_;
            if (((j - home) & mask_) >= ((j - hole) & mask_)) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = Slot{};
        --count_;
        return true;
    }
    void clear()
    {
        slots_.clear();
        mask_ = 0;
        count_ = 0;
    }
    size_t size() const { return count_; }

private:
    struct Slot {
        size_t hash = 0; // 0: empty
        [[no_unique_address]] Value value{};
    };
    static size_t held(size_t hash) { return hash == 0 ? 1 : hash; }
    void place(size_t hash, const Value &value)
    {
        size_t i = hash & mask_;
        while (slots_[i].hash != 0)
            i = (i + 1) & mask_;
        slots_[i] = Slot{hash, value};
    }
    void grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot &slot : old)
            if (slot.hash != 0)
                place(slot.hash, slot.value);
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

} // namespace tarnwick
