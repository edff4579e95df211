#include "fault/file_registry.h"

#include <new>

#include "fault/fatal_report.h"

namespace fault {
namespace {

struct RegistryNode {
  std::string name;
  uint64_t stamp = 0;
  TextFile* owner = nullptr;
  RegistryNode* previous = nullptr;
  RegistryNode* next = nullptr;
  RegisteredKind kind = RegisteredKind::None;
  // The file object: the handle of a record-oriented file, or the copy of
  // the owner's text file taken when it is closed.
  TextFile file;
};

// The least-recently-used search starts from this stamp; a node whose stamp
// is not below it is never chosen over the first node.
constexpr uint64_t kStampSearchStart = 0x7FFFFFFF7FFFFFFFull;

RegistryNode g_head;
uint8_t g_count = 0;
uint8_t g_limit = 0;
RegistryNode* g_reserve = nullptr;
bool g_reserve_in_use = false;

// Closes the node's file once and answers the host's result (0 = closed).
host::DosError CloseNodeFile(RegistryNode* node) noexcept {
  host::FileSystem& fs = host::Fs();
  switch (node->kind) {
    case RegisteredKind::Text: {
      if (node->owner == nullptr) return host::kDosInvalidHandle;
      // The node takes over the owner's current state, so the output the
      // owner has not written yet is written before the close.
      node->file.handle = node->owner->handle;
      node->file.pending_output.swap(node->owner->pending_output);
      node->owner->handle = host::kNoHandle;
      host::DosError error = host::kDosOk;
      if (!node->file.pending_output.empty()) {
        const auto size = static_cast<uint32_t>(node->file.pending_output.size());
        host::IoResult written = fs.Write(node->file.handle, node->file.pending_output.data(), size);
        error = written.error != host::kDosOk ? written.error
                : written.bytes < size         ? host::kIoDiskWriteError
                                               : host::kDosOk;
        node->file.pending_output.clear();
      }
      const host::DosError closed = fs.Close(node->file.handle);
      node->file.handle = host::kNoHandle;
      return error != host::kDosOk ? error : closed;
    }
    case RegisteredKind::Record: {
      const host::DosError closed = fs.Close(node->file.handle);
      node->file.handle = host::kNoHandle;
      return closed;
    }
    case RegisteredKind::None: break;
  }
  return host::kDosOk;
}

void Unlink(RegistryNode* node) noexcept {
  --g_count;
  node->previous->next = node->next;
  if (node->next != nullptr) node->next->previous = node->previous;
  if (node == g_reserve) {
    g_reserve_in_use = false;
  } else {
    delete node;
  }
}

RegistryNode* LeastRecentlyUsed() noexcept {
  RegistryNode* chosen = g_head.next;
  uint64_t smallest = kStampSearchStart;
  for (RegistryNode* node = g_head.next; node != nullptr; node = node->next) {
    if (node->stamp < smallest) {
      smallest = node->stamp;
      chosen = node;
    }
  }
  return chosen;
}

void CloseLeastRecentlyUsedDownTo(uint8_t n) noexcept {
  while (g_count > n) {
    RegistryNode* node = LeastRecentlyUsed();
    if (node == nullptr) return;
    // Copy: the node (and its name) goes away while the close runs.
    const std::string name = node->name;
    CloseRegisteredFile(name);
  }
}

}  // namespace

void InitFileRegistry() noexcept {
  while (g_head.next != nullptr) Unlink(g_head.next);
  g_head = RegistryNode{};
  g_count = 0;
  g_limit = 0;
  SetOpenFileLimit(kDefaultOpenFileLimit);
  if (g_reserve == nullptr) g_reserve = new (std::nothrow) RegistryNode;
  g_reserve_in_use = false;
}

void CloseRegisteredFile(std::string_view name) noexcept {
  const std::string_view key = name.substr(0, kRegisteredNameLimit);
  try {
    SetErrorContext(std::string(kCloseFileSource) + std::string(key), StandardActionText(), false);
  } catch (...) {
    // Without memory for the context text the close still goes ahead.
  }
  RegistryNode* node = g_head.next;
  while (node != nullptr && node->name != key) node = node->next;
  if (node == nullptr) return;
  do {
    SetPendingErrorCode(CloseNodeFile(node));
    if (PendingErrorCode() != 0) ReportFatalError(ErrorContext());
  } while (PendingErrorCode() != 0);
  Unlink(node);
}

void CloseAllRegisteredFiles() noexcept {
  while (g_count > 0 && g_head.next != nullptr) {
    const std::string name = g_head.next->name;
    CloseRegisteredFile(name);
  }
}

void SetOpenFileLimit(uint8_t n) noexcept {
  if (n == 0) return;
  CloseLeastRecentlyUsedDownTo(n);
  g_limit = n;
}

uint8_t OpenFileLimit() noexcept { return g_limit; }
uint8_t RegisteredFileCount() noexcept { return g_count; }

std::string RegisteredFileName(int index) {
  RegistryNode* node = g_head.next;
  for (int i = 0; node != nullptr && i < index; ++i) node = node->next;
  return node != nullptr ? node->name : std::string();
}

bool RegisterFileForTest(std::string_view name, RegisteredKind kind, host::Handle handle,
                         TextFile* owner, uint64_t stamp) noexcept {
  if (g_limit > 0 && g_count >= g_limit) CloseLeastRecentlyUsedDownTo(g_limit - 1);
  RegistryNode* node = new (std::nothrow) RegistryNode;
  if (node == nullptr) {
    if (g_reserve == nullptr || g_reserve_in_use) return false;
    node = g_reserve;
    *node = RegistryNode{};
    g_reserve_in_use = true;
  }
  try {
    node->name.assign(name.substr(0, kRegisteredNameLimit));
  } catch (...) {
    if (node == g_reserve) {
      g_reserve_in_use = false;
    } else {
      delete node;
    }
    return false;
  }
  node->kind = kind;
  node->stamp = stamp;
  node->owner = owner;
  node->file.handle = handle;
  node->previous = &g_head;
  node->next = g_head.next;
  if (g_head.next != nullptr) g_head.next->previous = node;
  g_head.next = node;
  ++g_count;
  return true;
}

}  // namespace fault
