// Any file as the installer's own executable: locating the packet behind a
// DOS or ELF image never reads out of bounds, gives a consistent answer, and
// copying the tail out yields exactly the bytes after the image end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/packet.h"
#include "fuzz/fuzz_support.h"
#include "host/file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratchFile("INSTALL.EXE", data, size);
  const driver::PacketLocation at = driver::LocatePacket(path);
  fuzz::Require(at.file_size == size, "the size is the file's");
  fuzz::Require(at.has_tail == (at.packet_offset < at.file_size), "a tail is what follows the image");
  const bool executable = (size >= 2 && data[0] == 'M' && data[1] == 'Z') ||
                          (size >= 4 && std::memcmp(data, "\x7F" "ELF", 4) == 0);
  if (!executable) fuzz::Require(at.packet_offset == 0, "a plain file is all packet");
  if (!at.has_tail) return 0;

  const std::string target = fuzz::ScratchDir() + "/WORK.DDD";
  fuzz::Require(driver::CopyPacket(path, target, at.packet_offset), "the tail is copied");
  host::FileSystem& fs = host::Fs();
  host::Handle h = host::kNoHandle;
  fuzz::Require(fs.Open(target, host::OpenMode::Read, &h) == host::kDosOk, "the copy opens");
  const size_t tail = size - static_cast<size_t>(at.packet_offset);
  std::vector<uint8_t> copy(tail + 1);
  const host::IoResult got = fs.Read(h, copy.data(), static_cast<uint32_t>(copy.size()));
  fs.Close(h);
  fuzz::Require(got.error == host::kDosOk && got.bytes == tail, "the copy has the tail's size");
  fuzz::Require(std::memcmp(copy.data(), data + at.packet_offset, tail) == 0, "the copy has the tail's bytes");
  fs.Remove(target);
  return 0;
}
