#pragma once
// A web server of the test's own on 127.0.0.1 that speaks https with a certificate it makes itself
// (written to a file for CURL_CA_BUNDLE), and answers every request with what the test last set.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace korrimand::test {

class HttpsServer {
 public:
  /// Listens at once; `certificate_file` receives the certificate in PEM form.
  explicit HttpsServer(std::filesystem::path certificate_file);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  /// "https://127.0.0.1:{port}{path}".
  [[nodiscard]] std::string address(std::string_view path) const;
  [[nodiscard]] const std::filesystem::path& certificate() const { return certificate_file_; }

  /// The answer to every request from now on.
  void respond(int status, std::string body);
  /// The answer to requests for this one path, before the answer to every request.
  void respond_at(std::string path, int status, std::string body);
  /// The answer to requests for this one path: 302 Found to `location`.
  void redirect_at(std::string path, std::string location);
  /// From now on, each request is read and its connection closed without a word.
  void drop_connections(bool drop);
  /// Requests answered so far, and the path of the last one.
  [[nodiscard]] int requests() const { return requests_; }
  [[nodiscard]] std::string last_path() const;

  struct Tls;  ///< the key, the certificate and the TLS context: OpenSSL's, in the source alone

 private:
  void serve();
  void answer(int connection);

  std::filesystem::path certificate_file_;
  std::unique_ptr<Tls> tls_;
  int listener_ = -1;
  int port_ = 0;
  mutable std::mutex lock_;
  int status_ = 200;
  std::string body_;
  std::string last_path_;
  std::map<std::string, std::pair<int, std::string>, std::less<>> answers_at_;
  std::map<std::string, std::string, std::less<>> redirects_;
  bool drop_ = false;
  std::atomic<int> requests_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace korrimand::test
