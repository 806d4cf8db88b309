// What the fuzz targets share: a private directory of files in memory (the
// targets are linked with the library on files in memory, so an input
// costs no file system), files as bytes, and a plain reading of lines by
// the tool's rules to check the tool's output against.
#ifndef VOLD_KRT_FUZZ_FUZZ_SUPPORT_H_
#define VOLD_KRT_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vold::fuzz {

// The path of `name` in a directory in memory made once per process.
std::string ScratchPath(const std::string& name);
void WriteBytes(const std::string& name, const uint8_t* data, size_t size);
void WriteBytes(const std::string& name, const std::string& bytes);
bool ReadBytes(const std::string& name, std::string& bytes);
std::vector<std::string> ScratchNames();
// The lines of `bytes` before its end (the first Ctrl-Z or the last byte):
// a line ends at CR with one LF after it, or at a lone LF.
std::vector<std::string> SplitLines(const std::string& bytes);
// `bytes`, UTF-16 text of the form Utf16FormOf gives, as UTF-8.
std::string DecodedUtf16(const std::string& bytes);
// Stops the fuzzer with a message when `condition` is false.
void Require(bool condition, const char* what);

}  // namespace vold::fuzz

#endif  // VOLD_KRT_FUZZ_FUZZ_SUPPORT_H_
