// The kinds of target the tool is given: only a regular file is replaced,
// links are followed, long names work, and the owner and group stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>

#include "faults_fixture.h"
#include "run/text_files.h"
#include "test_support.h"

namespace vold {
namespace {

using test::RunResult;

// What a run with `target` as the target prints, its status and reason.
struct TargetRun {
  int status;
  std::string output, errors;
};

class Targets : public Faults {
 protected:
  // With `output` other than "out", standard output goes there and is not
  // kept; with `through_pipe`, it is a pipe to `cat`, which writes it there.
  TargetRun RunWithTarget(const std::string& target, const std::string& output = "out",
                          bool through_pipe = false) {
    test::WriteBytes(dir_.Path("out"), "");
    std::string run = "timeout 20 " + test::ToolShellCommand() + " Options.txt VoldPack.hex '" +
                      target + "' 2> errors";
    std::string command = "cd " + dir_.path + " && " +
                          (through_pipe ? "{ " + run + "; echo $? > status; } | cat > " + output
                                        : run + " > " + output + "; echo $? > status");
    if (std::system(command.c_str()) == -1) ADD_FAILURE() << "no shell to run " << command;
    return {std::atoi(test::ReadBytes(dir_.Path("status")).c_str()),
            test::ReadBytes(dir_.Path("out")), test::ReadBytes(dir_.Path("errors"))};
  }
  std::string Patched() {
    RunWithTarget("reference.hex");
    return test::ReadBytes(dir_.Path("reference.hex"));
  }
  void ExpectNoTemporaryFile(const std::string& directory) {
    for (const std::string& name : test::TempDir::NamesIn(directory))
      EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
  }
  // A run of the tool in which `from` is renamed over `to` just after the
  // first call `at` names (tests/rename_over.cpp).
  RunResult RunRenaming(const std::vector<std::string>& arguments, const std::string& at,
                        const std::string& from, const std::string& to) {
    RunResult result =
        test::RunBinary(dir_.path, arguments, "",
                        "export ASAN_OPTIONS=verify_asan_link_order=0 VOLD_KRT_RENAME_AT='" + at +
                            "' VOLD_KRT_RENAME_FROM='" + from + "' VOLD_KRT_RENAME_TO='" + to +
                            "' LD_PRELOAD=" + VOLD_KRT_RENAME_OVER + ";");
    EXPECT_FALSE(test::Exists(dir_.Path(from))) << "the moment " << at << " never came";
    return result;
  }
};

// Only a regular file is replaced: anything else is refused without being
// opened, so a FIFO cannot hang the run and a device stays a device.
TEST_F(Targets, OnlyRegularFilesAreReplaced) {
  mkfifo(dir_.Path("fifo").c_str(), 0600);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socket_path = dir_.Path("socket");
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(symlink("/proc/self/fd/1", dir_.Path("to-stdout").c_str()), 0);
  ASSERT_EQ(symlink("missing.hex", dir_.Path("dangling").c_str()), 0);
  ASSERT_EQ(symlink("dangling", dir_.Path("to-dangling").c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", dir_.Path("to-device").c_str()), 0);
  ASSERT_EQ(symlink("loop-b", dir_.Path("loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", dir_.Path("loop-b").c_str()), 0);
  mkdir(dir_.Path("adir").c_str(), 0755);
  const struct {
    std::string target, reason, output = "out";
    bool through_pipe = false;
  } cases[] = {
      {"/dev/full", "not a regular file"},
      {"fifo", "not a regular file"},
      {"socket", "not a regular file"},
      {"to-stdout", "not a regular file", "/dev/null"},  // the link leads to /dev/null
      // /proc/self/fd/1, whose link names the pipe in words ("pipe:[N]")
      {"/dev/stdout", "not a regular file", "out", true},
      {"to-device", "not a regular file"},
      {"dangling", "a symbolic link that leads to no file"},
      {"to-dangling", "a symbolic link that leads to no file"},
      {"loop-a", "Too many levels of symbolic links"},
      {"adir", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    struct stat before, after;
    ASSERT_EQ(lstat((c.target[0] == '/' ? c.target : dir_.Path(c.target)).c_str(), &before), 0);
    TargetRun run = RunWithTarget(c.target, c.output, c.through_pipe);
    EXPECT_EQ(run.status, 1);
    if (c.output == "out") {
      EXPECT_NE(run.output.find("** ERROR: Not able to write Hex file \"" + c.target + "\"\r\n"),
                std::string::npos);
    }
    EXPECT_EQ(run.errors, "vold_krt: " + c.target + ": " + c.reason + "\r\n");
    ASSERT_EQ(lstat((c.target[0] == '/' ? c.target : dir_.Path(c.target)).c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  close(listener);
  ExpectNoTemporaryFile(dir_.path);
  ExpectNoTemporaryFile("/dev");
  EXPECT_FALSE(test::Exists(dir_.Path("missing.hex")));
}

// A link, or a chain of links, to a regular file stays, and the file it
// leads to is replaced in its own folder.
TEST_F(Targets, LinksToRegularFilesAreFollowed) {
  const std::string patched = Patched();
  mkdir(dir_.Path("elsewhere").c_str(), 0755);
  test::WriteBytes(dir_.Path("elsewhere/real.hex"), "old\r\n");
  ASSERT_EQ(symlink("elsewhere/real.hex", dir_.Path("link").c_str()), 0);
  ASSERT_EQ(symlink("link", dir_.Path("link-to-link").c_str()), 0);
  ASSERT_EQ(symlink(dir_.Path("elsewhere/real.hex").c_str(), dir_.Path("absolute-link").c_str()),
            0);
  for (const char* target : {"link", "link-to-link", "absolute-link"}) {
    SCOPED_TRACE(target);
    test::WriteBytes(dir_.Path("elsewhere/real.hex"), "old\r\n");
    TargetRun run = RunWithTarget(target);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find(std::string("Successful: new parameters stored in ") + target),
              std::string::npos);
    struct stat info;
    ASSERT_EQ(lstat(dir_.Path(target).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_TRUE(test::ReadBytes(dir_.Path("elsewhere/real.hex")) == patched);
    ExpectNoTemporaryFile(dir_.path);
    ExpectNoTemporaryFile(dir_.Path("elsewhere"));
  }
}

// Names up to the longest a folder takes (255 bytes) work; the temporary
// name is shortened to fit beside them.
TEST_F(Targets, LongTargetNamesWork) {
  const std::string patched = Patched();
  for (size_t length : {244u, 245u, 250u, 255u}) {
    SCOPED_TRACE(length);
    std::string name = std::string(length - 4, 'n') + ".hex";
    test::WriteBytes(dir_.Path(name), "old\r\n");
    EXPECT_EQ(RunWithTarget(name).status, 0);
    EXPECT_TRUE(test::ReadBytes(dir_.Path(name)) == patched);
    ExpectNoTemporaryFile(dir_.path);
    // A failure after the shortened temporary file exists still removes it.
    std::string full = "cd " + dir_.path + " && ulimit -f 16 && " + test::ToolShellCommand() +
                       " Options.txt VoldPack.hex '" + name + "' > /dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(full.c_str())), 101);
    EXPECT_TRUE(test::ReadBytes(dir_.Path(name)) == patched);
    ExpectNoTemporaryFile(dir_.path);
    std::filesystem::remove(dir_.Path(name));
  }
}

// A parameter file saved while the run reads the image, as editors save, by
// renaming a new file over it, has a new identity: the target that names
// it, by whatever path, is refused all the same, and the newly saved file
// stays.
TEST_F(Targets, AParameterFileSavedDuringTheRunIsNeverReplaced) {
  const std::string saved = "saved while the run read the image\r\n";
  test::WriteBytes(dir_.Path("p.txt"), test::SampleParameterFile());
  mkdir(dir_.Path("sub").c_str(), 0755);
  ASSERT_EQ(symlink(".", dir_.Path("here").c_str()), 0);
  ASSERT_EQ(symlink("p.txt", dir_.Path("link.txt").c_str()), 0);
  const std::string targets[] = {"p.txt",      "./p.txt",          "sub/../p.txt",
                                 "here/p.txt", dir_.Path("p.txt"), "link.txt"};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    test::WriteBytes(dir_.Path("p.txt"), test::SampleParameterFile());
    test::WriteBytes(dir_.Path("p.new"), saved);
    RunResult result =
        RunRenaming({"p.txt", "VoldPack.hex", target}, "close p.txt", "p.new", "p.txt");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("** ERROR: Not able to write Hex file \"" + target + "\""),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.errors, "vold_krt: " + target +
                                 ": the target is the parameter file p.txt that this run reads; "
                                 "it is left as it was\r\n");
    EXPECT_TRUE(test::ReadBytes(dir_.Path("p.txt")) == saved) << "p.txt was replaced";
    ExpectNoTemporaryFile(dir_.path);
  }
}

// The target is checked once more right before the rename that replaces
// it: a target that has come to be the parameter file, by its identity or
// by its name, stays as it is then.
TEST_F(Targets, ATargetThatBecomesTheParameterFileBeforeTheRenameStays) {
  const struct {
    const char* what;
    const char* from;
    const char* to;
    std::string kept;  // what t.hex holds after the run
  } cases[] = {
      {"the parameter file moved to the target's name", "p.txt", "t.hex",
       test::SampleParameterFile()},
      {"a link to the target saved as the parameter file", "p.link", "p.txt", "precious\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteBytes(dir_.Path("p.txt"), test::SampleParameterFile());
    test::WriteBytes(dir_.Path("t.hex"), "precious\r\n");
    std::filesystem::remove(dir_.Path("p.link"));
    ASSERT_EQ(symlink("t.hex", dir_.Path("p.link").c_str()), 0);
    RunResult result = RunRenaming({"p.txt", "VoldPack.hex", "t.hex"}, "fsync .tmp.", c.from, c.to);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("vold_krt: t.hex: the target is the parameter file p.txt"),
              std::string::npos)
        << result.errors;
    EXPECT_TRUE(test::ReadBytes(dir_.Path("t.hex")) == c.kept) << "t.hex was replaced";
    ExpectNoTemporaryFile(dir_.path);
  }
}

// So with --extract IMAGE FILE, when FILE names IMAGE: a new image saved
// over it after it was read, or the image moved to FILE's name before the
// rename.
TEST_F(Targets, AnExtractedFileNeverReplacesTheImageItCameFrom) {
  ASSERT_EQ(test::RunBinary(dir_.path, {"", "VoldPack.hex", "img.hex"}).status, 0);
  const std::string image = test::ReadBytes(dir_.Path("img.hex"));
  test::WriteBytes(dir_.Path("img.new"), "saved while the run read it\r\n");
  RunResult result =
      RunRenaming({"--extract", "img.hex", "./img.hex"}, "close img.hex", "img.new", "img.hex");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("vold_krt: ./img.hex: the file to write is the image img.hex"),
            std::string::npos)
      << result.errors;
  EXPECT_TRUE(test::ReadBytes(dir_.Path("img.hex")) == "saved while the run read it\r\n")
      << "img.hex was replaced";

  test::WriteBytes(dir_.Path("img.hex"), image);
  test::WriteBytes(dir_.Path("out.txt"), "precious\r\n");
  result = RunRenaming({"--extract", "img.hex", "out.txt"}, "fsync .tmp.", "img.hex", "out.txt");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("vold_krt: out.txt: the file to write is the image img.hex"),
            std::string::npos)
      << result.errors;
  EXPECT_TRUE(test::ReadBytes(dir_.Path("out.txt")) == image) << "out.txt was replaced";
  ExpectNoTemporaryFile(dir_.path);
}

// Root may replace any file in a folder of mode 1777, so where an
// append-only target (chattr +a) stays, the sticky bit is not the reason:
// the system's words are.
TEST_F(Targets, AStickyFolderIsNotTheReasonWhereItIsNotTheCause) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may make a file append-only";
  ASSERT_EQ(chmod(dir_.path.c_str(), 01777), 0);
  const std::string target = dir_.Path("app.hex");
  test::WriteBytes(target, "precious\r\n");
  struct AppendOnly {
    explicit AppendOnly(const std::string& path) : file(open(path.c_str(), O_RDONLY)) {}
    bool Set(bool on) {
      int flags = 0;
      if (ioctl(file, FS_IOC_GETFLAGS, &flags) != 0) return false;
      flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
      return ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~AppendOnly() {
      Set(false);  // else the folder cannot be removed
      close(file);
    }
    int file;
  } append_only(target);
  if (!append_only.Set(true)) GTEST_SKIP() << "cannot make a file append-only here";
  TargetRun run = RunWithTarget("app.hex");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "vold_krt: app.hex: Operation not permitted\r\n");
  append_only.Set(false);
  EXPECT_EQ(test::ReadBytes(target), "precious\r\n");
  ExpectNoTemporaryFile(dir_.path);
}

// Root rewriting another user's file keeps its owner and group; a user who
// may not set them gets a file without the setuid and setgid bits.
TEST_F(Targets, OwnerAndGroupStayWhereTheProcessMaySetThem) {
  if (geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
  const std::string target = dir_.Path("Vold_KRT.hex");
  ASSERT_EQ(chown(target.c_str(), 1234, 5678), 0);
  ASSERT_EQ(chmod(target.c_str(), 06755), 0);
  ASSERT_EQ(RunWithTarget("Vold_KRT.hex").status, 0);
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 1234u);
  EXPECT_EQ(info.st_gid, 5678u);
  EXPECT_EQ(info.st_mode & 07777, 06755u);

  // The same file rewritten by a user (nobody) who owns neither it nor its
  // group, in a folder anyone may write.
  test::WriteBytes(target, "old\r\n");
  ASSERT_EQ(chown(target.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(target.c_str(), 06777), 0);
  ASSERT_EQ(chmod(dir_.path.c_str(), 0777), 0);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir_.path.c_str()) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    test::ExecTool({"", ""});
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0777u);
}

}  // namespace
}  // namespace vold
