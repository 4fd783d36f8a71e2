#include "platform/shared_cpu.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/embedded_node_far_end.h"
#include "platform/posix_system.h"
#include "platform/serial_port.h"
#include "support/loopback_listener.h"
#include "support/pseudo_terminal.h"
#include "support/recorded_faults.h"
#include "support/temp_directory.h"

namespace yarnwick {
namespace {

namespace fs = std::filesystem;
using testing::RecordedFaults;

const std::string kOptions = "COM1: 2400,E,7,1,RB32767,RS,DS0";

// The CPUs a thread may run on, as the kernel lists them ("0-3,6").
std::string allowedCpus(const fs::path& status) {
  std::ifstream in(status);
  const std::string key = "Cpus_allowed_list:";
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key)) return line.substr(line.find_first_not_of(" \t", key.size()));
  }
  return "";
}

std::string ownAllowedCpus() {
  return allowedCpus("/proc/thread-self/status");
}

// The lists of every thread of this process, each list once.
std::set<std::string> everyThreadsCpus() {
  std::set<std::string> lists;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    lists.insert(allowedCpus(task.path() / "status"));
  }
  return lists;
}

SerialPort::Environment onlyVariable(const std::string& name, const std::string& value) {
  return [name, value](std::string_view asked) { return asked == name ? value : std::string(); };
}

// Each test starts on every CPU the system lets the process use (an
// earlier test in the same process may have opened a port) and leaves the
// process on the CPUs it found it on.
class SharedCpu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::sched_getaffinity(0, sizeof found_, &found_), 0);
    cpu_set_t all;
    CPU_ZERO(&all);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &all);
    // Where the system keeps the choice to itself, the program leaves it be.
    if (::sched_setaffinity(0, sizeof all, &all) != 0) GTEST_SKIP() << "CPUs cannot be chosen here";
    ASSERT_EQ(::sched_getaffinity(0, sizeof given_, &given_), 0);
    givenList_ = ownAllowedCpus();
    if (CPU_COUNT(&given_) < 2) GTEST_SKIP() << "one CPU: nothing to share or to widen";
  }
  void TearDown() override { ::sched_setaffinity(0, sizeof found_, &found_); }

  cpu_set_t found_{};
  cpu_set_t given_{};
  std::string givenList_;
};

// The embedded node and a device's reader are threads beside the main loop;
// a socket has none.
TEST_F(SharedCpu, ALineWithAThreadOfItsOwnKeepsItOnTheOpenersCpuAndASocketChangesNothing) {
  testing::Pty pty;
  testing::LoopbackListener listener;
  struct Case {
    std::string line;
    std::string destination;
    bool shared;
  };
  const Case cases[] = {
      {"the embedded node", "", true},
      {"a device", pty.slavePath(), true},
      {"a socket", listener.destination(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(::sched_setaffinity(0, sizeof given_, &given_), 0);
    RecordedFaults faults;
    SerialPort port(faults.relay, onlyVariable("YARNWICK_COM1", c.destination), startEmbeddedNode);
    port.open(kOptions);
    ASSERT_TRUE(faults.take().empty());
    const std::string now = ownAllowedCpus();
    if (!c.shared) {
      EXPECT_EQ(now, givenList_);
      continue;
    }
    EXPECT_EQ(now.find_first_of(",-"), std::string::npos) << now;  // a single CPU
    EXPECT_EQ(everyThreadsCpus(), std::set<std::string>{now}) << "the line's thread too";
  }
}

TEST_F(SharedCpu, AShellCommandMayRunOnEveryCpuTheProgramWasGiven) {
  shareCurrentCpu();
  const std::string one = ownAllowedCpus();
  ASSERT_NE(one, givenList_);
  testing::TempDirectory directory("yarnwick-cpus");
  const fs::path output = directory.path() / "cpus.txt";
  RecordedFaults faults;
  PosixSystem system(faults.relay, {}, {});
  system.runCommand("grep Cpus_allowed_list /proc/self/status > '" + output.string() + "'");
  EXPECT_EQ(allowedCpus(output), givenList_);
  EXPECT_EQ(ownAllowedCpus(), one) << "the program is back on its one CPU";
  EXPECT_TRUE(faults.take().empty());
}

}  // namespace
}  // namespace yarnwick
