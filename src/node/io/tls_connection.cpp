// TLS to the server with OpenSSL. The library works on memory buffers and
// the node moves the encrypted bytes through the socket itself, so every
// socket call stays non-blocking and no write can raise SIGPIPE.
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "node/io/server_connection.h"
#include "node/io/tcp_dial.h"

namespace yarnwick::node {
namespace {

constexpr std::size_t kChunk = 16384;

bool isAddressLiteral(const std::string& host) {
  std::array<unsigned char, 16> ignored{};
  return inet_pton(AF_INET, host.c_str(), ignored.data()) == 1 ||
         inet_pton(AF_INET6, host.c_str(), ignored.data()) == 1;
}

std::string libraryError(std::string_view fallback) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::string(fallback);
  const char* reason = ERR_reason_error_string(code);
  return reason != nullptr ? reason : std::string(fallback);
}

std::string hexDigest(X509* certificate) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (X509_digest(certificate, EVP_sha256(), digest.data(), &length) != 1) return {};
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

class TlsConnection : public ServerConnection {
 public:
  TlsConnection(std::unique_ptr<TcpDial> dial, HostAddress address)
      : dial_(std::move(dial)), address_(std::move(address)) {}
  ~TlsConnection() override;

  int fd() const override { return dial_ ? dial_->fd() : fd_; }
  bool opening() const override { return stage_ != Stage::Open; }
  short events(bool output) const override;
  OpenStep finish(short revents) override;
  OpenStep timedOut() const override {
    if (stage_ == Stage::Tcp) return {OpenStep::Kind::Failed, "no answer"};
    return {OpenStep::Kind::Refused, "no handshake with " + address_.host};
  }
  ReadResult read(std::string& into, std::string& error) override;
  bool write(OutgoingBytes& pending) override;

 private:
  enum class Stage { Tcp, Handshake, Open };

  std::string setUp();  // the reason when the library could not be set up
  OpenStep handshake();
  OpenStep checkPeer() const;
  std::string brokenOff() const { return "handshake with " + address_.host + " broken off"; }
  // Moves what the library wrote out to the socket; false when it is gone.
  bool flush();
  // Hands what the socket has to the library; false at its end.
  bool fill(std::string& error);

  std::unique_ptr<TcpDial> dial_;  // until the TCP connection is open
  int fd_ = -1;
  HostAddress address_;
  Stage stage_ = Stage::Tcp;
  std::shared_ptr<SSL_CTX> context_;
  SSL* ssl_ = nullptr;
  BIO* incoming_ = nullptr;  // owned by ssl_
  BIO* outgoing_ = nullptr;  // owned by ssl_
  OutgoingBytes cipherOut_;
};

TlsConnection::~TlsConnection() {
  if (ssl_ != nullptr && stage_ == Stage::Open) {
    SSL_shutdown(ssl_);  // close_notify, sent if the socket takes it now
    flush();
  }
  SSL_free(ssl_);
  if (fd_ >= 0) close(fd_);
}

short TlsConnection::events(bool output) const {
  if (stage_ == Stage::Tcp) return dial_->events();
  const bool writing = !cipherOut_.empty() || (stage_ == Stage::Open && output);
  return static_cast<short>(POLLIN | (writing ? POLLOUT : 0));
}

// The context for a pair of files (trusted certificates, the node's own
// certificate and key), made once and shared by every connection that
// names them: loading the system's store takes some 15 ms, too long for a
// step of a loop that serves other calls beside this one. What cannot be
// loaded is not kept, and is tried again at the next connection.
std::shared_ptr<SSL_CTX> sharedContext(const TlsSettings& tls, std::string& error) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, std::shared_ptr<SSL_CTX>> made;
  const std::lock_guard lock(mutex);
  const auto key = std::make_pair(tls.caFile, tls.certFile);
  if (const auto found = made.find(key); found != made.end()) return found->second;
  std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!context) {
    error = libraryError("no TLS context");
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
  const int loaded = tls.caFile.empty() ? SSL_CTX_set_default_verify_paths(context.get())
                                        : SSL_CTX_load_verify_locations(
                                              context.get(), tls.caFile.c_str(), nullptr);
  if (loaded != 1) {
    error = "cannot load trusted certificates " + tls.caFile;
    return nullptr;
  }
  if (!tls.certFile.empty() &&
      (SSL_CTX_use_certificate_chain_file(context.get(), tls.certFile.c_str()) != 1 ||
       SSL_CTX_use_PrivateKey_file(context.get(), tls.certFile.c_str(), SSL_FILETYPE_PEM) != 1)) {
    error = "cannot load the certificate and key in " + tls.certFile;
    return nullptr;
  }
  made.emplace(key, context);
  return context;
}

std::string TlsConnection::setUp() {
  const TlsSettings& tls = address_.tls;
  std::string error;
  context_ = sharedContext(tls, error);
  if (!context_) return error;
  ssl_ = SSL_new(context_.get());
  incoming_ = BIO_new(BIO_s_mem());
  outgoing_ = BIO_new(BIO_s_mem());
  if (ssl_ == nullptr || incoming_ == nullptr || outgoing_ == nullptr) {
    BIO_free(incoming_);
    BIO_free(outgoing_);
    return libraryError("no TLS session");
  }
  SSL_set_bio(ssl_, incoming_, outgoing_);
  // The result of the chain and name checks is read once the handshake is
  // done, so that the refusal can say which check failed.
  SSL_set_verify(ssl_, SSL_VERIFY_NONE, nullptr);
  if (isAddressLiteral(address_.host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), address_.host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl_, address_.host.c_str());
    SSL_set1_host(ssl_, address_.host.c_str());
  }
  SSL_set_connect_state(ssl_);
  return {};
}

OpenStep TlsConnection::finish(short revents) {
  if (stage_ == Stage::Tcp) {
    const TcpDial::State state = dial_->step(revents);
    if (state == TcpDial::State::Pending) return {};
    if (state == TcpDial::State::Failed) return {OpenStep::Kind::Failed, dial_->error()};
    fd_ = dial_->release();
    dial_.reset();
    std::string error = setUp();
    if (!error.empty()) return {OpenStep::Kind::Refused, std::move(error)};
    stage_ = Stage::Handshake;
    return handshake();
  }
  if ((revents & POLLOUT) && !flush()) return {OpenStep::Kind::Refused, brokenOff()};
  std::string error;
  const bool more = !(revents & (POLLIN | POLLHUP | POLLERR)) || fill(error);
  // What came before the end may say why (an alert).
  OpenStep step = handshake();
  if (!more && step.kind == OpenStep::Kind::Pending) {
    return {OpenStep::Kind::Refused, brokenOff() + ": " + error};
  }
  return step;
}

OpenStep TlsConnection::handshake() {
  const int rc = SSL_do_handshake(ssl_);
  const bool sent = flush();
  if (rc == 1) {
    OpenStep step = checkPeer();
    if (step.kind == OpenStep::Kind::Open) stage_ = Stage::Open;
    return step;
  }
  const int error = SSL_get_error(ssl_, rc);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
    if (sent) return {};
    return {OpenStep::Kind::Refused, brokenOff()};
  }
  return {OpenStep::Kind::Refused,
          "handshake with " + address_.host + " failed: " + libraryError("no answer")};
}

OpenStep TlsConnection::checkPeer() const {
  const TlsSettings& tls = address_.tls;
  const std::string& host = address_.host;
  X509* certificate = SSL_get1_peer_certificate(ssl_);
  if (certificate == nullptr) return {OpenStep::Kind::Refused, host + " showed no certificate"};
  const std::string fingerprint = hexDigest(certificate);
  X509_free(certificate);
  if (!tls.fingerprint.empty()) {
    if (fingerprint != tls.fingerprint) {
      return {OpenStep::Kind::Refused,
              "certificate of " + host + " does not match its pinned fingerprint"};
    }
    return {OpenStep::Kind::Open, {}};
  }
  if (!tls.verify) return {OpenStep::Kind::Open, {}};
  const long result = SSL_get_verify_result(ssl_);
  if (result == X509_V_OK) return {OpenStep::Kind::Open, {}};
  if (result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH) {
    return {OpenStep::Kind::Refused, "certificate not valid for " + host};
  }
  return {OpenStep::Kind::Refused, "certificate not trusted for " + host + " (" +
                                       X509_verify_cert_error_string(result) + ")"};
}

bool TlsConnection::flush() {
  std::array<char, kChunk> chunk{};
  int n;
  while ((n = BIO_read(outgoing_, chunk.data(), static_cast<int>(chunk.size()))) > 0) {
    cipherOut_.add(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
  }
  return writeSome(fd_, cipherOut_);
}

bool TlsConnection::fill(std::string& error) {
  std::string bytes;
  while (true) {
    const ReadResult r = readSome(fd_, bytes, error);
    if (r == ReadResult::Nothing) return true;
    if (r == ReadResult::Closed) return false;
    BIO_write(incoming_, bytes.data(), static_cast<int>(bytes.size()));
  }
}

ReadResult TlsConnection::read(std::string& into, std::string& error) {
  const bool more = fill(error);
  into.clear();
  std::array<char, kChunk> chunk{};
  int n;
  while ((n = SSL_read(ssl_, chunk.data(), static_cast<int>(chunk.size()))) > 0) {
    into.append(chunk.data(), static_cast<std::size_t>(n));
  }
  const int why = SSL_get_error(ssl_, n);
  flush();                                     // the library may answer on its own (a key update)
  if (!into.empty()) return ReadResult::Data;  // an end is seen at the next read
  if (why == SSL_ERROR_ZERO_RETURN) {
    error = "closed by remote host";
    return ReadResult::Closed;
  }
  if (why != SSL_ERROR_WANT_READ) {
    error = libraryError("broken secure connection");
    return ReadResult::Closed;
  }
  return more ? ReadResult::Nothing : ReadResult::Closed;
}

bool TlsConnection::write(OutgoingBytes& pending) {
  while (!pending.empty()) {
    const std::string_view bytes = pending.next();
    const int n = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    if (n <= 0) return false;
    pending.written(static_cast<std::size_t>(n));
  }
  return flush();
}

}  // namespace

std::unique_ptr<ServerConnection> tlsOverTcp(std::unique_ptr<TcpDial> dial,
                                             const HostAddress& address) {
  return std::make_unique<TlsConnection>(std::move(dial), address);
}

}  // namespace yarnwick::node
