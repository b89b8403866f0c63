/*
 * Runs an HTTPS server on a thread of its own. The constructor makes a self-signed certificate,
 * writes it as PEM, opens a loopback listener and starts serve. serve accepts one connection at a
 * time and passes it to answer. The setters and answer share the reply settings under lock_, while
 * requests_ and stop_ are atomics. The destructor raises stop_ and joins the thread before closing
 * the listener.
 */
#include "support/https_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

#include <fmt/format.h>

#include "support/loopback_listener_posix.h"

namespace korrimand::test {

struct HttpsServer::Tls {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  SSL_CTX* context = nullptr;
  ~Tls() {
    SSL_CTX_free(context);
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
};

namespace {

void add_extension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Issuer and subject are both the certificate itself, since it signs itself.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) throw std::runtime_error("certificate extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// A self-signed certificate for 127.0.0.1 and localhost, valid for a day.
void make_certificate(HttpsServer::Tls& tls, const std::filesystem::path& file) {
  tls.key = EVP_EC_gen("P-256");
  tls.certificate = X509_new();
  if (tls.key == nullptr || tls.certificate == nullptr) throw std::runtime_error("certificate key");
  // Version 2 is X.509 v3, which carries the extensions added below; validity runs from an hour
  // before now to a day after.
  X509_set_version(tls.certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(tls.certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(tls.certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(tls.certificate), 86400);
  X509_set_pubkey(tls.certificate, tls.key);
  X509_NAME* name = X509_get_subject_name(tls.certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("korrimand test"), -1,
                             -1, 0);
  X509_set_issuer_name(tls.certificate, name);
  add_extension(tls.certificate, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(tls.certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  if (X509_sign(tls.certificate, tls.key, EVP_sha256()) == 0) throw std::runtime_error("certificate signature");
  FILE* out = std::fopen(file.c_str(), "w");
  if (out == nullptr) throw std::runtime_error("certificate file");
  PEM_write_X509(out, tls.certificate);
  std::fclose(out);
  tls.context = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(tls.context, tls.certificate);
  SSL_CTX_use_PrivateKey(tls.context, tls.key);
}

// The request line's path, once the request's head has arrived.
std::string request_path(SSL* ssl) {
  std::string head;
  char buffer[4096];
  // Reads until the blank line ending the head, or 64 KiB; any body is never read.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const int got = SSL_read(ssl, buffer, sizeof buffer);
    if (got <= 0) break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  // The path lies between the first two spaces, so "GET /a?b HTTP/1.1" gives "/a?b"; a line
  // without two spaces gives an empty path.
  const auto first_space = head.find(' ');
  const auto second_space = head.find(' ', first_space + 1);
  if (first_space == std::string::npos || second_space == std::string::npos) return {};
  return head.substr(first_space + 1, second_space - first_space - 1);
}

}  // namespace

HttpsServer::HttpsServer(std::filesystem::path certificate_file)
    : certificate_file_(std::move(certificate_file)), tls_(std::make_unique<Tls>()) {
  // The certificate and listener come before the thread, because serve and answer use tls_,
  // listener_ and port_ without locking.
  make_certificate(*tls_, certificate_file_);
  const auto listener = listen_on_loopback(8);
  if (listener.socket < 0) throw std::runtime_error("listening on 127.0.0.1");
  listener_ = listener.socket;
  port_ = listener.port;
  thread_ = std::thread([this] { serve(); });
}

HttpsServer::~HttpsServer() {
  // serve checks stop_ after each 50 ms poll or answered connection, so the join waits at most for
  // the answer in progress.
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

std::string HttpsServer::address(std::string_view path) const {
  return fmt::format("https://127.0.0.1:{}{}", port_, path);
}

void HttpsServer::respond(int status, std::string body) {
  // Under lock_ because answer reads these settings on the server thread.
  const std::lock_guard hold(lock_);
  status_ = status;
  body_ = std::move(body);
}

void HttpsServer::respond_at(std::string path, int status, std::string body) {
  const std::lock_guard hold(lock_);
  answers_at_[std::move(path)] = {status, std::move(body)};
}

void HttpsServer::redirect_at(std::string path, std::string location) {
  const std::lock_guard hold(lock_);
  redirects_[std::move(path)] = std::move(location);
}

void HttpsServer::drop_connections(bool drop) {
  const std::lock_guard hold(lock_);
  drop_ = drop;
}

std::string HttpsServer::last_path() const {
  const std::lock_guard hold(lock_);
  return last_path_;
}

void HttpsServer::serve() {
  while (!stop_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // A 5 s receive limit makes reads fail on a client that stops sending, instead of holding the
    // only serving thread.
    timeval limit{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    answer(connection);
    ::close(connection);
  }
}

void HttpsServer::answer(int connection) {
  SSL* ssl = SSL_new(tls_->context);
  SSL_set_fd(ssl, connection);
  if (SSL_accept(ssl) == 1) {
    const auto path = request_path(ssl);
    std::string reply;
    bool drop = false;
    {
      const std::lock_guard hold(lock_);
      last_path_ = path;
      ++requests_;  // counted before the answer goes, which the client may read before this thread goes on
      drop = drop_;
      // A per-path answer replaces the default, and a redirect for the same path replaces both:
      // with "/a" in answers_at_ and redirects_, the client gets 302.
      const auto at = answers_at_.find(path);
      const auto& [status, body] = at != answers_at_.end() ? at->second : std::pair<int, std::string>{status_, body_};
      reply = fmt::format("HTTP/1.1 {} Answer\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}", status,
                          body.size(), body);
      if (const auto moved = redirects_.find(path); moved != redirects_.end()) {
        reply = fmt::format("HTTP/1.1 302 Found\r\nLocation: {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                            moved->second);
      }
    }
    // When dropping, nothing is written and no TLS close is sent, so the client sees the
    // connection end after its request.
    if (drop) reply.clear();
    for (std::size_t sent = 0; sent < reply.size();) {
      const int put = SSL_write(ssl, reply.data() + sent, static_cast<int>(reply.size() - sent));
      if (put <= 0) break;
      sent += static_cast<std::size_t>(put);
    }
    if (!drop) SSL_shutdown(ssl);
  }
  // Empties OpenSSL's per-thread error queue after a failed handshake or write, so it does not
  // carry over to the next connection. serve closes the socket itself.
  ERR_clear_error();
  SSL_free(ssl);
}

}  // namespace korrimand::test
