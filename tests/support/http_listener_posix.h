#pragma once
// A small HTTP listener on 127.0.0.1 for the tests of web requests: it takes one request at a time
// and answers 200, with no body or the one the test gives.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace korrimand::test {

/// One HTTP request as the listener read it.
struct HttpRequest {
  std::string head;  ///< the request line and the headers, lines ended by CR LF, without the blank line
  std::string body;
};

class HttpListener {
 public:
  HttpListener();
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  /// "http://127.0.0.1:PORT" followed by `path`.
  [[nodiscard]] std::string url(std::string_view path) const;

  /// The next request, answered with 200 and `answer_body`; nothing when none came within the limit.
  [[nodiscard]] std::optional<HttpRequest> next(std::chrono::milliseconds limit = std::chrono::seconds(20),
                                                std::string_view answer_body = {}) const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace korrimand::test
