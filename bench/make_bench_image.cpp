// Makes a synthetic Intel HEX image of about a given size for the
// benchmark, with valid checksums and the parameter record at 4200 hex.
//
//   make_bench_image OUT SIZE_IN_BYTES [LONG_LINE_BYTES]
//
// With LONG_LINE_BYTES, the image is the records up to the parameter
// record and the five after it, then its end-of-file record, then lines of
// hex digits that long (not records: lines after the end-of-file record are
// copied unchecked).
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Record(unsigned type, unsigned address, const unsigned char* data, unsigned count) {
  static const char kDigits[] = "0123456789ABCDEF";
  unsigned char bytes[260] = {
      static_cast<unsigned char>(count), static_cast<unsigned char>(address >> 8),
      static_cast<unsigned char>(address), static_cast<unsigned char>(type)};
  unsigned sum = 0;
  for (unsigned i = 0; i < count; ++i) bytes[4 + i] = data[i];
  for (unsigned i = 0; i < 4 + count; ++i) sum += bytes[i];
  bytes[4 + count] = static_cast<unsigned char>(0x100 - (sum & 0xFF));
  std::string text = ":";
  for (unsigned i = 0; i < 5 + count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text + "\r\n";
}

std::string DataRecord(unsigned address) {
  unsigned char data[16];
  for (unsigned i = 0; i < 16; ++i) data[i] = static_cast<unsigned char>(address * 31 + i * 7);
  return Record(0, address & 0xFFFF, data, 16);
}

std::string LongLine(size_t length) {
  std::string line(length, '0');
  line[0] = ':';
  for (size_t i = 1; i < length; ++i) line[i] = "0123456789ABCDEF"[(i * 7) % 16];
  return line + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT SIZE_IN_BYTES [LONG_LINE_BYTES]\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  size_t size = std::strtoull(argv[2], nullptr, 10);
  size_t long_line = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
  std::string filler = long_line ? LongLine(long_line) : "";
  const unsigned char no_data[2] = {0, 0};
  size_t written = 0;
  auto put = [&](const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
    written += text.size();
  };
  put(Record(4, 0, no_data, 2));
  put(DataRecord(0x4000));
  // Records up to the parameter record, the record and the five after it,
  // then the rest of the image.
  for (unsigned address = 0x4010; address < 0x4260; address += 16) put(DataRecord(address));
  const std::string end = Record(1, 0, no_data, 0);
  if (long_line) {
    put(end);
    while (written + filler.size() <= size) put(filler);
    return std::fclose(out) == 0 ? 0 : 1;
  }
  for (unsigned long address = 0x4260; written + end.size() < size; address += 16) {
    if (address % 0x10000 == 0) {
      // An extended linear address record starts each 64 KiB segment.
      const unsigned char upper[2] = {static_cast<unsigned char>(address >> 24),
                                      static_cast<unsigned char>(address >> 16)};
      put(Record(4, 0, upper, 2));
    }
    put(DataRecord(static_cast<unsigned>(address)));
  }
  put(end);
  return std::fclose(out) == 0 ? 0 : 1;
}
