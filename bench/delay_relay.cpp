// A loopback relay for the benchmark's share: it forwards connections to a
// local port and holds every chunk back by a fixed delay in each direction,
// so that a server on the same machine answers as one across a slow link.
//
//   delay_relay TARGET_PORT DELAY_MS   (prints "port N" once it listens)
//   delay_relay --free-port            (prints a port that is free just now)
//
// It listens on 127.0.0.1 only, on a port the kernel picks, takes at most
// MaxConnections at a time, holds at most QueueLimit bytes in each
// direction, and ends when its standard input reaches its end, which the
// benchmark holds open for as long as it runs: however the benchmark ends,
// the relay ends with it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int MaxConnections = 16;
constexpr std::size_t QueueLimit = 8 << 20;
constexpr std::size_t ChunkSize = 64 << 10;

std::atomic<int> openConnections{0};

// One direction of a connection: what was read, each chunk with the time
// it may be passed on. An empty chunk stands for the end of the stream.
struct Pipe {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::pair<Clock::time_point, std::vector<char>>> chunks;
  std::size_t queued = 0;
  bool broken = false;  // the writing side failed: the reader stops too
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void ReadInto(int from, Pipe& pipe, Clock::duration delay) {
  std::vector<char> buffer(ChunkSize);
  for (;;) {
    ssize_t n = recv(from, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    const std::size_t size = n > 0 ? static_cast<std::size_t>(n) : 0;
    std::unique_lock held(pipe.lock);
    // Bounded: a reader far ahead of its writer waits, and TCP then slows
    // the sender down as a real link would.
    pipe.changed.wait(held, [&] { return pipe.broken || pipe.queued + size <= QueueLimit; });
    if (pipe.broken) {
      return;
    }
    pipe.chunks.emplace_back(Clock::now() + delay,
                             std::vector<char>(buffer.data(), buffer.data() + size));
    pipe.queued += size;
    pipe.changed.notify_all();
    if (size == 0) {
      return;
    }
  }
}

void WriteFrom(Pipe& pipe, int to) {
  for (;;) {
    std::unique_lock held(pipe.lock);
    pipe.changed.wait(held, [&] { return !pipe.chunks.empty(); });
    const Clock::time_point due = pipe.chunks.front().first;
    std::vector<char> chunk = std::move(pipe.chunks.front().second);
    pipe.chunks.pop_front();
    pipe.queued -= chunk.size();
    pipe.changed.notify_all();
    held.unlock();

    std::this_thread::sleep_until(due);
    if (chunk.empty()) {
      shutdown(to, SHUT_WR);
      return;
    }
    if (!WriteAll(to, chunk.data(), chunk.size())) {
      held.lock();
      pipe.broken = true;
      pipe.changed.notify_all();
      return;
    }
  }
}

// Relays one accepted connection until both directions have ended.
void Serve(int client, int targetPort, Clock::duration delay) {
  int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(targetPort));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("delay_relay: connect");
    if (server >= 0) {
      close(server);
    }
    close(client);
    --openConnections;
    return;
  }
  const int one = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  auto up = std::make_unique<Pipe>();
  auto down = std::make_unique<Pipe>();
  std::thread readUp(ReadInto, client, std::ref(*up), delay);
  std::thread writeUp(WriteFrom, std::ref(*up), server);
  std::thread readDown(ReadInto, server, std::ref(*down), delay);
  std::thread writeDown(WriteFrom, std::ref(*down), client);
  writeUp.join();
  writeDown.join();
  // A writer that failed left its reader blocked in recv: closing for
  // reading wakes it.
  shutdown(client, SHUT_RD);
  shutdown(server, SHUT_RD);
  readUp.join();
  readDown.join();
  close(client);
  close(server);
  --openConnections;
}

int Listen(int& port) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, MaxConnections) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("delay_relay: listen");
    return -1;
  }
  port = ntohs(address.sin_port);
  return listener;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  if (argc == 2 && std::strcmp(argv[1], "--free-port") == 0) {
    int listener = Listen(port);
    if (listener < 0) {
      return 1;
    }
    close(listener);
    std::printf("%d\n", port);
    return 0;
  }
  const int targetPort = argc == 3 ? std::atoi(argv[1]) : 0;
  const int delayMs = argc == 3 ? std::atoi(argv[2]) : -1;
  if (targetPort <= 0 || targetPort > 65535 || delayMs < 0 || delayMs > 1000) {
    std::fprintf(stderr, "usage: delay_relay TARGET_PORT DELAY_MS | --free-port\n");
    return 2;
  }
  int listener = Listen(port);
  if (listener < 0) {
    return 1;
  }
  std::printf("port %d\n", port);
  std::fflush(stdout);

  // The end of standard input ends the relay, whatever its connections do.
  std::thread([] {
    char byte;
    for (;;) {
      const ssize_t n = read(STDIN_FILENO, &byte, 1);
      if (n == 0 || (n < 0 && errno != EINTR)) {
        std::_Exit(0);
      }
    }
  }).detach();

  const auto delay = std::chrono::milliseconds(delayMs);
  for (;;) {
    int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      std::perror("delay_relay: accept");
      return 1;
    }
    if (openConnections >= MaxConnections) {
      close(client);
      continue;
    }
    ++openConnections;
    std::thread(Serve, client, targetPort, delay).detach();
  }
}
