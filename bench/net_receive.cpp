// The receive path of the socket client (poll, recv into the 61440-byte buffer, frame extraction,
// Message per frame, mailbox insertion under the queue mutex, the main thread taking the entries
// out as the dispatcher does) next to a plain recv loop over the same byte stream on loopback
// TCP. Prints the throughput ratio (goal: at least 0.8). Then the mailbox itself with many distinct
// command ids (a server that sends them, or a long session between two ticks) next to the engine
// dictionary it replaced.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "base/Dictionary.h"
#include "data/MessageMailbox.h"
#include "data/Settings.h"
#include "data/TovaData.h"
#include "net/SocketClient.h"
#include "net/SocketManager.h"
#include "support/RatioReporter.h"

namespace {

constexpr size_t kStreamBytes = 32u << 20;
constexpr int kSentinel = 1;

// Answers of typical sizes (a heartbeat answer up to a card list), cycling over 100 ids, then
// one frame with an id of its own that marks the end.
const std::string& stream() {
    static const std::string bytes = [] {
        std::string out;
        const size_t sizes[] = {24, 180, 900, 4000, 16000};
        for (size_t i = 0; out.size() < kStreamBytes; ++i) {
            const std::string body =
                "{\"result\":1,\"data\":\"" + std::string(sizes[i % 5], 'x') + "\"}";
            tova::Message* m =
                tova::SocketClient::constructMessage(body.c_str(), 200 + static_cast<int>(i % 100));
            out.append(m->data.begin(), m->data.end());
            m->release();
        }
        tova::Message* end = tova::SocketClient::constructMessage("{}", kSentinel);
        out.append(end->data.begin(), end->data.end());
        end->release();
        return out;
    }();
    return bytes;
}

struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd, 4) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            std::abort();
        port = ntohs(address.sin_port);
    }
    ~Listener() { close(fd); }
};

// Accepts one connection and writes the whole stream into it.
std::thread writer(const Listener& listener) {
    return std::thread([&listener] {
        const int peer = accept(listener.fd, nullptr, nullptr);
        const std::string& bytes = stream();
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = send(peer, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(peer);
    });
}

// Empties the mailbox as the dispatcher does; true once the last frame has come.
bool takeUntilSentinel() {
    for (auto& entry : tova::SocketManager::getInstance()->takeMessages())
        if (entry.first == kSentinel) return true;
    return false;
}

void BM_SocketClientReceive(benchmark::State& state) {
    Listener listener;
    for (auto _ : state) {
        std::thread feed = writer(listener);
        tova::SocketClient client("127.0.0.1", listener.port);
        client.start();
        while (!takeUntilSentinel()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        feed.join();
        state.PauseTiming();
        client.stop();
        tova::SocketManager::getInstance()->takeMessages();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream().size()));
}

void BM_PlainRecvLoop(benchmark::State& state) {
    Listener listener;
    static char buffer[tova::SocketClient::kBufferSize];
    for (auto _ : state) {
        std::thread feed = writer(listener);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(listener.port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
        size_t total = 0;
        while (total < stream().size()) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            total += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(total);
        feed.join();
        close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream().size()));
}

// Fills a mailbox with `ids` distinct command ids, each also replaced once, and takes it out as
// the dispatcher does.
template <class Box>
void fillAndTake(benchmark::State& state, Box& box, const std::vector<tova::Message*>& messages,
                 void (*take)(Box&)) {
    for (auto _ : state) {
        for (size_t i = 0; i < messages.size(); ++i)
            box.setObject(messages[i], static_cast<long>(i + 2));
        for (size_t i = 0; i < messages.size(); i += 2)
            box.setObject(messages[i], static_cast<long>(i + 2));
        take(box);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * messages.size()));
}

std::vector<tova::Message*> messages(size_t n) {
    std::vector<tova::Message*> all;
    for (size_t i = 0; i < n; ++i) all.push_back(new tova::Message());
    return all;
}

void BM_MailboxDistinctIds(benchmark::State& state) {
    const std::vector<tova::Message*> all = messages(static_cast<size_t>(state.range(0)));
    tova::MessageMailbox box;
    fillAndTake<tova::MessageMailbox>(state, box, all, [](tova::MessageMailbox& b) {
        for (auto& entry : b.takeAll()) entry.second->release();
    });
    for (tova::Message* m : all) m->release();
}

void BM_DictionaryDistinctIds(benchmark::State& state) {
    const std::vector<tova::Message*> all = messages(static_cast<size_t>(state.range(0)));
    engine::Dictionary box;
    fillAndTake<engine::Dictionary>(state, box, all,
                                    [](engine::Dictionary& b) { b.removeAllObjects(); });
    for (tova::Message* m : all) m->release();
}

}  // namespace

BENCHMARK(BM_MailboxDistinctIds)->Arg(100)->Arg(28912)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DictionaryDistinctIds)->Arg(100)->Arg(28912)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SocketClientReceive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRecvLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // The store writes its settings into the build's writable folder, not the working directory.
    tova::Settings::get().applyToEngine();
    std::cout << "stream: " << static_cast<double>(stream().size()) / (1 << 20) << " MB of frames"
              << std::endl;
    return tova::bench::runRatios(
        argc, argv,
        {{"net receive, throughput socket client / plain recv loop", "BM_SocketClientReceive",
          "BM_PlainRecvLoop", "bytes_per_second", "(goal >= 0.8)"},
         {"mailbox, 100 ids, time mailbox / engine dictionary", "BM_MailboxDistinctIds/100",
          "BM_DictionaryDistinctIds/100", "", "(goal <= 2)"},
         {"mailbox, 28912 ids, time mailbox / engine dictionary", "BM_MailboxDistinctIds/28912",
          "BM_DictionaryDistinctIds/28912", "", "(goal <= 0.01)"}});
}
