// The control channel: one request line in, one answer out, per connection, between a server and its
// clients in this process (each client on a thread of its own, as `send_request` waits).

#include "platform/request_channel.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8_path.h"
#include "support/os_words.h"
#include "support/scratch_dir.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;

// The next connection, waited for in wait_any as the virtual deck's loop does.
std::unique_ptr<RequestConnection> next_connection(RequestServer& server) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::array<const Waitable*, 1> sources = {&server};
    auto ready = wait_any(sources, 1s);
    EXPECT_TRUE(ready.has_value()) << ready.error().render();
    auto accepted = server.accept();
    EXPECT_TRUE(accepted.has_value()) << accepted.error().render();
    if (accepted && *accepted) return std::move(*accepted);
  }
  ADD_FAILURE() << "no client connected";
  return nullptr;
}

// The request line, or the error that reading it ended with.
Result<std::string> request_line(RequestConnection& connection) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::array<const Waitable*, 1> sources = {&connection};
    auto ready = wait_any(sources, 1s);
    EXPECT_TRUE(ready.has_value()) << ready.error().render();
    auto line = connection.read_request();
    if (!line) return std::unexpected(line.error());
    if (*line) return **line;
  }
  return fail("no request line came");
}

class RequestChannel : public testing::Test {
 protected:
  void SetUp() override {
    auto listening = listen_for_requests(path);
    ASSERT_TRUE(listening.has_value()) << listening.error().render();
    server = std::move(*listening);
  }

  // Runs `request` on a thread of its own; its outcome lands in `outcome`.
  std::thread ask(std::string request, Result<std::string>& outcome, std::chrono::milliseconds limit = 10s) const {
    return std::thread([this, request = std::move(request), &outcome, limit] { outcome = send_request(path, request, limit); });
  }

  test::ScratchDir scratch;
  std::filesystem::path path = scratch.path() / "deck.ctl";
  std::unique_ptr<RequestServer> server;
};

TEST_F(RequestChannel, OneLineInOneAnswerOut) {
  auto nobody = server->accept();
  ASSERT_TRUE(nobody.has_value()) << nobody.error().render();
  EXPECT_EQ(*nobody, nullptr);

  Result<std::string> outcome = fail("not asked");
  std::thread client = ask("state now", outcome);
  auto connection = next_connection(*server);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(request_line(*connection), std::string("state now"));
  // Longer than the pipe's or socket's buffer: the answer goes out while the client reads it.
  const std::string answer = std::string(20000, 'a') + "\n";
  EXPECT_TRUE(connection->answer(answer));
  client.join();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().render();
  EXPECT_EQ(*outcome, answer);
}

// Clients that come together each get a connection of their own and their own answer, in whatever
// order the server answers them.
TEST_F(RequestChannel, EachClientHasAConnectionOfItsOwn) {
  constexpr std::size_t clients = 3;
  std::vector<Result<std::string>> outcomes(clients, fail("not asked"));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < clients; ++i) threads.push_back(ask("tap " + std::to_string(i), outcomes[i]));
  std::vector<std::unique_ptr<RequestConnection>> connections;
  std::vector<std::string> requests;
  for (std::size_t i = 0; i < clients; ++i) {
    connections.push_back(next_connection(*server));
    ASSERT_NE(connections.back(), nullptr);
    auto line = request_line(*connections.back());
    ASSERT_TRUE(line.has_value()) << line.error().render();
    requests.push_back(*line);
  }
  for (std::size_t i = clients; i-- > 0;) EXPECT_TRUE(connections[i]->answer("done " + requests[i] + "\n"));
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < clients; ++i) {
    ASSERT_TRUE(outcomes[i].has_value()) << outcomes[i].error().render();
    EXPECT_EQ(*outcomes[i], "done tap " + std::to_string(i) + "\n");
  }
}

TEST_F(RequestChannel, ARequestOverFourKiBIsRefused) {
  Result<std::string> outcome = fail("not asked");
  std::thread client = ask(std::string(5000, 'x'), outcome);
  auto connection = next_connection(*server);
  ASSERT_NE(connection, nullptr);
  const auto line = request_line(*connection);
  ASSERT_FALSE(line.has_value());
  EXPECT_EQ(line.error().render(), "control request longer than 4096 bytes");
  EXPECT_TRUE(connection->answer("error: too long\n"));
  client.join();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().render();
  EXPECT_EQ(*outcome, "error: too long\n");
}

TEST_F(RequestChannel, AServerThatDoesNotAnswerRunsOutTheLimit) {
  const auto outcome = send_request(path, "ping", 200ms);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().render(), "no answer from " + utf8_of(path) + " in time");
}

// Nobody listens once the server is dropped; a path nobody ever listened at is the same.
TEST_F(RequestChannel, WithoutAServerTheConnectionFails) {
  server.reset();
  for (const auto& at : {path, scratch.path() / "other.ctl"}) {
    const auto outcome = send_request(at, "ping", 2s);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().render(), "connecting to " + utf8_of(at) + ": " + test::missing_file_words());
  }
}

}  // namespace
}  // namespace korrimand::platform
