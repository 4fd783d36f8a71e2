// A text file line is kept up to the longest text the program holds; the
// rest of it is passed over, so a file without line ends cannot fill the
// memory, and the next line is read as it stands.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_file_system.h"
#include "support/recorded_faults.h"
#include "support/temp_directory.h"

namespace yarnwick::testing {
namespace {

constexpr std::size_t kLongest = 32767;

struct LongLineCase {
  std::string name;
  std::string firstLine;  // as stored, line end included
  std::string expected;   // what readLine gives for it
};

TEST(FileLines, ALineIsKeptUpToTheLongestTextAndTheNextLineIsIntact) {
  const std::string full(kLongest, 'x');
  const std::vector<LongLineCase> cases = {
      {"one short of the limit, CR LF", std::string(kLongest - 1, 'x') + "\r\n",
       std::string(kLongest - 1, 'x')},
      {"at the limit, CR LF", full + "\r\n", full},
      {"at the limit, LF", full + "\n", full},
      {"a CR inside the kept part", std::string(kLongest - 1, 'x') + "\ry\r\n",
       std::string(kLongest - 1, 'x') + "\r"},
      {"a megabyte, CR LF", std::string(1 << 20, 'x') + "\r\n", full},
      {"a megabyte, no line end before the next", std::string(1 << 20, 'x') + "\n", full},
  };
  for (const LongLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    std::ofstream(directory.path() / "long.txt", std::ios::binary) << c.firstLine << "next\r\n";
    RecordedFaults faults;
    DosFileSystem files(faults.relay, directory.path().string());
    const FileHandle file = files.openForReading("LONG.TXT");
    const std::string line = files.readLine(file);
    EXPECT_EQ(line.size(), c.expected.size());
    EXPECT_EQ(line, c.expected);
    EXPECT_EQ(files.readLine(file), "next");
    EXPECT_TRUE(files.atEnd(file));
    files.close(file);
    EXPECT_TRUE(faults.take().empty());
  }
}

TEST(FileLines, AnEndlessLastLineWithoutLineEndEndsAtTheEndOfTheFile) {
  TempDirectory directory;
  ASSERT_FALSE(directory.path().empty());
  std::ofstream(directory.path() / "tail.txt", std::ios::binary) << std::string(100000, 'z');
  RecordedFaults faults;
  DosFileSystem files(faults.relay, directory.path().string());
  const FileHandle file = files.openForReading("tail.txt");
  EXPECT_EQ(files.readLine(file), std::string(kLongest, 'z'));
  EXPECT_TRUE(files.atEnd(file));
  EXPECT_EQ(files.readLine(file), "");
  EXPECT_EQ(faults.take(), std::vector<int>{62});
}

}  // namespace
}  // namespace yarnwick::testing
