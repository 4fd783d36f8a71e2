/*
 * Checks a DOS-style file layer against real files in a temporary directory, from path lookup
 * through reading and appending to the error numbers it raises. Each test gets a freshly written
 * tree, and the layer reports failures through a relay into a recorder that the tests then
 * inspect. A failed open gives handle 0 as well as a recorded number. Taking the recorded numbers
 * also empties the recorder, so each check sees just the faults raised since the last one. Tests
 * that change limits or rights for the whole process do so in a child and report back by exit
 * status.
 */
#include "platform/dos_file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/recorded_faults.h"
#include "support/temp_directory.h"

namespace yarnwick {
namespace {

namespace fs = std::filesystem;
using testing::RecordedFaults;

// A drive root with the working directory inside it:
//   root/ircrc  root/Logs/irc.log  root/work/ircrc  root/work/help/JOIN.hlp
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(directory_.path().empty());
    root_ = directory_.path();
    // Others need read and execute here because the access test gives up root's rights in its
    // child, which must still get through this directory to reach the files below it.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    write("ircrc", "root ircrc\r\n");
    write("Logs/irc.log", "old log\r\n");
    write("work/ircrc", "work ircrc\r\n");
    write("work/help/JOIN.hlp", "join help\r\n");
    // The working directory comes first and the drive root second: "IRCRC" is looked up below
    // root/work, "\IRCRC" below root.
    files_ =
        std::make_unique<DosFileSystem>(faults_.relay, (root_ / "work").string(), root_.string());
  }

  // Missing parent directories are made first. The stream is a temporary, so it is flushed and
  // closed when the statement ends and the data is there for the next open. Binary mode keeps CR
  // and LF exactly as given.
  void write(const std::string& relative, const std::string& contents) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
  }
  // Gives the raw bytes, line ends included, under the exact host spelling of the name. A file
  // that cannot be opened gives an empty string.
  std::string contents(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The first line of a file opened for reading, or the faults it raised.
  std::string firstLine(const std::string& dosPath) {
    const FileHandle file = files_->openForReading(dosPath);
    // Handle 0 must come with a recorded number, since back() needs a non-empty list. The number
    // is read but not taken, so it stays recorded for later checks.
    if (file == 0) return "fault " + std::to_string(faults_.numbers.back());
    std::string line = files_->readLine(file);
    files_->close(file);
    return line;
  }

  testing::TempDirectory directory_{"yarnwick-dos"};
  fs::path root_;
  RecordedFaults faults_;
  std::unique_ptr<DosFileSystem> files_;
};

TEST_F(DosFiles, BackslashesDriveLettersAndLetterCase) {
  struct Case {
    std::string dosPath;
    std::string firstLine;
  };
  // The paths mix both slashes, doubled separators and dot parts. ".\HELP\..\IRCRC" goes from work
  // into help and back, so it finds work/ircrc and not the file of that name in the root.
  const Case cases[] = {
      {"ircrc", "work ircrc"},
      {"IRCRC", "work ircrc"},
      {"HELP\\JOIN.HLP", "join help"},
      {"help/join.hlp", "join help"},
      {"Help\\Join.Hlp", "join help"},
      {".\\HELP\\..\\IRCRC", "work ircrc"},
      {"\\IRCRC", "root ircrc"},
      {"\\LOGS\\IRC.LOG", "old log"},
      {"C:\\logs\\IRC.LOG", "old log"},
      {"c:\\IRCRC", "root ircrc"},
      {"C:IRCRC", "work ircrc"},  // a drive letter alone keeps the working directory
      {"C:HELP\\JOIN.HLP", "join help"},
      {"\\\\LOGS\\\\IRC.LOG", "old log"},
      // A file that is missing in a directory that is there: 53.
      {"MISSING.TXT", "fault 53"},
      {"HELP\\PART.HLP", "fault 53"},
      {"\\LOGS\\OLD.LOG", "fault 53"},
      // A directory part that is missing or is a file: 76.
      {"NODIR\\IRC.LOG", "fault 76"},
      {"\\NODIR\\IRC.LOG", "fault 76"},
      {"IRCRC\\X", "fault 76"},
      {"HELP\\NODIR\\JOIN.HLP", "fault 76"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstLine(c.dosPath), c.firstLine) << c.dosPath;
  }
}

TEST_F(DosFiles, AnExactMatchIsPreferredToOneInAnotherCase) {
  // This needs a host file system that tells letter case apart. Elsewhere it would overwrite
  // JOIN.hlp instead of adding a second file beside it.
  write("work/help/join.hlp", "lower-case join\r\n");
  EXPECT_EQ(firstLine("HELP\\join.hlp"), "lower-case join");
  EXPECT_EQ(firstLine("HELP\\JOIN.hlp"), "join help");
}

TEST_F(DosFiles, ADirectoryIsNoTextFile) {
  EXPECT_EQ(files_->openForReading("HELP"), 0);
  EXPECT_EQ(files_->openForAppending("HELP"), 0);
  EXPECT_EQ(faults_.take(), (std::vector<int>{70, 70}));
}

TEST_F(DosFiles, LinesEndInCarriageReturnAndLineFeedOrInLineFeedAlone) {
  // A CR belongs to the line end only when an LF follows directly, so "last\rbut one" stays one
  // line. The "\r\n" and "\n" after "two" each give an empty line, and "no end" counts as a line
  // without any terminator.
  write("mixed.txt", "one\r\ntwo\n\r\n\nlast\rbut one\r\nno end");
  const FileHandle file = files_->openForReading("\\MIXED.TXT");
  ASSERT_NE(file, 0);
  std::vector<std::string> lines;
  // The bound of 10 is above the six lines expected, so the loop ends even if atEnd never turns
  // true.
  for (int i = 0; i < 10 && !files_->atEnd(file); ++i) lines.push_back(files_->readLine(file));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "", "last\rbut one", "no end"}));
  EXPECT_TRUE(faults_.take().empty());
}

TEST_F(DosFiles, ReadingPastTheLastLineRaises62) {
  write("two.txt", "a\r\nb\r\n");
  const FileHandle file = files_->openForReading("\\two.txt");
  EXPECT_EQ(files_->readLine(file), "a");
  // The end is reported as soon as the last line has been read, not after a failed read, so a loop
  // that asks atEnd first does not raise 62.
  EXPECT_FALSE(files_->atEnd(file));
  EXPECT_EQ(files_->readLine(file), "b");
  EXPECT_TRUE(files_->atEnd(file));
  EXPECT_TRUE(faults_.take().empty());
  EXPECT_EQ(files_->readLine(file), "");
  EXPECT_EQ(faults_.take(), std::vector<int>{62});
}

TEST_F(DosFiles, AppendingCreatesTheFileAndKeepsWhatWasThere) {
  const FileHandle created = files_->openForAppending("HELP\\NEW.LOG");
  ASSERT_NE(created, 0);
  files_->writeLine(created, "first");
  files_->writeLine(created, "");
  files_->close(created);
  const FileHandle again = files_->openForAppending("help\\new.log");
  files_->writeLine(again, "second");
  files_->close(again);
  // Reading back as NEW.LOG shows that the new file took the spelling it was first opened with,
  // and that the lower-case open found that same file. The empty line was stored as a bare CR LF.
  EXPECT_EQ(contents("work/help/NEW.LOG"), "first\r\n\r\nsecond\r\n");

  const FileHandle log = files_->openForAppending("\\LOGS\\IRC.LOG");
  files_->writeLine(log, "new");
  files_->close(log);
  EXPECT_EQ(contents("Logs/irc.log"), "old log\r\nnew\r\n");

  EXPECT_EQ(files_->openForAppending("NODIR\\NEW.LOG"), 0);
  EXPECT_EQ(faults_.take(), std::vector<int>{76});
}

// A name that is a symbolic link is never appended through: the open is
// refused as access denied and the link's target stays as it was, or is
// not made when it is missing. Reading through a link is left alone.
TEST_F(DosFiles, AppendingRefusesASymbolicLinkAndLeavesItsTargetAlone) {
  write("victim.txt", "the victim's own\n");
  struct Case {
    const char* what;
    const char* link;    // below work/
    const char* target;  // below the root
    const char* dosPath;
  };
  const Case cases[] = {
      {"a link to a file", "IRC.LOG", "victim.txt", "IRC.LOG"},
      {"found in another letter case", "irc.log", "victim.txt", "IRC.LOG"},
      {"a link to a file not yet there", "NEW.LOG", "planted.txt", "NEW.LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The third target does not exist, so that link dangles; an open that followed it would create
    // planted.txt.
    fs::create_symlink(root_ / c.target, root_ / "work" / c.link);
    EXPECT_EQ(files_->openForAppending(c.dosPath), 0);
    EXPECT_EQ(faults_.take(), std::vector<int>{70});
    EXPECT_EQ(contents("victim.txt"), "the victim's own\n");
    EXPECT_FALSE(fs::exists(root_ / "planted.txt"));
    EXPECT_TRUE(fs::is_symlink(root_ / "work" / c.link));
    // Removes the link itself, not its target. Otherwise IRC.LOG would still be there as an exact
    // match when the next case looks for irc.log.
    fs::remove(root_ / "work" / c.link);
  }
  fs::create_symlink(root_ / "victim.txt", root_ / "work" / "READ.TXT");
  EXPECT_EQ(firstLine("READ.TXT"), "the victim's own");
  EXPECT_TRUE(faults_.take().empty());
}

TEST_F(DosFiles, AFullDiskRaises61AndTheFailedLineIsNotWrittenLater) {
  // With "/" as the drive root, the path below resolves to /dev/full, a Linux device that can be
  // opened but fails every write for lack of space.
  DosFileSystem machine(faults_.relay, "/", "/");
  const FileHandle full = machine.openForAppending("\\DEV\\FULL");
  ASSERT_NE(full, 0);
  machine.writeLine(full, "does not fit");
  EXPECT_EQ(faults_.take(), std::vector<int>{61});
  // Closing must raise nothing more: a line still held in a buffer would be tried again here and
  // fail a second time.
  machine.close(full);
  EXPECT_TRUE(faults_.take().empty());
}

// The file may grow to 14 bytes: the second line fits only in part, and
// the part that was written is taken back. Checked in a child, since the
// limit holds for the whole process.
TEST_F(DosFiles, ALineThatDoesNotFitLeavesNoPartOfItselfBehind) {
  const auto writeBeyondTheLimit = [&] {
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that can be turned into a fault.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 14;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const FileHandle log = files_->openForAppending("LIMITED.LOG");
    files_->writeLine(log, "12345678");
    // The first line takes 10 bytes with its CR LF, leaving 4 of the 14. "abcd" could still go in,
    // so the file has to be cut back to 10 bytes.
    files_->writeLine(log, "abcdefgh");
    files_->close(log);
    const bool kept = contents("work/LIMITED.LOG") == "12345678\r\n";
    // Exit status 0 means both the contents and the single fault 61 were right, 1 that they were
    // not, and 2 above that the limit could not be set. The child's recorder is a copy, so it has
    // to be compared here.
    return kept && faults_.numbers == std::vector<int>{61} ? 0 : 1;
  };
  EXPECT_EXIT(std::_Exit(writeBeyondTheLimit()), ::testing::ExitedWithCode(0), "");
}

TEST_F(DosFiles, AFileThatIsNotOpenRaises52) {
  write("one.txt", "x\r\n");
  const FileHandle file = files_->openForReading("\\ONE.TXT");
  files_->close(file);
  files_->readLine(file);
  files_->writeLine(file, "x");
  files_->close(file);
  // On a closed handle atEnd answers true and also raises 52, so a read loop stops. It accounts
  // for one of the six faults below; the others come from three reads, one write and one close.
  EXPECT_TRUE(files_->atEnd(file));
  const FileHandle other = files_->openForReading("\\ONE.TXT");
  files_->closeAll();
  files_->readLine(other);
  files_->readLine(0);
  EXPECT_EQ(faults_.take(), (std::vector<int>{52, 52, 52, 52, 52, 52}));
}

// Access is refused to a file without permissions and beneath a directory
// that may not be looked into. Checked in a child without root's rights.
TEST_F(DosFiles, AccessDeniedRaises70) {
  write("work/locked.txt", "secret\r\n");
  write("work/private/inner.txt", "secret\r\n");
  write("work/private/sub/deep.txt", "secret\r\n");
  fs::permissions(root_ / "work/locked.txt", fs::perms::none);
  fs::permissions(root_ / "work/private", fs::perms::owner_all);
  // Root is not held back by permission bits, so the child switches user first. The group goes
  // before the user, because after setuid the process may no longer change its group. Status 2
  // means the switch failed.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
        files_->openForReading("LOCKED.TXT");
        files_->openForAppending("locked.txt");
        files_->openForReading("PRIVATE\\INNER.TXT");
        files_->openForAppending("PRIVATE\\NEW.TXT");
        files_->openForReading("PRIVATE\\SUB\\DEEP.TXT");
        std::_Exit(faults_.numbers == std::vector<int>{70, 70, 70, 70, 70} ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace yarnwick
