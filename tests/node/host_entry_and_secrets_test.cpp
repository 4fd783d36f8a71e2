// Host entries that say how a server is reached, and the secrets file the
// passwords for them come from.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "node/common/host_table.h"
#include "node/program/node_options.h"
#include "node/program/secrets_file.h"
#include "scripted_caller.h"
#include "support/temp_directory.h"

namespace yarnwick::node {
namespace {

constexpr const char* kPin =
    "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:"
    "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";

struct EntryCase {
  std::string entry;
  TlsSettings tls;
  std::string saslAccount;
  bool saslExternal = false;
  bool serverPassword = false;
};

TEST(HostEntry, FlagsBehindTheAddressSayHowTheServerIsReached) {
  const std::string hex = "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789";
  const std::vector<EntryCase> cases{
      {"libera=irc.libera.chat:6697,tls", {true, true, "", "", ""}, "", false, false},
      {"l=irc.libera.chat:6697,tls,sasl=joe", {true, true, "", "", ""}, "joe", false, false},
      {"l=10.0.0.1:6697,tls-insecure,pass", {true, false, "", "", ""}, "", false, true},
      {std::string("l=10.0.0.1:6697,fingerprint=") + kPin,
       {true, true, hex, "", ""},
       "",
       false,
       false},
      {"l=::1:6697,cafile=/etc/test-ca.pem",
       {true, true, "", "/etc/test-ca.pem", ""},
       "",
       false,
       false},
      {"l=irc.example.net:6667,pass,sasl=joe", {false, true, "", "", ""}, "joe", false, true},
      {"l=irc.oftc.net:6697,cert=/home/joe/oftc.pem,sasl-external",
       {true, true, "", "", "/home/joe/oftc.pem"},
       "",
       true,
       false},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto parsed = parseHostEntry(c.entry);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->second.tls, c.tls);
    EXPECT_EQ(parsed->second.login.saslAccount, c.saslAccount);
    EXPECT_EQ(parsed->second.login.saslExternal, c.saslExternal);
    EXPECT_EQ(parsed->second.login.serverPassword, c.serverPassword);
  }
  EXPECT_EQ(parseHostEntry("l=::1:6697,cafile=/x")->second.host, "::1");
}

TEST(HostEntry, AMalformedFlagRefusesTheEntry) {
  for (const std::string& entry : std::vector<std::string>{
           "l=h:6697,tsl", "l=h:6697,tls=yes", "l=h:6697,sasl", "l=h:6697,sasl=", "l=h:6697,pass=x",
           "l=h:6697,fingerprint=abcd", "l=h:6697,fingerprint=" + std::string(64, 'g'), "l=h:6697,",
           "l=h,tls:6697", "l=h:6697,cert=", "l=h:6697,sasl-external",
           "l=h:6697,cert=/c.pem,sasl-external,sasl=joe"}) {
    EXPECT_FALSE(parseHostEntry(entry)) << entry;
  }
}

TEST(SecretsFile, OneSecretALineByNameAndKind) {
  const SecretsRead read = parseSecrets(
      "# NAME KIND SECRET\n"
      "\n"
      "Libera sasl correct horse battery staple\r\n"
      "oftc pass s3cret\n",
      "/x/secrets");
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.secrets, (Secrets{{{"libera", "sasl"}, "correct horse battery staple"},
                                   {{"oftc", "pass"}, "s3cret"}}));
  EXPECT_EQ(parseSecrets("libera sasl\n", "/x/s").error, "/x/s:1: want NAME KIND SECRET");
  EXPECT_EQ(parseSecrets("#\nlibera password pw\n", "/x/s").error,
            "/x/s:2: the kind is sasl or pass");
}

class SecretsOnDisk : public ::testing::Test {
 protected:
  std::string write(const std::string& text, mode_t mode) {
    std::string path = (dir_.path() / "secrets").string();
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }
  yarnwick::testing::TempDirectory dir_{"yarnwick-secrets"};
};

TEST_F(SecretsOnDisk, AFileOthersMayReadIsRefusedByName) {
  for (const mode_t mode : {0644, 0640, 0604, 0620}) {
    const std::string path = write("libera sasl hunter2\n", mode);
    const SecretsRead read = readSecretsFile(path);
    EXPECT_EQ(read.error,
              path + " is open to its group or others; make it readable by its owner only")
        << std::oct << mode;
    EXPECT_TRUE(read.secrets.empty());
  }
  const std::string path = write("libera sasl hunter2\n", 0600);
  EXPECT_EQ(readSecretsFile(path).error, "");
  EXPECT_EQ(readSecretsFile(path + ".missing").error, path + ".missing: No such file or directory");
}

TEST_F(SecretsOnDisk, AFileOfAnotherUserIsRefusedWhateverItsMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t kOther = 65534;
  const std::string path = write("libera sasl hunter2\n", 0600);
  ASSERT_EQ(::chown(path.c_str(), kOther, 0), 0);
  const std::string refusal =
      path + " belongs to another user (uid 65534); it must be the node's own user's or root's";
  EXPECT_EQ(readSecretsFile(path).error, refusal);
  EXPECT_TRUE(readSecretsFile(path).secrets.empty());

  const std::string key = (dir_.path() / "key.pem").string();
  std::ofstream(key) << "-----BEGIN PRIVATE KEY-----\n";
  ::chmod(key.c_str(), 0600);
  ASSERT_EQ(::chown(key.c_str(), kOther, 0), 0);
  NodeOptions options = parseNodeOptions({"--host", "oftc=127.0.0.1:6697,cert=" + key});
  EXPECT_EQ(
      settleSecrets(options),
      key + " belongs to another user (uid 65534); it must be the node's own user's or root's");

  ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
  EXPECT_EQ(readSecretsFile(path).error, "") << "root's own file";
}

TEST_F(SecretsOnDisk, EachEntryGetsItsSecretsOrTheReasonItHasNone) {
  const std::string path = write("libera sasl hunter2\nlibera pass s3cret\n", 0600);
  NodeOptions options = parseNodeOptions({"--host", "libera=irc.libera.chat:6697,tls,sasl=joe,pass",
                                          "--host", "oftc=irc.oftc.net:6697,tls,sasl=joe", "--host",
                                          "plain=127.0.0.1:6667", "--secrets", path});
  EXPECT_EQ(settleSecrets(options), "no sasl secret for oftc");
  const HostTable& hosts = options.settings.terminal.hosts;
  EXPECT_EQ(hosts.at("libera").login.saslSecret, "hunter2");
  EXPECT_EQ(hosts.at("libera").login.passSecret, "s3cret");
  EXPECT_EQ(hosts.at("libera").login.unavailable, "");
  EXPECT_EQ(hosts.at("oftc").login.unavailable, "no sasl secret for oftc");
  EXPECT_EQ(hosts.at("plain").login.unavailable, "");

  const std::string key = (dir_.path() / "key.pem").string();
  std::ofstream(key) << "-----BEGIN PRIVATE KEY-----\n";
  ::chmod(key.c_str(), 0640);
  NodeOptions withCertificate =
      parseNodeOptions({"--host", "oftc=irc.oftc.net:6697,cert=" + key + ",sasl-external"});
  EXPECT_EQ(settleSecrets(withCertificate),
            key + " is open to its group or others; make it readable by its owner only")
      << "a private key is a secret too, and needs no --secrets";
  ::chmod(key.c_str(), 0600);
  EXPECT_EQ(settleSecrets(withCertificate), "");

  NodeOptions noFile = parseNodeOptions({"--host", "libera=irc.libera.chat:6697,sasl=joe"});
  EXPECT_EQ(settleSecrets(noFile), "a host needs a password: give --secrets FILE");
  NodeOptions nothingNeeded = parseNodeOptions({"--host", "irc=127.0.0.1:6667,tls"});
  EXPECT_EQ(settleSecrets(nothingNeeded), "");
}

TEST_F(SecretsOnDisk, AHostWithoutItsSecretIsRefusedAtTheHostPrompt) {
  NodeOptions options = parseNodeOptions({"--host", "libera=irc.libera.chat:6697,tls,sasl=joe",
                                          "--secrets", write("libera sasl pw\n", 0644)});
  settleSecrets(options);
  testing::ScriptedCall call(options.settings);
  call.dialUp();
  call.type("telnet libera\r");
  const std::string heard = call.heard();
  EXPECT_NE(heard.find("\r\n%Login: " + (dir_.path() / "secrets").string() + " is open to its"),
            std::string::npos)
      << heard;
  EXPECT_TRUE(heard.ends_with("\r\nWhich Host? ")) << heard;
  EXPECT_FALSE(call.opened()) << "the server is not dialled without its login";
}

}  // namespace
}  // namespace yarnwick::node
