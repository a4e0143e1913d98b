// Handles of the capture library: opaque values that resolve only through a table of live
// records, so 0, a destroyed handle or a made-up value finds nothing and no memory is touched.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

namespace kt705api {

// One counter for every kind of record, so a handle of one kind never names a record of another
// and a destroyed handle is never handed out again.
intptr_t NextHandleValue();

template <typename Record>
class HandleRegistry {
  public:
    // The new record's handle, or 0 when there was no memory to register it.
    intptr_t Add(std::unique_ptr<Record> record) {
        try {
            const intptr_t handle = NextHandleValue();
            live_.emplace(handle, std::move(record));
            return handle;
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }

    Record* Find(intptr_t handle) const {
        if (handle == 0) return nullptr;
        const auto found = live_.find(handle);
        return found == live_.end() ? nullptr : found->second.get();
    }

    // Frees the record; false when the handle names none.
    bool Remove(intptr_t handle) { return handle != 0 && live_.erase(handle) == 1; }

  private:
    std::unordered_map<intptr_t, std::unique_ptr<Record>> live_;
};

}  // namespace kt705api
