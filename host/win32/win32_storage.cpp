// The Windows side of the storage seam (storage.h).
#include <windows.h>

#include "folder_storage.h"

namespace tetsumado {

namespace {

class win32Storage : public folderStorage {
 public:
  bool appendWhole(const std::filesystem::path& file, std::string_view bytes) override {
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // Writers take turns on a byte far past any real end, so that finding the end and writing there
    // is one step for every process (Wine does not make an append-only handle's writes atomic).
    OVERLAPPED turn{};
    turn.Offset = 0;
    turn.OffsetHigh = 0x40000000;
    const bool locked = LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
    DWORD written = 0;
    LARGE_INTEGER end{};
    const bool wrote = SetFilePointerEx(handle, end, nullptr, FILE_END) &&
                       WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (locked) UnlockFileEx(handle, 0, 1, 0, &turn);
    CloseHandle(handle);
    return wrote && written == bytes.size();
  }

  std::uint64_t processId() override { return GetCurrentProcessId(); }
};

}  // namespace

storage& systemStorage() {
  // Never destroyed: a watcher thread may still log while the process ends.
  static storage* const shared = new win32Storage;
  return *shared;
}

}  // namespace tetsumado
