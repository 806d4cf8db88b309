// The platform interface over files in memory (platform_memory.h).
#include "platform_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "run/platform.h"

namespace vold {
namespace {

// One file's contents and state. The store's name map and its open descriptors share it by
// pointer, so a file that is removed or renamed over stays readable through a descriptor opened
// earlier.
struct MemoryFile {
  std::string bytes;
  unsigned long long number = 0;  // tells one file from another
  long long version = 0;          // counts the changes, as a modification time
  long long changed = 0;          // as version, for the change time
  bool regular = true;
  // The errno that reads of this file give, 0 for none. It belongs to the file, not the name, so a
  // rename carries it along.
  int read_error = 0;
};

struct OpenFile {
  std::shared_ptr<MemoryFile> file;  // null for standard output and error
  size_t offset = 0;
  bool watched = false;  // the opening that WhenReading's action waits for
};

// What WhenReading waits for.
struct ReadingPoint {
  std::string full_name;
  int opening = 0;
  size_t at_byte = 0;
  std::function<void()> action;
};

struct FileStore {
  std::map<std::string, std::shared_ptr<MemoryFile>> files;
  std::set<std::string> directories;
  std::map<int, OpenFile> open;
  std::string working_directory;
  unsigned long long next_number = 1;
  long long next_version = 1;
  // Starts above 0, 1 and 2, the standard streams. Numbers are not reused before a Reset, so a
  // closed descriptor gives EBADF instead of reaching a newer file.
  int next_descriptor = 3;
  // Separate from writes_left because a budget of 0 is a real setting: the next write to a file
  // fails.
  bool writes_limited = false;
  unsigned long long writes_left = 0;
  int rename_error = 0;
  int sync_error = 0;
  size_t longest_write = 0;             // 0: no limit
  size_t longest_read = 0;              // 0: no limit
  std::map<std::string, int> openings;  // openings for reading, by full name
  ReadingPoint point;                   // no action: none waits
};

// Makes the store on first use, with /dev/null in it. `made` stays true across a Reset, which is
// why Reset must put /dev/null back itself.
FileStore& TheStore() {
  static FileStore store;
  static bool made = false;
  if (!made) {
    made = true;
    auto null = std::make_shared<MemoryFile>();
    null->regular = false;
    null->number = store.next_number++;
    store.files["/dev/null"] = null;
  }
  return store;
}

// The key under which the store keeps `name`. The join is plain text: with working directory "/w",
// "a.hex" gives "/w/a.hex" but "./a.hex" gives "/w/./a.hex", a different key.
std::string FullName(const std::string& name) {
  const std::string& directory = TheStore().working_directory;
  if (name.empty() || name[0] == '/' || directory.empty()) return name;
  return directory + "/" + name;
}

// "/w/a.hex" gives "/w", "/a.hex" gives "/" and "a.hex" gives "", which IsKnownDirectory accepts.
std::string DirectoryOf(const std::string& full_name) {
  size_t slash = full_name.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : full_name.substr(0, slash);
}

bool IsKnownDirectory(const std::string& full_name) {
  return full_name.empty() || full_name == "." || full_name == "/" ||
         TheStore().directories.count(full_name) > 0;
}

std::shared_ptr<MemoryFile> Find(const std::string& name) {
  auto found = TheStore().files.find(FullName(name));
  return found == TheStore().files.end() ? nullptr : found->second;
}

// The failure of `call` with `number`, in `error`; gives `result`.
template <typename Result>
Result Fail(Result result, platform::Error& error, const char* call, int number) {
  error = platform::SystemError(call, number);
  return result;
}

}  // namespace

namespace memory_files {

void Reset() {
  FileStore& store = TheStore();
  // Held here so that the file outlives the assignment below, which drops the old map along with
  // the open descriptors, counters and limits.
  std::shared_ptr<MemoryFile> null = store.files["/dev/null"];
  store = FileStore{};
  store.files["/dev/null"] = null;
}

void SetWorkingDirectory(const std::string& directory) {
  // Sets the prefix and nothing more: the directory is not added to the store, so CreateFileBeside
  // gives ENOENT inside "/w" until MakeDirectory has named "/w".
  TheStore().working_directory = directory;
}

const std::string& WorkingDirectory() {
  return TheStore().working_directory;
}

void MakeDirectory(const std::string& name) {
  TheStore().directories.insert(FullName(name));
}

void RemoveDirectory(const std::string& name) {
  FileStore& store = TheStore();
  // The trailing slash keeps neighbours: removing "/w/a" takes "/w/a/x" but leaves "/w/ab". The
  // directory's own name lacks the slash, so it is erased separately below.
  std::string prefix = FullName(name) + "/";
  std::erase_if(store.files, [&](const auto& entry) { return entry.first.starts_with(prefix); });
  std::erase_if(store.directories,
                [&](const std::string& directory) { return directory.starts_with(prefix); });
  store.directories.erase(FullName(name));
}

void Store(const std::string& name, std::string_view bytes) {
  // A name already present keeps its MemoryFile, and with it the file number and any read error;
  // open readers see the new bytes. A changed identity number takes a rename, as RenameOver does.
  auto& slot = TheStore().files[FullName(name)];
  if (slot == nullptr) {
    slot = std::make_shared<MemoryFile>();
    slot->number = TheStore().next_number++;
  }
  slot->bytes.assign(bytes);
  slot->version = slot->changed = TheStore().next_version++;
}

void RewriteInPlace(const std::string& name, std::string_view bytes) {
  // Leaves version and changed alone, so in IdentifyFile a rewrite of equal length does not show,
  // while one of another length still shows in the size.
  if (std::shared_ptr<MemoryFile> file = Find(name)) file->bytes.assign(bytes);
}

void WhenReading(const std::string& name, int opening, size_t at_byte,
                 std::function<void()> action) {
  TheStore().point = ReadingPoint{FullName(name), opening, at_byte, std::move(action)};
  // Restarts the count, so that `opening` is counted from this call and not from the start of the
  // test.
  TheStore().openings.erase(FullName(name));
}

// Goes straight to the stored bytes, past the limits and read errors, so a test can check contents
// while failures are in force. `bytes` is left as it was when the file is missing.
bool Load(const std::string& name, std::string& bytes) {
  std::shared_ptr<MemoryFile> file = Find(name);
  if (file == nullptr) return false;
  bytes = file->bytes;
  return true;
}

bool Exists(const std::string& name) {
  return Find(name) != nullptr || IsKnownDirectory(FullName(name));
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::string prefix = FullName(directory) + "/";
  std::set<std::string> names;
  auto add = [&](const std::string& full_name) {
    // Another slash after the prefix means a deeper entry: for "/w", "/w/a" is listed and "/w/a/b"
    // is not.
    if (full_name.starts_with(prefix) && full_name.find('/', prefix.size()) == std::string::npos)
      names.insert(full_name.substr(prefix.size()));
  };
  for (const auto& entry : TheStore().files) add(entry.first);
  for (const std::string& name : TheStore().directories) add(name);
  return {names.begin(), names.end()};
}

void FailReadsOf(const std::string& name, int error) {
  if (std::shared_ptr<MemoryFile> file = Find(name)) file->read_error = error;
}

void FailWritesAfter(unsigned long long bytes) {
  // One budget for all files together, not one per file; WriteSome takes from it.
  TheStore().writes_limited = true;
  TheStore().writes_left = bytes;
}

void ShortenWritesTo(size_t bytes) {
  TheStore().longest_write = bytes;
}

void ShortenReadsTo(size_t bytes) {
  TheStore().longest_read = bytes;
}

void FailRenames(int error) {
  TheStore().rename_error = error;
}

void FailSyncs(int error) {
  TheStore().sync_error = error;
}

void ClearFailures() {
  FileStore& store = TheStore();
  store.writes_limited = false;
  store.rename_error = 0;
  store.sync_error = 0;
  store.longest_write = 0;
  store.longest_read = 0;
  // Also drops an action that has not run yet. A descriptor may still be marked as watched, so
  // ReadSome checks that there is an action before it acts on the mark.
  store.point = ReadingPoint{};
  for (auto& entry : store.files) entry.second->read_error = 0;
}

}  // namespace memory_files

namespace platform {

bool IsDiskFull(const Error& error) {
  return error.number == ENOSPC || error.number == EFBIG;
}

namespace {

// Runs the action WhenReading gave, once.
void ReachPoint() {
  // The action is taken out and the point cleared before it runs, so it may open or read the same
  // file without starting itself again, and a new WhenReading it sets is not wiped out.
  std::function<void()> action = std::move(TheStore().point.action);
  TheStore().point = ReadingPoint{};
  action();
}

}  // namespace

int OpenFileForReading(const std::string& name, bool, Error& error) {
  FileStore& store = TheStore();
  // Counted before the file is looked up, so an opening that fails counts too.
  int opening = ++store.openings[FullName(name)];
  bool watched = store.point.action && store.point.full_name == FullName(name) &&
                 store.point.opening == opening;
  // Must come before the lookups below: the action may store, remove or replace the file, and this
  // opening has to see the result.
  if (watched && store.point.at_byte == 0) {
    ReachPoint();
    watched = false;
  }
  if (IsKnownDirectory(FullName(name))) return Fail(kNoFile, error, "open", EISDIR);
  std::shared_ptr<MemoryFile> file = Find(name);
  if (file == nullptr) return Fail(kNoFile, error, "open", ENOENT);
  int descriptor = store.next_descriptor++;
  store.open[descriptor] = OpenFile{file, 0, watched};
  return descriptor;
}

bool IdentifyFile(int file, FileIdentity& identity, Error& error) {
  auto found = TheStore().open.find(file);
  if (found == TheStore().open.end() || found->second.file == nullptr)
    return Fail(false, error, "fstat", EBADF);
  const MemoryFile& memory = *found->second.file;
  identity = FileIdentity{};
  identity.device = 1;
  identity.file_number = memory.number;
  identity.size = memory.bytes.size();
  // Counter values, not times: they serve to tell whether a file changed, not when.
  identity.modified_ns = memory.version;
  identity.changed_ns = memory.changed;
  identity.regular = memory.regular;
  return true;
}

long ReadSome(int file, char* data, size_t size, Error& error) {
  auto found = TheStore().open.find(file);
  if (found == TheStore().open.end() || found->second.file == nullptr)
    return Fail(-1L, error, "read", EBADF);
  OpenFile& open = found->second;
  if (open.file->read_error != 0) return Fail(-1L, error, "read", open.file->read_error);
  if (open.watched && TheStore().point.action) {
    // With at_byte 10, a first read of 64 bytes gives at most 10; the read that starts at offset
    // 10 runs the action and then sees the changed bytes. If the file ends before at_byte, the
    // action does not run.
    if (open.offset < TheStore().point.at_byte) {
      size = std::min(size, TheStore().point.at_byte - open.offset);
    } else {
      open.watched = false;
      ReachPoint();
    }
  }
  if (TheStore().longest_read != 0) size = std::min(size, TheStore().longest_read);
  // The inner min stops the unsigned subtraction from wrapping when the file has become shorter
  // than the offset; the read then gives 0, the end of the file.
  size_t count =
      std::min(size, open.file->bytes.size() - std::min(open.offset, open.file->bytes.size()));
  std::memcpy(data, open.file->bytes.data() + open.offset, count);
  open.offset += count;
  return static_cast<long>(count);
}

bool WriteName(int file, std::string_view name, Error& error) {
  return WriteAll(file, name.data(), name.size(), error);
}

long WriteSome(int file, const char* data, size_t size, Error& error) {
  // Output is dropped but reported as written in full, and does not use up the budget of
  // FailWritesAfter.
  if (file == kStandardOutput || file == kStandardError) return static_cast<long>(size);
  FileStore& store = TheStore();
  auto found = store.open.find(file);
  if (found == store.open.end() || found->second.file == nullptr)
    return Fail(-1L, error, "write", EBADF);
  // Shortened before the budget is charged, so that only bytes really written count. With 10 bytes
  // left and a longest write of 4, writes of 16 give 4, 4 and 2, and the next fails with ENOSPC.
  if (store.longest_write != 0) size = std::min(size, store.longest_write);
  if (store.writes_limited) {
    if (store.writes_left == 0) return Fail(-1L, error, "write", ENOSPC);
    size = static_cast<size_t>(std::min<unsigned long long>(size, store.writes_left));
    store.writes_left -= size;
  }
  OpenFile& open = found->second;
  // Overwrites from the offset and grows the string where the data runs past its end: "XYZ" at
  // offset 4 of "abcdef" gives "abcdXYZ". In a reserved file the length stays the same.
  open.file->bytes.replace(open.offset, size, data, size);
  open.offset += size;
  open.file->version = open.file->changed = store.next_version++;
  return static_cast<long>(size);
}

bool SyncFile(int, Error& error) {
  return TheStore().sync_error == 0 || Fail(false, error, "fsync", TheStore().sync_error);
}

void StartWritingOut(int, unsigned long long, unsigned long long) {}

bool CloseFile(int file, Error& error) {
  return TheStore().open.erase(file) > 0 || Fail(false, error, "close", EBADF);
}

// Files here live in memory, as the browser's do, and room is made for them
// as it is there: the file reads as the reserved length until trimmed.
bool ReserveStorage(int file, unsigned long long size) {
  auto found = TheStore().open.find(file);
  if (found == TheStore().open.end() || found->second.file == nullptr) return false;
  // Not charged to the write budget, so a full disk shows at the write and not here. The added
  // bytes are zeros, and the write offset does not move.
  found->second.file->bytes.resize(static_cast<size_t>(size));
  return true;
}

bool TrimFile(int file, unsigned long long length, Error& error) {
  auto found = TheStore().open.find(file);
  if (found == TheStore().open.end() || found->second.file == nullptr)
    return Fail(false, error, "ftruncate", EBADF);
  found->second.file->bytes.resize(static_cast<size_t>(length));
  return true;
}

bool ResolveTarget(const std::string& target, std::string& resolved, Error& error) {
  if (IsKnownDirectory(FullName(target))) return Fail(false, error, "lstat", EISDIR);
  std::shared_ptr<MemoryFile> file = Find(target);
  if (file != nullptr && !file->regular) {
    error = OwnError("lstat", OwnFault::kNotRegularFile);
    return false;
  }
  // A target that does not exist yet is accepted too. With no links to follow, the name is passed
  // on unchanged.
  resolved = target;
  return true;
}

int CreateFileBeside(const std::string& target, std::string& temp_name, Error& error) {
  FileStore& store = TheStore();
  if (!IsKnownDirectory(DirectoryOf(FullName(target)))) return Fail(kNoFile, error, "open", ENOENT);
  // Uses the number the new file is about to get: with next_number 7, "a.hex" gives "a.hex.tmp.7".
  temp_name = target + ".tmp." + std::to_string(store.next_number);
  auto file = std::make_shared<MemoryFile>();
  file->number = store.next_number++;
  store.files[FullName(temp_name)] = file;
  int descriptor = store.next_descriptor++;
  store.open[descriptor] = OpenFile{file, 0};
  WatchTemporaryFile(temp_name);
  return descriptor;
}

bool RenameOver(const std::string& temp_name, const std::string& target, Error& error) {
  FileStore& store = TheStore();
  // Tested before anything moves, so after an injected failure both names still lead to their old
  // files.
  if (store.rename_error != 0) return Fail(false, error, "rename", store.rename_error);
  auto found = store.files.find(FullName(temp_name));
  if (found == store.files.end()) return Fail(false, error, "rename", ENOENT);
  // Keeps the file alive while its old name is erased. The target's name then leads to this same
  // file, number included, while descriptors open on the replaced file go on reading the old
  // bytes.
  std::shared_ptr<MemoryFile> file = found->second;
  store.files.erase(found);
  store.files[FullName(target)] = file;
  return true;
}

// The full name with its "." and ".." parts resolved; files in memory have
// no links.
std::string ResolvedPath(const std::string& name) {
  std::vector<std::string> parts;
  std::string full = FullName(name);
  for (size_t start = 0; start <= full.size();) {
    // The last part has no slash after it; min turns npos into the length, and start then passes
    // the end and stops the loop.
    size_t end = std::min(full.find('/', start), full.size());
    std::string part = full.substr(start, end - start);
    if (part == "..") {
      // A ".." at the root has nothing to remove and is ignored. "/w/sub/../p.txt" gives
      // "/w/p.txt".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string resolved;
  for (const std::string& part : parts) resolved += "/" + part;
  return resolved;
}

// The system's random bytes, as the tool's platform gives them; read from
// /dev/urandom where there is one, which costs far less a call than a
// processor's generator does under a virtual machine.
bool FillRandom(unsigned char* data, size_t size, Error&) {
#ifdef _WIN32
  static std::random_device source;
#else
  static std::random_device source("/dev/urandom");
#endif
  for (size_t i = 0; i < size; i += 4) {
    unsigned int bits = source();
    // Spreads one draw over four bytes, lowest first. The bound on k handles a size that is no
    // multiple of 4: for 6 bytes the second draw fills two.
    for (size_t k = i; k < i + 4 && k < size; ++k, bits >>= 8)
      data[k] = static_cast<unsigned char>(bits);
  }
  return true;
}

void RemoveFile(const std::string& name) {
  // Takes away the name alone; a descriptor still open keeps the file. A missing name is no error.
  TheStore().files.erase(FullName(name));
}

void InstallInterruptHandlers() {}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // Skips the program name; min keeps the range valid when argc is 0, where the result is empty.
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

CommandLineStyle NativeCommandLineStyle() {
  return CommandLineStyle::kPosix;
}

void PrepareStandardOutput() {}

bool ConsoleShowsUtf8() {
  return true;
}

}  // namespace platform
}  // namespace vold
