/*
 * Writes a new file under a temporary name and renames it over the target once its bytes are
 * synced. OpenForWriting resolves the target and creates the temporary file, ExpectLength may
 * follow before anything is written, and Close flushes, trims, syncs, closes and renames, in that
 * order. The name in TemporaryFile marks ownership: while it is not empty, the destructor of
 * WriterState removes that file, whether Close failed or was never called.
 */
#include "run/atomic_writer.h"

#include <cerrno>
#include <string>
#include <variant>

#include "run/runtime_failure.h"
#include "run/text_file_state.h"
#include "run/text_reader.h"

namespace vold {

WriterState::~WriterState() {
  TemporaryFile* temporary = std::get_if<TemporaryFile>(&kind);
  // An empty name means there is nothing to remove: no file was created, or Close has renamed it
  // away.
  if (temporary == nullptr || temporary->name.empty()) return;
  platform::Error ignored;
  if (file != platform::kNoFile) platform::CloseFile(file, ignored);
  // Unwatched only once it is gone, so that an interruption in between
  // still removes it, and says that the target was kept.
  platform::MarkTargetKept();
  platform::RemoveFile(temporary->name);
  platform::UnwatchTemporaryFile();
}

bool OpenForWriting(TextWriter& writer, const TextLine& name) {
  if (name.empty()) {
    writer.failure = platform::SystemError("open", ENOENT);
    return false;
  }
  TellInterruptionsOf(name);
  // Everything is made before the temporary file is, so that running out
  // of memory can never leave it behind.
  WriterState& state = *writer.state;
  state.buffer.resize(kFileBufferSize);
  state.used = 0;
  TemporaryFile& temporary = state.kind.emplace<TemporaryFile>();
  std::string target;
  if (!platform::ResolveTarget(name, target, writer.failure)) return false;
  std::string temp_name;
  temp_name.reserve(target.size() + 32);
  temporary.name.reserve(temp_name.capacity());
  int file = platform::CreateFileBeside(target, temp_name, writer.failure);
  if (file == platform::kNoFile) return false;
  state.file = file;
  // Swapping allocates nothing, so no exception can come between the creation of the file and the
  // moment the destructor knows its name.
  temporary.name.swap(temp_name);
  temporary.target_name.swap(target);
  return true;
}

void TellInterruptionsOf(const TextLine& name) {
#ifdef __EMSCRIPTEN__
  (void)name;  // the page has no signals, and must stay small
#else
  const std::string interrupted = "vold_krt: interrupted; " + name;
  platform::SetInterruptLines(interrupted + " was left as it was\r\n",
                              interrupted + " already holds the new image\r\n");
#endif
}

TextLine MissingFolderOf(const TextLine& name, const platform::Error& failure) {
  const bool windows = platform::NativeCommandLineStyle() == platform::CommandLineStyle::kWindows;
  size_t separator = name.find_last_of(windows ? "/\\" : "/");
  if (failure.number != ENOENT || separator == TextLine::npos) return {};
  TextLine folder = name.substr(0, separator + 1);
  platform::Error error;
  // Opening the folder itself tells the cases of ENOENT apart: if it opens, or fails for another
  // reason, a missing folder is not reported.
  int file = platform::OpenFileForReading(folder, true, error);
  if (file != platform::kNoFile) {
    platform::CloseFile(file, error);
    return {};
  }
  return error.number == ENOENT ? folder : TextLine{};
}

NamedText WriteFailureReason(const TextLine& name, const platform::Error& failure) {
  TextLine folder = MissingFolderOf(name, failure);
  if (!folder.empty())
    return Named(FileName{name}, ": the folder ", FileName{folder}, " does not exist");
  return FileReason(name, failure);
}

void ExpectLength(TextWriter& writer, unsigned long long length) {
  WriterState& state = *writer.state;
  TemporaryFile* temporary = std::get_if<TemporaryFile>(&state.kind);
  // Once bytes were written the call does nothing. A reservation is remembered, since Close must
  // then trim the file to the bytes written.
  if (temporary != nullptr && state.file != platform::kNoFile && temporary->written == 0)
    temporary->reserved = platform::ReserveStorage(state.file, length);
}

namespace {

bool CloseAndPutInPlace(TextWriter& writer, const FileRead* kept, bool& names_kept) {
  WriterState& state = *writer.state;
  TemporaryFile& temporary = std::get<TemporaryFile>(state.kind);
  platform::Error error;
  // The trim comes before the sync so that the synced file has its final length; the first step
  // that fails skips the rest.
  if (!Flush(state, error) ||
      (temporary.reserved && !platform::TrimFile(state.file, temporary.written, error)) ||
      !platform::SyncFile(state.file, error))
    ThrowRuntimeFailure(error, "Close");
  int file = state.file;
  // Cleared before closing, so that when a failed close throws, the destructor does not close the
  // same handle again.
  state.file = platform::kNoFile;
  if (!platform::CloseFile(file, error)) ThrowRuntimeFailure(error, "Close");
  names_kept = kept != nullptr && NamesFileRead(temporary.target_name, kept->name, kept->identity);
  if (names_kept) return false;
  // On failure the name stays set, and the destructor removes the temporary file.
  if (!platform::RenameOver(temporary.name, temporary.target_name, writer.failure)) return false;
  platform::MarkTargetReplaced();
  platform::UnwatchTemporaryFile();
  temporary.name.clear();
  return true;
}

}  // namespace

bool Close(TextWriter& writer) {
  bool names_kept = false;
  return CloseAndPutInPlace(writer, nullptr, names_kept);
}

bool Close(TextWriter& writer, const FileRead& kept, bool& names_kept) {
  return CloseAndPutInPlace(writer, &kept, names_kept);
}

}  // namespace vold
