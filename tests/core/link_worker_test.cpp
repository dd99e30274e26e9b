#include "link/link_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(LinkWorker, RunsOperationsOneAtATimeInOrder) {
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::future<std::vector<RecordingNotifier::Message>>> results;
    {
        LinkWorker worker;
        for (int i = 0; i < 5; ++i) {
            results.push_back(worker.submit([&, i](LinkContext&) {
                if (running.fetch_add(1) != 0) overlapped = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                order.push_back(i);
                running.fetch_sub(1);
            }));
        }
        // Leaving the scope finishes what was submitted before the thread ends.
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(overlapped);
    for (auto& r : results) EXPECT_TRUE(r.get().empty());
}

TEST(LinkWorker, MessagesAndFailuresComeBackToTheSubmitter) {
    LinkWorker worker;
    std::atomic<bool> done{false};
    auto connect = worker.submit(
        [](LinkContext& c) {
            c.link.connected = true;
            c.messages.showMessage("Failed to connect to comport!", "Message");
        },
        [&] { done = true; });
    const auto messages = connect.get();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Failed to connect to comport!");

    auto failing = worker.submit([](LinkContext&) { throw std::runtime_error("line gone"); });
    const auto failure = failing.get();
    ASSERT_EQ(failure.size(), 1u);
    EXPECT_NE(failure[0].text.find("line gone"), std::string::npos);

    worker.submit([](LinkContext&) {}).wait();
    EXPECT_TRUE(done);
    EXPECT_TRUE(worker.link().connected) << "the link persists between operations";
    EXPECT_FALSE(worker.busy());
}

}  // namespace
